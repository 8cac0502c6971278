/*
 * Turns the widgets' raw figures into short strings and colour levels. Percentages pass through
 * roundedPercent and the disk's share through diskUsedFraction; these decide what counts as
 * missing, and the on-screen and spoken variants then choose the placeholder. Byte texts are
 * formatted first and split or signed afterwards. Nothing is stored between calls, but the wording
 * follows the language bundle in force at the moment of the call.
 */
#include "widgets/model/widget_text.h"

#include <cmath>
#include <limits>
#include <vector>

#include "app/core/language/app_language.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "widgets/model/widget_data_helpers.h"

namespace novra {

namespace {

constexpr double kStaleSeconds = 600;
// 30 × 86,400 s. An age that reaches it has no text of its own, so the day count ends at 29.
constexpr double kNoDataSeconds = 2'592'000;

// The length of the white space (ASCII, no-break, thin, narrow no-break and other Unicode spaces) that
// starts at `i`, or 0.
std::size_t whiteSpaceLength(const std::string& text, std::size_t i) {
    // Plain char may be signed, in which case a byte such as 0xC2 would compare as negative and
    // match none of the constants below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
    // The length is checked before each following byte is read, so a sequence cut off at the end
    // of the text counts as ordinary bytes.
    if (c == 0xC2 && i + 1 < text.size() && byte(i + 1) == 0xA0) return 2;
    if (c == 0xE2 && i + 2 < text.size() && byte(i + 1) == 0x80) {
        const unsigned char d = byte(i + 2);
        // In UTF-8 these are U+2000 to U+200A, and U+202F for 0xAF.
        if ((d >= 0x80 && d <= 0x8A) || d == 0xAF) return 3;
    }
    // U+3000, the ideographic space.
    if (c == 0xE3 && i + 2 < text.size() && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;
    return 0;
}

// A run of white space separates once, and white space at either end adds no empty piece. Other
// bytes are copied singly, which keeps multi-byte characters intact because their bytes stay in
// order.
std::vector<std::string> whiteSpacePieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string current;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = whiteSpaceLength(text, i)) {
            if (!current.empty()) pieces.push_back(std::move(current));
            // A moved-from string has unspecified content, so it is emptied before the next piece
            // is gathered.
            current.clear();
            i += n;
        } else {
            current += text[i++];
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// Negative when `later` is in fact the earlier date; the callers rely on that for dates in the
// future.
double secondsFrom(Date earlier, Date later) { return secondsSince1970(later) - secondsSince1970(earlier); }

}  // namespace

std::string widgetBytes(std::int64_t bytes) { return formatByteCount(bytes); }

WidgetByteText splitWidgetByteText(const std::string& formatted) {
    const auto pieces = whiteSpacePieces(formatted);
    // Without a separator the text is returned exactly as it came, not rebuilt from its pieces.
    if (pieces.size() < 2) return {formatted, ""};
    WidgetByteText split;
    // All pieces but the last form the number, joined by one plain space whatever separated them:
    // "1 234  KB" gives "1 234" and "KB".
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        if (i > 0) split.number += ' ';
        split.number += pieces[i];
    }
    split.unit = pieces.back();
    return split;
}

WidgetByteText widgetByteText(std::optional<std::int64_t> bytes) {
    if (!bytes) return {kWidgetEmDash, ""};
    return splitWidgetByteText(widgetBytes(*bytes));
}

std::string widgetSignedByteText(std::int64_t delta) {
    // The lowest 64-bit value has no positive counterpart and negating it would overflow, so the
    // maximum, one byte less, stands in for its size.
    const std::int64_t magnitude = delta == std::numeric_limits<std::int64_t>::min()
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : (delta < 0 ? -delta : delta);
    const std::string sign = delta > 0 ? "+" : (delta < 0 ? "\u2212" : "");
    return sign + widgetBytes(magnitude);
}

std::optional<std::int64_t> roundedPercent(std::optional<double> percent) {
    if (!percent || !std::isfinite(*percent)) return std::nullopt;
    const double rounded = std::round(*percent);
    // 2^63: the first value a 64-bit integer cannot hold.
    constexpr double kLimit = 9223372036854775808.0;
    // Tested before the cast, because converting a double outside the integer's range is
    // undefined. The bounds differ on purpose: −2^63 fits and passes, 2^63 does not.
    if (rounded >= kLimit || rounded < -kLimit) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

std::string widgetPercentText(std::optional<double> percent) {
    const auto rounded = roundedPercent(percent);
    return rounded ? std::to_string(*rounded) : std::string(kWidgetEmDash);
}

std::string spokenPercentText(std::optional<double> percent) {
    const auto rounded = roundedPercent(percent);
    if (!rounded) return localized("unavailable");
    // The number also selects the plural form, so it is passed as a count and not as ready text.
    return localizedCount("%lld percent", *rounded);
}

std::string spokenUsedPercentText(std::optional<double> percent) {
    const auto rounded = roundedPercent(percent);
    if (!rounded) return localized("unavailable");
    return localizedCount("%lld percent used", *rounded);
}

std::string widgetAgeText(Date date, Date now) {
    if (date <= kWidgetDistantPast) return localized("no data");
    // Whole seconds, cut towards zero: 59.9 becomes 59 and still reads "just now". A date less
    // than a second ahead becomes zero and is not treated as future.
    const double ago = std::trunc(secondsFrom(date, now));
    // Written as a negation so that NaN would be refused too; past this line the value fits the
    // integer cast.
    if (!(ago >= 0) || ago >= kNoDataSeconds) return localized("no data");
    const auto whole = static_cast<std::int64_t>(ago);
    if (whole < 60) return localized("just now");
    // Integer division drops the remainder, so 3,599 s reads as 59 minutes and the hour starts at
    // exactly 3,600.
    if (whole < 3'600) return localized("%lld min ago", {whole / 60});
    if (whole < 86'400) return localized("%lld h ago", {whole / 3'600});
    return localized("%lld d ago", {whole / 86'400});
}

bool isStale(const WidgetSnapshot& snapshot, Date now) {
    // Fractions count, so 600.5 s is stale while 600 is not. A snapshot dated in the future gives
    // a negative age and is not stale.
    return secondsFrom(snapshot.updatedAt, now) > kStaleSeconds;
}

std::optional<double> diskUsedFraction(const WidgetSnapshot& snapshot) {
    // A total below 1 is refused here, which also rules out dividing by zero below.
    if (!snapshot.totalBytes || *snapshot.totalBytes < 1 || !snapshot.freeBytes) return std::nullopt;
    const double total = static_cast<double>(*snapshot.totalBytes);
    // Subtracting as doubles cannot overflow. More free than total gives a negative share, such as
    // (500 − 600) ÷ 500 = −0.2, which the clamp turns into 0.
    const double fraction = (total - static_cast<double>(*snapshot.freeBytes)) / total;
    return std::clamp(fraction, 0.0, 1.0);
}

std::string usedPercentText(const WidgetSnapshot& snapshot) {
    const auto fraction = diskUsedFraction(snapshot);
    if (!fraction) return kWidgetEmDash;
    return localized("%lld% used", {static_cast<std::int64_t>(std::round(*fraction * 100))});
}

std::string spaceSpokenValue(const WidgetSnapshot& snapshot) {
    if (!snapshot.freeBytes) return localized("unavailable");
    std::string spoken = localized("%@ free", {byteCountInSentence(*snapshot.freeBytes)});
    // An unknown total leaves out the used share but not the rest of the sentence.
    if (const auto fraction = diskUsedFraction(snapshot))
        spoken += ", " + spokenUsedPercentText(*fraction * 100);
    if (snapshot.recoverableBytes > 0) {
        spoken += ", " + widgetBytes(snapshot.recoverableBytes) + " " + localized("ready to recover");
    }
    return spoken;
}

std::string freeBytesText(const WidgetSnapshot& snapshot) {
    // Missing free bytes read as zero here, so a caller that must tell the two apart checks first,
    // as freeSpaceSpokenText does.
    return localized("%@ free", {byteCountInSentence(snapshot.freeBytes.value_or(0))});
}

std::string freeSpaceSpokenText(const WidgetSnapshot& snapshot) {
    if (!snapshot.freeBytes) return localized("unavailable");
    std::string spoken = freeBytesText(snapshot);
    if (snapshot.recoverableBytes >= 1) {
        spoken += ", " + widgetBytes(snapshot.recoverableBytes) + " " + localized("ready to recover");
    }
    return spoken;
}

bool isFastDrop(std::optional<std::int64_t> weeklyChange) {
    // With whole bytes, "below −9,999,999,999" is the same as a loss of at least 10,000,000,000.
    return weeklyChange && *weeklyChange < -9'999'999'999;
}

std::string spaceTrendSpokenValue(std::optional<std::int64_t> weeklyChange) {
    if (!weeklyChange) return localized("The trend appears after a few days of use.");
    // The sign is attached before the figure is isolated, so both go into the sentence as one
    // unit.
    std::string spoken = localized("%@ this week", {isolatedFigure(widgetSignedByteText(*weeklyChange))});
    if (isFastDrop(weeklyChange)) spoken += ", " + localized("filling up fast");
    return spoken;
}

// Takes a share from 0 to 1, unlike the two functions below, which take percentages. The highest
// bound is tested first; exactly 0.9 is still a warning.
ReadingLevel diskFillLevel(std::optional<double> usedFraction) {
    if (!usedFraction) return ReadingLevel::normal;
    if (*usedFraction > 0.9) return ReadingLevel::critical;
    if (*usedFraction >= 0.8) return ReadingLevel::warning;
    return ReadingLevel::normal;
}

ReadingLevel loadPercentLevel(std::optional<double> percent) {
    if (!percent) return ReadingLevel::normal;
    if (*percent >= 90) return ReadingLevel::critical;
    if (*percent >= 70) return ReadingLevel::warning;
    return ReadingLevel::normal;
}

// Here low values are the serious ones, so the lower bound is tested first. Charging overrides any
// level, and an unknown level raises no warning.
ReadingLevel batteryLevel(std::optional<double> percent, bool charging) {
    if (charging || !percent) return ReadingLevel::normal;
    if (*percent <= 15) return ReadingLevel::critical;
    if (*percent <= 30) return ReadingLevel::warning;
    return ReadingLevel::normal;
}

std::string batterySymbolName(std::optional<double> percent, bool charging) {
    if (charging) return "battery.100percent.bolt";
    // An unknown level draws the lowest symbol, although batteryLevel colours it as normal.
    const double level = percent.value_or(0);
    if (level < 20) return "battery.25percent";
    if (level < 55) return "battery.50percent";
    if (level < 90) return "battery.75percent";
    return "battery.100percent";
}

std::string categoryTitle(WidgetFacts::Category category) {
    switch (category) {
        case WidgetFacts::Category::clean:
            return localized("Cleanup");
        case WidgetFacts::Category::duplicates:
            return localized("Duplicates");
        case WidgetFacts::Category::photos:
            return localized("Photos");
        case WidgetFacts::Category::aiData:
            return localized("AI data");
    }
    // Reached only by a value that is none of the enumerators above.
    return {};
}

std::string categorySymbolName(WidgetFacts::Category category) {
    switch (category) {
        case WidgetFacts::Category::clean:
            return "sparkles";
        case WidgetFacts::Category::duplicates:
            return "doc.on.doc";
        case WidgetFacts::Category::photos:
            return "photo.on.rectangle.angled";
        case WidgetFacts::Category::aiData:
            return "brain";
    }
    return {};
}

std::string categoryRoute(WidgetFacts::Category category) {
    switch (category) {
        case WidgetFacts::Category::clean:
            // The cleanup category opens the preview, so its route word differs from its name.
            return "preview";
        case WidgetFacts::Category::duplicates:
            return "duplicates";
        case WidgetFacts::Category::photos:
            return "photos";
        case WidgetFacts::Category::aiData:
            return "aidata";
    }
    // Unlike the title and the symbol, the route falls back to a usable word and not to an empty
    // string.
    return "preview";
}

std::string topItemText(const WidgetFacts::TopItem& item) {
    using TopItem = WidgetFacts::TopItem;
    // A label is a name from outside (a file's, a folder's): drawn as stored, turning nothing beside it.
    if (const auto* label = std::get_if<TopItem::Label>(&item.value)) return isolatedName(label->text);
    if (const auto* groups = std::get_if<TopItem::DuplicateGroups>(&item.value))
        return localizedCount("%lld duplicate groups", groups->count);
    // std::get throws if the item holds another alternative, so labels and duplicate groups must
    // have returned before this point.
    const auto& photos = std::get<TopItem::Photos>(item.value);
    switch (photos.kind) {
        case WidgetFacts::PhotoKind::duplicates:
            return localizedCount("%lld duplicate photos", photos.count);
        case WidgetFacts::PhotoKind::similar:
            return localizedCount("%lld similar photos", photos.count);
        case WidgetFacts::PhotoKind::blurry:
            return localizedCount("%lld blurry photos", photos.count);
    }
    return {};
}

std::string factBytesText(const WidgetFacts::CategoryFact& fact) {
    return (fact.isEstimate ? std::string(kEstimateMark) : std::string()) +
           widgetBytes(fact.recoverableBytes);
}

std::string lastCleanupText(const WidgetFacts::LastCleanup& cleanup, Date now, const std::string& locale) {
    // The sentence comes from the language bundle in force and the age from `locale`. They agree
    // when the caller passes the matching locale, which widgetInterfaceLocale supplies.
    return localized("Freed %@ %@",
                     {byteCountInSentence(cleanup.freedBytes), relativeAgeText(cleanup.date, now, locale)});
}

std::string trashSizeText(const WidgetFacts::TrashSize& trash) {
    return localized("%@ in the Trash", {byteCountInSentence(trash.bytes)});
}

std::string widgetInterfaceLocale() {
    if (const auto bundle = currentLanguageBundle()) {
        // The language is taken from the folder's last path part: trailing slashes go first, then
        // a path ending in "de.lproj/" gives "de".
        std::string folder = bundle->folder();
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        const auto slash = folder.rfind('/');
        std::string name = folder.substr(slash == std::string::npos ? 0 : slash + 1);
        const auto dot = name.rfind(".lproj");
        if (dot != std::string::npos) return name.substr(0, dot);
    }
    // Also reached when a bundle is set but its folder name has no ".lproj" in it.
    return std::string(rawValue(systemLanguage()));
}

}  // namespace novra
