// The tray's leaf reads on a light grey panel and on a dark one: each panel finds strong contrast in
// the icon's opaque pixels, which a leaf in one colour gives on only one of them.

#include "app/shell/tray_icon.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <string>

#include "app/ui/design/novra_mark.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

double luminance(QColor color) {
    auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The best contrast between `panel` and the pixels of `icon` drawn on it where the icon is opaque.
double bestContrastOn(const QImage& icon, QColor panel) {
    QImage shown(icon.size(), QImage::Format_ARGB32);
    shown.fill(panel);
    QPainter(&shown).drawImage(0, 0, icon);
    const QImage alpha = icon.convertToFormat(QImage::Format_ARGB32);
    double best = 1;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(alpha.pixel(x, y)) < 230) continue;
            best = std::max(best, contrast(QColor(shown.pixel(x, y)), panel));
        }
    }
    return best;
}

// A leaf in one colour, as the tray showed before.
QImage singleColourLeaf(int size, QColor colour) {
    QImage canvas(size, size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    const QImage leaf = leafImage(QSizeF(kLeafAspectRatio * size, size), colour);
    QPainter(&canvas).drawImage(QPointF((size - leaf.width()) / 2.0, 0), leaf);
    return canvas;
}

TEST(TrayIconTest, TheLeafReadsOnLightAndDarkPanels) {
    const QColor lightPanel(0xd6, 0xd6, 0xd6), darkPanel(0x23, 0x25, 0x28);
    for (int size : {16, 22, 32}) {
        const QImage icon = outlinedTrayLeaf(size);
        EXPECT_EQ(icon.size(), QSize(size, size));
        EXPECT_GE(bestContrastOn(icon, lightPanel), 7.0) << size;
        EXPECT_GE(bestContrastOn(icon, darkPanel), 7.0) << size;
    }
    // The check tells: a black leaf is lost on the dark panel.
    EXPECT_LT(bestContrastOn(singleColourLeaf(22, Qt::black), darkPanel), 2.0);

    // A picture of the icon at 64 pixels on both panels, for a person to look at.
    QImage sheet(2 * 96, 96, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, 0, 96, 96), lightPanel);
    painter.fillRect(QRect(96, 0, 96, 96), darkPanel);
    painter.drawImage(16, 16, outlinedTrayLeaf(64));
    painter.drawImage(96 + 16, 16, outlinedTrayLeaf(64));
    painter.drawImage(4, 4, outlinedTrayLeaf(22));
    painter.drawImage(96 + 4, 4, outlinedTrayLeaf(22));
    painter.end();
    ASSERT_TRUE(sheet.save(test::screenshotPath("shell-tray-icon")));
}

}  // namespace
}  // namespace novra
