// The icons of the desktop's applications: the picture an entry names, else the theme's.

#include "app/ui/design/application_icons.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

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
    // The picture is read once: later changes on disk do not reach the cached icon.
    std::filesystem::remove(dir / "studio.png");
    EXPECT_EQ(desktopApplicationIcon(dir / "studio.png").pixmap(24, 24).toImage().pixelColor(12, 12),
              QColor(Qt::blue));
}

}  // namespace
}  // namespace novra
