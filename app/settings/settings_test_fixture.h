#pragma once
// The application's shared objects over a temporary home, preferences in memory and a scripted folder
// panel, for the settings window's tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/core/history/activity_store.h"
#include "app/core/language/localized.h"
#include "app/shell/app_context.h"
#include "app/ui/design/symbol_icons.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra::test {

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        defaults.set(LocalizationManager::kOverrideKey, "en");
        ensureIconTheme();
        setenv("NOVRA_REDUCE_MOTION", "1", 1);
        std::filesystem::create_directories(home);
        context = std::make_unique<AppContext>(
            defaults, history,
            AppAccessServices{&picker, &scope, /*sandboxed=*/false, [this] { return home; }});
    }
    void TearDown() override {
        context.reset();
        applyLanguageBundle(AppLanguage::en);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    // Three removal sessions: a trashed 1,000 bytes beside a failed 500 bytes, a refused item and an
    // entry with an outcome nobody knows.
    void seedHistory() {
        ActivityStore store(history);
        const Uuid first = Uuid::random();
        const Uuid second = Uuid::random();
        const Uuid third = Uuid::random();
        const auto at = [](int minutes) {
            return dateFromSecondsSince1970(1'797'000'000.0 + minutes * 60.0);
        };
        const std::string downloads = home + "/Downloads/";
        ASSERT_TRUE(store.insert(
            {at(0), home + "/.cache/thumbnails/large", "trash", 42'000'000, "trashed", std::nullopt, first}));
        ASSERT_TRUE(store.insert(
            {at(1), home + "/.cache/mystery", "trash", 12, "somethingNew", std::nullopt, first}));
        ASSERT_TRUE(store.insert(
            {at(10), downloads + "setup-2.4.1.dmg", "trash", 1'000, "trashed", std::nullopt, second}));
        ASSERT_TRUE(store.insert({at(11), downloads + "locked-archive.zip", "trash", 500, "failed",
                                  std::string("Permission denied"), second}));
        ASSERT_TRUE(store.insert({at(20), home + "/.ssh/known_hosts", "trash", std::nullopt,
                                  "refusedProtected", std::string("Protected by the safety policy"), third}));
    }

    TempDir folder;
    const std::string home = folder / "home";
    ScopedEnvironment homeVariable{"HOME", folder / "home"};
    ScopedEnvironment data{"XDG_DATA_HOME", folder / "home/.local/share"};
    ScopedEnvironment cache{"XDG_CACHE_HOME", folder / "home/.cache"};
    MemoryPreferenceStore defaults;
    std::shared_ptr<HistoryContainer> history =
        std::make_shared<HistoryContainer>(folder / "history.sqlite3");
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    std::unique_ptr<AppContext> context;
};

}  // namespace novra::test
