// Checks the string tables shipped in resources/ against the texts the application looks up.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/language_bundle.h"
#include "app/core/language/localized.h"
#include "app/core/maintenance/guided_action.h"
#include "app/core/maintenance/maintenance_task.h"
#include "platform/env/resource_paths.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The source tree's tables when CTest says where it is, else the copy laid out beside the test executable.
std::string shippedResources() {
    const char* source = std::getenv("NOVRA_SOURCE_DIR");
    return source && *source ? std::string(source) + "/resources" : resourceDirectory();
}

// The English texts of the maintenance lists, read with no table at all.
std::vector<std::string> maintenanceTexts() {
    test::TempDir empty;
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
    setMainResourceDirectoryForTesting(std::nullopt);
    return texts;
}

TEST(ShippedStringTablesTest, EveryLanguageHasItsFolder) {
    const std::string resources = shippedResources();
    const std::vector<AppLanguage> all(kAllAppLanguages.begin(), kAllAppLanguages.end());
    EXPECT_EQ(availableLanguages(resources), all);
    for (AppLanguage language : kAllAppLanguages) {
        EXPECT_EQ(findLanguageFolder(language, resources),
                  resources + "/" + std::string(rawValue(language)) + ".lproj");
    }
}

TEST(ShippedStringTablesTest, TablesTranslateTheBuiltInAndMaintenanceTexts) {
    const std::string resources = shippedResources();
    const std::vector<std::string> maintenance = maintenanceTexts();
    ASSERT_EQ(maintenance.size(), 20u);
    for (AppLanguage language : kAllAppLanguages) {
        if (language == AppLanguage::en) continue;  // the key is the English text
        const auto bundle = bundleForLanguage(language, resources);
        ASSERT_NE(bundle, nullptr) << rawValue(language);
        for (BuiltInStringKey key : allBuiltInStringKeys()) {
            const std::string english = builtInString(key, AppLanguage::en);
            EXPECT_EQ(bundle->text(english), builtInString(key, language))
                << rawValue(language) << " " << rawValue(key);
        }
        for (const std::string& english : maintenance) {
            const auto text = bundle->text(english);
            ASSERT_TRUE(text.has_value()) << rawValue(language) << ": " << english;
            EXPECT_FALSE(text->empty());
            EXPECT_NE(*text, english) << rawValue(language);
        }
    }
}

// The English texts of one table file of the English folder.
std::vector<std::string> englishKeys(const std::filesystem::path& table) {
    std::ifstream stream(table);
    const nlohmann::json document = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    std::vector<std::string> keys;
    if (document.is_object()) {
        for (const auto& item : document.items()) keys.push_back(item.key());
    }
    return keys;
}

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

}  // namespace
}  // namespace novra
