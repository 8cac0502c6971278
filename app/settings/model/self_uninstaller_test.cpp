#include "app/settings/model/self_uninstaller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "app/core/language/localized.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using Kind = SelfUninstaller::Phase::Kind;
using Step = SelfUninstallStep;
using ProgramKind = SelfUninstallReport::ProgramOutcome::Kind;

const std::string kProgram = "/home/u/.local/bin/novra";
const std::string kEntry = "/home/u/.local/share/applications/novra.desktop";

// Installed with the prefix ~/.local: the program, its entry, and its resources where its data is.
SelfInstallation homeInstallation() {
    // The share/novra folder stands both here and in the recorder's data folders. In a default run
    // it therefore goes once, as app data, and the program step handles just the two remaining
    // paths. Take it out of the data folders and it goes as a program file, in this list's order.
    return {.kind = SelfInstallation::Kind::underHome,
            .prefix = "/home/u/.local",
            .programPaths = {kProgram, "/home/u/.local/share/novra", kEntry},
            .removalCommand = {},
            .keptReason = {},
            .programFolders = {}};
}

// Dependencies that record every call; outcomes by path (trashed when not listed).
struct Recorder {
    // One ordered log for callbacks, removals and reveals, so a test can check the order across
    // different kinds of call. Scheduling and termination are kept out of it and have their own
    // fields.
    std::vector<std::string> calls;
    // Holds each path the run tried to remove, including those whose outcome was a refusal or a
    // failure, because the path is noted before the outcome is looked up.
    std::vector<std::string> removed;
    std::map<std::string, OperationOutcome> outcomes;
    std::vector<std::string> dataFolders{"/home/u/.local/share/novra", "/home/u/.cache/novra"};
    SelfInstallation installation = homeInstallation();
    std::vector<std::string> preferenceFiles;
    // Number of removal attempts after which the run reads as cancelled. A negative value turns
    // this off, while 0 would cancel before the first removal.
    int removalsBeforeCancel = -1;
    std::vector<std::chrono::milliseconds> scheduled;
    // Actions handed to the scheduler, kept unrun so that a test can fire them itself instead of
    // waiting for the delay.
    std::vector<std::function<void()>> pending;
    int terminations = 0;

    // The callbacks hold a pointer to this recorder, so it must outlive the run and stay at its
    // address. They read the fields when called, not when built, so changes made between building
    // and running still count. The inBackground hook is left unset, and runs built this way reach
    // their last phase before run() returns.
    SelfUninstaller::Dependencies dependencies() {
        auto note = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        SelfUninstaller::Dependencies d;
        // The two checks apply to each removal in each test: whatever the step, the candidate must
        // carry the uninstaller's own category and go to the Trash rather than be deleted
        // outright.
        d.remove = [this](const Candidate& candidate) {
            EXPECT_EQ(candidate.category.rawValue, "self.uninstall");
            EXPECT_EQ(candidate.removalMode, RemovalMode::trash);
            removed.push_back(candidate.path);
            calls.push_back("remove " + candidate.path);
            const auto found = outcomes.find(candidate.path);
            return found == outcomes.end() ? OperationOutcome::trashed() : found->second;
        };
        // With removalsBeforeCancel at 2, this answers false while zero or one path is recorded
        // and true from the second one on. That places the cancel exactly between the two data
        // folders and the program files.
        d.cancelled = [this] {
            return removalsBeforeCancel >= 0 && static_cast<int>(removed.size()) >= removalsBeforeCancel;
        };
        d.stopBackgroundWork = note("stopBackgroundWork");
        d.clearNotifications = note("clearNotifications");
        d.clearWidgetData = note("clearWidgetData");
        d.clearSandboxBookmarks = note("clearSandboxBookmarks");
        d.clearPreferences = note("clearPreferences");
        d.restorePreferences = note("restorePreferences");
        d.preferenceFilePaths = [this] { return preferenceFiles; };
        d.containerItemPaths = [this] { return dataFolders; };
        d.installation = [this] { return installation; };
        d.revealInFileManager = [this](const std::string& path) { calls.push_back("reveal " + path); };
        d.terminateApp = [this] { ++terminations; };
        d.schedule = [this](std::chrono::milliseconds delay, std::function<void()> action) {
            scheduled.push_back(delay);
            pending.push_back(std::move(action));
        };
        return d;
    }
};

