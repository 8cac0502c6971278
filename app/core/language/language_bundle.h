#pragma once
// The string table of one interface language, read from its localized folder "<raw value>.lproj" inside
// the resource folder: JSON objects from English text to translated text. "Localizable.json" holds the
// core's texts; each other "*.json" in the folder holds one area's texts (read in name order, the first
// entry for a text wins), so areas add their texts without touching each other's tables.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/language/app_language.h"

namespace novra {

class LanguageBundle {
public:
    static constexpr std::string_view kTableFileName = "Localizable.json";

    // Reads `folder`/Localizable.json, then the folder's other "*.json" tables. A missing or malformed
    // table adds nothing (lookups fall back to their key); entries whose value is not a string are left
    // out. Never throws for file contents.
    static std::shared_ptr<const LanguageBundle> load(const std::string& folder);

    const std::string& folder() const { return folder_; }
    // The translation of `englishText`, or none when the table has no entry for it.
    std::optional<std::string_view> text(std::string_view englishText) const;

private:
    LanguageBundle(std::string folder, std::map<std::string, std::string, std::less<>> texts);

    std::string folder_;
    std::map<std::string, std::string, std::less<>> texts_;
};

// The localized folder of `language` inside `resourceDirectory`: "<raw value>.lproj", else, for a raw
// value with a region or script ("pt-BR", "zh-Hans"), "<part before the first '-'>.lproj". Only
// existing folders count; none when neither exists.
std::optional<std::string> findLanguageFolder(AppLanguage language, const std::string& resourceDirectory);

// The bundle of `language` inside `resourceDirectory`, or null when it has no localized folder.
std::shared_ptr<const LanguageBundle> bundleForLanguage(AppLanguage language,
                                                        const std::string& resourceDirectory);

}  // namespace novra
