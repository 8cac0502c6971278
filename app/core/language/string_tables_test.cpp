// Checks the string tables shipped in resources/ against the texts the application looks up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/language_bundle.h"
#include "app/core/language/localized.h"
#include "app/core/language/plural_category.h"
#include "app/core/maintenance/guided_action.h"
#include "app/core/maintenance/maintenance_task.h"
#include "platform/env/resource_paths.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The source tree's tables when CTest says where it is, else the copy laid out beside the test executable.
std::string shippedResources() {
    const char* source = std::getenv("NOVRA_SOURCE_DIR");
    // A variable that is set but empty counts as unset; otherwise the path would become
    // "/resources" at the root of the file system.
    return source && *source ? std::string(source) + "/resources" : resourceDirectory();
}

// The English texts of the maintenance lists, read with no table at all.
std::vector<std::string> maintenanceTexts() {
    test::TempDir empty;
    // With no table to read, lookups give back the English source text, which is also the key in
    // the shipped tables. Both lists have to be built while this override is in force, or their
    // texts could come back translated and be of no use as keys.
    setMainResourceDirectoryForTesting(empty.path());
    std::vector<std::string> texts;
    for (const auto& task : MaintenanceTask::makeAll()) {
        texts.push_back(task.title);
        texts.push_back(task.detail);
    }
    for (const auto& action : GuidedAction::makeAll()) {
        texts.push_back(action.title);
        texts.push_back(action.explanation);
    }
    // Cleared before `empty` goes out of scope, so no later lookup is sent to that folder.
    setMainResourceDirectoryForTesting(std::nullopt);
    return texts;
}

TEST(ShippedStringTablesTest, EveryLanguageHasItsFolder) {
    const std::string resources = shippedResources();
    const std::vector<AppLanguage> all(kAllAppLanguages.begin(), kAllAppLanguages.end());
    // Comparing vectors checks the order as well, so availableLanguages has to list the languages
    // in the order of kAllAppLanguages.
    EXPECT_EQ(availableLanguages(resources), all);
    for (AppLanguage language : kAllAppLanguages) {
        EXPECT_EQ(findLanguageFolder(language, resources),
                  resources + "/" + std::string(rawValue(language)) + ".lproj");
    }
}

TEST(ShippedStringTablesTest, TablesTranslateTheBuiltInAndMaintenanceTexts) {
    const std::string resources = shippedResources();
    const std::vector<std::string> maintenance = maintenanceTexts();
    // Two texts for each entry, so eight tasks and guided actions together. The number has to
    // change when an entry is added or removed, and it keeps the loop below from passing on an
    // empty list.
    ASSERT_EQ(maintenance.size(), 16u);
    for (AppLanguage language : kAllAppLanguages) {
        if (language == AppLanguage::en) continue;  // the key is the English text
        const auto bundle = bundleForLanguage(language, resources);
        ASSERT_NE(bundle, nullptr) << rawValue(language);
        for (BuiltInStringKey key : allBuiltInStringKeys()) {
            const std::string english = builtInString(key, AppLanguage::en);
            // The English text serves as the key, and the table's answer must equal the built-in
            // translation exactly. A wording changed in one place must therefore be changed in the
            // other. A key absent from the table yields an empty optional, which fails the
            // comparison without being dereferenced.
            EXPECT_EQ(bundle->text(english), builtInString(key, language))
                << rawValue(language) << " " << rawValue(key);
        }
        for (const std::string& english : maintenance) {
            const auto text = bundle->text(english);
            ASSERT_TRUE(text.has_value()) << rawValue(language) << ": " << english;
            EXPECT_FALSE(text->empty());
            // A maintenance text that matches the English counts as untranslated, so a translation
            // may not be spelled the same as its source.
            EXPECT_NE(*text, english) << rawValue(language);
        }
    }
}

// The English texts of one table file of the English folder.
std::vector<std::string> englishKeys(const std::filesystem::path& table) {
    std::ifstream stream(table);
    // With exceptions turned off, malformed JSON gives a discarded value that is not an object.
    // The list then stays empty, and the caller's check for empty keys reports the file.
    const nlohmann::json document = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    std::vector<std::string> keys;
    if (document.is_object()) {
        for (const auto& item : document.items()) keys.push_back(item.key());
    }
    return keys;
}

