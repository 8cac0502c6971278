// The tray panel over scripted readings, the shared maintenance model of a fixture home and a fake
// process table: its tiles, its rows, its start and stop, the quick clean, its keys and its pictures.

#include "app/features/monitoring/tray_panel_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <atomic>
#include <future>
#include <mutex>

#include "app/core/history/sqlite_connection.h"
#include "app/core/language/localization_manager.h"
#include "app/features/monitoring/model/monitoring_test_support.h"
#include "app/features/monitoring/quit_confirmations.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/motion_effect.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"
#include "platform/access/settings_opener.h"
#include "tests/support/accessibility_reader.h"
#include "tests/support/admin_test_support.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/maintenance_views.h"
#include "tests/support/motion_probe.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

// What the readings answer; shared with the reading functions, which may still run when a test ends.
struct PanelScript {
    // Guards `cpu`, `gpu` and `apps`. A test may fill them freely before show(), but once a panel
    // samples, changes need the lock.
    std::mutex mutex;
    // Atomic because it is counted before the reading takes the lock.
    std::atomic<int> snapshots{0};
    double cpu = 95.0;
    // Empty means no GPU reading, and the panel then has two tiles rather than three.
    std::optional<double> gpu;
    std::vector<OpenAppInfo> apps;
};

// Puts a real panel with both of its models over scripted readings. A test fills `script`, and
// `purge` or `model` where it needs its own, then calls show(); later changes reach the panel when
// the test moves `clock` on.
class TrayPanelViewTest : public test::MaintenanceFixture {
protected:
    void TearDown() override {
        // The panel refers to the maintenance model, the localization and the clock, so it goes
        // before the base class takes its fixture down.
        stage.reset();
        // The language bundle outlasts a single test; without this, a test that applied Arabic or
        // German would leave the next one comparing English texts with translated ones.
        applyLanguageBundle(AppLanguage::en);
        MaintenanceFixture::TearDown();
    }

