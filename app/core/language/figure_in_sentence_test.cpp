#include "app/core/language/figure_in_sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace novra {
namespace {

// A name from outside is drawn in the order its characters are stored: its own direction controls are
// shown, not obeyed, and the marks around it keep it from turning the text beside it.
TEST(FigureInSentenceTest, ANameFromOutsideKeepsItsOrderAndTurnsNothingAroundIt) {
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"report.pdf", "report.pdf"},
        {"\u202Egpj.EXERLO.zip", "\uFFFDgpj.EXERLO.zip"},
        {"a\u202Ab\u202Bc\u202Cd\u202De", "a\uFFFDb\uFFFDc\uFFFDd\uFFFDe"},
        {"\u2066x\u2067y\u2068z\u2069", "\uFFFDx\uFFFDy\uFFFDz\uFFFD"},
        // Marks that only lean a neutral character, and the letters of other scripts, stay.
        {"\u200Fتقرير\u200E.txt", "\u200Fتقرير\u200E.txt"},
        {"日本\u2028", "日本\u2028"},
        // A cut sequence at the end is kept as it is.
        {"name\xE2\x80", "name\xE2\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(withInertDirectionControls(c.name), c.shown) << c.name;
        EXPECT_EQ(isolatedName(c.name), "\u2068" + c.shown + "\u2069") << c.name;
        EXPECT_EQ(isolatedPath("/home/ada/" + c.name), "\u2066/home/ada/" + c.shown + "\u2069") << c.name;
    }
    EXPECT_EQ(isolatedName(""), "");
    EXPECT_EQ(isolatedPath(""), "");
}

}  // namespace
}  // namespace novra