// Takes the English folder as the reference: each of its tables except Localizable.json needs a
// file of the same name in every other language's folder, and each key needs a text there that is
// not empty. Unlike the maintenance texts, a translation equal to the English passes.
TEST(ShippedStringTablesTest, EveryAreaTableIsTranslatedInEveryLanguage) {
    const std::filesystem::path resources = shippedResources();
    for (const auto& entry : std::filesystem::directory_iterator(resources / "en.lproj")) {
        if (entry.path().extension() != ".json" || entry.path().filename() == "Localizable.json") continue;
        const std::vector<std::string> keys = englishKeys(entry.path());
        ASSERT_FALSE(keys.empty()) << entry.path();
        for (AppLanguage language : kAllAppLanguages) {
            if (language == AppLanguage::en) continue;
            const auto folder = findLanguageFolder(language, resources);
            ASSERT_TRUE(folder.has_value());
            const auto table = std::filesystem::path(*folder) / entry.path().filename();
            // Checked apart from the keys, because the bundle is loaded from the whole folder and
            // a lookup by key does not tell which file answered.
            ASSERT_TRUE(std::filesystem::is_regular_file(table)) << table;
            const auto bundle = LanguageBundle::load(*folder);
            for (const std::string& key : keys) {
                const auto text = bundle->text(key);
                ASSERT_TRUE(text.has_value()) << rawValue(language) << ": " << key;
                EXPECT_FALSE(text->empty()) << rawValue(language) << ": " << key;
            }
        }
    }
}

// A text given with plural forms gives every form its language uses for whole counts (and "other"), and
// only forms of plural categories.
TEST(ShippedStringTablesTest, CountedTextsGiveEveryFormTheirLanguageUses) {
    const std::filesystem::path resources = shippedResources();
    std::size_t counted = 0;
    for (AppLanguage language : kAllAppLanguages) {
        // `other` is put in by hand because whole counts do not produce it in every language:
        // Russian yields only `one`, `few` and `many`.
        std::set<std::string> used{"other"};
        // The rules look at small exact values and the last two digits, so 0 to 999 reaches every
        // category a language uses. English gives `one` and `other`; Arabic gives all six, with
        // `other` first appearing at 100.
        for (std::int64_t count = 0; count < 1'000; ++count)
            used.insert(std::string(rawValue(pluralCategoryForCount(count, language))));
        std::set<std::string> known;
        for (PluralCategory category : kAllPluralCategories) known.insert(std::string(rawValue(category)));
        const auto folder = findLanguageFolder(language, resources);
        ASSERT_TRUE(folder.has_value()) << rawValue(language);
        for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream stream(entry.path());
            const nlohmann::json table = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
            ASSERT_TRUE(table.is_object()) << entry.path();
            for (const auto& item : table.items()) {
                // A plain string has no plural forms and is passed over; an object holds one text
                // for each category.
                if (!item.value().is_object()) continue;
                ++counted;
                const std::string where = std::string(rawValue(language)) + " " +
                                          entry.path().filename().string() + ": " + item.key();
                for (const std::string& category : used) {
                    const auto form = item.value().find(category);
                    EXPECT_TRUE(form != item.value().end() && form->is_string() && !form->empty())
                        << where << " has no “" << category << "” form";
                }
                // The opposite check: a misspelled category name fails here. A form the language
                // does not need, such as `few` in German, is accepted because `known` holds all
                // the categories.
                for (const auto& form : item.value().items())
                    EXPECT_TRUE(known.contains(form.key())) << where << ": “" << form.key() << "”";
            }
        }
    }
    // Keeps the test from passing when no table has a text with plural forms.
    EXPECT_GT(counted, 0u);
}

// The words, as each table spells them, that name another desktop system or its places (its name, the
// computer's model, its file manager, its search, its menu bar, its settings program and login items).
struct ForeignWords {
    AppLanguage language;
    // The views do not own their characters. String literals live as long as the program, so new
    // entries should be literals too.
    std::vector<std::string_view> words;
};

// These names are searched for in every language, in addition to the language's own row in
// foreignWords().
const std::vector<std::string_view> kForeignWordsInEveryLanguage = {"macOS", "Mac", "Finder", "Spotlight"};

