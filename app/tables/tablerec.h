#pragma once
// The records of open tables and their registry: TableRec (one per alias),
// BaseTableRec (one per table file), their columns, and the two lists of open
// tables that lookup by alias searches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"
#include "tables/memrows.h"
#include "tables/querydef.h"
#include "tables/tabledriver.h"

struct IndexFile;
struct IndexColumn;
struct TableRec;
struct BaseTableRec;
struct MapPartRec;
struct MapPartFeed;
struct RowCache;
struct MapObject;
struct EditRowRun;

enum TableKind : std::uint8_t {
    kTableRaster = 0,
    kTableBase = 1,
    kTableJoin = 2,
    kTableQuery = 3,
    kTableFourth = 4,
    kTableLinkJoin = 5
};

enum TableClass : std::uint8_t {
    kClassOrdinary = 0,
    kClassCosmetic = 1,
    kClassLayout = 2,
    kClassRaster = 3,
    kClassThematic = 4,
    kClassSeamless = 5,
    kClassDrillDown = 6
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
    std::uint16_t flags;      // 1 delete files when freed, 2 has a .ID file, 4 row-cache part
    const MapPartFeed* feed;  // an object list read from elsewhere as scans ask for it
    void* feedData;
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
    std::uint32_t tag;           // the object store option handed on with every object stored
    MapObject* object;           // the object buffer callers fill before a store (owned)
    std::int32_t versions[3];    // version, read-entire and edit version after commit
    std::int32_t lastNewRow;     // the number given to the last appended row
    std::int32_t committedRows;  // rows of the table's data file when the edit began
    void* undoList;              // the undo entries, newest first (tables/rowedit.cpp)
    std::int32_t undoRowsLeft;   // distinct rows that may still be logged; -1: undo off
    std::int32_t undoBytesLeft;
    std::int32_t lastLoggedRow;
    // Bit 0 the row map, bit 1 the data file: held open for writing while the edit lasts.
    std::uint8_t filesHeld;
    // Free-row entries in the row map, and the highest row given a data entry:
    // a new row above it needs no look-up.
    std::int32_t freeRows;
    std::int32_t highestDataRow;
    // The data entry last added for a row that had none (a new row), while
    // the row map has not changed since: reading the row back after its
    // insert needs no look-up. Row 0: none.
    std::int32_t lastAddedRow;
    std::int32_t lastAddedValue;
    std::uint8_t lastAddedKind;
    // Entries added in key order above every key of the row map's file are
    // kept in memory (tables/rowedit.cpp) and reach the file only when a
    // change among them needs it: a run of inserts never writes the map.
    // The file's keys all sort before them; mapHighRow is the highest row
    // the file may hold.
    EditRowRun* rowRun;
    std::int32_t mapHighRow;
    // A record of the private data file was written over (each was appended
    // once otherwise): the commit then reads every row and writes it afresh.
    std::uint8_t dataRewritten;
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
    std::uint8_t openedForWrite;  // how the files the use count holds were opened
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
    // The WFS record of a table filled from a WFS server (its WFS mark), or null.
    struct TableWfsRecord* wfs;
    std::int16_t statusWord;
    std::int16_t drillDown;
    std::uint8_t indexOpenedByAcquire;  // the first acquire opened the index file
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
    std::uint8_t rowIdFilesOpen;  // the row-id file and index are open (1 reading, 2 writing)
    std::uint8_t endOfTable;
    std::uint8_t access;
    std::uint8_t closing;
    std::uint8_t lockFlag;
    void* exprCache;  // expression-index cache (tables/indexref.cpp)
    // Registry and open bookkeeping.
    std::uint8_t readOnlyTable;   // never edited: working tables of windows, marked query results
    std::int16_t plainOpen;       // an Open without a program's count holds the table
    std::int32_t countedOpens;    // opens counted for programs and dependent tables
    std::int16_t dependantCount;  // views that still name this hidden table
    std::int16_t referenceCount;
    BaseTableRec* references[kMaxBaseTables];  // the base list a grouped result replaced
    std::int16_t statusWord;
    std::int16_t interactive;
    std::int16_t readOnlyOpen;
    std::int16_t noSave;
    std::int16_t secondFlag;
    std::int16_t cosmeticUnchanged;
    FileHandle definitionFile;  // a view's own definition file, held while it is open
    // Query results and views.
    QueryDef queryDef;  // the clause texts of the Select that made the table
    // The Select read variables or called a program's functions: its text
    // runs only in this session, never from a workspace.
    std::uint8_t queryReadsSession;
    std::uint8_t viewLive;     // a live view: its rows are found again after its tables change
    std::uint8_t viewCurrent;  // the view's row-id file answers the tables as they are
    std::uint32_t viewStamp;   // the change counter when the view's rows were found
    void* drilldown;           // the component tables of a drill-down table (tables/drilldown.h)
    void* seamless;            // the sheets a seamless table opened (tables/seamless.h)
    // User actions taken away by Set Table (1: off): browse, close, display
    // in a map, edit, add to a map, remove from a map.
    std::int16_t userOff[6];
    // Unique among the records made in this run: a holder of a record's
    // address tells it from a later record made at the same address.
    std::uint32_t openSerial;
};

