// The AI Data screen offscreen on a fixture catalog and home: the Home prompt, the idle page with a
// catalog that fails, the review with its locked rows and coverage, the confirmation's paragraphs, the move
// and the rescan, and pictures of each page.

#include "app/features/ai_data/ai_data_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>
#include <future>

#include "app/access/sandbox/sandbox_home_access.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/motion_probe.h"
#include "tests/support/moved_line_checks.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using AIDataPhase = AIDataViewModel::Phase;
using AIDataPage = AIDataView::Page;

// An entry's identifier in the model is the tool's id, a dot and the item's id, so "demo" and
// "cache" give "demo.cache", the form that selections and checkbox names use below. An item with
// "children" goes to the Trash file by file: moving demo.cache puts a.bin itself there. The
// "protected" item gets a locked row and no checkbox.
constexpr const char* kViewCatalog = R"({"version": 1, "tools": [
  {"id": "demo", "name": "Demo Chat", "symbol": "brain", "source": "fixture", "applicationIDs": ["com.example.demo"],
   "items": [
     {"id": "cache", "title": "Cache", "category": "cache", "path": "~/.demo/cache", "children": true},
     {"id": "history", "title": "Chats", "category": "history", "path": "~/.demo/history.jsonl"},
     {"id": "models", "title": "Models", "category": "models", "path": "~/.demo/models"},
     {"id": "settings", "title": "Settings", "category": "protected", "path": "~/.demo/settings.json"}
   ]},
  {"id": "cli", "name": "Terminal Helper", "symbol": "terminal", "source": "fixture",
   "items": [
     {"id": "logs", "title": "Logs", "category": "cache", "path": "~/.helper/logs", "children": true}
   ]}]})";

// Fixture that puts a real AIDataView on an offscreen stage over a temporary home. Tests change
// the switches and hooks below, call show() to build the screen from them, then drive it by clicks
// or through its model. A hook left unset leaves the screen to its own scan or move, which work on
// the fixture's files.
class AIDataViewTest : public test::MaintenanceFixture {
protected:
    // The base class goes first because it prepares the home that the files are written into, and
    // the language override is stored before the LocalizationManager is built on those settings.
    // The sizes are distinct enough to trace: demo.cache holds 8192 + 4096 = 12288 bytes, the
    // models 16384, the chats and the logs 4096 each.
    void SetUp() override {
        MaintenanceFixture::SetUp();
        settings.set(LocalizationManager::kOverrideKey, "en");
        loc = std::make_unique<LocalizationManager>(settings);
        tree.file(".demo/cache/a.bin", {.size = 8192});
        tree.file(".demo/cache/b.bin", {.size = 4096});
        tree.file(".demo/history.jsonl", {.size = 4096});
        tree.file(".demo/models/weights.gguf", {.size = 16384});
        tree.fileWithContent(".demo/settings.json", "{}");
        tree.file(".helper/logs/run.log", {.size = 4096});
    }
    // The stage goes first because its view keeps a reference to homeAccess. The language bundle
    // is put back to English since the picture tests switch it, and the next test would otherwise
    // start in their language.
    void TearDown() override {
        stage.reset();
        homeAccess.reset();
        applyLanguageBundle(AppLanguage::en);
        MaintenanceFixture::TearDown();
    }

    // Builds a new screen and replaces the one before it. The old stage is dropped first, because
    // its view still refers to the homeAccess that the next statement replaces. The hooks `scan`
    // and `move` are copied into the sources here, so a test has to assign them before calling
    // show().
    AIDataView& show(QSize size = QSize(1180, 820), Appearance appearance = Appearance::light,
                     Qt::LayoutDirection direction = Qt::LeftToRight) {
        stage.reset();
        homeAccess = std::make_unique<SandboxHomeAccess>(
            FolderGrantServices{*preferences, picker, scope, sandboxed}, [this] { return home; });
        AIDataSources sources;
        // This lambda and the next read the fixture when the model calls them, so a change to
        // catalogAvailable or running counts even after the screen is built. With the catalog
        // switched off the load throws, which is how the idle page comes to its error line.
        sources.loadCatalog = [this] {
            if (!catalogAvailable) throw AIDataCatalog::LoadError::notBundled();
            return AIDataCatalog::decode(kViewCatalog);
        };
        sources.runningApplicationIds = [this] { return running; };
        sources.scan = scan;
        sources.moveToTrash = move;
        auto* view = new AIDataView(AIDataViewContext{
            .services = ScreenServices{*preferences, widgets, sounds, runs},
            .loc = *loc,
            .homeAccess = *homeAccess,
            .history = history,
            .sources = sources,
        });
        stage = std::make_unique<test::Stage>(view, size, appearance, direction, 0);
        return *view;
    }
    // Valid only after show(), since the stage is null until then. The cast holds because show()
    // is what fills the stage, and it puts an AIDataView there.
    AIDataView& view() { return *static_cast<AIDataView*>(stage->content()); }

