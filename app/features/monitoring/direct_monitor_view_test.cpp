// The Monitor screen over scripted readings and a fake process table: its cards, its rows and the quit
// and force-quit flow, one run against a real child process, and its pictures.

#include "app/features/monitoring/direct_monitor_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/language/localized.h"
#include "app/features/monitoring/model/monitor_texts.h"
#include "app/features/monitoring/model/monitoring_test_support.h"
#include "app/features/monitoring/reading_card.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/motion_effect.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/access/settings_opener.h"
#include "shared/widget_data/widget_document_keys.h"
#include "tests/support/admin_test_support.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/maintenance_views.h"
#include "tests/support/motion_probe.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using namespace std::chrono_literals;
using test::processEventsUntil;

// What the readings answer; shared with the reading functions, which may still run when a test ends.
struct ScreenScript {
    // Guards gpu and apps, which a test changes while a reading function may be using them. The
    // snapshot counter is atomic and does without it.
    std::mutex mutex;
    std::atomic<int> snapshots{0};
    std::optional<double> gpu;
    // The default list has one application that gets a Quit button, Editor, and two that don't.
    std::vector<OpenAppInfo> apps{{20, "org.example.Editor", "Editor", false},
                                  {21, "com.apple.finder", "Files", false},
                                  {22, "novra", "Novra", false}};

    // Shows on the screen after the next sampling, so a test calls step() afterwards.
    void setGPU(std::optional<double> value) {
        std::lock_guard lock(mutex);
        gpu = value;
    }
    void setApps(std::vector<OpenAppInfo> value) {
        std::lock_guard lock(mutex);
        apps = std::move(value);
    }
};

// Puts the view on a stage, with both models fed from `script` and timed by a manual clock.
// Sampling moves on when a test advances the clock, which makes the number of samples predictable.
// Signals go to the process table passed to show(), a fake one except in the test with a real
// child.
class MonitorScreenTest : public ::testing::Test {
protected:
    // `tree` is built from root's path, so `root` has to be declared before it. The table's own
    // pid, 10, is none of those in the scripted lists.
    MonitorScreenTest() : tree(root.path()), table(std::make_shared<test::FakeProcessTable>()) {
        table->setOwnPid(10);
    }
    // The view goes before the language is put back, so no live screen sees the change. The
    // language is set for the whole process and would otherwise carry over from a picture test
    // into the next one.
    ~MonitorScreenTest() override {
        stage.reset();
        applyLanguageBundle(AppLanguage::en);
    }

    // The functions hold the script by shared pointer, so a reading still under way can finish
    // after the fixture is gone.
    PanelReadings panelReadings() {
        return PanelReadings{
            .snapshot =
                [script = script] {
                    // Counted up before use, so the first call has n = 1 and gives 10 + 37 = 47.
                    // The card starts with the second call's 24.5, and the third gives 10 + 111 %
                    // 60 = 61.
                    const int n = ++script->snapshots;
                    SystemMetricsSnapshot snapshot;
                    // 24.5 % first, then a load that moves between 10 and 70 %.
                    snapshot.cpu = CPUMetrics{n == 2 ? 24.5 : 10.0 + (n * 37) % 60, {}};
                    // 495 of 1000 is 49.5 %, a half that has to round up to the 50 the card test
                    // expects.
                    snapshot.memory = MemoryMetrics{.totalBytes = 1000, .usedBytes = 495};
                    return snapshot;
                },
            .gpuPercent =
                [script = script] {
                    std::lock_guard lock(script->mutex);
                    return script->gpu;
                },
            .battery = [] { return std::nullopt; },
            .disk = [] { return DiskSnapshot{.totalBytes = 500, .freeBytes = 200}; },
        };
    }
    // Of these readings the application list alone is scripted. The cards take their figures from
    // the panel model, so the empty metrics here don't show on them.
    MonitorReadings monitorReadings() {
        return MonitorReadings{
            .snapshot = [] { return SystemMetricsSnapshot{}; },
            .topProcesses = [](std::size_t) { return std::nullopt; },
            .openApplications =
                [script = script] {
                    std::lock_guard lock(script->mutex);
                    return script->apps;
                },
        };
    }

