/*
 * Checks the wording of counts step by step: the category of a number, the noun for a category,
 * the phrase that joins number and noun, and then the built-in texts. The tests compare against
 * literal expectations, so a change of wording has to be made here as well. The language is passed
 * in as an argument, so no test here applies a language bundle or sets a resource directory.
 */
#include "app/core/language/plural_category.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/core/language/built_in_strings.h"
#include "app/core/language/item_count_phrase.h"

namespace novra {
namespace {

using L = AppLanguage;
using P = PluralCategory;

TEST(PluralCategoryTest, CountsFallIntoTheLanguagesCategories) {
    struct Case {
        AppLanguage language;
        std::vector<std::int64_t> counts;
        PluralCategory expected;
    };
    // The lists sit on the edges of the rules. For Russian, 111 and 112 show that the exception
    // for 11 to 14 looks at the last two digits, while 101 and 104 follow the last digit. For
    // Arabic, 103 is `few` like 3, but 101 and 102 are `other`, because `one` and `two` hold for
    // the exact numbers only.
    const std::vector<Case> cases = {
        {L::en, {1, -1}, P::one},
        {L::en, {0, 2, 11, 101}, P::other},
        {L::de, {1}, P::one},
        {L::nl, {0, 2}, P::other},
        {L::fr, {0, 1}, P::one},
        {L::fr, {2, 100}, P::other},
        {L::ptBR, {0, 1}, P::one},
        {L::hi, {0, 1}, P::one},
        {L::hi, {2}, P::other},
        {L::zhHans, {0, 1, 2, 5}, P::other},
        {L::ja, {1}, P::other},
        {L::ko, {1}, P::other},
        {L::tr, {1}, P::other},
        {L::ru, {1, 21, 101, -21}, P::one},
        {L::ru, {2, 3, 4, 22, 104}, P::few},
        {L::ru, {0, 5, 11, 12, 14, 25, 111, 112}, P::many},
        {L::ar, {0}, P::zero},
        {L::ar, {1, -1}, P::one},
        {L::ar, {2}, P::two},
        {L::ar, {3, 10, 110, 103}, P::few},
        {L::ar, {11, 99, 111}, P::many},
        {L::ar, {100, 101, 102, 200}, P::other},
    };
    for (const Case& c : cases) {
        for (std::int64_t count : c.counts) {
            EXPECT_EQ(pluralCategoryForCount(count, c.language), c.expected)
                << rawValue(c.language) << " " << count << " gave "
                << rawValue(pluralCategoryForCount(count, c.language));
        }
    }
}

TEST(PluralCategoryTest, MostNegativeCountIsTakenByItsMagnitude) {
    // 9223372036854775808: ends in 8 and its last two digits are 08.
    const auto lowest = std::numeric_limits<std::int64_t>::min();
    // The last digit, 8, is neither 1 nor in 2 to 4, which leaves `many`.
    EXPECT_EQ(pluralCategoryForCount(lowest, L::ru), P::many);
    // The last two digits give 8, inside the `few` range of 3 to 10.
    EXPECT_EQ(pluralCategoryForCount(lowest, L::ar), P::few);
    EXPECT_EQ(pluralCategoryForCount(lowest, L::en), P::other);
}

TEST(ItemsNounTest, NounFollowsCategoryAndFallsBackToOther) {
    struct Case {
        AppLanguage language;
        PluralCategory category;
        const char* expected;
    };
    // Some rows ask for a category that pluralCategoryForCount never returns for that language,
    // such as `zero` in English or `few` in German; these must still give a usable noun. Russian
    // `two` gives the same word as `few`.
    const Case cases[] = {
        {L::en, P::one, "item"},       {L::en, P::other, "items"},   {L::en, P::zero, "items"},
        {L::de, P::few, "Objekte"},    {L::ptBR, P::other, "itens"}, {L::zhHans, P::one, "项"},
        {L::ko, P::other, "개 항목"},  {L::ru, P::one, "элемент"},   {L::ru, P::few, "элемента"},
        {L::ru, P::many, "элементов"}, {L::ru, P::two, "элемента"},  {L::ar, P::two, "عنصران"},
        {L::ar, P::few, "عناصر"},      {L::ar, P::many, "عنصرًا"},    {L::hi, P::many, "आइटम"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemsNoun(c.language, c.category), c.expected)
            << rawValue(c.language) << " " << rawValue(c.category);
    }
    // How callers use it: the count, one space, the noun of the count's category.
    EXPECT_EQ(itemCountPhrase(1, L::en), "1 item");
    // The noun is singular because 21 ends in 1 and not in 11; 25 on the next line takes the
    // `many` form.
    EXPECT_EQ(itemCountPhrase(21, L::ru), "21 элемент");
    EXPECT_EQ(itemCountPhrase(25, L::ru), "25 элементов");
    EXPECT_EQ(itemCountPhrase(11, L::ar), "11 عنصرًا");
}

TEST(ItemCountPhraseTest, GroupsDigitsByTheLanguagesRulesInLatinDigits) {
    struct Case {
        std::int64_t count;
        AppLanguage language;
        const char* expected;
    };
    // Hindi groups the last three digits and then pairs, giving 1,00,000. French and Russian
    // separate groups with no-break spaces (U+202F and U+00A0), which keep a number on one line.
    // The nouns still follow the plural rule: 100,000 ends in 00 and is `other` in Arabic, and
    // 1,234,567 ends in 7 and is `many` in Russian.
    const Case cases[] = {
        {999, L::en, "999 items"},
        {100'000, L::en, "100,000 items"},
        {100'000, L::de, "100.000 Objekte"},
        {100'000, L::fr, "100\u202F000 éléments"},
        {100'000, L::hi, "1,00,000 आइटम"},
        {100'000, L::ar, "100,000 عنصر"},
        {1'234'567, L::ru, "1\u00A0234\u00A0567 элементов"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemCountPhrase(c.count, c.language), c.expected) << c.count << " " << rawValue(c.language);
    }
}

TEST(BuiltInStringTest, EveryKeyHasATextInEveryLanguage) {
    for (BuiltInStringKey key : allBuiltInStringKeys()) {
        const std::string english = builtInString(key, L::en);
        EXPECT_FALSE(english.empty()) << rawValue(key);
        // A text equal to the key's own name would show users an identifier such as "navAIData".
        EXPECT_NE(english, rawValue(key));
        for (AppLanguage language : kAllAppLanguages) {
            EXPECT_FALSE(builtInString(key, language).empty()) << rawValue(key) << " " << rawValue(language);
        }
    }
    EXPECT_EQ(rawValue(BuiltInStringKey::appTagline), "appTagline");
    EXPECT_EQ(rawValue(BuiltInStringKey::navAIData), "navAIData");
    EXPECT_EQ(rawValue(BuiltInStringKey::languageNote), "languageNote");
    EXPECT_EQ(builtInString(BuiltInStringKey::actionChooseFolder, L::en), "Choose Folder…");
    EXPECT_EQ(builtInString(BuiltInStringKey::languageNote, L::en),
              "The Novra interface follows your system language. Choose another to override it — the change "
              "applies immediately.");
}

TEST(BuiltInStringTest, KnownTranslationsOfCleanAndMoveToTrash) {
    struct Case {
        AppLanguage language;
        const char* clean;
        const char* moveToTrash;
    };
    // Pins the exact wording, since the test above accepts whatever text is not empty. Simplified
    // and traditional Chinese share the word for `navClean` but not the one for the Trash.
    const Case cases[] = {
        {L::en, "Clean", "Move to Trash"},
        {L::zhHans, "清理", "移到废纸篓"},
        {L::zhHant, "清理", "移到垃圾桶"},
        {L::ja, "クリーンアップ", "ゴミ箱に入れる"},
        {L::ko, "정리", "휴지통으로 이동"},
        {L::de, "Bereinigen", "In den Papierkorb"},
        {L::fr, "Nettoyer", "Placer dans la corbeille"},
        {L::es, "Limpiar", "Mover a la Papelera"},
        {L::ptBR, "Limpar", "Mover para a Lixeira"},
        {L::it, "Pulisci", "Sposta nel Cestino"},
        {L::ru, "Очистка", "Переместить в Корзину"},
        {L::nl, "Opschonen", "Naar prullenmand"},
        {L::tr, "Temizle", "Çöp Kutusu’na taşı"},
        {L::ar, "تنظيف", "النقل إلى المهملات"},
        {L::hi, "सफ़ाई", "ट्रैश में ले जाएँ"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(builtInString(BuiltInStringKey::navClean, c.language), c.clean) << rawValue(c.language);
        EXPECT_EQ(builtInString(BuiltInStringKey::actionMoveToTrash, c.language), c.moveToTrash)
            << rawValue(c.language);
    }
}

}  // namespace
}  // namespace novra