    // Finds a control by object name among those the current page shows. The pages of the stack
    // exist side by side, so the name alone could hit a widget on a hidden one. The result is null
    // when the name is absent, hidden or of another class, and tests use that to state that a row
    // is gone.
    template <class T = QWidget>
    T* control(const std::string& name) {
        for (T* widget : view().findChildren<T*>(QString::fromStdString(name)))
            if (widget->isVisibleTo(&view())) return widget;
        return nullptr;
    }

    // Takes the screen from the idle page to a finished review by the same click a user makes, so
    // the scan button has to be showing when this is called. A failed ASSERT leaves just this
    // helper, not the test that called it.
    void scanToReview() {
        auto* scan = control<QPushButton>("aidata.scanButton");
        ASSERT_NE(scan, nullptr);
        QTest::mouseClick(scan, Qt::LeftButton);
        ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == AIDataPage::results; }));
        // The rows of a new review show once their layout has shown them.
        ASSERT_TRUE(
            test::processEventsUntil([&] { return control("aidata.checkbox.demo.cache") != nullptr; }));
    }

    // Reduced motion is the default for these tests, so that labels and pages hold their final
    // state when they are checked. The motion test overrides the variable inside its own loop.
    test::ScopedEnvironment still{"NOVRA_REDUCE_MOTION", "1"};
    MemoryPreferenceStore settings;
    std::unique_ptr<LocalizationManager> loc;
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
    bool sandboxed = false;
    bool catalogAvailable = true;
    // Application identifiers reported as running. They are matched with a tool's applicationIDs,
    // so "com.example.demo" makes Demo Chat count as open, while Terminal Helper lists none in the
    // catalog.
    std::vector<std::string> running;
    decltype(AIDataSources::scan) scan;
    decltype(AIDataSources::moveToTrash) move;
    // Declared before the stage so that it is destroyed after it: members go in reverse order, and
    // the view inside the stage refers to this object.
    std::unique_ptr<SandboxHomeAccess> homeAccess;
    std::unique_ptr<test::Stage> stage;
};

