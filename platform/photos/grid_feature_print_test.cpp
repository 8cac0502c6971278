/*
 * Draws pictures with known differences and checks that the distance between their feature prints
 * lands in the expected band. The calibration test sends every picture through Darkroom, so that
 * encoding, decoding and scaling are part of what it measures. The other tests build prints
 * straight from an image with fromImage and pass no exact pixels, which leaves only the grids to
 * compare. They cover symmetry, the limit, the shape of the grid, plain pictures and prints of a
 * foreign kind.
 */
#include "platform/photos/grid_feature_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/photos/folder_photo_library.h"
#include "platform/photos/photo_library_access.h"
#include "platform/photos/photo_test_scenes.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::SceneView;

// The band checks use strict comparisons, so a distance of exactly 0.08 fails both as a duplicate
// and as not a duplicate.
constexpr double kDuplicateThreshold = 0.08;
constexpr double kSimilarThreshold = 0.3;

// Saves pictures and reads them back as the analysis does: through the folder library at 512 pixels.
class Darkroom {
public:
    // The answer has to be stored before any picture is requested: an empty store reads as
    // notDetermined, which does not count as permission to read.
    Darkroom() { preferences_.set(PhotoLibraryAccess::kPreferenceKey, "authorized"); }

    // Gives null after recording a test failure when no image comes back, so callers must check
    // the result before using it. A quality of -1 leaves the choice to Qt's default for the
    // format.
    std::shared_ptr<const PhotoFeaturePrint> print(const QImage& picture, const char* format,
                                                   int quality = -1) {
        // The counter gives each picture a file of its own (p0.png, p1.jpg, ...), so a later
        // picture never replaces one that an earlier print was made from.
        const std::string path = folder_ / ("p" + std::to_string(count_++) + "." + format);
        EXPECT_TRUE(picture.save(QString::fromStdString(path), format, quality)) << path;
        // The asset is made by hand from the path, with its date and sizes left unknown. A 1024 x
        // 768 scene comes back fitted to 512 x 384, while a 256 x 192 copy keeps its size because
        // the library never enlarges.
        const auto image = library_.requestImage(PhotoAsset{path, std::nullopt, 0, 0, false}, 512);
        EXPECT_NE(image, nullptr) << path;
        return image ? image->featurePrint() : nullptr;
    }

private:
    // The order of these members matters: the library is built from the folder and the
    // preferences, so both must be constructed before it, and they are destroyed after it.
    test::TempDir folder_;
    MemoryPreferenceStore preferences_;
    FolderPhotoLibrary library_{preferences_, folder_.path(), nullptr};
    int count_ = 0;
};

// The bands overlap on purpose: nearShot also accepts distances small enough for a duplicate, and
// notDuplicate also accepts those of different pictures. They serve pairs for which only one of
// the two thresholds matters.
enum class Band { duplicate, similar, nearShot, notDuplicate, different };

const char* bandName(Band band) {
    switch (band) {
        case Band::duplicate:
            return "duplicate (< 0.08)";
        case Band::similar:
            return "similar (0.08 to 0.3)";
        case Band::nearShot:
            return "near shot (< 0.3)";
        case Band::notDuplicate:
            return "not duplicate (> 0.08)";
        case Band::different:
            return "different (> 0.3)";
    }
    // Reached only by a value outside the enum. Without a default case, compilers can warn when a
    // new band is not handled above.
    return "";
}