    // Builds a new panel and returns once its first readings are in. A second call replaces the
    // earlier stage and the panel on it, so references from the first call are no longer valid.
    TrayPanelView& show(QSize size = {TrayPanelView::kWidth, 640},
                        Qt::LayoutDirection direction = Qt::LeftToRight,
                        Appearance appearance = Appearance::light) {
        // Each function holds its own shared pointer to the script and nothing of the fixture, so
        // a reading that ends late still has valid data to read.
        auto readings = PanelReadings{
            .snapshot =
                [script = script] {
                    ++script->snapshots;
                    std::lock_guard lock(script->mutex);
                    SystemMetricsSnapshot snapshot;
                    snapshot.cpu = CPUMetrics{script->cpu, {}};
                    // 745 of 1000 bytes is 74.5 %, which the RAM tile rounds to 75.
                    snapshot.memory = MemoryMetrics{.totalBytes = 1000, .usedBytes = 745};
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
        // The open applications are the one scripted reading here; the metrics are default values
        // and the process list is absent, since the tiles take theirs from the other model.
        auto monitorReadings = MonitorReadings{
            .snapshot = [] { return SystemMetricsSnapshot{}; },
            .topProcesses = [](std::size_t) { return std::nullopt; },
            .openApplications =
                [script = script] {
                    std::lock_guard lock(script->mutex);
                    return script->apps;
                },
        };
        auto* metrics =
            new TrayPanelViewModel(readings, PanelServices{widgets, *preferences, nullptr, clock});
        auto* monitor = new MonitorViewModel(monitorReadings, ProcessTerminator("novra", table), clock);
        // The context takes `*model` by reference and `purge` by copy, both as they are now. A
        // test that swaps either one must do so before show(), or the panel keeps using the
        // former.
        auto* panel = new TrayPanelView(
            metrics, monitor,
            PanelContext{*model, history, loc, purge, test::trashConfirmationMaker(*model, loc),
                         [this] { ++opened; }, [this] { ++quits; }});
        stage = std::make_unique<test::Stage>(panel, size, appearance, direction, 0);
        settle();
        return *panel;
    }
    // Valid only after show(), which puts a TrayPanelView on the stage; the cast itself checks
    // nothing.
    TrayPanelView& panel() { return *static_cast<TrayPanelView*>(stage->content()); }
    // Both models wait on the same clock, so two pending waits mean that each has sampled and is
    // waiting for its next turn. The events processed afterwards let the queued refresh reach the
    // widgets. A timeout in the assertion ends this helper only, not the test that called it.
    void settle() {
        ASSERT_TRUE(test::processEventsUntil([&] { return clock.pendingCount() >= 2; }));
        QApplication::processEvents();
    }
    // Finds a widget by its identifier among the descendants of the stage's root. The answer is
    // null when there is none or when it is not a T, which tests also use to show that a row is
    // absent.
    template <class T = QWidget>
    T* control(const QString& name) {
        return stage->root().findChild<T*>(name);
    }

    std::shared_ptr<PanelScript> script = std::make_shared<PanelScript>();
    std::shared_ptr<test::FakeProcessTable> table = std::make_shared<test::FakeProcessTable>();
    MemoryPreferenceStore settings;
    // Built from `settings`, which therefore has to be declared before it.
    LocalizationManager loc{settings};
    // Time stands still until a test advances it, so the number of sampling rounds does not depend
    // on how fast the machine is.
    ManualSamplingClock clock;
    // The memory card, where a test places one.
    std::function<QWidget*()> purge;
    int opened = 0;
    int quits = 0;
    // Declared last, so it would be destroyed before the clock and the localization that its panel
    // uses.
    std::unique_ptr<test::Stage> stage;
};

// The checks after hide() come without processing events: stopping has to happen within the hide
// itself, and it must leave no wait behind on the clock. Showing the same panel again must start
// both models anew.
TEST_F(TrayPanelViewTest, SamplesOnlyWhileShown) {
    TrayPanelView& view = show();
    EXPECT_TRUE(view.metrics().isRunning());
    EXPECT_TRUE(view.monitor().isRunning());
    stage->root().hide();
    EXPECT_FALSE(view.metrics().isRunning());
    EXPECT_FALSE(view.monitor().isRunning());
    EXPECT_EQ(clock.pendingCount(), 0u);
    stage->root().show();
    settle();
    EXPECT_TRUE(view.metrics().isRunning());
    EXPECT_TRUE(view.monitor().isRunning());
}

TEST_F(TrayPanelViewTest, TilesTakeTheirTintAndTheGPUTileComesWithAReading) {
    TrayPanelView& view = show();
    ASSERT_EQ(view.tiles().size(), 2u);
    EXPECT_EQ(view.tiles()[0]->objectName(), "panel.tile.cpu");
    EXPECT_EQ(view.tiles()[0]->tint(), TileTint::danger);
    EXPECT_EQ(view.tiles()[0]->valueText(), "95");
    EXPECT_EQ(view.tiles()[1]->tint(), TileTint::warning);  // 74.5 %
    EXPECT_EQ(view.tiles()[1]->valueText(), "75");
    EXPECT_EQ(view.tiles()[0]->accessibleDescription(), localizedText("%lld percent", {std::int64_t{95}}));
    {
        // The block gives the lock back before the clock moves, because the reading that the clock
        // sets off takes the same mutex.
        std::lock_guard lock(script->mutex);
        script->gpu = 0.1;
    }
    clock.advance(TrayPanelViewModel::kInterval);
    settle();
    ASSERT_EQ(view.tiles().size(), 3u);
    EXPECT_EQ(view.tiles()[2]->objectName(), "panel.tile.gpu");
    EXPECT_EQ(view.tiles()[2]->symbol(), "gpu");
    EXPECT_NE(view.tiles()[2]->symbol(), view.tiles()[0]->symbol());
    EXPECT_EQ(view.tiles()[2]->tint(), TileTint::primary);
    EXPECT_EQ(view.tiles()[2]->valueText(), "0");
    // The tile is narrower than the panel's 360 points, so 0.1 % of its bar would be less than
    // 0.36 points; the bar's minimum raises that to 3.
    EXPECT_DOUBLE_EQ(view.tiles()[2]->bar()->fillWidth(), 3.0);
}

TEST_F(TrayPanelViewTest, ListsTheFirstFiveApplicationsWithQuitOnlyWhereAllowed) {
    for (int index = 0; index < 8; ++index) {
        // Index 0 gives "A" with pid 100 and index 7 gives "H" with pid 107, so F, G and H lie
        // beyond the five rows.
        const std::string name(1, static_cast<char>('A' + index));
        script->apps.push_back({100 + index, "org.example." + name, name, false});
    }
    // B keeps its row but gets no Quit button, as its identifier is one that may not be quit. It
    // still counts towards the five.
    script->apps[1].applicationId = "com.apple.finder";
    show();
    for (const char* name : {"A", "B", "C", "D", "E"})
        EXPECT_NE(control(QString("panel.app.") + name), nullptr) << name;
    EXPECT_EQ(control("panel.app.F"), nullptr);
    EXPECT_NE(control("panel.quit.A"), nullptr);
    EXPECT_EQ(control("panel.quit.B"), nullptr);
    // The click only names the candidate for the confirmation; no quit is asked of the monitor
    // model until the sheet is confirmed.
    QTest::mouseClick(control<QAbstractButton>("panel.quit.A"), Qt::LeftButton);
    ASSERT_TRUE(panel().confirmations().quitCandidate().has_value());
    EXPECT_EQ(panel().confirmations().quitCandidate()->localizedName, "A");
}

// A tile is one element on the bus: its label, its rounded reading as value and description, and no
// children; a test driver that asks for identifiers finds the tile's identifier as its description.
TEST_F(TrayPanelViewTest, ATileIsReadAsOneElementWithItsReading) {
    TrayPanelView& view = show();
    QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(view.tiles()[1]);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->text(QAccessible::Name), "RAM");
    EXPECT_EQ(tile->text(QAccessible::Value), localizedText("%lld percent", {std::int64_t{75}}));
    EXPECT_EQ(tile->text(QAccessible::Description), tile->text(QAccessible::Value));
    EXPECT_EQ(tile->childCount(), 0);
    ASSERT_NE(tile->valueInterface(), nullptr);
    EXPECT_EQ(tile->valueInterface()->currentValue().toLongLong(), 75);
    EXPECT_EQ(tile->valueInterface()->maximumValue().toLongLong(), 100);
    // Set after the element was obtained: the same element must answer differently now, so the
    // variable is looked up at the time of the question and not when the element is made.
    test::ScopedEnvironment exposed("NOVRA_EXPOSE_IDENTIFIERS", "1");
    EXPECT_EQ(tile->text(QAccessible::Description), "panel.tile.ram");
}

// Quick Clean over a fixture home with one cache file (safe junk) and one Trash item; the readings run on
// a pool held busy until the test lets them go.
TEST_F(TrayPanelViewTest, QuickCleanShowsItsScanThenAsksAndReports) {
    // With a single worker, whatever the model submits queues behind the blocked task, which holds
    // the scan open long enough to look at it.
    DetachedWorkPool pool(1);
    // Declared after the pool and so destroyed before it. If an assertion ends the test early, the
    // abandoned promise makes the future ready, and the worker is not left waiting while the pool
    // is taken down.
    std::promise<void> release;
    pool.submit(TaskPriority::userInitiated, [gate = release.get_future().share()] { gate.wait(); });
    // Replaced before show(), which binds the panel to the model of that moment.
    model = makeModel(&pool);
    const std::string junk = tree.file(".cache/one.cache", {.size = 5000});
    trashItem("old.bin", 1000);
    show();
    auto* quick = control<QAbstractButton>("panel.quickClean");
    QWidget* scanning = control("panel.scanning");
    auto* toast = control<TextLabel>("panel.toast");
    ASSERT_NE(quick, nullptr);
    ASSERT_NE(scanning, nullptr);
    EXPECT_FALSE(scanning->isVisible());

    QTest::mouseClick(quick, Qt::LeftButton);
    EXPECT_TRUE(model->isPreparingQuickClean());
    // The model changes state within the click, but the panel queues its refresh; the button and
    // the scanning row follow only once events have run.
    QApplication::processEvents();
    EXPECT_FALSE(quick->isEnabled()) << "disabled while the Trash is read";
    EXPECT_TRUE(scanning->isVisible());
    EXPECT_EQ(scanning->accessibleName(), "Scanning");
    EXPECT_EQ(opened, 0) << "the quick clean runs here, not on the Clean screen";

    release.set_value();
    // The confirmation can appear only after the worker is free and the readings have come back to
    // this thread, so the test keeps processing events until then.
    ASSERT_TRUE(test::processEventsUntil([&] { return model->showEmptyTrashConfirmation(); }));
    QApplication::processEvents();
    EXPECT_FALSE(scanning->isVisible());
    auto* sheet = panel().findChild<DestructiveConfirmationSheet*>();
    ASSERT_NE(sheet, nullptr);
    // One cache file and one Trash item make the 2 items of the title.
    EXPECT_EQ(sheet->titleLabel()->text(), "Quick Clean: permanently delete 2 items?");

    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(model->isEmptyingTrash());
    QApplication::processEvents();
    EXPECT_FALSE(quick->isEnabled()) << "disabled while the Trash is emptied";
    // Deletion goes on after the confirming click returns, so the files and the toast are checked
    // only when the removal has ended.
    waitForRemoval();
    QApplication::processEvents();

    EXPECT_FALSE(std::filesystem::exists(junk));
    EXPECT_THAT(trashNames(), ::testing::IsEmpty());
    EXPECT_TRUE(quick->isEnabled());
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), *model->toast());
    EXPECT_TRUE(toast->text().startsWith("Trash emptied — "));
    // The pool is a local of this test, so the panel goes here while the pool still exists rather
    // than in TearDown.
    stage.reset();
}

