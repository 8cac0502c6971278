// The three widget documents the application writes into the shared group file and the widgets read:
// the snapshot, the free-space history and the facts. The file is outside input for both readers, and
// the widgets' texts and figures are made from whatever decodes.

#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_free_space_history.h"
#include "shared/widget_data/widget_snapshot.h"
#include "widgets/model/widget_data_helpers.h"
#include "widgets/model/widget_text.h"

namespace {

// Decodes `text` as `Document`, and what decoded is written again and read back, so the writer is fed
// every value the reader accepts.
template <class Document>
std::optional<Document> readAndRewrite(std::string_view text) {
    auto document = Document::decode(text);
    if (!document) return std::nullopt;
    if (const auto encoded = document->encode()) (void)Document::decode(*encoded);
    return document;
}

// What the widgets compute from a document, at a moment near the dates it may hold and at both ends.
void widgetTexts(const novra::WidgetSnapshot& s, novra::Date now) {
    using namespace novra;
    (void)widgetByteText(s.freeBytes);
    (void)widgetByteText(s.totalBytes);
    (void)widgetSignedByteText(s.recoverableBytes);
    for (const auto& percent : {s.cpuPercent, s.ramPercent, s.batteryPercent}) {
        (void)widgetPercentText(percent);
        (void)spokenPercentText(percent);
        (void)loadPercentLevel(percent);
    }
    (void)batterySymbolName(s.batteryPercent, s.batteryIsCharging.value_or(false));
    (void)batteryLevel(s.batteryPercent, s.batteryIsCharging.value_or(false));
    (void)widgetAgeText(s.updatedAt, now);
    (void)isStale(s, now);
    (void)diskFillLevel(diskUsedFraction(s));
    (void)usedPercentText(s);
    (void)spaceSpokenValue(s);
    (void)freeSpaceSpokenText(s);
}

void widgetTexts(const novra::WidgetFreeSpaceHistory& history, novra::Date now) {
    using namespace novra;
    const WidgetCalendar calendar = WidgetCalendar::local();
    (void)pointsForLastDays(history.points, 30, now, calendar);
    const auto change = changeOverDays(history.points, 7, now, calendar);
    (void)spaceTrendSpokenValue(change);
    if (change) (void)widgetSignedByteText(*change);
    (void)freeTrendDomain(history.points);
}

void widgetTexts(const novra::WidgetFacts& facts, novra::Date now) {
    using namespace novra;
    std::int64_t total = 0;
    for (const auto& fact : rankedCategories(facts, 3, now)) {
        total = saturatingByteSum(total, fact.recoverableBytes);
        (void)factBytesText(fact);
        if (fact.topItem) (void)topItemText(*fact.topItem);
    }
    (void)widgetBytes(total);
    if (facts.lastCleanup) (void)lastCleanupText(*facts.lastCleanup, now, "en");
    if (facts.trash) (void)trashSizeText(*facts.trash);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    novra::fuzz::quietLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = novra::fuzz::asText(data, size);
    const novra::Date moments[] = {novra::dateFromSecondsSince2001(7e8),
                                   novra::dateFromSecondsSince2001(-8e9),
                                   novra::dateFromSecondsSince2001(8e9)};
    if (const auto snapshot = readAndRewrite<novra::WidgetSnapshot>(text)) {
        for (const novra::Date now : moments) widgetTexts(*snapshot, now);
    }
    if (const auto history = readAndRewrite<novra::WidgetFreeSpaceHistory>(text)) {
        for (const novra::Date now : moments) widgetTexts(*history, now);
    }
    if (const auto facts = readAndRewrite<novra::WidgetFacts>(text)) {
        for (const novra::Date now : moments) widgetTexts(*facts, now);
    }
    return 0;
}
