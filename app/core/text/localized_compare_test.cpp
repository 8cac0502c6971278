#include "app/core/text/localized_compare.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

TEST(LocalizedCompareTest, CaseInsensitiveAndStandardOrders) {
    struct Case {
        const char* lhs;
        const char* rhs;
        int caseInsensitive;
        int standard;
    };
    const Case cases[] = {
        {"apple", "Banana", -1, -1},
        {"Apple", "apple", 0, 0},
        {"file2", "file10", 1, -1},
        {"\xC3\xA9t\xC3\xA9", "ete", 1, 1},  // accents count
        {"b", "a", 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sign(localizedCaseInsensitiveCompare(c.lhs, c.rhs)), c.caseInsensitive)
            << c.lhs << " " << c.rhs;
        EXPECT_EQ(sign(localizedStandardCompare(c.lhs, c.rhs)), c.standard) << c.lhs << " " << c.rhs;
    }
}

}  // namespace
}  // namespace novra
