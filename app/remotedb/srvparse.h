#pragma once
// The query of a server table parsed into its link: the statement the server
// runs (geometry items last, the spatial condition in the server's dialect)
// and the display statement (the select list as the user wrote it).
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/srv/srvabi.h"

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
// The tables and joins a dialect's spatial search needs in the FROM list and
// the WHERE clause: DB2's r-tree (not while only parsing) and SQL Server's
// search function.
Flag16 SrvLinkAddServerJoins(SrvConnection* connection, ServerTableLink* link, std::string* from,
                             std::string* where, int parseOnly);
// The spatial conditions of a WHERE clause written in the table's dialect.
Flag16 SrvRewriteSpatialWhere(std::string* display, SrvConnection* connection, ServerTableLink* link,
                              std::string* where, const char* firstReference);
Flag16 SqlIsObjectOperator(const char* token);
Flag16 SqlNamesObjectColumn(const char* text);
