/*
 * Runs the application object against a real QApplication and checks what the user would meet:
 * which branch and section the main window shows, its titles, layout direction, notices and
 * splash, the tray panel, and how a quit or a signal ends the process. The fixture builds an
 * AppContext over in-memory preferences and a history file in a temporary folder, then a NovraApp
 * on that context, and counts the start-up task through its signal. Much of the work is queued, so
 * the tests turn the event loop between an action and its result. The removal tests hold a run
 * inside an item, which lets them ask for a quit at a known point and count the records
 * afterwards. The static tests need no application object, and some tests also save screenshots.
 */
#include "app/shell/novra_app.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/core/language/localized.h"
#include "app/features/maintenance/admin/memory_purge_control.h"
#include "app/features/monitoring/tray_panel_view.h"
#include "app/settings/self_uninstall_dependencies.h"
#include "app/settings/settings_test_fixture.h"
#include "app/shell/app_context.h"
#include "app/shell/app_settings_context.h"
#include "app/shell/content_view.h"
#include "app/shell/navigation_sidebar.h"
#include "app/shell/onboarding/home_access_gate_view.h"
#include "app/shell/power_off_monitor.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/splash_overlay.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/tasks/removal_flow.h"
#include "app/ui/tasks/trash_candidate.h"
#include "platform/access/folder_picker.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// Owns one application per test, with its preferences, history and home folder all its own. A test
// normally calls launch(); one that needs other access services fills `context` and `app` itself,
// and TearDown handles both the same way.
class NovraAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // NOVRA_SOURCE_DIR must be set in the environment of the test run; the translations and
        // other resources are looked up below it.
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        // The expected texts in these tests are English literals, so the language must not depend
        // on the machine's locale. Tests of other languages switch it later through the context.
        defaults.set(LocalizationManager::kOverrideKey, "en");
        ensureIconTheme();
        setenv("NOVRA_REDUCE_MOTION", "1", 1);
    }
    void TearDown() override {
        // Windows go first, then the application, then the context: NovraApp keeps a reference to
        // the AppContext and must not outlive it. The check for leftover windows stands after
        // app.reset(), so it also covers the windows the application owned.
        test::deletePendingWindows();
        app.reset();
        test::expectNoWindowLeft();
        context.reset();
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    // Builds the context and the application and starts it. The default is a user who has finished
    // onboarding and gives no link, which leads straight to the main view.
    NovraApp& launch(bool onboardingDone = true, QStringList arguments = {"novra"},
                     PowerOffMonitor* powerOff = nullptr) {
        // Written before the application exists, because the branch shown at start depends on it.
        defaults.set(NovraApp::kOnboardingCompletedKey, onboardingDone);
        context = std::make_unique<AppContext>(
            defaults, std::make_shared<HistoryContainer>(folder / "history.sqlite3"));
        app = std::make_unique<NovraApp>(*context, NovraApp::parseArguments(arguments));
        // Connected before start(): the main view can appear during that call, and its start-up
        // task would otherwise be missed, leaving the count at 0 instead of 1.
        QObject::connect(app.get(), &NovraApp::startupTaskRan, [this] { ++startupTasks; });
        app->start(powerOff);
        return *app;
    }

    // Declared first because the environment members below build their paths from it; members are
    // destroyed in reverse order, so the folder also outlives everything that uses it.
    test::TempDir folder;
    // The Clean landing measures what a cleanup could recover: in a home of the test's own.
    test::ScopedEnvironment home{"HOME", folder / "home"};
    // The XDG variables take precedence over the defaults below HOME, so changing HOME alone would
    // still let a value from the developer's session through.
    test::ScopedEnvironment data{"XDG_DATA_HOME", folder / "home/.local/share"};
    test::ScopedEnvironment cache{"XDG_CACHE_HOME", folder / "home/.cache"};
    // The application's settings live in memory here, so a test can set a key before launch and
    // read back what the application wrote without a file.
    MemoryPreferenceStore defaults;
    // The order of these two matters as in TearDown: `app` comes after `context`, so it is
    // destroyed before it.
    std::unique_ptr<AppContext> context;
    std::unique_ptr<NovraApp> app;
    int startupTasks = 0;
};

TEST_F(NovraAppTest, TheMainWindowOpensOnTheMainViewWithDistinctWindowTitles) {
    NovraApp& novra = launch();
    QMainWindow* main = novra.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->objectName(), "main");
    // The title is that of the section shown, not the name of the application; onboarding, which
    // has no section, is titled "Novra" instead.
    EXPECT_EQ(main->windowTitle(), "Clean");
    EXPECT_EQ(main->minimumSize(), QSize(900, 600));
    ASSERT_NE(novra.contentView(), nullptr);
    EXPECT_EQ(startupTasks, 1);

    novra.openSettings();
    novra.openAbout();
    ASSERT_NE(novra.settingsWindow(), nullptr);
    ASSERT_NE(novra.aboutWindow(), nullptr);
    EXPECT_EQ(novra.settingsWindow()->objectName(), "settings");
    EXPECT_EQ(novra.settingsWindow()->size(), QSize(720, 560));
    EXPECT_EQ(novra.settingsWindow()->windowTitle(), "Settings");
    EXPECT_EQ(novra.aboutWindow()->windowTitle(), "About Novra");

    // The sidebar's settings entry opens the same window.
    novra.settingsWindow()->close();
    ASSERT_EQ(novra.settingsWindow(), nullptr);  // closing destroys it
    novra.contentView()->findChild<QPushButton*>("nav.settings")->click();
    ASSERT_NE(novra.settingsWindow(), nullptr);
    EXPECT_TRUE(novra.settingsWindow()->isVisible());
}

