/*
 * Turns the stored widget documents into entries, or makes up sample ones. Each request opens one
 * store through openSuite and hands it to the three loaders, so the snapshot, history and facts of
 * an entry come from the same store. timeline adds the time of the next request, and snapshotEntry
 * switches to placeholder for a preview that has no usable snapshot. Only the sample snapshot is
 * kept between calls.
 */
#include "widgets/model/novra_provider.h"

#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_loaders.h"

namespace novra {

namespace {

constexpr std::int64_t kGB = 1'000'000'000;

}  // namespace

NovraProvider::NovraProvider(std::string preferencesFolder, WidgetCalendar calendar)
    : folder_(std::move(preferencesFolder)), calendar_(std::move(calendar)) {}

std::shared_ptr<PreferenceStore> NovraProvider::openSuite() const {
    // An empty folder name skips both files; joined as it is, it would point at the root of the
    // file system, such as /standard.json.
    if (!folder_.empty()) {
        // The first file that yields a store wins, whatever keys it holds: the two files are never
        // merged, so a document absent from the group store is not looked up in the standard one.
        if (auto group = readPreferenceFile(folder_ + "/" + kGroupFileName)) return group;
        if (auto standard = readPreferenceFile(folder_ + "/" + kStandardFileName)) return standard;
    }
    return std::make_shared<MemoryPreferenceStore>();
}

NovraEntry NovraProvider::storedEntry(Date now, const PreferenceStore& suite) const {
    NovraEntry entry;
    entry.date = now;
    entry.snapshot = loadWidgetSnapshot(suite);
    entry.freeHistory = loadWidgetFreeSpaceHistory(suite);
    entry.facts = loadWidgetFacts(suite);
    return entry;
}

NovraProvider::Timeline NovraProvider::timeline(Date now) const {
    const auto suite = openSuite();
    return {storedEntry(now, *suite), now + kReloadInterval};
}

NovraEntry NovraProvider::snapshotEntry(Date now, bool isPreview) const {
    const auto suite = openSuite();
    const WidgetSnapshot snapshot = loadWidgetSnapshot(*suite);
    // This date marks a snapshot that is absent or could not be read. Only the snapshot decides:
    // stored history and facts give way to samples along with it.
    if (isPreview && snapshot.updatedAt == kWidgetDistantPast) return placeholder(now);
    NovraEntry entry;
    entry.date = now;
    entry.snapshot = snapshot;
    entry.freeHistory = loadWidgetFreeSpaceHistory(*suite);
    entry.facts = loadWidgetFacts(*suite);
    return entry;
}

NovraEntry NovraProvider::placeholder(Date now) const {
    return {now, sampleSnapshot(), sampleFreeHistory(now, calendar_), sampleFacts(now)};
}

const WidgetSnapshot& NovraProvider::sampleSnapshot() {
    // A static local is initialised once, even with several threads, so updatedAt keeps the time
    // of the first call and does not follow the `now` given to placeholder.
    static const WidgetSnapshot sample = [] {
        WidgetSnapshot s;
        s.freeBytes = 122'990'000'000;
        s.totalBytes = 494'380'000'000;
        s.recoverableBytes = 1'890'000'000;
        s.cpuPercent = 34;
        s.ramPercent = 61;
        s.batteryPercent = 78;
        s.batteryIsCharging = false;
        s.cpuSamples = {22, 28, 19, 34, 41, 30, 26, 38, 55, 47, 33, 29, 36, 44, 34};
        s.ramSamples = {58, 59, 61, 60, 63, 66, 64, 62, 61, 65, 68, 66, 63, 62, 61};
        s.updatedAt = std::chrono::system_clock::now();
        return s;
    }();
    return sample;
}

std::vector<WidgetFreeSpaceHistory::Point> NovraProvider::sampleFreeHistory(Date now,
                                                                            const WidgetCalendar& calendar) {
    static constexpr std::int64_t kFreeGB[] = {131, 130, 130, 129, 128, 128, 127,
                                               127, 126, 125, 125, 124, 123, 123};
    std::vector<WidgetFreeSpaceHistory::Point> points;
    // Either calendar function may be unset, and calling an empty std::function throws, hence the
    // test before each call.
    const Date today = calendar.startOfDay ? calendar.startOfDay(now).value_or(now) : now;
    for (int i = 0; i < 14; ++i) {
        // Index 0 is 13 days ago and index 13 is today: for 10 April the points run from 28 March
        // to 10 April.
        std::optional<Date> day = calendar.addingDays ? calendar.addingDays(today, i - 13) : std::nullopt;
        points = WidgetFreeSpaceHistory::appendPoint(kFreeGB[i] * kGB, day.value_or(today),
                                                     calendar.startOfDay, std::move(points));
    }
    return points;
}

WidgetFacts NovraProvider::sampleFacts(Date now) {
    using Fact = WidgetFacts::CategoryFact;
    using TopItem = WidgetFacts::TopItem;
    WidgetFacts facts;
    // All are measured at `now`, so rankedCategories does not drop them as stale, and they already
    // stand in falling order of size.
    facts.categories = {
        Fact{WidgetFacts::Category::clean, 6'400'000'000, TopItem::label("Xcode DerivedData"), 3'100'000'000,
             false, now},
        Fact{WidgetFacts::Category::duplicates, 2'700'000'000, TopItem::duplicateGroups(12), std::nullopt,
             false, now},
        Fact{WidgetFacts::Category::aiData, 1'300'000'000, TopItem::label("Claude Code"), 900'000'000, false,
             now},
        Fact{WidgetFacts::Category::photos, 420'000'000, TopItem::photos(WidgetFacts::PhotoKind::blurry, 34),
             310'000'000, true, now},
    };
    // 176,400 seconds are 49 hours, which relativeAgeText counts as 2 days.
    facts.lastCleanup = WidgetFacts::LastCleanup{now - std::chrono::seconds(176'400), 3'200'000'000,
                                                 WidgetFacts::Category::clean};
    facts.trash = WidgetFacts::TrashSize{1'200'000'000, 48, now};
    return facts;
}

}  // namespace novra
