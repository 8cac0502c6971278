// The uninstall sheet as a user meets it: a page per phase, what goes and what stays said before anything
// moves (with the command that removes a program Novra does not move), Escape only where a page offers
// Cancel or Close, what is said when a run ends, the failures listed, and a new attempt from the failed
// page.

#include "app/settings/self_uninstall_sheet.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>

#include "app/settings/settings_test_fixture.h"
#include "app/ui/design/announcer.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using SelfUninstallSheetPage = SelfUninstallSheet::Page;
using SelfUninstallSheetPhase = SelfUninstaller::Phase;
using SelfUninstallSheetKind = SelfUninstaller::Phase::Kind;

// The run's world, recorded: outcomes by path (moved to the Trash when not listed); removals wait for
// `finishRemovals` when `holdRemovals` is set.
struct SelfUninstallSheetWorld {
    // Path of the installed executable, built from `home` in SetUpWorld. Tests use it as the key
    // into `outcomes` and, with the "remove " or "reveal " prefix, as the text to look for in
    // `calls`.
    std::string program;
    SelfInstallation installation;
    std::vector<std::string> dataFolders;
    std::vector<std::string> preferenceFiles;
    std::map<std::string, OperationOutcome> outcomes;
    std::vector<std::string> calls;
    bool holdRemovals = false;
    bool removalBusy = false;
    // Work that has not run yet, paired with the callback that takes its result. While a pair
    // waits here its "remove" calls are not in `calls` either, because `remove` is only reached
    // from inside the work.
    std::vector<std::pair<SelfUninstaller::RemovalWork, SelfUninstaller::RemovalDone>> held;
    std::vector<std::chrono::milliseconds> scheduled;
    // Quit actions handed to `schedule`. Nothing here runs them after their delay: a test calls
    // one by hand, so it can check the state before and after the quit without waiting.
    std::vector<std::function<void()>> pendingQuit;
    // Counts `terminateApp`, the quit that belongs to the uninstaller's own dependencies; `quits`
    // below counts the "Quit Novra" button, which goes through the sheet's services. Keeping them
    // apart shows which of the two ways was taken.
    int terminations = 0;
    int quits = 0;

    // Builds a new set of callbacks on each call, but they all capture this world by pointer and
    // share its records. The world must therefore stay at the same address and outlive any run
    // that uses them; assigning a new value to it in place is fine.
    SelfUninstaller::Dependencies dependencies() {
        SelfUninstaller::Dependencies d;
        // The call is recorded before the outcome is looked up, so a refused or failed removal
        // appears in `calls` just like a successful one. The lookup needs the exact path string.
        d.remove = [this](const Candidate& candidate) {
            calls.push_back("remove " + candidate.path);
            const auto found = outcomes.find(candidate.path);
            return found == outcomes.end() ? OperationOutcome::trashed() : found->second;
        };
        // Without `holdRemovals` the work and its callback run inside this call, so a whole run is
        // over by the time the mouse click that started it returns. With it, the run stops at each
        // removal until finishRemovals is called.
        d.inBackground = [this](SelfUninstaller::RemovalWork work, SelfUninstaller::RemovalDone done) {
            if (!holdRemovals) return done(work());
            held.emplace_back(std::move(work), std::move(done));
        };
        // Makes a callback that only records its own name. The inner lambda keeps the bare
        // pointer, which is valid because the names passed below are string literals.
        auto note = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        d.stopBackgroundWork = note("stopBackgroundWork");
        d.clearWidgetData = note("clearWidgetData");
        d.clearSandboxBookmarks = note("clearSandboxBookmarks");
        d.clearPreferences = note("clearPreferences");
        d.clearNotifications = note("clearNotifications");
        // This and the two other lookups below read the world when they are called, not when the
        // dependencies are made, so a test may still change the folders, files or installation
        // after opening the sheet.
        d.containerItemPaths = [this] { return dataFolders; };
        d.preferenceFilePaths = [this] { return preferenceFiles; };
        d.installation = [this] { return installation; };
        d.revealInFileManager = [this](const std::string& path) { calls.push_back("reveal " + path); };
        d.terminateApp = [this] { ++terminations; };
        // Keeps the delay and the action side by side instead of starting a timer: entry n of
        // `scheduled` belongs to entry n of `pendingQuit` as long as a test clears neither alone.
        d.schedule = [this](std::chrono::milliseconds delay, std::function<void()> action) {
            scheduled.push_back(delay);
            pendingQuit.push_back(std::move(action));
        };
        return d;
    }

