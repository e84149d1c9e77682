// In-memory open tables for expression binding until the open-table records
// exist.
#include "tables/opentables_min.h"

#include <cstdio>
#include <cstring>

#include "core/memory.h"
#include "core/strings.h"
#include "kestrel/value.h"

struct MinColumn {
    char name[32];
    int type;
    int width;
    ValueCell value;
    MemHandle code;  // computed column, or null
};

namespace {

// Own record types, handed out as the opaque TableRec/BaseTableRec pointers
// (the real records are defined by the table engine).
struct MinTable;
struct MinBase {
    MinTable* owner;
};
struct MinTable {
    char alias[32];
    int columnCount;
    MinColumn* columns;
    std::int32_t row;
    MinBase base;
    MinTable* next;
};

MinTable* gTables = nullptr;

MinTable* T(TableRec* t) {
    return reinterpret_cast<MinTable*>(t);
}
TableRec* R(MinTable* t) {
    return reinterpret_cast<TableRec*>(t);
}
MinBase* B(BaseTableRec* b) {
    return reinterpret_cast<MinBase*>(b);
}
BaseTableRec* BR(MinBase* b) {
    return reinterpret_cast<BaseTableRec*>(b);
}

int FindColumn(MinTable* t, const char* name) {
    for (int i = 0; i < t->columnCount; ++i) {
        char generic[16];
        std::snprintf(generic, sizeof generic, "COL%d", i + 1);
        if (StrEqualNoCase(t->columns[i].name, name) || StrEqualNoCase(generic, name)) return i;
    }
    if (StrEqualNoCase(name, "RowID")) return 254;
    return -1;
}

bool Fill(MinTable* t, int number, ColumnBinding* out) {
    out->table = R(t);
    out->base = BR(&t->base);
    out->number = number;
    out->code = nullptr;
    if (number == 254) {
        out->kind = kColBindRowId;
        return true;
    }
    if (t->columns[number].code) {
        out->kind = kColBindCode;
        out->code = t->columns[number].code;
        return true;
    }
    out->kind = kColBindBase;
    return true;
}
}  // namespace

TableRec* FindTableByName(const char* alias) {
    if (!alias) return nullptr;
    for (MinTable* t = gTables; t; t = t->next)
        if (StrEqualNoCase(t->alias, alias)) return R(t);
    return nullptr;
}

Flag16 ResolveColumnBinding(int tableCount, TableRec** tables, const char* name, ColumnBinding* out) {
    if (!name || !out) return 0;
    char tablePart[64] = {0};
    const char* column = name;
    const char* dot = std::strchr(name, '.');
    if (dot) {
        std::size_t n = static_cast<std::size_t>(dot - name);
        if (n >= sizeof tablePart) return 0;
        std::memcpy(tablePart, name, n);
        column = dot + 1;
    }
    if (tableCount > 0) {
        for (int i = 0; i < tableCount; ++i) {
            MinTable* t = T(tables[i]);
            if (!t || (dot && !StrEqualNoCase(t->alias, tablePart))) continue;
            int c = FindColumn(t, column);
            if (c >= 0) return Fill(t, c, out) ? 1 : 0;
        }
        return 0;
    }
    if (!dot) return 0;
    MinTable* t = T(FindTableByName(tablePart));
    if (!t) return 0;
    int c = FindColumn(t, column);
    return c >= 0 && Fill(t, c, out) ? 1 : 0;
}

const ValueCell* BaseColumnValue(BaseTableRec* b, int column) {
    MinBase* base = B(b);
    if (!base || !base->owner || column < 0 || column >= base->owner->columnCount) return nullptr;
    return &base->owner->columns[column].value;
}
const ValueCell* BaseDerivedValue(BaseTableRec*, int) {
    return nullptr;
}
const ValueCell* BaseThirdValue(BaseTableRec*, int) {
    return nullptr;
}
std::int32_t TableCurrentRowId(TableRec* table) {
    return table ? T(table)->row : 0;
}
const MapObject* BaseCurrentObject(BaseTableRec*, int* csys) {
    if (csys) *csys = 0;
    return nullptr;
}

const char* BaseColumnName(BaseTableRec* b, int column, int* type, int* width) {
    MinBase* base = B(b);
    if (!base || !base->owner || column < 0 || column >= base->owner->columnCount) return nullptr;
    MinColumn& c = base->owner->columns[column];
    if (type) *type = c.type;
    if (width) *width = c.width;
    return c.name;
}
const char* BaseDerivedName(BaseTableRec*, int, int*, int*, int*) {
    return nullptr;
}
const char* BaseThirdName(BaseTableRec*, int, int*, int*) {
    return nullptr;
}

TableRec* MinTableOpen(const char* alias, int columnCount, const char* const* names, const int* types,
                       const int* widths) {
    if (!alias || columnCount < 0 || columnCount > 250) return nullptr;
    MinTable* t = nullptr;
    MemHandle h = nullptr;
    if (!AllocHandle(sizeof(MinTable), &h, &t)) return nullptr;
    MemHandle hc = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(MinColumn) * (columnCount + 1)), &hc, &t->columns)) {
        FreeHandle(&h);
        return nullptr;
    }
    StrCopyBounded(t->alias, alias, sizeof t->alias);
    t->columnCount = columnCount;
    t->base.owner = t;
    t->row = 1;
    for (int i = 0; i < columnCount; ++i) {
        MinColumn& c = t->columns[i];
        StrCopyBounded(c.name, names[i], sizeof c.name);
        c.type = types[i];
        c.width = widths ? widths[i] : 0;
        c.value.type = static_cast<std::uint8_t>(types[i]);
        if (c.type == kValString) {
            InitValueString(&c.value, kValString, c.width > 0 ? c.width : 254);
        }
    }
    t->next = gTables;
    gTables = t;
    return R(t);
}

void MinTableClose(TableRec* rec) {
    MinTable* table = T(rec);
    for (MinTable** p = &gTables; *p; p = &(*p)->next) {
        if (*p == table) {
            *p = table->next;
            for (int i = 0; i < table->columnCount; ++i) {
                FreeValue(&table->columns[i].value);
                FreeHandle(&table->columns[i].code);
            }
            MemHandle hc = table->columns;
            FreeHandle(&hc);
            MemHandle h = table;
            FreeHandle(&h);
            return;
        }
    }
}

void MinTableCloseAll() {
    while (gTables) MinTableClose(R(gTables));
}

BaseTableRec* MinTableBase(TableRec* table) {
    return table ? BR(&T(table)->base) : nullptr;
}

ValueCell* MinTableCell(TableRec* rec, int column) {
    MinTable* table = T(rec);
    if (!table || column < 0 || column >= table->columnCount) return nullptr;
    return &table->columns[column].value;
}

void MinTableSetRow(TableRec* table, std::int32_t row) {
    if (table) T(table)->row = row;
}

Flag16 MinTableAddComputed(TableRec* rec, const char* name, MemHandle code, int type) {
    MinTable* table = T(rec);
    if (!table) return 0;
    int n = table->columnCount;
    MemHandle hc = table->columns;
    if (!ResizeHandle(static_cast<std::uint32_t>(sizeof(MinColumn) * (n + 2)), &hc, &table->columns))
        return 0;
    MinColumn& c = table->columns[n];
    std::memset(&c, 0, sizeof c);
    StrCopyBounded(c.name, name, sizeof c.name);
    c.type = type;
    c.code = code;
    table->columnCount = n + 1;
    return 1;
}
