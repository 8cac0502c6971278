/*
 * Turns the locale settings of the environment into one of the interface languages. The variables
 * are split and respelled into identifiers, most preferred first; bestMatch maps each to a
 * language and takes the first one whose folder was found. The names sit in one constant table
 * indexed by the enum, and nothing is cached, so each call reads its inputs anew.
 */
#include "app/core/language/app_language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/core/language/language_bundle.h"
#include "app/core/text/lowercase.h"

namespace novra {

namespace {

struct LanguageInfo {
    std::string_view raw;
    std::string_view nativeName;
};

// Row order must equal the order of the enum, because info indexes by the enum's value. A row
// missing at the end still compiles and leaves that language with empty names.
constexpr std::array<LanguageInfo, kAllAppLanguages.size()> kLanguageInfo{{
    {"en", "English"},
    {"zh-Hans", "简体中文"},
    {"zh-Hant", "繁體中文"},
    {"ja", "日本語"},
    {"ko", "한국어"},
    {"de", "Deutsch"},
    {"fr", "Français"},
    {"es", "Español"},
    {"pt-BR", "Português (Brasil)"},
    {"it", "Italiano"},
    {"ru", "Русский"},
    {"nl", "Nederlands"},
    {"tr", "Türkçe"},
    {"ar", "العربية"},
    {"hi", "हिन्दी"},
}};

const LanguageInfo& info(AppLanguage language) { return kLanguageInfo[static_cast<std::size_t>(language)]; }

bool isSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

std::string_view rawValue(AppLanguage language) { return info(language).raw; }

std::string_view nativeName(AppLanguage language) { return info(language).nativeName; }

std::optional<AppLanguage> appLanguageFromRaw(std::string_view raw) {
    for (AppLanguage language : kAllAppLanguages) {
        if (rawValue(language) == raw) return language;
    }
    return std::nullopt;
}

std::optional<AppLanguage> appLanguageFromLocaleIdentifier(std::string_view identifier) {
    // An empty prefix would match every language and stop a preference list at its first blank entry.
    if (identifier.empty()) return std::nullopt;
    const std::string lower = asciiLowercased(identifier);
    if (lower.starts_with("zh")) {
        // These markers win over an explicit script: "zh-Hans-MO" contains "mo" and so gives
        // traditional Chinese. "zh-CN" contains none of them and falls through to simplified.
        for (std::string_view marker : {"hant", "tw", "hk", "mo"}) {
            if (lower.find(marker) != std::string::npos) return AppLanguage::zhHant;
        }
        return AppLanguage::zhHans;
    }
    if (lower.starts_with("pt")) return AppLanguage::ptBR;
    const std::string_view prefix = std::string_view(lower).substr(0, 2);
    for (AppLanguage language : kAllAppLanguages) {
        // Full "zh" and "pt" identifiers have returned above; without this skip a lone "z" or "p"
        // would still match those languages by its one letter.
        if (language == AppLanguage::ptBR || rawValue(language).starts_with("zh")) continue;
        if (asciiLowercased(rawValue(language)).starts_with(prefix)) return language;
    }
    return std::nullopt;
}

std::vector<AppLanguage> availableLanguages(const std::string& resourceDirectory) {
    std::vector<AppLanguage> available;
    for (AppLanguage language : kAllAppLanguages) {
        if (findLanguageFolder(language, resourceDirectory)) available.push_back(language);
    }
    return available;
}

AppLanguage bestMatch(const std::vector<std::string>& preferred, const std::vector<AppLanguage>& available) {
    for (const std::string& identifier : preferred) {
        const auto language = appLanguageFromLocaleIdentifier(identifier);
        // A known language without a folder does not end the search; the next preference gets its
        // turn.
        if (language && std::find(available.begin(), available.end(), *language) != available.end()) {
            return *language;
        }
    }
    return AppLanguage::en;
}

std::string localeIdentifierFromPosixLocale(std::string_view posixLocale) {
    const auto end = posixLocale.find_first_of(".@");
    std::string identifier(posixLocale.substr(0, end));
    // Compared after the cut at "." or "@", so "C.UTF-8" is dropped as well.
    if (identifier == "C" || identifier == "POSIX") return {};
    std::replace(identifier.begin(), identifier.end(), '_', '-');
    return identifier;
}

std::vector<std::string> preferredLanguagesFromEnvironment(const char* language, const char* lcAll,
                                                           const char* lcMessages, const char* lang) {
    std::vector<std::string> preferred;
    auto add = [&preferred](std::string_view posixLocale) {
        std::string identifier = localeIdentifierFromPosixLocale(posixLocale);
        if (!identifier.empty()) preferred.push_back(std::move(identifier));
    };
    if (isSet(language)) {
        std::string_view rest(language);
        // Empty entries are harmless because add drops them: ":de::" yields "", "de" and "", of
        // which only "de" is kept.
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            add(rest.substr(0, colon));
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    // The first set variable decides even when it names no language: with LC_ALL "POSIX", LANG is
    // not looked at.
    for (const char* locale : {lcAll, lcMessages, lang}) {
        if (isSet(locale)) {
            add(locale);
            break;
        }
    }
    return preferred;
}

std::vector<std::string> systemPreferredLanguages() {
    return preferredLanguagesFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                             std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace novra