    // Ends the removals waiting now (a later one the run starts meanwhile waits for the next call).
    void finishRemovals() {
        // The waiting pairs are moved out first because `done` can start the next step, which
        // appends to `held`; looping over `held` itself would then use invalid iterators. The
        // clear() makes the moved-from vector certainly empty before that happens.
        auto waiting = std::move(held);
        held.clear();
        for (auto& [work, done] : waiting) done(work());
    }
};

// Holds the world and the announcer as members, so they outlive the uninstallers and sheets that
// the tests create as locals and that keep pointers to them.
class SelfUninstallSheetTest : public test::SettingsFixture {
protected:
    void SetUp() override {
        // The base comes first because SetUpWorld builds its paths from the `home` that the base
        // fixture provides.
        SettingsFixture::SetUp();
        SetUpWorld();
    }

    // Puts back only the program path, the installation and the data folders. Outcomes, preference
    // files, recorded calls and the flags keep their values, so a test that needs those reset as
    // well must assign an empty world before calling this.
    void SetUpWorld() {
        // Installed under the home with `cmake --install` to ~/.local.
        world.program = home + "/.local/bin/novra";
        // Assigned as a whole, so a removal command or kept reason left by an earlier case is
        // cleared too. ~/.local/share/novra is both a program path here and a data folder below;
        // an outcome set for that path would apply in either role.
        world.installation = {.kind = SelfInstallation::Kind::underHome,
                              .prefix = home + "/.local",
                              .programPaths = {world.program, home + "/.local/share/novra"},
                              .removalCommand = {},
                              .keptReason = {},
                              .programFolders = {}};
        world.dataFolders = {home + "/.local/share/novra", home + "/.cache/novra"};
    }

    // Installed by a package manager, which removes the program.
    void installByPackage() {
        // Changes only the kind and the command. The program paths stay filled in, which is what
        // lets a test show that a packaged program is left alone because of its kind and not
        // because there was nothing to move.
        world.installation.kind = SelfInstallation::Kind::packaged;
        world.installation.removalCommand = "sudo apt remove novra";
    }

    // A sheet over `uninstaller` with the recorded world.
    std::unique_ptr<SelfUninstallSheet> makeSheet(SelfUninstaller& uninstaller) {
        // The callbacks read `world` at the time of the call, so setting `removalBusy` after the
        // sheet is open affects the next click. The announcer is passed in so that announcements
        // are recorded here and not sent to the sheet's own status label.
        SelfUninstallSheet::Services services{
            .installation = [this] { return world.installation; },
            .dependencies = [this] { return world.dependencies(); },
            .removalBusy = [this] { return world.removalBusy; },
            .quit = [this] { ++world.quits; },
            .announcer = &announcer,
        };
        // The sheet has no parent and is owned by the returned pointer. It keeps a reference to
        // `uninstaller`, so a test declares the uninstaller before the sheet; locals are destroyed
        // in reverse order and the sheet goes first.
        auto sheet = std::make_unique<SelfUninstallSheet>(uninstaller, std::move(services));
        // Shown before it is returned because button() and shownTexts() skip widgets that are not
        // visible.
        sheet->show();
        return sheet;
    }

