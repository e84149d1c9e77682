#pragma once
// Statements on a connection: numbered records of the session, run directly
// or prepared with "?" parameters, rows fetched into value cells or into a
// new native table, fetched columns converted into value cells, result sets
// described as table columns, and the small probes built on them.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/srv/srvabi.h"

struct ColumnDesc;
struct CoordSysRec;
struct MapObject;
struct ServerSession;
struct ServerTableLink;
struct ValueCell;

// Number -1: a new statement of the connection; else the session's statement of that number (962).
SrvStatement* SrvStatementByNumber(ServerSession* session, SrvConnection* connection, std::int32_t number);
Flag16 SrvCheckStatement(ServerSession* session, SrvStatement* statement);
void SrvStatementFree(ServerSession* session, SrvStatement* statement);
SrvStatement* SrvRunSql(SrvConnection* connection, const char* sql);
SrvStatement* SrvPrepareSql(SrvConnection* connection, const char* sql);
Flag16 SrvCloseStatement(SrvConnection* connection, SrvStatement* statement);
Flag16 SrvStatementEof(SrvConnection* connection, SrvStatement* statement);
// 1 for a row or the end (end flag 1); 0 on failure. A row held back
// (SrvHoldRow) is given by the next forward fetch instead of the driver's.
Flag16 SrvFetchRow(SrvConnection* connection, SrvStatement* statement, std::int32_t direction);
// The values of a statement's current row, copied so that they can be put back.
struct SrvRowValues {
    std::vector<std::int32_t> lengths;
    std::vector<std::vector<unsigned char>> bytes;
};
void SrvRowCopyOut(const SrvStatement* statement, SrvRowValues* row);
void SrvRowCopyIn(SrvStatement* statement, const SrvRowValues& row);
// The current row is given once more by the next forward fetch: a reader
// that had to read one row past what it wanted (the cursor may only go
// forward).
Flag16 SrvHoldRow(SrvStatement* statement);
void SrvDropHeldRow(SrvStatement* statement);
Flag16 SrvColumnToValue(SrvConnection* connection, SrvStatement* statement, ValueCell* cell,
                        std::int32_t column);
std::int32_t SrvBoundColumnLength(SrvConnection* connection, SrvStatement* statement, std::int32_t column);
Flag16 SrvColumnUpdatable(SrvConnection* connection, SrvStatement* statement, std::int32_t column,
                          const char* keyName);
// The result columns as table columns (count without the geometry items).
Flag16 SrvDescribeColumns(SrvStatement* statement, ServerTableLink* link, std::int32_t* count,
                          ColumnDesc** columns, CoordSysRec* coordSys, Flag16* editable, Flag16* mappable);
Flag16 SrvLinkGeometryUpdatable(SrvConnection* connection, ServerTableLink* link, SrvStatement* statement);
struct SrvCellNote;
// A fetched column into a table column: a text longer than the column is cut
// to its width, a number the column cannot hold leaves it empty; either is
// noted when a note is given (else the number is reported).
Flag16 SrvColumnToColumn(SrvConnection* connection, SrvStatement* statement, ColumnDesc* column,
                         std::int32_t index, SrvCellNote* note = nullptr);
// The next row of a link into its row columns and object; the link's
// cellNotes tell of the cells its columns could not hold.
Flag16 SrvFetchKeyRows(SrvStatement* statement, ServerTableLink* link, std::int32_t count, ColumnDesc* rows,
                       MapObject* object, Flag16* end);
// Rows' notes (unreadable objects, cells their columns cannot hold) in one
// warning box, the first ten and how many more: they are no failure of
// what read the rows.
void SrvShowCellNotes(const std::vector<std::string>& notes, const char* table);
// What the user is told of a noted cell: its column, the row's key and the table.
std::string SrvCellNoteText(const SrvCellNote& note, const char* column, const char* key, const char* table);
Flag16 SrvTableExists(SrvConnection* connection, const char* table);
std::int32_t SrvMaxKeyValue(SrvConnection* connection, const char* column, const char* table);
// Bytes as upper-case hexadecimal text (two digits each) and a zero; out may be the input.
void HexEncodeBytes(const unsigned char* in, std::int32_t length, char* out);
// The local table a fetch into a table fills (the statement's target table).
Flag16 SrvCreateResultTable(SrvConnection* connection, SrvStatement* statement);
// Sets the statement's target table (and file); the texts are copied.
Flag16 SrvSetFetchTarget(SrvStatement* statement, const char* table, const char* file);
