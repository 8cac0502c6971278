// The review of the Clean screen over findings the test chooses: its figures and detail line for each
// page, the bulk buttons and Command-A, the pages and what a move request covers, the list during a
// scan, the rows' identifiers, a list of a hundred thousand rows, and the order Tab follows.

#include "app/features/clean/clean_review_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/move_titles.h"
#include "app/features/clean/clean_scanning_view.h"
#include "app/features/clean/clean_view_test_fixture.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/motion_effect.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/design/text_label.h"
#include "tests/support/motion_probe.h"
#include "tests/support/pictures.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using CleanPhase = CleanViewModel::Phase;
using test::processEventsUntil;

CleanScanner::Event finding(const std::string& name, std::optional<std::int64_t> size,
                            const std::string& category, RiskLevel risk = RiskLevel::low,
                            std::optional<std::string> protection = std::nullopt,
                            RemovalMode mode = RemovalMode::trash) {
    return CleanScanner::Event::candidate(test::makeCandidate({.path = "/home/ada/.cache/" + name,
                                                               .size = size,
                                                               .category = category,
                                                               .risk = risk,
                                                               .protectionReason = std::move(protection),
                                                               .mode = mode}));
}

class CleanReviewViewTest : public test::CleanViewFixture {
protected:
    // Opens the review of `events` (the rules are the fixture catalog's: test.caches, test.partials).
    CleanReviewView& review(std::vector<CleanScanner::Event> events) {
        scannedEvents = std::move(events);
        CleanView& clean = show(history);
        clean.model().startScan();
        EXPECT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
        clean.review()->refreshNow();
        return *clean.review();
    }

    const Candidate& item(const std::string& name) {
        for (const Candidate& candidate : view().model().candidates())
            if (candidate.path.ends_with("/" + name)) return candidate;
        throw std::runtime_error("not found: " + name);
    }

    std::set<std::string> selectedNames() {
        std::set<std::string> names;
        for (const Candidate& candidate : view().model().candidates())
            if (view().model().selection().contains(candidate.id))
                names.insert(std::filesystem::path(candidate.path).filename().string());
        return names;
    }
};

