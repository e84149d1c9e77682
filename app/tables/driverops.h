#pragma once
// The operations table of a table driver. Each driver fills one table in its
// own file and is registered under its driver type; the dispatch in
// tabledriver.cpp reaches every driver through it.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "tables/tabledriver.h"

struct BaseTableRec;
struct TableDefinitionContext;
struct TableRec;
struct TypeClauseWriter;

// What a driver's files are like, for the parts of the dispatch that differ.
enum : std::uint32_t {
    kDriverOpsNoDataFile = 1u << 0,       // keeps no data file of its own
    kDriverOpsForeignData = 1u << 1,      // a failed create leaves the data file in place
    kDriverOpsTextBuffers = 1u << 2,      // char columns get text buffers before the structure opens
    kDriverOpsStreamed = 1u << 3,         // the data file is read as a text stream
    kDriverOpsOwnStructure = 1u << 4,     // columns come from the definition unless declared foreign
    kDriverOpsRebuildIndexes = 1u << 5,   // indexes older than a changed data file are rebuilt
    kDriverOpsDataNotOwned = 1u << 6,     // dropping the table leaves the data where it lives
    kDriverOpsRemote = 1u << 7,           // data and objects live on a server: no local file moves
    kDriverOpsQueryDefinition = 1u << 8,  // the definition holds a query, not a data file's columns
    kDriverOpsUndoInFlags = 1u << 9,      // bit 4 of the base table's driver flags keeps undo off
    kDriverOpsRegistered = 1u << 10,      // a foreign file whose definition is refreshed when it changes
    kDriverOpsSharedData = 1u << 11       // tables of other definitions share the data file
};

// The driver settings of a definition's Type clause, as the clause reader
// found them, for the driver to keep in the table's records.
struct DriverTypeOptions {
    int charset;
    int delimiter;
    int titles;
    const char* rangeName;  // Lotus and Excel; null for the whole sheet
    const char* tableName;  // Access
    int interactive;        // Excel: the columns found are shown to the user to adjust
    // Access: the database (null: the definition's name), its version code
    // when it is made, and its password.
    const char* databasePath = nullptr;
    int accessVersion = 0;
    const char* password = nullptr;
};

// A null operation has a fixed meaning: the queries (charset, writeWarning,
// stillMatches) answer 0; the clean-ups (initBlock, close, free, releaseTable)
// have nothing to do and succeed, and so do refreshRows and commit (nothing to
// find again, nothing to send); readDefinition and openSavedQuery fail; every
// other operation is refused and reported.
struct TableDriverOps {
    const char* name = nullptr;
    std::uint32_t flags = 0;
    // The kind of its data file first, then other kinds that open with it; 0 ends.
    std::int16_t fileKinds[4] = {};
    // Fills a zeroed driver block with the driver's defaults.
    void (*initBlock)(int type, DriverBlock* block) = nullptr;
    Flag16 (*create)(BaseFileRec* file, ColumnDesc* columns) = nullptr;
    Flag16 (*openStructure)(BaseFileRec* file, ColumnDesc* columns) = nullptr;
    // Reads the columns from the open data file named by path.
    Flag16 (*readStructure)(BaseFileRec* file, const char* path, ColumnDesc** columns) = nullptr;
    Flag16 (*open)(BaseFileRec* file, int access, std::uint32_t* changed) = nullptr;
    // After the data file changed on disk: whether it still fits the table.
    Flag16 (*stillMatches)(BaseTableRec* table, BaseFileRec* file) = nullptr;
    Flag16 (*close)(BaseFileRec* file) = nullptr;
    Flag16 (*free)(BaseFileRec* file) = nullptr;
    Flag16 (*readRow)(BaseFileRec* file, ColumnDesc* columns, std::int32_t row) = nullptr;
    // Appends at *row (0: the next row) and leaves the row written in *row.
    Flag16 (*appendRow)(BaseFileRec* file, ColumnDesc* columns, std::int32_t* row) = nullptr;
    Flag16 (*writeRow)(BaseFileRec* file, ColumnDesc* columns, std::int32_t row) = nullptr;
    Flag16 (*deleteRow)(BaseFileRec* file, std::int32_t row) = nullptr;
    int (*charset)(const BaseFileRec* file) = nullptr;
    // Whether writing loses something the file holds (a warning before edits).
    Flag16 (*writeWarning)(BaseFileRec* file) = nullptr;
    // The Type clause of the table's definition, without the word "Type"; a
    // null operation means the driver's tables cannot be written as a definition.
    Flag16 (*typeClause)(const TypeClauseWriter& writer, std::string* out) = nullptr;
    // Keeps the settings of a Type clause; null: the character set goes into the dBASE block.
    void (*applyTypeOptions)(BaseTableRec* table, const DriverTypeOptions& options) = nullptr;

