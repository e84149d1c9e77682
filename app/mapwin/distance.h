#pragma once
// Distances, zooms and scales shown as text: rounded to significant digits,
// written plain, exponential, or as degrees, minutes and seconds.
#include <cstddef>
#include <cstdint>

#include "coordsys/units.h"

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