// A change of page or of the selection is final at once for clicks and screen readers, whether or not it
// is drawn moving; with reduce motion nothing is drawn moving on the way.
TEST_F(AIDataViewTest, PageAndSelectionChangesAreFinalAtOnceAndMoveOnlyWithoutReduceMotion) {
    // Both modes run the same steps and expect the same final values. What differs is whether
    // something is drawn moving on the way, so those checks compare with !reduce.
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        // The scan runs until this gate opens, which keeps the scanning page up long enough to be
        // checked. The future is shared so that the hook can hold its own copy.
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = gate->get_future().share();
        // A shared_ptr built with a deleter runs it even for a null pointer, so this opens the
        // gate on each way out of the block, a failed ASSERT included. Without it the held scan
        // would wait forever. The check before set_value() is needed because a second set_value()
        // on the same promise throws.
        const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
            if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
        });
        scan = [this, opened](const std::vector<AIToolSpec>& tools, ScanControl control) {
            opened.wait();
            return scanAIToolData(tools, home, PathPolicy{{}, home, {}}, std::move(control));
        };
        show();
        auto* pages = view().findChild<QStackedWidget*>(QStringLiteral("aidata.pages"));
        ASSERT_NE(pages, nullptr);
        QWidget* idle = pages->currentWidget();

        QTest::mouseClick(control<QPushButton>("aidata.scanButton"), Qt::LeftButton);
        // Delivers the calls already queued and no more, in place of waiting for a condition. The
        // page must therefore be right at once, not after an animation has ended.
        test::runQueuedCalls();
        EXPECT_EQ(view().page(), AIDataPage::scanning);
        EXPECT_NE(pages->currentWidget(), idle);
        EXPECT_TRUE(pages->currentWidget()->isVisible());
        EXPECT_EQ(test::drawsAMove(view()), !reduce);

        gate->set_value();
        ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == AIDataPage::results; }));
        auto* summary = control<TickingLabel>("aidata.selectionSummary");
        ASSERT_NE(summary, nullptr);
        // The label has to stop counting before its text is stored, or `before` could be a figure
        // from the middle of the count.
        ASSERT_TRUE(test::processEventsUntil([&] { return !summary->isCounting(); }));
        const QString before = summary->text();
        // Adds the chats to the two caches that a scan ticks by itself, so the summary goes from 2
        // items to 3 and from 16384 to 12288 + 4096 + 4096 = 20480 bytes.
        view().model().setSelection({"demo.cache", "demo.history", "cli.logs"});
        test::runQueuedCalls();
        const QString after = QString::fromStdString(
            itemsAndBytesLine(static_cast<std::int64_t>(view().model().selectedEntries().size()),
                              view().model().selectedBytes(), AppLanguage::en));
        ASSERT_NE(after, before);
        // While the label counts, text() may still show a figure on the way, but finalText() and
        // the spoken name must already give the end value. A screen reader then doesn't read out a
        // passing number.
        EXPECT_EQ(summary->finalText(), after);
        EXPECT_EQ(test::spokenName(summary), after);
        EXPECT_EQ(summary->isCounting(), !reduce);
        ASSERT_TRUE(test::processEventsUntil([&] { return !summary->isCounting(); }));
        EXPECT_EQ(summary->text(), after);
    }
}

TEST_F(AIDataViewTest, WhileARemovalRunsNoNewScanCanReplaceItsListAndUnreadFoldersAreNamed) {
    // This gate holds the removal instead of the scan, so the controls can be checked while a run
    // is surely under way.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    // Whatever happens below, the held run is let go before the test ends.
    const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
    });
    // Runs the real scan on the fixture home and then adds one folder to those reported as
    // unreadable. No such folder has to exist, and the rest of the result stays as found.
    scan = [this](const std::vector<AIToolSpec>& tools, ScanControl control) {
        ScanResult<AIToolDataScan> found =
            scanAIToolData(tools, home, PathPolicy{{}, home, {}}, std::move(control));
        found.value.unreadableFolders.push_back(home + "/.helper/locked");
        return found;
    };
    move = [opened](const std::vector<Candidate>& candidates, std::shared_ptr<DeletionLogging> log,
                    std::stop_token stop, const RunProgressCallback& progress) {
        opened.wait();
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, progress);
    };
    show();
    scanToReview();
    EXPECT_TRUE(view().unreadableNotice()->isVisible());
    // The home folder is shortened to "~", and the path stands between the Unicode marks U+2066
    // and U+2069. They isolate it as left-to-right text, so its slashes and dots keep their order
    // inside a right-to-left sentence.
    EXPECT_EQ(view().unreadableNotice()->text(),
              QStringLiteral("Some folders could not be read: \u2066~/.helper/locked\u2069"));
    EXPECT_TRUE(view().newScanButton()->isEnabled());

    // Starts the move through the model, without opening the confirmation. The hook above then
    // waits at the gate before it touches a file.
    view().model().confirmMove();
    ASSERT_TRUE(test::processEventsUntil([&] { return !view().newScanButton()->isEnabled(); }));
    EXPECT_FALSE(view().selectAllButton()->isEnabled());
    EXPECT_FALSE(view().moveButton()->isEnabled());

    gate->set_value();
    // Review was the phase before the move as well, so the phase alone wouldn't show that the run
    // has ended. New Scan was just seen disabled, and its coming back does.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return view().model().phase() == AIDataPhase::review && view().newScanButton()->isEnabled();
    }));
    EXPECT_TRUE(view().selectAllButton()->isEnabled());
}

