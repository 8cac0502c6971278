#include "app/access/widget_data/widget_reloader.h"

#include <limits>

#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"

namespace novra {

void SuiteWidgetReloader::reloadAllTimelines() {
    // Whatever the file holds, the next value differs from it and stays positive.
    std::int64_t current = suite_.integerValue(kWidgetReloadRequestKey).value_or(0);
    std::int64_t next = current > 0 && current < std::numeric_limits<std::int64_t>::max() ? current + 1 : 1;
    suite_.set(kWidgetReloadRequestKey, next);
}

}  // namespace novra
