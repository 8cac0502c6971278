#pragma once
// What one drawing of a desktop widget shows: the three documents as read at `date`, the moment every age
// and recency test of the widgets is measured against.

#include <vector>

#include "platform/time/date.h"
#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_free_space_history.h"
#include "shared/widget_data/widget_snapshot.h"

namespace novra {

struct NovraEntry {
    Date date;
    WidgetSnapshot snapshot = WidgetSnapshot::empty();
    std::vector<WidgetFreeSpaceHistory::Point> freeHistory;
    WidgetFacts facts;
};

}  // namespace novra
