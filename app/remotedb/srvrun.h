#pragma once
// Running the query of a link and reading its rows as map objects: the
// parse, the server's projection, the search handed to the server, and the
// trailing geometry items of a fetched row turned into a map object.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "geometry/rect.h"
#include "platform/srv/srvabi.h"

struct CoordSysRec;
struct MapObject;
struct ServerTableLink;

SrvStatement* SrvLinkOpenFromSql(SrvConnection* connection, ServerTableLink* link, const char* query,
                                 std::string* display, int beginTransaction);
SrvStatement* SrvLinkPrepareFromSql(SrvConnection* connection, ServerTableLink* link, const char* query,
                                    std::string* display);
Flag16 SrvLinkParseSqlOnly(SrvConnection* connection, ServerTableLink* link, const char* query,
                           int expectedEdit);
SrvStatement* SrvLinkOpenCursor(SrvConnection* connection, ServerTableLink* link, int beginTransaction);
Flag16 SrvLinkPrepareSpatial(SrvConnection* connection, ServerTableLink* link);
Flag16 SrvLinkSetServerProjection(SrvConnection* connection, ServerTableLink* link, const CoordSysRec* cs);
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
