#pragma once
// Connections to database servers as the rest of the program sees them: the
// open connections, their owners (schemas) and tables, and the record of the
// last server table chosen.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

struct SrvConnection;  // one open connection, owned by the server layer

struct SrvDataSource {
    SrvConnection* connection = nullptr;
    std::string label;
    std::string connectText;   // up to 1,024 characters
    std::string databaseText;  // up to 512
    std::string driverName;    // up to 31
};

struct SrvOwner {
    std::string name;  // up to 128 characters
    bool isDefault = false;
};

constexpr int kSrvLabelSize = 140;
constexpr int kSrvConnectSize = 1024;
constexpr int kSrvDatabaseSize = 512;
constexpr int kSrvDriverSize = 32;
constexpr int kSrvNameSize = 129;

// The chosen connection, owner and table; kept for the whole run so the last
// choice is offered again.
struct OpenServerTableRec {
    SrvConnection* connection;
    char label[kSrvLabelSize];
    char connectText[kSrvConnectSize];
    char databaseText[kSrvDatabaseSize];
    char driverName[kSrvDriverSize];
    char owner[kSrvNameSize];
    char table[kSrvNameSize];
};
OpenServerTableRec* SrvOpenTableRecord();
// The record copied in as the one kept, and the kept one copied out.
void SrvConnectionSave(const OpenServerTableRec& record);
void SrvConnectionRestore(OpenServerTableRec* record);

// Each of these leaves an empty list when nothing can be listed.
Flag16 SrvListDataSources(std::vector<SrvDataSource>* out);
Flag16 SrvListOwners(SrvConnection* connection, std::vector<SrvOwner>* out);
Flag16 SrvListTables(SrvConnection* connection, const char* owner, std::int32_t listing, std::int32_t option,
                     std::vector<std::string>* out);
Flag16 SrvConnIsKnownKind(SrvConnection* connection);
Flag16 SrvConnIsSpatial(SrvConnection* connection);
// Whether the server has a table of that name; reports nothing.
Flag16 SrvTableExistsQuiet(SrvConnection* connection, const char* owner, const char* table);
// The spatial extension's own tables on SQL Server: a name whose text after
// its first '#' reads as number, character, number, or has four '#' parts.
Flag16 SrvTableNameIsHidden(const char* name);