    // Finds a button by object name among the visible ones, so a page that is no longer on screen
    // cannot supply it. Returns null when there is none, which is why tests check the pointer
    // where the presence of the button is the point.
    template <class Button = QPushButton>
    static Button* button(const QWidget& sheet, const char* name) {
        Button* found = nullptr;
        for (Button* candidate : sheet.findChildren<Button*>(QString::fromLatin1(name)))
            if (candidate->isVisible()) found = candidate;
        return found;
    }

    // Collects the text of visible TextLabels only; button captions are not among them. Calling
    // contains() on the result compares whole strings, so an expected sentence must match a
    // label's complete text.
    static QStringList shownTexts(const QWidget& sheet) {
        QStringList texts;
        for (TextLabel* label : sheet.findChildren<TextLabel*>())
            if (label->isVisible()) texts << label->text();
        return texts;
    }

    SelfUninstallSheetWorld world;
    RecordingAnnouncer announcer;
};

// Walks one run step by step. Only the program has an outcome listed, so the data folders go to
// the Trash and the run gets as far as the program, whose refusal leads to the failed page.
TEST_F(SelfUninstallSheetTest, EachPhaseHasItsPageAndOnlyCancelOrCloseDismissIt) {
    SelfUninstaller uninstaller;
    world.holdRemovals = true;
    world.outcomes[world.program] = OperationOutcome::refusedProtected("The app is running");
    auto sheet = makeSheet(uninstaller);
    EXPECT_EQ(sheet->page(), SelfUninstallSheetPage::confirmation);
    EXPECT_EQ(sheet->width(), SelfUninstallSheet::kWidth);
    ASSERT_NE(button(*sheet, SelfUninstallSheet::kCancelName), nullptr);
    QPushButton* confirm = button(*sheet, SelfUninstallSheet::kConfirmName);
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Uninstall and Quit");

    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(sheet->page(), SelfUninstallSheetPage::running);
    EXPECT_TRUE(shownTexts(*sheet).contains("Moving app data to the Trash"));
    // While a step runs, neither Escape nor closing the window dismisses the sheet.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    sheet->close();
    // Lets any events queued by the Escape key and close() be handled before visibility is
    // checked, so a delayed hide would be noticed.
    QApplication::processEvents();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(announcer.announcements.isEmpty());

    world.finishRemovals();  // the data folders
    EXPECT_TRUE(shownTexts(*sheet).contains("Moving Novra to the Trash"));
    world.finishRemovals();  // the program, refused
    EXPECT_EQ(sheet->page(), SelfUninstallSheetPage::failed);
    // Exactly one entry: moving on from the data step to the program step is still running to
    // running and says nothing. The refusal's own message is appended to the fixed sentence.
    EXPECT_EQ(announcer.announcements,
              QStringList({"Novra couldn't move itself to the Trash. The app is running"}));
    EXPECT_TRUE(shownTexts(*sheet).contains("The app is running"));
    EXPECT_NE(std::find(world.calls.begin(), world.calls.end(), "reveal " + world.program),
              world.calls.end());
    EXPECT_NE(button(*sheet, SelfUninstallSheet::kTryAgainName), nullptr);
    ASSERT_NE(button(*sheet, SelfUninstallSheet::kCloseName), nullptr);
    EXPECT_EQ(sheet->width(), SelfUninstallSheet::kWidth);

    // Escape is "Close" here, as it is "Cancel" on the confirmation page.
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);

    // A second uninstaller is needed because the first one is now in the failed phase; a sheet
    // over a fresh one opens on the confirmation page. Its phase is still idle after Escape, so
    // cancelling started nothing.
    SelfUninstaller fresh;
    auto confirmation = makeSheet(fresh);
    QTest::keyClick(confirmation.get(), Qt::Key_Escape);
    EXPECT_FALSE(confirmation->isVisible());
    EXPECT_EQ(fresh.phase().kind, SelfUninstallSheetKind::idle);
}