// A Trash item that cannot be deleted (its pending history entry cannot be saved) gets its problem line
// in the danger colour under the toast.
TEST_F(TrayPanelViewTest, QuickCleanProblemsShowInTheDangerColour) {
    // The only item, so the run can report one problem at most and nothing else can succeed beside
    // it.
    trashItem("old.bin", 1000);
    show();
    model->startQuickClean();
    ASSERT_TRUE(test::processEventsUntil([&] { return model->showEmptyTrashConfirmation(); }));
    // The trigger refuses every new record whose outcome is 'pendingPermanent'. It is added once
    // the scan is over and before the run is confirmed, so the scan works normally and the failure
    // falls on the step that must record an item before deleting it.
    SqliteConnection(history->path(), SQLITE_OPEN_READWRITE)
        .execute(
            "CREATE TRIGGER no_pending BEFORE INSERT ON activity_record "
            "WHEN NEW.outcome = 'pendingPermanent' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    model->confirmQuickClean();
    waitForRemoval();
    QApplication::processEvents();

    ASSERT_EQ(model->trashProblems().size(), 1);
    const QString problem = model->trashProblems().front();
    EXPECT_TRUE(problem.startsWith("old.bin — ")) << problem.toStdString();
    TextLabel* line = nullptr;
    // The line is looked up by its text, which has to be exactly the one the model reports.
    for (auto* label : panel().findChildren<TextLabel*>())
        if (label->text() == problem) line = label;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    ASSERT_TRUE(line->look().tint.has_value());
    // Both colours are resolved for the same widget, so the comparison holds under whichever
    // palette it has.
    EXPECT_EQ(line->look().tint->resolve(line), Palette::danger(line));
    // The item must still be in the Trash: when its history entry cannot be saved, it is not
    // deleted.
    EXPECT_EQ(trashNames(), std::vector<std::string>{"old.bin"});
}

// Emptying from the Clean screen's Trash card while the panel is closed: the Clean screen asks, the hidden
// panel does not open a second sheet.
TEST_F(TrayPanelViewTest, AClosedPanelLeavesOtherConfirmationsToTheirScreens) {
    // Shown once and then hidden, so that the panel is fully built and has every chance to react
    // to the model; a panel never shown would prove less.
    show();
    stage->root().hide();
    trashItem("old.bin", 1000);
    prepareEmptyTrash();
    ASSERT_TRUE(model->showEmptyTrashConfirmation());
    QApplication::processEvents();
    EXPECT_EQ(panel().findChild<DestructiveConfirmationSheet*>(), nullptr);
    // Withdraws the question, so that the shared model has no open confirmation when the fixture
    // is taken down.
    model->cancelEmptyTrash();
}

// Rows show the icon their entry names; an entry without one shows the symbol.
TEST_F(TrayPanelViewTest, RowsShowTheApplicationsIcon) {
    const std::string picture = dir / "editor.png";
    // One plain colour, so a single pixel is enough to recognise the picture later, even if it has
    // been scaled.
    QImage green(24, 24, QImage::Format_ARGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString(picture)));
    // Three cases: a picture that exists, an entry without an icon, and a path whose file is
    // missing. The last two must both fall back to the symbol. The 0 before the path fills the
    // start ticks.
    script->apps = {{20, "org.example.Editor", "Editor", false, 0, picture},
                    {21, "org.example.Plain", "Plain", false},
                    {22, "org.example.Moved", "Moved", false, 0, dir / "gone.png"}};
    show();
    auto* editor = control<CockpitAppRow>("panel.app.Editor");
    auto* plain = control<CockpitAppRow>("panel.app.Plain");
    auto* moved = control<CockpitAppRow>("panel.app.Moved");
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(editor->showsApplicationIcon());
    EXPECT_FALSE(plain->showsApplicationIcon());
    EXPECT_FALSE(moved->showsApplicationIcon());
    // The middle pixel of the 24 by 24 picture, away from edges that scaling could blend.
    EXPECT_EQ(runningApplicationIcon(script->apps[0]).pixmap(24, 24).toImage().pixelColor(12, 12),
              QColor(Qt::green));
}

