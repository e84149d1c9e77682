#pragma once
// The least of the open-table records that the file drivers, row fetch and
// indexes need, until the open-table work brings the full records and the
// registry: BaseTableRec, TableRec, MapPartRec, the pending edit and the
// engine services these Parts call (row counts, edit stamps, acquire and
// release, deferred statements, notifications, the memory-row driver).
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"
#include "tables/tabledriver.h"

struct IndexFile;
struct IndexColumn;
struct TableRec;
struct BaseTableRec;
struct MapPartRec;
struct RowCache;

enum TableKind : std::uint8_t {
    kTableRaster = 0,
    kTableBase = 1,
    kTableJoin = 2,
    kTableQuery = 3,
    kTableFourth = 4,
    kTableLinkJoin = 5
};

using RowLocatorRead = Flag16 (*)(std::int32_t row, std::int32_t* position, void* data);
using RowLocatorWrite = Flag16 (*)(std::int32_t row, std::int32_t position, void* data);

struct MapPartRec {
    std::int16_t storageKind;  // 1 map file + .ID, 2 in memory, 3 bounds only, 4 server
    IntRect extent;
    IntRect bounds;
    std::int32_t counterA, counterB, counterC, counterD;
    CoordSysRec coordsys;
    std::int16_t headerChanged;
    void* storage;               // map-file state, object store or open server scans
    std::uint32_t summaryFlags;  // the map file's summary flags (bits 0..2)
    RowLocatorRead locatorRead;
    RowLocatorWrite locatorWrite;
    void* locatorData;
    FileHandle idFile;  // the .ID handle of storage kind 1
    BaseTableRec* owner;
    RowCache* rowCache;
    std::uint16_t flags;  // 1 delete files when freed, 2 has a .ID file, 4 row-cache part
};

enum : std::uint16_t { kMapPartDeleteFiles = 1, kMapPartHasId = 2, kMapPartRowCache = 4 };

// Pending-edit record kinds in the edit's index.
enum : std::uint8_t {
    kEditWritten = 2,
    kEditDeleted = 3,
    kEditAdded = 4,
    kEditObjectLookup = 11,
    kEditObjectWritten = 12,
    kEditObjectDeleted = 13
};

struct PendingEdit {
    BaseFileRec data;
    ColumnDesc* columns;  // the edit's own column copy
    std::int32_t columnCount;
    IndexFile* index;
    IndexColumn* indexColumn;  // over 5-byte raw keys: sortable row, then the record kind
    IndexKey key;
    std::int32_t recordPos;
    MapPartRec* mapPart;
    std::int32_t recordCount;
    std::uint8_t done;
    std::uint8_t flags;
    std::uint32_t tag;
};

struct JoinStep {
    std::uint8_t kind;  // 20 equal values; 31..33 object relations
    BaseTableRec* a;
    BaseTableRec* b;
    std::int32_t columnA;
    std::int32_t columnB;
    IndexKey found;
    IndexKey search;
    IndexRef refA;  // on A's join column
    IndexRef refB;  // on B's join column
};

struct BaseTableRec {
    FileHandle definition;  // the .TAB file
    std::int32_t useCount;
    MemHandle description;
    char alias[32];
    BaseFileRec file;
    MapPartRec mapPart;
    std::int32_t columnCount;
    ColumnDesc* columns;
    std::int32_t linkCount;
    void* links;  // column links (Add Column), not built here
    TableRec* owner;
    PendingEdit* edit;
    std::int16_t bypassEdit;
    IndexFile* indexFile;
    std::int32_t appendedRows;
    std::uint8_t readOnly;  // 1 data, 2 objects, 3 both, 255 wholly read-only
    std::int16_t editInPlace;
    std::int16_t noUndo;
    std::int32_t version, readEntireVersion, editVersion;  // the three edit-stamp words
    std::int32_t editStamp;
    std::uint32_t changeStamp;  // the change counter at the last change
    std::int16_t linked;
    void* connection;
    void* spatialDescription;
    std::int16_t holdsFilesOpen;
    std::uint8_t driverFlags;  // bit 4: the Access stale-index check has run
    std::int16_t foreignStructure;
    void* foreignDescription;
    std::uint8_t noNewRows;
    std::uint8_t objectState;
    std::int16_t objectStateWord;
    // Kept for the open-table work: metadata tree, working-table window, raster record.
    void* metadata;
    void* window;
    MemHandle raster;
    std::int16_t statusWord;
    std::int16_t drillDown;
};

constexpr int kMaxBaseTables = 10;

