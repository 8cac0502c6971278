/*
 * Turns a localized folder into a lookup table that does not change after loading. The folder is
 * picked first, then the main table and the area tables are read into one set of maps, where the
 * first entry for a key stays. Each text with plural forms is entered twice, its "other" form
 * among the plain texts and all its forms in a second map, so a lookup without a count needs only
 * the first. The views returned by lookups point into the bundle, so a caller must hold the bundle
 * for as long as it uses them.
 */
#include "app/core/language/language_bundle.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/fs/whole_file.h"

namespace novra {

namespace {

bool isDirectory(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct Tables {
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, LanguageBundle::PluralForms, std::less<>> forms;
};

// The forms of a plural object, or none when it has no "other" form; members that are no category or
// no string are left out.
std::optional<LanguageBundle::PluralForms> pluralForms(const nlohmann::json& object) {
    LanguageBundle::PluralForms forms;
    for (std::size_t index = 0; index < kAllPluralCategories.size(); ++index) {
        const auto found = object.find(std::string(rawValue(kAllPluralCategories[index])));
        if (found != object.end() && found->is_string()) forms[index] = found->get<std::string>();
    }
    // "other" is the last category, so back() is its form. An object such as {"one": "%lld row"}
    // stops here and gives no entry, which lets later code dereference the last form unchecked.
    if (!forms.back()) return std::nullopt;
    return forms;
}

// Adds the entries of the JSON table at `path` that `tables` does not hold yet.
void readTable(const std::string& path, Tables& tables) {
    const std::optional<std::string> text = fs::readWholeFile(path);
    if (!text) return;
    // With exceptions off, malformed text parses to a discarded value. That is no object, so the
    // next check drops the whole table, including entries before the damage.
    const nlohmann::json document = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return;
    for (const auto& [key, value] : document.items()) {
        // The texts hold the keys of both kinds of entry, so this one check also keeps a later
        // table from adding forms to a text an earlier table gave as a plain string.
        if (tables.texts.contains(key)) continue;
        if (value.is_string()) {
            tables.texts.emplace(key, value.get<std::string>());
        } else if (value.is_object()) {
            if (auto forms = pluralForms(value)) {
                // The "other" form is copied before the next line moves the forms away.
                tables.texts.emplace(key, *forms->back());
                tables.forms.emplace(key, std::move(*forms));
            }
        }
    }
}

// The area tables of `folder`: its regular "*.json" files other than the main table, in name order.
std::vector<std::string> areaTables(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name == LanguageBundle::kTableFileName || !name.ends_with(".json")) continue;
        if (!entry.is_regular_file(error)) continue;
        names.push_back(name);
    }
    // Directory iteration has no set order; sorting makes the winner among area tables with the
    // same key predictable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

LanguageBundle::LanguageBundle(std::string folder, TextTable texts, FormTable forms)
    : folder_(std::move(folder)), texts_(std::move(texts)), forms_(std::move(forms)) {}

std::shared_ptr<const LanguageBundle> LanguageBundle::load(const std::string& folder) {
    Tables tables;
    readTable(folder + "/" + std::string(kTableFileName), tables);
    for (const std::string& name : areaTables(folder)) readTable(folder + "/" + name, tables);
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<const LanguageBundle>(
        new LanguageBundle(folder, std::move(tables.texts), std::move(tables.forms)));
}

std::optional<std::string_view> LanguageBundle::text(std::string_view englishText) const {
    const auto found = texts_.find(englishText);
    if (found == texts_.end()) return std::nullopt;
    return std::string_view(found->second);
}

std::optional<std::string_view> LanguageBundle::text(std::string_view englishText,
                                                     PluralCategory category) const {
    const auto found = forms_.find(englishText);
    // A text without forms takes the plain lookup, which also answers none for an unknown key.
    if (found == forms_.end()) return text(englishText);
    // Forms are stored by position in kAllPluralCategories and read by enum value, so the two
    // orders must agree.
    const std::optional<std::string>& form = found->second[static_cast<std::size_t>(category)];
    return std::string_view(form ? *form : *found->second.back());
}

std::optional<std::string> findLanguageFolder(AppLanguage language, const std::string& resourceDirectory) {
    const std::string_view raw = rawValue(language);
    const auto dash = raw.find('-');
    // "pt-BR" tries "pt-BR.lproj", then "pt.lproj". For "de" both names are the same, and the
    // break below skips the second look.
    for (std::string_view name : {raw, raw.substr(0, dash)}) {
        std::string folder = resourceDirectory + "/" + std::string(name) + ".lproj";
        if (isDirectory(folder)) return folder;
        if (dash == std::string_view::npos) break;
    }
    return std::nullopt;
}

std::shared_ptr<const LanguageBundle> bundleForLanguage(AppLanguage language,
                                                        const std::string& resourceDirectory) {
    const auto folder = findLanguageFolder(language, resourceDirectory);
    if (!folder) return nullptr;
    return LanguageBundle::load(*folder);
}

}  // namespace novra