TEST_F(AIDataViewTest, TheProgressLineCountsTheRunWhileItGoesOnAndHidesAfterIt) {
    test::HeldRunProgress held;
    // Passes the run's progress callback through the holder, so that the loop below lets the run
    // go on one report at a time and no count goes by unseen.
    move = [hold = held.wrapper()](const std::vector<Candidate>& candidates,
                                   std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                   const RunProgressCallback& progress) {
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, hold(progress));
    };
    show();
    scanToReview();
    TextLabel* line = view().progressLine();
    ASSERT_EQ(line, view().findChild<TextLabel*>(QStringLiteral("aidata.progress")));
    EXPECT_FALSE(line->isVisibleTo(&view()));
    // The run counts candidates, not entries. An entry whose children go one by one gives a
    // candidate for each file, so the two ticked caches stand for a.bin, b.bin and run.log. At
    // least two are needed to see the number change.
    const auto total =
        static_cast<int>(AIDataViewModel::trashCandidates(view().model().selectedEntries()).size());
    ASSERT_GE(total, 2);

    view().model().confirmMove();
    // Waits for the exact sentence before releasing the next step: "1 of 3", then "2 of 3", then
    // "3 of 3". Releasing first could let the label pass a count before it is read.
    for (int done = 1; done <= total; ++done) {
        const QString shown = QStringLiteral("Moving items to the Trash… %1 of %2").arg(done).arg(total);
        ASSERT_TRUE(test::processEventsUntil([&] { return line->text() == shown; }))
            << line->text().toStdString();
        EXPECT_TRUE(line->isVisibleTo(&view()));
        held.releaseOne();
    }
    // The screen stays up with what was left, so the line is hidden by the screen, not with its page.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return view().model().phase() == AIDataPhase::review && view().newScanButton()->isEnabled() &&
               view().moveButton()->isVisibleTo(&view());
    }));
    // isHidden() asks about the line's own state, whereas isVisible() would also be false because
    // a parent is hidden.
    EXPECT_TRUE(line->isHidden());
}

TEST_F(AIDataViewTest, AMissingHomeGrantShowsThePromptWhateverThePhase) {
    // Set before show(), which hands it to SandboxHomeAccess. No folder is granted in this test,
    // so the Home prompt must take the place of the idle page.
    sandboxed = true;
    show();
    EXPECT_EQ(view().page(), AIDataPage::homePrompt);
    // The prompt has no scan button, so the scan is asked for through the model. Whatever phase
    // that leads to, the page must stay on the prompt until the home folder is granted.
    view().model().scan();
    QApplication::processEvents();
    EXPECT_EQ(view().page(), AIDataPage::homePrompt);
    EXPECT_NE(control("aidata.grantHome"), nullptr);
}

