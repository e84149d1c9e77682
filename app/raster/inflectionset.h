#pragma once
// Inflection sets: a grid's colour ramp as its theme edits it. The block the
// grid engine reads (values and their colours, blended linearly between),
// the percentage of each inflection, and how the colours are adjusted for
// brightness, contrast, grey scale and translucency.
#include <cstdint>

#include "core/types.h"
#include "raster/rasterrec.h"

struct TableRec;

struct InflectionSet {
    InflectionBlock* block;  // null until InflectionSetAllocPalette
    // The grid's values that percentages are taken over: percentages run
    // evenly over its range, as the grid engine places them.
    double minimum, maximum;
    std::int16_t ranged;
    double percents[255];
    std::int16_t fromPercent;  // the values were derived from the percentages
    std::uint8_t lut[256];     // brightness and contrast
    std::int16_t lutStale;
    std::int16_t grey;
    double brightness, contrast;  // 50 is neutral for each
    std::int16_t alpha;           // 0..255
};

enum : std::uint32_t { kInflectionValueGiven = 1, kInflectionPercentGiven = 2 };

// What callers read and write of one inflection.
struct InflectionEntry {
    std::uint32_t colour;  // red in the low byte
    double value;
    double percent;
    std::uint32_t flags;  // when writing: kInflectionValueGiven, kInflectionPercentGiven
};

void InflectionSetInit(InflectionSet* set);
// A zeroed block; 0 when memory runs out.
Flag16 InflectionSetAllocPalette(InflectionSet* set);
// Block, percentages, flags, range and the colour settings; the lookup
// table is built again at its next use.
Flag16 InflectionSetCopy(InflectionSet* set, const InflectionSet* from);
void InflectionSetFree(InflectionSet* set);
// The grid's range of values that percentages refer to.
void InflectionSetRange(InflectionSet* set, double minimum, double maximum);

std::int32_t InflectionListCount(const InflectionSet* set);
void InflectionListSetCount(InflectionSet* set, std::int32_t count);
Flag16 InflectionListGet(const InflectionSet* set, std::int32_t n, InflectionEntry* entry);
// Stores the colour; with kInflectionValueGiven the value (and the whole
// percentage below it), with kInflectionPercentGiven the percentage (and
// the value at it, rounded to the step).
Flag16 InflectionListSet(InflectionSet* set, std::int32_t n, const InflectionEntry* entry, double step);
// Every value again from its percentage, rounded to the step.
void InflectionListRescale(InflectionSet* set, double step);
// Every percentage again from its value, to a whole number.
void InflectionRoundValues(InflectionSet* set);
// Ascending by value (nonzero) or by percentage, colours and percentages along.
void InflectionSort(InflectionSet* set, int byValue);
// A whole block in; its values count as derived from percentages.
Flag16 InflectionSetPalette(InflectionSet* set, const InflectionBlock* block);

void InflectionSetGrayscale(InflectionSet* set, int on);
Flag16 InflectionGrayscaleFlag(const InflectionSet* set);
void InflectionSetBrightness(InflectionSet* set, double value);
double InflectionBrightness(const InflectionSet* set);
void InflectionSetContrast(InflectionSet* set, double value);
double InflectionContrast(const InflectionSet* set);
void InflectionSetAlpha(InflectionSet* set, int alpha);
std::int32_t InflectionAlpha(const InflectionSet* set);

// Brightness, contrast, alpha and grey scale of the table's raster display.
Flag16 InflectionFromTable(InflectionSet* set, TableRec* table);

// The block onto the table's picture, then the colour settings onto its
// display; 0 when the grid engine refused the block (reported).
Flag16 InflectionApplyToImage(const InflectionSet* set, TableRec* table);

// The colour blended between the inflections at a value, or at a percentage
// (0 and 100 the outer limits); red in the low byte, black with none.
std::uint32_t InflectionColorContinuous(const InflectionSet* set, double value);
std::uint32_t InflectionColorClassified(const InflectionSet* set, double percent);
// A colour (red in the low byte) after grey scale and the brightness and contrast table.
std::uint32_t InflectionColorMap(InflectionSet* set, std::uint32_t colour);
