#pragma once
// Relief shading of grid tables: the hillshade of a grid from a light
// direction, computed here and stored in the grid file by the grid engine;
// the settings it was made with, as the grid table's metadata records them;
// and the Relief Shade statement.
#include <cstdint>

#include "core/types.h"

struct TableRec;

// How a grid's relief shading is lit, and whether it is shown.
struct ReliefShadeSettings {
    double horizontal;  // degrees
    double vertical;    // degrees
    double scale;       // the vertical scale factor
    std::int32_t show;
};

// Horizontal 135, vertical 45, scale 50, not shown.
void ReliefShadeInitDefaults(ReliefShadeSettings* s);
void ReliefShadeCopy(ReliefShadeSettings* to, const ReliefShadeSettings* from);
// "\Relief Shading\Horizontal Angle", "\Relief Shading\Vertical Angle" and
// "\Relief Shading\Vertical Scale Factor" of the table; 0 at the first that
// fails (write) or is missing (read: those read before it stay changed).
Flag16 ReliefShadeWriteMetadata(const ReliefShadeSettings* s, TableRec* table);
Flag16 ReliefShadeReadMetadata(ReliefShadeSettings* s, TableRec* table);
// 1 unless the table records all three and they equal the settings exactly.
Flag16 ReliefShadeChanged(const ReliefShadeSettings* s, TableRec* table);
// Shows or hides the grid's shading by the show flag.
Flag16 ReliefShadeApply(const ReliefShadeSettings* s, TableRec* table);
// Whether the grid file holds relief shading (its table may name the file
// that holds it); 0 when the grid cannot be opened.
Flag16 GridHasHillshade(const char* path, TableRec* table);
// Computes the shading of the grid file into it, as a progress run; 1 when
// it ran to the end, 0 when it failed or was stopped.
Flag16 ReliefShadeRun(const ReliefShadeSettings* s, const char* path, TableRec* table);

// The statement, with "relief" the current token.
Flag16 ReliefShadeStatement();