// Calls the static function with hand-made phases, so no sheet or run is involved. Something is
// said only when the old phase is running and the new one is finished, finished with issues or
// failed.
TEST_F(SelfUninstallSheetTest, LeavingARunningPhaseIsAnnounced) {
    using Outcome = SelfUninstallReport::ProgramOutcome;
    const auto running =
        SelfUninstallSheetPhase{SelfUninstallSheetKind::running, SelfUninstallStep::removeAppData, 0, {}};
    const auto idle = SelfUninstallSheetPhase{};
    const auto finished = SelfUninstallSheetPhase{
        SelfUninstallSheetKind::finished, SelfUninstallStep::clearNotifications, 0, {}};
    const auto issues = SelfUninstallSheetPhase{
        SelfUninstallSheetKind::finishedWithIssues, SelfUninstallStep::trashProgram, 3, {}};
    const auto failed =
        SelfUninstallSheetPhase{SelfUninstallSheetKind::failed, SelfUninstallStep::trashProgram, 0, "busy"};
    // The two reports differ only in the program's outcome, and that alone picks the sentence for
    // a finished run: moved to the Trash, or data removed with the app still installed.
    SelfUninstallReport moved;
    moved.programOutcome = {Outcome::Kind::trashed, {}};
    SelfUninstallReport leftInPlace;
    leftInPlace.programOutcome = {Outcome::Kind::notInstalled, {}};
    struct Case {
        SelfUninstallSheetPhase old;
        SelfUninstallSheetPhase now;
        std::optional<SelfUninstallReport> report;
        std::optional<QString> said;
    };
    // The silent cases matter as much as the others: a step change within a run, a start, a retry
    // from the failed page and a return to idle. Two of them carry a report, which shows that
    // having one is not enough to cause an announcement.
    const Case cases[] = {
        {running, issues, moved, "Uninstalled, with some data left behind"},
        {running, failed, moved, "Novra couldn't move itself to the Trash. busy"},
        {running, finished, moved, "Novra was moved to the Trash."},
        {running, finished, leftInPlace,
         "Novra's data was removed. The app itself stays installed — remove it the way you installed it."},
        {running, running, moved, std::nullopt},
        {idle, running, std::nullopt, std::nullopt},
        {failed, running, moved, std::nullopt},
        {running, idle, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelfUninstallSheet::announcement(c.old, c.now, c.report), c.said)
            << static_cast<int>(c.old.kind) << " → " << static_cast<int>(c.now.kind);
}

TEST_F(SelfUninstallSheetTest, ANovraThatMayNotMoveItselfSaysItsDataWentAndStillQuits) {
    world.installation.kind = SelfInstallation::Kind::notInstalled;  // run from a copy no install put there
    SelfUninstaller uninstaller;
    auto sheet = makeSheet(uninstaller);
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);

    ASSERT_EQ(sheet->page(), SelfUninstallSheetPage::finished);
    const QString text =
        "Novra's data was removed. The app itself stays installed — remove it the way you installed it.";
    EXPECT_TRUE(shownTexts(*sheet).contains(text));
    EXPECT_FALSE(shownTexts(*sheet).contains("Novra was moved to the Trash."));
    EXPECT_EQ(announcer.announcements, QStringList({text}));
    // Exactly one quit is scheduled, two seconds ahead, which leaves time to read the page. The
    // count of terminations stays 0 until the stored action is called by hand, then becomes 1.
    ASSERT_EQ(world.scheduled, std::vector<std::chrono::milliseconds>({std::chrono::milliseconds(2000)}));
    EXPECT_EQ(world.terminations, 0);
    world.pendingQuit.front()();
    EXPECT_EQ(world.terminations, 1);

    // In German too.
    context->localization.setLanguageOverride(AppLanguage::de);
    // The first uninstaller has already finished, so the German run needs its own. Its sheet is
    // opened after the language is switched, and the text is looked for in that sheet alone.
    SelfUninstaller again;
    world.scheduled.clear();
    auto german = makeSheet(again);
    QTest::mouseClick(button(*german, SelfUninstallSheet::kConfirmName), Qt::LeftButton);
    EXPECT_TRUE(
        shownTexts(*german).contains("Die Daten von Novra wurden entfernt. Die App selbst bleibt "
                                     "installiert – entferne sie so, wie du sie installiert hast."));
}