TEST_F(NovraAppTest, OnboardingComesFirstAndTheStartupTaskWaitsForTheMainView) {
    // The launch link names a section on purpose, so the end of the test can show that it was not
    // kept for later.
    NovraApp& novra = launch(/*onboardingDone=*/false, {"novra", "novra://duplicates"});
    EXPECT_EQ(novra.contentView(), nullptr);
    EXPECT_EQ(startupTasks, 0);
    EXPECT_FALSE(context->scheduler.isWatchingWakes());  // nothing scheduled runs before the main view
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Novra");
    // Links are not routed while onboarding shows.
    novra.handleMessage("novra://apps");

    // Outside the sandbox every folder step is settled: "Continue" through them, "Skip" the system
    // permissions, then "Start Using Novra".
    const auto shown = [&](const char* name) -> QPushButton* {
        // Several pages of the flow can hold a button of the same name, so the search takes the
        // one that is visible within the window rather than the first one found.
        for (auto* button : novra.mainWindow()->findChildren<QPushButton*>(name)) {
            if (button->isVisibleTo(novra.mainWindow())) return button;
        }
        return nullptr;
    };
    // The limit of 10 steps makes a flow that never reaches its last page fail at the assertion
    // below instead of looping for ever.
    for (int step = 0; step < 10 && !shown("onboarding.start"); ++step) {
        // "Continue" is preferred and "Skip" is used only where no "Continue" shows. A page that
        // offers neither stops the test at the next assertion.
        QPushButton* next =
            shown("onboarding.continue") ? shown("onboarding.continue") : shown("onboarding.skip");
        ASSERT_NE(next, nullptr);
        next->click();
    }
    ASSERT_NE(shown("onboarding.start"), nullptr);
    EXPECT_EQ(novra.contentView(), nullptr);
    shown("onboarding.start")->click();
    EXPECT_EQ(defaults.boolValue(NovraApp::kOnboardingCompletedKey), true);
    // The change to the main view may come on a later turn of the loop, after the click on the
    // button has returned, so the test waits for it instead of reading it at once.
    ASSERT_TRUE(test::processEventsUntil([&] { return novra.contentView() != nullptr; }));
    // Neither the launch link (duplicates) nor the later message (apps) took effect afterwards: a
    // link that arrives during onboarding is dropped, and the main view opens on its usual first
    // section.
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::clean);
    EXPECT_EQ(startupTasks, 1);
    EXPECT_TRUE(context->scheduler.isWatchingWakes());
}

TEST_F(NovraAppTest, LinksFromTheCommandLineAndFromLaterInstancesSelectTheirSection) {
    // "UITestMode" stands before the link to show that it is passed over and not taken for the
    // link.
    NovraApp& novra = launch(true, {"novra", "UITestMode", "novra://photos"});
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::photos);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Photos");

    novra.handleMessage("novra://apps");
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::applications);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Apps");

    // Hidden to the tray: the link brings a new main window, whose start-up task runs again.
    novra.closeVisibleWindows();
    EXPECT_FALSE(novra.hasVisibleWindows());
    novra.handleMessage("novra://duplicates");
    ASSERT_NE(novra.mainWindow(), nullptr);
    EXPECT_TRUE(novra.mainWindow()->isVisible());
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::duplicates);
    // One run for the first main window and one for the new one. The two links handled while a
    // main view was already showing did not add to the count.
    EXPECT_EQ(startupTasks, 2);

    // An empty message (a second launch without a link) keeps what is shown.
    novra.handleMessage("");
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::duplicates);
}