enum : int { kUserBrowse = 0, kUserClose, kUserDisplayMap, kUserEdit, kUserMap, kUserRemoveMap };

// Whether a table's rows are read through a row-id file (query results and live views).
inline bool TableReadsRowIds(const TableRec* t) {
    return t && (t->kind == kTableQuery || (t->kind == kTableJoin && t->viewLive));
}

// Column numbers that stand for the object and the row id.
constexpr int kColumnObject = 255;
constexpr int kColumnRowId = 254;
// The most columns a table may have.
constexpr int kTableMaxColumns = 250;

// A column of an open table: a name and the expression that gives its value
// for the current row.
struct QueryColumn {
    char name[32];
    MemHandle expression;  // ExprCode
    std::uint8_t type;     // ValueType
    std::uint8_t displayWidth;
    std::uint8_t decimals;
    std::uint8_t editable;
    std::uint8_t browserWidth;
    std::int16_t aggregate;  // keyword of the aggregate the column computes, or 0
    MemHandle weight;        // the weight expression of a weighted average
};

inline QueryColumn* TableColumns(TableRec* table) {
    return table ? static_cast<QueryColumn*>(table->columns) : nullptr;
}

// ---- registry ---------------------------------------------------------------
// Lookup by alias without regard to case: the user list first, then the
// private list, each in registration order. A table whose private byte is set
// answers 0 (unless includePrivate) and ends the search.
Flag16 FindTableByName(const char* name, TableRec** cursor, TableRec** table);
Flag16 FindTableByNameEx(const char* name, TableRec** cursor, TableRec** table, int includePrivate);
TableRec* TableUserListFirst();
TableRec* TablePrivateListFirst();
// The table registered last in the user list.
TableRec* LastOpenedTable();
// List operations without the alias rules, for records that tests and tools
// build by hand: append to the list of the record's class, and unlink.
void TableRegistryAppend(TableRec* table);
void TableRegistryRemove(TableRec* table);
// Moves a table of the user's list to the private list, with its private
// byte set: the program's own hidden table, found only by private lookups.
void TableRegistryMakePrivate(TableRec* table);
// Whether the record is an open table of the registry. Compares pointers
// only, so a record already freed may be asked about.
Flag16 TableIsRegistered(const TableRec* table);

struct TableRecRequest {
    std::uint8_t tableClass;
    BaseTableRec* base;  // classes 0, 3, 5, 6; stays the caller's on failure
    void* window;        // classes 1, 2, 4
    std::int16_t hidden;
    std::int16_t interactive;
    std::int16_t readOnlyOpen;
    std::int16_t counted;
    std::int16_t noSave;
    std::int16_t secondFlag;
};
// Builds and registers the record of an open table; the registered record
// (which may carry another alias than asked, see TableRegister), or null.
TableRec* TableRecCreate(const TableRecRequest* request);
// A window's working table (class 1, 2 or 4), or null.
TableRec* CreatePrivateTable(int tableClass, void* window);
// Puts a new record into the registry. An editable table that already holds
// the alias keeps it and the new one takes the next "Query" alias (with a
// warning); any other holder of the alias is closed and replaced.
void TableRegister(TableRec* table);
// 1 when the name cannot be used for a new table ("Selection" or taken).
Flag16 CheckNewTableName(const char* name, int report);
// "%s%u" with the counter raised until no open table has the alias.
void NextGeneratedName(char* out, const char* prefix, std::uint32_t* counter);
void NextQueryName(char* out);
// Restarts the "Cosmetic", "Layout" and "Query" numbering (all tables closed).
void ResetQueryCounters();
TableRec* BaseTableOwner(const BaseTableRec* base);
// The alias of the open table whose definition file is the path; 1 when found.
Flag16 FindTableByPath(const char* path, char* outAlias);
// A base record's map part was created (1) or dropped (0): the user tables
// that list it take it as their object base, or lose it.
void TableSetObjectBase(BaseTableRec* base, int created);
// The base record that carries a table's objects, or null; for a seamless
// table out of its index mode, its sheets' (tables/seamless.h).
BaseTableRec* BaseTableOf(const TableRec* table);
// The table's own object base, whatever a seamless table stands for.
BaseTableRec* TableOwnObjectBase(const TableRec* table);
Flag16 TableFileName(const TableRec* table, char* out, std::size_t size);
// The table's definition file: its own, else its one base table's; 0 for none.
FileHandle TableDefinitionFile(const TableRec* table);
void TableSetVersions(BaseTableRec* base, std::int32_t version);
// Whether rows of the table may be edited (registration keeps such a table).
Flag16 TableIsEditable(const TableRec* table);

