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
Flag16 SrvLinkBuildSelect(std::string* out, const std::string& select, const std::string& from,
                          const std::string& where, const std::string& tail, int wrap);
// The spatial conditions of a WHERE clause written in the table's dialect.
Flag16 SrvRewriteSpatialWhere(std::string* display, SrvConnection* connection, ServerTableLink* link,
                              std::string* where, const char* firstReference);
Flag16 SqlIsObjectOperator(const char* token);
Flag16 SqlNamesObjectColumn(const char* text);