    // Builds new models and a new view, and returns once the first readings are on the screen. The
    // view takes ownership of both models, hence the plain `new`. A second call in the same test
    // replaces the stage together with its former view, so references to that view are then
    // invalid.
    DirectMonitorView& show(std::shared_ptr<const ProcessTable> processes, bool withPurgeControl = false,
                            QSize size = {900, 600}, Appearance appearance = Appearance::light,
                            Qt::LayoutDirection direction = Qt::LeftToRight) {
        auto* metrics =
            new TrayPanelViewModel(panelReadings(), PanelServices{widgets, preferences, nullptr, clock});
        auto* monitor =
            new MonitorViewModel(monitorReadings(), ProcessTerminator("novra", std::move(processes)), clock);
        // Left empty, this makes the view leave out the memory control's card.
        std::function<QWidget*()> purge;
        if (withPurgeControl) purge = [this] { return test::memoryPurgeControl(admin.services(), settings); };
        stage = std::make_unique<test::Stage>(new DirectMonitorView(metrics, monitor, purge), size,
                                              appearance, direction, 0);
        settle();
        return view();
    }
    // Valid after show() alone: the cast relies on the stage holding the view that show() gave it.
    DirectMonitorView& view() { return *static_cast<DirectMonitorView*>(stage->content()); }

    // Until both loops wait for their next step and the screen has redrawn.
    void settle() {
        // An idle model has one wait pending on the clock, so two waits mean both have finished
        // their step. A failed assertion here returns from settle(), not from the test that called
        // it.
        ASSERT_TRUE(processEventsUntil([&] { return clock.pendingCount() >= 2; }));
        // Runs the refresh that the models' signals queued with a zero timer; without it the
        // widgets would still show the former state.
        QApplication::processEvents();
    }
    // One interval of the panel model is also enough for the application list to be read again,
    // which the tests of the rows rely on.
    void step() {
        clock.advance(TrayPanelViewModel::kInterval);
        settle();
    }
    // Null when there is no such widget or it has another type. Hidden widgets are found too, so
    // finding one does not show that it is visible.
    template <class T = QWidget>
    T* control(const QString& name) {
        return stage->root().findChild<T*>(name);
    }
    DestructiveConfirmationSheet* openSheet(const char* name) {
        return stage->root().findChild<DestructiveConfirmationSheet*>(name);
    }

    test::TempDir root;
    test::FixtureTree tree;
    // The executable path the fake table gives for pid 20.
    const std::string editor = "/opt/editor/editor";
    std::shared_ptr<test::FakeProcessTable> table;
    std::shared_ptr<ScreenScript> script = std::make_shared<ScreenScript>();
    // Where the widget snapshots are written, apart from the preferences, so a test can tell from
    // its content whether sampling went on.
    MemoryPreferenceStore suite;
    MemoryPreferenceStore preferences;
    RecordingWidgetReloader reloader;
    WidgetSnapshotStore widgets{suite, reloader};
    ManualSamplingClock clock;
    test::AdminFixture admin;
    RecordingSettingsOpener settings;
    // Declared last and so destroyed first: the models inside the view use the clock and the
    // stores above.
    std::unique_ptr<test::Stage> stage;
};

TEST_F(MonitorScreenTest, TheGPUCardJoinsTheRowOnceThereIsAReading) {
    DirectMonitorView& screen = show(table);
    ASSERT_EQ(screen.cards().size(), 2u);
    EXPECT_EQ(screen.cards()[0]->objectName(), "monitor.card.cpu");
    EXPECT_EQ(screen.cards()[1]->objectName(), "monitor.card.memory");
    // 24.5 % and 49.5 % round to whole numbers.
    EXPECT_EQ(screen.cards()[0]->valueText(), localizedText("%lld%%", {std::int64_t{25}}));
    EXPECT_EQ(screen.cards()[1]->valueText(), localizedText("%lld%%", {std::int64_t{50}}));
    // Set after the first samples were taken, so those have no GPU value.
    script->setGPU(37.0);
    step();
    ASSERT_EQ(screen.cards().size(), 3u);
    EXPECT_EQ(screen.cards()[2]->objectName(), "monitor.card.gpu");
    // The GPU chart has one point, from the single sample taken since the reading appeared, while
    // the CPU chart has that sample and the one before it.
    EXPECT_EQ(screen.cards()[2]->chart()->points().size(), 1u);
    EXPECT_EQ(screen.cards()[0]->chart()->points().size(), 2u);
}

