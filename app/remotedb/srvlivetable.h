#pragma once
// Tables read live from a server: the rows stay on the server and are read
// by their key as they are asked for; the table's definition file names the
// query, the connect string (without its secrets) and the driver.
#include <string>

#include "core/types.h"

struct SrvConnection;

struct ServerRegisterRequest {
    std::string query;
    std::string connect;  // with a live connection, its own (without secrets)
    std::string toolkit;
    SrvConnection* live = nullptr;
    int cache = 1;
    int mbrSearch = 1;
};

// Register Table ... Type ODBC: describes the query's result on the server
// and writes the definition file that opens it as a live table.
Flag16 ServerRegisterTable(const char* definitionPath, const ServerRegisterRequest& request);

struct BaseTableRec;
// Server Refresh of a live table: the numbering of its rows is read again.
Flag16 ServerTableResync(BaseTableRec* base);

// At start: the server table type is read through the live driver, which also
// sends the edits of every table linked to a server (a linked copy too).
void ServerLiveTablesStart();
