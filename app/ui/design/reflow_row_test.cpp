// A reflowing row keeps its two parts side by side while its width holds both (the leading part's least
// width, the gap and the trailing part), puts the trailing part under the leading one, where its stacked
// alignment says, when one pixel is missing, and follows its holder's width and a longer label by itself.

#include "app/ui/design/reflow_row.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace novra {
namespace {

constexpr int kMargin = 10;
constexpr int kLeastWidth = 150;
constexpr int kGap = 20;
const Qt::Alignment kBeside = Qt::AlignBottom | Qt::AlignTrailing;

// A holder with a figure on the leading side and a button on the trailing side.
struct FigureRow {
    FigureRow() {
        auto* outer = new QVBoxLayout(&holder);
        outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        outer->setSizeConstraint(QLayout::SetNoConstraint);  // the holder keeps the width a case gives it
        row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(8);
        figure = new QLabel(QStringLiteral("365 KB"));
        row->addWidget(figure, 1, Qt::AlignBottom);
        button = new QPushButton(QStringLiteral("Select All"));
        row->addWidget(button, 0, kBeside);
        outer->addLayout(row);
        outer->addStretch(1);
        reflow = new ReflowRow(holder, *row, *figure, *button,
                               {.leadingLeastWidth = kLeastWidth,
                                .margins = 2 * kMargin,
                                .gap = kGap,
                                .besideAlignment = kBeside,
                                .stackedAlignment = Qt::AlignLeading});
    }

    int fittingWidth() const { return kLeastWidth + kGap + button->sizeHint().width() + 2 * kMargin; }

    Qt::Alignment buttonAlignment() const { return row->itemAt(row->indexOf(button))->alignment(); }

    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    QWidget holder;
    QBoxLayout* row;
    QLabel* figure;
    QPushButton* button;
    ReflowRow* reflow;
};

TEST(ReflowRowTest, TheTrailingPartGoesUnderOnlyWhenTheRowIsTooNarrow) {
    struct Case {
        const char* what;
        int widthOverFit;  // the holder's width against the width at which both parts just fit
        bool buttonShown;
        bool stacked;
    };
    const Case cases[] = {
        {"room to spare", 60, true, false},
        {"exactly enough", 0, true, false},
        {"one short", -1, true, true},
        {"one short, the trailing part hidden", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FigureRow row;
        row.button->setVisible(c.buttonShown);
        row.holder.resize(row.fittingWidth() + c.widthOverFit, 200);
        row.holder.show();
        FigureRow::settle();
        EXPECT_EQ(row.reflow->isStacked(), c.stacked);
        EXPECT_EQ(row.row->direction(), c.stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (!c.buttonShown) continue;
        EXPECT_EQ(row.buttonAlignment(), c.stacked ? Qt::Alignment(Qt::AlignLeading) : kBeside);
        if (c.stacked) {
            EXPECT_EQ(row.button->x(), kMargin) << "under the figure, at the leading edge";
            EXPECT_GE(row.button->y(), row.figure->geometry().bottom());
        } else {
            EXPECT_EQ(row.button->geometry().right(), row.holder.width() - kMargin - 1);
        }
    }
}

TEST(ReflowRowTest, FollowsALongerLabelAndTheHoldersWidthByItself) {
    FigureRow row;
    row.holder.resize(row.fittingWidth() + 30, 200);
    row.holder.show();
    FigureRow::settle();
    ASSERT_FALSE(row.reflow->isStacked());

    // A longer label no longer fits beside the figure: the holder lays itself out again and stacks.
    row.button->setText(row.button->text() + QStringLiteral(" Groups of Copies"));
    FigureRow::settle();
    ASSERT_GT(row.fittingWidth(), row.holder.width());
    EXPECT_TRUE(row.reflow->isStacked());
    EXPECT_GE(row.button->width(), row.button->sizeHint().width()) << "the longer label is cut";

    row.holder.resize(row.fittingWidth(), 200);
    FigureRow::settle();
    EXPECT_FALSE(row.reflow->isStacked());
    EXPECT_EQ(row.buttonAlignment(), kBeside);
}

// A row built into a window that is already shown, too narrow for its parts side by side: the window
// keeps its width, which the stacked parts fit. (The holder, built apart, is as wide as a new widget is
// until the window's layout places it; taken at that width, the row stood side by side and the window
// took its whole width.)
TEST(ReflowRowTest, ARowBuiltIntoANarrowWindowNeverWidensIt) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);  // the window is held at least as wide as its content needs
    auto* figure = new QLabel(QStringLiteral("1,234 copies, 365.8 GB to reclaim"));
    auto* button = new QPushButton(QStringLiteral("Select All Groups of Copies"));
    // Beside each other the parts need more than the window gives; under each other they fit.
    const int beside = figure->sizeHint().width() + kGap + button->sizeHint().width();
    const int under = std::max(figure->sizeHint().width(), button->sizeHint().width());
    const int width =
        (beside + under) / 2 + layout->contentsMargins().left() + layout->contentsMargins().right();
    window.resize(width, 200);
    window.show();
    FigureRow::settle();
    ASSERT_EQ(window.width(), width);

    auto* holder = new QWidget;
    ASSERT_GT(holder->width(), beside) << "a new widget is as wide as the row beside";
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    row->addWidget(figure, 1);
    row->addWidget(button);
    auto* reflow = new ReflowRow(*holder, *row, *figure, *button,
                                 {.leadingLeastWidth = figure->sizeHint().width(), .gap = kGap});
    layout->addWidget(holder);
    FigureRow::settle();
    EXPECT_EQ(window.width(), width) << "the row widened the window";
    EXPECT_TRUE(reflow->isStacked());
}

}  // namespace
}  // namespace novra
