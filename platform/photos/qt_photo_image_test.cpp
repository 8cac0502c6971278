/*
 * Checks grey bitmaps drawn from small black and white pictures whose right bytes can be worked
 * out by hand: at the same size, reduced, enlarged, and with sizes that must be refused.
 */
#include "platform/photos/qt_photo_image.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace novra {
namespace {

TEST(QtPhotoImageTest, DrawsGreyRowsWithoutPadding) {
    // Left half black, right half white; 5 columns would be padded to 8 bytes in a QImage row.
    QImage picture(10, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting is over before
    // the picture is handed on.
    QPainter(&picture).fillRect(0, 0, 5, 4, Qt::black);
    const QtPhotoImage image(picture);
    EXPECT_EQ(image.width(), 10);
    EXPECT_EQ(image.height(), 4);

    const auto full = image.drawGrey(10, 4);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->size(), 40u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ((*full)[y * 10 + x], x < 5 ? 0 : 255) << x << "," << y;

    const auto reduced = image.drawGrey(5, 3);
    ASSERT_TRUE(reduced);
    ASSERT_EQ(reduced->size(), 15u);
    for (int y = 0; y < 3; ++y) {
        // Scaling may mix black and white near the middle, so only the outer columns are checked,
        // with some tolerance.
        EXPECT_LT((*reduced)[y * 5], 40) << y;
        EXPECT_GT((*reduced)[y * 5 + 4], 215) << y;
    }
}

TEST(QtPhotoImageTest, TinyPictureFillsTheWholeBitmap) {
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const auto grey = QtPhotoImage(picture).drawGrey(3, 3);
    ASSERT_TRUE(grey);
    EXPECT_EQ(*grey, std::vector<std::uint8_t>(9, 255));
}

TEST(QtPhotoImageTest, ImpossibleBitmapsGiveNothing) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QtPhotoImage image(picture);
    EXPECT_EQ(image.drawGrey(0, 3), std::nullopt);
    EXPECT_EQ(image.drawGrey(3, -1), std::nullopt);
    // Above the range of int, where the two sizes before it are below 1.
    EXPECT_EQ(image.drawGrey(1LL << 40, 3), std::nullopt);
    EXPECT_NE(image.featurePrint(), nullptr);
    EXPECT_EQ(image.aesthetics(), std::nullopt);
}

}  // namespace
}  // namespace novra
