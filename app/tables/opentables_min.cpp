// The open-table services that expressions use, over the registry's records.
#include <algorithm>
#include <cstring>
#include <vector>

#include "coordsys/sessioncs.h"
#include "core/memory.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "tables/collink.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/storedexpr.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {
// Tables made by MinTableOpen, so that MinTableCloseAll leaves others alone.

bool Fill(TableRec* t, int number, ColumnBinding* out) {
    // Starting values: the object and base-column cases below replace the base, and a base-column
    // reference also replaces the number.
    out->table = t;
    out->base = t->baseCount > 0 ? t->bases[0] : nullptr;
    out->number = number;
    out->code = nullptr;
    // The row id and object numbers are tested before the range check because they are special
    // values, not indexes into the column list.
    if (number == kColumnRowId) {
        out->kind = kColBindRowId;
        return true;
    }
    if (number == kColumnObject) {
        out->kind = kColBindObject;
        out->base = BaseTableOf(t);
        return true;
    }
    QueryColumn* cols = TableColumns(t);
    if (!cols || number < 0 || number >= t->columnCount || !cols[number].expression) return false;
    BaseTableRec* base = nullptr;
    int column = -1;
    // A column that only refers to a base column is bound straight to it. If column 2 of the table
    // refers to base column 5, the binding is kColBindBase with number 5; other expressions keep
    // number 2 and lend their code.
    if (StoredExprColumnRef(cols[number].expression, &base, &column)) {
        out->kind = kColBindBase;
        out->base = base;
        out->number = column;
        return true;
    }
    out->kind = kColBindCode;
    out->code = cols[number].expression;
    return true;
}

bool ColumnInRange(BaseTableRec* b, int column) {
    return b && b->columns && column >= 0 && column < b->columnCount;
}
}  // namespace

TableRec* FindTableByName(const char* alias) {
    TableRec* t = nullptr;
    return FindTableByName(alias, nullptr, &t) ? t : nullptr;
}

Flag16 ResolveColumnBinding(int tableCount, TableRec** tables, const char* name, ColumnBinding* out) {
    if (!name || !out) return 0;
    TableRec* t = nullptr;
    int number = -1;
    if (!ResolveColumnRef(tableCount, tables, name, &t, &number)) return 0;
    return Fill(t, number, out) ? 1 : 0;
}

const ValueCell* BaseColumnValue(BaseTableRec* b, int column) {
    return ColumnInRange(b, column) ? &b->columns[column].cell : nullptr;
}
const ValueCell* BaseDerivedValue(BaseTableRec* base, int entry) {
    return ColumnLinkValue(base, entry);
}
// There is no third column list here, so both its value and its name are null.
const ValueCell* BaseThirdValue(BaseTableRec*, int) {
    return nullptr;
}
std::int32_t TableCurrentRowId(TableRec* table) {
    return table ? table->currentRow : 0;
}
// Each call frees the object the previous one returned, even when it then returns null, so a
// caller that needs it longer must copy it. ObjectValueFinish passes this pointer to
// ObjectValueFromRow, whose own call fills the same static again from the same row.
const MapObject* BaseCurrentObject(BaseTableRec* base, int* csys) {
    // One copy is kept: the pointer stays valid until the next call.
    static MapObject current;
    // The first call must set the object up before ObjFreeData sees it.
    static bool initialised = false;
    if (!initialised) {
        InitMapObject(&current, kObjNone);
        initialised = true;
    }
    ObjFreeData(&current);
    InitMapObject(&current, kObjNone);
    if (csys) *csys = 0;
    if (!base || (base->mapPart.storageKind != 1 && base->mapPart.storageKind != 2)) return nullptr;
    std::uint8_t index = 0;
    // The index is set before the object is fetched, so a row without an object still reports its
    // table's coordinate system. ObjectValueFinish keeps that index in the empty value it makes.
    if (csys && CoordSysTableIntern(&base->mapPart.coordsys, &index)) *csys = index;
    // More than a test: it also loads the row's object into current.
    if (!ObjectRefValid(base, nullptr, 0, &current)) {
        ObjFreeData(&current);
        InitMapObject(&current, kObjNone);
        return nullptr;
    }
    return &current;
}

// When the column is out of range the result is null and *type and *width are not written.
const char* BaseColumnName(BaseTableRec* b, int column, int* type, int* width) {
    if (!ColumnInRange(b, column)) return nullptr;
    ColumnDesc& c = b->columns[column];
    if (type) *type = c.cell.type;
    if (width) *width = c.width;
    return c.name;
}
const char* BaseDerivedName(BaseTableRec* base, int entry, int* type, int* width, int* kind) {
    // Cleared first so that *kind is defined even if no link is found.
    if (kind) *kind = 0;
    return ColumnLinkName(base, entry, type, width, kind);
}
const char* BaseThirdName(BaseTableRec*, int, int*, int*) {
    return nullptr;
}