TEST_F(NovraAppTest, ArabicLaysOutTheMainAndSettingsWindowsRightToLeftAndALanguageChangeRebuilds) {
    NovraApp& novra = launch();
    // A section other than the one shown at start, so that a rebuild that fell back to the first
    // section would be noticed.
    novra.contentView()->select(SidebarSection::monitor);
    novra.openSettings();
    novra.openAbout();

    // Changing the language rebuilds the open windows within this call; the checks below follow
    // without a turn of the event loop.
    context->localization.setLanguageOverride(AppLanguage::ar);
    EXPECT_EQ(novra.mainWindow()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(novra.settingsWindow()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(novra.aboutWindow()->layoutDirection(), Qt::RightToLeft);
    // The user stays on the section they were on.
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::monitor);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "المراقبة");
    EXPECT_EQ(novra.settingsWindow()->windowTitle().toStdString(), localized("Settings"));
    // Guards the line before it, which would also hold if the lookup had given back the English
    // text.
    EXPECT_NE(novra.settingsWindow()->windowTitle(), "Settings");

    context->localization.setLanguageOverride(AppLanguage::de);
    EXPECT_EQ(novra.mainWindow()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(novra.aboutWindow()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::monitor);
    // "Monitor" is the same word in English and German, so it is the about window's title below
    // that shows the German texts are in use.
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Monitor");
    EXPECT_EQ(novra.aboutWindow()->windowTitle(), "Über Novra");
}

// The scheduler is started by the start-up task, which belongs to the appearance of the main view.
// A rebuild for another language must not run it, or background work would come back in the middle
// of an uninstall.
TEST_F(NovraAppTest, ALanguageChangeLeavesTheSchedulerAsTheUninstallLeftIt) {
    NovraApp& novra = launch();
    ASSERT_EQ(startupTasks, 1);
    ASSERT_TRUE(context->scheduler.isWatchingWakes());
    context->scheduler.stop();  // stopped, as the self-uninstall leaves it
    context->localization.setLanguageOverride(AppLanguage::fr);
    ASSERT_NE(novra.contentView(), nullptr);
    EXPECT_FALSE(context->scheduler.isWatchingWakes());
    EXPECT_FALSE(context->scheduler.isTimerArmed());
    // Still the single run from the launch, although the main view was built a second time.
    EXPECT_EQ(startupTasks, 1);
}

TEST_F(NovraAppTest, AWindowOpenedAgainAfterTheUninstallStoppedTheSchedulerLeavesItStopped) {
    NovraApp& novra = launch();
    ASSERT_TRUE(context->scheduler.isWatchingWakes());
    QObject receiver;
    // Stops the work through the same dependencies the settings use for the self-uninstall, not
    // through the scheduler directly, so that the lasting effect of that path is what gets tested.
    standardSelfUninstallDependencies(appSettingsContext(*context), &receiver, [] {}).stopBackgroundWork();

    novra.closeVisibleWindows();
    ASSERT_EQ(novra.mainWindow(), nullptr);
    novra.openMainWindow();  // Novra brought back from the tray
    ASSERT_NE(novra.contentView(), nullptr);
    // The start-up task did run again for the new window. The scheduler stays stopped because the
    // stop itself holds, not because the task was left out.
    EXPECT_EQ(startupTasks, 2);
    EXPECT_FALSE(context->scheduler.isWatchingWakes());
    EXPECT_FALSE(context->scheduler.isTimerArmed());
}

// Closing destroys the main window and its content view, so the section has to be remembered
// outside them until the next window is built.
TEST_F(NovraAppTest, TheMainWindowOpenedAgainShowsTheSectionThePersonLeft) {
    NovraApp& novra = launch();
    novra.contentView()->select(SidebarSection::monitor);
    novra.closeVisibleWindows();
    ASSERT_EQ(novra.mainWindow(), nullptr);

    novra.openMainWindow();  // "Open Novra" in the tray panel or menu
    ASSERT_NE(novra.contentView(), nullptr);
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::monitor);
}

TEST_F(NovraAppTest, SandboxedWithoutAHomeGrantTheGateShowsUntilGrantedAndReturnsWhenTheGrantExpires) {
    const std::string home = folder / "home";
    std::filesystem::create_directory(home);
    // Scripted to answer with the home folder when the gate asks for one, so no real dialog opens.
    ScriptedFolderPicker picker({home});
    RecordingFolderAccessScope scope;
    defaults.set(NovraApp::kOnboardingCompletedKey, true);
    // launch() cannot be used here: the context needs its own access services, with the sandbox
    // flag set and this test's folder as the home.
    context = std::make_unique<AppContext>(
        defaults, std::make_shared<HistoryContainer>(folder / "history.sqlite3"),
        AppAccessServices{&picker, &scope, /*sandboxed=*/true, [home] { return home; }});
    app = std::make_unique<NovraApp>(*context, NovraApp::parseArguments({"novra"}));
    QObject::connect(app.get(), &NovraApp::startupTaskRan, [this] { ++startupTasks; });
    app->start();

    EXPECT_EQ(app->branch(), NovraApp::Branch::homeAccessGate);
    EXPECT_NE(app->mainWindow()->findChild<HomeAccessGateView*>("homeAccessGate"), nullptr);
    EXPECT_EQ(app->contentView(), nullptr);
    EXPECT_EQ(startupTasks, 0);
    app->handleMessage("novra://apps");  // not routed while the gate shows

    // The gate's button opens the panel, which answers the home folder.
    auto* grant = app->mainWindow()->findChild<QPushButton*>("homeAccessGate.continue");
    ASSERT_NE(grant, nullptr);
    grant->click();
    EXPECT_EQ(context->homeAccess.state(), FolderGrantState::granted);
    // The branch changes once the click has returned; only that queued call is delivered here, so the
    // activation of the window does not refresh the Full Disk Access status before the check below.
    EXPECT_EQ(app->branch(), NovraApp::Branch::homeAccessGate);
    // Delivers only the queued calls addressed to the application object. Calling processEvents()
    // here would also deliver window events, and an activation among them would spoil the check
    // that the status is still indeterminate.
    QCoreApplication::sendPostedEvents(app.get(), QEvent::MetaCall);
    EXPECT_EQ(app->branch(), NovraApp::Branch::mainView);
    ASSERT_NE(app->contentView(), nullptr);
    EXPECT_EQ(app->contentView()->selected(), SidebarSection::clean);
    EXPECT_EQ(startupTasks, 1);

    // The folder goes away while the application runs; the next activation finds the grant expired.
    std::filesystem::remove(home);
    EXPECT_EQ(context->capabilities.fullDiskStatus(), PermissionStatus::indeterminate);
    app->handleActivation();
    // The grant is checked within handleActivation() itself, unlike the Full Disk Access status
    // and the branch, which follow on a later turn.
    EXPECT_EQ(context->homeAccess.state(), FolderGrantState::expired);
    // The Full Disk Access status is refreshed, and the branch chosen again, after the handler has returned.
    EXPECT_EQ(context->capabilities.fullDiskStatus(), PermissionStatus::indeterminate);
    QCoreApplication::processEvents();
    EXPECT_NE(context->capabilities.fullDiskStatus(), PermissionStatus::indeterminate);
    EXPECT_EQ(app->branch(), NovraApp::Branch::homeAccessGate);
    EXPECT_EQ(app->contentView(), nullptr);
    // After an expired grant the gate comes back with a message.
    EXPECT_NE(app->mainWindow()->findChild<QLabel*>("homeAccessGate.message"), nullptr);
}

