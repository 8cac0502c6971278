/*
 * Checks the Laplacian variance against values worked out by hand, including sizes that must give
 * 0, and then checks on which side of 60 a hard pattern and a smooth ramp fall.
 */
#include "app/core/photos/laplacian_variance.h"

#include <gtest/gtest.h>

#include <vector>

namespace novra {
namespace {

TEST(LaplacianVarianceTest, Cases) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> pixels;
        std::int64_t width;
        std::int64_t height;
        double expected;
    };
    // 4 x 3 with interior pixels (1,1) = 10 and (2,1) = 0 on a zero border: L = -40 and 10, variance 625.
    const std::vector<std::uint8_t> twoInterior{0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0};
    // 3 x 4: interior (1,1) = 0 under a top row of 255 and (1,2) = 0 above zeros: L = 255 and 0.
    const std::vector<std::uint8_t> column{255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // A lone interior pixel has L = 4 * 255 = 1020 but no spread, so its variance is 0. The column
    // case has L = 255 and 0, whose variance is the square of half their difference, 255 * 255 /
    // 4.
    const std::vector<Case> cases = {
        {"uniform grey", std::vector<std::uint8_t>(100, 128), 10, 10, 0.0},
        {"two rows", std::vector<std::uint8_t>(200, 7), 100, 2, 0.0},
        {"two columns", std::vector<std::uint8_t>(200, 7), 2, 100, 0.0},
        {"single interior pixel", {0, 255, 0, 255, 0, 255, 0, 255, 0}, 3, 3, 0.0},
        {"too few bytes", std::vector<std::uint8_t>(8, 9), 3, 3, 0.0},
        {"huge claimed size", std::vector<std::uint8_t>(16, 9), 1LL << 62, 1LL << 62, 0.0},
        {"two interior pixels in a row", twoInterior, 4, 3, 625.0},
        {"vertical neighbours count", column, 3, 4, 255.0 * 255.0 / 4.0},
        {"extra bytes are ignored", {0, 255, 0, 255, 0, 255, 0, 255, 0, 99, 99}, 3, 3, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(laplacianVariance(c.pixels, c.width, c.height), c.expected) << c.name;
}

TEST(LaplacianVarianceTest, SharpEdgesScoreHigherThanSoftOnes) {
    std::vector<std::uint8_t> sharp(16 * 16);
    std::vector<std::uint8_t> soft(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Squares of 2 x 2 pixels give each interior pixel two equal and two opposite
            // neighbours, so L is 510 or -510.
            sharp[y * 16 + x] = ((x / 2 + y / 2) % 2) ? 255 : 0;
            // On a straight ramp the neighbours average to the pixel itself, so L is 0 everywhere
            // inside.
            soft[y * 16 + x] = static_cast<std::uint8_t>(x * 16);
        }
    EXPECT_GT(laplacianVariance(sharp, 16, 16), 60.0);
    EXPECT_LT(laplacianVariance(soft, 16, 16), 60.0);
}

}  // namespace
}  // namespace novra
