/*
 * Tests the lookups, the tables behind them and the manager that steers them, using localized
 * folders written to a temporary directory. The fixture sets the system's preferred language
 * through the environment and points the process-wide lookup state at that directory. Each test
 * then writes its tables, chooses a language and compares the resulting texts. The order matters:
 * a table is read when its language is applied, or at the first lookup that needs the system's
 * language, so a file written later goes unseen until the next load.
 */
#include "app/core/language/localized.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/core/language/localization_manager.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// Sets the locale variables for one test and puts the previous values back afterwards.
class ScopedLocaleEnvironment {
public:
    // All four variables are cleared first, so the locale of the machine running the tests cannot
    // decide a result. A null `language` leaves them all unset.
    explicit ScopedLocaleEnvironment(const char* language) {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The value is copied into a string before unsetenv, since the pointer from getenv
            // need not stay valid once the environment changes.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        if (language) ::setenv("LANGUAGE", language, 1);
    }
    ~ScopedLocaleEnvironment() {
        // A variable that was absent before is removed again, not left behind as an empty one.
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Starts each test with Dutch as the system's language and a resource folder of its own, with no
// language chosen.
class LocalizedTest : public ::testing::Test {
protected:
    void SetUp() override { usePreferredLanguage("nl"); }
    // The lookup state belongs to the process, not to the fixture. Without this reset, later tests
    // could still read this test's folder and chosen bundle.
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    // The system's language is worked out once per resource folder, so pointing the lookups at the
    // folder again makes a new preference count.
    void usePreferredLanguage(const char* language) {
        // The old scope must put its saved values back before the new one saves them. The other
        // way round, the new scope would record the test's own "nl" as the value to restore at the
        // end.
        environment_.reset();
        environment_.emplace(language);
        // This also forgets the chosen bundle, so a test has to call applyLanguageBundle after
        // usePreferredLanguage, not before.
        setMainResourceDirectoryForTesting(resources_.path());
    }

    // Replaces an earlier main table of the same folder. The stream is a temporary that closes at
    // the end of its statement, so the file is complete when the function returns.
    void writeTable(const std::string& folder, const std::string& json) {
        std::filesystem::create_directories(resources_ / folder);
        std::ofstream(resources_ / (folder + "/Localizable.json")) << json;
    }

    test::TempDir resources_;
    std::optional<ScopedLocaleEnvironment> environment_;
};

TEST_F(LocalizedTest, LookupFollowsTheChosenLanguageThenTheSystemAndElseReturnsTheKey) {
    writeTable("de.lproj", R"({"Clean": "Bereinigen"})");
    writeTable("nl.lproj", R"({"Clean": "Opschonen"})");
    writeTable("en.lproj", "{}");
    struct Case {
        const char* system;
        std::optional<AppLanguage> chosen;
        const char* key;
        const char* expected;
    };
    // The row that chooses English shows that a chosen bundle without the key gives back the key
    // itself and does not go on to the system's Dutch table. In "de_AT:nl" the first preference
    // already finds the German folder, so Dutch is not reached.
    const Case cases[] = {
        {"nl", std::nullopt, "Clean", "Opschonen"},
        {"nl", AppLanguage::de, "Clean", "Bereinigen"},
        {"nl", AppLanguage::en, "Clean", "Clean"},
        {"nl", AppLanguage::fr, "Clean", "Opschonen"},  // no fr folder: the system's table again
        {"nl", AppLanguage::de, "Not translated", "Not translated"},
        {"de_AT:nl", std::nullopt, "Clean", "Bereinigen"},
        {"fr", std::nullopt, "Clean", "Clean"},  // not carried: English, whose table has no entries
        {"", std::nullopt, "Clean", "Clean"},
    };
    for (const Case& c : cases) {
        usePreferredLanguage(c.system);
        applyLanguageBundle(c.chosen);
        EXPECT_EQ(localized(c.key), c.expected)
            << c.system << " / " << (c.chosen ? rawValue(*c.chosen) : "none") << " / " << c.key;
    }
}

// Chinese has both a script folder and a plain one here: zh-Hans takes its own folder although
// "zh.lproj" exists, while zh-Hant, which has none, falls back to "zh.lproj".
TEST_F(LocalizedTest, RegionalLanguagesUseTheLanguageFolderWhenTheirOwnIsMissing) {
    writeTable("pt.lproj", R"({"Clean": "Limpar"})");
    writeTable("zh-Hans.lproj", R"({"Clean": "清理"})");
    writeTable("zh.lproj", R"({"Clean": "zh"})");
    struct Case {
        AppLanguage language;
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {AppLanguage::ptBR, "pt.lproj", "Limpar"},
        {AppLanguage::zhHans, "zh-Hans.lproj", "清理"},
        {AppLanguage::zhHant, "zh.lproj", "zh"},
    };
    for (const Case& c : cases) {
        applyLanguageBundle(c.language);
        // Stops the test before the next line dereferences the bundle. A null one would mean that
        // no folder was found.
        ASSERT_NE(currentLanguageBundle(), nullptr) << c.folder;
        EXPECT_EQ(currentLanguageBundle()->folder(), resources_ / c.folder);
        EXPECT_EQ(localized("Clean"), c.expected) << c.folder;
    }
}

TEST_F(LocalizedTest, DamagedTablesTranslateNothingButDoNotFail) {
    struct Case {
        const char* content;
        const char* key;
        const char* expected;
    };
    // In the row that is cut short the "Clean" entry itself is whole, yet it is lost: a table that
    // does not parse is dropped as a unit. In the last two rows the table parses, so only the
    // number is left out and "Stop" stays.
    const Case cases[] = {
        {R"({"Clean": "Bereinigen")", "Clean", "Clean"},   // cut short
        {R"(["Clean", "Bereinigen"])", "Clean", "Clean"},  // not an object
        {"", "Clean", "Clean"},
        {"\xff\xfe{}", "Clean", "Clean"},
        {R"({"Clean": 5, "Stop": "Stoppen"})", "Clean", "Clean"},  // a value that is not text is left out
        {R"({"Clean": 5, "Stop": "Stoppen"})", "Stop", "Stoppen"},
    };
    // Every round overwrites the same file and applies German again. This works because applying a
    // language reads its folder afresh each time; a bundle kept from the round before would give
    // the old texts.
    for (const Case& c : cases) {
        writeTable("de.lproj", c.content);
        applyLanguageBundle(AppLanguage::de);
        EXPECT_EQ(localized(c.key), c.expected) << c.content;
    }
    // The folder itself remains, so German is still chosen with an empty bundle. The last table
    // held "Stoppen", so getting "Stop" back shows that the tables were read again.
    std::filesystem::remove(resources_ / "de.lproj/Localizable.json");
    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(localized("Stop"), "Stop");
}

TEST_F(LocalizedTest, AreaTablesAddTheirTextsAndTheMainTableWins) {
    writeTable("de.lproj", R"({"Clean": "Bereinigen"})");
    std::ofstream(resources_ / "de.lproj/Shell.json") << R"({"Clean": "Reinigen", "Quit": "Beenden"})";
    // Written after Shell.json but sorted before it, so its "Quit" wins only if the tables are
    // read in name order, not in the order they were created.
    std::ofstream(resources_ / "de.lproj/Access.json") << R"({"Grant": "Erlauben", "Quit": "Schließen"})";
    std::ofstream(resources_ / "de.lproj/Broken.json") << R"({"Stop": )";
    std::ofstream(resources_ / "de.lproj/Notes.txt") << R"({"Stop": "Halt"})";
    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(localized("Clean"), "Bereinigen");  // the main table first
    EXPECT_EQ(localized("Grant"), "Erlauben");
    EXPECT_EQ(localized("Quit"), "Schließen");  // then the area tables in name order
    EXPECT_EQ(localized("Stop"), "Stop");       // damaged and non-JSON files add nothing
}

// A text with a count takes the form its language gives that count; a plain text serves every count; a
// form the table leaves out reads as "other", and forms without "other" are no entry at all.
TEST_F(LocalizedTest, CountedTextsTakeTheFormOfTheirLanguage) {
    // Dutch is the system's preference but gets no folder in this test, so the English table is
    // what a language without a folder falls back to.
    writeTable("en.lproj",
               R"({"%lld blurry photos": {"one": "%lld blurry photo", "other": "%lld blurry photos"},
                               "%lld rows": {"one": "%lld row"}})");
    // The 3 under "few" is not a string and is skipped, while the other forms of that text stay.
    // The second entry numbers its placeholders because German puts the folder before the count.
    writeTable("de.lproj",
               R"({"%lld blurry photos": {"one": "%lld unscharfes Foto", "other": "%lld unscharfe Fotos",
                                                      "few": 3},
                               "%lld items in %@": "%2$@: %1$lld Objekte"})");
    writeTable("ar.lproj", R"({"%lld blurry photos": {"zero": "لا صور ضبابية", "one": "صورة ضبابية واحدة",
                                                      "two": "صورتان ضبابيتان", "few": "%lld صور ضبابية",
                                                      "other": "%lld صورة ضبابية"}})");
    // A plain string instead of an object, used for every count.
    writeTable("ja.lproj", R"({"%lld blurry photos": "ぼやけた写真 %lld 枚"})");
    struct Case {
        AppLanguage language;
        std::int64_t count;
        const char* expected;
    };
    // For Arabic, 5 picks "few", which has a form of its own. 11 picks "many", whose slot is
    // empty, so the lookup takes the last form, "other".
    const Case cases[] = {
        {AppLanguage::en, 1, "1 blurry photo"},
        {AppLanguage::en, 0, "0 blurry photos"},
        {AppLanguage::en, 21, "21 blurry photos"},
        {AppLanguage::de, 1, "1 unscharfes Foto"},
        {AppLanguage::de, 3, "3 unscharfe Fotos"},
        {AppLanguage::ar, 0, "لا صور ضبابية"},
        {AppLanguage::ar, 1, "صورة ضبابية واحدة"},
        {AppLanguage::ar, 2, "صورتان ضبابيتان"},
        {AppLanguage::ar, 5, "5 صور ضبابية"},
        {AppLanguage::ar, 11, "11 صورة ضبابية"},  // "many", which the table leaves to "other"
        {AppLanguage::ja, 1, "ぼやけた写真 1 枚"},
        // No French table: the system's (English), by English's rule, where French's would say "one".
        {AppLanguage::fr, 0, "0 blurry photos"},
    };
    for (const Case& c : cases) {
        applyLanguageBundle(c.language);
        EXPECT_EQ(localizedCount("%lld blurry photos", c.count), c.expected)
            << rawValue(c.language) << " " << c.count;
    }
    applyLanguageBundle(AppLanguage::en);
    // Without a count the "other" form is the text; an object without it is no entry.
    EXPECT_EQ(localized("%lld blurry photos"), "%lld blurry photos");
    // The object has only "one", so it was never entered and the English key itself becomes the
    // format. The count fills it, giving "1 rows" and not "1 row".
    EXPECT_EQ(localizedCount("%lld rows", 1), "1 rows");
    // The arguments fill the form chosen by the count.
    applyLanguageBundle(AppLanguage::de);
    // When arguments are given, the count only selects the form and is not put into the text, so 4
    // is passed a second time. %2$@ takes "Downloads" and %1$lld takes 4.
    EXPECT_EQ(localizedCount("%lld items in %@", 4, {4, "Downloads"}), "Downloads: 4 Objekte");
}

