#pragma once
// The fifteen interface languages, how a system locale identifier maps onto one of them, and which of
// them a resource folder carries.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

enum class AppLanguage { en, zhHans, zhHant, ja, ko, de, fr, es, ptBR, it, ru, nl, tr, ar, hi };

// In the order the language picker lists them.
inline constexpr std::array<AppLanguage, 15> kAllAppLanguages{
    AppLanguage::en, AppLanguage::zhHans, AppLanguage::zhHant, AppLanguage::ja,   AppLanguage::ko,
    AppLanguage::de, AppLanguage::fr,     AppLanguage::es,     AppLanguage::ptBR, AppLanguage::it,
    AppLanguage::ru, AppLanguage::nl,     AppLanguage::tr,     AppLanguage::ar,   AppLanguage::hi};

// The locale identifier that names the language ("zh-Hans", "pt-BR", "de"); also its folder name.
std::string_view rawValue(AppLanguage language);
// The name the language has in itself, as the language picker shows it.
std::string_view nativeName(AppLanguage language);
// Exact, case-sensitive match of a raw value; anything else gives none.
std::optional<AppLanguage> appLanguageFromRaw(std::string_view raw);

// The language of a system locale identifier such as "zh-Hant-TW", "pt_PT" or "de-CH", or none.
// Chinese splits into traditional (hant, tw, hk, mo anywhere) and simplified; every Portuguese is pt-BR;
// otherwise the first two letters pick the language. An empty identifier names no language.
std::optional<AppLanguage> appLanguageFromLocaleIdentifier(std::string_view identifier);

// The languages, in picker order, for which `resourceDirectory` holds a localized folder
// (see `findLanguageFolder`).
std::vector<AppLanguage> availableLanguages(const std::string& resourceDirectory);

// The language of the first identifier in `preferred` that is in `available`; English when none is.
AppLanguage bestMatch(const std::vector<std::string>& preferred, const std::vector<AppLanguage>& available);

// The user's preferred locale identifiers, most preferred first, in BCP 47 spelling ("pt_BR.UTF-8"
// becomes "pt-BR"): the colon-separated entries of LANGUAGE, then the first set one of LC_ALL,
// LC_MESSAGES and LANG. "C" and "POSIX" name no language and are left out.
std::vector<std::string> systemPreferredLanguages();

// The rule of `systemPreferredLanguages` with the four variables given (null when unset), for tests.
std::vector<std::string> preferredLanguagesFromEnvironment(const char* language, const char* lcAll,
                                                           const char* lcMessages, const char* lang);

// A POSIX locale name ("pt_BR.UTF-8", "sr_RS@latin") as a locale identifier ("pt-BR", "sr-RS"); empty
// for "C", "POSIX" and empty names.
std::string localeIdentifierFromPosixLocale(std::string_view posixLocale);

}  // namespace novra