TEST_F(AIDataViewTest, ACatalogThatFailsShowsItsTextUnderTheScanButton) {
    catalogAvailable = false;
    show();
    EXPECT_EQ(view().page(), AIDataPage::idle);
    // The failing catalog mustn't show before the user asks for a scan. The line is already there
    // but hidden, and the click below brings it up while the page stays idle.
    EXPECT_FALSE(view().loadErrorLine()->isVisibleTo(&view()));
    QTest::mouseClick(control<QPushButton>("aidata.scanButton"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(view().page(), AIDataPage::idle);
    EXPECT_TRUE(view().loadErrorLine()->isVisibleTo(&view()));
    EXPECT_EQ(view().loadErrorLine()->text(), "The AI data catalog could not be loaded.");
}

TEST_F(AIDataViewTest, ReviewsLocksTheProtectedRowAndMovesTheSelectionThenShowsWhatIsLeft) {
    // Makes Demo Chat count as running, which adds the request to quit it to the confirmation
    // further down.
    running = {"com.example.demo"};
    show();
    scanToReview();

    // Only the caches are ticked; the protected file has a lock and no checkbox.
    auto* cache = control<QCheckBox>("aidata.checkbox.demo.cache");
    auto* chats = control<QCheckBox>("aidata.checkbox.demo.history");
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(chats, nullptr);
    EXPECT_TRUE(cache->isChecked());
    EXPECT_FALSE(chats->isChecked());
    EXPECT_TRUE(control<QCheckBox>("aidata.checkbox.cli.logs")->isChecked());
    // Each checkbox is named with its entry, its tool and its size, so two tools' "Logs" differ.
    EXPECT_EQ(control<QCheckBox>("aidata.checkbox.cli.logs")->accessibleName().toStdString(),
              "Logs of Terminal Helper, " + formatByteCount(4096));
    EXPECT_EQ(control<QCheckBox>("aidata.checkbox.demo.models")->accessibleName().toStdString(),
              "Models of Demo Chat, " + formatByteCount(16384));
    EXPECT_NE(control("aidata.protected.demo.settings"), nullptr);
    EXPECT_EQ(control("aidata.checkbox.demo.settings"), nullptr);
    EXPECT_NE(control("aidata.coverage"), nullptr);
    // The figures count entries, not files: demo.cache and cli.logs make 2 items although they
    // hold three files.
    EXPECT_THAT(view().cacheFigure()->text().toStdString(), ::testing::StartsWith("2 items · "));
    EXPECT_THAT(view().modelsFigure()->text().toStdString(), ::testing::StartsWith("1 item · "));
    EXPECT_EQ(view().selectAllButton()->text(), "Select All");

    // Select All reaches every tool; pressing it again clears the selection.
    QTest::mouseClick(view().selectAllButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(view().selectAllButton()->text(), "Deselect All");
    EXPECT_TRUE(chats->isChecked());
    // The second press leaves nothing ticked. It doesn't return to the caches that the scan had
    // chosen, and with an empty selection the Move button is off.
    QTest::mouseClick(view().selectAllButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(view().model().selection().empty());
    EXPECT_FALSE(view().moveButton()->isEnabled());

    // The cache of the demo app and its chats.
    QTest::mouseClick(cache, Qt::LeftButton);
    // `cache` and `chats` were looked up before the selection changed several times. Using them
    // here relies on a selection change updating the rows in place instead of building new ones.
    QTest::mouseClick(chats, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(view().model().selection(), (std::set<std::string>{"demo.cache", "demo.history"}));
    EXPECT_THAT(view().selectionSummary()->text().toStdString(), ::testing::StartsWith("2 items · "));

    QTest::mouseClick(view().moveButton(), Qt::LeftButton);
    QApplication::processEvents();
    DestructiveConfirmationSheet* sheet = view().confirmation();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Move 2 items to the Trash?");
    // The paragraphs are parted by blank lines. This selection has a history and a running tool
    // but no models, and gives three.
    EXPECT_EQ(sheet->messageLabel()->text().split("\n\n").size(), 3);
    EXPECT_TRUE(sheet->messageLabel()->text().contains("Quit Demo Chat before continuing"));
    EXPECT_EQ(sheet->confirmButton()->objectName(), "aidata.confirmMove");
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    // The phase was already review when the sheet opened, so the wait also asks for the chats to
    // be gone from disk. Otherwise it could end before the move had begun.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return view().model().phase() == AIDataPhase::review &&
               !std::filesystem::exists(home + "/.demo/history.jsonl");
    }));
    QApplication::processEvents();

    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/a.bin"));
    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/history.jsonl"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/settings.json"));
    EXPECT_TRUE(std::filesystem::exists(home + "/.demo/models/weights.gguf"));
    // The history gets one record for each file moved: a.bin, b.bin and history.jsonl. The
    // confirmation spoke of 2 items because it counts entries.
    EXPECT_EQ(records().size(), 3u);
    // The rescan lists what is left: no chats, the models, the settings; the cache folder is empty now.
    ASSERT_TRUE(test::processEventsUntil([&] { return control("aidata.checkbox.demo.models") != nullptr; }));
    // The rows are looked up by name again, since the rescan has replaced the list that `cache`
    // and `chats` came from.
    EXPECT_EQ(control("aidata.checkbox.demo.history"), nullptr);
    EXPECT_EQ(control("aidata.checkbox.demo.cache"), nullptr);
    EXPECT_NE(control("aidata.checkbox.demo.models"), nullptr);
    EXPECT_NE(control("aidata.protected.demo.settings"), nullptr);
}

