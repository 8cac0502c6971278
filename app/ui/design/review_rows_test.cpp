// The small views of a review: the risk badge, the bulk selection buttons and the painted candidate and
// group rows; pictured in both appearances.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QListView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/localized.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/risk_pill.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

// A window background of `size` in `appearance` holding `content` between margins of 24, shown off screen.
class Stage {
public:
    // The layout hands `content` to root_, which deletes it together with the stage, so it must
    // come from the heap. Events run once after showing so that rows have their geometry before a
    // test measures or clicks them.
    Stage(QWidget* content, QSize size, Appearance appearance = Appearance::light) {
        root_.setPalette(Palette::qtPalette(appearance));
        auto* layout = new QVBoxLayout(&root_);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(content);
        root_.resize(size);
        root_.show();
        QApplication::processEvents();
    }
    void save(const std::string& name) { test::renderScreenshot(root_, name); }

private:
    WindowBackground root_;
};

class ReviewRowsTest : public ::testing::Test {
protected:
    // NOVRA_SOURCE_DIR must be set, because a null from getenv cannot become a std::string. The
    // directory is set first so that it is in place when the English bundle, which the literals
    // below are written for, is applied.
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    // Both overrides live outside the fixture and would carry over into a later test of the same
    // process, so they are undone here in reverse order.
    void TearDown() override {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }
};