// ---- acquire and release ----------------------------------------------------
// A reference on an open table: the first one opens the data and index files
// of its base tables (shared through the base records' use counts), the last
// release closes them. A failed acquire leaves every count as it was.
Flag16 AcquireTable(TableRec* table);
Flag16 AcquireTableEx(TableRec* table, int writeMode);
void ReleaseTable(TableRec* table);
// While held opens are on (a run of statements that only read), the last
// release keeps a base table's files open, so that the next statement's
// acquire finds them open: a pointer check instead of opening the files
// again. A few bases are kept; the oldest goes first. Anything that does more
// than read closes them first (TableHeldCloseAll); so does the end of the run.
void TableHoldOpens(int on);
void TableHeldCloseAll();
// Closes the kept files of one base (before its files change or go).
void TableHeldClose(BaseTableRec* base);
// The base an Insert statement has just added rows to: its files stay open
// past the end of the run, for the next statement when that is an Insert
// too (a script adding row after row). Any other statement, a commit, a
// rollback and a close close them (TableHeldCloseAll, TableHeldClose).
void TableKeepForInserts(BaseTableRec* base);
// What an Insert statement closes as it starts: every kept file but those
// TableKeepForInserts kept.
void TableHeldCloseAllButInserts();

// A number that changes whenever a table is opened, closed or renamed, or a
// table's columns change: what was resolved against the open tables (a
// column's number, a base record) holds while it stays the same.
std::uint32_t TableLayoutSerial();
void TableLayoutChanged();

// ---- close ------------------------------------------------------------------
// Closes one open of the named table; 0 with message 311 when it is not open.
Flag16 CloseTableByName(const char* name, int counted);
void CloseTable(TableRec* table);
// Tears a record down with the tables that depend on it; a record that other
// tables still name as a source stays registered as a hidden placeholder.
void CloseTableRec(TableRec* table, int recursive);
void BaseTableFree(BaseTableRec* base);

// ---- columns ----------------------------------------------------------------
// The column of a base table column: name, type, widths and the expression
// that reads it. 0 when the expression cannot be allocated.
Flag16 QueryColumnInit(QueryColumn* column, TableRec* table, BaseTableRec* base, const ColumnDesc* desc,
                       int number);
void QueryColumnFree(QueryColumn* column);
Flag16 QueryColumnCopy(QueryColumn* target, const QueryColumn* source);
void QueryColumnSetDisplay(QueryColumn* column, int type, int width);
// The browser width: the larger of the display width and the name's length, the part above 12 halved.
void QueryColumnBrowserWidth(QueryColumn* column);
// By name or "COL<n>", then "Object"/"Obj" (255, tables with objects) and "RowID" (254).
Flag16 TableColumnByName(TableRec* table, const char* name, int* number);
// "column" or "alias.column" among the listed tables, or the open tables.
Flag16 ResolveColumnRef(int tableCount, TableRec** tables, const char* name, TableRec** table, int* number);
// A new column name: a valid identifier (348) and not reserved (675).
Flag16 CheckColumnName(const char* name);
// The column's name, or "COL<n>" where the name cannot stand in statement text.
void ColumnNameOrCol(char* out, std::size_t size, const QueryColumn* column, int number);
// Column names handed out so far, told apart without regard to case, with the
// next number to try after each stem: a name made unique costs the same
// however many of its kind came before.
class ColumnNameSet {
  public:
    bool Has(const char* name) const;
    void Add(const char* name);
    // The name, or "<stem>_2", "<stem>_3", ... when it is taken (the stem: its
    // first 25 bytes), the first that is free; it joins the set.
    void MakeUnique(char name[32]);