TEST_F(TrayPanelViewTest, TheFooterKeysOpenAndQuit) {
    show();
    // Qt delivers window shortcuts only in the active window, so the key presses below depend on
    // this.
    stage->root().activateWindow();
    QTest::keyClick(&panel(), Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(&panel(), Qt::Key_O, Qt::ControlModifier);
    QTest::mouseClick(control<QAbstractButton>("panel.footer.quit"), Qt::LeftButton);
    // Ctrl+Q and the click on the row make two, so the key and the button lead to the same action,
    // each exactly once.
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(opened, 1);
}

// Every name and text a screen reader could read out under `element`, itself included.
void collectReadTexts(QAccessibleInterface* element, QStringList& texts) {
    // An element may hand out a null child; the walk skips it and goes on with the next one.
    if (!element) return;
    texts << element->text(QAccessible::Name) << element->text(QAccessible::Value)
          << element->text(QAccessible::Description);
    for (int index = 0; index < element->childCount(); ++index)
        collectReadTexts(element->child(index), texts);
}

TEST_F(TrayPanelViewTest, TheFooterKeysAreTheButtonsKeyBindingsAndNotReadAsText) {
    show();
    struct FooterCase {
        const char* button;
        QKeySequence keys;
    };
    QStringList texts;
    collectReadTexts(QAccessible::queryAccessibleInterface(&panel()), texts);
    // Shows that the walk reached the footer. Without it, the checks that the keys are absent
    // would also pass on an empty list.
    EXPECT_TRUE(texts.contains("Open Novra"));
    for (const FooterCase& c : {FooterCase{"panel.footer.open", QKeySequence(Qt::CTRL | Qt::Key_O)},
                                FooterCase{"panel.footer.quit", QKeySequence(Qt::CTRL | Qt::Key_Q)}}) {
        // The native form is the one a person would see on this platform, and so the one that
        // would turn up in the texts if the key label were read out.
        const QString keys = c.keys.toString(QKeySequence::NativeText);
        EXPECT_FALSE(texts.contains(keys)) << c.button;
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(control<QAbstractButton>(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Accelerator), keys) << c.button;
        ASSERT_NE(button->actionInterface(), nullptr);
        const QString press = QAccessibleActionInterface::pressAction();
        EXPECT_EQ(button->actionInterface()->keyBindingsForAction(press), QStringList{keys}) << c.button;
    }
    // Pressing it through the screen reader quits as a click does.
    QAccessible::queryAccessibleInterface(control<QAbstractButton>("panel.footer.quit"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(quits, 1);
}

// Sends the event straight to the widget, so its handler has run when this returns and the result
// does not depend on where the real pointer is.
void sendHover(QWidget* widget, bool entering) {
    if (entering) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

TEST_F(TrayPanelViewTest, QuitButtonsAndFooterRowsAnswerHoverAndFocus) {
    // With reduced motion the highlight jumps to its target, so 0 and 1 can be checked right after
    // each event without waiting for the animation.
    test::ScopedEnvironment still("NOVRA_REDUCE_MOTION", "1");
    script->apps = {{20, "org.example.Editor", "Editor", false}};
    show();
    auto* row = control<CockpitAppRow>("panel.app.Editor");
    ASSERT_NE(row, nullptr);
    EXPECT_DOUBLE_EQ(row->quitOpacity(), 0.55);
    sendHover(row, true);
    EXPECT_DOUBLE_EQ(row->quitOpacity(), 1.0);
    sendHover(row, false);
    EXPECT_DOUBLE_EQ(row->quitOpacity(), 0.55);
    stage->root().activateWindow();
    row->quitButton()->setFocus(Qt::TabFocusReason);
    // Focus may arrive only after the window has become active, which takes events; hover needs no
    // such wait.
    ASSERT_TRUE(test::processEventsUntil([&] { return row->quitOpacity() == 1.0; }));

    auto* open = control("panel.footer.open");
    ASSERT_NE(open, nullptr);
    // The identifier belongs to the button inside; the highlight belongs to the row around it.
    auto* footer = qobject_cast<MenuActionRow*>(open->parentWidget());
    ASSERT_NE(footer, nullptr);
    EXPECT_DOUBLE_EQ(footer->highlight(), 0.0);
    sendHover(footer, true);
    EXPECT_DOUBLE_EQ(footer->highlight(), 1.0);
    footer->setEnabled(false);  // a disabled row shows no highlight, even under the pointer
    EXPECT_DOUBLE_EQ(footer->highlight(), 0.0);
    // No new enter event is sent: the row still remembers that the pointer is over it, and so gets
    // its highlight back when it is enabled.
    footer->setEnabled(true);
    EXPECT_DOUBLE_EQ(footer->highlight(), 1.0);
    sendHover(footer, false);
    EXPECT_DOUBLE_EQ(footer->highlight(), 0.0);
}

TEST_F(TrayPanelViewTest, RowsOfOpeningAndQuittingApplicationsMoveOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        // In the second round the first round's panel samples until show() replaces it, so the
        // list may only change under the lock.
        auto setApps = [&](std::vector<OpenAppInfo> apps) {
            std::lock_guard lock(script->mutex);
            script->apps = std::move(apps);
        };
        setApps({{20, "org.example.Editor", "Editor", false}});
        show();
        stage->root().activateWindow();

        // Files (no Quit button) and Mail (a Quit button drawn faded) open: both rows come up.
        setApps({{20, "org.example.Editor", "Editor", false},
                 {21, "com.apple.finder", "Files", false},
                 {22, "org.example.Mail", "Mail", false}});
        // Each attempt moves the clock on by one more interval, because a single step may come
        // before a model waits again, or may be too short for the model that lists the
        // applications.
        ASSERT_TRUE(test::processEventsUntil([&] {
            clock.advance(TrayPanelViewModel::kInterval);
            return control("panel.app.Mail") != nullptr;
        }));
        for (const char* name : {"panel.app.Files", "panel.app.Mail"}) {
            SCOPED_TRACE(name);
            auto* row = control<CockpitAppRow>(name);
            ASSERT_NE(row, nullptr);
            EXPECT_TRUE(row->isVisible());
            const MotionEffect* arriving = MotionEffect::of(row);
            // A row without an effect counts as standing still, so with reduced motion either no
            // effect or a finished one passes.
            EXPECT_EQ(arriving && arriving->isMoving(), !reduce);
        }
        auto* mail = control<CockpitAppRow>("panel.app.Mail");
        ASSERT_NE(mail->quitButton(), nullptr);
        // The arriving row's own effect must not change the resting opacity of the Quit button
        // inside it.
        EXPECT_DOUBLE_EQ(mail->quitOpacity(), 0.55);
        EXPECT_EQ(control("panel.app.Editor")->graphicsEffect(), nullptr);  // staying rows stand still
        if (!reduce)
            test::recordFrames(stage->root(),
                               QString::fromStdString(test::screenshotFolder() + "/motion/panel"),
                               QStringLiteral("row-arrives"));

        // Editor and Mail leave together and Files stays, so the change is a removal alone.
        setApps({{21, "com.apple.finder", "Files", false}});
        ASSERT_TRUE(test::processEventsUntil([&] {
            clock.advance(TrayPanelViewModel::kInterval);
            return control("panel.app.Editor") == nullptr;
        }));
        EXPECT_EQ(control("panel.app.Editor"), nullptr);
        // The row can no longer be found by its name, yet with motion allowed the stage must still
        // draw it moving away.
        EXPECT_EQ(test::drawsAMove(stage->root()), !reduce);
        if (!reduce)
            test::recordFrames(stage->root(),
                               QString::fromStdString(test::screenshotFolder() + "/motion/panel"),
                               QStringLiteral("row-leaves"));
    }
}

TEST_F(TrayPanelViewTest, TheFooterHighlightEasesInWhenMotionIsAllowed) {
    test::ScopedEnvironment moving("NOVRA_REDUCE_MOTION", std::nullopt);
    show();
    auto* footer = qobject_cast<MenuActionRow*>(control("panel.footer.quit")->parentWidget());
    ASSERT_NE(footer, nullptr);
    sendHover(footer, true);
    // Checked before any event runs, so the animation has had no chance to finish; the wait below
    // then requires it to end at exactly 1.
    EXPECT_LT(footer->highlight(), 1.0);  // not there at once
    ASSERT_TRUE(test::processEventsUntil([&] { return footer->highlight() == 1.0; }));
}

// A footer row's element reads its button only while the row holds it: a button gone first (or going
// with its row) leaves the row an element without children, not one that hands out the gone button.
TEST_F(TrayPanelViewTest, AFooterRowsElementNeverHandsOutAGoneButton) {
    test::AccessibilityReader reader;
    MenuActionRow row(QStringLiteral("Open Novra"), QStringLiteral("macwindow"),
                      QKeySequence(QStringLiteral("Ctrl+O")), QStringLiteral("panel.footer.test"));
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->childCount(), 1);
    EXPECT_EQ(element->child(0)->object(), row.button());

    // Deleting a child widget takes it out of its parent, so the row's own destructor will not
    // delete it a second time.
    delete row.button();
    EXPECT_EQ(element->childCount(), 0);
    EXPECT_EQ(element->child(0), nullptr);
    // The question is put with the row's own element, which is no child of it; the answer has to
    // come without touching the deleted button.
    EXPECT_EQ(element->indexOfChild(element), -1);
}

class TrayPanelPicturesTest : public TrayPanelViewTest,
                              public ::testing::WithParamInterface<std::tuple<AppLanguage, bool>> {};

// Checks the layout as well as saving pictures: first the panel as it opens, then with the toast
// of a finished quick clean. Parts are compared with the root's rectangle, so a text that grows
// too long in one language fails here.
TEST_P(TrayPanelPicturesTest, ThePanelShowsWhole) {
    const auto& [language, dark] = GetParam();
    applyLanguageBundle(language);
    script->apps = {{20, "org.example.Editor", "Editor", false},
                    {21, "com.apple.finder", "Files", false},
                    {22, "org.example.Mail", "Mail", false}};
    script->gpu = 37.0;
    test::AdminFixture admin;
    RecordingSettingsOpener opener;
    // Has to be set before show(), which copies it into the context; it gives the panel its memory
    // card and so makes the content taller.
    purge = [&] { return test::memoryPurgeControl(admin.services(), opener); };
    // The popup is a window of its own: it takes the desktop's palette, as the application does.
    struct AppPalette {
        // Taken when the object is made, before the palette changes below, and put back by the
        // destructor, also when an assertion ends the test early.
        QPalette original = QApplication::palette();
        ~AppPalette() { QApplication::setPalette(original); }
    } palette;
    QApplication::setPalette(Palette::qtPalette(dark ? Appearance::dark : Appearance::light));
    TrayPanelView& view =
        show({TrayPanelView::kWidth, 640}, language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight,
             dark ? Appearance::dark : Appearance::light);
    for (int index = 0; index < 3; ++index) {
        clock.advance(TrayPanelViewModel::kInterval);
        settle();
    }
    // As tall as the shell opens it on a screen with room: its size hint.
    stage->root().resize(TrayPanelView::kWidth, std::max(640, view.sizeHint().height()));
    QApplication::processEvents();
    // The language and the dark mark are part of the name, so the looks do not overwrite each
    // other's pictures.
    stage->save(std::string("panel-") + std::string(rawValue(language)) + (dark ? "-dark" : ""));
    for (QWidget* part : std::vector<QWidget*>{view.tiles()[0], view.tiles()[1], view.tiles()[2],
                                               control("panel.quickClean"), control("panel.quit.Editor")}) {
        ASSERT_NE(part, nullptr);
        // Moved into the root's coordinates first; a part's own geometry is relative to its parent
        // and would say nothing about being cut off.
        const QRect area(part->mapTo(&stage->root(), QPoint(0, 0)), part->size());
        EXPECT_TRUE(stage->root().rect().contains(area)) << part->objectName().toStdString() << " is cut";
    }
    // The Quick Clean section at the end of the scrolled content, with the toast of a quick clean that found
    // nothing to clean.
    model->startQuickClean();
    // With nothing to clean there is no confirmation to wait for, so the end of the preparation is
    // the sign that the result is in.
    ASSERT_TRUE(test::processEventsUntil([&] { return !model->isPreparingQuickClean(); }));
    QApplication::processEvents();
    ASSERT_TRUE(control("panel.toast")->isVisible());
    // Sized as the shell sizes it when it opens; a second pass once the new width has wrapped the texts.
    for (int pass = 0; pass < 2; ++pass) {
        stage->root().resize(TrayPanelView::kWidth, std::max(640, view.sizeHint().height()));
        QApplication::processEvents();
    }
    stage->save(std::string("panel-") + std::string(rawValue(language)) + (dark ? "-dark" : "") + "-end");
    // With three open applications the Quick Clean button, its warning and its result line show without
    // scrolling.
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // A maximum of 0 means that the whole content fits in the viewport.
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    for (const char* name : {"panel.quickClean", "panel.quickCleanNote", "panel.toast"}) {
        QWidget* part = control(name);
        ASSERT_NE(part, nullptr) << name;
        const QRect area(part->mapTo(&stage->root(), QPoint(0, 0)), part->size());
        EXPECT_TRUE(stage->root().rect().contains(area)) << name << " is below the fold";
    }
    auto* quick = control<GradientButtonStyle>("panel.quickClean");
    // Shrinking the label's font is allowed, cutting its text with an ellipsis is not.
    EXPECT_FALSE(quick->isElided()) << quick->shownText().toStdString();
    // Every tile's label is drawn whole, smaller where it must be.
    for (MenuMetricTile* tile : view.tiles()) {
        const auto* label = tile->findChild<CardLabel*>();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->drawnText(), label->shownText()) << tile->objectName().toStdString();
    }
}

// Each pair is a language and whether the look is dark. Arabic is the case that runs from right to
// left.
INSTANTIATE_TEST_SUITE_P(Looks, TrayPanelPicturesTest,
                         ::testing::Values(std::tuple{AppLanguage::en, false},
                                           std::tuple{AppLanguage::en, true},
                                           std::tuple{AppLanguage::ar, false},
                                           std::tuple{AppLanguage::de, false}));

}  // namespace
}  // namespace novra
