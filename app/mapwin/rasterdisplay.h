#pragma once
// How an image or grid layer is shown: brightness, contrast, grey scale,
// relief, colour inflections, alpha and a transparent colour. A layer makes
// its record on first use, with the defaults.
#include <cstdint>

#include "core/types.h"

constexpr int kRasterInflectionMax = 255;

struct RasterInflection {
    std::uint32_t colour;
    double value;
};

struct RasterDisplayRec {
    std::int16_t brightness;  // 0..100
    std::int16_t contrast;    // 0..100
    std::int16_t grayscale;
    std::int16_t relief;
    std::int16_t alpha;  // 0..255
    std::int16_t transparency;
    std::uint32_t transparentColour;
    std::int16_t inflectionCount;
    RasterInflection* inflections;  // malloc'd
};

RasterDisplayRec* RasterDisplayAlloc();
// Brightness 50, contrast 50, alpha 255, nothing else set.
void RasterDisplayDefaults(RasterDisplayRec* display);
void RasterDisplayFree(RasterDisplayRec** display);
// Replaces the inflections with a copy of `count` entries.
Flag16 RasterDisplaySetInflections(RasterDisplayRec* display, const RasterInflection* entries, int count);