class SelfUninstallerTest : public ::testing::Test {
protected:
    // The message and title checks compare English text, so the bundle has to come from the source
    // tree and be set to English first. NOVRA_SOURCE_DIR must be set in the environment, since a
    // std::string cannot be built from a null pointer.
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    // The resource override is global to the process, so it is dropped again to keep it from
    // reaching tests outside this fixture.
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }
};

TEST_F(SelfUninstallerTest, RunsEveryStepAndQuitsTwoSecondsAfterFinishing) {
    Recorder recorder;
    const std::string preferences = "/home/u/.config/novra/standard.json";
    recorder.preferenceFiles = {preferences};
    SelfUninstaller uninstaller;
    std::vector<SelfUninstaller::Phase> phases;
    // The handler asks the uninstaller for its phase at the moment of the signal. Without a
    // receiver object the lambda is called directly, so each intermediate phase is captured before
    // the run moves on.
    QObject::connect(&uninstaller, &SelfUninstaller::phaseChanged,
                     [&] { phases.push_back(uninstaller.phase()); });
    uninstaller.run(recorder.dependencies());

    EXPECT_EQ(uninstaller.phase().kind, Kind::finished);
    // The preference file goes once it is no longer written, after the saved folder access was dropped.
    EXPECT_EQ(recorder.calls,
              std::vector<std::string>({"stopBackgroundWork", "remove /home/u/.local/share/novra",
                                        "remove /home/u/.cache/novra", "remove " + kProgram,
                                        "remove " + kEntry, "clearWidgetData", "clearSandboxBookmarks",
                                        "clearPreferences", "remove " + preferences, "clearNotifications"}));
    ASSERT_EQ(uninstaller.report()->preferenceResults.size(), 1u);
    EXPECT_EQ(uninstaller.report()->preferenceResults.front().candidate.category.rawValue, "self.uninstall");
    ASSERT_TRUE(uninstaller.report().has_value());
    EXPECT_EQ(uninstaller.report()->completedSteps,
              std::vector<Step>(kAllSelfUninstallSteps.begin(), kAllSelfUninstallSteps.end()));
    EXPECT_EQ(uninstaller.report()->programOutcome.kind, ProgramKind::trashed);
    // One change is announced on entering each step and one at the end, so index 0 is the first
    // step and index 1 the second. A repeated or skipped announcement would alter the count.
    ASSERT_EQ(phases.size(), 8u);  // seven steps, then finished
    EXPECT_EQ(phases[1].step, Step::removeAppData);

    // Finishing only queues the quit. terminations stays at 0 until the stored action is called by
    // hand below, which proves both that the delay was asked for and that the action leads to
    // terminateApp.
    ASSERT_EQ(recorder.scheduled, std::vector<std::chrono::milliseconds>({std::chrono::milliseconds(2000)}));
    EXPECT_EQ(recorder.terminations, 0);
    recorder.pending.front()();
    EXPECT_EQ(recorder.terminations, 1);

    // Once finished, a further run changes nothing.
    uninstaller.run(recorder.dependencies());
    // Both counts are the totals from the first run, so the second call neither removed a path
    // again nor queued a second quit.
    EXPECT_EQ(recorder.removed.size(), 5u);
    EXPECT_EQ(recorder.scheduled.size(), 1u);
}

