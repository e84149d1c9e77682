#pragma once
// Units of distance and area (UnitCode 0..37) and their conversions.
// Code 7 is the metre, 13 the degree taken as a length (one degree of arc on
// the 6,370,997 m sphere), 14 the first area unit.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types.h"

struct CoordSysRec;
struct DPoint;
struct DRect;

constexpr int kUnitCount = 38;
enum : std::int16_t {
    kUnitMile = 0,
    kUnitKilometre = 1,
    kUnitInch = 2,
    kUnitFoot = 3,
    kUnitMetre = 7,
    kUnitSurveyFoot = 8,
    kUnitDegree = 13,
    kUnitSquareMile = 14,
    kUnitSquareMetre = 21,
};

// out = value * factor(from) / factor(to); unchanged when either code is
// invalid or the two are not both lengths or both areas.
void UnitsConvert(double* out, int toUnit, double value, int fromUnit);
int UnitAreaUnit(int unit);
Flag16 UnitIsLinear(int unit);
Flag16 UnitIsValid(int unit);
// Inches (square inches) per unit; 0 for an invalid code.
double UnitSize(int unit);
Flag16 UnitShortName(int unit, char* buffer, std::size_t size);
std::string UnitShortNameText(int unit);
// The unit's name as a word ("miles"); an invalid code gives " " and 0.
Flag16 UnitAltName(int unit, char* buffer, std::size_t size);
Flag16 UnitParseShortName(const char* text, std::int16_t* unit);

// Both coordinates (all four of a rectangle) scaled between two units, with
// no coordinate system: degrees count as a length. In place allowed.
void PointScaleUnits(DPoint* dst, int fromUnit, const DPoint* src, int toUnit);
void RectScaleUnits(const DRect* src, DRect* dst, int fromUnit, int toUnit);
// Both coordinates of a point between two units; degrees (13) pass through
// the record's projection. In place allowed.
void PointConvertUnits(DPoint* dst, int toUnit, const DPoint* src, int fromUnit, const CoordSysRec* rec);
void RectConvertUnits(DRect* dst, int toUnit, const DRect* src, int fromUnit, const CoordSysRec* rec);
