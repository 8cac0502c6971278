#pragma once
// Reading property lists in every format the application's own platform accepts: binary and XML
// through libplist, the old text format through parseTextPropertyList.

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/property_list_value.h"

namespace novra::plist {

// The value the bytes hold, or nothing when they hold no property list in any accepted format (empty
// input included). Binary input ("bplist" first) is read as binary only, and refused when a text in it
// holds a NUL character; anything else as XML, then as the text format. Never throws on bad input; safe
// to call from several threads.
std::optional<Value> parsePropertyList(std::string_view bytes);

// parsePropertyList of the file's content; nothing when the file cannot be read or parsed.
std::optional<Value> readPropertyListFile(const std::string& path);

}  // namespace novra::plist