TEST_F(NovraAppTest, WithoutASystemTrayClosingTheLastWindowEndsTheProcess) {
    NovraApp& novra = launch();
    ASSERT_FALSE(novra.hasSystemTray());  // the offscreen platform has none
    EXPECT_FALSE(novra.lifecycle().keepsRunningInMenuBar());
    // Called directly, as the end of the last window would report it. With no tray icon there is
    // nothing left to bring the application back from, so it has to end.
    novra.lifecycle().lastWindowClosed();
    EXPECT_TRUE(novra.lifecycle().isEnding());
}

TEST_F(NovraAppTest, TheTrayIconOpensThePanelWhichSamplesOnlyWhileShownAndQuitsForGood) {
    defaults.set(AppLifecycle::kKeepRunningKey, true);
    NovraApp& novra = launch();
    EXPECT_EQ(novra.trayPanel(), nullptr);  // nothing is built or sampled before the first click
    novra.openTrayPanel(QRect(600, 0, 24, 24));
    auto* panel = qobject_cast<TrayPanelView*>(novra.trayPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowType(), Qt::Tool);
    // One of the application's windows for a screen reader, read as a window with its title.
    {
        // A screen reader finds windows as children of the application's accessible object, so the
        // panel must be listed there and not merely be accessible when asked for directly.
        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        ASSERT_NE(application, nullptr);
        QAccessibleInterface* window = nullptr;
        for (int i = 0; i < application->childCount(); ++i)
            if (application->child(i) && application->child(i)->object() == panel)
                window = application->child(i);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->role(), QAccessible::Window);
        EXPECT_EQ(window->text(QAccessible::Name), "Novra panel");
    }
    EXPECT_EQ(panel->objectName(), "panel");
    EXPECT_EQ(panel->windowTitle(), "Novra panel");
    EXPECT_NE(panel->findChild<MemoryPurgeControl*>(), nullptr);
    EXPECT_TRUE(panel->metrics().isRunning());
    EXPECT_TRUE(panel->monitor().isRunning());
    EXPECT_TRUE(test::processEventsUntil([&] { return panel->metrics().currentCPU().has_value(); }));

    panel->close();  // what a click elsewhere or Escape does to a popup
    EXPECT_FALSE(panel->metrics().isRunning());
    EXPECT_FALSE(panel->monitor().isRunning());
    // Opened without the icon's place this time. The panel must be the same object as before,
    // since it stays built while hidden and only its sampling stops and starts again.
    novra.openTrayPanel();
    EXPECT_EQ(novra.trayPanel(), panel);
    EXPECT_TRUE(panel->metrics().isRunning());

    // "Open Novra" brings the main window back after it was hidden to the tray.
    novra.closeVisibleWindows();
    ASSERT_FALSE(novra.mainWindow() && novra.mainWindow()->isVisible());
    // The panel's own button does two things: it brings the main window back and hides the panel,
    // which ends the sampling.
    panel->findChild<QPushButton*>("panel.footer.open")->click();
    ASSERT_NE(novra.mainWindow(), nullptr);
    EXPECT_TRUE(novra.mainWindow()->isVisible());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->metrics().isRunning());

    // The main window takes the focus first; the panel opened over it takes it then, and keeps it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(novra.mainWindow()));
    novra.openTrayPanel();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    // The setting to keep running is on, yet a quit from the panel ends the application: this is
    // the quit for good, not the one that hides to the tray.
    QTest::keyClick(panel, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(novra.lifecycle().userRequestedQuit());
    EXPECT_TRUE(novra.lifecycle().isEnding());
}

// A removal run of three items through the screens' flow over the application's history and removal runs:
// each item is moved, then held until the test lets it go, then recorded; the run stops before the next item
// when asked.
class HeldRemoval {
public:
    static constexpr int kItems = 3;

