#pragma once
// For the maintenance screens' tests: draws a widget into screenshots/<name>.png under the build folder
// (NOVRA_BUILD_DIR, else the working folder) for a person to look at; pictures are never compared.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace novra::test {

inline void renderScreenshot(QWidget& widget, const std::string& name) {
    const char* build = std::getenv("NOVRA_BUILD_DIR");
    const QString folder = QString::fromStdString(std::string(build && *build ? build : ".") + "/screenshots");
    QDir().mkpath(folder);
    const QString file = folder + "/" + QString::fromStdString(name) + ".png";
    if (!widget.isVisible()) widget.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(widget.grab().save(file)) << file.toStdString();
    EXPECT_GT(std::filesystem::file_size(file.toStdString()), 0u);
}

}  // namespace novra::test
