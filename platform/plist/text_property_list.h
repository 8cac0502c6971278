#pragma once
// The old text format of property lists: `{ key = value; }`, arrays in parentheses, bare or quoted
// strings, `<0fbd 77>` data and C/C++ comments; every scalar is text. Also the strings-file form, a
// dictionary's `key = value;` pairs without the braces. libplist reads only XML and binary, so this
// parser is what keeps well-formed text files from being taken for broken ones.

#include <optional>
#include <string_view>

#include "platform/plist/property_list_value.h"

namespace novra::plist {

// The value the bytes hold, or nothing when they are not one complete text-format property list.
// Input is UTF-16 with a byte-order mark, else UTF-8 (an initial mark skipped), else one byte per
// character (Latin-1); strings come back in UTF-8. Never throws on bad input.
std::optional<Value> parseTextPropertyList(std::string_view bytes);

}  // namespace novra::plist
