#pragma once
// The record of one server table's query, shared with the table engine's
// server driver: the statement sent to the server, its select items with the
// geometry items last, the table's key columns and map-catalogue row, the
// search that limits it; and the small tests made on a link.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "platform/srv/srvabi.h"

struct MapObject;
struct SdoBuffers;
struct SrvCatalogEntry;

struct SrvSearchRecord {
    std::int16_t rewritten;   // a spatial condition of the WHERE clause became server SQL
    std::int16_t editResult;  // result of the select-list edit of the spatial type
    std::int16_t refine;      // each fetched object is tested against `object` as well
    MapObject* object;        // the search object; owned unless borrowed
    CoordSysRec* objectCoordSys;
    std::int16_t borrowed;
};

// The key columns of the linked table and the condition that picks one row.
struct SrvLinkKeys {
    std::vector<std::string> columns;
    std::string condition;
};

// A cell of a fetched row that its column cannot hold as the server gave
// it: a text cut to the column's width, or a number outside the column's
// range (or not finite), whose cell is left empty.
enum : int { kSrvCellCut = 1, kSrvCellUnfit = 2 };
struct SrvCellNote {
    std::int32_t column = 0;  // 1-based result column
    int kind = 0;
    std::string value;  // the number as the server gave it; for a cut text the width kept
};

struct ServerTableLink {
    SrvConnection* connection = nullptr;  // not owned
    SrvTableName* tableName = nullptr;    // the first table of the FROM list; owned
    std::string sqlText;                  // what the server runs
    void* searchBlob = nullptr;           // the search geometry in the extension's binary form
    std::uint32_t searchBlobLength = 0;
    std::string searchText;                // a search geometry kept in the table's metadata
    SdoBuffers* oracleSearch = nullptr;    // that geometry as Oracle's arrays (Oracle Spatial); owned
    std::vector<std::string> columns;      // the select items in their final order
    std::int16_t geometryColumnCount = 0;  // trailing items that carry geometry and style
    std::int16_t addedKeyColumns = 0;
    std::int16_t styleColumn = 0;
    std::int16_t ordinatePairs = 0;
    std::int16_t columnSpecialKind = 0;
    std::int16_t tableInfoLoaded = 0;
    SrvLinkKeys* keyInfo = nullptr;           // owned
    SrvCatalogEntry* catalogEntry = nullptr;  // owned unless the entry says borrowed
    SrvSearchRecord* search = nullptr;        // owned unless it says borrowed
    std::int16_t prepareState = 0;  // 0 run; 1 prepare; 2 prepared, search bound; 3 search written in
    std::int16_t hasAggregate = 0;
    MapObject* cursorSearchObject = nullptr;  // set by the table engine; not owned
    MapObject* searchObject = nullptr;        // made from searchText; owned
    std::int16_t viaSpatialQuery = 0;
    std::int16_t objectUnreadable = 0;   // the last row's geometry was there but could not be read
    std::string searchAreaText;          // the search area a DB2 condition wrote, for its r-tree
    std::vector<SrvCellNote> cellNotes;  // the last fetched row's cells its columns could not hold
};

// A link with nothing in it; freeing resets it first.
ServerTableLink* SrvLinkNew(SrvConnection* connection);
void SrvLinkFree(ServerTableLink* link);
std::int16_t SrvLinkColumnCount(const ServerTableLink* link);
const SrvCatalogEntry* SrvLinkCatalogEntry(const ServerTableLink* link);

// -1 unless the link has exactly one key column; else the 0-based result
// column of that name.
std::int16_t SrvFindKeyColumn(SrvConnection* connection, SrvStatement* statement,
                              const ServerTableLink* link);
Flag16 SrvIsQvSqlServer(const SrvConnection* connection);
Flag16 SrvIsStratavaultOracle(SrvConnection* connection);
// The set-up's test for the spatial extension on SQL Server.
Flag16 SrvDetectQvSqlServer(SrvConnection* connection);
Flag16 SrvHasSpatialQueryProc(SrvConnection* connection);
Flag16 SrvObjectKindAllowed(const SrvCatalogEntry* entry, const MapObject* object);
Flag16 SrvObjectKindAllowedSqs(const SrvCatalogEntry* entry, const MapObject* object);
struct ColumnDesc;
// On SQL Server with the extension: whether the link's one key column is an
// identity column (asked on the second connection); it is then read-only.
Flag16 SrvColumnIsIdentity(SrvConnection* connection, ServerTableLink* link, std::int32_t count,
                           ColumnDesc* columns);
