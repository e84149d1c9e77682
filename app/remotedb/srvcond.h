#pragma once
// The window conditions of the server dialects that keep their geometry in
// a column of their own: the spatial extension on Informix and DB2, the
// Informix INSIDE and BOX functions, Autometric SQS and Oracle Spatial. The
// corner texts are numbers the program wrote, never user text.
#include <string>

struct SrvCatalogEntry;
struct SrvSearchRecord;

struct SrvWindowTexts {
    const char* xMin;
    const char* yMin;
    const char* xMax;
    const char* yMax;
};

void SqlCondQvInformix(const char* alias, const SrvWindowTexts& w, std::string* out);
void SrvInsideBoxFilterText(const SrvCatalogEntry* entry, const char* alias, const SrvWindowTexts& w,
                            std::string* out, std::size_t room, int parameters);
void SqlCondSqs(const SrvCatalogEntry* entry, const char* alias, const SrvWindowTexts& w, std::string* out);
void SrvIusFilterText(const SrvCatalogEntry* entry, const char* alias, const SrvWindowTexts& w,
                      std::string* out);
void SrvDb2FilterText(const SrvCatalogEntry* entry, const char* alias, const SrvWindowTexts& w,
                      std::string* out, std::string* areaText);
// SQL Server with the extension: the box form, which the statement must send
// through the extension's query procedure.
void SqlCondQvSqlServer(const SrvCatalogEntry* entry, const char* alias, const char* quote,
                        const SrvWindowTexts& w, std::string* out);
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
void SrvDb2AddRtreeTable(const SrvCatalogEntry* entry, const std::string& areaText, std::string* from);
void SrvDb2AddRtreeJoin(const SrvConnection* connection, const SrvCatalogEntry* entry, std::string* where);
