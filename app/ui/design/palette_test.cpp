// The application's palette follows the desktop's: a dark palette set on the application by the desktop
// (whose placeholder colour is near-black) is replaced by the design system's dark one, and secondary
// texts drawn on it read at 4.5:1 or better; a light desktop palette brings the light one back.

#include "app/ui/design/palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <map>

#include "app/ui/design/backgrounds.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/text_label.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

// A dark colour scheme as a desktop hands it to applications: dark grey window, near-white text, and a
// placeholder colour meant for input fields that is nearly black.
QPalette darkDesktopPalette() {
    QPalette palette(QColor(0x31, 0x36, 0x3B), QColor(0x20, 0x23, 0x26));
    palette.setColor(QPalette::WindowText, QColor(0xFC, 0xFC, 0xFC));
    palette.setColor(QPalette::Text, QColor(0xFC, 0xFC, 0xFC));
    palette.setColor(QPalette::Base, QColor(0x14, 0x16, 0x18));
    palette.setColor(QPalette::PlaceholderText, QColor(0x1B, 0x1E, 0x20));
    return palette;
}

double luminance(QRgb rgb) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b) {
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The contrast of the text drawn in `area` of `image`: its most frequent colour is the background, the
// pixel farthest from it in luminance is the ink.
double drawnContrast(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first;
    double best = 1.0;
    for (const auto& [colour, count] : counts) best = std::max(best, contrast(colour, background));
    return best;
}

class DesktopPaletteTest : public ::testing::Test {
protected:
    void TearDown() override {
        following.reset();
        QApplication::setPalette(original);
    }
    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following = Palette::followDesktop();
};

TEST_F(DesktopPaletteTest, SecondaryTextsReadOnADarkDesktop) {
    QApplication::setPalette(darkDesktopPalette());  // the desktop switches to its dark scheme
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Palette::canvas(Appearance::dark));
    EXPECT_EQ(QApplication::palette().color(QPalette::PlaceholderText),
              Palette::secondaryText(Appearance::dark));

    // Secondary texts of the design system on the window and on a card, drawn as the desktop shows them.
    WindowBackground window;
    auto* column = new QVBoxLayout(&window);
    auto* caption = new TextLabel(QStringLiteral("Rebuilt on demand"), {.tone = TextTone::secondary});
    column->addWidget(caption);
    auto* card = new GlassCard(18, 16);
    auto* title = new CardLabel(QStringLiteral("Freed"), QStringLiteral("trash"));
    card->contentLayout()->addWidget(title);
    card->contentLayout()->addWidget(
        new CardValue(QStringLiteral("606"), QStringLiteral("KB"), PaletteColor::accent));
    column->addWidget(card);
    auto* state = new HeroState(QStringLiteral("checkmark.circle.fill"), PaletteColor::success, false,
                                QStringLiteral("RESULT"), QStringLiteral("Freed from your computer"));
    column->addWidget(state);
    window.resize(480, 520);
    window.show();
    QApplication::processEvents();
    const QImage image = window.grab().toImage();
    test::renderScreenshot(window, "palette-dark-desktop");

    const std::pair<const char*, QWidget*> texts[] = {
        {"caption", caption},
        {"card label", title},
        {"hero message", state->messageLabel()},
    };
    for (const auto& [name, label] : texts) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(label->isVisible());
        const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
        EXPECT_GE(drawnContrast(image, area), 4.5);
    }
}

TEST_F(DesktopPaletteTest, ALightDesktopPaletteBringsTheLightOneBack) {
    QApplication::setPalette(darkDesktopPalette());
    ASSERT_EQ(Palette::applicationAppearance(), Appearance::dark);
    QApplication::setPalette(QPalette(QColor(0xEF, 0xF0, 0xF1)));
    EXPECT_EQ(QApplication::palette(), Palette::qtPalette(Appearance::light));

    // Once the follower is gone the desktop's palette stays as it is set.
    following.reset();
    QApplication::setPalette(darkDesktopPalette());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x20, 0x23, 0x26));
}

}  // namespace
}  // namespace novra
