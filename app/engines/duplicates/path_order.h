#pragma once
// The one order of paths in engine results: by Unicode scalar values after canonical composition (NFC), so
// that a name typed with a combining accent sorts where its precomposed spelling does.

#include <string>
#include <string_view>

namespace novra {

// The text the order compares: `path` itself when it is plain ASCII, else its NFC form in UTF-8 (bytes
// that are not valid UTF-8 are kept as they are). Byte order of keys is code-point order of the paths.
std::string pathOrderKey(std::string_view path);

// True when `a` comes before `b`.
bool pathPrecedes(std::string_view a, std::string_view b);

// True when `path` is plain ASCII: paths that all are order by their bytes, which sorting many of them can
// rely on after checking each once.
bool isAsciiPath(std::string_view path);

}  // namespace novra
