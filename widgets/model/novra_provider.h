#pragma once
// Makes the widgets' entries from the three documents in the application-group file. Every request opens
// the file afresh and only reads it (never writes, moves or sets it aside); each document is read on its
// own, so one unreadable document leaves the others. Samples stand in only for a gallery preview when no
// snapshot is stored.

#include <chrono>
#include <memory>
#include <string>

#include "platform/time/date.h"
#include "widgets/model/novra_entry.h"
#include "widgets/model/widget_calendar.h"

namespace novra {

class PreferenceStore;

class NovraProvider {
public:
    static constexpr auto kReloadInterval = std::chrono::minutes(15);
    static constexpr char kGroupFileName[] = "group.veltrano.Novra.json";
    static constexpr char kStandardFileName[] = "standard.json";

    struct Timeline {
        NovraEntry entry;  // the one entry
        Date reloadAfter;  // when to ask again
    };

    // `preferencesFolder` holds the group file (preferencesDirectory() in the program).
    explicit NovraProvider(std::string preferencesFolder, WidgetCalendar calendar = WidgetCalendar::local());

    // The entry dated `now` with the stored documents, and the next request 15 minutes later.
    Timeline timeline(Date now) const;
    // For a gallery preview with no readable snapshot the samples, else the stored documents.
    NovraEntry snapshotEntry(Date now, bool isPreview) const;
    // The samples, without reading anything.
    NovraEntry placeholder(Date now) const;

    // The group suite as it is now; the standard suite when the group file cannot be read; an empty
    // suite when neither can.
    std::shared_ptr<PreferenceStore> openSuite() const;

    // Preview figures: the snapshot is made once per process (dated when first asked for), the history
    // and facts afresh, around `now`.
    static const WidgetSnapshot& sampleSnapshot();
    static std::vector<WidgetFreeSpaceHistory::Point> sampleFreeHistory(Date now,
                                                                        const WidgetCalendar& calendar);
    static WidgetFacts sampleFacts(Date now);

private:
    NovraEntry storedEntry(Date now, const PreferenceStore& suite) const;

    std::string folder_;
    WidgetCalendar calendar_;
};

}  // namespace novra