// After a move the page the rescan opens says in one sentence what moved, counted in entries as the
// confirmation counted them, and what it freed, and what stayed when anything did: in the bar over what is
// left, or under the empty page's message when nothing is left; the keyboard stays on the page. The next
// scan takes the sentence away.
TEST_F(AIDataViewTest, AfterAMoveThePageSaysWhatMovedAndWhatStayedUntilTheNextScan) {
    // One move and what the page must say about it. Paths in `excluded` are relative to the home
    // folder, and an empty list also decides the name of the saved picture. `moved` is kept apart
    // from `selected` because an entry with a refused file doesn't count as moved and adds nothing
    // to the expected size.
    struct Case {
        const char* name;
        std::vector<std::string> excluded;  // exceptions added before the move
        std::set<std::string> selected;
        std::set<std::string> moved;  // the entries that go whole
        AIDataPage page;
        const char* identifier;  // of the line that says it
        const char* text;        // the sentence, with %1 for the size freed
        Tint tint;
    };
    // In the first case all four entries go, freeing 12288 + 4096 + 16384 + 4096 = 36864 bytes,
    // and the page is empty. In the second b.bin is an exception, so demo.cache counts as the 1
    // item refused, and the sentence gives just the 4096 bytes of the chats as freed.
    const Case cases[] = {
        {"every entry went",
         {},
         {"demo.cache", "demo.history", "demo.models", "cli.logs"},
         {"demo.cache", "demo.history", "demo.models", "cli.logs"},
         AIDataPage::empty,
         "aidata.empty.moved",
         "4 items moved to the Trash — %1 freed.",
         PaletteColor::success},
        {"a cache file was refused",
         {".demo/cache/b.bin"},
         {"demo.cache", "demo.history"},
         {"demo.history"},
         AIDataPage::results,
         "aidata.moved",
         "1 item moved to the Trash — %1 freed. 1 item refused by protection.",
         PaletteColor::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is left for an empty page only without the protected settings.
        std::filesystem::remove(home + "/.demo/settings.json");
        std::vector<std::string> excluded;
        for (const std::string& path : c.excluded) excluded.push_back(home + "/" + path);
        // Clears the exceptions of the case before, because the preferences outlast the screen.
        // This case's own are stored only after the scan, so the scan still lists the cache entry
        // with b.bin in it and the refusal comes from the move.
        preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({}));
        show();
        keepFocusWithin(&view());
        // The move below is made with the keyboard, and a widget gets keyboard focus only in an
        // active window.
        stage->root().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
        scanToReview();
        EXPECT_FALSE(view().movedLine()->isVisible());
        std::int64_t freed = 0;
        // Added up before the move, because the rescan afterwards replaces the entries. An entry
        // without a known size counts as 0.
        for (const AIDataEntry& entry : view().model().allEntries())
            if (c.moved.contains(entry.id)) freed += entry.sizeInBytes.value_or(0);
        preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList(excluded));

        view().model().setSelection(c.selected);
        QApplication::processEvents();
        // The sheet doesn't exist until the Move button is pressed, so the helper gets a function
        // that looks it up instead of a pointer. The macro ends the test if an ASSERT inside the
        // helper fails.
        ASSERT_NO_FATAL_FAILURE(
            test::moveWithTheKeyboard(*view().moveButton(), [&] { return view().confirmation(); }));
        ASSERT_TRUE(test::processEventsUntil([&] {
            return view().model().phase() == AIDataPhase::review && view().page() == c.page &&
                   view().movedLine()->isVisible();
        })) << static_cast<int>(view().page());

        stage->save(std::string("aidata-moved-") + (c.excluded.empty() ? "all" : "refused"));
        // movedLine() returns a different widget for each page, the one in the bar or the one on
        // the empty page. The object name proves that the right one is showing.
        InlineNotice* moved = view().movedLine();
        EXPECT_EQ(moved->objectName(), c.identifier);
        test::expectMovedLine(
            *moved,
            QString::fromUtf8(c.text).arg(QString::fromStdString(formatByteCount(freed))).toStdString(),
            c.tint, stage->root(), view());

        // A scan the user starts leaves the move behind.
        view().model().scan();
        // Review is also the phase of a scan that finds nothing, with the empty page showing, so
        // this wait suits both cases.
        ASSERT_TRUE(test::processEventsUntil([&] { return view().model().phase() == AIDataPhase::review; }));
        QApplication::processEvents();
        EXPECT_FALSE(view().movedLine()->isVisible());

        // The next case starts from the fixture home again.
        for (const auto& [path, size] : {std::pair{".demo/cache/a.bin", 8192u},
                                         {".demo/cache/b.bin", 4096u},
                                         {".demo/history.jsonl", 4096u},
                                         {".demo/models/weights.gguf", 16384u},
                                         {".helper/logs/run.log", 4096u}}) {
            // Files that the move left in place are kept as they are, and just the missing ones
            // are written again.
            if (!std::filesystem::exists(home + "/" + path)) tree.file(path, {.size = size});
        }
    }
}