struct TableRec {
    TableRec* next;
    char alias[32];
    std::int32_t acquireCount;
    std::int32_t sourceCount;
    TableRec* sources[kMaxBaseTables];
    std::int32_t columnCount;
    MemHandle columns;    // query columns
    MemHandle condition;  // compiled Where condition
    std::uint8_t rowSource;
    std::uint8_t tableClass;
    std::uint8_t hidden;
    std::uint8_t live;
    std::uint8_t broken;
    std::uint8_t privateTable;
    std::uint8_t readOnlyBits;
    std::int32_t baseCount;
    BaseTableRec* bases[kMaxBaseTables];
    std::int32_t objectBase;  // from 1; 0 none (read as the last where said)
    JoinStep* joinSteps;      // baseCount - 1 of them
    std::int16_t joinByIndex;
    std::uint8_t kind;
    std::uint8_t specialKind;  // 0 ordinary, 2 layout, 3 foreign data file, 5 seamless, 6 never reuse
    std::int32_t currentRow;
    FileHandle rowIdFile;
    IndexFile* rowIndex;
    IndexColumn* rowIndexColumns;  // one per base table
    std::int32_t resultRows;
    std::uint8_t endOfTable;
    std::uint8_t access;
    std::uint8_t closing;
    std::uint8_t lockFlag;
    void* exprCache;  // expression-index cache (tables/indexref.cpp)
};

// Process-wide change counter, raised on every change of a table.
std::uint32_t TableChangeCounter();
std::uint32_t TableChangeCounterBump();

FileHandle BaseTableDefinitionFile(const BaseTableRec* baseTable);
std::int32_t TableRowCount(TableRec* table);
void TableSetEditStamp(BaseTableRec* baseTable, std::int32_t value);
Flag16 AcquireTable(TableRec* table);
void ReleaseTable(TableRec* table);
// Makes a column name valid and unique among the first `count` columns ("COL%d" when it cannot).
void MakeValidColumnName(ColumnDesc* columns, int count, int index);
Flag16 SaveTableDefinition(BaseTableRec* baseTable);
Flag16 FileNewer(const char* dataPath, const char* indexPath, int* newer);
Flag16 DbfFileOpen(BaseFileRec* file, int access, std::uint32_t* changed);
Flag16 DbfFileClose(BaseFileRec* file);
// A double right-aligned in exactly width characters (width + 1 bytes of buffer).
void NumberToFixedField(char* buffer, int width, int decimals, double value);
// Whether a base table may be changed (indexes made, rows written).
Flag16 BaseTableMayChange(const BaseTableRec* baseTable);

// A resource text with ^0 and ^1 replaced by the arguments.
void TableFormatMessage(char* out, std::size_t size, MessageId id, const char* a, const char* b);

// Services of other subsystems, reached through hooks until they exist.
struct TableEngineHooks {
    void (*queueStatement)(const char* text);                               // QueueDeferredStatement
    void (*notifyLayers)(TableRec* table, std::int32_t a, std::int32_t b);  // NotifyTableLayers
    Flag16 (*selectionHasRow)(TableRec* table, std::int32_t row);           // SelectionHasRow
    void (*updateMenus)();                                                  // UpdateMenuStates
};
void TableEngineSetHooks(const TableEngineHooks* hooks);
void TableQueueStatement(const char* text);
// Queues "<verb> <alias>" when the alias is a plain name; a name that could
// change what the statement does is never put into statement text.
void TableQueueAliasStatement(const char* verb, const char* alias);
void TableNotifyLayers(TableRec* table, std::int32_t a, std::int32_t b);
Flag16 TableSelectionHasRow(TableRec* table, std::int32_t row);
void TableUpdateMenus();
// Statements queued without an installed hook (tests read them).
int TableQueuedStatementCount();
const char* TableQueuedStatement(int index);
void TableQueuedStatementsClear();

// The memory-row driver (rows held in memory by row number).
Flag16 MemoryRowsCreate(BaseFileRec* file, ColumnDesc* columns);
Flag16 MemoryRowsFree(BaseFileRec* file);
Flag16 MemoryRowsRead(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 MemoryRowsAppend(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 MemoryRowsWrite(BaseFileRec* file, std::int32_t row, ColumnDesc* columns);
Flag16 MemoryRowsDelete(BaseFileRec* file, std::int32_t row);

// Records for tests and tools: a base table over a data file, and a table of
// kind 1 around it. Both are zero-filled; the caller sets what it needs.
BaseTableRec* BaseTableMinNew(const char* alias);
void BaseTableMinFree(BaseTableRec* baseTable);
TableRec* TableMinNew(const char* alias, int kind);
void TableMinAddBase(TableRec* table, BaseTableRec* baseTable);
void TableMinFree(TableRec* table);
// Open tables made by TableMinNew, by alias (without regard to case).
TableRec* TableMinFind(const char* alias);
TableRec* TableMinFirst();
// Frees the expression-index cache of a table (tables/indexref.cpp).
void TableExprIndexFree(TableRec* table);
