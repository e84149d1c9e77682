#pragma once
// Bar, pie and graduated-symbol themes: the size rule they share, the chart
// objects built once for every row, and how a chart object is drawn.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "themes/theme.h"

struct MapObject;
struct CoordTransform;
struct PwlWindow;

// Bar length or segment (kind 1), pie radius (2) in pixels, or symbol size in
// points (3); rounded and held within -32768..32767.
std::int32_t ThmScaledSize(int kind, const ThemeSettings* settings, double a, double b);
double ThmLog10Floor(double x);

// Pixel distances at the anchor in data units through the layer's transform.
std::int32_t ThmViewDistToDataX(const CoordTransform* t, const IntPoint* anchor, double pixels);
std::int32_t ThmViewDistToDataY(const CoordTransform* t, const IntPoint* anchor, double pixels);

// One row's object into `object` (kind 11 pie, 12 bars, or a point for a
// graduated symbol), at the anchor in data units. The series values are in
// the slots' `value`.
Flag16 ThmBuildPie(const ThemeRec* theme, const IntPoint* anchor, double total, const CoordTransform* t,
                   MapObject* object);
Flag16 ThmBuildBars(const ThemeRec* theme, const IntPoint* anchor, double total, const CoordTransform* t,
                    MapObject* object);
Flag16 ThmBuildGradSymbol(const ThemeRec* theme, const IntPoint* anchor, double value, MapObject* object);
// The second pass of normalized bars: lengths from each series' largest value.
Flag16 ThmNormalizeBarObject(const ThemeRec* theme, const CoordTransform* t, MapObject* object);
// Size order of stored chart objects: larger ones are drawn first.
double ThmChartObjectArea(const MapObject* object);
// The bar item as stored: its length in data units, the row's value, a negative flag.
struct ThmBarItem {
    std::int32_t length;
    std::int32_t pad;
    double value;
    std::int16_t negative;
    std::int16_t series;
    std::int32_t pad2;
};
static_assert(sizeof(ThmBarItem) == 24, "bar items are 24 bytes");
struct ThmPieItem {
    std::int16_t startCos, startSin, endCos, endSin;
    std::int16_t span;  // tenths of a degree
    std::int16_t series;
};
static_assert(sizeof(ThmPieItem) == 12, "pie items are 12 bytes");

// Draws a pie or bar chart object of the theme.
Flag16 ThmDrawChartForObject(PwlWindow* window, const MapObject* object, const CoordTransform* t,
                             const ThemeRec* theme);

// The chart objects of a built theme, in drawing order (larger ones first).
struct ThmChart {
    MapObject* object;  // owned
    IntPoint anchor;    // the row object's centroid, in the layer's data units
    std::int32_t row;
};
struct ThmChartStore {
    ThmChart* items;
    std::int32_t count, capacity;
};
// Takes the object over (its data block too); 0 when memory runs out.
Flag16 ThmChartStoreAdd(ThemeSettings* settings, MapObject* object, const IntPoint* anchor, std::int32_t row);
void ThmChartStoreClear(ThemeSettings* settings);
void ThmChartStoreFree(ThmChartStore** store);
// Puts the larger objects first, so that the smaller ones are drawn over them.
void ThmChartStoreSort(ThemeSettings* settings);
