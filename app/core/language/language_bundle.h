#pragma once
// The string table of one interface language, read from its localized folder "<raw value>.lproj" inside
// the resource folder: JSON objects from English text to translated text. "Localizable.json" holds the
// core's texts; each other "*.json" in the folder holds one area's texts (read in name order, the first
// entry for a text wins), so areas add their texts without touching each other's tables.
//
// A text whose wording depends on a count may give its forms as an object keyed by plural category
// ({"one": "%lld blurry photo", "other": "%lld blurry photos"}); "other" is required, and a category the
// object leaves out reads as "other". A plain string serves every count.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/language/app_language.h"
#include "app/core/language/plural_category.h"

namespace novra {

class LanguageBundle {
public:
    static constexpr std::string_view kTableFileName = "Localizable.json";

    // Reads `folder`/Localizable.json, then the folder's other "*.json" tables. A missing or malformed
    // table adds nothing (lookups fall back to their key); entries whose value is not a string are left
    // out, and so are plural objects without an "other" form. Never throws for file contents.
    static std::shared_ptr<const LanguageBundle> load(const std::string& folder);

    const std::string& folder() const { return folder_; }
    // The translation of `englishText`, or none when the table has no entry for it.
    // The translation of `englishText`, or none when the table has no entry for it; for a text with
    // plural forms, its "other" form.
    std::optional<std::string_view> text(std::string_view englishText) const;
    // The form of `englishText` for a count of `category`: that category's form, else the "other" one;
    // the plain translation of a text without forms; none when the table has no entry for it.
    std::optional<std::string_view> text(std::string_view englishText, PluralCategory category) const;

    // One form per category; the last one ("other") is always there.
    using PluralForms = std::array<std::optional<std::string>, kAllPluralCategories.size()>;

private:
    using TextTable = std::map<std::string, std::string, std::less<>>;
    using FormTable = std::map<std::string, PluralForms, std::less<>>;

    LanguageBundle(std::string folder, TextTable texts, FormTable forms);

    std::string folder_;
    TextTable texts_;
    FormTable forms_;
};

// The localized folder of `language` inside `resourceDirectory`: "<raw value>.lproj", else, for a raw
// value with a region or script ("pt-BR", "zh-Hans"), "<part before the first '-'>.lproj". Only
// existing folders count; none when neither exists.
std::optional<std::string> findLanguageFolder(AppLanguage language, const std::string& resourceDirectory);

// The bundle of `language` inside `resourceDirectory`, or null when it has no localized folder.
std::shared_ptr<const LanguageBundle> bundleForLanguage(AppLanguage language,
                                                        const std::string& resourceDirectory);

}  // namespace novra
