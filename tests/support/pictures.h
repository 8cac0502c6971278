#pragma once
// For the pictures tests of screens (Qt Widgets executables only): the combinations a screen is looked at
// in (window size, interface language, the app's light palette or a dark one the desktop sets) and the
// names their pictures and test cases take.

#include <gtest/gtest.h>

#include <QColor>
#include <QPalette>
#include <QSize>
#include <string>
#include <tuple>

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

}  // namespace novra::test
