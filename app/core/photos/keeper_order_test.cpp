/*
 * Checks the keeper comparison one criterion at a time, then its special treatment of byte sizes
 * among copies, then the linear pick over a list. The table tests start from one base sample,
 * alter copies of it for the candidate and the current best, and compare the verdict with the
 * expected one. Several rows also set a later criterion to point the other way, so a step that was
 * skipped or reordered would flip the result.
 */
#include "app/core/photos/keeper_order.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace novra {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Both samples start equal to `base`, so a row differs only in what its two lambdas change. Ids
// sit around "b": "a" would win a full tie and "z" would lose it, which shows whether the
// comparison got as far as the id.
TEST(KeeperOrderTest, FirstDifferingCriterionDecides) {
    // The byte size of 0 counts as unknown, which switches the bytes step off. That is why each
    // row can expect the same answer for copies and for lookalikes.
    const PhotoSample base{"b",         dateFromSecondsSince1970(1000), 100, 100, false, 50.0, 0.5f, false, 0,
                           std::nullopt};
    using Change = std::function<void(PhotoSample&)>;
    struct Case {
        const char* name;
        Change candidate;
        Change best;
        bool candidateWins;
    };
    const std::vector<Case> cases = {
        {"complete tie keeps the current best", [](PhotoSample&) {}, [](PhotoSample&) {}, false},
        {"favourite wins although smaller and softer",
         [](PhotoSample& s) {
             // The area falls to 10 * 100 = 1000 against 10000 and the sharpness to 1 against 50,
             // yet neither is looked at once the favourite flags differ.
             s.isFavorite = true;
             s.pixelWidth = 10;
             s.sharpness = 1;
         },
         [](PhotoSample&) {}, true},
        {"non-favourite loses although larger", [](PhotoSample& s) { s.pixelWidth = 1000; },
         [](PhotoSample& s) { s.isFavorite = true; }, false},
        {"larger area wins",
         [](PhotoSample& s) {
             // 50 * 201 = 10050 beats 100 * 100 = 10000 although the width is halved.
             s.pixelWidth = 50;
             s.pixelHeight = 201;
         },
         [](PhotoSample&) {}, true},
        {"area, not width, counts",
         [](PhotoSample& s) {
             // 150 * 60 = 9000 loses to 10000 although the width is larger.
             s.pixelWidth = 150;
             s.pixelHeight = 60;
         },
         [](PhotoSample&) {}, false},
        {"huge sizes do not wrap around", [](PhotoSample& s) { s.pixelWidth = s.pixelHeight = 1LL << 40; },
         [](PhotoSample&) {}, true},
        {"sharper wins",
         [](PhotoSample& s) {
             // A margin of 1 is enough here, and the lower score of -1 against 0.5 must not
             // matter.
             s.sharpness = 51;
             s.aestheticScore = -1;
         },
         [](PhotoSample&) {}, true},
        {"infinite sharpness wins",
         [](PhotoSample& s) { s.sharpness = std::numeric_limits<double>::infinity(); }, [](PhotoSample&) {},
         true},
        {"candidate sharpness not a number",
         [](PhotoSample& s) {
             s.sharpness = kNaN;
             // The smaller id would win if the comparison went on past the sharpness, so the
             // expected loss shows that it stops there.
             s.id = "a";
         },
         [](PhotoSample&) {}, false},
        {"current sharpness not a number", [](PhotoSample& s) { s.id = "a"; },
         [](PhotoSample& s) { s.sharpness = kNaN; }, false},
        {"higher score wins",
         [](PhotoSample& s) {
             s.aestheticScore = 0.6f;
             s.id = "z";
         },
         [](PhotoSample&) {}, true},
        {"score -1.5 beats absent", [](PhotoSample& s) { s.aestheticScore = -1.5f; },
         [](PhotoSample& s) { s.aestheticScore.reset(); }, true},
        {"absent loses to -1.5", [](PhotoSample& s) { s.aestheticScore.reset(); },
         [](PhotoSample& s) { s.aestheticScore = -1.5f; }, false},
        {"absent ties with -2",
         [](PhotoSample& s) {
             // The absent score is read as -2, equal to the other side, and the dates are equal
             // too; the win can come only from "a" < "b".
             s.aestheticScore.reset();
             s.id = "a";
         },
         [](PhotoSample& s) { s.aestheticScore = -2.0f; }, true},
        {"score not a number",
         [](PhotoSample& s) {
             s.aestheticScore = std::numeric_limits<float>::quiet_NaN();
             s.id = "a";
         },
         [](PhotoSample&) {}, false},
        {"earlier date wins",
         [](PhotoSample& s) {
             // One second earlier than the base date of 1000 wins, although the id "z" alone would
             // lose.
             s.creationDate = dateFromSecondsSince1970(999);
             s.id = "z";
         },
         [](PhotoSample&) {}, true},
        {"dated beats undated", [](PhotoSample& s) { s.id = "z"; },
         [](PhotoSample& s) { s.creationDate.reset(); }, true},
        {"undated loses to dated",
         [](PhotoSample& s) {
             s.creationDate.reset();
             s.id = "a";
         },
         [](PhotoSample&) {}, false},
        {"smaller id wins", [](PhotoSample& s) { s.id = "a"; }, [](PhotoSample&) {}, true},
        {"larger id loses", [](PhotoSample& s) { s.id = "c"; }, [](PhotoSample&) {}, false},
    };
    for (const Case& c : cases) {
        PhotoSample candidate = base;
        PhotoSample best = base;
        c.candidate(candidate);
        c.best(best);
        for (KeeperAmong among : {KeeperAmong::copies, KeeperAmong::lookalikes})
            EXPECT_EQ(isBetterKeeper(candidate, best, among), c.candidateWins) << c.name;
    }
}