const std::vector<ForeignWords>& foreignWords() {
    using L = AppLanguage;
    // English must stay the first row, because ShownTextsNameNoOtherSystem takes front() as the
    // English words, and there must be one row for each interface language. Matching is literal,
    // so Russian lists several case endings. Turkish lists "menü çubu" and "Menü Çubu" because
    // only ASCII letters are folded; the shortened word also matches "menü çubuğu", where a
    // non-ASCII letter follows.
    static const std::vector<ForeignWords> table = {
        {L::en,
         {"menu bar", "System Settings", "Login Items", "Full Disk Access", "sandbox", "sandboxed",
          "Privacy & Security", "Copy Bundle Resources", ".app bundle", ".app bundles"}},
        {L::de,
         {"Menüleiste", "Systemeinstellungen", "Anmeldeobjekte", "Datenschutz & Sicherheit",
          "Festplattenvollzugriff"}},
        {L::es, {"barra de menús", "Ajustes del Sistema", "Ítems de inicio"}},
        {L::fr, {"barre des menus", "Réglages Système", "Ouverture et extensions"}},
        {L::it, {"barra dei menu", "Impostazioni di Sistema", "Elementi login"}},
        {L::nl, {"menubalk", "Systeeminstellingen", "Inlogonderdelen"}},
        {L::ptBR, {"barra de menus", "Ajustes do Sistema", "Itens de Início"}},
        {L::ru,
         {"строка меню", "строке меню", "строки меню", "Системные настройки", "Системных настройках",
          "Объекты входа"}},
        {L::tr, {"menü çubu", "Menü Çubu", "Sistem Ayarları", "Giriş Öğeleri"}},
        {L::ar, {"شريط القوائم", "إعدادات النظام", "عناصر تسجيل الدخول"}},
        {L::hi, {"मेनू बार", "सिस्टम सेटिंग्स", "लॉगिन आइटम"}},
        {L::ja, {"メニューバー", "システム設定", "ログイン項目"}},
        {L::ko, {"메뉴 막대", "시스템 설정", "로그인 항목"}},
        {L::zhHans, {"菜单栏", "访达", "系统设置", "登录项", "聚焦"}},
        {L::zhHant, {"選單列", "系統設定", "登入項目"}},
    };
    return table;
}

// The cast matters because isalnum is undefined for negative values, which UTF-8 bytes become
// where char is signed. In the default "C" locale those bytes are not alphanumeric, so an accented
// or non-Latin letter counts as a word boundary.
bool isAsciiWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

std::string asciiLowercased(std::string_view text) {
    std::string lowered(text);
    // Works byte by byte and leaves UTF-8 sequences as they are in the "C" locale, so the length
    // stays the same.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Whether `text` holds `word`, ignoring the letter case of ASCII letters; a word that begins or ends with an
// ASCII letter or digit matches only where no such character sits beside it ("Mac" is not in "Machine").
bool holdsWord(std::string_view text, std::string_view word) {
    // `word` must not be empty, because its first and last characters are read below.
    const std::string haystack = asciiLowercased(text);
    const std::string needle = asciiLowercased(word);
    // A rejected hit does not end the search. In "Machine Mac" the hit at 0 fails because "h"
    // follows, and the search goes on from 1 to find the one at 8.
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        const std::size_t end = at + needle.size();
        // A word that begins with a non-ASCII character, such as "菜单栏", skips the neighbour test.
        // Chinese and Japanese put no spaces between words, so a boundary could not be required
        // there.
        const bool openBefore =
            !isAsciiWordCharacter(needle.front()) || at == 0 || !isAsciiWordCharacter(haystack[at - 1]);
        // The test for the end of the text comes before haystack[end] is read.
        const bool openAfter = !isAsciiWordCharacter(needle.back()) || end == haystack.size() ||
                               !isAsciiWordCharacter(haystack[end]);
        if (openBefore && openAfter) return true;
    }
    return false;
}

TEST(ShippedStringTablesTest, HoldsWordsWhole) {
    EXPECT_TRUE(holdsWord("Your Mac is clean.", "Mac"));
    // The byte after "Mac" belongs to the typographic apostrophe, which is not ASCII and so ends
    // the word.
    EXPECT_TRUE(holdsWord("Mac’iniz zaten temiz.", "Mac"));
    EXPECT_TRUE(holdsWord("weitere macOS-Berechtigungen", "macOS"));
    EXPECT_TRUE(holdsWord("In der Menüleiste behalten", "Menüleiste"));
    EXPECT_TRUE(holdsWord("保留在菜单栏中", "菜单栏"));
    // Here and in "machen" below, the letters "mac" are followed by "h", so neither is a whole
    // word.
    EXPECT_FALSE(holdsWord("Machine-learning model caches", "Mac"));
    EXPECT_FALSE(holdsWord("Dies lässt sich nicht rückgängig machen", "Mac"));
}

