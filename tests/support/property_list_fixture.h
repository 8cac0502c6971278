#pragma once
// Writes property lists for tests: a dictionary of text values in XML, binary or text form. Header-only
// because it writes binary lists through libplist, which only the test executables that link the platform
// library have.

#include <plist/plist.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace novra::test {

enum class PropertyListFormat { xml, binary, text };

// The dictionary of `values` (key, text) written in `format`.
inline std::string propertyListText(const std::vector<std::pair<std::string, std::string>>& values,
                                    PropertyListFormat format = PropertyListFormat::xml) {
    if (format == PropertyListFormat::text) {
        std::string text = "{\n";
        for (const auto& [key, value] : values) text += "    " + key + " = \"" + value + "\";\n";
        return text + "}\n";
    }
    plist_t root = plist_new_dict();
    for (const auto& [key, value] : values)
        plist_dict_set_item(root, key.c_str(), plist_new_string(value.c_str()));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (format == PropertyListFormat::xml) {
        plist_to_xml(root, &bytes, &length);
    } else {
        plist_to_bin(root, &bytes, &length);
    }
    std::string result(bytes == nullptr ? "" : std::string(bytes, length));
    if (format == PropertyListFormat::xml) {
        plist_to_xml_free(bytes);
    } else {
        plist_to_bin_free(bytes);
    }
    plist_free(root);
    if (result.empty()) throw std::runtime_error("libplist wrote nothing");
    return result;
}

}  // namespace novra::test