    // The run starts in the body, once every member exists. Its task refers to `moved_` and waits
    // on `held`, so this object has to stay alive until the run has ended.
    explicit HeldRemoval(AppContext& context)
        : store(std::make_shared<ActivityStore>(context.history)), flow_(context.screenServices) {
        ended_ = flow_.start<int>(
            &receiver_, store,
            [hold = held.wrapper(), &moved = moved_](std::shared_ptr<SessionDeletionLog> log,
                                                     std::stop_token stop) {
                // Wraps an empty callback: the only effect wanted from the progress call is that
                // it blocks until the test releases it.
                const RunProgressCallback progress = hold(nullptr);
                int recorded = 0;
                log->recordStart();
                // The stop request is looked at only between items. If it comes while item 1 is
                // held, item 1 is still recorded after its release and the loop ends there, with
                // one item moved and one record.
                for (int item = 0; item < kItems && !stop.stop_requested(); ++item) {
                    // Set before the call that blocks, so a test that sees 1 knows the run is in
                    // its first item with no outcome recorded yet.
                    moved = item + 1;
                    progress(item + 1, kItems);
                    log->recordOutcome(
                        trashCandidateFor(ReviewedEntry{.path = "/fixture/item" + std::to_string(item)}),
                        OperationOutcome::trashed());
                    ++recorded;
                }
                return recorded;
            },
            [](int) {});
    }
    // Released before waiting, or a run still held would never finish and wait() would block for
    // ever. The wait keeps the members alive until the task no longer uses them, also when a test
    // fails early.
    ~HeldRemoval() {
        held.releaseAll();
        ended_.wait();
    }
    int moved() const { return moved_; }
    // The limit of 10 is above kItems, so a surplus record would show in the count and not be cut
    // off.
    std::size_t records() const { return store->fetchSnapshots(10).size(); }

    test::HeldRunProgress held;
    std::shared_ptr<ActivityStore> store;

private:
    RemovalFlow flow_;
    QObject receiver_;
    // Atomic because the run writes it while the test reads it from its own thread.
    std::atomic<int> moved_{0};
    std::shared_future<void> ended_;
};

// Runs the application's event loop as `main` does until Novra ends it; a run that never lets it end
// comes back with 1 after 20 s.
int runUntilNovraEnds() {
    // Local to this call, so a guard that has not fired goes away with it and cannot end a later
    // loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(20000);
    return QApplication::exec();
}

