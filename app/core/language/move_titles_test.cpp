// The move-to-Trash wording: plural nouns of the interface language, sizes in the system's number locale.

#include "app/core/language/move_titles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

// Points the string lookup at the source tree's tables and pins the number locale, so the expected
// texts do not depend on the machine's own settings. GoogleTest builds a new fixture for each
// test: `numbers` is set before SetUp runs and released after TearDown.
class MoveTitlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    }
    // The override is not tied to the fixture's lifetime, so it is cleared here for whatever test
    // runs next in the process.
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    // LC_ALL takes precedence over the other locale variables and LANG, so setting it alone is
    // enough.
    test::ScopedEnvironment numbers{"LC_ALL", "en_US.UTF-8"};
};

// The counts are picked for the plural rules. In Russian 1 and 21 take the singular noun, 2 and 22
// the `few` form and 25 the `many` form; in Arabic 1 and 2 have forms of their own, while 21, 22
// and 25 share `many`. A count of 0 gives the bare label although bytes are passed.
TEST_F(MoveTitlesTest, TitleTakesTheNounOfEachCountInTheInterfaceLanguage) {
    struct Case {
        AppLanguage language;
        std::int64_t count;
        const char* title;
    };
    // 2,500,000 bytes: "2.5 MB" in the system's (English) number format, whatever the interface language.
    const Case cases[] = {
        {AppLanguage::en, 0, "Move to Trash"},
        {AppLanguage::en, 1, "Move to Trash (1 item, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::en, 2, "Move to Trash (2 items, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::en, 21, "Move to Trash (21 items, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::en, 22, "Move to Trash (22 items, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::en, 25, "Move to Trash (25 items, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::de, 0, "In den Papierkorb"},
        {AppLanguage::de, 1, "In den Papierkorb (1 Objekt, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::de, 2, "In den Papierkorb (2 Objekte, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::de, 21, "In den Papierkorb (21 Objekte, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::de, 22, "In den Papierkorb (22 Objekte, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::de, 25, "In den Papierkorb (25 Objekte, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ru, 0, "Переместить в Корзину"},
        {AppLanguage::ru, 1, "Переместить в Корзину (1 элемент, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ru, 2, "Переместить в Корзину (2 элемента, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ru, 21, "Переместить в Корзину (21 элемент, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ru, 22, "Переместить в Корзину (22 элемента, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ru, 25, "Переместить в Корзину (25 элементов, \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ar, 0, "النقل إلى المهملات"},
        {AppLanguage::ar, 1, "النقل إلى المهملات (1 عنصر\u060C \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ar, 2, "النقل إلى المهملات (2 عنصران\u060C \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ar, 21, "النقل إلى المهملات (21 عنصرًا\u060C \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ar, 22, "النقل إلى المهملات (22 عنصرًا\u060C \u20682.5\u00A0MB\u2069)"},
        {AppLanguage::ar, 25, "النقل إلى المهملات (25 عنصرًا\u060C \u20682.5\u00A0MB\u2069)"},
    };
    for (const Case& c : cases) {
        // localized() takes no language argument, so the bundle has to match the language passed
        // to moveToTrashTitle; otherwise the label and its noun could come out in different
        // languages.
        applyLanguageBundle(c.language);
        EXPECT_EQ(moveToTrashTitle(c.count, 2'500'000, false, c.language), c.title)
            << rawValue(c.language) << " " << c.count;
    }
    // Without this, later tests would inherit Arabic, the language of the last row.
    applyLanguageBundle(std::nullopt);
}

TEST_F(MoveTitlesTest, PhraseShowsUnknownApproximateAndZeroSizes) {
    struct Case {
        const char* name;
        std::int64_t count;
        std::int64_t bytes;
        bool sizeUnknown;
        bool approximate;
        const char* systemLocale;
        const char* phrase;
    };
    // Units are decimal, so 3,400,000,000 bytes read as 3.4 GB. The two de_DE rows tell the two
    // number formats apart: the count keeps the English comma of the interface language (1,000),
    // while the size takes the German decimal comma (1,23).
    const Case cases[] = {
        {"zero bytes are spelled out", 1, 0, false, false, "en_US.UTF-8", "1 item, \u2068Zero\u00A0KB\u2069"},
        {"an unknown size ignores the bytes and the estimate", 3, 5'000'000, true, true, "en_US.UTF-8",
         "3 items, unknown size"},
        {"an estimate is marked right before the number", 12, 3'400'000'000, false, true, "en_US.UTF-8",
         "12 items, \u2068≈3.4\u00A0GB\u2069"},
        {"counts are grouped by the interface language", 1000, 2'000, false, false, "de_DE.UTF-8",
         "1,000 items, \u20682\u00A0KB\u2069"},
        {"the size follows the system locale", 2, 1'234'000'000, false, false, "de_DE.UTF-8",
         "2 items, \u20681,23\u00A0GB\u2069"},
    };
    for (const Case& c : cases) {
        // Overrides the fixture's LC_ALL for one iteration. The expectations after the loop use a
        // decimal point again, so they rely on this override ending with the iteration.
        test::ScopedEnvironment locale("LC_ALL", c.systemLocale);
        EXPECT_EQ(itemsAndSizeText(c.count, c.bytes, c.sizeUnknown, AppLanguage::en, c.approximate), c.phrase)
            << c.name;
    }
    // The figure line of selection bars and cards.
    EXPECT_EQ(itemsAndBytesLine(1, 0, AppLanguage::en), "1 item · \u2068Zero\u00A0KB\u2069");
    // The noun follows the language argument: 21 ends in 1 but not in 11, hence the singular.
    EXPECT_EQ(itemsAndBytesLine(21, 1'234'000, AppLanguage::ru), "21 элемент · \u20681.2\u00A0MB\u2069");
    // The title always asks for the exact size.
    EXPECT_EQ(moveToTrashTitle(12, 3'400'000'000, false, AppLanguage::en),
              "Move to Trash (12 items, \u20683.4\u00A0GB\u2069)");
}

// In a sentence of either direction the size keeps its own order between isolation marks
// (U+2068 … U+2069), and each language separates the figures with its own comma: the text is stored in
// logical order, and a right-to-left layout draws "(3 عناصر، 397 KB)" with "397 KB" intact.
TEST_F(MoveTitlesTest, TheSizeIsIsolatedInEveryDirection) {
    struct Case {
        AppLanguage language;
        const char* title;
    };
    // A count of 3 falls in the Arabic `few` range of 3 to 10. That row also separates the figures
    // with U+060C, where the others have an ASCII comma.
    const Case cases[] = {
        {AppLanguage::en, "Move to Trash (3 items, \u2068397\u00A0KB\u2069)"},
        {AppLanguage::de, "In den Papierkorb (3 Objekte, \u2068397\u00A0KB\u2069)"},
        {AppLanguage::ar, "النقل إلى المهملات (3 عناصر\u060C \u2068397\u00A0KB\u2069)"},
        {AppLanguage::hi, "ट्रैश में ले जाएँ (3 आइटम, \u2068397\u00A0KB\u2069)"},
    };
    for (const Case& c : cases) {
        applyLanguageBundle(c.language);
        EXPECT_EQ(moveToTrashTitle(3, 397'000, false, c.language), c.title) << rawValue(c.language);
    }
    applyLanguageBundle(std::nullopt);
    // Removing the marks leaves the no-break space between number and unit in place.
    EXPECT_EQ(byteCountInSentence(606'000), "\u2068606\u00A0KB\u2069");
    EXPECT_EQ(withoutIsolationMarks(byteCountInSentence(606'000)), "606\u00A0KB");
    // An empty figure gets no marks, so a text that looks empty really is empty.
    EXPECT_EQ(isolatedFigure(""), "");
}

}  // namespace
}  // namespace novra
