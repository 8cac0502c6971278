/*
 * Both texts go through roundedPercent, so the shown and the accessible reading agree on what
 * counts as absent.
 */
#include "app/features/monitoring/model/monitor_texts.h"

#include <cmath>
#include <cstdint>

#include "app/ui/text/localized_text.h"

namespace novra {

std::optional<long long> roundedPercent(std::optional<double> percent) {
    // Must precede the rounding: std::llround gives no specified result for NaN or infinity.
    if (!percent || !std::isfinite(*percent)) return std::nullopt;
    return std::llround(*percent);
}

QString percentReadingText(std::optional<double> percent) {
    const auto rounded = roundedPercent(percent);
    if (!rounded) return QStringLiteral("—");
    // "%%" yields one percent sign, so 49.5 is formatted from 50.
    return localizedText("%lld%%", {static_cast<std::int64_t>(*rounded)});
}

QString percentReadingAccessibleValue(std::optional<double> percent) {
    if (!roundedPercent(percent)) return localizedText("Unavailable");
    return percentReadingText(percent);
}

}  // namespace novra
