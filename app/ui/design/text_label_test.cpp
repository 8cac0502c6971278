// The text label's tones and tints (also after the appearance changes), its clamping to a number of
// lines, and the symbol label's tint.

#include "app/ui/design/text_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdlib>

namespace novra {
namespace {

// A parent in the app's light or dark palette, for labels to inherit from.
std::unique_ptr<QWidget> parentIn(Appearance appearance) {
    auto parent = std::make_unique<QWidget>();
    parent->setPalette(Palette::qtPalette(appearance));
    return parent;
}

QColor withAlpha(QColor color, float alpha) {
    color.setAlphaF(alpha);
    return color;
}

TEST(TextLabelTest, TonesAndTintsFollowTheAppearance) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        const QPalette palette = Palette::qtPalette(appearance);
        const QColor text = palette.color(QPalette::WindowText);
        struct Case {
            const char* name;
            TextLook look;
            QPalette::ColorRole role;
            QColor colour;
        };
        const Case cases[] = {
            {"primary", {}, QPalette::WindowText, text},
            {"secondary",
             {.tone = TextTone::secondary},
             QPalette::PlaceholderText,
             palette.color(QPalette::PlaceholderText)},
            {"dimmed", {.tone = TextTone::dimmed}, QPalette::WindowText, withAlpha(text, 0.64f)},
            {"tertiary", {.tone = TextTone::tertiary}, QPalette::WindowText, withAlpha(text, 0.48f)},
            {"tint",
             {.tone = TextTone::secondary, .tint = PaletteColor::warning},
             QPalette::WindowText,
             Palette::warning(appearance)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto parent = parentIn(appearance);
            auto* label = new TextLabel(QStringLiteral("Text"), c.look, parent.get());
            EXPECT_EQ(label->foregroundRole(), c.role);
            EXPECT_EQ(label->palette().color(c.role), c.colour);
        }
    }

    // A label in the light appearance takes the dark colours when its window switches.
    auto parent = parentIn(Appearance::light);
    auto* tinted = new TextLabel(QStringLiteral("Warning"), {.tint = PaletteColor::warning}, parent.get());
    auto* dimmed = new TextLabel(QStringLiteral("Detail"), {.tone = TextTone::dimmed}, parent.get());
    parent->setPalette(Palette::qtPalette(Appearance::dark));
    EXPECT_EQ(tinted->palette().color(QPalette::WindowText), Palette::warning(Appearance::dark));
    EXPECT_EQ(dimmed->palette().color(QPalette::WindowText),
              withAlpha(Palette::qtPalette(Appearance::dark).color(QPalette::WindowText), 0.64f));
}

TEST(TextLabelTest, AClampedLabelCutsItsLastLineAndKeepsTheWholeText) {
    const QString text = QStringLiteral(
        "Review unreadable or empty preference files before anything is removed from "
        "this computer, one by one, with the reason for each of them");
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* clamped = new TextLabel(text, {.style = TextStyle::caption, .maxLines = 2});
    column->addWidget(clamped);
    column->addStretch();
    window.resize(180, 200);
    window.show();
    QApplication::processEvents();

    const QStringList lines = clamped->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    EXPECT_EQ(clamped->fullText(), text);
    EXPECT_EQ(clamped->accessibleName(), text) << "read aloud whole";
    EXPECT_EQ(clamped->heightForWidth(180), 2 * QFontMetrics(clamped->font()).lineSpacing());

    // A short text takes one line.
    clamped->setFullText(QStringLiteral("Short"));
    QApplication::processEvents();
    EXPECT_EQ(clamped->text(), "Short");
    EXPECT_EQ(clamped->heightForWidth(180), QFontMetrics(clamped->font()).lineSpacing());
}

TEST(TextLabelTest, ASymbolWithoutATintTakesTheSecondaryTextColour) {
    auto parent = parentIn(Appearance::light);
    auto* tinted = new SymbolLabel(QStringLiteral("checkmark"), 16, PaletteColor::success, parent.get());
    auto* plain = new SymbolLabel(QStringLiteral("checkmark"), 16, std::nullopt, parent.get());
    EXPECT_EQ(tinted->size(), QSize(16, 16));
    const QImage tintedImage = tinted->pixmap().toImage();
    const QImage plainImage = plain->pixmap().toImage();
    // The darkest drawn pixel of each carries its colour.
    const auto inkOf = [](const QImage& image) {
        QColor ink;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > ink.alpha() || !ink.isValid()) ink = pixel;
            }
        }
        return ink;
    };
    // Tinting rounds each channel a little.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
               std::abs(a.blue() - b.blue()) <= 2;
    };
    EXPECT_TRUE(near(inkOf(tintedImage), Palette::success(Appearance::light)));
    EXPECT_TRUE(near(inkOf(plainImage), secondaryTextColor(plain)));
    EXPECT_FALSE(near(inkOf(plainImage), Palette::success(Appearance::light)));
}

}  // namespace
}  // namespace novra