TEST_F(SelfUninstallSheetTest, TheIssuesPageCountsEveryFailureAndListsTheFirstFour) {
    world.dataFolders.clear();
    // Seven refused folders against a limit of four listed rows: the sentence must still say 7,
    // while data-5 to data-7 get no row.
    for (int i = 1; i <= 7; ++i) {
        const std::string path = home + "/data-" + std::to_string(i);
        world.dataFolders.push_back(path);
        world.outcomes[path] = OperationOutcome::refusedProtected("protected " + std::to_string(i));
    }
    SelfUninstaller uninstaller;
    auto sheet = makeSheet(uninstaller);
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);

    ASSERT_EQ(sheet->page(), SelfUninstallSheetPage::finishedWithIssues);
    EXPECT_TRUE(
        shownTexts(*sheet).contains("7 items couldn't be moved to the Trash. Your preferences and saved "
                                    "permissions were left untouched."));
    // Rows are picked by object name prefix so that the page's other labels stay out. Each row is
    // built from the last part of the path and the outcome's message: `home`/data-1 refused with
    // "protected 1" gives "• data-1 — protected 1".
    QStringList rows;
    for (TextLabel* label : sheet->findChildren<TextLabel*>())
        if (label->isVisible() && label->objectName().startsWith("selfUninstall.failure."))
            rows << label->text();
    EXPECT_EQ(rows, QStringList({"• data-1 — protected 1", "• data-2 — protected 2", "• data-3 — protected 3",
                                 "• data-4 — protected 4"}));
    EXPECT_EQ(announcer.announcements, QStringList({"Uninstalled, with some data left behind"}));
    // With issues the user decides when to leave: the button reaches the sheet's `quit` service,
    // and the empty `scheduled` below shows that no automatic quit was set up.
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kQuitName), Qt::LeftButton);
    EXPECT_EQ(world.quits, 1);
    EXPECT_TRUE(world.scheduled.empty());
}

