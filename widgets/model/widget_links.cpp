/*
 * Joins route words to the application's scheme and answers the memory intent with one localized
 * sentence.
 */
#include "widgets/model/widget_links.h"

#include "app/core/language/localized.h"

namespace novra {

std::string widgetDeepLink(std::string_view routeWord) { return "novra://" + std::string(routeWord); }

WidgetIntentResult performWidgetPurgeMemoryIntent() {
    return {localized("Open Novra to free inactive memory.")};
}

}  // namespace novra