// The review is done from the keyboard: Tab goes down the page (Select All, each row's checkbox, New
// Scan, Move) without stopping on the list's frame, and Ctrl+A in the list marks every entry that can go.
TEST_F(AIDataViewTest, TabFollowsThePageAndCtrlAMarksEveryEntryFromTheList) {
    show();
    scanToReview();
    QApplication::setActiveWindow(&stage->root());
    view().selectAllButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().selectAllButton()->hasFocus(); }));
    std::vector<std::string> visited;
    // Six presses, one for each stop expected after Select All: four checkboxes, New Scan and
    // Move. The locked settings row isn't among them.
    for (int step = 0; step < 6; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        visited.push_back(focus ? focus->objectName().toStdString() : "(none)");
    }
    EXPECT_THAT(visited, ElementsAre("aidata.checkbox.demo.cache", "aidata.checkbox.demo.history",
                                     "aidata.checkbox.demo.models", "aidata.checkbox.cli.logs",
                                     "aidata.newScan", "aidata.moveToTrash"));

    auto* chats = control<QCheckBox>("aidata.checkbox.demo.history");
    ASSERT_NE(chats, nullptr);
    // Entries come in catalog order, so index 1 is demo.history, right after demo.cache.
    EXPECT_EQ(chats->accessibleName().toStdString(),
              "Chats of Demo Chat, " + formatByteCount(*view().model().allEntries()[1].sizeInBytes));
    EXPECT_EQ(chats->accessibleDescription().toStdString(),
              "~/.demo/history.jsonl, " + formatByteCount(*view().model().allEntries()[1].sizeInBytes));
    chats->setFocus(Qt::TabFocusReason);
    // The keys go to a checkbox, not to the list, so the shortcut has to work while the focus is
    // on a row.
    QTest::keyClick(chats, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(view().model().selection(), view().model().selectableIDs());
    // Four of the five catalog items: the protected settings are not selectable and stay out even
    // when everything is marked.
    EXPECT_EQ(view().model().selection().size(), 4u);
    EXPECT_TRUE(chats->isChecked());
}

// Right to left, a tool's name stands beside its icon and a row's path under its title, at the right.
TEST_F(AIDataViewTest, RightToLeftTheToolNameStaysBesideItsIconAndPathsUnderTheirTitles) {
    show(QSize(1180, 820), Appearance::light, Qt::RightToLeft);
    scanToReview();
    TextLabel* name = nullptr;
    for (auto* label : view().findChildren<TextLabel*>())
        if (label->text() == "Demo Chat") name = label;
    ASSERT_NE(name, nullptr);
    auto* icon = name->parentWidget()->findChild<SymbolLabel*>();
    ASSERT_NE(icon, nullptr);
    // A name label stretched beyond the width its text needs could stand far from the icon even
    // with their edges touching.
    EXPECT_LE(name->width(), name->sizeHint().width());
    // In this direction the icon stands to the right of the name, so the gap runs from the name's
    // right edge to the icon's left. QRect::right() is left + width - 1: a name from 40 with width
    // 50 ends at 89, and an icon at 100 gives 11 for 10 free pixels.
    EXPECT_LE(icon->geometry().left() - name->geometry().right(), 12);

    TextLabel* path = nullptr;
    for (auto* label : view().findChildren<TextLabel*>())
        if (label->text() == "~/.demo/cache") path = label;
    ASSERT_NE(path, nullptr);
    // Qt mirrors AlignLeft and AlignRight in a right-to-left layout unless AlignAbsolute is set,
    // so both flags are needed for the path to be at the right. The mask leaves the vertical
    // alignment out of the comparison.
    EXPECT_EQ(path->alignment() & (Qt::AlignRight | Qt::AlignAbsolute), Qt::AlignRight | Qt::AlignAbsolute);
}

// The screen as a user meets it at both window sizes, in three languages, light and dark.
class AIDataPicturesTest : public AIDataViewTest,
                           public ::testing::WithParamInterface<std::tuple<QSize, AppLanguage, bool>> {};