TEST_F(CleanReviewViewTest, TheHeaderAndTheBarCountWhatEachPageCovers) {
    CleanReviewView& page = review({
        finding("a.cache", 100'000, "test.caches"),
        finding("b.cache", 50'000, "test.caches"),
        finding("keep.cache", 10'000, "test.caches", RiskLevel::low, std::string("protegido")),
        finding("film.part", 200'000, "test.partials", RiskLevel::moderate),
        finding("gone.cache", 40'000, "test.caches", RiskLevel::low, std::nullopt, RemovalMode::permanent),
    });
    view().model().setItemSelected(item("film.part").id, true);
    view().model().setItemSelected(item("gone.cache").id, true);  // not preselected: it would go for good
    struct Case {
        CleanPathReview page;
        CleanReviewFigures figures;
        std::string detail;
    };
    const Case cases[] = {
        // Every selected item counts in the header; what is deleted for good never goes in a move.
        {CleanPathReview::summary(),
         {.foundCount = 4,
          .foundBytes = 390'000,
          .headerCount = 4,
          .headerBytes = 390'000,
          .barCount = 3,
          .barBytes = 350'000,
          .protectedCount = 1},
         "4 items selected of 4 items found"},
        {CleanPathReview::category("test.caches"),
         {.foundCount = 3,
          .foundBytes = 190'000,
          .headerCount = 2,
          .headerBytes = 150'000,
          .barCount = 2,
          .barBytes = 150'000,
          .protectedCount = 1},
         "2 items selected of 3 items found · " + byteCountInSentence(190'000) + " in total"},
        {CleanPathReview::category("test.partials"),
         {.foundCount = 1,
          .foundBytes = 200'000,
          .headerCount = 1,
          .headerBytes = 200'000,
          .barCount = 1,
          .barBytes = 200'000,
          .protectedCount = 1},
         "1 item selected of 1 item found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        page.setPathReview(c.page);
        page.refreshNow();
        const CleanReviewFigures& f = page.figures();
        EXPECT_EQ(
            std::tie(f.foundCount, f.foundBytes, f.headerCount, f.headerBytes, f.barCount, f.barBytes,
                     f.protectedCount),
            std::tie(c.figures.foundCount, c.figures.foundBytes, c.figures.headerCount, c.figures.headerBytes,
                     c.figures.barCount, c.figures.barBytes, c.figures.protectedCount));
        EXPECT_EQ(page.detailText().toStdString(), c.detail);
        EXPECT_EQ(page.accessibilityValue().toStdString(),
                  "" + byteCountInSentence(c.figures.headerBytes) + " selected, " + c.detail);
        EXPECT_EQ(page.selectionSummary()->text().toStdString(),
                  std::to_string(c.figures.barCount) + (c.figures.barCount == 1 ? " item · " : " items · ") +
                      byteCountInSentence(c.figures.barBytes));
    }
    // Deselecting an item of unknown size brings no "in total" back: unknown sizes add nothing.
    view().model().setItemSelected(item("film.part").id, false);
    view().model().setCategorySelection(false, {item("a.cache"), item("b.cache"), item("gone.cache")});
    page.setPathReview(CleanPathReview::summary());
    page.refreshNow();
    EXPECT_EQ(page.selectionSummary()->text().toStdString(), "0 items · " + byteCountInSentence(0));
    EXPECT_EQ(page.moveButton()->text().toStdString(), "Move to Trash");
    EXPECT_FALSE(page.moveButton()->isEnabled());
}

TEST_F(CleanReviewViewTest, BulkButtonsSelectTheRestOrDeselectAll) {
    CleanReviewView& page = review({
        finding("a.cache", 100'000, "test.caches"),
        finding("b.cache", 50'000, "test.caches"),
        finding("keep.cache", 10'000, "test.caches", RiskLevel::low, std::string("protegido")),
        finding("film.part", 200'000, "test.partials", RiskLevel::moderate),
    });
    page.setPathReview(CleanPathReview::all());
    BulkSelectionButton* all = page.selectAllButton();
    EXPECT_EQ(all->state(), BulkSelectionState::partial);
    EXPECT_EQ(all->title().toStdString(), "Select all");

    QTest::mouseClick(all, Qt::LeftButton);  // partial: selects the rest, never the protected item
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"a.cache", "b.cache", "film.part"}));
    page.refreshNow();
    EXPECT_EQ(all->state(), BulkSelectionState::all);
    QTest::mouseClick(all, Qt::LeftButton);  // all: deselects
    EXPECT_TRUE(selectedNames().empty());
    page.refreshNow();
    EXPECT_EQ(all->state(), BulkSelectionState::none);

    // Command-A presses the same button.
    page.listView()->setFocus();
    QTest::keyClick(page.listView(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"a.cache", "b.cache", "film.part"}));

    // A group's button toggles that group only.
    page.refreshNow();
    CandidateListModel* rows = page.listModel();
    int partialsHeader = -1;
    for (int row = 0; row < rows->rowCount(); ++row)
        if (rows->isHeader(row) && rows->groups().at(rows->groupAt(row)).key == "test.partials")
            partialsHeader = row;
    ASSERT_GE(partialsHeader, 0);
    const QModelIndex header = rows->index(partialsHeader);
    page.listView()->scrollTo(header);
    QStyleOptionViewItem option;
    option.initFrom(page.listView()->viewport());
    option.rect = page.listView()->visualRect(header);
    QTest::mouseClick(page.listView()->viewport(), Qt::LeftButton, {},
                      page.rowDelegate()->groupButtonRect(option, header).center());
    EXPECT_EQ(selectedNames(), (std::set<std::string>{"a.cache", "b.cache"}));
}

TEST_F(CleanReviewViewTest, PagesChangeWhatIsListedAndWhatAMoveCovers) {
    CleanReviewView& page = review({
        finding("a.cache", 100'000, "test.caches"),
        finding("film.part", 200'000, "test.partials", RiskLevel::moderate),
    });
    view().model().setItemSelected(item("film.part").id, true);
    EXPECT_TRUE(page.categorySummary()->isVisibleTo(&page));
    EXPECT_FALSE(page.pathList()->isVisibleTo(&page));
    EXPECT_FALSE(page.backButton()->isVisibleTo(&page));

    QTest::mouseClick(control<QPushButton>("clean.review.test.partials"), Qt::LeftButton);
    EXPECT_EQ(page.pathReview(), CleanPathReview::category("test.partials"));
    EXPECT_TRUE(page.pathList()->isVisibleTo(&page));
    EXPECT_TRUE(page.backButton()->isVisibleTo(&page));
    ASSERT_EQ(page.listModel()->groups().size(), 1u);
    EXPECT_EQ(page.listCount()->text(), "1");
    QTest::mouseClick(page.moveButton(), Qt::LeftButton);
    EXPECT_EQ(view().model().pendingTrashScope(),
              std::optional(CleanTrashScope::forCategory("test.partials")));
    ASSERT_NE(view().moveConfirmation(), nullptr);
    QTest::mouseClick(view().moveConfirmation()->cancelButton(), Qt::LeftButton);

    QTest::mouseClick(page.backButton(), Qt::LeftButton);
    EXPECT_EQ(page.pathReview(), CleanPathReview::summary());
    QTest::mouseClick(control<QPushButton>("clean.reviewAll"), Qt::LeftButton);
    EXPECT_EQ(page.listModel()->groups().size(), 2u);
    EXPECT_EQ(page.listCount()->text(), "2");
    QTest::mouseClick(page.moveButton(), Qt::LeftButton);
    EXPECT_EQ(view().model().pendingTrashScope(), std::optional(CleanTrashScope::allSelected()));
}

TEST_F(CleanReviewViewTest, AScanListsEveryCategoryAndMovesNothing) {
    tree.file(".cache/a.cache", {.size = 30'000});
    tree.file(".cache/b.cache", {.size = 30'000});
    tree.file("Downloads/film.part", {.size = 30'000});
    CleanView& clean = show(history);
    clean.model().startScan();
    ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
    clean.review()->setPathReview(CleanPathReview::category("test.partials"));

    gate->close();
    clean.model().startScan();
    ASSERT_TRUE(processEventsUntil([&] { return !clean.model().candidates().empty(); }));
    CleanReviewView* page = clean.review();
    ASSERT_NE(page, nullptr);
    page->refreshNow();
    EXPECT_EQ(page->pathReview(), CleanPathReview::summary()) << "a new scan opens on the summary";
    EXPECT_TRUE(page->pathList()->isVisibleTo(page));
    EXPECT_FALSE(page->backButton()->isVisibleTo(page));
    EXPECT_TRUE(page->scanningCard()->isVisibleTo(page));
    EXPECT_GT(page->figures().barCount, 0) << "something is selected";
    EXPECT_FALSE(page->moveButton()->isEnabled()) << "but nothing moves while scanning";
    // The scanning card samples what the scan has found while it shows.
    EXPECT_TRUE(page->scanningCard()->sampleTimer().isActive());
    page->scanningCard()->sampleNow();
    std::int64_t bytes = 0;
    for (const Candidate& candidate : clean.model().candidates()) bytes += candidate.sizeInBytes.value_or(0);
    const QString figures = page->scanningCard()->figuresLabel()->text();
    EXPECT_TRUE(
        figures.startsWith(QString::number(clean.model().candidates().size()) + QStringLiteral(" item")))
        << figures.toStdString();
    EXPECT_TRUE(figures.endsWith(QString::fromStdString(byteCountInSentence(bytes))))
        << figures.toStdString();
    gate->release();
    ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
    page->refreshNow();
    EXPECT_TRUE(page->moveButton()->isEnabled());
    EXPECT_FALSE(page->scanningCard()->sampleTimer().isActive()) << "no sampling once the scan is over";
    // The scan's counters: every rule of the catalog done.
    const ScanProgressSnapshot progress = clean.model().scanProgress();
    EXPECT_EQ(progress.stage, ScanStage::finished);
    EXPECT_GT(progress.totalItems, 0);
    EXPECT_EQ(progress.items, progress.totalItems);
}

TEST_F(CleanReviewViewTest, RowsCarryTheirIdentifierForDriversAndTheirHintOtherwise) {
    std::vector<Candidate> items{
        test::makeCandidate({.path = "/home/ada/.cache/a b.cache", .size = 10}),
        test::makeCandidate(
            {.path = "/home/ada/.cache/keys", .size = 10, .protectionReason = std::string("protegido")})};
    std::unordered_set<Uuid> selection{items[0].id};
    CandidateListModel model(QStringLiteral("clean.item."));
    model.setSelection([&](const Uuid& id) { return selection.contains(id); });
    model.setGroups({{QStringLiteral("Application caches"), items, "test.caches"}});
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex plain = model.index(1);
    const QModelIndex guarded = model.index(2);
    {
        test::ScopedEnvironment exposed("NOVRA_EXPOSE_IDENTIFIERS", "1");
        EXPECT_EQ(plain.data(Qt::AccessibleDescriptionRole).toString(), "clean.item.a b.cache");
    }
    test::ScopedEnvironment hidden("NOVRA_EXPOSE_IDENTIFIERS", std::nullopt);
    EXPECT_EQ(plain.data(Qt::AccessibleDescriptionRole).toString(), "Marks this item for removal.");
    EXPECT_EQ(guarded.data(Qt::AccessibleDescriptionRole).toString(), "Protected item: protegido");
    EXPECT_EQ(plain.data(Qt::AccessibleTextRole).toString(), "a b.cache");
    EXPECT_EQ(plain.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_TRUE(model.flags(plain) & Qt::ItemIsEnabled);
    EXPECT_FALSE(model.flags(guarded) & Qt::ItemIsEnabled) << "its checkbox shows, but cannot change";
    // A checkbox click is reported, not applied; a protected item reports nothing.
    std::vector<std::pair<Uuid, bool>> toggled;
    QObject::connect(&model, &CandidateListModel::itemToggled,
                     [&](const Uuid& id, bool selected) { toggled.emplace_back(id, selected); });
    EXPECT_TRUE(model.setData(plain, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(guarded, Qt::Checked, Qt::CheckStateRole));
    ASSERT_EQ(toggled.size(), 1u);
    EXPECT_EQ(toggled[0], std::make_pair(items[0].id, false));
    EXPECT_EQ(plain.data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(CleanReviewViewTest, AHundredThousandRowsOpenAndScrollToTheEnd) {
    std::vector<CleanScanner::Event> events;
    events.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        events.push_back(
            finding("entry-" + std::to_string(i), 1000 + i, i % 2 ? "test.caches" : "test.partials"));
    }
    CleanReviewView& page = review(std::move(events));
    page.setPathReview(CleanPathReview::all());
    ASSERT_EQ(page.listModel()->rowCount(), 100'002);
    EXPECT_EQ(page.listCount()->text(), "100,000") << "the count groups its digits";
    EXPECT_TRUE(page.listView()->uniformItemSizes());
    QListView* list = page.listView();
    // The list lays its rows out on the next turn of the event loop, as before any scroll a user makes.
    QCoreApplication::processEvents();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QModelIndex last = page.listModel()->index(100'001);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(last)));
    stage->save("clean-review-100k");
}

// The object names Tab visits from `start`, one press each, until it comes back to `start` or leaves
// the review, joined by blanks.
std::string tabWalk(QWidget* start, const QWidget& review) {
    QStringList names;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !review.isAncestorOf(focus) || (i > 0 && focus == start)) break;
        names << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return names.join(' ').toStdString();
}

TEST_F(CleanReviewViewTest, TabFollowsThePageAndOpeningOrLeavingAListKeepsTheFocusInView) {
    CleanReviewView& page = review({
        finding("a.cache", 100'000, "test.caches"),
        finding("film.part", 200'000, "test.partials", RiskLevel::moderate),
    });
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    // The larger category's card comes first.
    auto* first = control<QPushButton>("clean.review.test.partials");
    ASSERT_NE(first, nullptr);
    // Each card's "Review" is named with the category it opens.
    for (const char* category : {"test.partials", "test.caches"}) {
        const QString card = QStringLiteral("clean.categoryCard.") + QLatin1String(category);
        const QString title = control<QWidget>(card.toUtf8().constData())->findChild<QLabel*>()->text();
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(control<QPushButton>(("clean.review." + std::string(category)).c_str())->accessibleName(),
                  "Review " + title);
    }

    EXPECT_EQ(tabWalk(first, page),
              "clean.review.test.partials clean.review.test.caches clean.reviewAll clean.moveToTrash");

    // Return on "Review all paths" opens the list and the focus goes with it.
    auto* reviewAll = control<QPushButton>("clean.reviewAll");
    reviewAll->setFocus(Qt::TabFocusReason);
    QTest::keyClick(reviewAll, Qt::Key_Return);
    EXPECT_EQ(page.pathReview(), CleanPathReview::all());
    EXPECT_EQ(QApplication::focusWidget(), page.listView());
    EXPECT_EQ(tabWalk(page.backButton(), page),
              "clean.backToCategories clean.selectAll clean.list clean.moveToTrash");

    // Back returns the focus to the button that opened the page.
    QTest::keyClick(page.backButton(), Qt::Key_Return);
    ASSERT_EQ(page.pathReview(), CleanPathReview::summary());
    EXPECT_EQ(QApplication::focusWidget(), reviewAll);
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(page.pathReview(), CleanPathReview::category("test.partials"));
    EXPECT_EQ(QApplication::focusWidget(), page.listView());
    QTest::keyClick(page.backButton(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), control<QPushButton>("clean.review.test.partials"));
}

// Opening a page from the summary (a category's card, every path) and going back move the keyboard from the
// button pressed to where the page leads: the list on its first row, then that button again. Never through
// another control on the way: the bar's button, which a page of nothing selected disables, handed it on to
// the window's next control, and a screen reader followed it there. (The button lets go of it first, which
// no reader announces.)
TEST_F(CleanReviewViewTest, OpeningAPageMovesTheKeyboardInOneStepToItsFirstRowAndBack) {
    CleanReviewView& page = review({
        finding("a.cache", 100'000, "test.caches"),
        finding("b.cache", 50'000, "test.caches"),
        finding("film.part", 200'000, "test.partials", RiskLevel::moderate),
    });
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    QStringList moves;
    QObject watch;
    QObject::connect(qApp, &QApplication::focusChanged, &watch, [&](QWidget*, QWidget* now) {
        if (now) moves << now->objectName();
    });

    struct Case {
        const char* opener;
        CleanPathReview page;
    };
    for (const Case& opening :
         {Case{"clean.review.test.partials", CleanPathReview::category("test.partials")},
          Case{"clean.review.test.caches", CleanPathReview::category("test.caches")},
          Case{"clean.reviewAll", CleanPathReview::all()}}) {
        SCOPED_TRACE(opening.opener);
        auto* opener = control<QPushButton>(opening.opener);
        ASSERT_NE(opener, nullptr);
        opener->setFocus(Qt::TabFocusReason);
        moves.clear();
        QTest::keyClick(opener, Qt::Key_Return);
        ASSERT_EQ(page.pathReview(), opening.page);
        EXPECT_EQ(moves, QStringList{"clean.list"});
        EXPECT_EQ(page.listView()->currentIndex().row(), 0);

        moves.clear();
        QTest::keyClick(page.backButton(), Qt::Key_Return);
        ASSERT_EQ(page.pathReview(), CleanPathReview::summary());
        EXPECT_EQ(moves, QStringList{opening.opener});
    }
}

TEST_F(CleanReviewViewTest, AReviewOfManyCategoriesShowsEveryCardInTheModelsOrder) {
    // More categories than the summary makes cards for in one turn, the largest first.
    constexpr int kCategories = 14;
    catalog.rules.clear();
    std::vector<CleanScanner::Event> events;
    std::string expected;
    for (int i = 0; i < kCategories; ++i) {
        const std::string id = "test.rule" + std::to_string(i);
        catalog.rules.push_back(
            test::cleanRule(id, "Rule " + std::to_string(i), "~/r" + std::to_string(i), RiskLevel::low));
        events.push_back(finding("item" + std::to_string(i), (kCategories - i) * 1'000, id));
        expected += "clean.review." + id + " ";
    }
    CleanReviewView& page = review(events);
    ASSERT_TRUE(processEventsUntil([&] { return control<QPushButton>("clean.review.test.rule13"); }));
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));

    // Each card once, in the model's order on screen and for Tab, with its own figures.
    EXPECT_EQ(tabWalk(control<QPushButton>("clean.review.test.rule0"), page),
              expected + "clean.reviewAll clean.moveToTrash");
    for (int i = 1; i < kCategories; ++i) {
        const QWidget* before =
            control<QWidget>(("clean.categoryCard.test.rule" + std::to_string(i - 1)).c_str());
        const QWidget* card = control<QWidget>(("clean.categoryCard.test.rule" + std::to_string(i)).c_str());
        EXPECT_TRUE(card->y() > before->y() || (card->y() == before->y() && card->x() > before->x())) << i;
    }
    const QStringList last = [&] {
        QStringList texts;
        for (const QLabel* label :
             control<QWidget>("clean.categoryCard.test.rule13")->findChildren<QLabel*>())
            texts << label->text();
        return texts;
    }();
    EXPECT_TRUE(last.contains(QString::fromStdString(itemsAndBytesLine(1, 1'000, AppLanguage::en))))
        << last.join(" | ").toStdString();
}

// A long category title ("Installationsprogramme und heruntergeladene Archive") wraps onto as many lines
// as it needs on its card, never cut, and the cards of its row grow with it.
TEST_F(CleanReviewViewTest, ALongCategoryTitleShowsWholeOnItsCard) {
    const std::string title = "Installationsprogramme und heruntergeladene Archive";
    catalog.rules.clear();
    catalog.rules.push_back(test::cleanRule("test.installers", title, "~/i", RiskLevel::low));
    catalog.rules.push_back(test::cleanRule("test.short", "Caches", "~/c", RiskLevel::low));
    review({finding("setup.bin", 2'000, "test.installers"), finding("cache.db", 1'000, "test.short")});
    ASSERT_TRUE(processEventsUntil([&] { return control<QPushButton>("clean.review.test.short"); }));
    // Three cards a row, each as narrow as a card gets.
    stage->root().resize(800, 820);
    QApplication::processEvents();
    const QLabel* shown = nullptr;
    for (const QLabel* label :
         control<QWidget>("clean.categoryCard.test.installers")->findChildren<QLabel*>())
        if (label->text() == QString::fromStdString(title)) shown = label;
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(shown->height(), 2 * shown->fontMetrics().lineSpacing()) << "the title needs three lines here";
    EXPECT_TRUE(test::showsWholeText(shown)) << shown->width() << "×" << shown->height();
}

// Whether anything under `screen` is drawn moving: a widget drawn through a motion effect, or a picture
// of one leaving.
bool anythingMoves(const QWidget& screen) {
    if (test::drawsAMove(screen)) return true;
    const QList<QWidget*> widgets = screen.findChildren<QWidget*>();
    return std::any_of(widgets.begin(), widgets.end(),
                       [](const QWidget* widget) { return MotionEffect::of(widget) != nullptr; });
}

// Findings arrive in the list drawn coming up and fading in; the parts of the page that come and go
// while findings arrive move along the list spring, the
// scanning card leaves along the phase spring when the review opens, and the selection's summary counts
// to its bytes; with reduce motion every one of them simply stands in its final state. Either way the
// final state is there at once.
TEST_F(CleanReviewViewTest, PartsThatComeAndGoAndTheSelectionSummaryMoveOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        // Records the moves as frames, then lets them end.
        const auto frames = [&](const QString& name) {
            if (reduce) return;
            test::recordFrames(stage->root(),
                               QString::fromStdString(test::screenshotFolder() + "/motion/clean"), name);
            for (QAbstractAnimation* move : stage->root().findChildren<QAbstractAnimation*>())
                if (move->state() == QAbstractAnimation::Paused) move->resume();
        };
        Channel<CleanScanner::Event>::Sender findings = holdScan();
        CleanView& clean = show(history);
        clean.model().startScan();
        ASSERT_TRUE(processEventsUntil([&] { return clean.review() && !anythingMoves(clean); }));
        CleanReviewView& page = *clean.review();

        // A finding: its row comes into the list; no part of the page came or went.
        findings.send(finding("a.cache", 100'000, "test.caches"));
        ASSERT_TRUE(processEventsUntil([&] { return page.listModel()->listedCount() == 1; }));
        const RowMotion* rows = RowMotion::of(page.listView());
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->isMoving(), !reduce);
        EXPECT_EQ(
            rows->pose(page.listModel()->index(page.listModel()->rowOf(item("a.cache").id))).opacity < 1,
            !reduce);
        EXPECT_FALSE(anythingMoves(page));
        frames(QStringLiteral("row-arrives"));
        ASSERT_TRUE(processEventsUntil([&] { return !rows->isMoving(); }));

        // More findings with an unreadable area and a protected one: the notice and the protected line
        // come in.
        findings.send(finding("b.cache", 20'000, "test.caches"));
        findings.send(finding("keep.cache", 10'000, "test.caches", RiskLevel::low, std::string("protegido")));
        findings.send(CleanScanner::Event::inaccessibleRoot("/home/ada/Library/Mail"));
        ASSERT_TRUE(processEventsUntil([&] {
            return page.unreadableNotice()->isVisibleTo(&page) && page.hiddenProtected()->isVisibleTo(&page);
        }));
        EXPECT_TRUE(page.unreadableNotice()->isVisibleTo(&page));
        EXPECT_TRUE(page.hiddenProtected()->isVisibleTo(&page));
        EXPECT_EQ(MotionEffect::of(page.unreadableNotice()) != nullptr, !reduce);
        EXPECT_EQ(MotionEffect::of(page.hiddenProtected()) != nullptr, !reduce);
        frames(QStringLiteral("parts-arrive"));
        ASSERT_TRUE(processEventsUntil([&] { return !anythingMoves(page); }));
        EXPECT_EQ(page.figures().foundCount, 2);

        // The scan ends: the scanning card leaves.
        findings = {};
        ASSERT_TRUE(processEventsUntil([&] { return clean.model().phase() == CleanPhase::review; }));
        page.refreshNow();
        EXPECT_FALSE(page.scanningCard()->isVisibleTo(&page));
        EXPECT_EQ(test::drawsAMove(page), !reduce);
        frames(QStringLiteral("scanning-card-leaves"));

        // Selecting counts the summary to the new bytes; it reads the final summary at once.
        TickingLabel* summary = page.selectionSummary();
        const QString before = summary->text();
        clean.model().setItemSelected(item("a.cache").id, false);
        page.refreshNow();
        const QString after = QString::fromStdString(
            itemsAndBytesLine(page.figures().barCount, page.figures().barBytes, AppLanguage::en));
        ASSERT_NE(after, before);
        EXPECT_EQ(summary->finalText(), after);
        EXPECT_EQ(test::spokenName(summary), after);
        EXPECT_EQ(summary->isCounting(), !reduce);
        frames(QStringLiteral("selection-counts"));
        ASSERT_TRUE(processEventsUntil([&] { return !summary->isCounting(); }));
        EXPECT_EQ(summary->text(), after);
        stage.reset();
    }
}

}  // namespace
}  // namespace novra