TEST_F(SelfUninstallSheetTest, TheConfirmationPromisesToMoveTheAppOnlyWhenItWill) {
    const QString movesItself =
        "Novra removes everything it created and then moves itself to the Trash. Nothing is deleted "
        "permanently — you can restore it all from the Trash.";
    const QString staysInstalled =
        "Novra moves everything it created to the Trash. Nothing is deleted permanently — you can restore "
        "it all from the Trash. The app itself stays installed — remove it the way you installed it.";
    const QString removedByCommand =
        "Novra moves everything it created to the Trash. Nothing is deleted permanently — you can restore "
        "it all from the Trash. The app itself stays installed; this command removes it:";
    const QString appRow = "The Novra app itself, moved to the Trash";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString intro;
        QString command;  // empty: none shown
        QString kept;     // empty: no reason shown
    };
    // The last case keeps the kind `underHome` of the first and differs only in its kept reason,
    // which is enough to replace the promise to move the app with the text that it stays
    // installed. The reason must appear word for word, whatever the interface language.
    const Case cases[] = {
        {"installed under the home", [] {}, movesItself, {}, {}},
        {"installed by a package",
         [this] { installByPackage(); },
         removedByCommand,
         "sudo apt remove novra",
         {}},
        {"installed under a system prefix",
         [this] {
             world.installation.kind = SelfInstallation::Kind::systemPrefix;
             world.installation.removalCommand = "sudo rm -r -- /usr/local/bin/novra";
         },
         removedByCommand,
         "sudo rm -r -- /usr/local/bin/novra",
         {}},
        {"run from a copy",
         [this] { world.installation.kind = SelfInstallation::Kind::notInstalled; },
         staysInstalled,
         {},
         {}},
        {"installed under the home, kept by the rules",
         [this] { world.installation.keptReason = "Protegido por você"; },
         staysInstalled,
         {},
         "Protegido por você"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the installation before each case; without it the package's command or the
        // system prefix would carry over into the cases that expect none.
        SetUpWorld();
        c.arrange();
        SelfUninstaller uninstaller;
        auto sheet = makeSheet(uninstaller);
        const QStringList texts = shownTexts(*sheet);
        EXPECT_TRUE(texts.contains(c.intro)) << texts.join('|').toStdString();
        // The row about the app itself must appear exactly when the introduction promises the
        // move, so the two cannot contradict each other.
        EXPECT_EQ(texts.contains(appRow), c.intro == movesItself);
        auto* command = sheet->findChild<TextLabel*>("selfUninstall.command");
        // A missing label is read as an empty string, which equals the empty value the table uses
        // for "none shown". The same holds for the kept reason below.
        EXPECT_EQ(command ? command->text() : QString(), c.command);
        if (command) {
            EXPECT_TRUE(command->textInteractionFlags() & Qt::TextSelectableByMouse);
        }
        auto* kept = sheet->findChild<TextLabel*>("selfUninstall.keptReason");
        EXPECT_EQ(kept ? kept->text() : QString(), c.kept);
        // What is removed here, and nothing this system does not keep.
        EXPECT_TRUE(texts.contains("Notifications Novra is still showing"));
        EXPECT_TRUE(texts.contains("Once Novra is gone:"));
        // Here contains() is called on a single text and searches within it, unlike the list
        // lookups above, so the phrases are caught inside longer sentences too.
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains("noted by the system")) << text.toStdString();
            EXPECT_FALSE(text.contains("notification registration")) << text.toStdString();
        }
    }
}

TEST_F(SelfUninstallSheetTest, APackagedNovraSaysAgainWhichCommandRemovesItAsItQuits) {
    installByPackage();
    SelfUninstaller uninstaller;
    auto sheet = makeSheet(uninstaller);
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);
    ASSERT_EQ(sheet->page(), SelfUninstallSheetPage::finished);
    // Only the data moved: the program's files were never handed to the remover.
    for (const std::string& call : world.calls) EXPECT_NE(call, "remove " + world.program);
    auto* command = sheet->findChild<TextLabel*>("selfUninstall.command");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), "sudo apt remove novra");
    // The app still quits by itself after a data-only run, which is why the command has to be
    // repeated on this last page.
    EXPECT_EQ(world.scheduled.size(), 1u);
}

TEST_F(SelfUninstallSheetTest, NothingStartsWhileARemovalRunsAndTheNextAttemptAfterItDoes) {
    const QString notice =
        "Novra is still moving items to the Trash. Uninstall once that has finished. Nothing was removed.";
    // Makes the attempt that does start end on the failed page, where "Try Again" can then be
    // tested against a busy removal.
    world.outcomes[world.program] = OperationOutcome::failed("busy");
    SelfUninstaller uninstaller;
    auto sheet = makeSheet(uninstaller);
    // Set after the sheet is open: the check is made at each attempt, not when the sheet is built.
    // A refused attempt stays on its page, shows the notice and makes no recorded call at all.
    world.removalBusy = true;
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);
    EXPECT_EQ(sheet->page(), SelfUninstallSheetPage::confirmation);
    EXPECT_TRUE(shownTexts(*sheet).contains(notice));
    EXPECT_TRUE(world.calls.empty());

    world.removalBusy = false;
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);
    ASSERT_EQ(sheet->page(), SelfUninstallSheetPage::failed);
    EXPECT_FALSE(shownTexts(*sheet).contains(notice));
    ASSERT_FALSE(world.calls.empty());
    // This is the first recorded call of a run, so finding it at the front shows that the second
    // click began a complete one.
    EXPECT_EQ(world.calls.front(), "stopBackgroundWork");

    // "Try Again" waits for a run in the same way, on the failed page.
    world.calls.clear();
    world.removalBusy = true;
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kTryAgainName), Qt::LeftButton);
    EXPECT_EQ(sheet->page(), SelfUninstallSheetPage::failed);
    EXPECT_TRUE(shownTexts(*sheet).contains(notice));
    EXPECT_TRUE(world.calls.empty());
}

