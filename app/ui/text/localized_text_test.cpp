#include "app/ui/text/localized_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core/language/localization_manager.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// The built-in texts follow the language the manager speaks: the system's while none is chosen, the
// chosen one also when it has no string table of its own (then the looked-up texts stay in the system's).
TEST(LocalizedTextTest, BuiltInTextsSpeakTheManagersLanguageThroughEveryChange) {
    test::TempDir resources;
    for (const char* folder : {"de.lproj", "nl.lproj"}) {
        std::filesystem::create_directories(resources / folder);
        std::ofstream(resources / (std::string(folder) + "/Localizable.json")) << "{}";
    }
    test::ScopedEnvironment all("LC_ALL", std::nullopt);
    test::ScopedEnvironment messages("LC_MESSAGES", std::nullopt);
    test::ScopedEnvironment lang("LANG", std::nullopt);
    test::ScopedEnvironment language("LANGUAGE", "nl");
    setMainResourceDirectoryForTesting(resources.path());
    MemoryPreferenceStore defaults;
    LocalizationManager manager(defaults);

    const auto expectEveryKeyIn = [&](AppLanguage expected) {
        ASSERT_EQ(manager.effectiveLanguage(), expected);
        for (BuiltInStringKey key : allBuiltInStringKeys()) {
            EXPECT_EQ(localizedText(key).toStdString(), builtInString(key, manager.effectiveLanguage()))
                << rawValue(key);
        }
    };
    expectEveryKeyIn(AppLanguage::nl);
    EXPECT_EQ(localizedText(BuiltInStringKey::navActivity), "Activiteit");
    manager.setLanguageOverride(AppLanguage::de);
    expectEveryKeyIn(AppLanguage::de);
    EXPECT_EQ(localizedText(BuiltInStringKey::actionStop), "Stoppen");
    manager.setLanguageOverride(AppLanguage::ptBR);
    expectEveryKeyIn(AppLanguage::ptBR);
    EXPECT_EQ(localizedText(BuiltInStringKey::actionStop), "Parar");
    manager.setLanguageOverride(std::nullopt);
    expectEveryKeyIn(AppLanguage::nl);
    setMainResourceDirectoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace novra