// Four threads look up one text while the main thread keeps switching between German and French.
// Getting the English key back would count as a failure too, since it would mean a lookup had
// found no table in the middle of a switch.
TEST_F(LocalizedTest, LookupsDuringLanguageSwitchesSeeOneWholeTranslation) {
    writeTable("de.lproj", R"({"Move to Trash": "In den Papierkorb"})");
    writeTable("fr.lproj", R"({"Move to Trash": "Placer dans la corbeille"})");
    applyLanguageBundle(AppLanguage::de);

    std::atomic<bool> switching{true};
    std::atomic<int> unexpected{0};
    std::string firstUnexpected;
    std::mutex firstUnexpectedMutex;
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            // Each reader goes on until the switching ends and does at least 2000 lookups, even if
            // it starts late.
            for (int lookups = 0; switching.load() || lookups < 2000; ++lookups) {
                const std::string text = localized("Move to Trash");
                if (text != "In den Papierkorb" && text != "Placer dans la corbeille") {
                    // fetch_add returns the count before the addition, so only the first mismatch
                    // is 0 here and keeps its text.
                    if (unexpected.fetch_add(1) == 0) {
                        std::lock_guard lock(firstUnexpectedMutex);
                        firstUnexpected = text;
                    }
                }
            }
        });
    }
    // The last round is i = 2999, which is odd, so the loop ends on German. The final check of the
    // test relies on that.
    for (int i = 0; i < 3000; ++i) applyLanguageBundle(i % 2 == 0 ? AppLanguage::fr : AppLanguage::de);
    switching = false;
    // After the joins no reader is left, so firstUnexpected can be read below without its mutex.
    for (auto& reader : readers) reader.join();

    EXPECT_EQ(unexpected.load(), 0) << "first unexpected text: " << firstUnexpected;
    EXPECT_EQ(localized("Move to Trash"), "In den Papierkorb");
}