TEST_F(MonitorScreenTest, TheTitleIsAHeadingAndEachCardGivesItsReadingAsItsValue) {
    show(table);
    QAccessibleInterface* title = QAccessible::queryAccessibleInterface(control("monitor.title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), localizedText("Monitor"));

    struct ReadingCase {
        std::optional<double> percent;
        long long number;
    };
    // The numeric value cannot express a missing reading and is 0 then, the same as a true zero.
    // The value text is what tells the two apart, with "Unavailable".
    for (const ReadingCase& c : {ReadingCase{49.5, 50}, ReadingCase{std::nullopt, 0}}) {
        ReadingCard card("CPU", QStringLiteral("cpu"), PaletteColor::accent, QStringLiteral("card"));
        card.setReading(c.percent, {});
        QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(card.chart());
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->text(QAccessible::Name), localizedText("CPU"));
        EXPECT_EQ(chart->text(QAccessible::Value), percentReadingAccessibleValue(c.percent));
        EXPECT_EQ(chart->text(QAccessible::Description), "");
        ASSERT_NE(chart->valueInterface(), nullptr);
        EXPECT_EQ(chart->valueInterface()->currentValue().toLongLong(), c.number);
    }
    EXPECT_EQ(percentReadingAccessibleValue(std::nullopt), "Unavailable");
}

TEST_F(MonitorScreenTest, ReadingsStopWhileTheScreenIsHidden) {
    DirectMonitorView& screen = show(table);
    EXPECT_TRUE(screen.metrics().isRunning());
    EXPECT_TRUE(screen.monitor().isRunning());
    // The stored snapshot serves as evidence of sampling: it must stay the same while the screen
    // is hidden and differ once it is shown again.
    const auto written = suite.dataValue(kWidgetSnapshotKey);
    ASSERT_TRUE(written.has_value());
    stage->root().hide();
    EXPECT_FALSE(screen.metrics().isRunning());
    EXPECT_FALSE(screen.monitor().isRunning());
    // Stopping withdraws both waits, so the ten seconds that pass next have nothing to wake.
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(10s);
    QApplication::processEvents();
    EXPECT_EQ(suite.dataValue(kWidgetSnapshotKey), written);
    stage->root().show();
    settle();
    EXPECT_TRUE(screen.metrics().isRunning());
    // The scripted CPU load differs from one snapshot to the next, so a fresh sample changes the
    // stored data.
    EXPECT_NE(suite.dataValue(kWidgetSnapshotKey), written);
}

TEST_F(MonitorScreenTest, TwoCopiesOfAnApplicationAreTwoRowsWithTheirOwnNamesAndIcons) {
    // The first copy's entry names a picture by its path; the other's names no icon the theme has.
    const std::string picture = tree.folder("icons") + "/editor.png";
    QImage green(28, 28, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString(picture)));
    // The last field names the icon: a file path for the first copy, a name that finds nothing for
    // the second, and none for Files.
    script->setApps({{20, "org.example.Editor", "Editor", false, 0, picture},
                     {21, "org.example.Editor", "Editor", false, 0, "org.example.NoSuchIcon"},
                     {22, "org.example.Files", "Files", false}});
    show(table);

    auto* first = control("monitor.app.Editor.20");
    auto* second = control("monitor.app.Editor.21");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(control("monitor.app.Files"), nullptr);
    // Once two applications share a name both keys get the pid, so no row is left under the plain
    // name.
    EXPECT_EQ(control("monitor.app.Editor"), nullptr);
    EXPECT_EQ(control<QAbstractButton>("monitor.quit.Editor.21")->accessibleName().toStdString(),
              "Quit Editor (21)");
    std::vector<std::string> names;
    for (TextLabel* label : second->findChildren<TextLabel*>()) names.push_back(label->text().toStdString());
    EXPECT_THAT(names, ::testing::Contains("Editor (21)"));
    // A row shows the icon its entry names at 28 points.
    auto* icon = first->findChild<QLabel*>("monitor.appIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(28, 28));
    EXPECT_EQ(icon->pixmap().toImage().pixelColor(14, 14), QColor(Qt::green));
    // Without an icon the row holds a symbol label, which does not carry this object name.
    EXPECT_EQ(second->findChild<QLabel*>("monitor.appIcon"), nullptr);
}

TEST_F(MonitorScreenTest, RowsOfOpeningAndQuittingApplicationsMoveOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        // Scoped to one pass of the loop, so the second pass sets its own value before it builds a
        // new screen.
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        script->setApps(
            {{20, "org.example.Editor", "Editor", false}, {22, "org.example.Files", "Files", false}});
        // The view does not animate its first list. Mail therefore has to arrive with a later one
        // for its movement to be seen.
        show(table, false, {900, 600});
        stage->root().activateWindow();

        // Mail opens: its row is there at once and is drawn coming up.
        script->setApps({{20, "org.example.Editor", "Editor", false},
                         {21, "org.example.Mail", "Mail", false},
                         {22, "org.example.Files", "Files", false}});
        step();
        QWidget* mail = control("monitor.app.Mail");
        ASSERT_NE(mail, nullptr);
        EXPECT_TRUE(mail->isVisible());
        const MotionEffect* arriving = MotionEffect::of(mail);
        // A row without any effect counts as still, which is the expected state with reduced
        // motion.
        EXPECT_EQ(arriving && arriving->isMoving(), !reduce);
        if (!reduce)
            test::recordFrames(stage->root(),
                               QString::fromStdString(test::screenshotFolder() + "/motion/monitor"),
                               QStringLiteral("row-arrives"));

        // Editor quits: its row is gone at once, and a picture of it shrinks away.
        script->setApps({{21, "org.example.Mail", "Mail", false}, {22, "org.example.Files", "Files", false}});
        step();
        EXPECT_EQ(control("monitor.app.Editor"), nullptr);
        // The row can no longer be found by name, so the movement is looked for in the whole
        // stage.
        EXPECT_EQ(test::drawsAMove(stage->root()), !reduce);
        if (!reduce)
            test::recordFrames(stage->root(),
                               QString::fromStdString(test::screenshotFolder() + "/motion/monitor"),
                               QStringLiteral("row-leaves"));
    }
}