// Each row changes one thing in the default home installation and states the complete result, so a
// row shows the effect of that change alone.
TEST_F(SelfUninstallerTest, TheInstallationAndTheOutcomesDecideHowTheRunEnds) {
    struct Case {
        const char* name;
        std::function<void(Recorder&)> arrange;
        Kind phase;
        // Counts items left behind by a run that otherwise went through. A failed run is expected
        // to report 0 here and to explain itself through the message instead.
        int issues;
        QString message;
        ProgramKind program;
        // A step is listed once it has been gone through, not once it has succeeded: the rows
        // whose program step fails still expect trashProgram in this list.
        std::vector<Step> completed;
        std::vector<std::string> removed;
        // The path shown in the file manager, which the table expects in the failed rows. It is
        // the program file that caused the failure, or the program itself when the run was
        // cancelled before any of its files moved.
        std::optional<std::string> revealed;
    };
    const std::vector<Step> firstThree{Step::stopBackgroundWork, Step::removeAppData, Step::trashProgram};
    const std::vector<Step> all(kAllSelfUninstallSteps.begin(), kAllSelfUninstallSteps.end());
    const std::string data = "/home/u/.local/share/novra";
    const std::string cache = "/home/u/.cache/novra";
    // Changes the kind and the command but leaves programPaths filled. The rows that expect just
    // the data folders to go thus prove that the kind holds the program back, not an empty list of
    // paths.
    auto installedBy = [](SelfInstallation::Kind kind) {
        return [kind](Recorder& r) {
            r.installation.kind = kind;
            r.installation.removalCommand = "sudo apt remove novra";
        };
    };
    // Two rules show up when rows are compared. A refused data item does not stop the program from
    // going: all four paths are tried, and the run then ends with one issue after the third step.
    // Nor does a bad program file stop its siblings: with kProgram refused, kEntry is still tried,
    // yet the phase is failed. A file already missing counts as gone, so that row still ends as
    // trashed.
    const std::vector<Case> cases = {
        {"no data folder: the resources go as program files",
         [](Recorder& r) { r.dataFolders.clear(); },
         Kind::finished,
         0,
         {},
         ProgramKind::trashed,
         all,
         {kProgram, data, kEntry},
         std::nullopt},
        {"not installed",
         installedBy(SelfInstallation::Kind::notInstalled),
         Kind::finished,
         0,
         {},
         ProgramKind::notInstalled,
         all,
         {data, cache},
         std::nullopt},
        {"installed by a package",
         installedBy(SelfInstallation::Kind::packaged),
         Kind::finished,
         0,
         {},
         ProgramKind::notInstalled,
         all,
         {data, cache},
         std::nullopt},
        {"installed under a system prefix",
         installedBy(SelfInstallation::Kind::systemPrefix),
         Kind::finished,
         0,
         {},
         ProgramKind::notInstalled,
         all,
         {data, cache},
         std::nullopt},
        // Decided before the run: the data goes, the program stays whole, and Novra quits as it said.
        {"program files the rules keep",
         [](Recorder& r) { r.installation.keptReason = "Protected by you"; },
         Kind::finished,
         0,
         {},
         ProgramKind::notInstalled,
         all,
         {data, cache},
         std::nullopt},
        {"a program file already gone",
         [](Recorder& r) { r.outcomes[kProgram] = OperationOutcome::skippedMissing(); },
         Kind::finished,
         0,
         {},
         ProgramKind::trashed,
         all,
         {data, cache, kProgram, kEntry},
         std::nullopt},
        {"one refused data item",
         [&](Recorder& r) { r.outcomes[cache] = OperationOutcome::refusedProtected("protected"); },
         Kind::finishedWithIssues,
         1,
         {},
         ProgramKind::trashed,
         firstThree,
         {data, cache, kProgram, kEntry},
         std::nullopt},
        {"a program file that fails to move",
         [&](Recorder& r) { r.outcomes[kEntry] = OperationOutcome::failed("read-only"); },
         Kind::failed,
         0,
         "read-only",
         ProgramKind::failed,
         firstThree,
         {data, cache, kProgram, kEntry},
         kEntry},
        {"a program file refused while moving",
         [&](Recorder& r) { r.outcomes[kProgram] = OperationOutcome::refusedProtected("in use"); },
         Kind::failed,
         0,
         "in use",
         ProgramKind::refused,
         firstThree,
         {data, cache, kProgram, kEntry},
         kProgram},
        {"cancelled before the program",
         [](Recorder& r) { r.removalsBeforeCancel = 2; },
         Kind::failed,
         0,
         "the removal didn't produce a result",
         ProgramKind::failed,
         firstThree,
         {data, cache},
         kProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        c.arrange(recorder);
        // A new uninstaller for each row is needed, because one that has finished ignores later
        // runs and would carry its result into the next row.
        SelfUninstaller uninstaller;
        uninstaller.run(recorder.dependencies());
        EXPECT_EQ(uninstaller.phase().kind, c.phase);
        EXPECT_EQ(uninstaller.phase().issueCount, c.issues);
        EXPECT_EQ(uninstaller.phase().message, c.message);
        ASSERT_TRUE(uninstaller.report().has_value());
        EXPECT_EQ(uninstaller.report()->programOutcome.kind, c.program);
        EXPECT_EQ(uninstaller.report()->completedSteps, c.completed);
        EXPECT_EQ(recorder.removed, c.removed);
        std::vector<std::string> reveals;
        // Picks the reveal entries out of the shared log. The prefix "reveal " is seven characters
        // long, so substr(7) leaves the bare path.
        for (const std::string& call : recorder.calls)
            if (call.starts_with("reveal ")) reveals.push_back(call.substr(7));
        EXPECT_EQ(reveals, c.revealed ? std::vector<std::string>{*c.revealed} : std::vector<std::string>{});
        const bool cleared = std::find(recorder.calls.begin(), recorder.calls.end(), "clearPreferences") !=
                             recorder.calls.end();
        // Preferences are cleared and the quit is queued just for rows that finish without issues.
        // In the others the app stays open, so its settings have to remain usable.
        EXPECT_EQ(cleared, c.phase == Kind::finished);
        EXPECT_EQ(uninstaller.terminationScheduled(), c.phase == Kind::finished);
        EXPECT_EQ(recorder.scheduled.size(), c.phase == Kind::finished ? 1u : 0u);
    }
}

// Builds small installations on disk and asks for each one's kind, files and removal command. Home
// and the package lists are passed in, so the result does not depend on the machine running the
// test.
TEST_F(SelfUninstallerTest, TheInstallationIsFoundFromTheProgramsPlace) {
    test::TempDir folder;
    const std::string home = folder / "home";
    // Writes one file at each place an installation uses. The content is irrelevant, but the
    // parent folders must be created first, as std::ofstream does not create them.
    auto install = [](const std::string& prefix) {
        for (const char* file :
             {"bin/novra", "bin/novra-widgets", "share/applications/novra.desktop",
              "share/novra/en.lproj/Settings.json", "libexec/novra/novra-privileged-setup"}) {
            std::filesystem::create_directories(std::filesystem::path(prefix + "/" + file).parent_path());
            std::ofstream(prefix + "/" + file) << "x";
        }
        return prefix + "/bin/novra";
    };
    // The expected paths in their exact order, since vectors are compared element by element.
    // Resources and the helper appear as whole folders, share/novra and libexec/novra, rather than
    // as the single files written into them.
    auto installed = [](const std::string& prefix) {
        return std::vector<std::string>{prefix + "/bin/novra", prefix + "/bin/novra-widgets",
                                        prefix + "/share/novra", prefix + "/share/applications/novra.desktop",
                                        prefix + "/libexec/novra"};
    };
    const std::string local = home + "/.local";
    // This prefix and the packaged one both lie outside the home and hold the same files. What
    // tells them apart is the package list written below.
    const std::string system = folder / "usr/local";
    // Contains a space and an apostrophe, the two characters that make the quoting check further
    // down meaningful.
    const std::string spaced = folder / "Program Files/it's";
    const std::string packaged = folder / "usr";
    const std::string dpkg = folder / "dpkg";
    install(local);
    install(system);
    install(spaced);
    install(packaged);
    // A look-alike with a program in bin and a share/novra folder, but without the desktop entry,
    // the widgets program and the helper. It is expected to give an empty installation, so running
    // from a build does not offer to remove it.
    std::filesystem::create_directories(folder / "build/bin");
    std::filesystem::create_directories(folder / "build/share/novra");
    std::ofstream(folder / "build/bin/novra") << "x";
    std::filesystem::create_directories(dpkg);
    // The list's file name carries an architecture after a colon, while the expected command names
    // plain novra. The suffix must therefore be accepted when finding the list and left out of the
    // command.
    std::ofstream(dpkg + "/novra:amd64.list") << "/.\n" << packaged << "/bin\n" << packaged << "/bin/novra\n";
    // This line begins with the system installation's program path and then goes on. Matching by
    // prefix would take that installation for a packaged one, so the row for the system prefix
    // holds only if whole lines are compared.
    std::ofstream(dpkg + "/other.list") << system << "/bin/novra-helper\n";

    using InstallKind = SelfInstallation::Kind;
    struct Case {
        const char* what;
        std::string executable;
        SelfInstallation expected;
    };
    // The last field expects the libexec folder above the helper's own folder, but not bin or
    // share. The three rows with {} expect a default SelfInstallation, so a near miss yields no
    // paths and no command at all. The unquoted command in the system row relies on a temporary
    // folder whose path needs no quoting.
    const std::vector<Case> cases = {
        {"under the home",
         local + "/bin/novra",
         {InstallKind::underHome, local, installed(local), {}, {}, {local + "/libexec"}}},
        {"by a package",
         packaged + "/bin/novra",
         {InstallKind::packaged,
          packaged,
          installed(packaged),
          "sudo apt remove novra",
          {},
          {packaged + "/libexec"}}},
        {"under a system prefix",
         system + "/bin/novra",
         {InstallKind::systemPrefix,
          system,
          installed(system),
          "sudo rm -r -- " + system + "/bin/novra " + system + "/bin/novra-widgets " + system +
              "/share/novra " + system + "/share/applications/novra.desktop " + system + "/libexec/novra",
          {},
          {system + "/libexec"}}},
        {"the build folder", folder / "build/bin/novra", {}},
        {"another program's name", local + "/bin/novra-widgets", {}},
        {"not in a bin folder", local + "/share/novra", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findSelfInstallation(c.executable, home, dpkg), c.expected) << c.what;
    // A path the shell would split or read otherwise is quoted.
    const SelfInstallation quoted = findSelfInstallation(spaced + "/bin/novra", home, dpkg);
    // Single quotes cannot hold an apostrophe, so it's becomes 'it'\''s': close the quote, add an
    // escaped apostrophe, open it again. The space at the end of the expected text shows that the
    // next path follows as its own argument, and the -- before the paths keeps them from being
    // read as options.
    EXPECT_TRUE(quoted.removalCommand.starts_with(
        "sudo rm -r -- '" + std::string(folder / "Program Files/it") + "'\\''s/bin/novra' "))
        << quoted.removalCommand;
}

// By the time the preference file is handled the program has already been trashed, so a problem
// here counts as an issue and not as a failed run.
TEST_F(SelfUninstallerTest, APreferenceFileThatStaysEndsTheRunWithIssuesAndNoQuit) {
    const std::string preferences = "/home/u/.config/novra/standard.json";
    struct Case {
        const char* name;
        OperationOutcome outcome;
        Kind phase;
        int issues;
    };
    const Case cases[] = {
        {"kept by an exception", OperationOutcome::refusedProtected("protected by you"),
         Kind::finishedWithIssues, 1},
        {"a failed move", OperationOutcome::failed("read-only"), Kind::finishedWithIssues, 1},
        {"already gone", OperationOutcome::skippedMissing(), Kind::finished, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        recorder.preferenceFiles = {preferences};
        // Paths without an entry are trashed, so the preference file is the one item whose outcome
        // differs between the rows.
        recorder.outcomes[preferences] = c.outcome;
        SelfUninstaller uninstaller;
        uninstaller.run(recorder.dependencies());
        EXPECT_EQ(uninstaller.phase().kind, c.phase);
        EXPECT_EQ(uninstaller.phase().issueCount, c.issues);
        // A file that was already missing leaves nothing behind, so that row quits like a normal
        // run. The other two keep the app open.
        EXPECT_EQ(uninstaller.terminationScheduled(), c.phase == Kind::finished);
        EXPECT_EQ(recorder.scheduled.size(), c.phase == Kind::finished ? 1u : 0u);
        // Novra stays open with its file in place: its settings are written there again.
        EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "restorePreferences"),
                  c.issues > 0 ? 1 : 0);
        ASSERT_TRUE(uninstaller.report().has_value());
        const std::vector<OperationResult> left = uninstaller.report()->leftBehind();
        // Has to be an assertion that stops the test, because the first element is read next and
        // an empty list has none.
        ASSERT_EQ(left.size(), static_cast<std::size_t>(c.issues));
        if (c.issues > 0) {
            EXPECT_EQ(left.front().candidate.path, preferences);
            // clearPreferences is missing although it was begun: unlike the program step, it is
            // not recorded when its file stays. The run ends there, so clearNotifications is
            // neither recorded nor called.
            EXPECT_EQ(uninstaller.report()->completedSteps,
                      std::vector<Step>({Step::stopBackgroundWork, Step::removeAppData, Step::trashProgram,
                                         Step::clearWidgetData, Step::clearSandboxBookmarks}));
            EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "clearNotifications"), 0);
        }
    }
}

