#pragma once
// The raster image window: a picture without a registration is shown at a
// chosen zoom, the user clicks control points on it and types (or picks in a
// map) their map coordinates, and on OK the points and their fit become the
// picture's registration. At most one exists at a time.
#include "commands/tablefacts.h"
#include "core/types.h"
#include "geometry/rect.h"

struct CoordSysRec;
struct PwlWindow;
struct RasterDefRec;
struct RasterPartRec;
struct TableRec;

// The raster hook: takes over a registration that is not complete.
Flag16 RasterWindowOpen(MemHandle image, RasterDefRec* def, TableRec* registered,
                        void (*done)(Flag16 accepted, void* data), void* data, int silent);
Flag16 RasterWindowExists();
PwlWindow* RasterWindowGet();
// A map point picked for the registration (in the map's coordinate system):
// a new point, or the selected one with its map position replaced, is
// edited in the point dialog. Message 1231 without a raster image window.
Flag16 RasterControlPointsDialog(const DPoint* mapPoint, const CoordSysRec* coordSys);
// One of the open raster tables that pass the filter, chosen in dialog 6410
// when several do, with its raster part; null (1955 for a table without a
// picture) when none is chosen.
TableRec* RasterChooseTable(TableFilter filter, RasterPartRec** part);
// Table > Raster > Control Points: the registration of an open raster table
// (chosen when several are open) edited in the window.
Flag16 RasterCmd413();
// Fills (1) or empties (0) the raster and map window hooks of the window.
void RasterWindowInstall(int on);
