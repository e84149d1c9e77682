#pragma once
// The query of a server table parsed into its link: the statement the server
// runs (geometry items last, the spatial condition in the server's dialect)
// and the display statement (the select list as the user wrote it).
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/srv/srvabi.h"

struct CoordSysRec;
struct DRect;
struct MapObject;
struct ServerTableLink;

struct SqlClauses {
    std::string select, from, where, tail;
};

Flag16 SrvParseLinkSql(const char* query, SrvConnection* connection, ServerTableLink* link, int parseOnly,
                       std::string* display, std::string* finalSelect, int expectedEdit);
Flag16 SqlSplitClauses(const char* text, SqlClauses* out);
Flag16 SqlSplitSelectList(const std::string& list, std::vector<std::string>* items);
Flag16 SqlJoinList(const std::vector<std::string>& items, std::string* out);
// A query sent through SQL Server's spatial procedure (exec sp_spatial_query
// and the query quoted): 1 and the query itself; else 0.
Flag16 SpatialQueryUnwrap(const char* text, std::string* inner);
// A query as the procedure takes it.
std::string SpatialQueryWrap(const std::string& text);
Flag16 SrvLinkBuildSelect(std::string* out, const std::string& select, const std::string& from,
                          const std::string& where, const std::string& tail, int wrap);
// The tables and joins a dialect's spatial search needs in the FROM list,
// the WHERE clause and the tail: DB2's r-tree and Oracle's relational
// geometry table with its ordering (neither while only parsing) and SQL
// Server's search function. 0 (reported) for a grouped query on Oracle's
// relational model.
Flag16 SrvLinkAddServerJoins(SrvConnection* connection, ServerTableLink* link, std::string* from,
                             std::string* where, std::string* tail, int parseOnly);
// The search geometry a link keeps as text (in the table's coordinates)
// made again: the search object every area of the query's conditions then
// stands for, refining the rows, and the server's form of it bound where a
// condition takes a parameter (the transfer record, the extension's blob on
// SQL Server, Oracle's arrays). 0 (reported) when the text cannot be read.
Flag16 SrvLinkSetSearchGeometry(SrvConnection* connection, const char* text, ServerTableLink* link);
// The closed outline of a rectangle of the system's coordinates.
Flag16 RectToRegionPoints(MapObject* object, const DRect& rect, const CoordSysRec* cs);
// The spatial conditions of a WHERE clause written in the table's dialect.
Flag16 SrvRewriteSpatialWhere(std::string* display, SrvConnection* connection, ServerTableLink* link,
                              std::string* where, const char* firstReference);
Flag16 SqlIsObjectOperator(const char* token);
Flag16 SqlNamesObjectColumn(const char* text);