// The failed phase is not final in the way the finished one is: the same object accepts another
// run.
TEST_F(SelfUninstallerTest, AFailedRunCanBeTriedAgainFromTheFirstStep) {
    Recorder recorder;
    recorder.outcomes[kProgram] = OperationOutcome::failed("busy");
    SelfUninstaller uninstaller;
    uninstaller.run(recorder.dependencies());
    ASSERT_EQ(uninstaller.phase().kind, Kind::failed);
    EXPECT_EQ(uninstaller.phase().message, "busy");

    // Emptying the outcomes lets the program go this time. Emptying the calls makes the first
    // entry belong to the second run, so the check on front() shows that it starts over instead of
    // resuming at the failed step.
    recorder.outcomes.clear();
    recorder.calls.clear();
    uninstaller.run(recorder.dependencies());
    EXPECT_EQ(uninstaller.phase().kind, Kind::finished);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.front(), "stopBackgroundWork");
}

TEST_F(SelfUninstallerTest, ARunAskedForWhileOneRunsIsIgnored) {
    Recorder recorder;
    SelfUninstaller uninstaller;
    SelfUninstaller::Dependencies dependencies = recorder.dependencies();
    int nested = 0;
    // Calls run() again from inside the first step. If that inner call were not ignored, it would
    // reach this same callback and recurse without end. A count of 1 therefore shows that the
    // phase is set to running before the first callback is made.
    dependencies.stopBackgroundWork = [&] {
        ++nested;
        uninstaller.run(dependencies);  // the phase is already "running"
    };
    uninstaller.run(dependencies);
    EXPECT_EQ(nested, 1);
    // Two data folders and two program files, each once. No preference file is set up in this
    // test, so there is no fifth removal.
    EXPECT_EQ(recorder.removed.size(), 4u);
    EXPECT_EQ(uninstaller.phase().kind, Kind::finished);
}

