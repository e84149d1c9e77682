#pragma once
// The server's map catalogue: one table per database that says, for every
// mappable table, how its geometry is stored, its columns, bounds,
// coordinate system and default style. Probed at connect, read into a
// link's catalogue entry, written by the make-mappable and style operations.
#include <cstdint>
#include <string>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/mapobject.h"
#include "platform/srv/srvabi.h"

struct ServerTableLink;

struct SrvCatalogEntry {
    std::int16_t valid;
    double spatialType;
    std::int32_t kind;        // the storage kind: the integer part of the spatial type
    std::int32_t classDigit;  // 0 points, 1 lines, 2 regions, 3 any kind
    char tableName[129];
    char ownerName[129];
    char spatialColumn[129];
    char xColumn[129];
    char yColumn[129];
    double bounds[4];       // x-min, y-min, x-max, y-max in the table's coordinates
    CoordSysRec* coordSys;  // owned
    CurrentStylesRec style;
    std::int32_t renditionType;
    char renditionColumn[129];
    std::uint32_t classMask;
    char rtreeIndexTable[129];
    char rtreeIndexColumn[129];
    std::int32_t maxTiles;
    std::int32_t dimensions;
    std::int32_t sdoLevel;
    double tileWidth, tileHeight;
    std::int16_t sridNull;
    std::int32_t srid;
    std::int16_t oracle815;
    double rowCount;
    std::int16_t pointLike;
    std::int32_t extensionLevel;
    // SQL Server with the extension: the table's search function, quoted and
    // qualified, and the id column it returns.
    char searchFunction[400];
    char searchIdColumn[129];
    std::int16_t borrowed;  // the entry belongs to another link
};

void SrvCatalogEntryFree(SrvCatalogEntry* entry);

// The catalogue's qualified name, in one shared buffer.
const char* SrvCatalogName(const SrvConnection* connection);
Flag16 SrvCatalogExists(SrvConnection* connection);
Flag16 SrvCatalogHasRendition(SrvConnection* connection);
Flag16 SrvCatalogHasRowCount(SrvConnection* connection);
void SrvProbeCatalog(SrvConnection* connection);
SrvStatement* SrvCatalogSelectRow(SrvConnection* connection, const char* tableText);
Flag16 SrvLoadCatalogEntry(SrvConnection* connection, ServerTableLink* link, const char* tableText);
// The storage kind and class digit of a spatial type; 0 when the row is unusable.
Flag16 SrvSpatialTypeParts(double spatialType, std::int32_t* kind, std::int32_t* classDigit);
Flag16 SrvObjectKindFilter(const SrvCatalogEntry* entry, const MapObject* object);
// Whether the catalogue has a row for the table (its own errors cleared).
Flag16 SrvCatalogRowExists(SrvConnection* connection, const char* tableText);
Flag16 SrvCatalogRowMissing(SrvConnection* connection, const char* tableText);

Flag16 SrvCatalogDelete(SrvConnection* connection, const char* table, const char* owner);
Flag16 SrvUpdateTableBounds(SrvConnection* connection, const SrvCatalogEntry* entry);
Flag16 SrvCatalogGrowBounds(const DRect* rect, SrvCatalogEntry* entry);
Flag16 SrvCatalogUpdateBoundsRows(SrvConnection* connection, const CoordSysRec* coordSys, const char* owner,
                                  const char* table, const DRect* bounds, std::int32_t rows);
Flag16 SrvComputeTableBounds(SrvConnection* connection, const char* owner, const char* table,
                             const CoordSysRec* coordSys, DRect* bounds, std::int32_t* rows);

Flag16 SrvCheckTableExists(SrvConnection* connection, const char* tableText, int report);
Flag16 SrvCheckColumnExists(SrvConnection* connection, const char* tableText, const char* column, int report);
// Whether a column of the table holds a value in any row (its errors cleared).
Flag16 SrvStyleColumnHasValues(const char* column, const char* tableText, SrvConnection* connection);
Flag16 SrvBoundsFitCoordSys(const CoordSysRec* coordSys, const DRect* bounds);

std::string SrvStyleClauseText(const CurrentStylesRec* style);
Flag16 SrvParseStyleText(CurrentStylesRec* style, const char* text);

// Bounds modes of making a table mappable.
enum : int { kSrvBoundsFromData = 1, kSrvBoundsOfCoordSys = 2, kSrvBoundsGiven = 3 };
Flag16 SrvMakeTableMappable(SrvConnection* connection, const char* tableText, double spatialType,
                            const char* spatialColumn, const char* xColumn, const char* yColumn,
                            const CoordSysRec* coordSys, const char* styleText, const char* renditionColumn,
                            int boundsMode, const DRect* bounds);
Flag16 SrvCatalogSetStyle(SrvConnection* connection, const char* tableText, const char* styleText,
                          const char* renditionColumn, int renditionFlag);
// A table text as the server should read it: the reference split and its
// parts written in the connection's quotes.
std::string SrvTableRefText(const SrvConnection* connection, const char* tableText);
