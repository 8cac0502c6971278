// The move-to-Trash wording: plural nouns of the interface language, sizes in the system's number locale.

#include "app/core/language/move_titles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/core/language/localized.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

class MoveTitlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    }
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    test::ScopedEnvironment numbers{"LC_ALL", "en_US.UTF-8"};
};

TEST_F(MoveTitlesTest, TitleTakesTheNounOfEachCountInTheInterfaceLanguage) {
    struct Case {
        AppLanguage language;
        std::int64_t count;
        const char* title;
    };
    // 2,500,000 bytes: "2.5 MB" in the system's (English) number format, whatever the interface language.
    const Case cases[] = {
        {AppLanguage::en, 0, "Move to Trash"},
        {AppLanguage::en, 1, "Move to Trash (1 item, 2.5\u00A0MB)"},
        {AppLanguage::en, 2, "Move to Trash (2 items, 2.5\u00A0MB)"},
        {AppLanguage::en, 21, "Move to Trash (21 items, 2.5\u00A0MB)"},
        {AppLanguage::en, 22, "Move to Trash (22 items, 2.5\u00A0MB)"},
        {AppLanguage::en, 25, "Move to Trash (25 items, 2.5\u00A0MB)"},
        {AppLanguage::de, 0, "In den Papierkorb"},
        {AppLanguage::de, 1, "In den Papierkorb (1 Objekt, 2.5\u00A0MB)"},
        {AppLanguage::de, 2, "In den Papierkorb (2 Objekte, 2.5\u00A0MB)"},
        {AppLanguage::de, 21, "In den Papierkorb (21 Objekte, 2.5\u00A0MB)"},
        {AppLanguage::de, 22, "In den Papierkorb (22 Objekte, 2.5\u00A0MB)"},
        {AppLanguage::de, 25, "In den Papierkorb (25 Objekte, 2.5\u00A0MB)"},
        {AppLanguage::ru, 0, "Переместить в Корзину"},
        {AppLanguage::ru, 1, "Переместить в Корзину (1 элемент, 2.5\u00A0MB)"},
        {AppLanguage::ru, 2, "Переместить в Корзину (2 элемента, 2.5\u00A0MB)"},
        {AppLanguage::ru, 21, "Переместить в Корзину (21 элемент, 2.5\u00A0MB)"},
        {AppLanguage::ru, 22, "Переместить в Корзину (22 элемента, 2.5\u00A0MB)"},
        {AppLanguage::ru, 25, "Переместить в Корзину (25 элементов, 2.5\u00A0MB)"},
        {AppLanguage::ar, 0, "النقل إلى المهملات"},
        {AppLanguage::ar, 1, "النقل إلى المهملات (1 عنصر, 2.5\u00A0MB)"},
        {AppLanguage::ar, 2, "النقل إلى المهملات (2 عنصران, 2.5\u00A0MB)"},
        {AppLanguage::ar, 21, "النقل إلى المهملات (21 عنصرًا, 2.5\u00A0MB)"},
        {AppLanguage::ar, 22, "النقل إلى المهملات (22 عنصرًا, 2.5\u00A0MB)"},
        {AppLanguage::ar, 25, "النقل إلى المهملات (25 عنصرًا, 2.5\u00A0MB)"},
    };
    for (const Case& c : cases) {
        applyLanguageBundle(c.language);
        EXPECT_EQ(moveToTrashTitle(c.count, 2'500'000, false, c.language), c.title)
            << rawValue(c.language) << " " << c.count;
    }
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
    const Case cases[] = {
        {"zero bytes are spelled out", 1, 0, false, false, "en_US.UTF-8", "1 item, Zero\u00A0KB"},
        {"an unknown size ignores the bytes and the estimate", 3, 5'000'000, true, true, "en_US.UTF-8",
         "3 items, unknown size"},
        {"an estimate is marked right before the number", 12, 3'400'000'000, false, true, "en_US.UTF-8",
         "12 items, ≈3.4\u00A0GB"},
        {"counts are grouped by the interface language", 1000, 2'000, false, false, "de_DE.UTF-8",
         "1,000 items, 2\u00A0KB"},
        {"the size follows the system locale", 2, 1'234'000'000, false, false, "de_DE.UTF-8",
         "2 items, 1,23\u00A0GB"},
    };
    for (const Case& c : cases) {
        test::ScopedEnvironment locale("LC_ALL", c.systemLocale);
        EXPECT_EQ(itemsAndSizeText(c.count, c.bytes, c.sizeUnknown, AppLanguage::en, c.approximate), c.phrase)
            << c.name;
    }
    // The figure line of selection bars and cards.
    EXPECT_EQ(itemsAndBytesLine(1, 0, AppLanguage::en), "1 item · Zero\u00A0KB");
    EXPECT_EQ(itemsAndBytesLine(21, 1'234'000, AppLanguage::ru), "21 элемент · 1.2\u00A0MB");
    // The title always asks for the exact size.
    EXPECT_EQ(moveToTrashTitle(12, 3'400'000'000, false, AppLanguage::en),
              "Move to Trash (12 items, 3.4\u00A0GB)");
}

}  // namespace
}  // namespace novra
