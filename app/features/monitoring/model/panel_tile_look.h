#pragma once
// How the tray panel draws a reading: the tint a value takes, the width of its level bar, what a screen
// reader says of it, and how many open applications the panel lists.

#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/features/monitoring/model/open_applications.h"

namespace novra {

enum class TileTint {
    primary,  // below 70 %, or no reading
    warning,  // from 70 %
    danger,   // from 90 %
};

TileTint tileTint(std::optional<double> percent);

// The filled part of a level bar `width` wide for `fraction` (clamped to 0…1): never under 3 points, so
// a small reading still shows.
double levelBarFillWidth(double width, double fraction);

// "42 percent" (the rounded whole number) in the interface language, or "unavailable".
QString tileAccessibleValue(std::optional<double> percent);

// The panel lists the first five open applications.
inline constexpr std::size_t kPanelApplicationLimit = 5;
std::vector<OpenAppInfo> panelApplications(const std::vector<OpenAppInfo>& openApplications);

}  // namespace novra
