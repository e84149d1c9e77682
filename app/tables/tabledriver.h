#pragma once
// The switch between the table engine and the file drivers: driver types,
// the per-file driver state and the column descriptors the drivers fill.
#include <cstdint>

#include "core/types.h"
#include "values/value.h"

struct BaseTableRec;
struct IndexColumn;
struct DbfLayerHandle;
struct RowCache;

enum DriverType : std::uint8_t {
    kDriverNone = 0,
    kDriverDbase = 1,
    kDriverLotus = 2,
    kDriverText = 3,
    kDriverExcel = 4,
    kDriverNative = 5,
    kDriverNoRows = 6,
    kDriverAccess = 8,
    kDriverQuery = 9,
    kDriverServer = 10,
    kDriverMemory = 11,
    kDriverCsvCreate = 12,
    kDriverShapefile = 13
};

// Use count value after a failed structure check: every later open is refused.
constexpr std::uint8_t kUseCountBroken = 255;

// Driver blocks: each driver lays out its own state (pointers at native width).
struct DbfDriverBlock {
    DbfLayerHandle* layer;  // the open file, null when closed
    MemHandle record;       // record length + 1 bytes
    std::int32_t charset;   // character set of the text in the file
    std::int16_t widthConvention;
    std::uint8_t shapefile;
    std::uint8_t shapeCache;  // a shapefile's converted objects are kept beside its definition
    std::uint8_t utf8;        // a shapefile's .cpg names UTF-8
};

struct TextDriverBlock {
    MemHandle lineA;  // the line being split (4,096 bytes)
    MemHandle lineB;  // a copy of the current line
    std::uint8_t delimiter;
    std::uint8_t titles;
    std::int32_t charset;
    std::int32_t access;  // 0 none, 1 read, other values write
};

// The worksheet drivers take their range and titles flag from the table-type
// clause; the reading state lives while the table is open.
struct SheetDriverBlock {
    void* state;
    std::int16_t word6;
    std::uint8_t titles;
    std::uint8_t interactive;  // registering: the user adjusts the columns found
    char range[64];            // empty for the whole sheet
};

// An Access table: the database table is named in the definition's extras
// of the owner; the state lives while the structure is open.
struct AccessDriverBlock {
    void* state;
    BaseTableRec* owner;  // the table whose definition names the row-key file
    std::int32_t charset;
    std::uint8_t flags;     // 1 confirm changes, 2 ask for the password, 4 no stale-index check, 8 deny write
    std::uint8_t readOnly;  // 1: the table is used read-only
    std::uint8_t version;   // the version code of a database made for a new table (4 or 5)
    char password[21];      // the database password, kept in memory only
};

struct ServerDriverBlock {
    void* state;          // the live link, while the table's structure is open
    BaseTableRec* owner;  // the table whose definition names the link
};

struct MemoryDriverBlock {
    void* rows;  // row store of the memory-row driver
    std::int32_t capacity;
};

union DriverBlock {
    DbfDriverBlock dbf;
    TextDriverBlock text;
    SheetDriverBlock sheet;
    AccessDriverBlock access;
    ServerDriverBlock server;
    MemoryDriverBlock memory;
    std::uint64_t raw[8];
};

struct BaseFileRec;
// The character set a file's driver keeps for its texts; 0 (the program's)
// for drivers that keep none.
int BaseFileCharset(const BaseFileRec* file);

struct BaseFileRec {
    std::uint8_t driverType;
    std::uint8_t useCount;   // 0 closed, 1..254 users, 255 broken
    std::uint8_t temporary;  // the data file goes with the structure
    FileHandle data;
    std::uint16_t stream;  // data file open as a text stream
    std::int32_t columnCount;
    std::int32_t rowCount;
    std::int32_t currentRow;
    DriverBlock block;
    RowCache* rowCache;
};

// Column types of the working cells.
enum : std::uint8_t {
    kColChar = 1,
    kColDecimal = 2,
    kColInteger = 3,
    kColSmallInt = 4,
    kColDate = 5,
    kColLogical = 6,
    kColChar25 = 7,
    kColFloat = 8
};