  private:
    std::unordered_set<std::string> names_;
    std::unordered_map<std::string, unsigned> next_;
};
// Turns a text into a valid column name (at most 31 characters) in place; with
// the names in use, a taken name gets "_2", "_3", ... and joins them.
void MakeValidColumnName(char* name, ColumnNameSet* usedNames);
// The name (by ColumnNameOrCol) of the first column whose expression equals code.
Flag16 QueryColumnName(TableRec* table, MemHandle code, char* out, std::size_t size);
// Replaces a text that names a column (without regard to case) by that column's name.
void QueryColumnNameFix(TableRec* table, char* name, std::size_t size);
// The column's value for the current row; each answers 0 when evaluation fails.
Flag16 QueryColumnEval(QueryColumn* column, ValueCell* value);
Flag16 QueryColumnEvalDouble(QueryColumn* column, double* value);
// The column's value on the row read last as text; with `localDates` a date
// is written in the user's date form.
Flag16 QueryColumnText(QueryColumn* column, char* out, std::size_t size, int localDates = 0);
// Frees column `index`, moves the later ones down and shrinks the array.
void QueryColumnRemove(MemHandle* columns, std::int32_t* count, int index);
// A column type as definition text ("Char (20)", "Decimal (8, 2)", "Integer", ...).
Flag16 ColumnTypeClauseText(int type, int width, int decimals, char* out, std::size_t size);
// The highest edit version among a table's base records.
std::int32_t TableMaxEditVersion(const TableRec* table);
// Raises the target's three versions to the highest of each among the table's bases.
void TableRaiseVersions(BaseTableRec* target, const TableRec* table);
// An alias from a file name, made free ("name_2", ...) when taken.
void MakeUniqueTableName(const char* path, char* out);

// ---- open path and references ------------------------------------------------
void SetLastOpenedTable(TableRec* table);
// Where a table file is and the alias it opens under: the path with the first
// table extension that exists when it has none, and either the alias of the
// table already open from it or a free alias. 0 after a report.
struct TablePathResolution {
    std::int16_t alreadyOpen;
    char path[260];
    char alias[32];
};
Flag16 ResolveTablePathAndAlias(const char* path, const char* alias, int interactive,
                                TablePathResolution* out);
// Before a table's file is rewritten: whether the user lets columns go that the
// rewrite cannot carry (memo fields and the like); 0 on cancel.
Flag16 ConfirmTableWrite(const char* alias, MessageId messageId, int skipAccess);
Flag16 ConfirmTableWriteNoAccess(const char* alias, MessageId messageId);
Flag16 ConfirmTableWriteAccess(const char* alias, MessageId messageId);
// A table goes: the dialogs, windows, derived columns and the selection let go of it.
void TableForgetReferences(TableRec* table);
// The windows that show a table hear that it goes as they knew it, and the
// column links drawing on it stop following it (without windows: the links only).
void TableNotifyLeaving(TableRec* table);
int TableForgetNesting();

// ---- Engine services that the file drivers, row fetch and indexes call
// (row counts, edit stamps, acquire and release, deferred statements,
// notifications); tables/tablerec_min.cpp holds those not yet in their own files.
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

// Services of the layers above (tables/hooks.h), each quiet when nobody answers.
void TableQueueStatement(const char* text);
// Queues "<verb> <alias>" when the alias is a plain name; a name that could
// change what the statement does is never put into statement text.
void TableQueueAliasStatement(const char* verb, const char* alias);
void TableNotifyLayers(TableRec* table, std::int32_t a, std::int32_t b);
Flag16 TableSelectionHasRow(TableRec* table, std::int32_t row);
void TableUpdateMenus();
const char* TableSelectionAlias();
Flag16 TableSelectionByName(char* name);
// Empty hook: no one to ask, the columns are taken as they are (1).
Flag16 TableColumnListBuild(ColumnDesc* columns, int count);
// Statements queued without an installed hook (tests read them).
int TableQueuedStatementCount();
const char* TableQueuedStatement(int index);
void TableQueuedStatementsClear();

// Open tables made by TableMinNew, by alias (without regard to case).
TableRec* TableMinFind(const char* alias);
TableRec* TableMinFirst();
// Frees a base table record with its column indexes and index file.
// A zeroed base table of that alias that belongs to no table yet, or null.
BaseTableRec* BaseTableNew(const char* alias);
void BaseTableMinFree(BaseTableRec* baseTable);
// Frees the expression-index cache of a table (tables/indexref.cpp).
void TableExprIndexFree(TableRec* table);
