#pragma once
// For tests of widgets (Qt Widgets executables only): pictures under the build folder's screenshots/
// (NOVRA_BUILD_DIR, else the working folder) for a person to look at, never compared, and a check that
// a picture's texts drew something.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace novra::test {

// The screenshots folder, made when missing.
inline std::string screenshotFolder() {
    const char* build = std::getenv("NOVRA_BUILD_DIR");
    const std::string folder = std::string(build && *build ? build : ".") + "/screenshots";
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

// Where the picture called `name` goes: screenshots/<name>.png.
inline QString screenshotPath(const std::string& name) {
    return QString::fromStdString(screenshotFolder() + "/" + name + ".png");
}

// Draws `widget`, shown first when hidden, into screenshots/<name>.png; fails the test when no picture
// was written.
inline void renderScreenshot(QWidget& widget, const std::string& name) {
    const QString file = screenshotPath(name);
    if (!widget.isVisible()) widget.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(file)) << file.toStdString();
    EXPECT_GT(std::filesystem::file_size(file.toStdString()), 0u);
}

// True when `image` holds pixels of clearly different greys in `area`: text drew ink there.
inline bool hasInk(const QImage& image, const QRect& area) {
    const QRect box = area.intersected(image.rect());
    if (box.isEmpty()) return false;
    const QRgb first = image.pixel(box.topLeft());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - qGray(first)) > 60) return true;
        }
    }
    return false;
}

}  // namespace novra::test