// Walks one screen through idle, scanning, results and confirmation, saving a picture of each, and
// checks on the way that nothing important is cut off at this size and in this language.
TEST_P(AIDataPicturesTest, DrawsEachPage) {
    const auto& [size, language, dark] = GetParam();
    // SetUp() has already built an English LocalizationManager. It is replaced before show(),
    // because the view keeps a reference to the one it is given.
    settings.set(LocalizationManager::kOverrideKey, std::string(rawValue(language)));
    loc = std::make_unique<LocalizationManager>(settings);
    applyLanguageBundle(language);
    running = {"com.example.demo"};
    const std::string suffix = std::to_string(size.width()) + "x" + std::to_string(size.height()) + "-" +
                               std::string(rawValue(language)) + (dark ? "-dark" : "");
    // Holds the scan until the scanning page has been saved and measured. On so small a home it
    // could end before the picture is taken.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
    });
    scan = [this, opened](const std::vector<AIToolSpec>& tools, ScanControl control) {
        opened.wait();
        return scanAIToolData(tools, home, PathPolicy{{}, home, {}}, std::move(control));
    };
    show(size, dark ? Appearance::dark : Appearance::light,
         language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
    stage->save("aidata-idle-" + suffix);
    QTest::mouseClick(control<QPushButton>("aidata.scanButton"), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == AIDataPage::scanning; }));
    stage->save("aidata-scanning-" + suffix);
    // The scanning card says what goes on in one line.
    auto* scanning = control<ScanningCard>("aidata.scanning");
    ASSERT_NE(scanning, nullptr);
    TextLabel* line = scanning->textLabel();
    // Compares the width of the whole text on one line with the room inside the label. A text that
    // fits needs neither wrapping nor cutting.
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->contentsRect().width());
    gate->set_value();
    ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == AIDataPage::results; }));
    ASSERT_TRUE(test::processEventsUntil([&] { return control("aidata.checkbox.demo.cache") != nullptr; }));
    stage->save("aidata-results-" + suffix);
    // The button's rectangle is translated to the coordinates of the stage's root widget, so the
    // check finds a button that the small window pushes past its edge.
    const QRect area(view().moveButton()->mapTo(&stage->root(), QPoint(0, 0)), view().moveButton()->size());
    EXPECT_TRUE(stage->root().rect().contains(area));
    EXPECT_FALSE(view().moveButton()->isElided());
    // The Trash line is whole, and what will be removed shows: the first two rows are whole in the list.
    TextLabel* trashLine = view().bar()->trashNote()->textLabel();
    EXPECT_LE(QFontMetrics(trashLine->font()).horizontalAdvance(trashLine->text()),
              trashLine->contentsRect().width());
    auto* list = control<QScrollArea>("aidata.list.scroll");
    ASSERT_NE(list, nullptr);
    // The checkbox's parent is the whole row. Its rectangle is taken relative to the viewport, the
    // part of the list that can be seen without scrolling, and has to lie inside it completely.
    for (const char* row : {"aidata.checkbox.demo.cache", "aidata.checkbox.demo.history"}) {
        QWidget* entry = control(row)->parentWidget();
        const QRect place(entry->mapTo(list->viewport(), QPoint(0, 0)), entry->size());
        EXPECT_TRUE(list->viewport()->rect().contains(place)) << row;
    }
    view().model().setSelection({"demo.cache", "demo.history"});
    // Opens the sheet through the model, so the picture doesn't depend on a click. It is closed
    // again once saved, and nothing is moved.
    view().model().setShowConfirmation(true);
    QApplication::processEvents();
    ASSERT_NE(view().confirmation(), nullptr);
    test::saveScreenshot(*view().confirmation(), "aidata-confirm-" + suffix);
    view().model().setShowConfirmation(false);
}

// Two sizes, three languages and two appearances make 12 runs. The widths come to 672 and 1212, so
// a picture's name contains, for example, "672x600".
INSTANTIATE_TEST_SUITE_P(Windows, AIDataPicturesTest,
                         ::testing::Combine(::testing::Values(QSize(900 - 228, 600), QSize(1440 - 228, 900)),
                                            ::testing::Values(AppLanguage::en, AppLanguage::de,
                                                              AppLanguage::ar),
                                            ::testing::Bool()));

}  // namespace
}  // namespace novra