TEST_F(LocalizedTest, ManagerReadsTheStoredChoiceAndIgnoresUnknownValues) {
    writeTable("de.lproj", R"({"Clean": "Bereinigen"})");
    writeTable("nl.lproj", R"({"Clean": "Opschonen"})");
    struct Case {
        std::optional<PreferenceValue> stored;
        std::optional<AppLanguage> expected;
        const char* clean;
    };
    // Raw values match exactly, so "DE" is ignored like any unknown word, and a number under the
    // key counts as no choice.
    const std::vector<Case> cases = {
        {PreferenceValue("de"), AppLanguage::de, "Bereinigen"},
        {PreferenceValue("pt-BR"), AppLanguage::ptBR, "Opschonen"},  // chosen, but no folder: system table
        {PreferenceValue("DE"), std::nullopt, "Opschonen"},
        {PreferenceValue("german"), std::nullopt, "Opschonen"},
        {PreferenceValue(5), std::nullopt, "Opschonen"},
        {std::nullopt, std::nullopt, "Opschonen"},
    };
    for (const Case& c : cases) {
        // Clears the choice left by the row before, so a row's result comes from the manager built
        // below.
        applyLanguageBundle(std::nullopt);
        MemoryPreferenceStore defaults;
        if (c.stored) defaults.set(LocalizationManager::kOverrideKey, *c.stored);
        LocalizationManager manager(defaults);
        EXPECT_EQ(manager.languageOverride(), c.expected);
        // The effective language follows the choice even where the texts cannot: for "pt-BR" it is
        // Brazilian Portuguese while "Clean" still reads in Dutch.
        EXPECT_EQ(manager.effectiveLanguage(), c.expected.value_or(AppLanguage::nl));
        EXPECT_EQ(localized("Clean"), c.clean);
    }
}

