// The self-uninstall with the application's own dependencies on a fixture home and its real Trash: the
// program files of an install under the home, the data folders and the preference file land in the Trash
// with their .trashinfo, the
// widget documents and the saved folder access are gone, no history record is written, the preference
// file does not come back, and Novra quits two seconds later.

#include "app/settings/self_uninstall_dependencies.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/core/history/activity_store.h"
#include "app/core/language/localized.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/settings/settings_test_fixture.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/qt_wait.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

void selfUninstallWrite(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
}

// The original places of what the home Trash holds, read from its .trashinfo files, each with the item.
std::map<std::string, fs::path> selfUninstallTrashed(const fs::path& trash) {
    std::map<std::string, fs::path> places;
    if (!fs::exists(trash / "info")) return places;
    for (const auto& entry : fs::directory_iterator(trash / "info")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);)
            if (line.starts_with("Path=")) places[line.substr(5)] = trash / "files" / entry.path().stem();
        EXPECT_TRUE(fs::exists(trash / "files" / entry.path().stem())) << entry.path();
    }
    return places;
}

std::set<std::string> selfUninstallTrashedPaths(const fs::path& trash) {
    std::set<std::string> paths;
    for (const auto& [place, item] : selfUninstallTrashed(trash)) paths.insert(place);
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

// What `cmake --install` with the prefix ~/.local puts there; returns the program's path.
std::string installUnderHome(const std::string& home) {
    const std::string prefix = home + "/.local";
    selfUninstallWrite(prefix + "/bin/novra", "program");
    selfUninstallWrite(prefix + "/bin/novra-widgets", "widgets");
    selfUninstallWrite(prefix + "/share/novra/en.lproj/Settings.json", "{}");
    selfUninstallWrite(prefix + "/share/applications/novra.desktop", "[Desktop Entry]\n");
    selfUninstallWrite(prefix + "/share/applications/novra-widgets.desktop", "[Desktop Entry]\n");
    selfUninstallWrite(prefix + "/share/icons/hicolor/scalable/apps/novra.svg", "<svg/>");
    selfUninstallWrite(prefix + "/libexec/novra/novra-privileged-service", "service");
    selfUninstallWrite(prefix + "/lib/systemd/system/novra-privileged.socket", "[Socket]\n");
    selfUninstallWrite(prefix + "/lib/systemd/system/novra-privileged.service", "[Service]\n");
    return prefix + "/bin/novra";
}

TEST_F(SelfUninstallDependenciesTest, EverythingNovraMadeLandsInTheTrashAndNothingComesBack) {
    const std::string program = installUnderHome(home);
    selfUninstallWrite(home + "/.local/bin/other-tool", "not Novra's");
    selfUninstallWrite(home + "/.local/share/applications/editor.desktop", "[Desktop Entry]\n");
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
    // This test program was installed by nothing; the application would run from the install here.
    EXPECT_EQ(dependencies.installation().kind, SelfInstallation::Kind::notInstalled);
    dependencies.installation = [&] { return currentSelfInstallation(defaults, program); };
    const auto finished = [&] { return uninstaller.phase().kind == SelfUninstaller::Phase::Kind::finished; };
    uninstaller.run(dependencies);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return uninstaller.phase().kind != SelfUninstaller::Phase::Kind::running; }));
    ASSERT_TRUE(finished()) << uninstaller.phase().message.toStdString();
    ASSERT_TRUE(uninstaller.report().has_value());
    EXPECT_EQ(uninstaller.report()->programOutcome.kind, SelfUninstallReport::ProgramOutcome::Kind::trashed);

    const fs::path trash = home + "/.local/share/Trash";
    // The install's resources and the data share ~/.local/share/novra: one item.
    const std::set<std::string> moved{
        home + "/.local/share/novra", home + "/.cache/novra", home + "/.local/state/novra", program,
        home + "/.local/bin/novra-widgets", home + "/.local/share/applications/novra.desktop",
        home + "/.local/share/applications/novra-widgets.desktop",
        home + "/.local/share/icons/hicolor/scalable/apps/novra.svg", home + "/.local/libexec/novra",
        home + "/.local/lib/systemd/system/novra-privileged.socket",
        home + "/.local/lib/systemd/system/novra-privileged.service",
        // The folders the install made, left empty, with those inside them.
        home + "/.local/share/icons/hicolor/scalable", home + "/.local/libexec", home + "/.local/lib/systemd",
        preferencesFile};
    EXPECT_EQ(selfUninstallTrashedPaths(trash), moved);
    for (const std::string& gone : moved) EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const char* kept : {"/.local/bin/other-tool", "/.local/share/applications/editor.desktop",
                             "/.local/lib", "/.local/share/icons/hicolor"})
        EXPECT_TRUE(fs::exists(home + kept)) << kept;
    // Nothing deleted for good: the program, its resources and the history are whole in the Trash.
    const std::map<std::string, fs::path> items = selfUninstallTrashed(trash);
    EXPECT_TRUE(fs::is_regular_file(items.at(program)));
    EXPECT_TRUE(fs::is_regular_file(items.at(home + "/.local/share/novra") / "en.lproj/Settings.json"));
    {
        auto trashed = std::make_shared<HistoryContainer>(
            (items.at(home + "/.local/share/novra") / "history.sqlite3").string());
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

// A folder the install made goes only once nothing but the install's own folders, left empty, is in it:
// one that holds anything else stays with it, and so does a link standing where such a folder was.
TEST_F(SelfUninstallDependenciesTest, OnlyTheInstallsFoldersLeftEmptyGo) {
    const std::string program = installUnderHome(home);
    const std::string local = home + "/.local";
    selfUninstallWrite(local + "/share/icons/hicolor/scalable/apps/editor.svg", "<svg/>");
    selfUninstallWrite(local + "/lib/systemd/user/editor.service", "[Service]\n");
    // Where the install's libexec was, a link to an empty folder of another's.
    fs::remove_all(local + "/libexec");
    fs::create_directories(folder / "elsewhere");
    fs::create_directory_symlink(folder / "elsewhere", local + "/libexec");
    JsonPreferenceStore defaults(preferencesFile);
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    test::SettingsObjects objects(defaults,
                                  std::make_shared<HistoryContainer>(home + "/.local/state/novra/h.sqlite3"),
                                  picker, scope, false, [this] { return home; });
    const SettingsContext context = objects.context();
    SelfUninstaller uninstaller;
    SelfUninstaller::Dependencies dependencies =
        standardSelfUninstallDependencies(context, &uninstaller, [] {});
    dependencies.installation = [&] { return currentSelfInstallation(defaults, program); };
    uninstaller.run(dependencies);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return uninstaller.phase().kind != SelfUninstaller::Phase::Kind::running; }));
    ASSERT_EQ(uninstaller.phase().kind, SelfUninstaller::Phase::Kind::finished)
        << uninstaller.phase().message.toStdString();

    const std::set<std::string> trashed = selfUninstallTrashedPaths(home + "/.local/share/Trash");
    EXPECT_TRUE(trashed.contains(local + "/lib/systemd/system")) << "emptied, beside a folder of another's";
    for (const char* kept : {"/lib/systemd", "/lib/systemd/user/editor.service",
                             "/share/icons/hicolor/scalable/apps/editor.svg", "/libexec"}) {
        EXPECT_TRUE(fs::exists(local + kept)) << kept;
        EXPECT_FALSE(trashed.contains(local + kept)) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(local + "/libexec"));
    EXPECT_TRUE(fs::is_directory(folder / "elsewhere"));
    EXPECT_FALSE(fs::exists(local + "/lib/systemd/system"));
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

