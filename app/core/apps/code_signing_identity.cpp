/*
 * Reads a bundle's team identifier and application groups from a JSON file inside it. No value
 * means that the bundle or its identity file could not be read, while an empty identity means that
 * the bundle has no such file. Fields of the wrong type are left unset without failing the whole
 * read.
 */
#include "app/core/apps/code_signing_identity.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "app/core/apps/bundle_identifier.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/whole_file.h"
#include "platform/plist/property_list.h"

namespace novra {

std::optional<CodeSigningIdentity> readCodeSigningIdentity(const std::string& bundlePath) {
    std::error_code error;
    if (bundlePath.empty() || !fs::entryInfo(bundlePath, error)) {
        return std::nullopt;
    }
    const std::string identityPath = bundlePath + "/Contents/_CodeSignature/identity.json";
    if (!fs::entryInfo(identityPath, error) && error == std::errc::no_such_file_or_directory) {
        return CodeSigningIdentity{};
    }
    std::optional<std::string> content = fs::readWholeFile(identityPath);
    if (!content) {
        return std::nullopt;
    }
    // With exceptions turned off, a parse failure gives a discarded value, which is not an object
    // and so ends below.
    const nlohmann::json document = nlohmann::json::parse(*content, nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }

    CodeSigningIdentity identity;
    if (auto team = document.find("teamIdentifier"); team != document.end() && team->is_string()) {
        std::string text = team->get<std::string>();
        if (!text.empty()) {
            identity.teamIdentifier = std::move(text);
        }
    }
    if (auto groups = document.find("applicationGroups"); groups != document.end() && groups->is_array()) {
        // One element that is not text drops the whole list, while text of unsuitable form drops
        // only itself: ["a.b", 7] gives nothing, ["a.b", "x/y"] gives "a.b".
        bool allText = true;
        for (const auto& group : *groups) {
            allText = allText && group.is_string();
        }
        if (allText) {
            for (const auto& group : *groups) {
                std::string name = group.get<std::string>();
                if (isSafeDottedIdentifier(name)) {
                    identity.applicationGroups.push_back(std::move(name));
                }
            }
        }
    }
    return identity;
}

}  // namespace novra
