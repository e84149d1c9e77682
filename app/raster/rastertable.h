#pragma once
// Raster images and grids as tables: a table without rows whose map part is
// one picture, placed by its registration. This opens and closes a raster
// part's picture through the engines, registers a new picture (from what
// the engines know of the file, from points and a coordinate system given
// by the caller, or in the raster image window) and makes the map part of a
// raster table whose definition was read.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "raster/hooks.h"
#include "raster/rasterrec.h"

struct BaseTableRec;
struct TableRec;

// A new raster part of a kind, with the display defaults; 0 when memory runs out.
Flag16 RasterPartNew(MemHandle* part, int kind);
// Control points of a definition (copied; the old ones freed).
Flag16 RasterDefSetPoints(RasterDefRec* def, const RasterControlPoint* points, int count);
void RasterDefFree(RasterDefRec* def);
// Fits the registration from the points (flag bit 2 says whether it fits)
// and, when it does, makes it the coordinate system's registration affine.
Flag16 RasterDefFit(RasterDefRec* def);
// Point n's default name (from 1).
void RasterPointName(int number, char* out, std::size_t size);

Flag16 RasterTableOpen(const char* path, RasterPartRec* part);
Flag16 RasterTableClose(RasterPartRec* part);
Flag16 RasterRegisterFile(RasterImageRec* rec, RasterDefRec* def, int* done);
Flag16 GridRegisterFile(RasterImageRec* rec, RasterDefRec* def, int* done);
// The projection list's entry of an EPSG code, with its bounds or the
// default bounds of its projection; 1 when found.
Flag16 CoordSysListFind(std::int32_t code, CoordSysRec* out);

// Registers a picture (Register Table of a raster kind, File > Open of an
// image): the definition written beside it, opened after as File > Open
// opens tables when openAfter is set.
Flag16 RasterTableOpenRecord(const char* source, const char* definition, int kind, int openAfter,
                             int interactive, const CoordSysRec* coordSys, int count,
                             const RasterControlPoint* points);
// The silent flag of RasterRegisterCore: 0 asks (the raster image window), 1
// never asks, this one asks only when the file gives neither points nor a
// coordinate system.
constexpr int kRasterSilentUnlessBare = 2;
Flag16 RasterRegisterCore(MemHandle image, RasterDefRec* def, TableRec* registered, RasterDoneFn done,
                          void* data, int silent, const CoordSysRec* coordSys, int count,
                          const RasterControlPoint* points);
// The registration that needs no window: default points when fewer than
// three are known (the corners of a grid registered for the first time),
// a plane coordinate system when there is none.
void RasterRegisterSilentDefaults(RasterImageRec* rec, RasterDefRec* def, int firstGrid, int hasCoordSys);
// The map part of a raster table whose definition was read (the part is the table's).
Flag16 RasterTableDefine(const char* path, BaseTableRec* base, RasterPartRec* part);
void RasterTableFree(MemHandle* part);
// The end of a registration edited in the raster image window (data is the
// open table): when accepted the table's map part takes it, its definition is
// saved and the windows showing it are told.
void RasterRegisterUpdate(Flag16 accepted, void* table);
// The image styles of a table's picture: shown on the windows of the table
// while they are edited; at the end, accepted ones that differ from the saved
// copy are saved with the definition, cancelled ones put back.
void RasterStylesShow(TableRec* table);
void RasterStylesDone(Flag16 accepted, TableRec* table);
// The raster part whose registration a definition is (every definition
// being registered is the first member of its part).
RasterPartRec* RasterPartOfDef(RasterDefRec* def);
// Opens the raster part of an open grid table again from its file (after
// the file changed), registering it again when asked (the definition keeps
// the new registration); then tells the windows that show the table.
Flag16 RasterTableReopen(const char* file, const char* alias, int registerAgain);

// A WMS part's services (raster kind 2): its layers' bounds in its
// coordinate system, the temporary picture of a map window layer (its key)
// and the picture of a box at a size into it, the layer's picture let go, and
// the layer list read again from its map definition file.
Flag16 RasterWmsBounds(RasterPartRec* part, DRect* out);
Flag16 RasterWmsImageFile(RasterPartRec* part, const void* layer, char* out, int size);
Flag16 RasterWmsRequestImage(RasterPartRec* part, const void* layer, const DRect* box, int width, int height);
void RasterWmsImageFree(RasterPartRec* part, const void* layer);
Flag16 RasterWmsReload(RasterPartRec* part, const char* path);
// A WMS table whose map definition file was changed: read again, its
// coordinate system (a CoordSys clause, or null to keep it), bounds and
// background taken again, its definition saved and its windows told.
Flag16 RasterWmsRefresh(TableRec* table, const char* coordSysClause);
Flag16 RasterWmsFeatureInfo(RasterPartRec* part, const DRect* box, int width, int height, int x, int y,
                            void (*line)(const char* text, void* data), void* data);
// Lets go of the answer kept for the Info tool.
void RasterWmsFeatureInfoFree();

// The transparent colour of a raster part, given red in the low byte.
Flag16 RasterSetTransparentColour(RasterPartRec* part, int on, std::uint32_t colour);
