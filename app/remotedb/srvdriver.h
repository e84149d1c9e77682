#pragma once
// The server-driver libraries: loading them from the program's library
// folder at the first server use, the list of loaded drivers, and the thin
// wrappers through which every call reaches a driver (a failure queues the
// connection's message and texts).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/types.h"
#include "platform/srv/srvabi.h"

struct ServerTableLink;

Flag16 LoadServerDrivers();
// Loads one driver library by its full path; 1 loaded.
Flag16 LoadServerDriver(const char* path);
// Loads the drivers once, on the first call; whether a session exists.
Flag16 ServerDriversAvailable();
const SrvEntryTable* SrvDriverEntries(const char* driverName);
Flag16 SrvDriverLoaded(const char* driverName);
// The character set of the driver's servers (SrvDriverRec); empty when it names none.
void SrvDriverCharset(const char* driverName, char* out, std::size_t size);
int SrvDriverCount();
Flag16 SrvDriverNameAt(int index, char* buffer, std::size_t size);
// The data sources a driver offers (its SrvSources text); 0 after 958 or 959.
Flag16 SrvDriverInfoText(const char* driverName, char* buffer, std::int32_t size);
// At program end: the session freed, every driver unloaded.
void SrvShutdown();

// The connection's error queued (severity 4, its code and two texts).
void SrvReportConnError(SrvConnection* connection);

// Texts between the program and a server: the program's are in the system
// character set, the server's in the one its driver names (none: the same).
std::string SrvTextToServer(const SrvConnection* connection, const char* text);
std::string SrvTextFromServer(const SrvConnection* connection, const char* text);
// The same in place, within size bytes (the zero included).
void SrvTextFromServerInPlace(const SrvConnection* connection, char* text, std::size_t size);
// The texts of a fetched row (its character columns) as the program's.
void SrvRowFromServer(const SrvConnection* connection, SrvStatement* statement);
// A result column's name, or with alias set its alias (the name when it has
// none), as the program's text; no error is queued.
std::string SrvColumnNameText(SrvConnection* connection, SrvStatement* statement, std::int32_t column,
                              int alias);

Flag16 SrvCallBeginTransaction(SrvConnection* connection);
Flag16 SrvCallCommit(SrvConnection* connection);
Flag16 SrvCallRollback(SrvConnection* connection);
// Fills the column's program fields, then binds it; the bound flag after success.
Flag16 SrvCallBindColumn(SrvConnection* connection, SrvStatement* statement, std::int32_t column,
                         void* destination, std::int16_t destIndex, void* status, std::int16_t statusIndex);
const char* SrvCallColumnName(SrvConnection* connection, SrvStatement* statement, std::int32_t column);
const char* SrvCallColumnAlias(SrvConnection* connection, SrvStatement* statement, std::int32_t column);
std::int32_t SrvCallColumnPrecision(SrvConnection* connection, SrvStatement* statement, std::int32_t column);
std::int32_t SrvCallColumnScale(SrvConnection* connection, SrvStatement* statement, std::int32_t column);
std::int32_t SrvCallColumnWidth(SrvConnection* connection, SrvStatement* statement, std::int32_t column);
std::int32_t SrvCallNumColumns(SrvConnection* connection, SrvStatement* statement);
// The type code; a decimal of more than 18 digits counts as a float.
std::uint8_t SrvCallColumnType(SrvConnection* connection, SrvStatement* statement, std::int32_t column);
Flag16 SrvCallClose(SrvConnection* connection, SrvStatement* statement);
Flag16 SrvCallBindParm(SrvConnection* connection, SrvStatement* statement, SrvBoundColumn* parameter,
                       std::int16_t number);
Flag16 SrvCallExecutePrep(SrvConnection* connection, SrvStatement* statement);
// The key columns of a table (SrvTableInfo), the names in and out converted.
Flag16 SrvCallTableInfo(SrvConnection* connection, SrvTableName* name, const char* owner, const char* table,
                        char* keyBuffer, SrvKeyInfo* keys);
Flag16 SrvIterOwners(SrvConnection* connection, std::int16_t operation, SrvIterState* state, char* owner);
Flag16 SrvIterTables(SrvConnection* connection, std::int16_t operation, SrvTableName* search,
                     SrvIterState* state, SrvTableRecord* record);
// The column listing of a linked table: a table of the map catalogue lists
// its ordinary columns and then the object column.
Flag16 SrvIterColumns(SrvConnection* connection, ServerTableLink* link, std::int16_t operation,
                      SrvTableName* name, SrvIterState* state, SrvColumnRecord* record);
