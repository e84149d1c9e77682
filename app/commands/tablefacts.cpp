// The table side of the pickers.
#include "commands/tablefacts.h"

#include <cstring>

#include "core/identifier.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/predicates.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Answers what the command dialogs ask about open tables, the selection and columns: list texts,
// the way back from a chosen text, and filter tests. Table lists take the selection first and then
// the user table list, both put through the caller's filter; column lists go through
// ColumnsForEach, whose visitor collects the names. A text made here comes back through
// FindTableOrSelection, PickerColumnIndex or PickerColumnText, so both directions must agree on
// the name Selection and on the table.column form. Nothing is cached: the current table records
// and selection are read anew on each call.
bool TypeIn(const QueryColumn* c, std::initializer_list<int> types) {
    if (!c) return false;
    for (int t : types)
        if (c->type == t) return true;
    return false;
}

// The base-table column a plain column reference names.
const ColumnDesc* ReferredColumn(const QueryColumn* c) {
    // Null for a computed expression, a reference without a base table, or a number outside the
    // base table's columns, so callers test just the pointer. The result points into the base
    // table's own column array and must not be kept past it.
    if (!c || !c->expression) return nullptr;
    BaseTableRec* base = nullptr;
    int number = -1;
    if (!ExprIsColumnRef(c->expression, &base, &number) || !base || number < 0 || number >= base->columnCount)
        return nullptr;
    return &base->columns[number];
}

std::string ColumnEntryText(const TableRec* table, const char* name, int count) {
    if (count < 2) return name;
    return PickerTableAlias(table) + "." + name;
}

// The names of a column list; qualified when the list is over several tables.
struct ColumnCollect {
    ColumnFilter filter;
    std::vector<std::string>* names;
    bool qualified;
    int count = 0;
    int capacity = 0;
};

Flag16 CollectColumn(const TableRec* table, const QueryColumn* column, const char* text, void* data) {
    auto* c = static_cast<ColumnCollect*>(data);
    // A column that the filter drops still returns 1; a 0 would end the whole walk in
    // ColumnsForEach.
    if (c->filter && !c->filter(column)) return 1;
    // PickerColumnNames walks one table at a time, so the text that arrives has no prefix; the
    // fixed count of 2 forces one when the whole list covers several tables.
    std::string entry = c->qualified ? ColumnEntryText(table, column->name, 2) : std::string(text);
    return TextArrayAppend(c->names, entry.c_str(), &c->count, &c->capacity);
}

// Objects, and rows a picker can be given: a writable base table or a view.
bool ObjectsInWritableRows(const TableRec* t) {
    return TableHasObjectColumn(t) && (TblIsWritableBase(t) || t->kind == kTableJoin);
}

bool RefersToIndexedColumn(const TableRec* t) {
    const QueryColumn* columns = TableColumns(const_cast<TableRec*>(t));
    for (int c = 0; columns && c < t->columnCount; ++c)
        if (ColumnHasIndex(&columns[c])) return true;
    return false;
}

// The tables of a geocoding session: the program has no such session, so
// no table is one of them.
bool InGeocodeSession(const TableRec*, bool secondOnly) {
    (void)secondOnly;
    return false;
}

}  // namespace

std::string PickerTableAlias(const TableRec* table) {
    if (!table) return "";
    // A selection with rows is named Selection in place of its record's alias, so that
    // FindTableOrSelection finds it again; an empty one falls through to its alias.
    if (table == SelectionTableOrNull()) return kSelectionName;
    return table->alias;
}

TableRec* CurrentSelectionTable() {
    TableRec* table = nullptr;
    return SelectionGetTable(&table, nullptr) ? table : nullptr;
}

TableRec* SelectionTableOrNull() {
    return SelectionIsEmpty() ? nullptr : CurrentSelectionTable();
}

std::string PickerTopEntry(int options) {
    return (options & kPickTopEntry) ? LoadResString(kStrPickerNewTable) : "";
}

