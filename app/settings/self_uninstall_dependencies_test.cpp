// The self-uninstall with the application's own dependencies on a fixture home and its real Trash: the
// program folder, the data folders and the preference file land in the Trash with their .trashinfo, the
// widget documents and the saved folder access are gone, no history record is written, the preference
// file does not come back, and Novra quits two seconds later.

#include "app/settings/self_uninstall_dependencies.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/core/history/activity_store.h"
#include "app/core/language/localized.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/settings/settings_test_fixture.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

void selfUninstallWrite(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

// The original places of what the home Trash holds, read from its .trashinfo files.
std::set<std::string> selfUninstallTrashedPaths(const fs::path& trash) {
    std::set<std::string> paths;
    if (!fs::exists(trash / "info")) return paths;
    for (const auto& entry : fs::directory_iterator(trash / "info")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("Path=")) paths.insert(line.substr(5));
        EXPECT_TRUE(fs::exists(trash / "files" / entry.path().stem())) << entry.path();
    }
    return paths;
}

class SelfUninstallDependenciesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
        setGroupPreferencesForTesting(group);
    }
    void TearDown() override {
        setGroupPreferencesForTesting(nullptr);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    test::TempDir folder;
    const std::string home = folder / "home";
    test::ScopedEnvironment homeVariable{"HOME", home};
    test::ScopedEnvironment dataHome{"XDG_DATA_HOME", home + "/.local/share"};
    test::ScopedEnvironment cacheHome{"XDG_CACHE_HOME", home + "/.cache"};
    test::ScopedEnvironment stateHome{"XDG_STATE_HOME", home + "/.local/state"};
    test::ScopedEnvironment configHome{"XDG_CONFIG_HOME", home + "/.config"};
    test::ScopedEnvironment notSandboxed{"APP_SANDBOX_CONTAINER_ID", std::nullopt};
    const std::string preferencesFile = home + "/.config/novra/standard.json";
    std::shared_ptr<JsonPreferenceStore> group =
        std::make_shared<JsonPreferenceStore>(home + "/.config/novra/group.veltrano.Novra.json");
};

TEST_F(SelfUninstallDependenciesTest, EverythingNovraMadeLandsInTheTrashAndNothingComesBack) {
    const std::string bundle = home + "/Applications/Novra.app";
    selfUninstallWrite(bundle + "/Contents/MacOS/novra", "program");
    selfUninstallWrite(home + "/.cache/novra/thumbnails/a", "cache");
    selfUninstallWrite(home + "/.local/state/novra/window", "state");
    auto history = std::make_shared<HistoryContainer>(home + "/.local/share/novra/history.sqlite3");
    {
        ActivityStore store(history);
        ASSERT_TRUE(store.insert({dateFromSecondsSince1970(1'797'000'000), home + "/old", "trash", 1,
                                  "trashed", std::nullopt, Uuid::random()}));
    }
    JsonPreferenceStore defaults(preferencesFile);
    defaults.set("com.novra.soundEnabled", false);
    defaults.set(std::string(SandboxHomeAccess::kBookmarkKey), "home");
    defaults.set(std::string(SandboxApplicationsAccess::kBookmarkKey), "apps");
    for (const char* key : {kWidgetSnapshotKey, kWidgetFreeHistoryKey, kWidgetFactsKey})
        group->set(key, "{}");
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    test::SettingsObjects objects(defaults, history, picker, scope, false, [this] { return home; });
    const SettingsContext context = objects.context();

    SelfUninstaller uninstaller;
    int terminations = 0;
    SelfUninstaller::Dependencies dependencies =
        standardSelfUninstallDependencies(context, &uninstaller, [&] { ++terminations; });
    // This test program runs from no program folder; the application would run from the copy here.
    EXPECT_EQ(dependencies.appBundlePath(), std::nullopt);
    dependencies.appBundlePath = [bundle] { return bundle; };
    const auto finished = [&] { return uninstaller.phase().kind == SelfUninstaller::Phase::Kind::finished; };
    uninstaller.run(dependencies);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return uninstaller.phase().kind != SelfUninstaller::Phase::Kind::running; }));
    ASSERT_TRUE(finished()) << uninstaller.phase().message.toStdString();
    ASSERT_TRUE(uninstaller.report().has_value());
    EXPECT_EQ(uninstaller.report()->appBundleOutcome.kind,
              SelfUninstallReport::AppBundleOutcome::Kind::trashed);

    const fs::path trash = home + "/.local/share/Trash";
    EXPECT_EQ(selfUninstallTrashedPaths(trash),
              (std::set<std::string>{home + "/.local/share/novra", home + "/.cache/novra",
                                     home + "/.local/state/novra", bundle, preferencesFile}));
    for (const std::string& gone : {bundle, home + "/.local/share/novra", home + "/.cache/novra",
                                    home + "/.local/state/novra", preferencesFile})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    // Nothing deleted for good: the program and the history are whole in the Trash.
    EXPECT_TRUE(fs::exists(trash / "files/Novra.app/Contents/MacOS/novra"));
    {
        auto trashed = std::make_shared<HistoryContainer>((trash / "files/novra/history.sqlite3").string());
        ActivityStore store(trashed);
        EXPECT_EQ(store.fetchSnapshots(100).size(), 1u) << "the uninstall writes no history record";
    }
    for (const char* key : {kWidgetSnapshotKey, kWidgetFreeHistoryKey, kWidgetFactsKey})
        EXPECT_EQ(group->value(key), std::nullopt) << key;
    EXPECT_EQ(objects.schedule.stopsForGood, 1);
    EXPECT_EQ(defaults.value(std::string(SandboxHomeAccess::kBookmarkKey)), std::nullopt);
    EXPECT_EQ(defaults.value(std::string(SandboxApplicationsAccess::kBookmarkKey)), std::nullopt);

    // Novra quits two seconds after finishing; a preference changed meanwhile writes no file again.
    EXPECT_EQ(terminations, 0);
    defaults.set("com.novra.soundEnabled", true);
    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(test::processEventsUntil([&] { return terminations == 1; }));
    EXPECT_GE(waited.elapsed(), 1500);
    while (waited.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(fs::exists(preferencesFile));
}