// Data and program go to the Trash here and only the preference file is refused. That single
// failure is enough to end on the issues page, with a different second sentence from the one used
// when data folders stay behind.
TEST_F(SelfUninstallSheetTest, APreferenceFileThatStaysShowsTheIssuesPageAndNovraStaysOpen) {
    const std::string preferences = home + "/.config/novra/standard.json";
    world.preferenceFiles = {preferences};
    world.outcomes[preferences] = OperationOutcome::refusedProtected("protected by you");
    SelfUninstaller uninstaller;
    auto sheet = makeSheet(uninstaller);
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);

    ASSERT_EQ(sheet->page(), SelfUninstallSheetPage::finishedWithIssues);
    const QStringList texts = shownTexts(*sheet);
    EXPECT_TRUE(
        texts.contains("1 items couldn't be moved to the Trash. Everything else Novra made was cleared."))
        << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("• standard.json — protected by you")) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("All app data was cleared. The app will quit in a moment.")));
    EXPECT_TRUE(world.scheduled.empty());
    EXPECT_EQ(world.terminations, 0);
}

TEST_F(SelfUninstallSheetTest, TryAgainRunsFromTheFirstStep) {
    world.outcomes[world.program] = OperationOutcome::failed("Device busy");
    SelfUninstaller uninstaller;
    auto sheet = makeSheet(uninstaller);
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);
    ASSERT_EQ(sheet->page(), SelfUninstallSheetPage::failed);
    EXPECT_TRUE(shownTexts(*sheet).contains("Device busy"));

    // Clearing `calls` makes its front belong to the second run; clearing `outcomes` lets the
    // program move this time. The front is then "stopBackgroundWork", so the retry starts over and
    // does not resume at the program step that failed.
    world.calls.clear();
    world.outcomes.clear();
    QTest::mouseClick(button(*sheet, SelfUninstallSheet::kTryAgainName), Qt::LeftButton);
    ASSERT_FALSE(world.calls.empty());
    EXPECT_EQ(world.calls.front(), "stopBackgroundWork");
    EXPECT_EQ(sheet->page(), SelfUninstallSheetPage::finished);
}