void PickerAddExtras(std::vector<std::string>* list, int options) {
    if (!list) return;
    constexpr int kSeparated = kPickExpression | kPickOther | kPickNoneEntry | kPickAll | kPickNewColumn |
                               kPickAllLayers | kPickTemporary;
    // The separator depends on the options in kSeparated: kPickAllEntries or kPickArea alone add
    // their text without it, and an empty list never starts with it. Options 4 and 2 on a filled
    // list append the separator, the none text and the other text.
    if ((options & kSeparated) && !list->empty()) list->push_back("(-");
    const struct {
        int bit;
        MessageId text;
    } extras[] = {
        {kPickAllEntries, kStrPickerAll},        {kPickArea, kStrPickerArea},
        {kPickTemporary, kStrPickerTemporary},   {kPickAllLayers, kStrAllLayers},
        {kPickNewColumn, kStrPickerNewColumn},   {kPickAll, 0},
        {kPickNoneEntry, kStrPickerNone},        {kPickOther, kStrPickerOther},
        {kPickExpression, kStrPickerExpression},
    };
    // The array's order decides the order in the list, whatever the bit values are; text 0 stands
    // for the literal star of kPickAll.
    for (const auto& e : extras)
        if (options & e.bit) list->push_back(e.text ? LoadResString(e.text) : "*");
}

Flag16 TableIsListable(const TableRec* table) {
    return table && table->alias[0] && !table->privateTable ? 1 : 0;
}

Flag16 SelectionPassesFilter(TableFilter filter) {
    TableRec* table = SelectionTableOrNull();
    if (!table) return 0;
    if (!filter) return 1;
    // The selection is asked about as the query table it is.
    TableRec copy = *table;
    // Only the local copy changes its kind, so the real record keeps its own. The copy is gone
    // after this call, so a filter must not keep the pointer.
    copy.kind = kTableQuery;
    return filter(&copy);
}

std::vector<std::string> PickerTableNames(TableFilter filter, int options) {
    std::vector<std::string> names;
    if (options & kPickTopEntry) names.push_back(PickerTopEntry(options));
    // "Selection" stands for the selected rows; the table they belong to is
    // listed as well, for the whole of it.
    if (SelectionPassesFilter(filter)) names.push_back(kSelectionName);
    for (TableRec* t = TableUserListFirst(); t; t = t->next) {
        if (!TableIsListable(t)) continue;
        if (filter && !filter(t)) continue;
        names.push_back(t->alias);
    }
    PickerAddExtras(&names, options);
    return names;
}

Flag16 TextArrayAppend(std::vector<std::string>* array, const char* text, int* count, int* capacity) {
    if (!array || !count || !capacity) return 0;
    // The capacity is counted here in steps of 10, apart from the vector's own: the first entry
    // raises it from 0 to 10, the eleventh from 10 to 20. Both counters belong to one array and
    // have to be passed along with it.
    if (*count >= *capacity) {
        array->reserve(static_cast<std::size_t>(*capacity) + 10);
        *capacity += 10;
    }
    array->push_back(text ? text : "");
    ++*count;
    return 1;
}

void ColumnsForEach(TableRec* const* tables, int count, int plainNames, int indexedOnly,
                    ColumnVisitor callback, void* data) {
    if (!callback) return;
    for (int i = 0; tables && i < count; ++i) {
        TableRec* table = tables[i] ? tables[i] : SelectionTableOrNull();
        if (!table) continue;
        const QueryColumn* columns = TableColumns(table);
        for (int c = 0; columns && c < table->columnCount; ++c) {
            if (indexedOnly && !columns[c].editable) continue;
            char name[64];
            // Over several tables the names stay raw even without plainNames; only a single
            // table's list gets the COL form.
            if (plainNames || count > 1)
                StrCopyBounded(name, columns[c].name, sizeof name);
            else
                ColumnNameOrCol(name, sizeof name, &columns[c], c);
            // The text is a temporary that dies after the call, so a callback has to copy it. A 0
            // ends the walk over all tables, not just this one.
            if (!callback(table, &columns[c], ColumnEntryText(table, name, count).c_str(), data)) return;
        }
    }
}

