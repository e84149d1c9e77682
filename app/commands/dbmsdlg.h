#pragma once
// The database commands: connecting to a data source with a login, choosing
// a server table, building its query (columns, conditions or SQL text) and
// opening it linked or live; disconnecting, refreshing and unlinking.
#include <cstdint>
#include <string>

#include "core/types.h"

// The connect text of an ODBC data source and login: each value braced when
// it holds a character that would end or change the item.
std::string DbmsOdbcConnectText(const char* dataSource, const char* user, const char* password);
// The statements the open dialog runs, built with the one quoting helper.
// Live: Register Table ... Type ODBC on the open connection; linked:
// Server n Link Table ... Into alias File path.
std::string DbmsRegisterStatement(const char* query, std::int32_t connection, const char* driver,
                                  const char* path, const char* alias, int cache);
std::string DbmsLinkStatement(const char* query, std::int32_t connection, const char* alias,
                              const char* path);

Flag16 DbmsConnectCommand();                    // connect: the driver, the data source and its login
Flag16 DbmsDisconnectCommand();                 // disconnect the chosen connections
Flag16 DbmsOpenTableCommand();                  // File > Open Server Table
Flag16 DbmsTableStatementCommand(int command);  // Server Refresh or Unlink of linked tables
