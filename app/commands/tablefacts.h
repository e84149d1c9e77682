#pragma once
// What the dialogs of the commands ask of the open tables and the selection,
// in files of their own (the table records and the window layer name their
// points and rectangles differently, so no file includes both): the names
// the table and column lists show, the lookups from a chosen text back to a
// table or column, and the predicates that filter the lists.
#include <string>
#include <vector>

#include "core/types.h"

struct TableRec;
struct QueryColumn;

using TableFilter = Flag16 (*)(const TableRec* table);
using ColumnFilter = Flag16 (*)(const QueryColumn* column);

// Options of the list fillers.
enum : int {
    kPickNoneEntry = 4,      // resource text 2039
    kPickExpression = 1,     // 2041
    kPickOther = 2,          // 2042
    kPickAll = 16,           // "*"
    kPickNewColumn = 32,     // 2045
    kPickObjectColumn = 8,   // the object column of each table
    kPickTopEntry = 64,      // 2040 first
    kPickAllLayers = 128,    // 2044
    kPickTemporary = 256,    // 2043
    kPickArea = 1024,        // 3270
    kPickAllEntries = 2048,  // 2038
};

// The selection's name in every list.
constexpr const char* kSelectionName = "Selection";

// The extra entries of `options`, after "(-" when the list has entries.
void PickerAddExtras(std::vector<std::string>* list, int options);
// The entry of option 64 (empty when the option is not set).
std::string PickerTopEntry(int options);
// A table list: the top entry, "Selection" when it passes, then every
// listable table that passes, then the extras.
std::vector<std::string> PickerTableNames(TableFilter filter, int options);
// The columns of up to `count` tables (null: the selection's table), named
// "table.column" when there are several; option 8 adds each object column.
std::vector<std::string> PickerColumnNames(TableRec* const* tables, int count, ColumnFilter filter,
                                           int options);
// The names of the column records that pass the filter.
std::vector<std::string> PickerItemNames(const QueryColumn* columns, int count, ColumnFilter filter);
// A list's text back to its table ("Selection" sets *isSelection); null when none.
TableRec* FindTableOrSelection(const char* text, Flag16* isSelection);
// A column entry as statement text (the COL form for names that are no
// identifier, a "table." prefix kept); 0 when no such column.
Flag16 PickerColumnText(const char* entry, TableRec* const* tables, int count, char* out, int size);
// The number of the table's first column named `name`, -1 when none.
int PickerColumnIndex(TableRec* table, const char* name);
std::string PickerColumnName(TableRec* table, int number);
int PickerColumnCount(TableRec* table);
std::string PickerTableAlias(const TableRec* table);
// 1 when exactly one table (the selection included) passes; name: "" for the selection.
Flag16 TableCountPassing(TableFilter filter, std::string* name);
Flag16 SelectionPassesFilter(TableFilter filter);
// A table a map can show: its objects (read-only ones too), or a raster
// image, grid or web map; the filter of the tables New Map and Layer
// Control's Add offer.
Flag16 TableMappable(const TableRec* table);
TableRec* SelectionTableOrNull();
// The selection's table, empty or not; null without one.
TableRec* CurrentSelectionTable();

// Appends a copy of text, the array growing by 10 entries at a time.
Flag16 TextArrayAppend(std::vector<std::string>* array, const char* text, int* count, int* capacity);
// Calls back for each column of each table (null: the selection's table)
// with its list text: "table.column" over several tables, else the raw name
// (plainNames) or its COL form. indexedOnly skips columns without the index
// mark. Stops when the callback gives 0.
using ColumnVisitor = Flag16 (*)(const TableRec* table, const QueryColumn* column, const char* text,
                                 void* data);
void ColumnsForEach(TableRec* const* tables, int count, int plainNames, int indexedOnly,
                    ColumnVisitor callback, void* data);

// Table predicates.
Flag16 TableIsListable(const TableRec* table);
Flag16 TableAllowsTheme(const TableRec* table);
// Tables with objects that a picker of rows offers: writable base tables or
// views, with a column referring to an indexed base-table column.
Flag16 TableCanBeListed(const TableRec* table);
Flag16 TableListableForPicker(const TableRec* table);
Flag16 TableNotInGeocodeSession(const TableRec* table);
// Some map or browser window shows the table (tableshown.cpp).
Flag16 TableShownInMapOrBrowser(const TableRec* table);
Flag16 TableIsPlainEditable(const TableRec* table);
Flag16 TableHasObjectColumn(const TableRec* table);
// Column predicates by type.
Flag16 ColumnIsRangeable(const QueryColumn* column);
Flag16 ColumnIsNumeric(const QueryColumn* column);
Flag16 ColumnIsNumericIndexed(const QueryColumn* column);
Flag16 ColumnIsPlainData(const QueryColumn* column);
Flag16 ColumnIsCharOrNumeric(const QueryColumn* column);
Flag16 ColumnIsCharacter(const QueryColumn* column);
Flag16 ColumnIsIndexedRef(const QueryColumn* column);
Flag16 ColumnHasIndex(const QueryColumn* column);

// A name a new column may have (reported when not).
Flag16 NewColumnNameAcceptable(const char* name);