std::vector<std::string> PickerColumnNames(TableRec* const* tables, int count, ColumnFilter filter,
                                           int options) {
    std::vector<std::string> names;
    ColumnCollect collect{filter, &names, count > 1};
    for (int i = 0; tables && i < count; ++i) {
        TableRec* table = tables[i] ? tables[i] : SelectionTableOrNull();
        if (!table || table->specialKind == 3) continue;
        // The walk gets a single table and raw names; any prefix comes from CollectColumn, and
        // collect carries the fill level from table to table.
        TableRec* one[1] = {table};
        ColumnsForEach(one, 1, 1, 0, CollectColumn, &collect);
        if ((options & kPickObjectColumn) && TableHasObjectColumn(table))
            TextArrayAppend(&names,
                            ColumnEntryText(table, LoadResString(kStrPickerObjectColumn), count).c_str(),
                            &collect.count, &collect.capacity);
    }
    PickerAddExtras(&names, options & ~kPickObjectColumn);
    return names;
}

std::vector<std::string> PickerItemNames(const QueryColumn* columns, int count, ColumnFilter filter) {
    std::vector<std::string> names;
    for (int c = 0; columns && c < count; ++c)
        if (!filter || filter(&columns[c])) names.push_back(columns[c].name);
    return names;
}

TableRec* FindTableOrSelection(const char* text, Flag16* isSelection) {
    if (isSelection) *isSelection = 0;
    char name[32];
    StrCopyBounded(name, text ? text : "", sizeof name);
    if (StrEqualNoCase(name, kSelectionName)) {
        // Set even when nothing is selected and null comes back, so a caller can tell an empty
        // selection from an unknown name.
        if (isSelection) *isSelection = 1;
        return SelectionTableOrNull();
    }
    TableRec* table = nullptr;
    if (!name[0] || !FindTableByName(name, nullptr, &table)) return nullptr;
    return table;
}

int PickerColumnIndex(TableRec* table, const char* name) {
    const QueryColumn* columns = TableColumns(table);
    for (int c = 0; columns && name && c < table->columnCount; ++c)
        if (StrEqualNoCase(columns[c].name, name)) return c;
    return -1;
}

std::string PickerColumnName(TableRec* table, int number) {
    const QueryColumn* columns = TableColumns(table);
    if (!columns || number < 0 || number >= table->columnCount) return "";
    return columns[number].name;
}

int PickerColumnCount(TableRec* table) {
    return table ? table->columnCount : 0;
}

Flag16 PickerColumnText(const char* entry, TableRec* const* tables, int count, char* out, int size) {
    if (!out || size <= 0) return 0;
    // Filled before the other checks, so out holds the entry as given, cut to size, even when the
    // result is 0.
    StrCopyBounded(out, entry ? entry : "", static_cast<std::size_t>(size));
    if (!entry || std::strcmp(entry, "*") == 0) return 1;
    if (!tables || count <= 0) return 0;
    std::string text = entry, prefix, column = entry;
    TableRec* table = tables[0] ? tables[0] : SelectionTableOrNull();
    // Over several tables the first dot splits the entry: Roads.Name gives the prefix "Roads." and
    // the column Name, and the table is looked up by its name, not among the given tables. An
    // entry without a dot fails. With one table a dot stays part of the column name.
    if (count > 1) {
        std::size_t dot = text.find('.');
        if (dot == std::string::npos) return 0;
        prefix = text.substr(0, dot + 1);
        column = text.substr(dot + 1);
        table = FindTableOrSelection(text.substr(0, dot).c_str(), nullptr);
    }
    int number = PickerColumnIndex(table, column.c_str());
    if (number < 0) return 0;
    char name[64];
    ColumnNameOrCol(name, sizeof name, &TableColumns(table)[number], number);
    StrCopyBounded(out, (prefix + name).c_str(), static_cast<std::size_t>(size));
    return 1;
}

