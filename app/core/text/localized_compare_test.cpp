/*
 * Fixes the signs of the two localized orders, then checks that sort keys order texts as direct
 * comparison does. The first test calls the one-off functions on pairs with written-out results.
 * The second takes compare() as its reference, so it proves agreement between the two ways and
 * leaves the order itself to the first.
 */
#include "app/core/text/localized_compare.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace novra {
namespace {

// Only the sign of a comparison has a meaning, so results are reduced to -1, 0 or 1 before they
// are compared.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(LocalizedCompareTest, CaseInsensitiveAndStandardOrders) {
    struct Case {
        const char* lhs;
        const char* rhs;
        int caseInsensitive;
        int standard;
    };
    // For "file2" and "file10" the plain order compares "2" with "1" after the common "file" and
    // gives 1; by value 2 is below 10, which gives -1.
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

TEST(LocalizedCompareTest, SortKeysOrderTextsAsTheComparisonDoes) {
    // Scripts, case, accents, digit runs, punctuation, a long expansion (its key is longer than the room
    // first given to it), an empty text and bytes that are not UTF-8.
    const std::vector<std::string> texts = {
        "",
        "apple",
        "Apple",
        "APPLE",
        "Banana",
        "file2",
        "file10",
        "File10",
        "file010",
        "file 2",
        "file-2",
        "file_2.txt",
        "file2.txt",
        "\xC3\xA9t\xC3\xA9",  // été
        "ete",
        "Ete",
        "\xC3\x89t\xC3\xA9",                                 // Été
        "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB",                  // файл
        "\xD0\xA4\xD0\xB0\xD0\xB9\xD0\xBB",                  // Файл
        "\xE6\x96\x87\xE4\xBB\xB6",                          // 文件
        "\xCE\xB1\xCF\x81\xCF\x87\xCE\xB5\xCE\xAF\xCE\xBF",  // αρχείο
        "\xD9\x85\xD9\x84\xD9\x81",                          // ملف
        "\xEF\xB7\xBA\xEF\xB7\xBA\xEF\xB7\xBA\xEF\xB7\xBA\xEF\xB7\xBA\xEF\xB7\xBA",
        ".hidden",
        "a\xFF"
        "b",
        "a\xC3",
        "\xE2\x82\xAC"
        "100",  // €100
        "100",
        "99",
    };
    for (const auto kind :
         {LocalizedComparator::Kind::caseInsensitive, LocalizedComparator::Kind::standard}) {
        // One comparator makes all the keys of a kind, so its reused UTF-16 buffer must not carry
        // anything over from a long text to a shorter one after it.
        const LocalizedComparator comparator(kind);
        std::vector<std::string> keys;
        for (const std::string& text : texts) {
            // Appended after what the key already holds, which stays.
            std::string key = "prefix";
            comparator.appendSortKey(text, key);
            // Stops the test at a damaged prefix, because the key is cut at byte 6 next and the
            // comparisons below would mean nothing.
            ASSERT_EQ(key.substr(0, 6), "prefix");
            keys.push_back(key.substr(6));
        }
        // Both directions of each pair are checked, and each text against itself. Texts that
        // differ only in case, such as "Apple" and "apple", must have equal keys.
        for (std::size_t a = 0; a < texts.size(); ++a) {
            for (std::size_t b = 0; b < texts.size(); ++b) {
                EXPECT_EQ(sign(std::string_view(keys[a]).compare(keys[b])),
                          sign(comparator.compare(texts[a], texts[b])))
                    << static_cast<int>(kind) << ": " << texts[a] << " / " << texts[b];
            }
        }
    }
}

}  // namespace
}  // namespace novra
