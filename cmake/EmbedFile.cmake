# Script mode (cmake -P): writes OUTPUT, a C++ source whose function FUNCTION returns the bytes of INPUT.
# Bytes are written as numbers, so any content (quotes, backslashes, any length) embeds unchanged.
file(READ "${INPUT}" hex HEX)
string(REPEAT "[0-9a-f]" 24 twelveBytes)
string(REGEX REPLACE "(${twelveBytes})" "\\1\n    " hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.new"
  "// Generated from ${INPUT} at build time; edit that file instead.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace novra {\n\n"
  "namespace {\n"
  "const unsigned char kBytes[] = {\n    ${bytes}0x00};\n"
  "}  // namespace\n\n"
  "std::string_view ${FUNCTION}() {\n"
  "    return {reinterpret_cast<const char*>(kBytes), sizeof kBytes - 1};\n"
  "}\n\n"
  "}  // namespace novra\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