Flag16 TableCountPassing(TableFilter filter, std::string* name) {
    int passing = 0;
    std::string only;
    // The selection counts beside the table its rows belong to: if both pass, that makes two and
    // the result is 0.
    if (SelectionPassesFilter(filter)) {
        ++passing;
        only.clear();
    }
    for (TableRec* t = TableUserListFirst(); t && passing < 2; t = t->next) {
        if (!TableIsListable(t) || (filter && !filter(t))) continue;
        ++passing;
        only = t->alias;
    }
    if (passing != 1) return 0;
    if (name) *name = only;
    return 1;
}

Flag16 TableMappable(const TableRec* table) {
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    if (!base) return 0;
    // A raster image or grid is its picture's bounds: it shows in a map too.
    if (TblIsRaster(table)) return 1;
    const int storage = base->mapPart.storageKind;
    return storage == 1 || storage == 2 || storage == 4 ? 1 : 0;
}

Flag16 TableHasObjectColumn(const TableRec* table) {
    return table && table->objectBase > 0 ? 1 : 0;
}

Flag16 TableIsPlainEditable(const TableRec* table) {
    return table && table->specialKind == 0 && !(table->readOnlyBits & 2) && !table->lockFlag &&
                   table->kind != kTableJoin
               ? 1
               : 0;
}

Flag16 TableAllowsTheme(const TableRec* table) {
    if (!table || table->specialKind != 0 || (table->readOnlyBits & 2)) return 0;
    // Driver type 10 and the link flag refuse a table only when its objects cannot be written;
    // with writable objects neither matters.
    if (!TblHasObjectsWritable(table) && (TblIsDriverType10(table) || TblHasLinkFlag(table))) return 0;
    return !table->lockFlag && table->kind != kTableJoin && table->baseCount == 1 && !table->readOnlyTable
               ? 1
               : 0;
}

Flag16 TableCanBeListed(const TableRec* table) {
    return table && ObjectsInWritableRows(table) && RefersToIndexedColumn(table) &&
                   TableShownInMapOrBrowser(table)
               ? 1
               : 0;
}

Flag16 TableListableForPicker(const TableRec* table) {
    return table && ObjectsInWritableRows(table) && !InGeocodeSession(table, true) &&
                   RefersToIndexedColumn(table)
               ? 1
               : 0;
}

Flag16 TableNotInGeocodeSession(const TableRec* table) {
    return table && ObjectsInWritableRows(table) && !InGeocodeSession(table, false) ? 1 : 0;
}

Flag16 ColumnIsRangeable(const QueryColumn* c) {
    // The codes of ColumnIsNumeric plus 5; a null column fails inside TypeIn, as in the other type
    // tests below.
    return TypeIn(c, {2, 3, 4, 5, 8}) ? 1 : 0;
}
Flag16 ColumnIsNumeric(const QueryColumn* c) {
    return TypeIn(c, {2, 3, 4, 8}) ? 1 : 0;
}
Flag16 ColumnIsNumericIndexed(const QueryColumn* c) {
    return ColumnIsNumeric(c) && ColumnHasIndex(c) ? 1 : 0;
}
Flag16 ColumnIsPlainData(const QueryColumn* c) {
    // The codes of ColumnIsCharacter and ColumnIsNumeric and the code 5 together; a code added to
    // one of those two sets has to be added here and in ColumnIsCharOrNumeric as well.
    return TypeIn(c, {1, 2, 3, 4, 5, 8, 10, 16, 21, 24}) ? 1 : 0;
}
Flag16 ColumnIsCharOrNumeric(const QueryColumn* c) {
    return TypeIn(c, {1, 2, 3, 4, 8, 10, 16, 21, 24}) ? 1 : 0;
}
Flag16 ColumnIsCharacter(const QueryColumn* c) {
    return TypeIn(c, {1, 10, 16, 21, 24}) ? 1 : 0;
}
// A plain reference to a base-table column that carries the mark of a
// column the table lets be written.
Flag16 ColumnIsIndexedRef(const QueryColumn* c) {
    return ReferredColumn(c) && c->editable ? 1 : 0;
}
Flag16 ColumnHasIndex(const QueryColumn* c) {
    const ColumnDesc* d = ReferredColumn(c);
    return d && d->index ? 1 : 0;
}

Flag16 NewColumnNameAcceptable(const char* name) {
    return CheckColumnName(name);
}
