#pragma once
// The texts of the live readings: a percentage rounded to a whole number, or a dash when it is unknown.

#include <QString>
#include <optional>

namespace novra {

// `percent` rounded to the nearest whole number (halves away from zero); none for none or not finite.
std::optional<long long> roundedPercent(std::optional<double> percent);

// "50%" in the interface language's way of writing a percentage; "—" when the reading is absent.
QString percentReadingText(std::optional<double> percent);
// What a screen reader says of the reading: the same percentage, or "Unavailable".
QString percentReadingAccessibleValue(std::optional<double> percent);

}  // namespace novra
