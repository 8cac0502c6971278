#include "app/engines/duplicates/path_order.h"

#include <gtest/gtest.h>

#include <string>

namespace novra {
namespace {

TEST(PathOrderTest, OrdersByCodePointsAfterCanonicalComposition) {
    const std::string composed = "/d/\xC3\xA9t\xC3\xA9";      // "été" with precomposed letters
    const std::string decomposed = "/d/e\xCC\x81te\xCC\x81";  // the same with combining accents
    struct Case {
        std::string a;
        std::string b;
        bool precedes;
    };
    const Case cases[] = {
        {"/d/a", "/d/b", true},
        {"/d/B", "/d/a", true},  // upper case comes first: no case folding
        {"/d/a", "/d/a/b", true},
        {"/d/f", decomposed, true},  // composed "é" (U+00E9) follows "f",
                                     // whatever the bytes say
        {decomposed, "/d/f", false},
        {composed, decomposed, false},
        {decomposed, composed, false},
        {"/d/\xFF", "/d/a", false},  // bytes that are not UTF-8 still have a place
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathPrecedes(c.a, c.b), c.precedes) << c.a << " vs " << c.b;
    }
    EXPECT_EQ(pathOrderKey(decomposed), composed);
}

}  // namespace
}  // namespace novra