TEST_F(SelfUninstallerTest, RemovalsRunOffTheMainThreadWhileTheStepWaits) {
    Recorder recorder;
    SelfUninstaller uninstaller;
    SelfUninstaller::Dependencies dependencies = recorder.dependencies();
    std::vector<std::pair<SelfUninstaller::RemovalWork, SelfUninstaller::RemovalDone>> waiting;
    // Stores the removal work instead of running it, so run() returns with the step still open and
    // the test can look at the state in between.
    dependencies.inBackground = [&](SelfUninstaller::RemovalWork work, SelfUninstaller::RemovalDone done) {
        waiting.emplace_back(std::move(work), std::move(done));
    };
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> removalThreads;
    // Copies the recorder's callback before the member is replaced. Calling dependencies.remove
    // from within the new lambda would make it call itself.
    const auto remove = dependencies.remove;
    dependencies.remove = [&](const Candidate& candidate) {
        removalThreads.push_back(std::this_thread::get_id());
        return remove(candidate);
    };
    // Hands the waiting removal to another thread and its value back here.
    auto finishWaiting = [&] {
        // The entry is taken out of the queue before done is called, because done carries the run
        // on to the next step, which queues its own work. An old entry left in place would make
        // the later size check see two.
        auto [work, done] = std::move(waiting.front());
        waiting.erase(waiting.begin());
        std::vector<OperationResult> results;
        // Joining at once means the work has ended before its results and the recorded thread ids
        // are read, so no lock is needed. done then runs on the main thread, where the run
        // continues.
        std::thread([&] { results = work(); }).join();
        done(std::move(results));
    };

    uninstaller.run(dependencies);
    // Stopping background work went through directly, and the run now waits in the second step.
    // Nothing has been removed yet, as the stored work has not been run.
    EXPECT_EQ(uninstaller.phase(), (SelfUninstaller::Phase{Kind::running, Step::removeAppData, 0, {}}));
    EXPECT_TRUE(recorder.removed.empty());
    uninstaller.run(dependencies);  // while the data folders are on their way: ignored
    ASSERT_EQ(waiting.size(), 1u);

    finishWaiting();
    // Handing back the data results moves the run to the program step, again with a single piece
    // of work queued. Each of these two steps passes its removals on as one batch, two paths in
    // each.
    EXPECT_EQ(uninstaller.phase(), (SelfUninstaller::Phase{Kind::running, Step::trashProgram, 0, {}}));
    ASSERT_EQ(waiting.size(), 1u);
    finishWaiting();
    EXPECT_EQ(uninstaller.phase().kind, Kind::finished);
    EXPECT_EQ(recorder.removed.size(), 4u);
    EXPECT_EQ(removalThreads.size(), 4u);
    for (const std::thread::id& thread : removalThreads) EXPECT_NE(thread, mainThread);
    // A second start while the data folders were waiting would have stopped background work again,
    // so a count of 1 confirms that the call was ignored.
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "stopBackgroundWork"), 1);
}

