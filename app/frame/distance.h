#pragma once
// Distances, zooms and scales shown as text: rounded to significant digits,
// written plain, exponential, or as degrees, minutes and seconds, and the
// names of their units. The map window, the status bar and the dialogs of
// every window kind write them alike.
#include <cstddef>
#include <cstdint>

#include "coordsys/units.h"
#include "core/types.h"

// How a map shows numbers of one kind (coordinates, distances, areas).
struct UnitDisplayFormat {
    std::int16_t unit;         // UnitCode; 13 is the degree
    std::int16_t maxDecimals;  // 50: no limit
    std::int16_t significant;  // significant digits
    std::uint8_t display;      // with the degree unit, 1: degrees, minutes and seconds
};

// kUnitDegree (13) comes from coordsys/units.h.
constexpr std::int16_t kNoDecimalLimit = 50;

double NumRoundSignificant(double value, const UnitDisplayFormat* format);
void FormatDistanceText(char* buffer, std::size_t size, double value, const UnitDisplayFormat* format);

// Degrees typed as the degree format writes them, or plainer: degrees, then
// minutes, then seconds, each ended by its mark (the degree sign, ' and ")
// or by a blank, any of them left out ("45 15", "45°15'", "-12 30 15" and
// "45.25" all read). The degrees must be a number; minutes or seconds that
// are not read as 0. 0 for an empty text or degrees that are no number (the
// value is then left as it was).
Flag16 DegreesFromText(const char* text, double* value);

// The long name of a unit ("" for none).
const char* UnitLongName(int unit);
