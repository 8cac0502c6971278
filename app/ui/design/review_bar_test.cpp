// A review's bottom bar: the spinner and progress line only while items move, the screen's buttons before
// the move button, notices in the order added above the bar's own, and buttons that go under the texts
// by themselves when the bar gets too narrow or a label too long, and come back when there is room.

#include "app/ui/design/review_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/core/language/localized.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"

namespace novra {
namespace {

class ReviewBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    static void settle() {
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
    }
};

TEST_F(ReviewBarTest, ShowsTheSelectionAndTheMoveOnlyWhileItGoesOn) {
    QWidget window;
    auto* bar = new ReviewBar({.identifier = QStringLiteral("shelf")});
    (new QVBoxLayout(&window))->addWidget(bar);
    window.resize(900, 160);
    window.show();
    EXPECT_EQ(bar->objectName(), "shelf.selectionBar");
    for (const char* part : {"shelf.selectionSummary", "shelf.progress", "shelf.moveSpinner", "shelf.error",
                             "shelf.moveToTrash"})
        EXPECT_NE(bar->findChild<QWidget*>(QString::fromLatin1(part)), nullptr) << part;
    EXPECT_EQ(bar->trashNote()->textLabel()->text(), "Goes to the Trash — you can put it back");

    bar->setSelection(QStringLiteral("2 items · 365 KB"), QStringLiteral("Move to Trash (2 items, 365 KB)"),
                      true);
    EXPECT_EQ(bar->summary()->text(), "2 items · 365 KB");
    EXPECT_EQ(bar->moveButton()->text(), "Move to Trash (2 items, 365 KB)");
    EXPECT_TRUE(bar->moveButton()->isEnabled());
    EXPECT_FALSE(bar->spinner()->isVisible());
    EXPECT_FALSE(bar->progressLine()->isVisible());

    bar->showMoving(QStringLiteral("Moving items to the Trash… 1 of 2"));
    bar->setSelection(QStringLiteral("2 items · 365 KB"), QStringLiteral("Move to Trash (2 items, 365 KB)"),
                      false);
    EXPECT_TRUE(bar->spinner()->isVisible());
    EXPECT_TRUE(bar->progressLine()->isVisible());
    EXPECT_EQ(bar->progressLine()->text(), "Moving items to the Trash… 1 of 2");
    EXPECT_FALSE(bar->moveButton()->isEnabled());

    bar->showMoving(std::nullopt);
    EXPECT_FALSE(bar->spinner()->isVisible());
    EXPECT_FALSE(bar->progressLine()->isVisible());
}

TEST_F(ReviewBarTest, ActionsComeBeforeTheMoveButtonAndNoticesAboveTheBarsOwn) {
    QWidget window;
    auto* bar = new ReviewBar({.identifier = QStringLiteral("shelf"), .noticeTint = PaletteColor::warning});
    auto* first = new QPushButton(QStringLiteral("First"));
    auto* second = new QPushButton(QStringLiteral("Second"));
    bar->addAction(first);
    bar->addAction(second);
    InlineNotice* changed = bar->addNotice(QStringLiteral("shelf.changed"), PaletteColor::warning);
    InlineNotice* refused = bar->addNotice(QStringLiteral("shelf.refused"), PaletteColor::danger);
    (new QVBoxLayout(&window))->addWidget(bar);
    window.resize(900, 200);
    window.show();
    for (InlineNotice* notice : {changed, refused, bar->notice()})
        notice->setNotice(QStringLiteral("Some items changed since the scan."));
    settle();

    EXPECT_LT(first->x(), second->x());
    EXPECT_LT(second->x(), bar->moveButton()->x());
    EXPECT_LT(changed->y(), refused->y());
    EXPECT_LT(refused->y(), bar->notice()->y());
    EXPECT_GT(changed->y(), bar->trashNote()->y());
    EXPECT_EQ(changed->objectName(), "shelf.changed");
    EXPECT_EQ(refused->messageLabel()->palette().color(QPalette::WindowText), Palette::danger(refused));
    EXPECT_EQ(bar->notice()->messageLabel()->palette().color(QPalette::WindowText),
              Palette::warning(bar->notice()));
    bar->notice()->setNotice(std::nullopt);
    EXPECT_TRUE(bar->notice()->isHidden());
}

TEST_F(ReviewBarTest, ButtonsGoUnderTheTextsOnlyWhenTheBarIsTooNarrow) {
    struct Case {
        const char* what;
        int textsLeastWidth;  // 0: the summary's own width and 120 more
        int widthOverFit;     // the bar's width against the width at which everything just fits
        bool stacked;
    };
    const Case cases[] = {
        {"own width, room to spare", 0, 40, false}, {"own width, exactly enough", 0, 0, false},
        {"own width, one short", 0, -1, true},      {"least width, exactly enough", 200, 0, false},
        {"least width, one short", 200, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;  // no layout: the bar keeps the width a case gives it
        auto* bar = new ReviewBar(
            {.identifier = QStringLiteral("shelf"), .textsLeastWidth = c.textsLeastWidth}, &window);
        auto* other = new QPushButton(QStringLiteral("Other Folder…"));
        bar->addAction(other);
        bar->setSelection(QStringLiteral("2 items · 365 KB"), QStringLiteral("Move to Trash"), true);
        const int textsWidth =
            c.textsLeastWidth > 0 ? c.textsLeastWidth : bar->summary()->sizeHint().width() + 120;
        // The texts, the row's gap, both buttons and the gap between them, the bar's padding.
        const int fittingWidth =
            textsWidth + 12 + other->sizeHint().width() + 12 + bar->moveButton()->sizeHint().width() + 2 * 16;
        window.resize(fittingWidth + 100, 300);
        bar->setGeometry(0, 0, fittingWidth + c.widthOverFit, 200);
        window.show();
        settle();
        EXPECT_EQ(bar->isStacked(), c.stacked);
        // The buttons keep their whole labels either way.
        for (QWidget* button : {static_cast<QWidget*>(other), static_cast<QWidget*>(bar->moveButton())})
            EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        if (c.stacked) {
            const QRect moveArea(bar->moveButton()->mapTo(bar, QPoint()), bar->moveButton()->size());
            EXPECT_EQ(moveArea.right(), bar->width() - 16 - 1) << "at the trailing edge";
        }
    }
}

// While items move, the bar needs no more width than before: the spinner leads the summary and the progress
// line wraps. A bar whose buttons just fit under the texts asks for no more width than it has.
TEST_F(ReviewBarTest, ShowingTheMoveNeedsNoMoreWidth) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ReviewBar({.identifier = QStringLiteral("shelf")});
    auto* other = new QPushButton(QStringLiteral("Choose another folder…"));
    bar->addAction(other);
    bar->setSelection(QStringLiteral("2 items · 8.4 MB"),
                      QStringLiteral("Move 2 copies to the Trash and free 8.4 MB of space"), true);
    layout->addWidget(bar);
    // The buttons side by side under the texts, the bar's padding on each side: not a pixel more.
    const int fitting = other->sizeHint().width() + 12 + bar->moveButton()->sizeHint().width() + 2 * 16;
    window.resize(fitting, 240);
    window.show();
    settle();
    ASSERT_TRUE(bar->isStacked());
    ASSERT_EQ(bar->width(), fitting);
    ASSERT_LE(bar->minimumSizeHint().width(), fitting);

    bar->showMoving(QStringLiteral("Moving items to the Trash and writing down each one as it goes… 1 of 2"));
    settle();
    EXPECT_TRUE(bar->spinner()->isVisible());
    EXPECT_LE(bar->minimumSizeHint().width(), fitting) << "the move's progress asks for a wider window";
    const QRect line(bar->progressLine()->mapTo(bar, QPoint()), bar->progressLine()->size());
    EXPECT_TRUE(bar->rect().contains(line)) << "the progress line is cut";
}

// A longer label stacks the bar at once: a window that lays itself out before the bar does (another
// change in it came first) takes the bar's width from the buttons under the texts, not beside them.
TEST_F(ReviewBarTest, ALongerLabelNeverWidensAWindowThatLaysOutFirst) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);  // the window is held at least as wide as its content needs
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new ReviewBar({.identifier = QStringLiteral("shelf"), .textsLeastWidth = 200});
    bar->setSelection(QStringLiteral("2 items · 365 KB"), QStringLiteral("Move to Trash"), true);
    layout->addWidget(bar);
    window.resize(520, 240);
    window.show();
    settle();
    ASSERT_FALSE(bar->isStacked());

    layout->addWidget(new QLabel(QStringLiteral("Another change in the window")));
    bar->setSelection(QStringLiteral("1,234 items · 365.8 GB"),
                      QStringLiteral("Move to Trash (1,234 items, 365.8 GB)"), true);
    // Beside the texts the button no longer fits; under them it does.
    ASSERT_GT(200 + 12 + bar->moveButton()->sizeHint().width() + 2 * 16, 520);
    ASSERT_LT(bar->moveButton()->sizeHint().width() + 2 * 16, 520);
    settle();
    EXPECT_EQ(window.width(), 520) << "the longer label widened the window";
    EXPECT_TRUE(bar->isStacked());
}

