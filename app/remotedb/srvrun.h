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
// 0 tells the caller to skip the row (it does not meet the search).
Flag16 ServerRowToObject(SrvConnection* connection, ServerTableLink* link, SrvStatement* statement,
                         MapObject* object, int refine, int convert);
// A rectangle object of the given bounds.
MapObject* ServerDefaultObject(const IntRect& rect);