TEST_F(SelfUninstallDependenciesTest, APreferenceFileKeptByAnExceptionIsWrittenAgainWhileNovraStaysOpen) {
    selfUninstallWrite(home + "/.cache/novra/a", "cache");
    JsonPreferenceStore defaults(preferencesFile);
    UserWhitelistStore::save({preferencesFile}, defaults);
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    test::SettingsObjects objects(defaults,
                                  std::make_shared<HistoryContainer>(home + "/.local/share/novra/h.sqlite3"),
                                  picker, scope, false, [this] { return home; });
    const SettingsContext context = objects.context();
    SelfUninstaller uninstaller;
    int terminations = 0;
    uninstaller.run(standardSelfUninstallDependencies(context, &uninstaller, [&] { ++terminations; }));
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return uninstaller.phase().kind != SelfUninstaller::Phase::Kind::running; }));
    ASSERT_EQ(uninstaller.phase().kind, SelfUninstaller::Phase::Kind::finishedWithIssues);
    ASSERT_TRUE(fs::exists(preferencesFile));

    // The user goes on with Novra: a setting changed now is in the file, as before the run.
    defaults.set("com.novra.soundEnabled", false);
    EXPECT_EQ(JsonPreferenceStore(preferencesFile).boolValue("com.novra.soundEnabled"), false);
    EXPECT_EQ(terminations, 0);
}

TEST_F(SelfUninstallDependenciesTest, SandboxedTheDataFoldersAreStillOnlyNovrasOwn) {
    // The home is the user's real one: its shared folders hold other programs' data and must stay.
    test::ScopedEnvironment sandboxed{"APP_SANDBOX_CONTAINER_ID", "com.novra.app"};
    for (const char* shared : {"/tmp/notes", "/Library/Caches/other/a", "/Library/Application Support/x/b",
                               "/Library/Logs/l", "/Library/Preferences/p"})
        selfUninstallWrite(home + shared, "other");
    selfUninstallWrite(home + "/.cache/novra/a", "cache");
    JsonPreferenceStore defaults(preferencesFile);
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    test::SettingsObjects objects(defaults,
                                  std::make_shared<HistoryContainer>(home + "/.local/share/novra/h.sqlite3"),
                                  picker, scope, true, [this] { return home; });
    const SettingsContext context = objects.context();
    SelfUninstaller uninstaller;
    const SelfUninstaller::Dependencies dependencies =
        standardSelfUninstallDependencies(context, &uninstaller, [] {});
    EXPECT_EQ(dependencies.containerItemPaths(),
              (std::vector<std::string>{home + "/.local/share/novra", home + "/.cache/novra"}));
}

TEST_F(SelfUninstallDependenciesTest, ALinkToTheProgramInTheApplicationsFolderIsNoUninstalledApp) {
    // ~/Applications/Novra.app links to the program elsewhere: moving the link would leave the program.
    const std::string program = home + "/opt/Novra.app";
    const std::string link = home + "/Applications/Novra.app";
    selfUninstallWrite(program + "/Contents/MacOS/novra", "program");
    fs::create_directories(home + "/Applications");
    fs::create_directory_symlink(program, link);
    selfUninstallWrite(home + "/.cache/novra/a", "cache");
    JsonPreferenceStore defaults(preferencesFile);
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    test::SettingsObjects objects(defaults,
                                  std::make_shared<HistoryContainer>(home + "/.local/share/novra/h.sqlite3"),
                                  picker, scope, false, [this] { return home; });
    const SettingsContext context = objects.context();
    for (const std::string& running : {link, program}) {
        SCOPED_TRACE(running);
        SelfUninstaller uninstaller;
        int terminations = 0;
        SelfUninstaller::Dependencies dependencies =
            standardSelfUninstallDependencies(context, &uninstaller, [&] { ++terminations; });
        dependencies.appBundlePath = [running] { return running; };
        std::vector<std::string> revealed;
        dependencies.revealInFileManager = [&](const std::string& path) { revealed.push_back(path); };
        uninstaller.run(dependencies);
        ASSERT_TRUE(test::processEventsUntil(
            [&] { return uninstaller.phase().kind != SelfUninstaller::Phase::Kind::running; }));
        EXPECT_EQ(uninstaller.phase().kind, SelfUninstaller::Phase::Kind::failed);
        ASSERT_TRUE(uninstaller.report().has_value());
        EXPECT_EQ(uninstaller.report()->appBundleOutcome.kind,
                  SelfUninstallReport::AppBundleOutcome::Kind::refused);
        EXPECT_EQ(revealed, std::vector<std::string>{running});
        EXPECT_FALSE(uninstaller.terminationScheduled());
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::exists(program + "/Contents/MacOS/novra"));
        EXPECT_EQ(terminations, 0);
    }
    EXPECT_FALSE(fs::exists(home + "/.cache/novra")) << "the data still goes to the Trash";
}

TEST_F(SelfUninstallDependenciesTest, TheProgramFolderIsTheAppFolderTheExecutableRunsFrom) {
    EXPECT_EQ(runningAppBundlePath("/home/u/Applications/Novra.app/Contents/MacOS/novra"),
              "/home/u/Applications/Novra.app");
    EXPECT_EQ(runningAppBundlePath("/usr/bin/novra"), std::nullopt);
}

}  // namespace
}  // namespace novra
