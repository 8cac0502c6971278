#pragma once
// Builds application bundles for tests: "X.app/Contents/Info.plist" in XML, binary or text form, and an
// optional signing identity file. Header-only because it writes binary lists through libplist, which only
// the test executables that link the platform library have.

#include <plist/plist.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture_tree.h"

namespace novra::test {

struct AppBundleSpec {
    enum class Format { xml, binary, text, none };

    // Written as CFBundleIdentifier, CFBundleDisplayName, ... when present.
    std::optional<std::string> identifier = std::nullopt;
    std::optional<std::string> displayName = std::nullopt;
    std::optional<std::string> bundleName = std::nullopt;
    std::optional<std::string> shortVersion = std::nullopt;
    std::optional<std::string> buildVersion = std::nullopt;
    Format format = Format::xml;
    // Written verbatim to Contents/_CodeSignature/identity.json when present.
    std::optional<std::string> identityJson = std::nullopt;
};

inline std::vector<std::pair<std::string, std::string>> appBundleInfoPairs(const AppBundleSpec& spec) {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto add = [&](const char* key, const std::optional<std::string>& value) {
        if (value) pairs.emplace_back(key, *value);
    };
    add("CFBundleIdentifier", spec.identifier);
    add("CFBundleDisplayName", spec.displayName);
    add("CFBundleName", spec.bundleName);
    add("CFBundleShortVersionString", spec.shortVersion);
    add("CFBundleVersion", spec.buildVersion);
    return pairs;
}

// The information list of `spec` in its format (empty for Format::none).
inline std::string appBundleInfoList(const AppBundleSpec& spec) {
    const auto pairs = appBundleInfoPairs(spec);
    switch (spec.format) {
        case AppBundleSpec::Format::none:
            return {};
        case AppBundleSpec::Format::text: {
            std::string text = "{\n";
            for (const auto& [key, value] : pairs) text += "    " + key + " = \"" + value + "\";\n";
            return text + "}\n";
        }
        case AppBundleSpec::Format::xml:
        case AppBundleSpec::Format::binary: {
            plist_t root = plist_new_dict();
            for (const auto& [key, value] : pairs)
                plist_dict_set_item(root, key.c_str(), plist_new_string(value.c_str()));
            char* bytes = nullptr;
            std::uint32_t length = 0;
            if (spec.format == AppBundleSpec::Format::xml) {
                plist_to_xml(root, &bytes, &length);
            } else {
                plist_to_bin(root, &bytes, &length);
            }
            std::string result(bytes == nullptr ? "" : std::string(bytes, length));
            if (spec.format == AppBundleSpec::Format::xml) {
                plist_to_xml_free(bytes);
            } else {
                plist_to_bin_free(bytes);
            }
            plist_free(root);
            if (result.empty()) throw std::runtime_error("libplist wrote nothing");
            return result;
        }
    }
    return {};
}

// Makes the bundle folder `relative` (e.g. "Applications/Tool.app") and returns its path.
inline std::string makeAppBundle(const FixtureTree& tree, const std::string& relative,
                                 const AppBundleSpec& spec) {
    const std::string bundle = tree.folder(relative);
    if (spec.format != AppBundleSpec::Format::none) {
        tree.fileWithContent(relative + "/Contents/Info.plist", appBundleInfoList(spec));
    } else {
        tree.folder(relative + "/Contents");
    }
    if (spec.identityJson) {
        tree.fileWithContent(relative + "/Contents/_CodeSignature/identity.json", *spec.identityJson);
    }
    return bundle;
}

}  // namespace novra::test
