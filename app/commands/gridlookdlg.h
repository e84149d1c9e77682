#pragma once
// The grid appearance dialog of a grid layer (opened by Map > Modify Thematic
// Map for a grid layer) and the statements it hands to the map.
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct ThemeRec;

// What the dialog hands on: the inflections at values or percentages, the
// colour settings and the relief shading.
struct GridLookState {
    int count = 2;
    bool byPercent = false;
    std::uint32_t colours[256] = {};  // 0xRRGGBB
    double positions[255] = {};
    int method = -1;   // the spread method the layer's theme keeps; -1 none written
    double round = 0;  // its round-to step
    int contrast = 50, brightness = 50, translucency = 0;
    bool grey = false, relief = false, reliefAllowed = false, shade = false;
    double horizontal = 135, vertical = 45, scale = 50;
};

// The Set Map statement of the layer, then Relief Shade when the shading is
// to be made, then the relief switch; one statement a line.
std::string GridLookStatements(std::int32_t windowId, int layerNumber, const char* table,
                               const GridLookState& s);

// A 0..100 slider's new position after scroll event `code` (1 and 2 a line
// back and on, 3 and 4 a page, 5 and 6 the thumb at `thumb`).
std::int32_t SliderStep(std::int32_t code, std::int32_t thumb, std::int32_t value);

// Runs the dialog on layer `layerIndex` (from 0) of the map window; 1 when
// accepted and the statements ran.
Flag16 GridLookDialog(PwlWindow* window, int layerIndex);

// The same dialog over a grid theme not yet made into a grid (the thematic
// map wizard's settings): on OK the theme takes the inflections, colour
// settings and relief shading, which its Create Grid statement then writes.
// 1 when accepted.
Flag16 GridThemeOptionsDialog(ThemeRec* theme);
