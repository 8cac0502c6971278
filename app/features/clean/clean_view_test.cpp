// The Clean screen end to end on a fixture home, driving its real widgets: scan, review, deselect, move
// to the Trash, confirm; the Trash and the history afterwards; the same road without a history store;
// the start steps, the quick-clean request, the empty states, the confirmations and the review prompt.
// Pictures of the landing, the scan, the review and the result go to the build folder's screenshots/.

#include "app/features/clean/clean_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <sstream>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/features/clean/clean_executing_view.h"
#include "app/features/clean/clean_landing_view.h"
#include "app/features/clean/clean_result_view.h"
#include "app/features/clean/clean_review_view.h"
#include "app/features/clean/clean_scanning_view.h"
#include "app/features/clean/clean_view_test_fixture.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/hidden_protected_summary.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "tests/support/accessibility_reader.h"
#include "tests/support/motion_probe.h"
#include "tests/support/run_tool.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using CleanPhase = CleanViewModel::Phase;
using test::processEventsUntil;
using ::testing::HasSubstr;

class CleanViewTest : public test::CleanViewFixture {
protected:
    // Three caches (two kept selected, one to deselect), a protected cache and a partial download.
    void makeHome() {
        big = tree.file(".cache/Chromium Code Cache", {.size = 240'000});
        medium = tree.file(".cache/thumbnails.db", {.size = 120'000});
        small = tree.file(".cache/fonts.cache", {.size = 30'000});
        kept = tree.file(".cache/keep-me.cache", {.size = 50'000});
        partial = tree.file("Downloads/film.part", {.size = 400'000});
        preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({kept}));
    }

    // Waits for the review to open and to show what the scan found.
    void waitForReview() {
        ASSERT_TRUE(processEventsUntil([&] { return view().model().phase() == CleanPhase::review; }));
        if (view().review()) view().review()->refreshNow();
    }

    void clickControl(const char* name) {
        auto* button = control<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks the checkbox of the listed item at `path`.
    void clickCheckbox(const std::string& path) {
        CleanReviewView* review = view().review();
        ASSERT_NE(review, nullptr);
        const Candidate* item = nullptr;
        for (const Candidate& candidate : view().model().candidates())
            if (candidate.path == path) item = &candidate;
        ASSERT_NE(item, nullptr) << path;
        const int row = review->listModel()->rowOf(item->id);
        ASSERT_GE(row, 0) << path;
        QListView* list = review->listView();
        const QModelIndex index = review->listModel()->index(row);
        list->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = list->visualRect(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          review->rowDelegate()->checkboxRect(option, index).center());
    }

    // The original paths trash-list reports for the fixture home's Trash.
    std::set<std::string> trashListed() {
        const test::ToolRun list = test::runTool(
            {"/usr/bin/trash-list"},
            {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"},
            "");
        EXPECT_EQ(list.exitCode, 0) << list.output;
        std::set<std::string> paths;
        std::istringstream lines(list.output);
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 20) paths.insert(line.substr(20));  // "YYYY-MM-DD hh:mm:ss <path>"
        return paths;
    }

    // The size the scan measured for `path` (what the file takes on disk).
    std::int64_t measured(const std::string& path) {
        for (const Candidate& candidate : view().model().candidates())
            if (candidate.path == path) return candidate.sizeInBytes.value_or(-1);
        ADD_FAILURE() << "not found: " << path;
        return -1;
    }
    QString figure(std::int64_t count, std::int64_t bytes) {
        return QString::fromStdString(std::to_string(count) + (count == 1 ? " item · " : " items · ") +
                                      byteCountInSentence(bytes));
    }

    std::string big, medium, small, kept, partial;
};

TEST_F(CleanViewTest, ScanReviewDeselectAndMoveToTheTrash) {
    ASSERT_EQ(::access("/usr/bin/trash-list", X_OK), 0) << "trash-list is missing (Debian package trash-cli)";
    makeHome();
    gate->close();
    CleanView& clean = show(history);
    ASSERT_NE(clean.landing(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !dashboard->isLoadingSnapshot(); }));
    stage->save("clean-landing");

    clickControl("clean.scanButton");
    ASSERT_EQ(clean.model().phase(), CleanPhase::scanning);
    ASSERT_TRUE(processEventsUntil([&] { return !clean.model().candidates().empty(); }));
    ASSERT_NE(clean.review(), nullptr);
    EXPECT_TRUE(clean.review()->scanningCard()->isVisible());
    EXPECT_FALSE(control<QPushButton>("clean.moveToTrash")->isEnabled()) << "no move while scanning";
    stage->save("clean-scan");

    gate->release();
    waitForReview();

    // The safe findings are preselected: not the moderate download, not the protected cache.
    EXPECT_EQ(selectedPaths(), (std::set<std::string>{big, medium, small}));
    // The category summary: one card per category with what was found and what is selected.
    ASSERT_NE(control("clean.categorySummary"), nullptr);
    const auto cardValues = [&](const char* category) {
        QStringList values;
        for (auto* label :
             view().findChild<QWidget*>(QString("clean.categoryCard.") + category)->findChildren<QLabel*>())
            values << label->text();
        return values;
    };
    const QString caches = figure(3, measured(big) + measured(medium) + measured(small));
    EXPECT_EQ(cardValues("test.caches"),
              QStringList({"Application caches", "Items found", caches, "Selected", caches}));
    EXPECT_EQ(cardValues("test.partials"),
              QStringList({"Partial downloads", "Items found", figure(1, measured(partial)), "Selected",
                           figure(0, 0)}));
    EXPECT_EQ(control<HiddenProtectedSummary>("clean.hiddenProtectedSummary")->text().toStdString(),
              "1 item protected — hidden from this list");
    stage->save("clean-review");

    // Deselect one cache in its category's list.
    clickControl("clean.review.test.caches");
    ASSERT_NE(control("clean.list"), nullptr);
    clickCheckbox(small);
    EXPECT_EQ(selectedPaths(), (std::set<std::string>{big, medium}));
    clean.review()->refreshNow();
    const std::int64_t movedBytes = measured(big) + measured(medium);
    EXPECT_EQ(control<QLabel>("clean.selectionSummary")->text(), figure(2, movedBytes));
    stage->save("clean-review-paths");

    clickControl("clean.moveToTrash");
    DestructiveConfirmationSheet* sheet = clean.moveConfirmation();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text().toStdString(), "Move 2 items to the Trash?");
    auto* confirm = sheet->findChild<QPushButton*>("clean.confirmMove");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text().toStdString(),
              "Move to Trash (2 items, " + byteCountInSentence(movedBytes) + ")");
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(
        processEventsUntil([&] { return clean.model().phase() == CleanPhase::done && !runs.isBusy(); }));
    EXPECT_EQ(clean.moveConfirmation(), nullptr);

    // The selected items are in the Trash, restorable where they came from; the rest is untouched.
    EXPECT_EQ(trashListed(), (std::set<std::string>{big, medium}));
    for (const std::string& untouched : {small, kept, partial})
        EXPECT_TRUE(std::filesystem::exists(untouched)) << untouched;
    // One record for each, under one session.
    const std::vector<ActivityRecordSnapshot> entries = records();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].sessionID, entries[1].sessionID);
    EXPECT_EQ((std::set<std::string>{entries[0].path, entries[1].path}),
              (std::set<std::string>{big, medium}));
    for (const auto& entry : entries) EXPECT_EQ(entry.outcome, "trashed");

    // The result: the freed bytes are the moved items' sizes.
    ASSERT_NE(clean.result(), nullptr);
    EXPECT_EQ(clean.result()->hero()->bytes(), movedBytes);
    EXPECT_EQ(clean.result()->headline()->text().toStdString(), "2 items processed");
    EXPECT_EQ(clean.noticeText(), QString());
    stage->save("clean-result");
}

TEST_F(CleanViewTest, WithoutAHistoryStoreNothingIsRemoved) {
    makeHome();
    CleanView& clean = show(nullptr);
    clickControl("clean.scanButton");
    waitForReview();
    clickControl("clean.reviewAll");
    clickCheckbox(small);
    clickControl("clean.moveToTrash");
    ASSERT_NE(clean.moveConfirmation(), nullptr);
    QTest::mouseClick(clean.moveConfirmation()->findChild<QPushButton*>("clean.confirmMove"), Qt::LeftButton);
    QCoreApplication::processEvents();

    EXPECT_EQ(clean.model().phase(), CleanPhase::review);
    for (const std::string& path : {big, medium, small, kept, partial})
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_THAT(trashNames(), ::testing::IsEmpty());
    EXPECT_THAT(records(), ::testing::IsEmpty());
    EXPECT_EQ(clean.noticeText().toStdString(), "History unavailable; nothing was removed, for safety.");
    EXPECT_TRUE(clean.notice()->isVisible());
    stage->save("clean-review-no-history");
}

TEST_F(CleanViewTest, AScanStoppedEarlySaysItsReviewIsPartial) {
    makeHome();
    gate->close();
    CleanView& clean = show(history);
    clickControl("clean.scanButton");
    ASSERT_TRUE(processEventsUntil([&] { return !clean.model().candidates().empty(); }));
    ASSERT_NE(clean.review(), nullptr);
    EXPECT_FALSE(clean.review()->partialScanNotice()->isVisibleTo(&clean)) << "not while scanning";
    QTest::mouseClick(clean.review()->scanningCard()->stopButton(), Qt::LeftButton);
    waitForReview();
    gate->release();

    ASSERT_NE(clean.review(), nullptr);
    EXPECT_TRUE(clean.review()->partialScanNotice()->isVisibleTo(&clean));
    QStringList texts;
    for (const QLabel* label : clean.review()->partialScanNotice()->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    EXPECT_EQ(texts, QStringList{"You stopped the scan early, so this review lists only what it had found."});
    stage->save("clean-review-partial");
}

// With the keyboard alone: the focus follows the work from the scan button to Stop, and from Stop to
// the review when the scan ends, never to whatever comes next in the window.
TEST_F(CleanViewTest, TheFocusFollowsTheScanFromItsButtonToStopAndToTheReview) {
    makeHome();
    gate->close();
    CleanView& clean = show(history);
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    auto* scan = control<QAbstractButton>("clean.scanButton");
    ASSERT_NE(scan, nullptr);
    scan->setFocus();
    QTest::keyClick(scan, Qt::Key_Space);
    ASSERT_EQ(clean.model().phase(), CleanPhase::scanning);
    ASSERT_TRUE(processEventsUntil([&] { return !clean.model().candidates().empty(); }));
    ASSERT_NE(clean.review(), nullptr);
    QWidget* stop = clean.review()->scanningCard()->stopButton();
    EXPECT_EQ(QApplication::focusWidget(), stop);

    QTest::keyClick(stop, Qt::Key_Space);
    waitForReview();
    gate->release();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(clean.review()->isAncestorOf(focus) && focus->isVisible())
        << "focus is on " << focus->metaObject()->className() << " " << focus->objectName().toStdString();
}

// A phase change cross-fades the page along the phase spring; with reduce motion the new page simply
// stands. Either way the new page is the one shown at once.
TEST_F(CleanViewTest, APhaseChangeCrossFadesOnlyWithoutReduceMotion) {
    makeHome();
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        gate->close();
        CleanView& clean = show(history);
        ASSERT_TRUE(processEventsUntil([&] { return !test::drawsAMove(clean); }));
        ASSERT_NE(clean.landing(), nullptr);
        control<QAbstractButton>("clean.scanButton")->click();
        ASSERT_EQ(clean.model().phase(), CleanPhase::scanning);
        ASSERT_TRUE(processEventsUntil([&] { return clean.review() != nullptr; }));
        EXPECT_TRUE(clean.review()->isVisible());
        EXPECT_EQ(test::drawsAMove(clean), !reduce);
        if (!reduce)
            test::recordFrames(clean, QString::fromStdString(test::screenshotFolder() + "/motion/clean"),
                               QStringLiteral("landing-to-scan"));
        gate->release();
        waitForReview();
    }
}

TEST_F(CleanViewTest, StopShowsWhatTheRunMovedBeforeItStopped) {
    std::vector<CleanScanner::Event> events;
    for (int i = 0; i < 40; ++i) {
        const std::string path = tree.file(".cache/item" + std::to_string(i) + ".cache", {.size = 2000});
        events.push_back(CleanScanner::Event::candidate(
            test::makeCandidate({.path = path, .size = 4096, .category = "test.caches"})));
    }
    scannedEvents = events;
    CleanView& clean = show(history);
    clickControl("clean.scanButton");
    waitForReview();
    clickControl("clean.moveToTrash");
    ASSERT_NE(clean.moveConfirmation(), nullptr);
    // Stop as soon as the first item is reported handled: the run goes on to the end of its current item.
    QObject::connect(&clean.model(), &CleanViewModel::changed, &clean, [&] {
        if (clean.model().phase() == CleanPhase::executing && clean.model().executedCount() >= 1 &&
            clean.executing())
            QTest::mouseClick(clean.executing()->stopButton(), Qt::LeftButton);
    });
    QTest::mouseClick(clean.moveConfirmation()->findChild<QPushButton*>("clean.confirmMove"), Qt::LeftButton);
    ASSERT_TRUE(
        processEventsUntil([&] { return clean.model().phase() == CleanPhase::done && !runs.isBusy(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !clean.model().results().empty(); }));
    QCoreApplication::processEvents();

    // The page shows what the history holds, to the item and the byte.
    const std::vector<ActivityRecordSnapshot> entries = records();
    ASSERT_FALSE(entries.empty());
    std::int64_t recordedBytes = 0;
    for (const ActivityRecordSnapshot& entry : entries) recordedBytes += entry.sizeInBytes.value_or(0);
    ASSERT_NE(clean.result(), nullptr);
    const CleanRunSummary& shown = clean.result()->summary();
    EXPECT_EQ(shown.processed, std::int64_t(entries.size()));
    EXPECT_EQ(shown.moved, (CleanRunTally{.count = std::int64_t(entries.size()), .bytes = recordedBytes}));
    EXPECT_EQ(clean.result()->hero()->bytes(), recordedBytes);
    EXPECT_EQ(clean.result()->stoppedLine() != nullptr, entries.size() < events.size());
    stage->save("clean-result-stopped");
}

TEST_F(CleanViewTest, TheAutomaticScanStartsOnceAndARequestedQuickCleanComesFirst) {
    makeHome();
    CleanView& clean = show(history, /*autoStart=*/true);
    EXPECT_TRUE(clean.didAutoStart());
    ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
    // Leaving and coming back to the same view starts nothing more.
    clean.hide();
    clean.show();
    EXPECT_EQ(clean.model().phase(), CleanPhase::review);
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), SystemSound::started), 1);

    // A quick clean asked for before the screen showed: the flag goes down, the quick clean starts, the
    // automatic scan does not.
    stage.reset();
    model->setQuickCleanRequested(true);
    CleanView& second = show(history, /*autoStart=*/true);
    EXPECT_FALSE(model->quickCleanRequested());
    EXPECT_TRUE(second.model().isQuickCleanFlow());
    EXPECT_FALSE(second.didAutoStart());
    // Its confirmation counts the junk and the Trash: here the three caches and nothing in the Trash.
    ASSERT_TRUE(processEventsUntil([&] { return second.quickCleanConfirmation() != nullptr; }));
    EXPECT_EQ(second.quickCleanConfirmation()->titleLabel()->text().toStdString(),
              "Quick Clean: permanently delete 3 items?");
    // The message tells the count apart: nothing already in the Trash, the three caches moved there first.
    EXPECT_THAT(second.quickCleanConfirmation()->messageLabel()->text().toStdString(),
                HasSubstr("Already in the Trash: 0 items, " + byteCountInSentence(0) +
                          ". Safe caches and logs moved there first: 3 items, " +
                          byteCountInSentence(second.model().pendingScopeBytes()) + "."));
    QTest::mouseClick(second.quickCleanConfirmation()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(second.quickCleanConfirmation(), nullptr);
    EXPECT_FALSE(second.model().isQuickCleanFlow());

    // Asked for while the review shows: it starts at once.
    model->setQuickCleanRequested(true);
    EXPECT_FALSE(model->quickCleanRequested());
    EXPECT_TRUE(second.model().isQuickCleanFlow());
    EXPECT_EQ(second.model().phase(), CleanPhase::scanning);
}

TEST_F(CleanViewTest, ThePreviewLinkStartsAScanFromTheLanding) {
    CleanView& clean = show(history);
    EXPECT_EQ(clean.model().phase(), CleanPhase::idle);
    clean.setAutoStartScan(true);
    EXPECT_EQ(clean.model().phase(), CleanPhase::scanning);
    EXPECT_FALSE(clean.didAutoStart()) << "the link does not count as the automatic first scan";
}

TEST_F(CleanViewTest, AReviewWithNothingListedShowsItsEmptyState) {
    struct Case {
        const char* name;
        CleanScanner::Event event;
        const char* title;
        const char* message;
        bool hiddenLine;
    };
    const Case cases[] = {
        {"only protected findings",
         CleanScanner::Event::candidate(
             test::makeCandidate({.path = home + "/.cache/keep-me.cache",
                                  .size = 50'000,
                                  .category = "test.caches",
                                  .protectionReason = std::string("exceção do usuário")})),
         "Nothing to clean",
         "Your computer is all caught up — no safe leftovers were found in the categories checked.", true},
        {"an unreadable place", CleanScanner::Event::inaccessibleRoot(home + "/.cache"),
         "Some areas couldn’t be read",
         "The system denied access to 1 item. A full scan needs read access for your account.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scannedEvents = std::vector<CleanScanner::Event>{c.event};
        CleanView& clean = show(history);
        clean.model().startScan();
        ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
        ASSERT_EQ(clean.page(), CleanView::Page::empty);
        ASSERT_NE(clean.emptyState(), nullptr);
        EXPECT_EQ(clean.emptyState()->titleLabel()->text().toStdString(), c.title);
        EXPECT_EQ(clean.emptyState()->messageLabel()->text().toStdString(), c.message);
        auto* hidden = clean.emptyState()->findChild<HiddenProtectedSummary*>();
        EXPECT_EQ(hidden != nullptr, c.hiddenLine);
        if (hidden) {
            EXPECT_EQ(hidden->text().toStdString(), "1 item protected — hidden from this list");
        }
        ASSERT_NE(control("clean.newScan"), nullptr);
        if (c.hiddenLine) stage->save("clean-empty");
    }
}

// A folder of a rule that lists but cannot be measured is told as unreadable, as a rule's unreadable folder
// is.
TEST_F(CleanViewTest, AFolderThatCouldNotBeMeasuredIsToldAsUnreadable) {
    const std::string cache = home + "/.cache/fonts.cache";
    const std::string locked = home + "/.cache/locked";
    scannedEvents = std::vector<CleanScanner::Event>{
        CleanScanner::Event::candidate(
            test::makeCandidate({.path = cache, .size = 30'000, .category = "test.caches"})),
        CleanScanner::Event::candidate(
            test::makeCandidate({.path = locked, .size = std::nullopt, .category = "test.caches"})),
    };
    CleanView& clean = show(history);
    clean.model().startScan();
    waitForReview();
    ASSERT_NE(clean.review(), nullptr);
    EXPECT_EQ(clean.model().inaccessibleRoots(), std::vector<std::string>{locked});
    ASSERT_TRUE(clean.review()->unreadableNotice()->isVisibleTo(&clean));
    QStringList texts;
    for (const QLabel* label : clean.review()->unreadableNotice()->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    EXPECT_EQ(texts,
              QStringList({"Some areas couldn’t be read",
                           "The system denied access to 1 item. A full scan needs read access for your "
                           "account."}));
}

// Leaving the screen and coming back shows the review as it was; its New Scan button finds what came since.
TEST_F(CleanViewTest, AReviewCanAlwaysStartANewScan) {
    makeHome();
    CleanView& clean = show(history);
    clickControl("clean.scanButton");
    waitForReview();
    const std::string later = tree.file(".cache/arrived-later.cache", {.size = 70'000});
    clean.hide();
    clean.show();
    const auto listed = [&](const std::string& path) {
        const auto& found = clean.model().candidates();
        return std::any_of(found.begin(), found.end(), [&](const Candidate& c) { return c.path == path; });
    };
    ASSERT_NE(clean.review(), nullptr);
    EXPECT_FALSE(listed(later)) << "not before a new scan";

    ASSERT_NE(clean.reviewNewScanButton(), nullptr);
    EXPECT_EQ(clean.reviewNewScanButton()->text().toStdString(), "New Scan");
    ASSERT_TRUE(processEventsUntil([&] { return clean.reviewNewScanButton()->isVisible(); }));
    clickControl("clean.review.newScan");
    EXPECT_EQ(clean.model().phase(), CleanPhase::scanning);
    EXPECT_FALSE(clean.reviewNewScanButton()->isVisible()) << "not while scanning";
    waitForReview();
    EXPECT_TRUE(listed(later));
    ASSERT_TRUE(processEventsUntil([&] { return clean.reviewNewScanButton()->isVisible(); }));
    EXPECT_TRUE(clean.reviewNewScanButton()->isEnabled());
}

// A screen reader that answers every event, and reads again each element it met, follows the whole road
// (scan, every path, move, a new scan, every path again) while pages are rebuilt and rows replaced: each
// element it still reaches stands for a part of the screen that is there, and none outlives the screen.
TEST_F(CleanViewTest, AScreenReaderFollowsTheWholeRoadAndNoRowOutlivesTheScreen) {
    makeHome();
    test::AccessibilityReader reader;
    CleanView& clean = show(history);
    const auto readList = [&] {
        auto* list = control<QListView>("clean.list");
        ASSERT_NE(list, nullptr);
        test::AccessibilityReader::readAll(QAccessible::queryAccessibleInterface(list));
    };
    clickControl("clean.scanButton");
    waitForReview();
    clickControl("clean.reviewAll");
    readList();
    clickControl("clean.moveToTrash");
    ASSERT_NE(clean.moveConfirmation(), nullptr);
    QTest::mouseClick(clean.moveConfirmation()->findChild<QPushButton*>("clean.confirmMove"), Qt::LeftButton);
    ASSERT_TRUE(
        processEventsUntil([&] { return clean.model().phase() == CleanPhase::done && !runs.isBusy(); }));
    tree.file(".cache/arrived-later.cache", {.size = 70'000});
    clickControl("clean.newScan");
    waitForReview();
    clickControl("clean.reviewAll");
    readList();
    ASSERT_FALSE(test::AccessibilityReader::rows().empty());

    for (QAccessible::Id id : test::AccessibilityReader::rowsStillKnown()) {
        QAccessibleInterface* row = QAccessible::accessibleInterface(id);
        QAccessibleInterface* list = row->parent();
        ASSERT_NE(list, nullptr) << "a row element the cache holds belongs to a list that is there";
        EXPECT_EQ(list->child(list->indexOfChild(row)), row);
    }
    stage.reset();
    EXPECT_TRUE(test::AccessibilityReader::rowsStillKnown().empty()) << "no row element outlives the screen";
}

TEST_F(CleanViewTest, ConfirmationsFollowTheModelAndCloseWhenTheScreenGoes) {
    makeHome();
    CleanView& clean = show(history);
    clean.model().startScan();
    waitForReview();

    // Cancel only closes the move dialog: what it was about stays until the next request.
    clickControl("clean.moveToTrash");
    ASSERT_NE(clean.moveConfirmation(), nullptr);
    EXPECT_EQ(clean.moveConfirmation()->titleLabel()->text().toStdString(), "Move 3 items to the Trash?");
    QTest::mouseClick(clean.moveConfirmation()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(clean.moveConfirmation(), nullptr);
    EXPECT_FALSE(clean.model().showConfirmation());
    EXPECT_EQ(clean.model().pendingTrashScope(), std::optional(CleanTrashScope::allSelected()));

    // Leaving the screen closes an open confirmation and forgets its scope.
    clickControl("clean.moveToTrash");
    ASSERT_NE(clean.moveConfirmation(), nullptr);
    clean.hide();
    EXPECT_EQ(clean.moveConfirmation(), nullptr);
    EXPECT_FALSE(clean.model().pendingTrashScope().has_value());
    for (const std::string& path : {big, medium, small}) EXPECT_TRUE(std::filesystem::exists(path)) << path;

    // The Trash confirmation of the shared model is presented here too.
    clean.show();
    trashItem("old.txt", 4000);
    prepareEmptyTrash();
    ASSERT_NE(clean.trashConfirmation(), nullptr);
    EXPECT_TRUE(clean.trashConfirmation()->isVisible());
    clean.hide();
    ASSERT_TRUE(processEventsUntil([&] { return clean.trashConfirmation() == nullptr; }));
    EXPECT_EQ(trashNames(), std::vector<std::string>{"old.txt"});

    // Hidden, the screen leaves the question to whoever asked it (the tray panel).
    prepareEmptyTrash();
    EXPECT_EQ(clean.trashConfirmation(), nullptr);
}

// From the keyboard: the Trash card's "Empty" opens its question; Escape (or Cancel) puts the keyboard back
// on "Empty", where it came from, though the button hid behind a spinner while the Trash was read.
TEST_F(CleanViewTest, CancellingTheEmptyTrashQuestionGivesTheKeyboardBackToEmpty) {
    trashItem("old.txt", 4000);
    CleanView& clean = show(history);
    keepFocusWithin(&clean);
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    ASSERT_TRUE(processEventsUntil([&] {
        auto* button = control<QAbstractButton>("systemTasks.emptyTrash");
        return button && button->isEnabled() && !model->isPreparingTrash();
    }));
    auto* empty = control<QAbstractButton>("systemTasks.emptyTrash");

    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        stage->root().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
        empty->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), empty);
        QTest::keyClick(empty, Qt::Key_Space);
        ASSERT_TRUE(processEventsUntil([&] { return clean.trashConfirmation() != nullptr; }));
        DestructiveConfirmationSheet* sheet = clean.trashConfirmation();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        if (escape) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else {
            QTest::keyClick(sheet->cancelButton(), Qt::Key_Space);
        }
        ASSERT_TRUE(processEventsUntil([&] { return clean.trashConfirmation() == nullptr; }));
        // The main window's focus, which it gives back when it is active again.
        const auto focus = [&] { return stage->root().focusWidget(); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return focus() == empty; }, 1000))
            << "focus is on " << (focus() ? focus()->objectName().toStdString() : "nothing");
    }
    EXPECT_EQ(trashNames(), std::vector<std::string>{"old.txt"});
}

TEST_F(CleanViewTest, OnlyACleanupThatFreedSpaceCountsForTheReviewPrompt) {
    using Review = RequestsReviewAfterSuccess;
    const auto due = [&] {
        preferences->set(Review::kFirstUseAtKey, 1.0);
        preferences->set(Review::kSuccessCountKey, std::int64_t(5));
        preferences->remove(Review::kLastAskedVersionKey);
    };
    // Items gone before the run free nothing: no request.
    makeHome();
    preferences->set(UserWhitelistStore::preferenceKey, PreferenceValue::stringList({kept}));
    due();
    CleanView& clean = show(history);
    clean.model().startScan();
    ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
    for (const std::string& path : {big, medium, small}) std::filesystem::remove(path);
    clean.model().requestMove(CleanTrashScope::allSelected());
    clean.model().executeMove();
    ASSERT_TRUE(
        processEventsUntil([&] { return clean.model().phase() == CleanPhase::done && !runs.isBusy(); }));
    EXPECT_EQ(clean.model().freedBytes(), 0);
    EXPECT_EQ(clean.reviewPrompt().requestCount(), 0);

    // A cleanup that freed bytes asks, once it is due.
    for (const std::string& path : {big, medium, small})
        tree.file(path.substr(home.size() + 1), {.size = 30'000});
    due();
    clean.model().startScan();
    ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
    clean.model().requestMove(CleanTrashScope::allSelected());
    clean.model().executeMove();
    ASSERT_TRUE(
        processEventsUntil([&] { return clean.model().phase() == CleanPhase::done && !runs.isBusy(); }));
    EXPECT_GT(clean.model().freedBytes(), 0);
    EXPECT_EQ(clean.reviewPrompt().requestCount(), 1);
}

TEST_F(CleanViewTest, PicturesRightToLeftInArabic) {
    makeHome();
    settings.set(LocalizationManager::kOverrideKey, "ar");
    loc = std::make_unique<LocalizationManager>(settings);
    CleanView& landing = show(history, false, QSize(1180, 820), Appearance::light, Qt::RightToLeft);
    ASSERT_TRUE(processEventsUntil([&] { return !dashboard->isLoadingSnapshot(); }));
    EXPECT_EQ(control<QPushButton>("clean.scanButton")->text().toStdString(), "تنظيف");
    stage->save("clean-landing-ar");

    CleanView& clean = show(history, false, QSize(1180, 820), Appearance::dark, Qt::RightToLeft);
    (void)landing;
    clickControl("clean.scanButton");
    waitForReview();
    clickControl("clean.reviewAll");
    clean.review()->refreshNow();
    EXPECT_EQ(control<QLabel>("clean.selectionSummary")->text().left(1), "3");
    stage->save("clean-review-ar-dark");
    applyLanguageBundle(AppLanguage::en);
}

}  // namespace
}  // namespace novra
