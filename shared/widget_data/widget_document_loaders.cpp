/*
 * Reads each widget document by fetching its stored bytes, treating them as text and handing them
 * to the decoder of its type. An absent value and a failed decode end in the same empty result, so
 * callers cannot tell the two apart and need no error path.
 */
#include "shared/widget_data/widget_document_loaders.h"

#include <optional>
#include <string>

#include "platform/preferences/preference_store.h"
#include "shared/widget_data/widget_document_keys.h"

namespace novra {

namespace {

std::optional<std::string> storedDocumentText(const PreferenceStore& suite, const char* key) {
    auto data = suite.dataValue(key);
    if (!data) return std::nullopt;
    // The bytes are copied unchanged into a string; whether they are valid JSON is left to the
    // decoder.
    return std::string(data->begin(), data->end());
}

}  // namespace

WidgetSnapshot loadWidgetSnapshot(const PreferenceStore& suite) {
    auto text = storedDocumentText(suite, kWidgetSnapshotKey);
    if (!text) return WidgetSnapshot::empty();
    return WidgetSnapshot::decode(*text).value_or(WidgetSnapshot::empty());
}

std::vector<WidgetFreeSpaceHistory::Point> loadWidgetFreeSpaceHistory(const PreferenceStore& suite) {
    auto text = storedDocumentText(suite, kWidgetFreeHistoryKey);
    if (!text) return {};
    auto history = WidgetFreeSpaceHistory::decode(*text);
    // The points are moved out of the local history, which is discarded right after.
    return history ? std::move(history->points) : std::vector<WidgetFreeSpaceHistory::Point>{};
}

WidgetFacts loadWidgetFacts(const PreferenceStore& suite) {
    auto text = storedDocumentText(suite, kWidgetFactsKey);
    if (!text) return WidgetFacts::empty();
    return WidgetFacts::decode(*text).value_or(WidgetFacts::empty());
}

}  // namespace novra