struct ColumnDesc {
    char name[32];
    std::uint8_t width;
    std::uint8_t decimals;
    IndexColumn* index;  // null when the column has no index
    ValueCell cell;      // the row buffer; its type byte is the column type
    std::int16_t readOnly;
    std::int16_t linked;
};

int DriverFileKind(int type);
int FileKindDriverType(int kind);
void DriverBlockInit(int type, DriverBlock* block);

Flag16 BaseFileWriteWarning(BaseFileRec* file);
Flag16 BaseFileCreate(FileHandle table, const char* path, int fileKind, int temporary, BaseFileRec* file,
                      int type, int columnCount, ColumnDesc* columns, const DriverBlock* driverBlock,
                      FileHandle existingHandle);
Flag16 TableDriverOpen(const char* path, int fileKind, BaseFileRec* file, int type, int* columnCount,
                       ColumnDesc** columns);
Flag16 BaseFileReadStructure(const char* path, BaseTableRec* baseTable);
Flag16 BaseFileFreeStructure(BaseFileRec* file, ColumnDesc* columns);
Flag16 BaseFileOpen(BaseTableRec* baseTable, BaseFileRec* file, int access);
Flag16 BaseFileClose(BaseFileRec* file);
// Counted open and close of a file that its owner writes: the first use
// opens it for writing with no current row, the last use closes it.
Flag16 BaseFileRefOpen(BaseFileRec* file);
Flag16 BaseFileRefClose(BaseFileRec* file);
Flag16 BaseFileReadRow(BaseFileRec* file, ColumnDesc* columns, std::int32_t row, int* deleted);
Flag16 BaseFileLoadRow(BaseFileRec* file, ColumnDesc* columns, std::int32_t row);
// A driver's row read, as a walk over many rows looks it up once.
using BaseFileReadFn = Flag16 (*)(BaseFileRec* file, ColumnDesc* columns, std::int32_t row);
// The driver's read of a file without a row cache (null: it has none).
BaseFileReadFn BaseFileReader(const BaseFileRec* file);
// BaseFileReadRow of such a file through the read BaseFileReader gave.
Flag16 BaseFileReadRowWith(BaseFileReadFn read, BaseFileRec* file, ColumnDesc* columns, std::int32_t row);
Flag16 BaseFileAppendRow(BaseFileRec* file, ColumnDesc* columns, std::int32_t* row);
Flag16 BaseFileWriteRow(BaseFileRec* file, ColumnDesc* columns, std::int32_t row);
// Whether rows of `from` appended to `to` by BaseFileCopyRows give the bytes
// that loading each into `columns` (those of `to`) and appending them give:
// two native files of one record form. Only rows `from` had appended (never
// rewritten) may be copied so.
Flag16 BaseFileCanCopyRows(const BaseFileRec* from, const BaseFileRec* to, const ColumnDesc* columns);
// Appends `count` rows of `from` from `first` on to `to` as their records
// stand (as BaseFileAppendRow would each); the first new row in *firstNew.
Flag16 BaseFileCopyRows(BaseFileRec* from, std::int32_t first, std::int32_t count, BaseFileRec* to,
                        std::int32_t* firstNew);
Flag16 BaseFileDeleteRow(BaseFileRec* file, std::int32_t row);
Flag16 BaseFileStreamReopen(BaseFileRec* file);
Flag16 BaseFileStreamClose(BaseFileRec* file);
Flag16 BaseFileServerMappable(BaseTableRec* baseTable);
Flag16 TableRebuildStaleIndexes(BaseTableRec* baseTable);
Flag16 ColumnDescsMatch(BaseTableRec* baseTable, const ColumnDesc* columns, int count);

// Column arrays of the drivers: zero-filled descriptors, and freeing their cells.
ColumnDesc* ColumnDescsAlloc(int count);
void ColumnDescsFreeCells(ColumnDesc* columns, int count);
// Sets a column's row buffer from a text of the file, converted to the column's type.
Flag16 ColumnDescSetText(ColumnDesc* column, const char* text);
// The same, for worksheet cells: a text that does not convert to the column's
// type (a cell of another type) sets the empty value and clears its report.
Flag16 ColumnDescSetTextOrEmpty(ColumnDesc* column, const char* text);
void ColumnDescsFree(ColumnDesc* columns, int count);
