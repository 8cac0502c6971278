// A review's bottom bar keeps its buttons beside its texts while both fit and puts them under the texts,
// at the trailing edge and with whole labels, when the card is too narrow; a bar kept reflowed follows
// its card's width and a button's longer label without being called.

#include "app/ui/design/bar_reflow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace novra {
namespace {

// A card holding a summary and two buttons, laid out as the review screens' bars are.
struct BarReflowCard {
    BarReflowCard() {
        auto* outer = new QVBoxLayout(&card);
        outer->setContentsMargins(16, 16, 16, 16);
        outer->setSizeConstraint(QLayout::SetNoConstraint);  // the card keeps the width a case gives it
        row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(12);
        texts = new QLabel(QStringLiteral("2 items · 365 KB"));
        row->addWidget(texts, 1);
        buttons = new QHBoxLayout;
        other = new QPushButton(QStringLiteral("Other Folder…"));
        move = new QPushButton(QStringLiteral("Move to Trash"));
        buttons->addWidget(other);
        buttons->addWidget(move);
        row->addLayout(buttons);
        outer->addLayout(row);
    }

    // The card's width at which the texts (`textsWidth`) and both buttons just fit.
    int fittingWidth(int textsWidth) const {
        return textsWidth + 2 * (row->spacing()) + other->sizeHint().width() + move->sizeHint().width() +
               2 * 16;
    }

    Qt::Alignment buttonsAlignment() const {
        for (int i = 0; i < row->count(); ++i) {
            if (row->itemAt(i)->layout() == buttons) return row->itemAt(i)->alignment();
        }
        return {};
    }

    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    QWidget card;
    QBoxLayout* row;
    QLabel* texts;
    QHBoxLayout* buttons;
    QPushButton* other;
    QPushButton* move;
};

TEST(BarReflowTest, ButtonsGoUnderTheTextsOnlyWhenTheCardIsTooNarrow) {
    struct Case {
        const char* what;
        int textsLeastWidth;  // 0: the texts' own width and 120 more
        int widthOverFit;     // the card's width against the width at which everything just fits
        bool stacked;
    };
    const Case cases[] = {
        {"own width, room to spare", 0, 40, false}, {"own width, exactly enough", 0, 0, false},
        {"own width, one short", 0, -1, true},      {"least width, exactly enough", 200, 0, false},
        {"least width, one short", 200, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarReflowCard bar;
        const int textsWidth =
            c.textsLeastWidth > 0 ? c.textsLeastWidth : bar.texts->sizeHint().width() + 120;
        bar.card.resize(bar.fittingWidth(textsWidth) + c.widthOverFit, 80);
        bar.card.show();
        reflowBarRow(*bar.row, *bar.buttons, *bar.texts, bar.card, c.textsLeastWidth);
        EXPECT_EQ(bar.row->direction(), c.stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        EXPECT_EQ(bar.buttonsAlignment(), c.stacked ? Qt::Alignment(Qt::AlignTrailing) : Qt::Alignment());
        // The buttons keep their whole labels either way.
        EXPECT_EQ(bar.move->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    }
}

TEST(BarReflowTest, AKeptBarFollowsItsCardsWidthAndALongerLabel) {
    BarReflowCard bar;
    keepBarRowReflowed(*bar.row, *bar.buttons, *bar.texts, bar.card, 200);
    bar.card.resize(bar.fittingWidth(200) + 30, 80);
    bar.card.show();
    bar.settle();
    EXPECT_EQ(bar.row->direction(), QBoxLayout::LeftToRight);

    // A longer label no longer fits beside the texts: the card lays itself out again and stacks.
    bar.move->setText(bar.move->text() + QStringLiteral(" (2 items, 365 KB)"));
    bar.settle();
    ASSERT_GT(bar.fittingWidth(200), bar.card.width());
    EXPECT_EQ(bar.row->direction(), QBoxLayout::TopToBottom);
    const QRect moveArea(bar.move->mapTo(&bar.card, QPoint(0, 0)), bar.move->size());
    EXPECT_TRUE(bar.card.rect().contains(moveArea)) << "the longer label is cut";
    EXPECT_GE(bar.move->width(), bar.move->sizeHint().width());

    bar.card.resize(bar.fittingWidth(200) + 30, 120);
    bar.settle();
    EXPECT_EQ(bar.row->direction(), QBoxLayout::LeftToRight);
}

}  // namespace
}  // namespace novra
