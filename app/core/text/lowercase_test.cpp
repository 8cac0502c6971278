/*
 * Compares ASCII-only and Unicode lowering on the same inputs, then checks that lengths and
 * prefixes are measured in code points, not bytes.
 */
#include "app/core/text/lowercase.h"

#include <gtest/gtest.h>

#include <string>

namespace novra {
namespace {

TEST(LowercaseTest, AsciiLowersOnlyAsciiLettersAndUnicodeLowersEveryLetter) {
    struct Case {
        std::string text;
        std::string ascii;
        std::string unicode;
    };
    const Case cases[] = {
        {"Movie.DOWNLOAD", "movie.download", "movie.download"},
        {"ÉTÉ.Part", "ÉtÉ.part", "été.part"},
        {"ΣΟΦΊΑ", "ΣΟΦΊΑ", "σοφία"},  // simple mapping: no final sigma
        {"A\xff\xfe"
         "B",
         "a\xff\xfe"
         "b",
         "a\xff\xfe"
         "b"},  // bytes that are no UTF-8 stay as they are
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(asciiLowercased(c.text), c.ascii);
        EXPECT_EQ(unicodeLowercased(c.text), c.unicode);
        // Prefixes are carried between a text and its lowered form by this count; the two stray
        // bytes count one each, so that case has 4 on both sides.
        EXPECT_EQ(codePointCount(unicodeLowercased(c.text)), codePointCount(c.text));
    }
}

TEST(LowercaseTest, CountsAndDropsCodePoints) {
    // "ë" takes two bytes but counts once.
    EXPECT_EQ(codePointCount("/Users/Zoë"), 10u);
    EXPECT_EQ(codePointCount("a\xff"
                             "b"),
              3u);
    EXPECT_EQ(droppingCodePoints("/Users/Zoë/x", 10), "/x");
    EXPECT_EQ(droppingCodePoints("ab", 5), "");
}

}  // namespace
}  // namespace novra