// Every page in English, German and Arabic, in the app's light palette and under a dark desktop palette,
// for a person to look at; the checks catch texts cut or squeezed and a sheet that is not 460 wide.
TEST_F(SelfUninstallSheetTest, PicturesOfEveryPage) {
    const QPalette original = QApplication::palette();
    // Kept in a named variable so that it lives until the test ends; a discarded result would be
    // destroyed at once, before any palette is changed.
    const std::unique_ptr<QObject> following = Palette::followDesktop();
    for (const char* language : {"en", "de", "ar"}) {
        // Three languages, two palettes and seven shots make 42 pictures. Palette and language are
        // set before a sheet is built, so each sheet is created with both already in place.
        for (const bool dark : {false, true}) {
            QApplication::setPalette(dark ? test::darkDesktopPalette() : original);
            context->localization.setLanguageOverride(appLanguageFromRaw(language));
            struct Shot {
                const char* name;
                std::function<void()> arrange;
                SelfUninstallSheetPage page;
            };
            const std::string refusedProgram = world.program;
            // Each `arrange` runs on a freshly reset world and sets only what its page needs.
            // `page` is where the sheet must be after the optional click, so a shot cannot
            // silently picture the wrong page.
            const Shot shots[] = {
                {"confirmation", [] {}, SelfUninstallSheetPage::confirmation},
                {"running", [this] { world.holdRemovals = true; }, SelfUninstallSheetPage::running},
                {"finished", [] {}, SelfUninstallSheetPage::finished},
                {"confirmation-packaged", [this] { installByPackage(); },
                 SelfUninstallSheetPage::confirmation},
                {"finished-data-only", [this] { installByPackage(); }, SelfUninstallSheetPage::finished},
                {"issues",
                 [this] {
                     for (const std::string& path : world.dataFolders)
                         world.outcomes[path] =
                             OperationOutcome::refusedProtected(localized("Protected by the safety policy"));
                 },
                 SelfUninstallSheetPage::finishedWithIssues},
                {"failed",
                 [this, refusedProgram] {
                     world.outcomes[refusedProgram] = OperationOutcome::failed("Operation not permitted");
                 },
                 SelfUninstallSheetPage::failed},
            };
            for (const Shot& shot : shots) {
                SCOPED_TRACE(std::string(language) + " " + shot.name + (dark ? " dark" : ""));
                // Replaces everything, including `holdRemovals` and the work held by the "running"
                // shot, before the defaults and the shot's own changes go in. The order of these
                // three lines matters: a later reset would undo the arrangement.
                world = SelfUninstallSheetWorld{};
                SetUpWorld();
                shot.arrange();
                // Declared before the sheet that gets it as parent. The sheet is a local too, so
                // it must be destroyed first; a window destroyed earlier would try to delete a
                // child that lives on the stack.
                WindowBackground window;
                window.setLayoutDirection(std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
                window.resize(720, 560);
                SelfUninstaller uninstaller;
                // `removalBusy` and `quit` are left empty: with no busy check given, the confirm
                // click must still start the run, and no shot presses "Quit Novra".
                SelfUninstallSheet::Services services{
                    .installation = [this] { return world.installation; },
                    .dependencies = [this] { return world.dependencies(); },
                    .removalBusy = {},
                    .quit = {},
                    .announcer = &announcer,
                };
                SelfUninstallSheet sheet(uninstaller, std::move(services), &window);
                window.show();
                sheet.show();
                if (shot.page != SelfUninstallSheetPage::confirmation)
                    QTest::mouseClick(button(sheet, SelfUninstallSheet::kConfirmName), Qt::LeftButton);
                ASSERT_EQ(sheet.page(), shot.page);
                QApplication::processEvents();
                test::renderScreenshot(sheet, std::string("self-uninstall-") + shot.name + "-" + language +
                                                  (dark ? "-dark" : ""));
                EXPECT_EQ(sheet.width(), SelfUninstallSheet::kWidth);
                for (TextLabel* label : sheet.findChildren<TextLabel*>()) {
                    if (!label->isVisible() || label->text().isEmpty()) continue;
                    SCOPED_TRACE(label->text().toStdString());
                    // A wrapped text needs more height the narrower it gets, so the height is
                    // compared with what the label needs at its actual width. One pixel of slack
                    // is allowed: a label that needs 40 passes at 39 and fails at 38.
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()) - 1) << "squeezed";
                    // A label that does not wrap cannot make up for missing width with more lines,
                    // so only for these does too little width mean that text is cut off.
                    if (!label->look().wrap) {
                        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "cut";
                    }
                }
                // Completes the held data step while the sheet still exists. The program removal
                // that follows is held in turn and is dropped when the world is next replaced or
                // destroyed.
                if (shot.page == SelfUninstallSheetPage::running) world.finishRemovals();
            }
        }
    }
    // The palette belongs to the whole application, so it is put back for the tests that run
    // afterwards in the same process.
    QApplication::setPalette(original);
}

}  // namespace
}  // namespace novra
