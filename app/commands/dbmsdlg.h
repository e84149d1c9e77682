#pragma once
// The database commands: connecting to a data source with a login, choosing
// a server table, building its query (columns, conditions or SQL text) and
// opening it linked or live; disconnecting, refreshing and unlinking.
#include <cstdint>
#include <string>

#include "commands/tablestruct.h"
#include "core/types.h"

struct CoordSysRec;
struct CurrentStylesRec;
struct OpenServerTableRec;
struct SrvConnection;
struct SymbolStyle;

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

Flag16 CmdServerConnect125();    // connect: the driver, the data source and its login
Flag16 CmdServerDialog124();     // disconnect the chosen connections
Flag16 DbmsOpenTableCommand();   // File > Open Server Table
Flag16 CmdServerStatement416();  // Server Refresh of the chosen linked tables
Flag16 CmdServerStatement417();  // Unlink of the chosen linked tables
// The connect step for a driver of the ODBC kind: its login, then the
// connection (which the work state takes); none after a reported failure or
// a cancelled login.
SrvConnection* SrvConnectDriver(const char* driver);
struct SrvLoginRecord;
// The login dialog of a connect the Oracle driver refused; 1 when confirmed
// (the record then holds the connect string the login made). Installed as
// the remote-database layer's login.
Flag16 SrvLoginDialog(SrvLoginRecord* login);
void SrvLoginDialogInstall(int install);
// The server table chooser's remembered connection record made from a
// connection just opened (SrvConnectionSave).
void SrvConnectionRemember(SrvConnection* connection);
// What becomes of a linked server table's edits as it closes: 1 send, 2
// keep in its own file, 3 discard, 4 cancel (offered with allowCancel only).
int DbmsSaveChoiceDialog(const char* alias, int allowCancel);
Flag16 DbmsSaveCopyCommand();  // a copy of an open table made on a server
// The same for a table chosen already; `clauses` (a CoordSys clause) end the statement.
Flag16 DbmsSaveCopyOf(const std::string& alias, const std::string& clauses);

// " Type ODBC Connection n Table "name"" after the statement text: the
// server table the chooser named.
std::string SrvAppendTypeOdbcClause(const std::string& text, const OpenServerTableRec& choice);
// The table file of a server copy; 1 with the path.
Flag16 SrvSaveCopyPathDialog(std::string* pathOut, const OpenServerTableRec& choice);

// The table chooser over the open connections (the file dialog's server
// mode); listOption 8 offers tables without a row of the map catalogue, 2
// those with one. 1 with the choice filled.
Flag16 DbmsChooseServerTable(std::int32_t listOption, OpenServerTableRec* chosen);

// How a server table's rows carry their objects: the spatial kinds a table
// can be made mappable with, each with the word of the Create Map statement,
// the columns it needs, the object types it holds (1 points, 2 lines, 4
// regions, 8 all mixed), whether an existing table can take it, which columns
// can hold its geometry, and whether a new table can get it.
struct DbmsSpatialKind {
    int key;
    MessageId name;
    MessageId typeWord;
    bool needsGeometry;
    bool needsXY;
    std::uint8_t objectTypes;
    Flag16 (*tableTest)(SrvConnection* connection, const char* table);  // null: every table
    // Whether the column is offered and whether it is preselected; null: all offered.
    void (*columnFilter)(std::uint8_t type, const char* name, std::int16_t* show, std::int16_t* select);
    int newTable;  // 0 never, 1 always, 2 when newTableTest answers 1
    Flag16 (*newTableTest)(const SrvConnection* connection);
    const char* defaultColumn;
    int georesultKind;  // the geometry column list holds the geocoding results of this special kind
};
const DbmsSpatialKind* SrvSpatialKindByKey(int key);
// With a table, the kind's table test; without one, whether a new table can get it.
Flag16 SrvSpatialKindUsable(int key, const char* table, SrvConnection* connection);
// 8 for all object types, 4 regions, 2 lines, else 1, by the text of the object type list.
std::int32_t SrvObjectTypeCode(const char* text);

// Server n Create Map For table Type word [column] [(x, y)] [CoordSys ...]
// [MapBounds ...] ObjectType ... with the styles of the object types [Style
// Type 1 Column c]; bounds mode 1 the data, 2 the coordinate system, 3 the
// four values. Empty when a needed column is not given.
std::string SrvMakeMappableText(std::int32_t connection, const char* table, const DbmsSpatialKind& kind,
                                const char* geometryColumn, const char* xColumn, const char* yColumn,
                                const CoordSysRec* coordSys, int boundsMode, const double* bounds,
                                std::int32_t objectTypes, const CurrentStylesRec& styles,
                                const char* styleColumn);
// Server n Set Map table with the clauses of the catalogue's object kinds (class mask 1, 2, 4 or 8).
std::string SrvTableStyleText(std::int32_t connection, const char* table, std::uint32_t classMask,
                              const CurrentStylesRec& styles);
// The X and Y column rules of the point kinds: offered (numeric, or float
// only) and preselected (a name that reads like the axis).
void SrvXColumnChoice(std::uint8_t type, const char* name, int floatOnly, std::int16_t* show,
                      std::int16_t* select);
void SrvYColumnChoice(std::uint8_t type, const char* name, int floatOnly, std::int16_t* show,
                      std::int16_t* select);
Flag16 CmdServerMakeMappable();  // make server tables mappable, one after another
Flag16 CmdServerTableStyle();    // change the styles recorded for a mappable server table

const DbmsSpatialKind* DbmsSpatialKindList(int* count);

// A typed table file path checked and completed (".TAB" added, the folder
// checked, a file that exists replaced only when the user agrees); 1 when it may be made.
Flag16 ResolveTablePath(std::string* path);
// The table file first offered for a server table: its name in the folder of server tables.
std::string SrvDefaultTablePath(const OpenServerTableRec& choice);
// The chooser naming a new table on a server that can make tables.
Flag16 DbmsChooseNewServerTable(MessageId title, const char* proposed, OpenServerTableRec* chosen);
// The whole server table opened into the table file, linked (toolkit) or live, without a view.
Flag16 DbmsOpenServerTableFile(const OpenServerTableRec& choice, const std::string& path, bool toolkit,
                               bool cache);

// Server n Create Table "table" (columns) [KeyColumn k] [ObjectColumn o] [CoordSys ...].
std::string SrvCreateTableText(const char* keyColumn, const ColumnList& columns, std::int32_t connection,
                               const char* table, const char* objectColumn, const CoordSysRec* coordSys);
// The new server table's sheet (table file and key, spatial kind, styles)
// and its statements: Create Table, Create Map when mappable, then the table
// opened. pathOut receives the table file; 0 when cancelled or failed.
Flag16 SrvNewTableDialog(std::string* pathOut, const OpenServerTableRec& choice, const ColumnList& columns,
                         int mappable, const CoordSysRec* coordSys);
// Table > Server > New Server Table: the columns, the server table's name, then the sheet.
Flag16 DbmsNewServerTableCommand();
// New Table's save step when its server entry was chosen: a connection (made
// when there is none), the server table's name, then the sheet; alias (may be
// null) receives the opened table's name.
Flag16 NewServerTableFromColumns(const ColumnList& columns, int mappable, const CoordSysRec* coordSys,
                                 std::string* alias);
// The table name a table file is opened under.
std::string DbmsAliasOfTablePath(const std::string& path);
// An open connection picked from the list of connections (one may be opened from it); null when cancelled.
SrvConnection* SrvPickConnectionDialog();