TEST_F(SelfUninstallDependenciesTest, AProgramFileTheRulesKeepIsKnownBeforeAnythingMoves) {
    // The user protected the program: every program file stays, the data goes, and Novra quits as
    // promised instead of ending on a failure with its data already in the Trash.
    const std::string program = installUnderHome(home);
    selfUninstallWrite(home + "/.cache/novra/a", "cache");
    JsonPreferenceStore defaults(preferencesFile);
    UserWhitelistStore::save({program}, defaults);
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    test::SettingsObjects objects(defaults,
                                  std::make_shared<HistoryContainer>(home + "/.local/state/novra/h.sqlite3"),
                                  picker, scope, false, [this] { return home; });
    const SettingsContext context = objects.context();

    const SelfInstallation installation = currentSelfInstallation(defaults, program);
    EXPECT_EQ(installation.kind, SelfInstallation::Kind::underHome);
    EXPECT_FALSE(installation.keptReason.empty());
    EXPECT_FALSE(installation.movesProgram());

    SelfUninstaller uninstaller;
    // The quit comes two seconds after the run, after this test: it may touch nothing of the test's.
    SelfUninstaller::Dependencies dependencies =
        standardSelfUninstallDependencies(context, &uninstaller, [] {});
    dependencies.installation = [installation] { return installation; };
    uninstaller.run(dependencies);
    ASSERT_TRUE(test::processEventsUntil(
        [&] { return uninstaller.phase().kind != SelfUninstaller::Phase::Kind::running; }));
    EXPECT_EQ(uninstaller.phase().kind, SelfUninstaller::Phase::Kind::finished);
    EXPECT_TRUE(uninstaller.terminationScheduled());
    EXPECT_EQ(uninstaller.report()->programOutcome.kind,
              SelfUninstallReport::ProgramOutcome::Kind::notInstalled);
    for (const char* kept : {"/.local/bin/novra", "/.local/bin/novra-widgets",
                             "/.local/share/applications/novra.desktop", "/.local/libexec/novra"})
        EXPECT_TRUE(fs::exists(home + kept)) << kept;
    EXPECT_FALSE(fs::exists(home + "/.cache/novra")) << "the data goes to the Trash";
    EXPECT_FALSE(fs::exists(home + "/.local/share/novra")) << "the data goes to the Trash";
}

TEST_F(SelfUninstallDependenciesTest, AProgramFolderTheUserMayNotChangeKeepsEveryProgramFile) {
    // Another user installed Novra into this home: its folders are not the user's to change, which is
    // known before anything moves, not after the data went to the Trash.
    folder.allowOthers();
    const std::string program = installUnderHome(home);
    ASSERT_TRUE(test::runAsNobody([&] {
        MemoryPreferenceStore preferences;
        const SelfInstallation installation = currentSelfInstallation(preferences, program);
        EXPECT_EQ(installation.kind, SelfInstallation::Kind::underHome);
        EXPECT_EQ(installation.keptReason,
                  "You may not change " + home + "/.local/bin, so Novra's own files stay where they are.");
        EXPECT_FALSE(installation.movesProgram());
    }));
    // The user who may change them moves them.
    MemoryPreferenceStore preferences;
    EXPECT_TRUE(currentSelfInstallation(preferences, program).movesProgram());
}

}  // namespace
}  // namespace novra