TEST_F(LocalizedTest, ChoosingALanguageActsAtOnceAndIsRemembered) {
    writeTable("ar.lproj", R"({"Clean": "تنظيف"})");
    writeTable("nl.lproj", R"({"Clean": "Opschonen"})");
    MemoryPreferenceStore defaults;
    LocalizationManager manager(defaults);
    int changes = 0;
    manager.setChangeHandler([&] { ++changes; });
    EXPECT_FALSE(manager.isRightToLeft());

    manager.setLanguageOverride(AppLanguage::ar);
    EXPECT_TRUE(manager.isRightToLeft());
    EXPECT_EQ(localized("Clean"), "تنظيف");
    EXPECT_EQ(defaults.stringValue(LocalizationManager::kOverrideKey), "ar");
    // A second manager on the same store stands for the next start of the program: it has only the
    // stored "ar" to go by.
    EXPECT_EQ(LocalizationManager(defaults).languageOverride(), AppLanguage::ar);

    manager.setLanguageOverride(std::nullopt);
    EXPECT_FALSE(manager.isRightToLeft());
    EXPECT_EQ(manager.effectiveLanguage(), AppLanguage::nl);
    EXPECT_EQ(localized("Clean"), "Opschonen");
    // Going back to the system's language removes the entry, so the next start finds no choice at
    // all.
    EXPECT_EQ(defaults.value(LocalizationManager::kOverrideKey), std::nullopt);
    // One call for each setLanguageOverride. Constructing a manager applies a language too, but
    // does not run the handler.
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace novra