// The calibration: every kind of pair on several scenes must fall into its band. The measured distances are
// printed so that a change of the print shows its effect on every band.
TEST(GridFeaturePrintTest, PairsFallIntoTheirBands) {
    struct Pair {
        const char* name;
        Band band;
        std::function<QImage(unsigned seed)> variant;  // compared with the scene saved as PNG
        const char* format;
        int quality;
    };
    const auto scene = [](unsigned seed, SceneView view = {}) {
        return test::drawScene(seed, 1024, 768, view);
    };
    // The variants reach the print at different sizes: the 256 x 192 copy is compared with an
    // original fitted to 512 x 384, yet both have a grid of 32 x 24 cells. The 3:2 crop has fewer
    // rows than its original, so it also exercises the alignment of grids of unequal shape. The
    // other scenes use seeds 101 to 103 and 8, 15 and 22, none of which is an original's seed.
    const std::vector<Pair> pairs = {
        {"same picture as JPEG quality 70", Band::duplicate, [&](unsigned s) { return scene(s); }, "jpg", 70},
        {"same picture as JPEG quality 40", Band::duplicate, [&](unsigned s) { return scene(s); }, "jpg", 40},
        {"resized to 50 %", Band::duplicate,
         [&](unsigned s) { return scene(s).scaled(512, 384, Qt::KeepAspectRatio, Qt::SmoothTransformation); },
         "png", -1},
        {"resized to 25 % as JPEG 70", Band::duplicate,
         [&](unsigned s) { return scene(s).scaled(256, 192, Qt::KeepAspectRatio, Qt::SmoothTransformation); },
         "jpg", 70},
        // Copies changed all over are saved with little loss: saved without any at the size of the original,
        // their exact pixels would make them at most similar.
        {"darker exposure (x 0.7)", Band::duplicate, [&](unsigned s) { return test::exposed(scene(s), 0.7); },
         "jpg", 95},
        {"blurred copy (radius 8 px)", Band::duplicate,
         [&](unsigned s) { return test::blurred(scene(s), 8); }, "jpg", 95},
        {"shifted by 0.25 %", Band::duplicate,
         [&](unsigned s) {
             return scene(s, {4, 3, 1});
         },
         "jpg", 95},
        {"shifted by 1 %", Band::nearShot,
         [&](unsigned s) {
             return scene(s, {16, 8, 1});
         },
         "png", -1},
        {"brighter exposure, clipped (x 1.3)", Band::nearShot,
         [&](unsigned s) { return test::exposed(scene(s), 1.3); }, "jpg", 85},
        {"shifted by 3 %", Band::similar,
         [&](unsigned s) {
             return scene(s, {48, 24, 1});
         },
         "png", -1},
        {"shifted by 6 %", Band::similar,
         [&](unsigned s) {
             return scene(s, {96, 48, 1});
         },
         "jpg", 85},
        {"cropped 5 % on each side", Band::similar,
         [&](unsigned s) {
             return scene(s, {0, 0, 1.1});
         },
         "png", -1},
        {"cropped on one side (3:2)", Band::similar,
         [&](unsigned s) { return scene(s).copy(0, 0, 1024, 683); }, "png", -1},
        {"another scene", Band::different, [&](unsigned s) { return scene(s + 100); }, "png", -1},
        {"another scene, same size and format", Band::different, [&](unsigned s) { return scene(s * 7 + 1); },
         "jpg", 70},
    };
    // Different pictures that share their layout: only the objects in them differ.
    const std::vector<Pair> landscapes = {
        {"another landscape, same sky and ground", Band::different,
         [&](unsigned s) { return test::drawLandscape(s + 100, 1024, 768); }, "jpg", 85},
    };
    // Screenshots of one desktop and pages of one document: the layout stays, the text or a panel changes.
    const auto screen = [](unsigned seed, int panel = 300) { return test::drawScreenshot(seed, panel); };
    // Other text or a wider panel only has to leave the duplicate band. No upper bound is checked,
    // because how far such a change moves the distance depends on how much of the screen it
    // covers.
    const std::vector<Pair> screenshots = {
        {"same screenshot as JPEG quality 80", Band::duplicate, [&](unsigned s) { return screen(s); }, "jpg",
         80},
        {"same screenshot at 50 %", Band::duplicate,
         [&](unsigned s) {
             // This copy is still wider than 512 pixels, so the library shrinks it once more: its
             // pixels have been resampled twice when the print is made.
             return screen(s).scaled(800, 500, Qt::KeepAspectRatio, Qt::SmoothTransformation);
         },
         "png", -1},
        {"same screenshot, blurred (radius 2 px)", Band::duplicate,
         [&](unsigned s) { return test::blurred(screen(s), 2); }, "jpg", 95},
        {"other text", Band::notDuplicate, [&](unsigned s) { return screen(s + 50); }, "png", -1},
        {"other text as JPEG quality 80", Band::notDuplicate, [&](unsigned s) { return screen(s + 50); },
         "jpg", 80},
        {"panel 40 px wider", Band::notDuplicate, [&](unsigned s) { return screen(s, 340); }, "png", -1},
        {"panel 16 px wider", Band::notDuplicate, [&](unsigned s) { return screen(s, 316); }, "png", -1},
    };
    // A page is taller than the 512 pixels requested and arrives at about 362 x 512. Its half-size
    // copy of 310 x 439 already fits and stays as it is, so the two prints are made from different
    // pixel sizes.
    const auto page = [](unsigned seed) { return test::drawDocument(seed, 620, 877); };
    const std::vector<Pair> documents = {
        {"same page as JPEG quality 60", Band::duplicate, [&](unsigned s) { return page(s); }, "jpg", 60},
        {"same page at 50 %", Band::duplicate,
         [&](unsigned s) { return page(s).scaled(310, 439, Qt::KeepAspectRatio, Qt::SmoothTransformation); },
         "png", -1},
        {"page with other text", Band::notDuplicate, [&](unsigned s) { return page(s + 50); }, "png", -1},
    };
    // Screenshots of a bill: a plain page with a bar and one line of text, where only numbers change.
    const auto bill = [](unsigned number, const char* amount) {
        // The number is padded with zeros to four digits: bill 1 reads 0171 and bill 2 reads 0172.
        // The first arg call fills %1 and the second fills %2.
        return test::drawTextLinePage(QStringLiteral("Rechnung 2024-%1  Summe %2 EUR")
                                          .arg(170 + number, 4, 10, QLatin1Char('0'))
                                          .arg(QLatin1String(amount)));
    };
    // The next bill for seed 1 changes 0171 to 0172 and 412,00 to 98,50, while the rest of the
    // page stays. That small a change must still be told apart after halving and after JPEG
    // compression.
    const std::vector<Pair> bills = {
        {"same bill as JPEG quality 80", Band::duplicate, [&](unsigned s) { return bill(s, "412,00"); },
         "jpg", 80},
        {"same bill at 50 %", Band::duplicate,
         [&](unsigned s) {
             return bill(s, "412,00").scaled(640, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
         },
         "png", -1},
        {"next bill, other amount", Band::notDuplicate, [&](unsigned s) { return bill(s + 1, "98,50"); },
         "png", -1},
        {"next bill at 50 %", Band::notDuplicate,
         [&](unsigned s) {
             return bill(s + 1, "98,50").scaled(640, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
         },
         "png", -1},
        {"next bill, other amount, as JPEG 80", Band::notDuplicate,
         [&](unsigned s) { return bill(s + 1, "98,50"); }, "jpg", 80},
    };
    const std::vector<unsigned> seeds{1, 2, 3};

    Darkroom darkroom;
    // The originals are made once per group and looked up by the index of their seed, so each
    // variant meets the original drawn from the same seed.
    const auto check = [&](const std::vector<Pair>& pairs, const std::function<QImage(unsigned)>& original) {
        std::vector<std::shared_ptr<const PhotoFeaturePrint>> originals;
        // Originals are saved without loss, so a PNG variant of the same size can also be judged
        // by its exact pixels.
        for (unsigned seed : seeds) originals.push_back(darkroom.print(original(seed), "png"));

        for (const Pair& pair : pairs) {
            std::string figures;
            for (std::size_t i = 0; i < seeds.size(); ++i) {
                const auto variant = darkroom.print(pair.variant(seeds[i]), pair.format, pair.quality);
                // A fatal assertion returns from this lambda only: the rest of the group is
                // skipped, but the groups checked after it still run.
                ASSERT_TRUE(originals[i] && variant);
                const std::optional<double> distance = originals[i]->distance(*variant);
                ASSERT_TRUE(distance) << pair.name;
                // Cuts the text instead of rounding it: 0.079960 is printed as 0.0799, so a figure
                // just below a threshold does not appear to reach it.
                figures += " " + std::to_string(*distance).substr(0, 6);
                switch (pair.band) {
                    case Band::duplicate:
                        EXPECT_LT(*distance, kDuplicateThreshold) << pair.name;
                        break;
                    case Band::similar:
                        EXPECT_GT(*distance, kDuplicateThreshold) << pair.name;
                        EXPECT_LT(*distance, kSimilarThreshold) << pair.name;
                        break;
                    case Band::nearShot:
                        EXPECT_LT(*distance, kSimilarThreshold) << pair.name;
                        break;
                    case Band::notDuplicate:
                        EXPECT_GT(*distance, kDuplicateThreshold) << pair.name;
                        break;
                    case Band::different:
                        EXPECT_GT(*distance, kSimilarThreshold) << pair.name;
                        break;
                }
            }
            // A distance outside its band does not stop the loop, so the figures of a failing pair
            // are printed too.
            std::printf("%-40s %-24s%s\n", pair.name, bandName(pair.band), figures.c_str());
        }
    };
    check(pairs, [&](unsigned s) { return scene(s); });
    check(landscapes, [&](unsigned s) { return test::drawLandscape(s, 1024, 768); });
    check(screenshots, [&](unsigned s) { return screen(s); });
    check(documents, [&](unsigned s) { return page(s); });
    check(bills, [&](unsigned s) { return bill(s, "412,00"); });
}

TEST(GridFeaturePrintTest, DistanceIsSymmetricAndZeroForTheSamePicture) {
    const auto a = GridFeaturePrint::fromImage(test::drawScene(5, 640, 480));
    const auto b = GridFeaturePrint::fromImage(test::drawScene(5, 640, 480, {40, 20, 1.05}));
    ASSERT_TRUE(a && b);
    // Compared without tolerance: both directions must give the very same number, so the
    // calculation may not depend on which print comes first.
    EXPECT_EQ(a->distance(*b), b->distance(*a));
    // A cosine computed in floating point can miss 1 by a rounding error, hence the small
    // tolerance here.
    EXPECT_NEAR(*a->distance(*a), 0.0, 1e-9);
}

// Below its limit the distance is the whole distance; beyond it only "beyond" is promised.
TEST(GridFeaturePrintTest, ADistanceWithinALimitIsExactUpToIt) {
    const auto scene = GridFeaturePrint::fromImage(test::drawScene(1, 640, 480));
    const std::vector<std::shared_ptr<const GridFeaturePrint>> others = {
        GridFeaturePrint::fromImage(test::drawScene(1, 640, 480, {48, 24, 1})),  // a near shot
        GridFeaturePrint::fromImage(test::drawScene(1, 640, 480, {0, 0, 1.1})),  // zoomed
        GridFeaturePrint::fromImage(test::drawScene(101, 640, 480)),             // another scene
        GridFeaturePrint::fromImage(test::drawLandscape(3, 640, 480)),           // another kind
    };
    ASSERT_TRUE(scene);
    // 0.08 and 0.3 are the thresholds in use. 2.0 is the largest possible distance, so there every
    // pair must get its whole distance.
    for (double limit : {0.0, 0.08, 0.3, 0.6, 2.0}) {
        for (std::size_t i = 0; i < others.size(); ++i) {
            ASSERT_TRUE(others[i]);
            const double whole = *scene->distance(*others[i]);
            const std::optional<double> within = scene->distanceWithin(*others[i], limit);
            ASSERT_TRUE(within);
            // A pair at 0.2, for example, must return exactly 0.2 for the limit 0.3, but may
            // return any value above 0.08 for the limit 0.08.
            if (whole <= limit)
                EXPECT_EQ(*within, whole) << "pair " << i << ", limit " << limit;
            else
                EXPECT_GT(*within, limit) << "pair " << i << ", limit " << limit << ", distance " << whole;
            // Symmetry is asked for beyond the limit as well, where the value itself need not be
            // the whole distance.
            EXPECT_EQ(within, others[i]->distanceWithin(*scene, limit))
                << "pair " << i << ", limit " << limit;
        }
    }
}

TEST(GridFeaturePrintTest, GridKeepsTheAspectOfThePicture) {
    struct Case {
        QSize size;
        int columns;
        int rows;
    };
    // The longer side gets 32 cells and the shorter one its share: 32 * 2 / 3 = 21.33 gives 21.
    // For 2000 x 10 the share is only 0.16, yet one row must remain. The 3 x 2 picture has fewer
    // pixels than cells.
    for (const Case& c : {Case{{512, 384}, 32, 24}, Case{{384, 512}, 24, 32}, Case{{3, 2}, 32, 21},
                          Case{{2000, 10}, 32, 1}}) {
        QImage image(c.size, QImage::Format_RGB32);
        // A QImage made from a size starts with undefined pixels, so it has to be filled before
        // use.
        image.fill(Qt::gray);
        const auto print = GridFeaturePrint::fromImage(image);
        ASSERT_TRUE(print);
        EXPECT_EQ(print->columns(), c.columns) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(print->rows(), c.rows) << c.size.width() << "x" << c.size.height();
    }
    EXPECT_EQ(GridFeaturePrint::fromImage(QImage()), nullptr);
}

// A plain picture has no structure left after band-passing, so a cosine would have nothing to work
// on and the mean colour decides instead.
TEST(GridFeaturePrintTest, PicturesWithoutStructureCompareByColour) {
    const auto plain = [](QColor colour) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(colour);
        return GridFeaturePrint::fromImage(image);
    };
    const auto black = plain(Qt::black);
    EXPECT_DOUBLE_EQ(*black->distance(*plain(Qt::black)), 0.0);
    EXPECT_LT(*black->distance(*plain(QColor(3, 3, 3))), kDuplicateThreshold);
    EXPECT_GT(*black->distance(*plain(Qt::white)), kSimilarThreshold);
    // Dark blue is (0, 0, 128), only a little brighter than black, so the difference in colour has
    // to count and not just luminance.
    EXPECT_GT(*black->distance(*plain(Qt::darkBlue)), kSimilarThreshold);
    // Against a picture with structure there is nothing in common.
    EXPECT_GE(*black->distance(*GridFeaturePrint::fromImage(test::drawScene(1, 400, 300))), 1.0);
}

TEST(GridFeaturePrintTest, OtherKindsOfPrintCannotBeCompared) {
    struct OtherPrint : PhotoFeaturePrint {
        // Answers 0.0 so that a comparison wrongly handed over to the other print would show up as
        // a number instead of nothing.
        std::optional<double> distance(const PhotoFeaturePrint&) const override { return 0.0; }
    };
    const auto print = GridFeaturePrint::fromImage(test::drawScene(1, 64, 48));
    ASSERT_TRUE(print);
    EXPECT_EQ(print->distance(OtherPrint{}), std::nullopt);
}

}  // namespace
}  // namespace novra
