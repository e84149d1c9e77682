#pragma once
// Running the query of a link and reading its rows as map objects: the
// parse, the server's projection, the search handed to the server, and the
// trailing geometry items of a fetched row turned into a map object.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"
#include "platform/srv/srvabi.h"
#include "remotedb/srvsdo.h"

struct CoordSysRec;
struct MapObject;
struct ServerTableLink;
struct SrvCatalogEntry;

SrvStatement* SrvLinkOpenFromSql(SrvConnection* connection, ServerTableLink* link, const char* query,
                                 std::string* display, int beginTransaction);
SrvStatement* SrvLinkPrepareFromSql(SrvConnection* connection, ServerTableLink* link, const char* query,
                                    std::string* display);
Flag16 SrvLinkParseSqlOnly(SrvConnection* connection, ServerTableLink* link, const char* query,
                           int expectedEdit);
SrvStatement* SrvLinkOpenCursor(SrvConnection* connection, ServerTableLink* link, int beginTransaction);
Flag16 SrvLinkPrepareSpatial(SrvConnection* connection, ServerTableLink* link);
Flag16 SrvLinkSetServerProjection(SrvConnection* connection, ServerTableLink* link, const CoordSysRec* cs);
// What a statement binds for one geometry: the Oracle geometry record with
// its arrays, the transfer record of the spatial extension, or the link's
// search blob; released after its statement (SrvFreeGeometryParam).
struct SrvGeometryParam {
    SdoBuffers oracle;
    std::vector<unsigned char> record;
    SrvBoundColumn parameter{};
};
// An object bound to parameters 1 to count by the catalogue entry's storage
// kind: Oracle Spatial (13) as its ordinate arrays (SrvOracleBindGeometry),
// the extension's tables (5, 7, 11, 12) as a transfer record and SQL Server
// with the extension (14) as the link's search blob (SrvBindGeometryBlob);
// other kinds bind nothing (1). An object a kind cannot hold is refused
// (reported), no object gives 0.
Flag16 SrvBindGeometryParam(SrvConnection* connection, ServerTableLink* link, SrvStatement* statement,
                            const MapObject* object, SrvGeometryParam* param, int count);
Flag16 SrvOracleBindGeometry(SrvConnection* connection, const SrvCatalogEntry* entry, SrvStatement* statement,
                             const MapObject* object, SrvGeometryParam* param, int count);
Flag16 SrvBindGeometryBlob(SrvConnection* connection, ServerTableLink* link, SrvStatement* statement,
                           const MapObject* object, SrvGeometryParam* param, int count);
void SrvFreeGeometryParam(SrvGeometryParam* param);
// Binds the search (for the storage kinds that take it as a parameter) and runs.
Flag16 SrvLinkExecutePrepared(SrvConnection* connection, ServerTableLink* link, SrvStatement* statement,
                              MapObject* searchObject);
SrvStatement* SrvLinkPrepareAndRun(SrvConnection* connection, ServerTableLink* link, const char* text);
// -1 nothing to write for the storage kind, 0 failure, 1 prepared again with the search written in.
int SrvLinkSubstituteSearchObject(ServerTableLink* link, SrvConnection* connection, SrvStatement* statement,
                                  MapObject* searchObject);
// The search geometry of a link that its table keeps between runs: the
// search object as text in the table's coordinates (empty: none, or one
// that has no text form). Point tables of kinds 9 and 10 also get its
// rectangle in the statement's "?" marks. 0 when it cannot be written.
Flag16 SrvBindSpatialParams(ServerTableLink* link, std::string* text);
// 0 tells the caller to skip the row (it does not meet the search).
Flag16 ServerRowToObject(SrvConnection* connection, ServerTableLink* link, SrvStatement* statement,
                         MapObject* object, int refine, int convert);
// Whether a result column (1-based) is NULL or not there.
bool SrvColumnIsNull(SrvStatement* statement, std::int32_t column);
// A coordinate column's value; false for NULL and, with *damaged set, for a
// value that is there but is no finite number.
bool SrvColumnDouble(SrvStatement* statement, std::int32_t column, double* x, bool* damaged);
// Whether a fetched object meets the link's search object (none: it does).
Flag16 SrvLinkObjectMatchesSearch(ServerTableLink* link, const MapObject* object);
// The point of an X and a Y column in the table's coordinates, with the
// style's symbol; NULL in either gives no object. With refine set and a
// search to refine by, 0 for a point outside it.
Flag16 ServerXYToPoint(ServerTableLink* link, const SrvCatalogEntry* entry, const CurrentStylesRec& style,
                       MapObject* object, SrvStatement* statement, std::int32_t xColumn, std::int32_t yColumn,
                       int refine);
// A rectangle object of the given bounds.
MapObject* ServerDefaultObject(const IntRect& rect);
