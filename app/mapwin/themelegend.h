#pragma once
// Theme legends: an optional title and subtitle, for chart themes a sample
// chart, then one row per class with a sample of its style, its label (its
// numbers lined up on their decimal points) and optionally its count. The
// legend is measured and drawn through a coordinate transform, so the same
// code draws it in a legend window, a legend frame and a layout.
//
// The legend reads a theme through ThmLegendTheme, the part of a theme record
// that a legend shows, with each entry's styles already resolved by the
// theme's style settings.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

struct CoordTransform;

enum : std::int32_t {
    kThemeRanges = 0,
    kThemeBars = 1,
    kThemePies = 2,
    kThemeGraduated = 3,
    kThemeDotDensity = 4,
    kThemeValues = 5,
    kThemeGrid = 6,
};

// Legend flag bits of ThmLegendTheme::legendFlags.
enum : std::uint32_t {
    kLegendAreaSamples = 0x02,
    kLegendLineSamples = 0x04,
    kLegendSymbolSamples = 0x08,
    kLegendCounts = 0x20,
};
// Chart flag bits of ThmLegendTheme::chartFlags.
enum : std::uint32_t {
    kChartStacked = 0x10,  // clear: bars side by side
    kChartHalfPie = 0x20,
    kChartFrame = 0x40,
    kChartSizeMode1 = 0x80,
    kChartSizeMode2 = 0x100,
    kChartClockwise = 0x200,
};

struct ThmLegendEntry {
    std::int32_t count;  // rows in the class
    char label[256];
    PenStyle linePen;
    PenStyle borderPen;
    BrushStyle brush;  // its foreground is the entry's colour
    SymbolStyle symbol;
    std::uint32_t flags;  // bit 0: shown in the legend
};

struct ThmLegendTheme {
    std::int32_t kind;
    char title[256];
    char subtitle[256];
    FontStyle titleFont;
    FontStyle subtitleFont;
    FontStyle textFont;
    std::uint32_t legendFlags;
    // Ranges, values, graduated symbols and grids: one entry per class (for a
    // grid, per colour inflection); bar and pie charts: one per series.
    std::int32_t entryCount;
    const ThmLegendEntry* entries;
    const std::int32_t* order;  // display order of the entries, or null
    // Dot density.
    double dotValue;
    std::int16_t dotSize;
    std::int16_t dotStyle;  // 0 circles, else squares
    std::uint32_t dotColour;
    // Charts: sizes in screen pixels.
    PenStyle outlinePen;
    BrushStyle frameBrush;
    std::int32_t barWidth;
    std::int32_t barHeight;  // or the pie's diameter
    std::uint32_t chartFlags;
    double startAngle;  // degrees
    double scaleValue;
    double referenceSize;
    // The upper bound of the last range (for the exponent rule of ranges).
    double lastRangeBound;
};

// The eleven column offsets from a legend's left edge.
struct ThmLegendColumns {
    std::int32_t labelStart;
    std::int32_t decimal1;
    std::int32_t fraction1;
    std::int32_t middleStart;
    std::int32_t decimal2;
    std::int32_t fraction2;
    std::int32_t gap;
    std::int32_t lineColumn;
    std::int32_t symbolColumn;
    std::int32_t symbolEnd;
    std::int32_t totalWidth;
};

// The caller's legend record: the distance scale of its map, where the
// legend starts and what was drawn.
struct ThmLegendRecord {
    double distanceScale;  // map distance per screen unit in the theme's legend unit (0: 1)
    std::int16_t startAtOrigin;
    std::int32_t scrollH;
    std::int32_t boxWidth;
    std::int32_t boxHeight;
    std::int32_t widestContent;
};

// Splits a label at its numbers into five parts (each 256 characters): 0, 1 or 2 numbers.
int ThmLabelSplit(std::int32_t kind, const char* text, char parts[5][256]);
Flag16 ThmValuesNeedExponent(const ThmLegendTheme* theme, std::int32_t kind);
// A length in screen pixels on the output device.
std::int32_t ScreenToOutputX(DrawSurface* w, std::int32_t n);
std::int32_t ScreenToOutputY(DrawSurface* w, std::int32_t n);

// Measures a legend: size[0] its height, size[1] its box width; *width the rows' content width.
Flag16 ThmLegendLayout(DrawSurface* w, const ThmLegendTheme* theme, std::int16_t size[2],
                       ThmLegendColumns* columns, std::int32_t* width, double scale);
void ThmChartSampleSize(DrawSurface* w, const ThmLegendTheme* theme, double scale, std::int32_t* height,
                        std::int32_t* width);
// Draws the whole legend from `origin` (legend coordinates through `t`, null:
// the window's own), which ends below the last row and one box width right.
Flag16 ThmLegendDraw(DrawSurface* w, const ThmLegendTheme* theme, ThmLegendRecord* record, IntPoint* origin,
                     const CoordTransform* t, double outputScale);
void ThmLegendDrawRow(std::int32_t entry, DrawSurface* w, const ThmLegendTheme* theme, std::int32_t* y,
                      std::int32_t left, const ThmLegendColumns* columns, const CoordTransform* t,
                      double outputScale);
void ThmLegendDrawLabel(const ThmLegendColumns* columns, const char* text, DrawSurface* w, std::int32_t left,
                        std::int32_t baseline, std::int32_t kind, const CoordTransform* t);

// ---------------------------------------------------------------------------
// Theme legends in the legend frames of a map.

struct MapContent;
struct MapDrawCtx;
struct MapRenderCtx;
struct LayerRec;
struct ThemeRec;

// A theme read as its legend shows it: the entries (allocated, the caller
// frees them with std::free) with their labels, the samples by the kind of
// objects the theme's table holds. 0 without a theme or memory.
Flag16 ThmLegendThemeFromTheme(const ThemeRec* theme, ThmLegendTheme* out, ThmLegendEntry** entries);
// The frame of a legend frame layer: its table's first object's rectangle in
// the pixels of the drawing under way (rc null: the map window's); 0 when
// the table holds none.
Flag16 ThmLegendFrameRect(LayerRec* frameLayer, IntRect* out, const MapRenderCtx* rc = nullptr);
// Draws the theme legend of the layer a legend frame layer stands for into
// the frame on the drawing's target, at its output scale. 0 when there is nothing to draw.
Flag16 ThmLegendDrawOnMap(const MapDrawCtx* ctx, LayerRec* frameLayer);
