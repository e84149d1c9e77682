#pragma once
// The interpolator's settings of a grid theme, edited in the plug-in's own
// dialog: sizes shown in the map's distance unit, kept in cells.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct ThemeRec;
struct MapWinRec;
struct TableRec;
struct CoordSysRec;

// Width and height of the table's objects in `unit`; 0 without objects.
Flag16 GridTableExtent(const CoordSysRec* sys, double* height, double* width, TableRec* table, int unit);
// Columns and rows for a cell size: width / size + 0.5 rounded, so an exact fit gets one more.
Flag16 GridCellsForWidth(TableRec* table, const CoordSysRec* sys, double cellSize, int unit,
                         std::int32_t* columns, std::int32_t* rows);
// The shorter side of the table's extent over `count`.
Flag16 GridCellSizeForCells(TableRec* table, const CoordSysRec* sys, std::int32_t count, int unit,
                            double* cellSize);

// Opens the plug-in's dialog over the theme's parameters; on OK the theme
// keeps the edited ones and the cell count its cell size gives. 1 after the
// dialog (accepted or not), 0 when it cannot be shown (reported).
Flag16 ThmGridCreateDialogRun(PwlWindow* parent, ThemeRec* theme, MapWinRec* map);
