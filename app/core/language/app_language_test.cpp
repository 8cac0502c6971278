/*
 * Checks the language names, the mapping from locale identifiers, the choice among preferences and
 * the detection of resource folders. Most tests run a table of cases and print the input on
 * failure. The environment rule is tested through explicit arguments, so the results do not depend
 * on the locale of the machine; only the folder test touches the disk.
 */
#include "app/core/language/app_language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(AppLanguageTest, RawValuesRoundTripExactly) {
    for (AppLanguage language : kAllAppLanguages) {
        EXPECT_EQ(appLanguageFromRaw(rawValue(language)), language) << rawValue(language);
    }
    // Near misses in case, separator, length and trailing space: the exact lookup must not be as
    // lenient as the locale mapping, which does accept "pt" and "pt_BR".
    for (const char* raw : {"zh-hans", "pt", "pt_BR", "EN", "", "en "}) {
        EXPECT_EQ(appLanguageFromRaw(raw), std::nullopt) << raw;
    }
    EXPECT_EQ(rawValue(AppLanguage::zhHant), "zh-Hant");
    EXPECT_EQ(nativeName(AppLanguage::ptBR), "Português (Brasil)");
    EXPECT_EQ(nativeName(AppLanguage::ar), "العربية");
}

TEST(AppLanguageTest, LocaleIdentifiersMapToLanguages) {
    struct Case {
        const char* identifier;
        std::optional<AppLanguage> expected;
    };
    // Covers both separators, mixed case, a region marker that overrides "Hans", and languages
    // without a translation, which must give none rather than English.
    const Case cases[] = {
        {"zh-Hant-TW", AppLanguage::zhHant},
        {"zh-HK", AppLanguage::zhHant},
        {"zh-Hans-MO", AppLanguage::zhHant},
        {"ZH_tw", AppLanguage::zhHant},
        {"zh-CN", AppLanguage::zhHans},
        {"zh", AppLanguage::zhHans},
        {"pt-PT", AppLanguage::ptBR},
        {"pt", AppLanguage::ptBR},
        {"en-GB", AppLanguage::en},
        {"de_CH", AppLanguage::de},
        {"ar-EG", AppLanguage::ar},
        {"hi-IN", AppLanguage::hi},
        {"tr", AppLanguage::tr},
        {"nb-NO", std::nullopt},
        {"sv", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(appLanguageFromLocaleIdentifier(c.identifier), c.expected) << c.identifier;
}

TEST(AppLanguageTest, BestMatchTakesTheFirstAvailablePreference) {
    using L = AppLanguage;
    struct Case {
        std::vector<std::string> preferred;
        std::vector<AppLanguage> available;
        AppLanguage expected;
    };
    // English is the answer even when it is not available itself, as the case with no preferences
    // shows. In the last case "zh-TW" does not settle for simplified Chinese; it is "zh-CN" that
    // matches.
    const std::vector<Case> cases = {
        {{"en-GB", "de"}, {L::en, L::de}, L::en},
        {{"nb-NO", "de-AT"}, {L::en, L::de}, L::de},
        {{"fr-CA", "de"}, {L::en, L::de}, L::de},
        {{"nb-NO"}, {L::en, L::de}, L::en},
        {{}, {L::de}, L::en},
        {{"pt-PT"}, {L::en, L::ptBR}, L::ptBR},
        {{"zh-TW", "zh-CN"}, {L::en, L::zhHans}, L::zhHans},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bestMatch(c.preferred, c.available), c.expected) << ::testing::PrintToString(c.preferred);
    }
}

TEST(AppLanguageTest, PreferredLanguagesComeFromTheLocaleVariables) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE adds to the locale variables, while among those three only the first set one
    // counts. An empty string must behave like an unset variable.
    const std::vector<Case> cases = {
        {"pt_BR:de", nullptr, nullptr, "en_US.UTF-8", {"pt-BR", "de", "en-US"}},
        {nullptr, nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", {"fr-FR"}},
        {nullptr, "ja_JP.eucJP", "fr_FR", "de_DE", {"ja-JP"}},
        {"", "", "", "pt_BR.UTF-8", {"pt-BR"}},
        {nullptr, nullptr, nullptr, "sr_RS@latin", {"sr-RS"}},
        {":de::", nullptr, nullptr, "C.UTF-8", {"de"}},
        {nullptr, "POSIX", nullptr, "de_DE", {}},
        {nullptr, nullptr, nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(preferredLanguagesFromEnvironment(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.language ? c.language : "-") << " / " << (c.lang ? c.lang : "-");
    }
    // Runs both steps together: "pt_BR.UTF-8" becomes "pt-BR", which then selects the available
    // Portuguese.
    EXPECT_EQ(bestMatch(preferredLanguagesFromEnvironment(nullptr, nullptr, nullptr, "pt_BR.UTF-8"),
                        {AppLanguage::en, AppLanguage::ptBR}),
              AppLanguage::ptBR);
}

TEST(AppLanguageTest, AvailableLanguagesFollowTheLocalizedFolders) {
    test::TempDir resources;
    for (const char* folder : {"zh-Hans.lproj", "pt.lproj", "de.lproj", "Base.lproj"}) {
        std::filesystem::create_directory(resources / folder);
    }
    // A file with a folder's name is not a localized folder.
    { std::ofstream(resources / "fr.lproj") << "{}"; }
    // The order is the picker's, not that of creation, and "pt.lproj" is enough for pt-BR. English
    // is absent because it has no folder here.
    EXPECT_EQ(availableLanguages(resources.path()),
              (std::vector<AppLanguage>{AppLanguage::zhHans, AppLanguage::de, AppLanguage::ptBR}));
}

}  // namespace
}  // namespace novra
