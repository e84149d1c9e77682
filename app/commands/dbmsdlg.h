#pragma once
// The database commands: connecting to a data source with a login, choosing
// a server table, building its query (columns, conditions or SQL text) and
// opening it linked or live; disconnecting, refreshing and unlinking.
#include <cstdint>
#include <string>

#include "core/types.h"

struct CoordSysRec;
struct CurrentStylesRec;
struct OpenServerTableRec;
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

Flag16 DbmsConnectCommand();                    // connect: the driver, the data source and its login
Flag16 DbmsDisconnectCommand();                 // disconnect the chosen connections
Flag16 DbmsOpenTableCommand();                  // File > Open Server Table
Flag16 DbmsTableStatementCommand(int command);  // Server Refresh or Unlink of linked tables
// What becomes of a linked server table's edits as it closes: 1 send, 2
// keep in its own file, 3 discard, 4 cancel (offered with allowCancel only).
int DbmsSaveChoiceDialog(const char* alias, int allowCancel);
Flag16 DbmsSaveCopyCommand();  // a copy of an open table made on a server

// " Type ODBC Connection n Table "name"" after the statement text: the
// server table the chooser named.
std::string DbmsAppendTypeOdbcClause(const std::string& text, const OpenServerTableRec& choice);
// The table file of a server copy; 1 with the path.
Flag16 DbmsSaveCopyPathDialog(std::string* pathOut, const OpenServerTableRec& choice);

// The table chooser over the open connections (the file dialog's server
// mode); listOption 8 offers tables without a row of the map catalogue, 2
// those with one. 1 with the choice filled.
Flag16 DbmsChooseServerTable(std::int32_t listOption, OpenServerTableRec* chosen);

// Server n Create Map For table Type word [code] (x, y) CoordSys ... ObjectType
// Point Symbol (...) [Style Type 1 Column c] MapBounds ...; bounds mode 1 the
// data, 2 the coordinate system, 3 the four values.
std::string DbmsMakeMappableStatement(std::int32_t connection, const char* table, const char* typeWord,
                                      const char* codeColumn, const char* xColumn, const char* yColumn,
                                      const CoordSysRec* coordSys, int boundsMode, const double* bounds,
                                      const SymbolStyle& symbol, const char* styleColumn);
// Server n Set Map table with the clauses of the catalogue's object kinds (class mask 1, 2, 4 or 8).
std::string DbmsTableStyleStatement(std::int32_t connection, const char* table, std::uint32_t classMask,
                                    const CurrentStylesRec& styles);
Flag16 DbmsMakeMappableCommand();  // make server tables mappable, one after another
Flag16 DbmsTableStyleCommand();    // change the styles recorded for a mappable server table
