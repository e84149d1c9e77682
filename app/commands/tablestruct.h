#pragma once
// The column list of a table before statements are built from it: the
// structure dialog over it (Table Structure, New Table), the statements a
// changed list becomes (drop map, Alter Table, the map creation, the index
// statements), and the Create Table statement of a new table.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

// Index states of a column entry.
enum : std::uint8_t {
    kIndexNone = 0,
    kIndexToCreate = 1,
    kIndexToDrop = 2,
    kIndexPresent = 3,
    kIndexPresentChanged = 4,
};
constexpr std::uint8_t kColumnEntryNew = 255;
constexpr int kStructMaxColumns = 250;
constexpr int kStructMaxRowWidth = 4000;

// One column of the list: its name (at most 31 characters), width, decimals,
// the column it was in the table (255 for one the dialog added), its index
// state and its type code (1 char, 2 decimal, 3 integer, 4 small integer,
// 5 date, 6 logical, 8 float).
struct ColumnEntry {
    char name[32] = {};
    std::uint8_t width = 10;
    std::int8_t decimals = 0;
    std::uint8_t oldColumn = kColumnEntryNew;
    std::uint8_t indexState = kIndexNone;
    std::uint8_t type = 1;
};
using ColumnList = std::vector<ColumnEntry>;

// The structure dialog's record, owned by the caller.
struct TableStructState {
    Flag16 result = 0;
    // 0 full editing, 255 view only, other values limited editing (bit 2: the map box locked).
    std::uint8_t mode = 0;
    char table[32] = {};  // empty for a new table
    Flag16 editable[kStructMaxColumns] = {};
    Flag16 rowsRemoved = 0;
    Flag16 reorderAllowed = 1;
    ColumnList columns;
    int count = 0;
    ColumnEntry edited;
    Flag16 hadMap = 0;
    Flag16 mappable = 0;
    Flag16 mapLocked = 0;
    Flag16 widthError = 0, decimalsError = 0;
    Flag16 changed = 0;
    CoordSysRec coordSys{};
};

// ---- the entries ----
// A type's size in a row (for the 4,000-character limit) and its limits.
int ColumnTypeRowSize(int type, int width);
int ColumnWidthMax(int type);
int ColumnDecimalsLimit(int width);
// The row of the column list: the name left-aligned in 17 characters, a tab,
// the type's name with "(w)" or "(w,d)"; and the check cell of the index mark.
void ColumnRowText(char* buffer, int size, const ColumnEntry* entry, int viewOnly);
void ColumnListFill(PwlWindow* dialog, int id, const ColumnList& list, int viewOnly);
// Shows the width field for types 1 and 2 and the decimals for type 2 only.
void ColumnTypeShowFields(PwlWindow* dialog, int type);
// Names valid and unique, the row no wider than 4,000 characters; 1 when good.
Flag16 ColumnListValidate(PwlWindow* dialog, int id, const ColumnList& list);
// Only for base tables: the list equals the table's columns (the first
// changed indexed entry is marked 4); some old column loses data.
Flag16 ColumnListUnchanged(const char* table, ColumnList* list);
Flag16 ColumnListLossy(const char* table, const ColumnList& list);

// ---- the dialog ----
// The structure dialog (2600 full editing, 2650 limited, 2660 view only,
// and the New Table command's) over the record; 1 when confirmed.
Flag16 TableStructDialogRun(int number, TableStructState* state);
std::int32_t TableStructDialogProc(PwlWindow* dialog, PwlEvent* event);

// ---- the statements ----
Flag16 TableStructureCommand();
// One entry per column of an open base table; 1 also when no such table is open.
Flag16 TableColumnsCollect(const char* table, ColumnList* list, Flag16* hasMap);
struct ColumnDescriptor {
    char name[32];
    std::uint8_t width;
    std::int8_t decimals;
    std::uint8_t type;
};
Flag16 ColumnListBuild(const ColumnDescriptor* descriptors, int count, ColumnList* list);
// The Alter Table statement of the record's list; its flag.
std::string AlterTableText(const TableStructState* state);
Flag16 AlterTableRun(const TableStructState* state);
Flag16 TableSetMappable(const char* table, int flag, const CoordSysRec* coordSys);
Flag16 TableApplyIndexChanges(const char* table, const ColumnList& list, int dropFlag, int rebuildFlag);
Flag16 TableIndexDropRun(const char* column, const char* table);
Flag16 TableIndexAddRun(const char* column, const char* table);
Flag16 TableHasUnsavedEdits(const char* table, Flag16* ask);
Flag16 TableSaveOrDiscard(const char* table, const char* prompt);

// ---- Create Table ----
// The options of a table type clause (the fields a file kind reads).
struct TableTypeSpec {
    std::string databasePath;  // Access
    std::string tableName;     // Access, or the cell range of sheets
    std::int32_t charset = 0;  // native and dBASE kinds; delimited text: the text's
    char delimiter = '\t';
    Flag16 titles = 0;
    std::string password;  // Access
    Flag16 dbaseVariant = 0;
    std::int32_t accessVersion = 0;  // 0 none, 4 "3.0", other "4.0"
    Flag16 sheetOption = 0;
};
// Appends the type clause of a file kind (1, 2, 4, 17, 18, 20, 21, 63, 76).
void CreateTableClauseText(std::string* buffer, int fileKind, const TableTypeSpec* spec);
// Appends the column definitions and a closing ")".
void ColumnListText(std::string* buffer, const ColumnList& list);
struct CreateTableRequest {
    std::string path, alias;
    ColumnList columns;
    int fileKind = 1;
    const TableTypeSpec* spec = nullptr;
    int version = -1;
};
Flag16 CreateTableRun(const CreateTableRequest& request);
// The file kind, definition version and file of an open table.
int TableFileKind(const char* table);
int TableDefVersion(const char* table);
Flag16 TableFilePath(const char* table, std::string* path);
// ---- New Table ----
// Command 101 (no table, not mappable). With a table (may be null) its
// structure is proposed and the new table stored there on success.
Flag16 NewTableCommand(std::string* table, int mappable);
std::int32_t NewTableDlgCallback(PwlWindow* dialog, PwlEvent* event);
