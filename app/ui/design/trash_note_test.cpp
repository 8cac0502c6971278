// The Trash line draws its arrow as a screen asks: the review bar's size and colour by default, or a
// screen's own size, colour, place beside a wrapped text and text tone.

#include "app/ui/design/trash_note.h"

#include <gtest/gtest.h>

#include <QApplication>

#include "app/ui/design/design_style.h"
#include "app/ui/design/text_label.h"

namespace novra {
namespace {

TEST(TrashNoteTest, DrawsTheArrowAndTextAsTheScreenAsks) {
    const int captionAscent = QFontMetrics(textStyleFont(TextStyle::caption2)).ascent();
    struct Case {
        const char* name;
        TrashNoteLook look;
        int symbolSize;
        bool besideFirstLine;
    };
    const Case cases[] = {
        {"the bar's", {}, captionAscent + 2, false},
        {"a sheet's",
         {.symbolSize = 11, .symbolAlignment = Qt::AlignTop, .tone = TextTone::dimmed},
         11,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashNote note(c.look);
        // Narrow enough for the text to wrap onto more than one line.
        note.resize(90, note.heightForWidth(90));
        note.show();
        QApplication::processEvents();
        ASSERT_GT(note.textLabel()->height(), 2 * QFontMetrics(note.textLabel()->font()).lineSpacing() - 2)
            << "the text wraps";
        EXPECT_EQ(note.symbol()->size(), QSize(c.symbolSize, c.symbolSize));
        EXPECT_EQ(note.textLabel()->look().tone, c.look.tone);
        const int symbolCentre = note.symbol()->geometry().center().y();
        const int textCentre = note.textLabel()->geometry().center().y();
        if (c.besideFirstLine) {
            EXPECT_EQ(note.symbol()->y(), note.textLabel()->y());
        } else {
            EXPECT_NEAR(symbolCentre, textCentre, 1);
        }
    }
}

TEST(TrashNoteTest, TheArrowTakesTheScreensColour) {
    TrashNote plain;
    TrashNote tinted({.symbolTint = PaletteColor::danger});
    const QImage plainArrow = plain.symbol()->pixmap().toImage();
    const QImage tintedArrow = tinted.symbol()->pixmap().toImage();
    ASSERT_EQ(plainArrow.size(), tintedArrow.size());
    EXPECT_NE(plainArrow, tintedArrow);
    // Somewhere the arrow is drawn, it is drawn in the colour asked for.
    bool found = false;
    for (int y = 0; y < tintedArrow.height() && !found; ++y)
        for (int x = 0; x < tintedArrow.width() && !found; ++x) {
            const QColor pixel = tintedArrow.pixelColor(x, y);
            found = pixel.alpha() == 255 && pixel.rgb() == Palette::danger(&tinted).rgb();
        }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace novra
