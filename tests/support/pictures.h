#pragma once
// For the pictures tests of screens (Qt Widgets executables only): the combinations a screen is looked at
// in (window size, interface language, the app's light palette or a dark one the desktop sets) and the
// names their pictures and test cases take.

#include <gtest/gtest.h>

#include <QColor>
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QSize>
#include <QWidget>
#include <string>
#include <tuple>
#include <vector>

namespace novra::test {

// A dark colour scheme as a desktop hands it to applications (its placeholder colour nearly black).
inline QPalette darkDesktopPalette() {
    QPalette palette(QColor(0x31, 0x36, 0x3B), QColor(0x20, 0x23, 0x26));
    palette.setColor(QPalette::WindowText, QColor(0xFC, 0xFC, 0xFC));
    palette.setColor(QPalette::Text, QColor(0xFC, 0xFC, 0xFC));
    palette.setColor(QPalette::PlaceholderText, QColor(0x1B, 0x1E, 0x20));
    return palette;
}

// The window's size, the interface language, and whether the desktop's palette is dark.
using PictureCombination = std::tuple<QSize, const char*, bool>;

// The main window's sidebar takes this much of the window in every language; a screen gets the rest.
inline constexpr int kPicturesSidebarWidth = 228;

// Every window size given with English, German and Arabic, each light and dark.
template <class... Sizes>
auto pictureCombinationsAt(Sizes... sizes) {
    return ::testing::Combine(::testing::Values(sizes...), ::testing::Values("en", "de", "ar"),
                              ::testing::Bool());
}

// The main window's smallest and default sizes in every language and palette.
inline auto pictureCombinations() { return pictureCombinationsAt(QSize(900, 600), QSize(1440, 900)); }

// A test case's name: "900x600_de_dark".
inline std::string pictureCaseName(const ::testing::TestParamInfo<PictureCombination>& info) {
    const auto& [size, language, dark] = info.param;
    return std::to_string(size.width()) + "x" + std::to_string(size.height()) + "_" + language +
           (dark ? "_dark" : "_light");
}

// A picture's name: "clean-review-900x600-de-dark" for `screen` "clean-review".
inline std::string pictureName(const std::string& screen, const PictureCombination& combination) {
    const auto& [size, language, dark] = combination;
    return screen + "-" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + "-" +
           language + (dark ? "-dark" : "");
}

// `widget`'s rectangle in `root`'s coordinates.
inline QRect rectIn(const QWidget* widget, const QWidget* root) {
    return {widget->mapTo(root, QPoint(0, 0)), widget->size()};
}

// Each of `widgets` shows inside `root` and none lies on another.
inline void expectApartAndInside(const std::vector<QWidget*>& widgets, const QWidget* root) {
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        ASSERT_NE(widgets[i], nullptr) << "widget " << i;
        const QRect rect = rectIn(widgets[i], root);
        EXPECT_TRUE(widgets[i]->isVisible()) << widgets[i]->objectName().toStdString();
        EXPECT_TRUE(root->rect().contains(rect)) << "widget " << i << " is cut by the window";
        for (std::size_t j = 0; j < i; ++j) {
            EXPECT_FALSE(rect.intersects(rectIn(widgets[j], root)))
                << "widget " << i << " lies on widget " << j;
        }
    }
}

// Whether `label` shows all of its text: on one line, the text is no wider than the label's contents;
// wrapped, the contents are as tall as the text needs at their width.
inline bool showsWholeText(const QLabel* label) {
    const QRect contents = label->contentsRect();
    if (label->wordWrap()) return label->heightForWidth(label->width()) <= label->height();
    const QFontMetrics metrics(label->font());
    for (const QString& line : label->text().split(QLatin1Char('\n'))) {
        if (metrics.horizontalAdvance(line) > contents.width()) return false;
    }
    return !label->text().contains(QChar(0x2026)) || label->accessibleName().isEmpty() ||
           label->accessibleName() == label->text();
}

}  // namespace novra::test
