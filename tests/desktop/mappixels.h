#pragma once
// What desktop tests of maps share: a map of one magenta square, seen at once
// and plain enough to count its pixels, and where a colour lies on a picture.
#include <algorithm>
#include <string>

#include "tests/support/xdesk.h"

constexpr Rgb kMagenta{255, 0, 255};

// A table of one region filled with magenta, and a map of it.
inline std::string RegionStatements(const std::string& folder) {
    return "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Create Table Patch (Name Char(10)) File \"" +
           folder +
           "/patch.tab\"\n"
           "Create Map For Patch CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
           "Dim o As Object\n"
           "Create Region Into Variable o 1 4 (10, 10) (90, 10) (90, 90) (10, 90) Brush (2, 16711935, "
           "16711935)\n"
           "Insert Into Patch (Name, Obj) Values (\"p\", o)\n"
           "Commit Table Patch\n";
}

// The bounding box of the pixels near `colour` inside `area` (all of it when empty).
inline Rect BoxOf(const Image& image, Rgb colour, const Rect& area = {}, int tolerance = 6) {
    const Rect r = area.Empty() ? image.Bounds() : area.Intersect(image.Bounds());
    int x1 = r.Right(), y1 = r.Bottom(), x2 = -1, y2 = -1;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x)
            if (image.At(x, y).Near(colour, tolerance)) {
                x1 = std::min(x1, x);
                y1 = std::min(y1, y);
                x2 = std::max(x2, x);
                y2 = std::max(y2, y);
            }
    return x2 < 0 ? Rect{} : Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
}

// The middle of the first run of `length` pixels of the colour along row y
// (-1 when none): a cell of a colour grid, seen past its thin frame.
inline int ColourRunMiddle(const Image& image, int y, Rgb colour, int tolerance, int length) {
    for (int x = 0, run = 0; x < image.width; ++x) {
        run = image.At(x, y).Near(colour, tolerance) ? run + 1 : 0;
        if (run == length) return x - length / 2;
    }
    return -1;
}