TEST_F(SelfUninstallerTest, DataFoldersAreTheOnesThatExist) {
    test::TempDir folder;
    const std::string home = folder / "home";
    // Library/Caches and tmp exist under the home but belong to no expected result. They would
    // show up if the lookup returned shared folders rather than the app's own.
    for (const char* made : {"home/.local/share/novra", "home/.cache/novra", "home/Library/Caches",
                             "home/tmp", "elsewhere/data/novra"})
        std::filesystem::create_directories(folder / made);
    const std::string elsewhere = folder / "elsewhere/data";
    struct Case {
        const char* name;
        SelfUninstaller::DataFolderRoots roots;
        std::vector<std::string> paths;
    };
    // The roots are the home, then an optional data root, then an optional cache root. An absolute
    // value replaces the default: with the data root elsewhere, elsewhere/data/novra is returned
    // and home/.local/share/novra is not, though it exists. A relative value such as "data" falls
    // back to the default under the home. Folders that do not exist are left out, so an unknown
    // home gives an empty list.
    const Case cases[] = {
        {"usual folders", {home}, {home + "/.local/share/novra", home + "/.cache/novra"}},
        {"a data folder set elsewhere",
         {home, elsewhere.c_str()},
         {elsewhere + "/novra", home + "/.cache/novra"}},
        {"a relative value is ignored",
         {home, "data", "cache"},
         {home + "/.local/share/novra", home + "/.cache/novra"}},
        {"nothing there", {folder / "nobody"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SelfUninstaller::containerItemPaths(c.roots), c.paths) << c.name;
}

TEST_F(SelfUninstallerTest, StepsHaveRawValuesAndTitles) {
    // Raw values run from 0 to 6 in the order of the steps. The values just outside, -1 and 7,
    // must give no step rather than a wrong one, so adding a step means moving these bounds.
    EXPECT_EQ(selfUninstallStepFromRaw(0), Step::stopBackgroundWork);
    EXPECT_EQ(selfUninstallStepFromRaw(6), Step::clearNotifications);
    EXPECT_EQ(selfUninstallStepFromRaw(7), std::nullopt);
    EXPECT_EQ(selfUninstallStepFromRaw(-1), std::nullopt);
    EXPECT_EQ(title(Step::removeAppData), "Moving app data to the Trash");
}

}  // namespace
}  // namespace novra