// What a user reads speaks of this system: no shown text, in any table of any language, names the other
// system or its places. The keys are the source texts and may.
TEST(ShippedStringTablesTest, ShownTextsNameNoOtherSystem) {
    const std::string resources = shippedResources();
    // A language without a row would be left out of the loop below without a failure.
    ASSERT_EQ(foreignWords().size(), kAllAppLanguages.size());
    for (const ForeignWords& language : foreignWords()) {
        const auto folder = findLanguageFolder(language.language, resources);
        ASSERT_TRUE(folder.has_value()) << rawValue(language.language);
        // A copy, so that one language's words are not carried over to the next.
        std::vector<std::string_view> words = kForeignWordsInEveryLanguage;
        words.insert(words.end(), language.words.begin(), language.words.end());
        std::size_t texts = 0;
        for (const auto& entry : std::filesystem::directory_iterator(*folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream stream(entry.path());
            const nlohmann::json table = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
            ASSERT_TRUE(table.is_object()) << entry.path();
            for (const auto& item : table.items()) {
                // A text with plural forms shows each of them.
                std::vector<std::string> forms;
                if (item.value().is_string()) forms.push_back(item.value().get<std::string>());
                if (item.value().is_object())
                    for (const auto& form : item.value().items())
                        if (form.value().is_string()) forms.push_back(form.value().get<std::string>());
                for (const std::string& shown : forms) {
                    ++texts;
                    for (std::string_view word : words) {
                        EXPECT_FALSE(holdsWord(shown, word))
                            << rawValue(language.language) << " " << entry.path().filename().string() << ": “"
                            << word << "” in “" << shown << "” (key “" << item.key() << "”)";
                    }
                }
            }
        }
        // A folder with no shown texts would otherwise pass without a single word being checked.
        EXPECT_GT(texts, 0u) << rawValue(language.language);
    }

    // A key that no English table gives a text for is shown in English as it is written.
    const auto tableTexts = [](const std::filesystem::path& folder) {
        // Gathers the entries of all tables in a folder by key. When a key occurs in several
        // tables, emplace keeps the first text, which does not matter here because the checks
        // below look at keys.
        std::map<std::string, std::string> texts;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream stream(entry.path());
            const nlohmann::json table = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
            // Fatal GoogleTest assertions need a function returning void, so the lambda skips such
            // a table instead. The loop above has already asserted that each table is an object.
            if (!table.is_object()) continue;
            for (const auto& item : table.items())
                if (item.value().is_string() || item.value().is_object())
                    texts.emplace(item.key(), item.value().dump());
        }
        return texts;
    };
    const auto englishFolder = findLanguageFolder(AppLanguage::en, resources);
    ASSERT_TRUE(englishFolder.has_value());
    const std::map<std::string, std::string> english = tableTexts(*englishFolder);
    const std::vector<std::string_view>& englishWords = foreignWords().front().words;
    std::set<std::string> checked;
    for (const ForeignWords& language : foreignWords()) {
        // Dereferenced directly because the first loop asserted that this folder exists for each
        // row.
        for (const auto& [key, text] : tableTexts(*findLanguageFolder(language.language, resources))) {
            // `checked` is shared by all languages, so a key that English lacks is tested once,
            // however many tables hold it. Keys found in the English tables drop out first, since
            // their shown text was examined above.
            if (english.contains(key) || !checked.insert(key).second) continue;
            for (std::string_view word : kForeignWordsInEveryLanguage)
                EXPECT_FALSE(holdsWord(key, word)) << "English shows the key “" << key << "”";
            // The English words apply whichever language's table the key came from, because the
            // key itself is what an English user would read.
            for (std::string_view word : englishWords)
                EXPECT_FALSE(holdsWord(key, word)) << "English shows the key “" << key << "”";
        }
    }
}

}  // namespace
}  // namespace novra