    // ---- Tables whose definition or rows another layer makes ----
    // Reads a definition file that the clause reader (tables/tabread.h) leaves
    // to the driver, from the file's body on: for the query driver a file of
    // statements (a view's Create View and Select, a saved query's Open Table
    // lines), which fill the context (tables/tabledef.h) as they run.
    Flag16 (*readDefinition)(TableDefinitionContext* definition) = nullptr;
    // The query driver: a saved query's table, made under `alias` by the Select
    // of the query file beside its definition.
    Flag16 (*openSavedQuery)(const char* definitionPath, const char* alias) = nullptr;
    // The query driver: a live view finds its rows again when its tables changed.
    Flag16 (*refreshRows)(TableRec* view) = nullptr;
    // The query driver: a closing table lets go of what the driver keeps for it
    // (a query's result, the selection made of it).
    void (*releaseTable)(TableRec* table) = nullptr;
    // The server driver: sends the pending edit of a table linked to a server
    // (a linked copy or a live server table) inside one transaction; 0
    // (reported) leaves the edit pending. Mode 0 asks about rows changed on the
    // server meanwhile, 1 stops at one.
    Flag16 (*commit)(BaseTableRec* table, int mode) = nullptr;
};

constexpr int kDriverTypeLimit = 32;

// The driver of a type, or the table that refuses everything.
const TableDriverOps& TableDriverOpsOf(int type);
// Keeps a Type clause's settings in the table's driver block and extras.
void DriverApplyTypeOptions(BaseTableRec* table, int type, const DriverTypeOptions& options);

// Registers (or with null removes) the driver of a type; 0 for a type out of range.
Flag16 TableDriverRegister(int type, const TableDriverOps* ops);
// The driver of a type, null when none is registered.
const TableDriverOps* TableDriverOpsFor(int type);

// The operations of the drivers that other layers register, through the
// table of the driver named (readDefinition: of the query driver, which reads
// definition files of statements).
Flag16 DriverReadDefinition(int type, TableDefinitionContext* definition);
Flag16 DriverOpenSavedQuery(const char* definitionPath, const char* alias);
Flag16 DriverRefreshRows(TableRec* view);
void DriverReleaseTable(TableRec* table);
Flag16 DriverCommitLinked(BaseTableRec* table, int mode);

// For driver files: the row counts after a row was appended at `row`.
void DriverRowAppended(BaseFileRec* file, std::int32_t row);
// An operation that has nothing to do.
Flag16 DriverOpsNothing(BaseFileRec* file, ColumnDesc* columns);
Flag16 DriverOpsOpenNothing(BaseFileRec* file, int access, std::uint32_t* changed);

// The built-in drivers, one file each (driverops_*.cpp); driverops.cpp registers them.
extern const TableDriverOps kNoDriverOps;
extern const TableDriverOps kNoRowsDriverOps;
extern const TableDriverOps kDbaseDriverOps;
extern const TableDriverOps kNativeDriverOps;
extern const TableDriverOps kTextDriverOps;
extern const TableDriverOps kCsvCreateDriverOps;
extern const TableDriverOps kMemoryDriverOps;
extern const TableDriverOps kLotusDriverOps;
extern const TableDriverOps kExcelDriverOps;
extern const TableDriverOps kAccessDriverOps;
extern const TableDriverOps kQueryDriverOps;
extern const TableDriverOps kServerDriverOps;
extern const TableDriverOps kShapefileDriverOps;
