#pragma once
// Point tables on servers without spatial types: rows with X and Y columns,
// and (storage kind 1) a tile key, the name of the smallest square of a
// recursive quartering of the coordinate system's bounds that holds the
// point, so that a window query selects rows by key ranges first.
#include <cstdint>
#include <list>
#include <string>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/mapobject.h"

struct SrvCatalogEntry;

struct TileCell {
    double x1, y1, x2, y2;
    std::int16_t level;  // 0: the whole extent
    std::uint8_t codes[8];
};

struct TileRange {
    std::int16_t level;
    std::string key;
};
using TileRangeList = std::list<TileRange>;

// The key of a cell: "A" and one letter per two levels.
std::string TileKeyOfCell(const TileCell& cell);
// The key of a point, or an empty text outside the extent (its edges count as inside).
std::string TileKeyOfPoint(const DRect& extent, double x, double y);
// The cells that cover a rectangle (at most 16).
Flag16 TileCellsOfRect(TileRangeList* list, std::int32_t* count, const DRect& extent, const DRect& rect);
// One BETWEEN condition per cell on the key column, joined by OR.
void TileRangeText(const SrvCatalogEntry* entry, TileRangeList* list, std::int32_t count, const char* quote,
                   std::string* out, std::size_t room);
// The WHERE condition of a kind 1 table over a window (or its parameter form).
void TileFilterText(const SrvCatalogEntry* entry, const char* alias, const DRect& window,
                    const CoordSysRec* cs, const char* xMin, const char* yMin, const char* xMax,
                    const char* yMax, const char* quote, std::string* out, std::size_t room, int parameters);
Flag16 TileRangesForObject(const SrvCatalogEntry* entry, const MapObject* object, std::string* out,
                           std::size_t room, const char* quote);
void XYFilterText(const SrvCatalogEntry* entry, const char* alias, const char* xMin, const char* yMin,
                  const char* xMax, const char* yMax, const char* quote, std::string* out, std::size_t room,
                  int parameters);
Flag16 XYInsertValues(const SrvCatalogEntry* entry, const char* quote, const MapObject* object,
                      std::string* columns, std::string* values);
Flag16 XYTileInsertValues(const SrvCatalogEntry* entry, const char* quote, const MapObject* object,
                          std::string* columns, std::string* values);
Flag16 XYUpdateAssignments(const SrvCatalogEntry* entry, const char* quote, const MapObject* object,
                           std::string* out);
Flag16 XYTileUpdateAssignments(const SrvCatalogEntry* entry, const char* quote, const MapObject* object,
                               std::string* out);
// The object's rectangle written into the first four "?" of the text.
Flag16 SubstituteRectXYXY(const MapObject* object, std::string* text, const CoordSysRec* cs);
Flag16 SubstituteRectXXYY(const MapObject* object, std::string* text, const CoordSysRec* cs);
// The coordinate system's bounds in its own units.
DRect TileExtentOf(const CoordSysRec* cs);
