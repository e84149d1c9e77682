#pragma once
// Display settings of raster tables and layers (brightness, contrast, grey
// scale, a transparent colour, opacity): the record, its statement text and
// the operations that change it and pass it to the engines.
#include <cstdint>

#include "core/types.h"
#include "raster/rasterrec.h"

struct TableRec;

RasterDisplayRec* RasterDisplayAlloc();
void RasterDisplayFree(RasterDisplayRec** record);
// The defaults, then the table's own record when it has a raster part; 0 for a null record or table.
Flag16 RasterDisplayDefaults(RasterDisplayRec* record, const TableRec* table);
Flag16 RasterDisplayCopyIn(RasterDisplayRec* record, const RasterDisplayRec* source);
Flag16 RasterDisplayCopyOut(const RasterDisplayRec* source, RasterDisplayRec* record);
void RasterDisplaySetBrightness(RasterDisplayRec* record, std::int32_t value);
void RasterDisplaySetContrast(RasterDisplayRec* record, std::int32_t value);
void RasterDisplaySetGreyScale(RasterDisplayRec* record, int on);
void RasterDisplaySetAlpha(RasterDisplayRec* record, std::int32_t value);
void RasterDisplaySetTransparent(RasterDisplayRec* record, int on);
void RasterDisplaySetColour(RasterDisplayRec* record, std::uint32_t colour);
// The settings as statement text (a handle of StmtTextAlloc, or null): one
// line each, indented, in the workspace form; after a blank otherwise.
MemHandle RasterDisplayClauseText(const RasterDisplayRec* record, int workspace);
// The grid's inflections on its picture, and the table's record back to the defaults.
Flag16 RasterDisplayReset(TableRec* table, const InflectionBlock* inflections);
Flag16 RasterDisplaySet(TableRec* table, std::int32_t brightness, std::int32_t contrast, int grey,
                        std::int32_t alpha);
Flag16 RasterShowHillshade(TableRec* table, int on);
// With pick set and the picture's transparency on, the colour under the
// pixel area becomes the transparent colour; the colour is given out.
Flag16 RasterPickTransparentColour(RasterImageRec* rec, OvDrawTarget* target, int pick, std::uint32_t* colour,
                                   const OvIntRect* area, const OvIntRect* windowRect);