// In German the Trash line is long: at every width of the bar it keeps to two lines at most and stays
// clear of the summary above it; the buttons go under the texts sooner instead.
TEST_F(ReviewBarTest, TheTrashLineNeverWrapsPastTwoLinesOverTheSummary) {
    applyLanguageBundle(AppLanguage::de);
    for (const int textsLeastWidth : {0, 128, 208})
        for (int width = 360; width <= 900; width += 15) {
            SCOPED_TRACE(std::to_string(width) + " wide, texts at least " + std::to_string(textsLeastWidth));
            QWidget window;
            auto* bar = new ReviewBar(
                {.identifier = QStringLiteral("shelf"), .textsLeastWidth = textsLeastWidth}, &window);
            bar->setSelection(QStringLiteral("2 Objekte · 365 KB"),
                              QStringLiteral("In den Papierkorb (2 Objekte, 365 KB)"), true);
            window.resize(width + 100, 400);
            bar->setGeometry(0, 0, width, 300);
            window.show();
            settle();
            const TextLabel* note = bar->trashNote()->textLabel();
            ASSERT_TRUE(note->isVisible());
            EXPECT_LE(note->heightForWidth(note->width()), 2 * QFontMetrics(note->font()).lineSpacing() + 4)
                << "at " << note->width() << " wide";
            const QRect summary(bar->summary()->mapTo(bar, QPoint()), bar->summary()->size());
            const QRect line(note->mapTo(bar, QPoint()), note->size());
            EXPECT_FALSE(summary.intersects(line));
        }
    applyLanguageBundle(AppLanguage::en);
}

