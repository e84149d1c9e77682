#pragma once
// Oracle geometries as element triples and ordinate arrays: rows read from
// an Oracle table become map objects, and objects written to one become the
// arrays that are bound as the geometry parameter. Curved elements are
// approximated at the current curve resolution; rectangles give four corners.
#include <cstdint>
#include <vector>

#include "coordsys/coordsys.h"
#include "geometry/mapobject.h"
#include "platform/srv/srvabi.h"

struct ServerTableLink;
struct SrvConnection;
struct SrvCatalogEntry;

// A geometry record together with the arrays it points into.
struct SdoBuffers {
    SrvSdoGeometry geometry{};
    std::vector<std::int32_t> elemInfo;
    std::vector<double> ordinates;
};

// Frees the arrays of a search geometry (none is allowed).
void SdoBuffersFree(SdoBuffers** blocks);
// A search geometry's text (the client library's form, in the table's
// coordinates) as the link's Oracle arrays, in the release's numbering
// (oldFormat) and with the table's SRID. 0 when it cannot be read.
Flag16 GeomTextToSdo(const char* text, ServerTableLink* link, std::int16_t oldFormat);

// The object of a geometry record; *oldFormat is 1 for the one-digit type
// form. 0 (the object empty) when the arrays are damaged or malformed; an
// unknown geometry type gives an empty object and 1.
Flag16 OracleOrdinatesToObject(const SrvSdoGeometry* g, const CurrentStylesRec* style, const CoordSysRec* cs,
                               MapObject* o, std::int16_t* oldFormat);
// The record of an object: polygon rings are written closed, exterior rings
// counter-clockwise and holes clockwise in the four-digit form. 0 for a kind
// that has no Oracle form.
Flag16 ObjectToOracleOrdinates(const MapObject* o, const CoordSysRec* cs, SdoBuffers* out,
                               std::int16_t oldFormat, std::int16_t sridNull, std::int32_t srid);

// Points of the coordinate system added to the object as its next section.
bool SdoAddSectionPoints(MapObject* o, const std::vector<DPoint>& points, const CoordSysRec* cs);

// The coordinate system clause the program keeps for an Oracle SRID; null
// when the SRID is not one it knows.
const char* SrvOracleSridClause(std::int32_t srid);
// The SRID of a coordinate system: the first row whose clause describes it.
Flag16 SrvOracleSridOfCoordSys(const CoordSysRec* cs, std::int32_t* srid);
// Reads the table's dimensions and SRID from the server's geometry metadata
// into the entry; an SRID the program does not know, or one that stands for
// another coordinate system than the catalogue's, is reported and makes the
// entry unusable.
void SrvOracleLoadTableInfo(SrvConnection* c, SrvCatalogEntry* e);
// Whether a table's SRID stands for its catalogue's coordinate system: an
// SRID the program does not know, or one of another system, is reported.
Flag16 SrvOracleCheckSrid(const CoordSysRec* cs, std::int32_t srid);
// A new geometry column in the server's spatial metadata (bounds, tolerances
// and SRID of the coordinate system), committed; the commit's result.
Flag16 SrvOracleRegisterMetadata(SrvConnection* connection, const char* table, const char* column,
                                 const CoordSysRec* cs);
// The column's spatial index, tiled by the row count on servers before 8.1.7.
Flag16 SrvOracleCreateSpatialIndex(const char* table, const char* column, SrvConnection* connection);
// The coordinate system of a geometry column from the server's metadata: its
// SRID's system, with the metadata's bounds unless they are the whole earth.
Flag16 SrvOracleReadCoordSys(SrvConnection* connection, const char* owner, const char* table,
                             const char* column, CoordSysRec* out);