// A picture saved again at a lower quality keeps its size in pixels and loses bytes, yet its compression
// noise measures sharper: among copies the bytes decide before sharpness.
TEST(KeeperOrderTest, AmongCopiesTheLessCompressedCopyWinsBeforeSharpness) {
    // Every row keeps these 4000 x 3000 pixels on both sides, so the areas tie and the decision
    // falls to bytes or sharpness.
    const PhotoSample base{
        "b", dateFromSecondsSince1970(1000), 4000, 3000, false, 50.0, std::nullopt, false, 0, std::nullopt};
    struct Case {
        const char* name;
        KeeperAmong among;
        std::int64_t candidateBytes;
        double candidateSharpness;
        std::int64_t bestBytes;
        double bestSharpness;
        bool candidateWins;
    };
    // The rows sit on both sides of the factor of two. 80 against 40 is not more than 2 * 40, so
    // bytes decide and the smaller copy loses; 81 is more, so sharpness decides and it wins.
    // Likewise 80 is above 2 * 39 = 78, which makes the copy with 281000 bytes lose. A size of 0
    // on either side also leaves the choice to sharpness.
    const std::vector<Case> cases = {
        {"copies: more bytes win although softer", KeeperAmong::copies, 281'000, 40, 80'000, 60, true},
        {"copies: fewer bytes lose although sharper", KeeperAmong::copies, 80'000, 60, 281'000, 40, false},
        {"copies: equal bytes leave it to sharpness", KeeperAmong::copies, 80'000, 90, 80'000, 40, true},
        {"copies: an unknown size leaves it to sharpness", KeeperAmong::copies, 0, 90, 281'000, 40, true},
        {"copies: a known size against an unknown one", KeeperAmong::copies, 281'000, 40, 0, 90, false},
        {"copies: twice as sharp is not enough to outweigh bytes", KeeperAmong::copies, 80'000, 80, 281'000,
         40, false},
        {"copies: a blurred copy loses although larger in bytes", KeeperAmong::copies, 281'000, 39, 80'000,
         80, false},
        {"copies: the sharp original wins against a larger blurred copy", KeeperAmong::copies, 80'000, 81,
         281'000, 40, true},
        {"lookalikes: sharpness decides", KeeperAmong::lookalikes, 281'000, 40, 80'000, 90, false},
        {"lookalikes: the sharper one wins", KeeperAmong::lookalikes, 80'000, 90, 281'000, 40, true},
    };
    for (const Case& c : cases) {
        PhotoSample candidate = base;
        candidate.byteSize = c.candidateBytes;
        candidate.sharpness = c.candidateSharpness;
        PhotoSample best = base;
        best.byteSize = c.bestBytes;
        best.sharpness = c.bestSharpness;
        EXPECT_EQ(isBetterKeeper(candidate, best, c.among), c.candidateWins) << c.name;
    }

    // The earlier criteria still come first.
    PhotoSample small = base;
    // Half the width gives 6 million pixels against 12 million, so 900000 bytes cannot save it
    // from `large` with 2000 bytes.
    small.pixelWidth = 2000;
    small.byteSize = 900'000;
    PhotoSample favourite = base;
    // The flag outranks bytes as well: 1000 bytes beat 2000 here, at equal area.
    favourite.isFavorite = true;
    favourite.byteSize = 1'000;
    PhotoSample large = base;
    large.byteSize = 2'000;
    EXPECT_TRUE(isBetterKeeper(large, small, KeeperAmong::copies));
    EXPECT_TRUE(isBetterKeeper(favourite, large, KeeperAmong::copies));
}

// The two `larger` entries are identical, id included, so the comparison between them is a
// complete tie. Index 1 beats index 0 by 20000 pixels to 10000, and index 3 cannot replace it
// because a tie is no win. A single sample gives index 0 without any comparison.
TEST(KeeperOrderTest, BestIndexWalksInOrderAndKeepsTheFirstOfEquals) {
    const PhotoSample plain{"m", std::nullopt, 100, 100, false, 50.0, std::nullopt, false, 0, std::nullopt};
    PhotoSample larger = plain;
    larger.pixelWidth = 200;
    const std::vector<PhotoSample> samples{plain, larger, plain, larger};
    EXPECT_EQ(bestKeeperIndex(samples, KeeperAmong::copies), 1u);
    EXPECT_EQ(bestKeeperIndex(std::vector<PhotoSample>{plain}, KeeperAmong::copies), 0u);
}

}  // namespace
}  // namespace novra
