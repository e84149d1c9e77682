#pragma once
// What the tests of legends in pictures share: a table of two squares shaded
// blue and red, and the box of a colour's pixels in a picture.
#include <algorithm>
#include <string>

#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

// Squares with A 1 and 20 in a map of their own (the front window).
inline std::string LegendSquaresMap() {
    return std::string(kWorkspaceHeader) +
           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Create Table Sq (A Float) File \"sq.tab\"\n"
           "Create Map For Sq CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Dim o As Object\n"
           "Create Region Into Variable o 1 4 (5, 30) (25, 30) (25, 50) (5, 50)\n"
           "Insert Into Sq (A, Obj) Values (1, o)\n"
           "Create Region Into Variable o 1 4 (30, 30) (50, 30) (50, 50) (30, 50)\n"
           "Insert Into Sq (A, Obj) Values (20, o)\n"
           "Commit Table Sq\n"
           "Map From Sq\n";
}

// The squares' layer shaded: A below 10 blue, the other red.
inline constexpr const char* kLegendSquaresShade =
    "Shade 1 With A Ranges 0 : 10 Brush (2, 255, 16777215), 10 : 50 Brush (2, 16711680, 16777215)\n";

// The smallest rectangle holding every pixel near `colour`; empty when none is.
inline Rect LegendColourBox(const Image& im, const Rgb& colour, int tolerance = 40) {
    int x1 = im.width, y1 = im.height, x2 = -1, y2 = -1;
    for (int y = 0; y < im.height; ++y)
        for (int x = 0; x < im.width; ++x)
            if (im.At(x, y).Near(colour, tolerance)) {
                x1 = std::min(x1, x), y1 = std::min(y1, y);
                x2 = std::max(x2, x), y2 = std::max(y2, y);
            }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}
