/*
 * Checks the widgets' texts and levels, mostly with tables of inputs placed on both sides of a
 * bound. The fixture pins the zone, the English interface and the number locale, so results can be
 * compared with literals. Where the exact form of a byte count is not the point, the expected text
 * is built with the same formatters the code uses. One test switches the interface language to
 * check plural forms, and the fixture's zone object clears the language when it is destroyed.
 */
#include "widgets/model/widget_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "widgets/model/widget_test_support.h"

namespace novra {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Its size exceeds kMax by one, which makes it the one value that cannot simply be negated.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

class WidgetTextTest : public ::testing::Test {
protected:
    test::FixedWidgetZone zone_;
    // Byte counts follow the number locale, which is separate from the interface language held by
    // zone_; both are needed for texts such as "Zero KB".
    test::ScopedEnvironment numbers_{"LC_ALL", std::string("en_US.UTF-8")};
};

TEST_F(WidgetTextTest, ByteTextSplitsTheUnitAtTheLastWhiteSpace) {
    EXPECT_EQ(widgetByteText(std::nullopt), (WidgetByteText{"\u2014", ""}));
    // The no-break space takes two bytes in UTF-8, and neither may remain in the number or the
    // unit.
    EXPECT_EQ(splitWidgetByteText("123\u00A0GB"), (WidgetByteText{"123", "GB"}));
    // The single space inside the number survives while the double one before the unit disappears.
    EXPECT_EQ(splitWidgetByteText("1 234  KB"), (WidgetByteText{"1 234", "KB"}));
    EXPECT_EQ(splitWidgetByteText("12GB"), (WidgetByteText{"12GB", ""}));
    const auto zero = widgetByteText(0);
    // Zero is spelled as a word, so the large "number" of a widget is not always made of digits.
    EXPECT_EQ(zero.number + " " + zero.unit, "Zero KB");
    const auto free = widgetByteText(123'000'000'000);
    EXPECT_EQ(free.number, "123");
    EXPECT_EQ(free.unit, "GB");
}

TEST_F(WidgetTextTest, SignedByteTextUsesTheMinusSign) {
    EXPECT_EQ(widgetSignedByteText(0), formatByteCount(0));
    EXPECT_EQ(widgetSignedByteText(2'000'000'000), "+" + formatByteCount(2'000'000'000));
    EXPECT_EQ(widgetSignedByteText(-2'000'000'000), "\u2212" + formatByteCount(2'000'000'000));
    // The size is held at kMax, since the true one does not fit in 64 bits.
    EXPECT_EQ(widgetSignedByteText(kMin), "\u2212" + formatByteCount(kMax));
}

TEST_F(WidgetTextTest, PercentsRoundHalvesAwayFromZeroAndRefuseWhatNoIntegerHolds) {
    // The halves go away from zero on both sides: 49.5 gives 50 and −0.5 gives −1. 9.3e18 is
    // finite but lies just above 2^63, about 9.22e18, so it reads as missing like the infinite
    // value and NaN.
    const struct {
        std::optional<double> percent;
        const char* shown;
        const char* spoken;
    } cases[] = {
        {49.5, "50", "50 percent"},
        {-0.5, "-1", "-1 percent"},
        {41.5, "42", "42 percent"},
        {std::nullopt, "\u2014", "unavailable"},
        {1e300, "\u2014", "unavailable"},
        {-1e300, "\u2014", "unavailable"},
        {9.3e18, "\u2014", "unavailable"},
        {std::numeric_limits<double>::infinity(), "\u2014", "unavailable"},
        {std::nan(""), "\u2014", "unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(widgetPercentText(c.percent), c.shown);
        EXPECT_EQ(spokenPercentText(c.percent), c.spoken);
    }
}

TEST_F(WidgetTextTest, AgeTextAtEachBoundary) {
    const Date now = dateFromSecondsSince2001(800'000'000);
    // The ages come in pairs around each change of unit: 59.9 and 60 s, 3,599 and 3,600 s, 86,399
    // and 86,400 s. The last second before 30 days still reads as 29 days; 1.6e10 s is about 500
    // years.
    const struct {
        double secondsAgo;
        const char* text;
    } cases[] = {
        {0, "just now"},         {59, "just now"},       {59.9, "just now"},   {60, "1 min ago"},
        {3'599, "59 min ago"},   {3'600, "1 h ago"},     {86'399, "23 h ago"}, {86'400, "1 d ago"},
        {2'591'999, "29 d ago"}, {2'592'000, "no data"}, {-1, "no data"},      {1.6e10, "no data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(widgetAgeText(dateFromSecondsSince2001(800'000'000 - c.secondsAgo), now), c.text);
    }
    EXPECT_EQ(widgetAgeText(kWidgetDistantPast, now), "no data");
}

TEST_F(WidgetTextTest, StaleOnlyPastSixHundredSeconds) {
    const Date now = dateFromSecondsSince2001(800'000'000);
    WidgetSnapshot snapshot;
    // The first element names std::pair, which gives the braced ones after it their type. The
    // negative age is a snapshot dated 50 s ahead, which is not stale.
    for (const auto& [ago, stale] : {std::pair{600.0, false}, {600.5, true}, {601.0, true}, {-50.0, false}}) {
        SCOPED_TRACE(ago);
        snapshot.updatedAt = dateFromSecondsSince2001(800'000'000 - ago);
        EXPECT_EQ(isStale(snapshot, now), stale);
    }
    // A snapshot without data must count as stale as well.
    EXPECT_TRUE(isStale(WidgetSnapshot::empty(), now));
}

// Covers the share and its text together: 371 ÷ 494 is about 0.751 and shows as 75%. Free space
// above the total is clamped to 0% used, while a zero or missing total and a missing free count
// give the dash.
TEST_F(WidgetTextTest, UsedShareOfTheDisk) {
    const struct {
        const char* name;
        std::optional<std::int64_t> free;
        std::optional<std::int64_t> total;
        std::optional<double> fraction;
        const char* text;
    } cases[] = {
        {"123 of 494 GB free", 123'000'000'000, 494'000'000'000, 371.0 / 494.0, "75% used"},
        {"125 of 500", 125, 500, 0.75, "75% used"},
        {"more free than total", 600, 500, 0.0, "0% used"},
        {"total 0", 0, 0, std::nullopt, "\u2014"},
        {"no total", 5, std::nullopt, std::nullopt, "\u2014"},
        {"no free", std::nullopt, 500, std::nullopt, "\u2014"},
        {"largest counts", kMax, kMax, 0.0, "0% used"},
        {"nothing free of the largest", 0, kMax, 1.0, "100% used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WidgetSnapshot snapshot;
        snapshot.freeBytes = c.free;
        snapshot.totalBytes = c.total;
        const auto fraction = diskUsedFraction(snapshot);
        // Stops the test on a mismatch, so the expected fraction is not dereferenced below when it
        // is missing.
        ASSERT_EQ(fraction.has_value(), c.fraction.has_value());
        if (fraction) {
            // The quotient is a rounded double, so it is compared within a small tolerance.
            EXPECT_NEAR(*fraction, *c.fraction, 1e-12);
        }
        EXPECT_EQ(usedPercentText(snapshot), c.text);
    }
}

TEST_F(WidgetTextTest, SpokenValuesOfTheFreeSpace) {
    WidgetSnapshot snapshot;
    // A new snapshot has no free bytes, and both texts then drop the remaining parts too.
    EXPECT_EQ(spaceSpokenValue(snapshot), "unavailable");
    EXPECT_EQ(freeSpaceSpokenText(snapshot), "unavailable");
    snapshot.freeBytes = 125'000'000'000;
    snapshot.totalBytes = 500'000'000'000;
    // (500 − 125) ÷ 500 = 0.75. This text includes the used share; freeSpaceSpokenText, given the
    // same snapshot, leaves it out.
    EXPECT_EQ(spaceSpokenValue(snapshot), byteCountInSentence(125'000'000'000) + " free, 75 percent used");
    EXPECT_EQ(freeSpaceSpokenText(snapshot), byteCountInSentence(125'000'000'000) + " free");
    snapshot.recoverableBytes = 2'000'000'000;
    EXPECT_EQ(freeSpaceSpokenText(snapshot), byteCountInSentence(125'000'000'000) + " free, " +
                                                 formatByteCount(2'000'000'000) + " ready to recover");
}

TEST_F(WidgetTextTest, FastDropFromTenGigabytesLost) {
    // The two values are one byte apart: a loss of 10,000,000,000 is fast, one of 9,999,999,999 is
    // not.
    EXPECT_TRUE(isFastDrop(-10'000'000'000));
    EXPECT_FALSE(isFastDrop(-9'999'999'999));
    EXPECT_FALSE(isFastDrop(std::nullopt));
    EXPECT_EQ(spaceTrendSpokenValue(std::nullopt), "The trend appears after a few days of use.");
    // The minus sign belongs inside the isolated figure, and the warning follows the sentence
    // after a comma.
    EXPECT_EQ(spaceTrendSpokenValue(-10'000'000'000),
              isolatedFigure("\u2212" + formatByteCount(10'000'000'000)) + " this week, filling up fast");
    EXPECT_EQ(spaceTrendSpokenValue(-9'999'999'999),
              isolatedFigure("\u2212" + formatByteCount(9'999'999'999)) + " this week");
}

TEST_F(WidgetTextTest, ColourLevelsAtTheirBounds) {
    using L = ReadingLevel;
    // The disk's upper bound is exclusive, so 0.9 is a warning and the slightest excess is
    // critical. The load below differs: exactly 90 is already critical.
    EXPECT_EQ(diskFillLevel(0.9), L::warning);
    EXPECT_EQ(diskFillLevel(0.9000001), L::critical);
    EXPECT_EQ(diskFillLevel(0.8), L::warning);
    EXPECT_EQ(diskFillLevel(0.79), L::normal);
    EXPECT_EQ(diskFillLevel(std::nullopt), L::normal);
    EXPECT_EQ(loadPercentLevel(90), L::critical);
    EXPECT_EQ(loadPercentLevel(89.9), L::warning);
    EXPECT_EQ(loadPercentLevel(70), L::warning);
    EXPECT_EQ(loadPercentLevel(69.9), L::normal);
    // A reading too large to be shown as a number still gets its colour, because levels compare
    // the raw double and do not go through roundedPercent.
    EXPECT_EQ(loadPercentLevel(1e300), L::critical);
    EXPECT_EQ(batteryLevel(15, false), L::critical);
    EXPECT_EQ(batteryLevel(30, false), L::warning);
    EXPECT_EQ(batteryLevel(30.1, false), L::normal);
    // 5 percent would be critical if the battery were not charging.
    EXPECT_EQ(batteryLevel(5, true), L::normal);
    EXPECT_EQ(batteryLevel(std::nullopt, false), L::normal);
}

TEST_F(WidgetTextTest, BatterySymbolByLevelAndCharging) {
    // Values just below and exactly at 20, 55 and 90, where the symbol changes.
    const struct {
        double percent;
        const char* symbol;
    } cases[] = {{19.9, "battery.25percent"}, {20, "battery.50percent"},   {54.9, "battery.50percent"},
                 {55, "battery.75percent"},   {89.9, "battery.75percent"}, {90, "battery.100percent"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(batterySymbolName(c.percent, false), c.symbol);
        // The charging symbol is the same at whatever level the table gives.
        EXPECT_EQ(batterySymbolName(c.percent, true), "battery.100percent.bolt");
    }
}

// Counts of photos and groups, and the used share of the disk, take the form each language gives the count.
TEST_F(WidgetTextTest, CountsTakeTheFormOfTheirLanguage) {
    using TopItem = WidgetFacts::TopItem;
    using Kind = WidgetFacts::PhotoKind;
    // Zero takes the plural in English. In Arabic, one and two are expressed by the words alone,
    // with no digit, and 4 and 15 take different noun forms.
    const struct {
        AppLanguage language;
        TopItem item;
        const char* shown;
    } cases[] = {
        {AppLanguage::en, TopItem::photos(Kind::blurry, 1), "1 blurry photo"},
        {AppLanguage::en, TopItem::photos(Kind::blurry, 2), "2 blurry photos"},
        {AppLanguage::en, TopItem::photos(Kind::duplicates, 1), "1 duplicate photo"},
        {AppLanguage::en, TopItem::photos(Kind::similar, 0), "0 similar photos"},
        {AppLanguage::en, TopItem::duplicateGroups(1), "1 duplicate group"},
        {AppLanguage::de, TopItem::photos(Kind::blurry, 1), "1 unscharfes Foto"},
        {AppLanguage::de, TopItem::photos(Kind::similar, 7), "7 ähnliche Fotos"},
        {AppLanguage::de, TopItem::duplicateGroups(1), "1 Duplikatgruppe"},
        {AppLanguage::ar, TopItem::photos(Kind::blurry, 1), "صورة ضبابية واحدة"},
        {AppLanguage::ar, TopItem::photos(Kind::blurry, 2), "صورتان ضبابيتان"},
        {AppLanguage::ar, TopItem::photos(Kind::duplicates, 4), "4 صور مكررة"},
        {AppLanguage::ar, TopItem::duplicateGroups(15), "15 مجموعة مكررة"},
    };
    for (const auto& c : cases) {
        // Replaces the language the fixture set, and stays in force until the next call.
        applyLanguageBundle(c.language);
        EXPECT_EQ(topItemText(c.item), c.shown) << rawValue(c.language);
    }
    applyLanguageBundle(AppLanguage::ru);
    // Russian has three forms here: 21 goes with the singular, 84 with the form for few and 85
    // with the form for many. The verb changes as well between 21 and 84.
    EXPECT_EQ(spokenUsedPercentText(21), "занят 21 процент");
    EXPECT_EQ(spokenUsedPercentText(84), "занято 84 процента");
    EXPECT_EQ(spokenUsedPercentText(85), "занято 85 процентов");
    applyLanguageBundle(AppLanguage::en);
    EXPECT_EQ(spokenUsedPercentText(84), "84 percent used");
    EXPECT_EQ(spokenUsedPercentText(std::nullopt), "unavailable");
}

TEST_F(WidgetTextTest, FactTexts) {
    using TopItem = WidgetFacts::TopItem;
    EXPECT_EQ(topItemText(TopItem::photos(WidgetFacts::PhotoKind::similar, 12)), "12 similar photos");
    EXPECT_EQ(topItemText(TopItem::duplicateGroups(3)), "3 duplicate groups");
    // A label is shown as stored, never looked up, and a direction override in it neither acts nor turns
    // the size beside it around.
    EXPECT_EQ(topItemText(TopItem::label("Cleanup")), "\u2068Cleanup\u2069");
    // The right-to-left override U+202E is replaced by U+FFFD, so the name keeps its stored order
    // on screen.
    EXPECT_EQ(topItemText(TopItem::label("\u202Egpj.EXERLO.zip")), "\u2068\uFFFDgpj.EXERLO.zip\u2069");

    // The fifth value is isEstimate, which puts the almost-equal mark before the size; clearing it
    // below removes the mark and changes nothing else.
    WidgetFacts::CategoryFact fact{
        WidgetFacts::Category::photos, 420'000'000, std::nullopt, std::nullopt, true, {}};
    EXPECT_EQ(factBytesText(fact), "\u2248\u2009" + formatByteCount(420'000'000));
    fact.isEstimate = false;
    EXPECT_EQ(factBytesText(fact), formatByteCount(420'000'000));

    // An empty Trash still gives a full sentence with a zero size.
    EXPECT_EQ(trashSizeText({0, 0, {}}), byteCountInSentence(0) + " in the Trash");
    const Date now = dateFromSecondsSince2001(800'000'000);
    // The cleanup was 30 s ago, but relative ages start at one minute.
    EXPECT_EQ(lastCleanupText({now - std::chrono::seconds(30), 3'200'000'000, std::nullopt}, now, "en"),
              "Freed " + byteCountInSentence(3'200'000'000) + " 1 minute ago");
}

TEST_F(WidgetTextTest, CategoryRoutesSymbolsAndTitles) {
    using C = WidgetFacts::Category;
    // Titles are the English texts; symbols and routes are fixed words that do not pass through
    // localization.
    const struct {
        C category;
        const char* title;
        const char* symbol;
        const char* route;
    } cases[] = {{C::clean, "Cleanup", "sparkles", "preview"},
                 {C::duplicates, "Duplicates", "doc.on.doc", "duplicates"},
                 {C::photos, "Photos", "photo.on.rectangle.angled", "photos"},
                 {C::aiData, "AI data", "brain", "aidata"}};
    for (const auto& c : cases) {
        EXPECT_EQ(categoryTitle(c.category), c.title);
        EXPECT_EQ(categorySymbolName(c.category), c.symbol);
        EXPECT_EQ(categoryRoute(c.category), c.route);
    }
}

}  // namespace
}  // namespace novra
