#pragma once
// Reading the three widget documents from a preference suite, each on its own: a missing document, one of
// another kind or one that does not decode reads as its empty value, so one bad document never hides the
// others. The application's writer and the desktop widgets share these readers.

#include <vector>

#include "shared/widget_data/widget_facts.h"
#include "shared/widget_data/widget_free_space_history.h"
#include "shared/widget_data/widget_snapshot.h"

namespace novra {

class PreferenceStore;

// WidgetSnapshot::empty() when nothing readable is stored.
WidgetSnapshot loadWidgetSnapshot(const PreferenceStore& suite);
// No points when nothing readable is stored.
std::vector<WidgetFreeSpaceHistory::Point> loadWidgetFreeSpaceHistory(const PreferenceStore& suite);
// WidgetFacts::empty() when nothing readable is stored.
WidgetFacts loadWidgetFacts(const PreferenceStore& suite);

}  // namespace novra
