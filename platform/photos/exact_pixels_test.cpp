/*
 * Checks ExactPixels on drawn pictures and on short file heads. The first test digests both
 * pictures of a pair and compares them in both directions, with changes that range from the whole
 * picture down to one bit of one channel. The second gives format names and heads straight to
 * storedWithoutLoss, so it needs no picture files.
 */
#include "platform/photos/exact_pixels.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "platform/photos/photo_test_scenes.h"

namespace novra {
namespace {

using Likeness = ExactPixels::Likeness;

TEST(ExactPixelsTest, TellsEqualPixelsFromAnyChange) {
    const QImage terminal = test::drawTerminal(test::buildLog(1, QStringLiteral("41.2")));
    const QImage scene = test::drawScene(4, 640, 480);
    // The same picture with one pixel of its top row a shade lighter: a change in a part.
    const auto onePixelLighter = [](QImage image) {
        // The image is taken by value, so setPixel changes a copy and the scene stays as drawn.
        // For 640 by 480 the blocks are 8 pixels wide, as (640 + 127) / 128 gives only 5, so this
        // pixel touches just the first of 80 by 60 digests.
        const QRgb pixel = image.pixel(5, 0);
        image.setPixel(5, 0, qRgb(qRed(pixel) + 1, qGreen(pixel), qBlue(pixel)));
        return image;
    };
    // 16 bits a channel, one pixel apart in its lower eight bits only.
    const QImage deep = scene.convertToFormat(QImage::Format_RGBA64);
    QImage deepShade = deep;
    QRgba64 shade = deepShade.pixelColor(10, 10).rgba64();
    // Flips the lowest bit, so 0x8080 would become 0x8081: the upper eight bits stay equal.
    shade.setRed(shade.red() ^ 1);
    deepShade.setPixelColor(10, 10, QColor::fromRgba64(shade));
    const auto plain = [](const QColor& colour) {
        QImage image(100, 80, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    struct Case {
        const char* name;
        QImage first;
        QImage second;
        Likeness likeness;
    };
    const std::vector<Case> cases = {
        {"the same pixels in another format", terminal, terminal.convertToFormat(QImage::Format_ARGB32),
         Likeness::equal},
        {"another last line", terminal, test::drawTerminal(test::buildLog(2, QStringLiteral("42.2"))),
         Likeness::different},
        {"one pixel a shade lighter", scene, onePixelLighter(scene), Likeness::different},
        {"blurred", scene, test::blurred(scene, 2), Likeness::different},
        {"a little darker all over", scene, test::exposed(scene, 0.97), Likeness::different},
        {"another size", scene, scene.scaled(320, 240), Likeness::incomparable},
        {"a deep picture apart in its lower bits", deep, deepShade, Likeness::different},
        {"two plain pictures of other colours", plain(Qt::white), plain(Qt::black), Likeness::different},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<const ExactPixels> a = ExactPixels::fromImage(c.first);
        const std::shared_ptr<const ExactPixels> b = ExactPixels::fromImage(c.second);
        // Both are dereferenced below, so a null one must end the test here.
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->compare(*b), c.likeness);
        EXPECT_EQ(b->compare(*a), c.likeness);
        EXPECT_EQ(a->compare(*a), Likeness::equal);
    }
    EXPECT_EQ(ExactPixels::fromImage(QImage()), nullptr);
}

TEST(ExactPixelsTest, KnowsTheFormatsStoredWithoutLoss) {
    // The length is given because the size field holds NUL bytes; without it the array would end
    // after five bytes.
    const QByteArray lossless("RIFF\x10\x00\x00\x00WEBPVP8L", 16);
    const QByteArray lossy("RIFF\x10\x00\x00\x00WEBPVP8 ", 16);
    const QByteArray extended("RIFF\x10\x00\x00\x00WEBPVP8X", 16);
    struct Case {
        const char* format;
        QByteArray head;
        bool withoutLoss;
    };
    // The head matters for webp alone: png passes without one, and heif fails with the head of a
    // lossless WebP. Cut to 12 bytes, the head ends just before the chunk name, so the picture is
    // not taken as lossless.
    const std::vector<Case> cases = {
        {"png", {}, true},         {"PNG", {}, true},         {"bmp", {}, true},
        {"gif", {}, true},         {"jpeg", {}, false},       {"webp", lossless, true},
        {"webp", lossy, false},    {"webp", extended, false}, {"webp", lossless.left(12), false},
        {"heif", lossless, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExactPixels::storedWithoutLoss(c.format, c.head), c.withoutLoss)
            << c.format << " " << c.head.toStdString();
}

}  // namespace
}  // namespace novra
