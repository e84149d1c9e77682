#pragma once
// Tables made on a server: the CREATE TABLE text by the server's kind, the
// unique index of the key column and the spatial index of the object
// column; a half-made table is dropped again.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/srv/srvabi.h"

struct CoordSysRec;

// The column kinds beside the value types: the key, the object and the
// per-row style column.
enum : std::uint8_t { kSrvColumnKey = 18, kSrvColumnObject = 13, kSrvColumnStyle = 19 };

struct SrvColumnDef {
    std::string name;
    std::uint8_t type =
        0;  // 1 char, 2 decimal, 3 integer, 4 smallint, 5 date, 6 logical, 8 float, or a kind above
    std::uint8_t width = 0;
    std::uint8_t decimals = 0;
};

// SQL Server with the spatial extension: the create statement with its
// identity key, object and style columns.
bool SrvQvCreateTableText(const SrvConnection* connection, const char* table,
                          const std::vector<SrvColumnDef>& columns, std::string* out);
// Its geometry column registered with the extension undone, and the table
// dropped with its r-tree and registration (key and geometry given).
Flag16 SrvQvDespatializeColumn(const char* table, const char* geometry, const char* key,
                               SrvConnection* connection);
Flag16 SrvQvDropTable(const char* table, const char* geometry, const char* key, SrvConnection* connection);
// The statements for the server's kind; false when it cannot make tables.
bool SrvCreateTableSql(const SrvConnection* connection, const char* table,
                       const std::vector<SrvColumnDef>& columns, std::string* out);
Flag16 SrvCreateTableByKind(SrvConnection* connection, const char* table,
                            const std::vector<SrvColumnDef>& columns);
Flag16 SrvCreateKeyIndex(SrvConnection* connection, const char* table, const char* keyColumn);
Flag16 SrvCreateSpatialTable(SrvConnection* connection, const char* table, const char* geometryColumn,
                             const char* keyColumn, const CoordSysRec* coordSys);
Flag16 SrvDropTable(const char* table, SrvConnection* connection);
// The table, its key index and (with `spatial`) what makes its object column
// searchable; message 1940 when it exists already.
Flag16 SrvCreateTable(SrvConnection* connection, const char* table, const std::vector<SrvColumnDef>& columns,
                      const CoordSysRec* coordSys, int spatial);
// The table's name as the create statement wrote it, for the statements that follow.
std::string SrvCreatedTableRef(const SrvConnection* connection, const char* table);
// Whether tables can be made on the server (a kind whose statements are known).
Flag16 SrvCanCreateTables(SrvConnection* connection);
// Whether the server numbers the key column of a new table itself.
bool SrvCreatedKeyIsNumbered(const SrvConnection* connection);
