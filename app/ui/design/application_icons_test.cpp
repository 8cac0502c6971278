// The icons of application bundles: the picture the bundle names, else the theme's.

#include "app/ui/design/application_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

std::string iconInfoList(const std::string& iconFile) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>com.example.painted</string>"
           "<key>CFBundleIconFile</key><string>" +
           iconFile + "</string></dict></plist>\n";
}

TEST(ApplicationIconsTest, TakesThePictureTheBundleNamesElseTheThemesIcon) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    // "painted" names Resources/painted.png without its extension; "broken" names a file that is missing.
    tree.fileWithContent("Painted.app/Contents/Info.plist", iconInfoList("painted"));
    tree.folder("Painted.app/Contents/Resources");
    QImage red(24, 24, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(dir / "Painted.app/Contents/Resources/painted.png")));
    tree.fileWithContent("Broken.app/Contents/Info.plist", iconInfoList("missing.png"));

    const QIcon painted = applicationIcon(dir / "Painted.app");
    const QIcon fallback = applicationIcon(dir / "Broken.app");

    EXPECT_EQ(painted.pixmap(24, 24).toImage().pixelColor(12, 12), QColor(Qt::red));
    EXPECT_FALSE(fallback.isNull());
    EXPECT_NE(fallback.pixmap(24, 24).toImage().pixelColor(12, 12), QColor(Qt::red));
    // The picture is read once: later changes on disk do not reach the cached icon.
    std::filesystem::remove(dir / "Painted.app/Contents/Resources/painted.png");
    EXPECT_EQ(applicationIcon(dir / "Painted.app").pixmap(24, 24).toImage().pixelColor(12, 12),
              QColor(Qt::red));
}

TEST(ApplicationIconsTest, TakesThePictureADesktopEntryNamesElseTheThemesIcon) {
    test::TempDir dir;
    QImage blue(24, 24, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(dir / "studio.png")));
    test::FixtureTree(dir.path()).fileWithContent("notes.txt", "not a picture");

    EXPECT_EQ(desktopApplicationIcon(dir / "studio.png").pixmap(24, 24).toImage().pixelColor(12, 12),
              QColor(Qt::blue));
    const QIcon fallback = desktopApplicationIcon("");
    EXPECT_FALSE(fallback.isNull());
    for (const std::string& named : {dir / "notes.txt", dir / "missing.png",
                                     std::string("no-such-icon-anywhere"), std::string("../studio")}) {
        const QIcon icon = desktopApplicationIcon(named);
        EXPECT_FALSE(icon.isNull()) << named;
        EXPECT_NE(icon.pixmap(24, 24).toImage().pixelColor(12, 12), QColor(Qt::blue)) << named;
    }
}

}  // namespace
}  // namespace novra