// Low shares the title, symbol and warning colour of moderate; high alone gets the danger colour.
// The badge still answers for low, although a painted row leaves it out.
TEST_F(ReviewRowsTest, TheRiskBadgeNamesAndColoursEachRisk) {
    struct Case {
        RiskLevel risk;
        const char* title;
        const char* symbol;
        bool danger;
    };
    const Case cases[] = {
        {RiskLevel::high, "High Risk", "exclamationmark.octagon.fill", true},
        {RiskLevel::moderate, "Moderate Risk", "exclamationmark.triangle.fill", false},
        {RiskLevel::low, "Moderate Risk", "exclamationmark.triangle.fill", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(RiskPill::title(c.risk).toStdString(), c.title);
        EXPECT_EQ(RiskPill::symbol(c.risk).toStdString(), c.symbol);
        for (Appearance appearance : {Appearance::light, Appearance::dark}) {
            EXPECT_EQ(RiskPill::color(c.risk, appearance),
                      c.danger ? Palette::danger(appearance) : Palette::warning(appearance));
        }
    }
    EXPECT_EQ(RiskPill::helpText().toStdString(), "Review carefully before removing.");
}

// Six cases pair two scopes with three states. The scope picks the noun, "all" or "category",
// while the symbol and the spoken value depend on the state alone. Partial counts as not yet all,
// so its title still offers to select.
TEST_F(ReviewRowsTest, BulkButtonsSayWhatAClickDoesAndReportEveryClick) {
    using Scope = BulkSelectionButton::Scope;
    struct Case {
        Scope scope;
        BulkSelectionState state;
        const char* title;
        const char* symbol;
        const char* value;
    };
    const Case cases[] = {
        {Scope::all, BulkSelectionState::none, "Select all", "square", "None selected"},
        {Scope::all, BulkSelectionState::partial, "Select all", "minus.square.fill", "Partially selected"},
        {Scope::all, BulkSelectionState::all, "Deselect all", "checkmark.square.fill", "All selected"},
        {Scope::group, BulkSelectionState::none, "Select category", "square", "None selected"},
        {Scope::group, BulkSelectionState::partial, "Select category", "minus.square.fill",
         "Partially selected"},
        {Scope::group, BulkSelectionState::all, "Deselect category", "checkmark.square.fill", "All selected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        BulkSelectionButton button(c.scope, c.state);
        // mouseClick without a position aims at the widget's centre, so the button gets its proper
        // size before it is clicked.
        button.resize(button.sizeHint());
        button.show();
        EXPECT_EQ(button.title().toStdString(), c.title);
        EXPECT_EQ(button.toolTip().toStdString(), c.title);
        EXPECT_EQ(BulkSelectionButton::symbol(c.state).toStdString(), c.symbol);

        // Qt caches this interface and owns it, so the test must not delete it.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&button);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name).toStdString(), c.title);
        EXPECT_EQ(element->text(QAccessible::Value).toStdString(), c.value);

        // The two clicks are one from the mouse and one from the accessible press action. No event
        // loop runs before the count is read, so both have to emit `clicked` before their call
        // returns.
        QSignalSpy clicks(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton);
        QAccessibleActionInterface* actions = element->actionInterface();
        ASSERT_NE(actions, nullptr);
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(clicks.count(), 2) << "every click is reported, whatever the state";
        EXPECT_EQ(button.state(), c.state) << "the button does not decide what a click selects";
    }
    // A screen may give the button its own titles; the button follows its state with them.
    BulkSelectionButton own(Scope::all, BulkSelectionState::all);
    // The state is already `all`, so the second title has to show at once, without a new setState.
    own.setTitles("Select All", "Deselect All");
    EXPECT_EQ(own.text(), "Deselect All");
    EXPECT_EQ(own.toolTip(), "Deselect All");
    // Going from all to partial switches back to the first title, and the size hint has to be
    // measured from that custom text.
    own.setState(BulkSelectionState::partial);
    EXPECT_EQ(own.title(), "Select All");
    EXPECT_EQ(own.sizeHint(), BulkSelectionButton::capsuleSize(Scope::all, QStringLiteral("Select All")));
    // The group form shows only its symbol.
    EXPECT_LT(BulkSelectionButton::capsuleSize(Scope::group, BulkSelectionState::none).width(),
              BulkSelectionButton::capsuleSize(Scope::all, BulkSelectionState::none).width() / 2);
}

// A list of painted rows over a plain item model, the way the review's path list answers the roles.
class RowsFixture : public ReviewRowsTest {
protected:
    // Appends one candidate row, which the model then owns. An absent size or protection leaves
    // its role unset, and that missing value is what the delegate gets to see.
    QStandardItem* addCandidate(const std::string& name, std::optional<std::int64_t> size, RiskLevel risk,
                                std::optional<std::string> protection = std::nullopt, bool checked = false) {
        auto* item = new QStandardItem(QString::fromStdString(name));
        item->setData(int(CandidateListRowKind::candidate), CandidateListRole::kind);
        item->setData(QStringLiteral("/home/ada/Library/Caches/com.example.Tool/blobs/sha256/") +
                          QString::fromStdString(name),
                      CandidateListRole::path);
        // A stored 0 would read as a measured, empty item; leaving the role out is what makes the
        // size unknown.
        if (size) item->setData(qlonglong(*size), CandidateListRole::sizeInBytes);
        item->setData(int(risk), CandidateListRole::risk);
        if (protection)
            item->setData(QString::fromStdString(*protection), CandidateListRole::protectionReason);
        // Protection shows in the flags too: without ItemIsUserCheckable the row may not be
        // toggled, though it still carries a check state.
        item->setFlags(protection ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        model.appendRow(item);
        return item;
    }

    // The byte total and bulk state are stored as given, not worked out from the rows below, so a
    // caller has to keep them in step with its candidates.
    QStandardItem* addHeader(const std::string& title, std::int64_t bytes, BulkSelectionState state) {
        auto* item = new QStandardItem(QString::fromStdString(title));
        item->setData(int(CandidateListRowKind::groupHeader), CandidateListRole::kind);
        item->setData(qlonglong(bytes), CandidateListRole::groupBytes);
        item->setData(int(state), CandidateListRole::bulkState);
        item->setFlags(Qt::ItemIsEnabled);
        model.appendRow(item);
        return item;
    }

    // The tests address rows by number: 0 and 4 are headers, 1 to 3 the caches, 5 the protected
    // log. A row inserted here shifts those numbers. The first header's total is 1'200'000'000 +
    // 340'000'000 = 1'540'000'000; the unmeasured row adds nothing.
    void build() {
        addHeader("Application caches", 1'540'000'000, BulkSelectionState::partial);
        addCandidate("Chromium Code Cache", 1'200'000'000, RiskLevel::low, std::nullopt, true);
        addCandidate("thumbnails-2023.db", 340'000'000, RiskLevel::moderate);
        addCandidate("not-measured.cache", std::nullopt, RiskLevel::high);
        addHeader("Logs", 0, BulkSelectionState::none);
        addCandidate("keychain-backup.log", 12'000, RiskLevel::low, std::string("protected credentials"));
        view = new QListView;
        view->setModel(&model);
        // setItemDelegate does not take ownership, so the delegate is handed the view when it is
        // made.
        delegate = new CandidateRow(view);
        view->setItemDelegate(delegate);
        // Without tracking, move events arrive only while a button is held.
        view->setMouseTracking(true);
        card = glassListBackground(view);
    }

    // Rebuilds the option for one row so that a test can ask the delegate where it puts things.
    // Call it once the card is on a Stage, since visualRect needs a laid-out view. The rectangle
    // is in viewport coordinates, the same ones the simulated clicks use.
    QStyleOptionViewItem optionFor(const QModelIndex& index) {
        QStyleOptionViewItem option;
        option.initFrom(view->viewport());
        option.rect = view->visualRect(index);
        option.direction = view->layoutDirection();
        return option;
    }

    // A fixture member outlives the Stage inside a test body, so the view is gone before its model
    // is.
    QStandardItemModel model;
    QListView* view = nullptr;
    CandidateRow* delegate = nullptr;
    // The Stage that receives the card deletes it, so this pointer holds only as long as that
    // Stage; build replaces it.
    GlassCard* card = nullptr;
};

// Row 2 is an ordinary candidate that starts unchecked, row 5 the protected one. The steps build
// on each other, as each expectation starts from the state the previous click left.
TEST_F(RowsFixture, AClickOnTheRowTogglesTheItemUnlessItIsProtected) {
    build();
    Stage stage(card, QSize(640, 470));
    const QModelIndex plain = model.index(2, 0);
    const QModelIndex guarded = model.index(5, 0);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      delegate->checkboxRect(optionFor(plain), plain).center());
    EXPECT_EQ(plain.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      delegate->checkboxRect(optionFor(plain), plain).center());
    EXPECT_EQ(plain.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // The protected row starts unchecked, so a click that wrongly toggled it would show up as
    // Checked.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      delegate->checkboxRect(optionFor(guarded), guarded).center());
    EXPECT_EQ(guarded.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A click on the row's text marks it as well, once however the click ends.
    const QRect row = view->visualRect(plain);
    // The row's centre lies to the right of the checkbox in this left-to-right layout, so this
    // click misses the box.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.center().y()));
    EXPECT_EQ(plain.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Two toggles take the row from Checked to Unchecked and back. Counting the double click once,
    // or three times, would end at Unchecked.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(row.center().x(), row.center().y()));
    EXPECT_EQ(plain.data(Qt::CheckStateRole).toInt(), Qt::Checked) << "a double click is two clicks";

    // Space toggles the current row.
    view->setFocus();
    // The key acts on the current index, not on the row last clicked, so it is set explicitly.
    view->setCurrentIndex(plain);
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(plain.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
}

// The delegate only emits a request with the header's index; changing the group's rows is left to
// whoever listens. Row 4 is the "Logs" header.
TEST_F(RowsFixture, AGroupButtonAsksForItsGroupToBeToggled) {
    build();
    Stage stage(card, QSize(640, 470));
    QSignalSpy requests(delegate, &CandidateRow::groupToggleRequested);
    const QModelIndex header = model.index(4, 0);
    const QRect button = delegate->groupButtonRect(optionFor(header), header);
    // An empty rectangle has no usable centre, so the test stops here rather than click at a
    // meaningless point.
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
    // ASSERT, because reading the first request below needs one to exist.
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toModelIndex(), header);
    // The header's title is no button.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(header).topLeft() + QPoint(30, 30));
    EXPECT_EQ(requests.count(), 1);
}

// Uses row 1 for a measured low risk, row 2 for moderate, row 3 for high risk without a size and
// row 5 for protection.
TEST_F(RowsFixture, RowsShowTheirSizeRiskAndProtection) {
    build();
    Stage stage(card, QSize(640, 470));
    const auto option = [&](int row) { return optionFor(model.index(row, 0)); };
    // Compared with the shared formatter rather than a literal, so a change of number format does
    // not break this test.
    EXPECT_EQ(CandidateRow::sizeText(model.index(1, 0)).toStdString(), formatByteCount(1'200'000'000));
    EXPECT_EQ(CandidateRow::sizeText(model.index(3, 0)).toStdString(), "\u2014") << "unknown, not zero";
    EXPECT_TRUE(delegate->riskPillRect(option(1), model.index(1, 0)).isNull()) << "no badge for low risk";
    EXPECT_FALSE(delegate->riskPillRect(option(2), model.index(2, 0)).isNull());
    EXPECT_FALSE(delegate->riskPillRect(option(3), model.index(3, 0)).isNull());
    // The protected row has room for its lock line.
    EXPECT_GT(delegate->sizeHint(option(5), model.index(5, 0)).height(),
              delegate->sizeHint(option(1), model.index(1, 0)).height());
    // In a right-to-left layout the checkbox moves to the right edge.
    const QRect leftToRight = delegate->checkboxRect(option(1), model.index(1, 0));
    // Only the direction changes in the copy; the row rectangle stays the same, so both checkbox
    // positions are judged against the same centre.
    auto mirrored = option(1);
    mirrored.direction = Qt::RightToLeft;
    EXPECT_GT(delegate->checkboxRect(mirrored, model.index(1, 0)).left(), mirrored.rect.center().x());
    EXPECT_LT(leftToRight.right(), option(1).rect.center().x());
}

TEST_F(RowsFixture, PicturesOfTheRowsInBothAppearances) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        // The model outlasts each round while the card goes with its Stage. Without clearing, the
        // second round would append its six rows to the first six.
        model.clear();
        build();
        Stage stage(card, QSize(640, 470), appearance);
        stage.save(std::string("clean-review-rows-") + (appearance == Appearance::dark ? "dark" : "light"));
    }
}

}  // namespace
}  // namespace novra
