#pragma once
// The binary interface between the program and its server-driver libraries:
// the records both sides read and write, and the 32 entry points every driver
// exports by name. Fields keep the documented order; pointers and handles are
// at native width. A driver writes only the fields its comments give it.
#include <cstdint>

extern "C" {

struct SrvDriverRec;
struct SrvConnection;
struct SrvStatement;

// Message numbers a driver leaves in a connection's error code. The program's
// resource library holds their texts (^0 and ^1 are the two error texts).
enum : std::int16_t {
    kSrvCodeNone = 0,
    kSrvCodeNoMoreRows = 100,
    kSrvCodeServerError = 27001,     // the server or its ODBC driver refused: ^0 state and text, ^1 the call
    kSrvCodeNoDriverMemory = 27002,  // the driver ran out of memory
    kSrvCodeNotConnected = 27003,    // a call on a connection that is not connected
    kSrvCodeBadRequest = 27004,      // an argument the driver cannot use (^0 names it)
    kSrvCodeUserBreak = 1255,        // the program writes it after Esc
    kSrvCodeLoginCancelled = 1333    // the program writes it after a cancelled login
};

// Column type codes of results, descriptions and parameters.
enum : std::uint8_t {
    kSrvTypeChar = 1,
    kSrvTypeDecimal = 2,
    kSrvTypeInteger = 3,
    kSrvTypeSmallInt = 4,
    kSrvTypeDate = 5,
    kSrvTypeLogical = 6,
    kSrvTypeFloat = 8,
    kSrvTypeObject = 13,
    kSrvTypeChar2 = 16,
    kSrvTypeBinary = 17,
    kSrvTypeServerObject = 90
};

// Fetch directions; 0 and above is a row number.
enum : std::int32_t { kSrvFetchNext = -1, kSrvFetchPrev = -2, kSrvFetchFirst = -3, kSrvFetchLast = -4 };
// Operations of the iterating entries.
enum : std::int16_t { kSrvIterBegin = 1, kSrvIterNext = 2, kSrvIterEnd = 3 };

// One result column (or a parameter). The driver allocates the array of a
// statement at execute and frees it at close; P marks what the program writes.
struct SrvBoundColumn {
    std::int16_t reserved[3];
    std::int16_t bound;        // P: 1 after SrvBindColumn succeeded
    void* destination;         // P: array of the program's value cells, or null
    std::int16_t destIndex;    // P
    void* status;              // P: array of status cells, or null
    std::int16_t statusIndex;  // P
    std::int32_t length;       // length of the fetched value; -1 NULL, -2 cut short once
    std::uint8_t destType;     // P: type of the destination cell
    std::uint8_t typeCode;     // column type code
    std::int32_t bufferSize;   // bytes of the value buffer
    void* buffer;              // character and date values as texts, numbers as one double
};

// An Oracle geometry as a driver hands it over (type code 90): a geometry
// type, an optional point, element triples (1-based ordinate offset, element
// type, interpretation) and the ordinates. The arrays belong to whoever
// filled the record.
struct SrvSdoGeometry {
    std::int32_t dims;   // ordinates per point
    std::int32_t gtype;  // below 8 the old one-digit form, else dims * 1000 + type
    std::int32_t srid;
    std::int32_t unused;
    double pointX, pointY;
    std::int32_t elemCount;  // integers in elemInfo, three per element
    std::int32_t* elemInfo;
    std::int32_t ordCount;
    double* ordinates;
};

// A table reference split into its parts.
struct SrvTableName {
    char qualifier[513];
    char owner[129];
    char table[129];
    char alias[129];
    std::int16_t tableKind;  // only in the search record of a table listing
    char text[781];          // the reference as written, or the qualified name built for the driver
};

// The record of a table listing: two words, then the name parts.
struct SrvTableRecord {
    std::int32_t word0;
    std::int32_t word1;
    char qualifier[513];
    char owner[129];
    char table[129];
};

// The record of a column listing.
struct SrvColumnRecord {
    char name[129];
    std::uint8_t typeCode;
    std::int16_t specialKind;  // 0 ordinary; 9, 10 geocoding results; 11, 12 left out of "*"
};

// The state of a listing: the first word is the driver's; in a column
// listing the other two are the program's.
struct SrvIterState {
    void* driver;
    std::int32_t spatial;
    std::int32_t extraColumn;
};

// Key columns of a table (SrvTableInfo): room for this many entries of
// kSrvKeyEntrySize bytes each, an entry beginning with the column's name.
constexpr int kSrvKeyEntries = 10;
constexpr int kSrvKeyEntrySize = 132;
// The key record of a linked table; the driver sets the count.
struct SrvKeyInfo {
    std::int16_t count;
    void* entries;    // count entries of kSrvKeyEntrySize bytes
    void* condition;  // the key condition text, built by the program
};

using SrvFnConn = std::int16_t (*)(SrvConnection*);
struct SrvEntryTable {
    SrvFnConn beginTransaction;                                                      // 0
    std::int16_t (*bindColumn)(SrvConnection*, SrvStatement*, SrvBoundColumn*);      // 1
    std::int16_t (*close)(SrvConnection*, SrvStatement*, std::int16_t drop);         // 2
    const char* (*columnAlias)(SrvConnection*, SrvStatement*, std::int32_t column);  // 3
    std::int16_t (*columnEditable)(SrvConnection*, SrvStatement*, std::int32_t);     // 4
    const char* (*columnName)(SrvConnection*, SrvStatement*, std::int32_t);          // 5
    std::int32_t (*columnPrecision)(SrvConnection*, SrvStatement*, std::int32_t);    // 6
    std::int32_t (*columnScale)(SrvConnection*, SrvStatement*, std::int32_t);        // 7
    std::uint8_t (*columnType)(SrvConnection*, SrvStatement*, std::int32_t);         // 8
    std::int16_t (*columnValue)(SrvConnection*, SrvStatement*, std::int32_t);        // 9, never called
    std::int32_t (*columnWidth)(SrvConnection*, SrvStatement*, std::int32_t);        // 10
    SrvFnConn commit;                                                                // 11
    std::int16_t (*connect)(SrvConnection*, const char* connectString);              // 12
    std::int16_t (*getConnectOption)(SrvConnection*, std::int32_t, void*);           // 13, never called
    std::int16_t (*setConnectOption)(SrvConnection*, std::int32_t, void*);           // 14, never called
    std::int16_t (*sources)(char* buffer, std::int32_t size);                        // 15
    std::int16_t (*dbError)(SrvConnection*);                                         // 16, never called
    SrvFnConn disconnect;                                                            // 17
    std::int16_t (*execute)(SrvConnection*, SrvStatement*, const char* sql);         // 18
    std::int16_t (*prepare)(SrvConnection*, SrvStatement*, const char* sql);         // 19
    std::int16_t (*bindParm)(SrvConnection*, SrvStatement*, SrvBoundColumn*, std::int16_t number);  // 20
    std::int16_t (*executePrep)(SrvConnection*, SrvStatement*);                                     // 21
    std::int16_t (*fetch)(SrvConnection*, SrvStatement*, SrvBoundColumn*, std::int32_t direction);  // 22
    std::int16_t (*init)(SrvDriverRec*);                                                            // 23
    std::int16_t (*iterateQualifiers)(SrvConnection*, std::int16_t, void*, char*);  // 24, never called
    std::int16_t (*iterateOwners)(SrvConnection*, std::int16_t op, SrvIterState* state, char* owner);  // 25
    std::int16_t (*iterateTables)(SrvConnection*, std::int16_t op, SrvTableName* search, SrvIterState* state,
                                  SrvTableRecord* record);  // 26
    std::int16_t (*iterateColumns)(SrvConnection*, std::int16_t op, SrvTableName* table, SrvIterState* state,
                                   SrvColumnRecord* record);    // 27
    std::int32_t (*numColumns)(SrvConnection*, SrvStatement*);  // 28
    SrvFnConn rollback;                                         // 29
    std::int16_t (*tableInfo)(SrvConnection*, SrvTableName* name, const char* owner, const char* table,
                              char* keyBuffer, SrvKeyInfo* keys);  // 30
    void (*unloadDriver)();                                        // 31
};
constexpr int kSrvEntryCount = 32;
static_assert(sizeof(SrvEntryTable) == kSrvEntryCount * sizeof(void*), "one pointer per entry");

// The names the entries are bound by, in slot order.
inline constexpr const char* kSrvEntryNames[kSrvEntryCount] = {"SrvBeginTransaction",
                                                               "SrvBindColumn",
                                                               "SrvClose",
                                                               "SrvColumnAlias",
                                                               "SrvColumnEditable",
                                                               "SrvColumnName",
                                                               "SrvColumnPrecision",
                                                               "SrvColumnScale",
                                                               "SrvColumnType",
                                                               "SrvColumnValue",
                                                               "SrvColumnWidth",
                                                               "SrvCommit",
                                                               "SrvConnect",
                                                               "SrvGetConnectOption",
                                                               "SrvSetConnectOption",
                                                               "SrvSources",
                                                               "SrvDBError",
                                                               "SrvDisconnect",
                                                               "SrvExecute",
                                                               "SrvPrepare",
                                                               "SrvBindParm",
                                                               "SrvExecutePrep",
                                                               "SrvFetch",
                                                               "SrvInit",
                                                               "SrvIterateQualifiers",
                                                               "SrvIterateOwners",
                                                               "SrvIterateTables",
                                                               "SrvIterateColumns",
                                                               "SrvNumColumns",
                                                               "SrvRollback",
                                                               "SrvTableInfo",
                                                               "SrvUnloadDriver"};

// One loaded driver library. D marks what the driver writes.
struct SrvDriverRec {
    SrvDriverRec* next;
    char name[36];  // D: compared without regard to case when a connection names its driver
    SrvEntryTable* entries;
    void* module;
    std::int16_t errorCode;  // D
    char errorText1[1024];   // D
    char errorText2[1024];   // D
    // D: the character set of the texts the driver's servers take and give
    // (SQL, values, names and messages), by name; empty: the program's own.
    char charset[32];
};

// One open connection. D marks what the driver fills at connect (the error
// fields at any call), P what only the program writes.
struct SrvConnection {
    SrvConnection* next;
    std::int32_t number;                // P
    char connectString[1025];           // P
    char driverName[35];                // P
    const SrvEntryTable* entries;       // P
    void* session;                      // P
    std::int16_t errorCode;             // D
    char errorText1[1024];              // D
    char errorText2[1024];              // D
    std::int16_t qualifierUsage;        // D: 0 names carry no qualifier
    std::int16_t qualifierLocation;     // D: non-zero the qualifier is written first
    std::int16_t ownerUsage;            // D: 0 names carry no owner
    char qualifierSeparator[5];         // D
    char quote[3];                      // D: the identifier quote, empty when the server quotes nothing
    std::int16_t identifierCase;        // D: 1 and 4 upper, 2 lower, 3 case-sensitive
    std::int16_t quotedIdentifierCase;  // D
    char dataSource[129];               // D
    char userName[32];                  // D
    char database[513];                 // D
    char serverKind[130];               // D: the database system's name; the program may rewrite it
    std::int32_t driverMode;            // D
    std::int16_t connected;             // D
    std::int16_t sqsFlag;               // P
    char version[36];                   // D
    void* coordSys;                     // P: the coordinate system last sent to the server
    std::int16_t tableFlagA;            // P
    std::int16_t tableFlagB;            // P
    std::int16_t oracle815;             // P
    std::int16_t catalogPresent;        // P
    std::int16_t catalogRendition;      // P
    std::int16_t catalogRowCount;       // P
    std::int32_t extensionLevel;        // P
    SrvConnection* second;              // P
    std::int16_t isSecond;              // P
    char charset[32];                   // P: its driver's character set (SrvDriverRec)
    void* driverData;                   // D: the driver's own state of the connection
};

// One statement. D marks what the driver fills at execute and prepare.
struct SrvStatement {
    SrvStatement* next;
    std::int32_t number;
    std::int32_t parameterCount;
    std::int32_t columnCount;  // D
    SrvBoundColumn* columns;   // D
    std::int16_t endFlag;
    std::int16_t truncated;  // a geometry value came cut short
    char* targetTable;       // the native table a fetch fills (owned)
    char* targetFile;        // its file, or null (owned)
    SrvConnection* connection;
    void* heldRow;     // a row read ahead of its turn, given by the next fetch (owned)
    void* driverData;  // D: the driver's own state of the statement
};

}  // extern "C"