// The quit waits for the run, says so where the user clicked and in the main window, refuses a removal asked
// for meanwhile, and ends Novra when the run has ended, even with a confirmation open that declines to close.
TEST_F(NovraAppTest, AQuitFromTheTrayPanelDuringARemovalSaysItFinishesTheRunFirstAndThenQuits) {
    NovraApp& novra = launch();
    HeldRemoval removal(*context);
    // From here the run is known to be held in its first item, so the quit below surely meets a
    // removal in progress.
    ASSERT_TRUE(test::processEventsUntil([&] { return removal.moved() == 1; }));
    novra.openTrayPanel(QRect(600, 0, 24, 24));
    auto* panel = qobject_cast<TrayPanelView*>(novra.trayPanel());
    ASSERT_NE(panel, nullptr);

    panel->findChild<QPushButton*>("panel.footer.quit")->click();
    const QString waiting("Novra will quit once the removal in progress has finished.");
    EXPECT_TRUE(novra.lifecycle().waitsForRuns());
    EXPECT_EQ(panel->quitNotice()->text(), waiting);
    EXPECT_TRUE(panel->quitNotice()->isVisibleTo(panel));
    auto* notice = novra.mainWindow()->findChild<InlineNotice*>("main.quitNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), waiting);
    EXPECT_TRUE(notice->isVisibleTo(novra.mainWindow()));
    ASSERT_TRUE(panel->grab().save(test::screenshotPath("shell-panel-quit-waits")));

    // A second flow, separate from the one that is running but over the same screen services: the
    // refusal comes from what the flows share, not from the state of one flow.
    const RemovalFlow another(context->screenServices);
    EXPECT_EQ(
        another.refusalWithoutHistory(removal.store),
        std::optional<QString>("Another removal is still running. Nothing was removed; try again once it "
                               "has finished."));

    DestructiveConfirmationSheet sheet(
        "Empty Trash?", "Everything in the Trash is deleted.", "Empty Trash", "test.confirm", [] {}, [] {});
    sheet.show();
    // Queued so that the run is released only once the event loop is running.
    // QCoreApplication::exit() does nothing when no loop runs, so an end that came before exec()
    // would be lost.
    QTimer::singleShot(0, [&] { removal.held.releaseAll(); });
    // 0 is Novra's own exit status; the guard would have given 1.
    EXPECT_EQ(runUntilNovraEnds(), 0);
    // A quit lets the whole run finish, all 3 items. A termination signal, tested below, stops it
    // after the item in progress.
    EXPECT_EQ(removal.moved(), HeldRemoval::kItems);
    EXPECT_EQ(removal.records(), static_cast<std::size_t>(HeldRemoval::kItems));
}

// SIGTERM (or SIGINT) ends Novra after the item in progress, with its record, also when a quit was already
// waiting for the run; a second signal changes nothing.
TEST_F(NovraAppTest, ATerminationSignalDuringARemovalEndsNovraAfterTheItemInProgress) {
    PowerOffMonitor powerOff;
    // The monitor turns the signals into a power-off of the application. Without it, SIGTERM would
    // end the test process by its default action.
    NovraApp& novra = launch(true, {"novra"}, &powerOff);
    HeldRemoval removal(*context);
    ASSERT_TRUE(test::processEventsUntil([&] { return removal.moved() == 1; }));
    novra.mainWindow()->findChild<QAction*>("menu.quit")->trigger();
    ASSERT_TRUE(novra.lifecycle().waitsForRuns());

    ::raise(SIGTERM);
    // The signal is acted on through the event loop, so it has to turn before the state changes.
    // Waiting here also makes sure the stop is asked for before the held item is released;
    // released earlier, the run could go on to item 2.
    ASSERT_TRUE(test::processEventsUntil([&] { return novra.lifecycle().isPoweringOff(); }));
    ::raise(SIGINT);
    QTimer::singleShot(0, [&] { removal.held.releaseAll(); });
    EXPECT_EQ(runUntilNovraEnds(), 0);
    // The quit that was already waiting would have let all 3 items through; the signal cuts that
    // down to the one in progress.
    EXPECT_EQ(removal.moved(), 1);
    EXPECT_EQ(removal.records(), 1u);
}

TEST(NovraAppStaticTest, TheTrayPanelOpensBesideTheIconInsideTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize panel(360, 600);
    // The panel is centred on the icon, then kept on the screen. For the icon at 1000, 24 wide:
    // 1000 + 12 - 180 = 832. At the bottom there is no room for 600 below, so y is 1056 - 600 =
    // 456. At 1900 the centred x of 1730 is held at 1920 - 360 = 1560, and at 0 the centred x of
    // -168 becomes 0.
    const struct {
        QRect icon;
        QPoint place;
    } cases[] = {
        {QRect(1000, 0, 24, 24), QPoint(832, 24)},      // a tray at the top: under the icon
        {QRect(1000, 1056, 24, 24), QPoint(832, 456)},  // a tray at the bottom: over it
        {QRect(1900, 0, 20, 24), QPoint(1560, 24)},     // at the corner: kept on the screen
        {QRect(0, 1056, 24, 24), QPoint(0, 456)},       // bottom leading corner
        {QRect(), QPoint(1560, 0)},                     // no known place: the top trailing corner
    };
    for (const auto& c : cases)
        EXPECT_EQ(NovraApp::trayPanelPosition(c.icon, panel, screen), c.place)
            << c.icon.x() << "," << c.icon.y();
}

TEST(NovraAppStaticTest, MainWindowSizeStaysWithinTheScreenAndAboveTheMinimum) {
    EXPECT_EQ(NovraApp::mainWindowSize({2560, 1440}), QSize(1440, 900));
    // Width and height are limited separately: the width shrinks to the screen's 1280 while the
    // height keeps its default of 900. In the next case the width of 800 is raised to the minimum
    // of 900, so the window is wider than the screen.
    EXPECT_EQ(NovraApp::mainWindowSize({1280, 1000}), QSize(1280, 900));
    EXPECT_EQ(NovraApp::mainWindowSize({800, 600}), QSize(900, 600));
}

TEST(NovraAppStaticTest, TheLaunchLinkIsTheFirstArgumentThatIsNotAnOption) {
    // An option does not take the argument after it as its value: what follows "-style" is still
    // accepted as the link. The first of the two links wins.
    auto launch =
        NovraApp::parseArguments({"novra", "UITestMode", "-style", "novra://clean", "novra://apps"});
    EXPECT_EQ(launch.link, "novra://clean");
    // All the arguments are kept as given, including the program name and those passed over in the
    // search for the link.
    EXPECT_EQ(launch.arguments.size(), 5u);
    EXPECT_EQ(NovraApp::parseArguments({"novra"}).link, "");
    EXPECT_EQ(NovraApp::parseArguments({"novra", "UITestMode"}).link, "");
}

TEST_F(NovraAppTest, TheSplashCoversANewMainWindowOnlyAndFadesAway) {
    NovraApp& novra = launch();
    // Asks for the main window each time, because the window is replaced when it is opened again.
    auto splashes = [&] { return novra.mainWindow()->findChildren<SplashOverlay*>().size(); };
    ASSERT_EQ(splashes(), 1);
    EXPECT_TRUE(novra.mainWindow()->findChild<SplashOverlay*>()->isCovering());
    context->localization.setLanguageOverride(AppLanguage::fr);  // rebuilds the branch under it
    // Still one: the splash lies over the branch and survives its rebuild, and the rebuild does
    // not add another.
    EXPECT_EQ(splashes(), 1);
    ASSERT_TRUE(test::processEventsUntil([&] { return splashes() == 0; }));

    novra.closeVisibleWindows();
    novra.openMainWindow();
    EXPECT_EQ(splashes(), 1);
}

// Renders the main window to PNGs a person can look at: the splash, then light, dark, and Arabic right
// to left.
TEST_F(NovraAppTest, RendersTheMainWindowToScreenshots) {
    const std::filesystem::path out = test::screenshotFolder();
    // The palette belongs to the whole process, so it is put back at the end for the tests that
    // follow.
    const QPalette original = QApplication::palette();
    {
        NovraApp& novra = launch();
        novra.mainWindow()->resize(1440, 900);
        QCoreApplication::processEvents();
        ASSERT_TRUE(
            novra.mainWindow()->grab().save(QString::fromStdString((out / "shell-splash.png").string())));
        auto* splash = novra.mainWindow()->findChild<SplashOverlay*>();
        ASSERT_NE(splash, nullptr);
        // Dismissing starts the removal, which takes effect later; the wait keeps the splash out
        // of the pictures below.
        splash->dismiss();
        ASSERT_TRUE(
            test::processEventsUntil([&] { return !novra.mainWindow()->findChild<SplashOverlay*>(); }));
    }

    struct Shot {
        const char* name;
        AppLanguage language;
        bool dark;
        SidebarSection section;
    };
    for (const Shot& shot :
         {Shot{"shell-main-window.png", AppLanguage::en, false, SidebarSection::clean},
          Shot{"shell-main-window-dark.png", AppLanguage::en, true, SidebarSection::monitor},
          Shot{"shell-main-window-ar.png", AppLanguage::ar, false, SidebarSection::analyze}}) {
        QApplication::setPalette(shot.dark ? Palette::qtPalette(Appearance::dark) : original);
        // The same application serves all the shots; only the language, palette and section change
        // between them.
        NovraApp& novra = *app;
        context->localization.setLanguageOverride(shot.language);
        novra.contentView()->select(shot.section);
        novra.mainWindow()->resize(1440, 900);
        QCoreApplication::processEvents();  // a rebuilt branch shows on the next turn of the loop
        const QImage image = novra.mainWindow()->grab().toImage();
        // A grabbed image is measured in device pixels: at a ratio of 2, a window of 1440 by 900
        // gives 2880 by 1800.
        EXPECT_EQ(image.size(), QSize(1440, 900) * novra.mainWindow()->devicePixelRatioF());
        const auto path = out / shot.name;
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
    }
    QApplication::setPalette(original);

    // The settings and about frames, and the quit notice.
    app->openSettings();
    app->openAbout();
    // The last shot left the application in Arabic; the two frames just opened are rebuilt in
    // English before they are saved.
    context->localization.setLanguageOverride(AppLanguage::en);
    QCoreApplication::processEvents();
    ASSERT_TRUE(app->settingsWindow()->grab().save(
        QString::fromStdString((out / "shell-settings-window.png").string())));
    ASSERT_TRUE(
        app->aboutWindow()->grab().save(QString::fromStdString((out / "shell-about-window.png").string())));
    const auto notice =
        NovraApp::makeQuitNotice({localized("Novra keeps running in the menu bar"),
                                  localized("Quitting hides the window and keeps the menu bar item "
                                            "monitoring your disk. To quit completely, use Quit in the "
                                            "menu bar panel — or turn this off in Settings › General."),
                                  localized("Keep in Menu Bar"), localized("Quit Novra")},
                                 nullptr);
    // Shown and not executed, since exec() would wait for an answer that nobody gives here.
    notice->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(notice->grab().save(QString::fromStdString((out / "shell-quit-notice.png").string())));
}

TEST_F(NovraAppTest, RendersTheOnboardingInTheMainWindowToAScreenshot) {
    NovraApp& novra = launch(/*onboardingDone=*/false);
    novra.mainWindow()->resize(1440, 900);
    novra.mainWindow()->findChild<SplashOverlay*>()->dismiss();
    ASSERT_TRUE(test::processEventsUntil([&] { return !novra.mainWindow()->findChild<SplashOverlay*>(); }));
    ASSERT_TRUE(novra.mainWindow()->grab().save(test::screenshotPath("shell-onboarding")));
}

// A standard.json that is no JSON is set aside when the preferences open: the window names it, and where it
// went, over whatever branch shows (here onboarding, which a user would otherwise take for a fresh start).
TEST_F(NovraAppTest, APreferenceFileSetAsideAtStartIsNamedInTheMainWindow) {
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", folder / "config");
    std::filesystem::create_directories(folder / "config/novra");
    std::ofstream(folder / "config/novra/standard.json") << "{ not json";
    // Lets go of any stores opened earlier in the process, so that the next call opens them from
    // the configuration folder set above.
    setStandardPreferencesForTesting(nullptr);
    setGroupPreferencesForTesting(nullptr);
    // Called for its effect: opening the store reads the broken file and sets it aside. This has
    // to happen before the launch, which takes over the list of unusable files.
    standardPreferences();
    const std::vector<UnusablePreferenceFile> unusable = unusablePreferenceFiles();
    ASSERT_EQ(unusable.size(), 1u);
    ASSERT_TRUE(unusable[0].setAsideAs.has_value());

    // The application still runs on the fixture's in-memory preferences. The notice comes from the
    // process-wide list of unusable files, not from the store the context was given.
    NovraApp& novra = launch(/*onboardingDone=*/false);
    EXPECT_EQ(novra.branch(), NovraApp::Branch::onboarding);
    auto* notice = novra.mainWindow()->findChild<InlineNotice*>("main.preferencesNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(novra.mainWindow()));
    EXPECT_EQ(
        notice->text().toStdString(),
        "Your settings file " + (folder / "config/novra/standard.json") +
            " could not be read, so Novra started with its default settings. The file was set aside as " +
            *unusable[0].setAsideAs + ".");
    novra.mainWindow()->resize(900, 600);
    novra.mainWindow()->findChild<SplashOverlay*>()->dismiss();
    ASSERT_TRUE(test::processEventsUntil([&] { return !novra.mainWindow()->findChild<SplashOverlay*>(); }));
    ASSERT_TRUE(novra.mainWindow()->grab().save(test::screenshotPath("shell-preferences-set-aside")));

    // It speaks the language chosen later, and stays there.
    context->localization.setLanguageOverride(AppLanguage::de);
    // Looked up again, so the check does not rely on the notice being the same object after the
    // language change.
    notice = novra.mainWindow()->findChild<InlineNotice*>("main.preferencesNotice");
    EXPECT_TRUE(notice->text().startsWith("Deine Einstellungsdatei ")) << notice->text().toStdString();

    // The application and the context go before the stores are dropped, so nothing is still using
    // them. TearDown resets both pointers again, which does nothing once they are empty. Dropping
    // the stores keeps this test's broken file from showing up in later tests.
    app.reset();
    context.reset();
    setStandardPreferencesForTesting(nullptr);
    setGroupPreferencesForTesting(nullptr);
}

TEST_F(NovraAppTest, WithEveryPreferenceFileUsedTheMainWindowShowsNoNotice) {
    NovraApp& novra = launch();
    EXPECT_TRUE(novra.unusablePreferences().empty());
    auto* notice = novra.mainWindow()->findChild<InlineNotice*>("main.preferencesNotice");
    // The notice exists even without a text and is merely hidden, so its absence would be a
    // failure of its own.
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisibleTo(novra.mainWindow()));
}

TEST(NovraAppStaticTest, ThePreferencesNoticeNamesEachFileAndWhereItWent) {
    // The two files stand for the two outcomes. One with a new name was moved away and the
    // defaults apply; one without could not be used at all, so its settings last only until the
    // application quits.
    const UnusablePreferenceFile setAside{"/h/.config/novra/standard.json",
                                          "/h/.config/novra/standard.json.corrupt-17"};
    const UnusablePreferenceFile inMemory{"/h/.config/novra/group.veltrano.Novra.json", std::nullopt};
    // No files gives no value rather than an empty text, so the caller can tell that there is
    // nothing to show.
    EXPECT_EQ(NovraApp::preferencesNotice({}), std::nullopt);
    EXPECT_EQ(
        NovraApp::preferencesNotice({setAside, inMemory}).value_or("(none)").toStdString(),
        "Your settings file /h/.config/novra/standard.json could not be read, so Novra started with its "
        "default settings. The file was set aside as /h/.config/novra/standard.json.corrupt-17.\n"
        "Your settings file /h/.config/novra/group.veltrano.Novra.json could not be used, so Novra keeps "
        "its settings only until it quits.");
}

TEST(NovraAppNoticeTest, AHistoryThatCannotOpenIsToldInADialogNamingTheFault) {
    // The fault is passed through word for word, after the explanation and a blank line.
    const auto message = NovraApp::makeHistoryUnavailableMessage("disk I/O error (/h/novra/history.sqlite3)");
    EXPECT_EQ(message->icon(), QMessageBox::Critical);
    EXPECT_EQ(message->text(), "Novra can’t open its history");
    EXPECT_EQ(
        message->informativeText(),
        "Novra records everything it removes and cannot run without its history, so it will quit now.\n\n"
        "disk I/O error (/h/novra/history.sqlite3)");
    EXPECT_EQ(message->standardButtons(), QMessageBox::Ok);
}

TEST(NovraAppNoticeTest, KeepInMenuBarComesFirstAndIsTheDefaultAndTheEscape) {
    // Arbitrary texts are enough, because the buttons are found by their object names and not by
    // what they say.
    const auto notice = NovraApp::makeQuitNotice({"message", "details", "Keep", "Quit"}, nullptr);
    const QList<QAbstractButton*> buttons = notice->buttons();
    ASSERT_EQ(buttons.size(), 2);
    auto* keep = notice->findChild<QPushButton*>("quitNotice.keep");
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->text(), "Keep");
    EXPECT_EQ(notice->findChild<QPushButton*>("quitNotice.quit")->text(), "Quit");
    EXPECT_EQ(notice->defaultButton(), keep);
    // Escape and closing the dialog count as "Keep", so the application quits only when that
    // button is chosen on purpose.
    EXPECT_EQ(notice->escapeButton(), keep);
    EXPECT_EQ(notice->text(), "message");
    EXPECT_EQ(notice->informativeText(), "details");
}

}  // namespace
}  // namespace novra
