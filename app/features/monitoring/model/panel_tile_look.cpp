/*
 * Stateless helpers turn a percentage or an application list into what the tray panel shows; a
 * missing reading gets the primary tint and the word unavailable.
 */
#include "app/features/monitoring/model/panel_tile_look.h"

#include <algorithm>
#include <cstdint>

#include "app/features/monitoring/model/monitor_texts.h"
#include "app/ui/text/localized_text.h"

namespace novra {

TileTint tileTint(std::optional<double> percent) {
    if (!percent) return TileTint::primary;
    // 95 also passes the test for 70, so the higher bound comes first.
    if (*percent >= 90) return TileTint::danger;
    if (*percent >= 70) return TileTint::warning;
    return TileTint::primary;
}

double levelBarFillWidth(double width, double fraction) {
    // A negative width counts as 0 and ends at the floor below.
    const double filled = std::max(0.0, width) * std::clamp(fraction, 0.0, 1.0);
    return std::max(filled, 3.0);
}

QString tileAccessibleValue(std::optional<double> percent) {
    const auto rounded = roundedPercent(percent);
    if (!rounded) return localizedText("unavailable");
    return localizedText("%lld percent", {static_cast<std::int64_t>(*rounded)});
}

std::vector<OpenAppInfo> panelApplications(const std::vector<OpenAppInfo>& openApplications) {
    // Keeps the end iterator inside a list shorter than the limit.
    const std::size_t count = std::min(openApplications.size(), kPanelApplicationLimit);
    return {openApplications.begin(), openApplications.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace novra