TEST_F(ReviewBarTest, ButtonsGoUnderTheTextsWhenTheBarIsNarrowOrALabelGrowsAndComeBack) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* bar = new ReviewBar({.identifier = QStringLiteral("shelf"), .textsLeastWidth = 200});
    bar->addAction(new QPushButton(QStringLiteral("Other Folder…")));
    bar->setSelection(QStringLiteral("2 items · 365 KB"), QStringLiteral("Move to Trash"), true);
    layout->addWidget(bar);
    window.resize(900, 200);
    window.show();
    settle();
    EXPECT_FALSE(bar->isStacked());

    // A longer label no longer fits beside the texts: the bar stacks by itself, the label whole.
    const QString longTitle = QStringLiteral("Move to Trash (1,234 items, 365.8 GB) and a little more room");
    bar->setSelection(QStringLiteral("1,234 items · 365.8 GB"), longTitle, true);
    settle();
    ASSERT_TRUE(bar->isStacked()) << "bar " << bar->width() << ", button "
                                  << bar->moveButton()->sizeHint().width();
    EXPECT_FALSE(bar->moveButton()->isElided());
    EXPECT_TRUE(
        bar->rect().contains(QRect(bar->moveButton()->mapTo(bar, QPoint()), bar->moveButton()->size())));
    EXPECT_GT(bar->moveButton()->y(), bar->summary()->y()) << "under the texts";

    // A wider window gives the room back.
    window.resize(1400, 200);
    settle();
    EXPECT_FALSE(bar->isStacked());
    window.resize(520, 240);
    settle();
    EXPECT_TRUE(bar->isStacked());
}

TEST_F(ReviewBarTest, AGapKeepsTheButtonsFurtherFromTheTextsBesideOrUnderThem) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new ReviewBar({.identifier = QStringLiteral("plain"), .textsLeastWidth = 200});
    auto* gapped =
        new ReviewBar({.identifier = QStringLiteral("gapped"), .textsLeastWidth = 200, .buttonsGap = 8});
    for (ReviewBar* bar : {plain, gapped}) {
        bar->setSelection(QStringLiteral("2 items · 365 KB"), QStringLiteral("Move to Trash"), true);
        layout->addWidget(bar);
    }
    window.resize(900, 300);
    window.show();
    settle();
    ASSERT_FALSE(gapped->isStacked());
    EXPECT_EQ(plain->moveButton()->x(), gapped->moveButton()->x());
    EXPECT_EQ(plain->trashNote()->width() - gapped->trashNote()->width(), 8);

    window.resize(330, 400);
    settle();
    ASSERT_TRUE(gapped->isStacked());
    const auto below = [](ReviewBar* bar) {
        return bar->moveButton()->y() - (bar->trashNote()->y() + bar->trashNote()->height());
    };
    EXPECT_EQ(below(gapped) - below(plain), 8);
}

}  // namespace
}  // namespace novra