TEST_F(MonitorScreenTest, OnlyApplicationsThatMayBeQuitHaveAQuitButton) {
    show(table);
    EXPECT_NE(control("monitor.app.Editor"), nullptr);
    EXPECT_NE(control("monitor.app.Files"), nullptr);
    auto* quit = control<QAbstractButton>("monitor.quit.Editor");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->accessibleName(), localizedFilled("Quit %@", "Editor"));
    // These two rows exist, as checked above for Files, but have no button. The id of the Novra
    // row is the one show() gives to the terminator.
    EXPECT_EQ(control("monitor.quit.Files"), nullptr);
    EXPECT_EQ(control("monitor.quit.Novra"), nullptr);
}

TEST_F(MonitorScreenTest, CancellingEitherConfirmationChangesNothing) {
    // The fake table refuses the signal for pid 20. Quitting then gives feedback without any wait,
    // and sentSignals() stays empty even after the confirmed quit.
    table->add(20, {editor, false, SignalOutcome::refused});
    DirectMonitorView& screen = show(table);
    QTest::mouseClick(control<QAbstractButton>("monitor.quit.Editor"), Qt::LeftButton);
    ASSERT_NE(openSheet("monitor.quitConfirmation"), nullptr);
    // Asking to quit is no destructive step and promises no offer to save; forcing stays destructive.
    EXPECT_FALSE(openSheet("monitor.quitConfirmation")->isDestructive());
    EXPECT_EQ(openSheet("monitor.quitConfirmation")->messageLabel()->text().toStdString(),
              "The app is asked to close at once; it cannot offer to save first. Save your work in it before "
              "you quit it.");
    EXPECT_EQ(screen.quitCandidate(), script->apps[0]);
    QTest::mouseClick(openSheet("monitor.quitConfirmation")->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(screen.quitCandidate(), std::nullopt);
    EXPECT_TRUE(table->sentSignals().empty());
    EXPECT_EQ(screen.monitor().quitFeedback(), std::nullopt);

    // A refused quit offers the force quit; cancelling that leaves the message as it was.
    QTest::mouseClick(control<QAbstractButton>("monitor.quit.Editor"), Qt::LeftButton);
    QTest::mouseClick(control<QAbstractButton>("monitor.confirmQuit"), Qt::LeftButton);
    EXPECT_EQ(screen.quitCandidate(), std::nullopt);
    // The model has its feedback already, but the row with the button appears with the queued
    // refresh.
    QApplication::processEvents();
    ASSERT_TRUE(screen.monitor().quitFeedback().has_value());
    auto* forceQuit = control<QAbstractButton>("monitor.forceQuit");
    ASSERT_NE(forceQuit, nullptr);
    EXPECT_TRUE(forceQuit->isVisible());
    QTest::mouseClick(forceQuit, Qt::LeftButton);
    ASSERT_NE(openSheet("monitor.forceQuitConfirmation"), nullptr);
    EXPECT_TRUE(openSheet("monitor.forceQuitConfirmation")->isDestructive());
    EXPECT_EQ(screen.forceCandidate()->pid, 20);
    // A copy, so the comparison after cancelling is with the earlier state and not with the
    // model's own value.
    const auto feedback = screen.monitor().quitFeedback();
    QTest::mouseClick(openSheet("monitor.forceQuitConfirmation")->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(screen.forceCandidate(), std::nullopt);
    EXPECT_EQ(screen.monitor().quitFeedback(), feedback);
    EXPECT_TRUE(table->sentSignals().empty());
}

// The card says when no app is open. When the list changes under the keyboard, the keyboard stays with the
// same application's Quit button, else the nearest row's, else (the last one quit) on the card: never on
// the window's next control (the sidebar) or nothing, also where the main window keeps it on the screen.
TEST_F(MonitorScreenTest, TheCardSaysWhenNoAppIsOpenAndKeepsTheKeyboardWhenAppsQuit) {
    test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", "1"};  // a still picture at the end
    script->setApps({{20, "org.example.Editor", "Editor", false},
                     {21, "org.example.Mail", "Mail", false},
                     {22, "novra", "Novra", false}});
    show(table);
    // Stands for the window's next control, where the focus could land when the focused button is
    // deleted.
    auto* sidebar = new QPushButton(QStringLiteral("Clean"));
    sidebar->setObjectName(QStringLiteral("sidebar"));
    stage->root().layout()->addWidget(sidebar);
    keepFocusWithin(&view());
    stage->root().activateWindow();
    // QApplication::focusWidget() is null while none of the application's windows is active, so
    // the checks need this first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    auto* noApps = control<QLabel>("monitor.noApps");
    ASSERT_NE(noApps, nullptr);
    EXPECT_FALSE(noApps->isVisible());
    const auto focusName = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : std::string("nothing");
    };
    const auto expectFocusOn = [&](const char* name) {
        // Past the main window's own keeping of the focus, which acts on the next turns.
        QTest::qWait(50);
        QApplication::processEvents();
        EXPECT_EQ(focusName(), name);
    };

    // Mail is the second row here. Once Editor has gone it is the first, so the view must find it
    // by its pid and not by its place.
    control("monitor.quit.Mail")->setFocus(Qt::TabFocusReason);
    script->setApps({{21, "org.example.Mail", "Mail", false}, {22, "novra", "Novra", false}});
    step();
    expectFocusOn("monitor.quit.Mail");  // its row was built anew, one place up

    script->setApps({{20, "org.example.Editor", "Editor", false},
                     {21, "org.example.Mail", "Mail", false},
                     {22, "novra", "Novra", false}});
    step();
    // The focused application is now the one that goes. Its place was 0, and the search from 0
    // onwards finds Mail there.
    control("monitor.quit.Editor")->setFocus(Qt::TabFocusReason);
    script->setApps({{21, "org.example.Mail", "Mail", false}, {22, "novra", "Novra", false}});
    step();
    expectFocusOn("monitor.quit.Mail");  // the row that took the place of the one that went

    // The last app that may be quit goes; Novra's own row has no button.
    script->setApps({{22, "novra", "Novra", false}});
    step();
    // Novra's row is still there but has no button, so the searches forwards and backwards both
    // come up empty and the card gets the focus. The line for no applications stays hidden, as the
    // list is not empty.
    expectFocusOn("monitor.openApps");
    EXPECT_FALSE(noApps->isVisible());

    // The card already has the focus, so the view leaves it where it is while the last row goes.
    script->setApps({});
    step();
    expectFocusOn("monitor.openApps");
    EXPECT_TRUE(noApps->isVisible());
    EXPECT_EQ(noApps->text(), localizedText("No apps are open."));
    QAccessibleInterface* card = QAccessible::queryAccessibleInterface(control("monitor.openApps"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->text(QAccessible::Name), localizedText("Open apps"));
    EXPECT_TRUE(card->state().focused);
    stage->save("monitor-no-apps");
}

// A child that ignores SIGTERM, running a copy of sleep from a temporary folder.
pid_t startSleeperIgnoringTerm(const std::string& executable) {
    // Between fork and exec the child makes system calls only, and leaves with _exit() if execl()
    // returns, so it does not run the exit handlers it inherited from the test program. Sleeping
    // for 60 seconds also limits its life should the test end early.
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGTERM, SIG_IGN);  // kept across exec
        ::execl(executable.c_str(), executable.c_str(), "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

TEST_F(MonitorScreenTest, AnApplicationThatKeepsRunningAfterQuitCanBeForceQuit) {
    // A copy under its own path gives the process an executable that no other process runs, so the
    // check of the link below is unambiguous.
    const std::string executable = root.path() + "/sleeper";
    std::filesystem::copy_file("/bin/sleep", executable, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(executable, std::filesystem::perms::owner_all);
    const pid_t child = startSleeperIgnoringTerm(executable);
    // Zero or less must not get any further: as a pid such values address groups of processes or
    // mark a failed fork.
    ASSERT_GT(child, 0);
    // Until the child runs the program.
    ASSERT_TRUE(processEventsUntil([&] {
        std::error_code error;
        // Up to the exec the link still names the test program. On an error the result is an empty
        // path, which does not match either, so the wait goes on.
        return std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error) == executable;
    }));
    const auto facts = SystemProcessTable().pin(child)->facts();
    ASSERT_TRUE(facts.has_value());
    // The entry carries the start ticks just read from the real process, which the scripted
    // entries of the other tests leave out or set to 0.
    script->setApps({{child, "org.example.Sleeper", "Sleeper", false, facts->startTicks}});

    DirectMonitorView& screen = show(std::make_shared<const SystemProcessTable>());
    QTest::mouseClick(control<QAbstractButton>("monitor.quit.Sleeper"), Qt::LeftButton);
    QTest::mouseClick(control<QAbstractButton>("monitor.confirmQuit"), Qt::LeftButton);
    // The signal was delivered and ignored by the child. The model has nothing to report until its
    // follow-up check.
    EXPECT_EQ(screen.monitor().quitFeedback(), std::nullopt);
    // The clock is still the manual one although the process is real, so the follow-up comes
    // without a wait in real time.
    clock.advance(MonitorViewModel::kFollowUpDelay);
    QApplication::processEvents();
    ASSERT_TRUE(screen.monitor().quitFeedback().has_value());
    auto* feedback = control<QLabel>("monitor.feedback");
    ASSERT_NE(feedback, nullptr);
    EXPECT_TRUE(feedback->isVisible());
    EXPECT_EQ(feedback->text().toStdString(), "Sleeper is still running. You can wait or force quit it.");

    QTest::mouseClick(control<QAbstractButton>("monitor.forceQuit"), Qt::LeftButton);
    ASSERT_NE(openSheet("monitor.forceQuitConfirmation"), nullptr);
    EXPECT_EQ(openSheet("monitor.forceQuitConfirmation")->titleLabel()->text(),
              localizedFilled("Force quit %@?", "Sleeper"));
    QTest::mouseClick(control<QAbstractButton>("monitor.confirmForceQuit"), Qt::LeftButton);
    int status = 0;
    // Blocks until the child has ended and reaps it. As the child ignores SIGTERM, an end by
    // SIGKILL shows that the forced quit did it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(screen.monitor().quitFeedback(), std::nullopt);
    settle();
}

// The window's size, the interface language, and whether the desktop's palette is dark.
using Combination = std::tuple<QSize, AppLanguage, bool>;

// Runs the screen once for each combination of window size, language and palette, saves a picture
// and checks that nothing is cut.
class MonitorPicturesTest : public MonitorScreenTest, public ::testing::WithParamInterface<Combination> {
protected:
    // The view and the object that follows the desktop go before the palette is put back, so
    // neither reacts to the change.
    void TearDown() override {
        stage.reset();
        following.reset();
        QApplication::setPalette(original);
    }
    // Declared before `following`, so the palette is noted before that object exists.
    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following = Palette::followDesktop();
};

// The sidebar takes this much of the window; the screen gets the rest.
constexpr int kSidebarWidth = 228;

TEST_P(MonitorPicturesTest, TheScreenShowsWhole) {
    const auto& [windowSize, language, dark] = GetParam();
    if (dark) QApplication::setPalette(test::darkDesktopPalette());
    // Set before show(), because the view looks up its fixed texts while it is being built.
    applyLanguageBundle(language);
    const std::vector<OpenAppInfo> apps{{20, "org.example.Editor", "Editor", false},
                                        {21, "com.apple.finder", "Files", false},
                                        {23, "org.example.Mail", "Mail", false},
                                        {24, "org.example.Notes", "Notes", false}};
    script->setApps(apps);
    // Mail's refusal makes the quit below produce the message with the force-quit button.
    table->add(23, {"/opt/mail/mail", false, SignalOutcome::refused});
    script->setGPU(37.0);
    const bool rtl = language == AppLanguage::ar;
    // 900 x 600 leaves 672 x 600 for the screen, and 1440 x 900 leaves 1212 x 900.
    const QSize size = windowSize - QSize(kSidebarWidth, 0);
    DirectMonitorView& screen =
        show(table, true, size, Appearance::light, rtl ? Qt::RightToLeft : Qt::LeftToRight);
    // A default palette sets no colours of its own, so the stage takes on the application's
    // palette, dark or light.
    stage->root().setPalette(QPalette());
    // Gives the charts some history, so that the picture shows lines and not single points.
    for (int index = 0; index < 12; ++index) step();
    // Calls the model directly, without the confirmation sheet, which would otherwise cover the
    // picture.
    screen.monitor().quit(apps[2], false);  // refused: the message with its force-quit button
    QApplication::processEvents();
    const std::string name = std::string("monitor-") + std::to_string(windowSize.width()) + "x" +
                             std::to_string(windowSize.height()) + "-" + std::string(rawValue(language)) +
                             (dark ? "-dark" : "");
    stage->save(name);
    // A content that needs more room would make the stage grow, so an unchanged size means its
    // minimum fits.
    EXPECT_EQ(stage->root().size(), size) << "the screen needs a larger window";
    QWidget* root = &stage->root();
    for (ReadingCard* card : screen.cards()) {
        // The card's place relative to the window, since its own coordinates are those of its
        // parent inside the scrolled page.
        const QRect area(card->mapTo(root, QPoint(0, 0)), card->size());
        EXPECT_TRUE(root->rect().contains(area)) << card->objectName().toStdString() << " is cut";
        EXPECT_GE(card->chart()->height(), ReadingChart::kHeight);
    }
    auto* forceQuit = control<QAbstractButton>("monitor.forceQuit");
    ASSERT_NE(forceQuit, nullptr);
    ASSERT_TRUE(forceQuit->isVisible());
    const QRect button(forceQuit->mapTo(root, QPoint(0, 0)), forceQuit->size());
    EXPECT_TRUE(root->rect().contains(button)) << "the force-quit button is cut";
    // A longer translation must not be squeezed below the width its label asks for.
    EXPECT_GE(forceQuit->width(), forceQuit->sizeHint().width());
    auto* quit = control<QAbstractButton>("monitor.quit.Editor");
    ASSERT_NE(quit, nullptr);
    EXPECT_GE(quit->width(), quit->sizeHint().width());
    auto* feedback = control<QLabel>("monitor.feedback");
    ASSERT_NE(feedback, nullptr);
    // Checks the wrapped text at the width it really got, and the next check that the row around
    // it is tall enough too.
    EXPECT_GE(feedback->height(), feedback->heightForWidth(feedback->width())) << "the message is cut";
    EXPECT_GE(feedback->parentWidget()->height(), feedback->y() + feedback->height()) << "the message is cut";
}

// Two sizes, three languages and two palettes make 12 runs; Arabic is laid out from right to left.
INSTANTIATE_TEST_SUITE_P(Sizes, MonitorPicturesTest,
                         ::testing::Combine(::testing::Values(QSize(900, 600), QSize(1440, 900)),
                                            ::testing::Values(AppLanguage::en, AppLanguage::de,
                                                              AppLanguage::ar),
                                            ::testing::Bool()));

}  // namespace
}  // namespace novra
