#pragma once
// The window conditions of the server dialects that keep their geometry in
// a column of their own: the spatial extension on Informix and DB2, the
// Informix INSIDE and BOX functions, Autometric SQS and Oracle Spatial. The
// corner texts are numbers the program wrote, never user text.
#include <cstddef>
#include <string>

#include "core/types.h"

struct CoordSysRec;
struct SrvCatalogEntry;
struct SrvSearchRecord;
struct ServerTableLink;
struct SrvConnection;
struct MapObject;

struct SrvWindowTexts {
    const char* xMin;
    const char* yMin;
    const char* xMax;
    const char* yMax;
};

void SqlCondQvInformix(const char* alias, const SrvWindowTexts& w, std::string* out);
void SrvInsideBoxFilterText(const SrvCatalogEntry* entry, const char* alias, const char* quote,
                            const SrvWindowTexts& w, std::string* out, std::size_t room, int parameters);
// The Autometric SQS form of a search object, appended to the text: a ring
// or line of at most 650 points that fits the room as its polygon (Y first,
// the closing point left out), anything else as its rectangle.
void SqsSearchObjectText(const MapObject* object, std::string* text, std::size_t room, const CoordSysRec* cs);
// Autometric SQS: a search object of one section goes as its polygon (Y
// first); a larger one, or none, as the window's rectangle. Room is what the
// WHERE clause has left.
void SqlCondSqs(const SrvCatalogEntry* entry, const char* alias, const char* quote, const MapObject* search,
                const SrvWindowTexts& w, std::size_t room, std::string* out);
void SrvIusFilterText(const SrvCatalogEntry* entry, const char* alias, const char* quote,
                      const SrvWindowTexts& w, std::string* out);
void SrvDb2FilterText(const SrvCatalogEntry* entry, const char* alias, const char* quote,
                      const SrvWindowTexts& w, std::string* out, std::string* areaText);
// SQL Server with the extension. While the statement goes through the query
// procedure anyway, or the table has no search function, the box form (which
// sends it through the procedure); else the condition on the search
// function's id column, with the search object (or the window's box) as the
// link's search blob, bound when the statement runs.
void SqlCondQvSqlServer(SrvConnection* connection, ServerTableLink* link, SrvCatalogEntry* entry,
                        const char* alias, const MapObject* search, const SrvWindowTexts& w,
                        std::string* out);
// The table's search function of one type ('p' or 's') from fn_qv_udfs into
// the entry; 0, with the errors cleared, when the server has none.
Flag16 SrvQvFindSearchFunction(char type, SrvCatalogEntry* entry, SrvConnection* connection);
// The search function in the FROM list, once, when a condition uses it.
Flag16 SqlFromAddSearchFunction(const SrvConnection* connection, std::string* from,
                                const std::string& condition, const SrvCatalogEntry* entry);
// Whether a window of that size in the table's units spans more tiles than
// the table's index may be asked for; the rows are then sifted here.
bool SrvOracleTooManyTiles(const SrvCatalogEntry* entry, double width, double height);
// Width and height are the window's, in the table's units; the version is
// the server's release text.
void SrvOracleFilterText(const SrvCatalogEntry* entry, SrvSearchRecord* search, const char* alias,
                         double width, double height, const SrvWindowTexts& w, const char* quote,
                         std::string* out, const char* version);

// The condition of a table whose geometry sits in a column of the server's
// own type against a search object bound as a parameter ("?"), by operator
// code (1 intersects, 2 within, 3 outside; other codes write nothing):
// the spatial extension on Informix (kinds 5 and 11) and DB2 (12), and
// Oracle Spatial (13, quote the connection's identifier quote). A DB2 table
// searched through its r-tree gets its area text.
void SrvBoundSearchFilterText(const SrvCatalogEntry* entry, const char* alias, const char* quote, int code,
                              std::string* out, std::string* areaText);

struct SrvConnection;
// The r-tree index table of a DB2 table of the extension, found through its
// one key column; nothing is set when the server has none.
void SrvDb2LoadRtreeIndex(SrvConnection* connection, SrvCatalogEntry* entry);
// The r-tree's table function in the FROM list (once), and its join on the
// key in front of the WHERE clause; nothing while the r-tree is not usable.
void SrvDb2AddRtreeTable(const SrvConnection* connection, const SrvCatalogEntry* entry,
                         const std::string& areaText, std::string* from);
void SrvDb2AddRtreeJoin(const SrvConnection* connection, const SrvCatalogEntry* entry, std::string* where);
