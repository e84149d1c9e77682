// Column links of Add Column.
#include "tables/collink.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/exprcode.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/storedexpr.h"
#include "tables/tablerec.h"
#include "values/value.h"

// The link's value file: a temporary native data file of one column (the
// link's), row n holding the value for base row n. Values live on disk, so
// a column over millions of rows costs the cache's memory, not theirs.
struct ColumnLinkValues {
    BaseFileRec file;
};

namespace {

std::vector<ColumnLink*>* LinksOf(BaseTableRec* b) {
    return b ? static_cast<std::vector<ColumnLink*>*>(b->links) : nullptr;
}

void FreeValues(ColumnLink* link) {
    if (!link->values) return;
    ColumnLinkFileDelete(link);
    delete link->values;
    link->values = nullptr;
}

void ColumnLinkDispose(ColumnLink* link) {
    if (link->dispose && link->data) link->dispose(link->data);
    link->dispose = nullptr;
    link->recompute = nullptr;
    link->data = nullptr;
    link->source = nullptr;
    link->kind = kLinkPlain;
    // A plain link is kept by its values alone.
    if (link->definition) FreeHandle(&link->definition);
}

void FreeLink(ColumnLink* link) {
    ColumnLinkDispose(link);
    FreeValues(link);
    FreeValue(&link->column.cell);
    delete link;
}

// The cell of a column type and width, empty.
bool InitCell(ColumnLink* link) {
    ColumnDesc* c = &link->column;
    int type = link->type;
    std::memset(&c->cell, 0, sizeof c->cell);
    if (type == kValString) return InitValueString(&c->cell, kValString, c->width) != 0;
    c->cell.type = static_cast<std::uint8_t>(type);
    return true;
}

std::uint32_t StampOf(const TableRec* t) {
    std::uint32_t s = 0;
    for (int i = 0; t && i < t->baseCount; ++i)
        if (t->bases[i] && t->bases[i]->changeStamp > s) s = t->bases[i]->changeStamp;
    return s;
}

void ColumnLinkMaterialize(ColumnLink* link);

// A dynamic link whose tables changed since it was computed computes again.
void ColumnLinkSync(ColumnLink* link) {
    if (link->kind != kLinkDynamic || !link->recompute || link->state == kLinkComputing) return;
    if (link->state == kLinkComputed && ColumnLinkTablesStamp(link) == link->stamp) return;
    ColumnLinkMaterialize(link);
}

// Every row of the link computed; the rows the tables were on are read again
// afterwards, so that the reader sees its own row.
void ColumnLinkMaterialize(ColumnLink* link) {
    RowPosition target{}, source{};
    RowPositionSave(&target, link->table);
    RowPositionSave(&source, link->source);
    link->state = kLinkComputing;
    Flag16 ok = link->recompute(link, link->data);
    link->state = kLinkComputed;
    link->stamp = ColumnLinkTablesStamp(link);
    link->cellRow = 0;
    if (!ok) ErrClear();  // the column keeps what it had; a reader has no one to tell
    if (link->source) RowPositionRestore(&source);
    RowPositionRestore(&target);
}

}  // namespace

std::uint32_t ColumnLinkTablesStamp(const ColumnLink* link) {
    std::uint32_t a = StampOf(link->table), b = StampOf(link->source);
    return a > b ? a : b;
}

Flag16 ColumnLinkAdd(TableRec* t, const char* name, int type, int width, int decimals, ColumnLink** out) {
    *out = nullptr;
    if (!t || !name) return 0;
    // A column is added to a table over one base table of its own.
    bool plainKind = t->kind == kTableBase || t->kind == kTableQuery || t->kind == kTableFourth;
    if (!plainKind || t->baseCount != 1 || !t->bases[0] || t->specialKind != 0 ||
        t->tableClass == kClassSeamless) {
        ReportError(kSevError, kMsgCannotChange, t->alias);
        return 0;
    }
    int existing = -1;
    if (TableColumnByName(t, name, &existing) && existing >= 0 && existing < t->columnCount) {
        ReportError(kSevError, kMsgColumnExists, name);
        return 0;
    }
    if (t->columnCount >= 250) {
        ReportError(kSevError, kMsgAddColumnFailed, name);
        return 0;
    }
    BaseTableRec* b = t->bases[0];
    auto* links = LinksOf(b);
    if (!links) {
        links = new (std::nothrow) std::vector<ColumnLink*>();
        if (!links) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        b->links = links;
    }
    auto* link = new (std::nothrow) ColumnLink{};
    if (link) link->values = new (std::nothrow) ColumnLinkValues{};
    if (!link || !link->values) {
        if (link) delete link->values;
        delete link;
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    link->kind = kLinkPlain;
    link->state = kLinkNotComputed;
    link->table = t;
    StrCopyBounded(link->column.name, name, sizeof link->column.name);
    link->type = static_cast<std::uint8_t>(type);
    link->column.width = static_cast<std::uint8_t>(width);
    link->column.decimals = static_cast<std::uint8_t>(decimals);
    if (!InitCell(link)) {
        FreeLink(link);
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    if (!ColumnLinkFileCreate(link)) {
        FreeLink(link);
        ReportError(kSevError, kMsgAddColumnFailed, name);
        return 0;
    }
    // The table column reads the link, as entry n of the base's links.
    int entry = static_cast<int>(links->size());
    QueryColumn column;
    if (!QueryColumnInit(&column, t, b, &link->column, entry)) {
        FreeLink(link);
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    StoredExprBytes(column.expression)[1] = kCodeConstDerived;
    column.editable = 0;
    QueryColumn* cols = nullptr;
    MemHandle h = t->columns;
    std::uint32_t size = static_cast<std::uint32_t>(sizeof(QueryColumn) * (t->columnCount + 1));
    if (!(h ? ResizeHandle(size, &h, &cols) : AllocHandle(size, &h, &cols))) {
        QueryColumnFree(&column);
        FreeLink(link);
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    t->columns = h;
    cols[t->columnCount++] = column;
    links->push_back(link);
    *out = link;
    return 1;
}

void ColumnLinkRemove(ColumnLink* link) {
    if (!link || !link->table) return;
    TableRec* t = link->table;
    BaseTableRec* b = t->bases[0];
    auto* links = LinksOf(b);
    if (!links || links->empty() || links->back() != link) return;  // only the last one added goes
    QueryColumn* cols = TableColumns(t);
    if (cols && t->columnCount > 0) QueryColumnRemove(&t->columns, &t->columnCount, t->columnCount - 1);
    links->pop_back();
    FreeLink(link);
}

Flag16 ColumnLinkFileCreate(ColumnLink* link) {
    if (!link || !link->values) return 0;
    BaseFileRec* f = &link->values->file;
    // The file's column is the link's own: its cell is the row buffer.
    char name[sizeof link->column.name];
    std::memcpy(name, link->column.name, sizeof name);
    bool ok = BaseFileCreate(0, nullptr, -1, 1, f, kDriverNative, 1, &link->column, nullptr, 0) != 0;
    std::memcpy(link->column.name, name, sizeof name);
    if (ok && !BaseFileRefOpen(f)) {
        BaseFileFreeStructure(f, nullptr);
        ok = false;
    }
    if (!ok) *f = BaseFileRec{};
    return ok ? 1 : 0;
}

void ColumnLinkFileDelete(ColumnLink* link) {
    if (!link || !link->values) return;
    BaseFileRec* f = &link->values->file;
    if (f->data <= 0 && !f->driverType) return;
    while (f->useCount > 0 && f->useCount != kUseCountBroken)
        if (!BaseFileRefClose(f)) f->useCount = 0;
    BaseFileFreeStructure(f, nullptr);
    *f = BaseFileRec{};
}

Flag16 AddColumnReadRows(ColumnLink* link, const ValueCell* value, std::int32_t row) {
    if (!link || !link->values || row < 1) return 0;
    BaseFileRec* f = &link->values->file;
    link->cellRow = 0;
    FreeValue(&link->column.cell);
    if (!InitCell(link)) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    if (!BaseFileRefOpen(f)) return 0;
    bool ok = true;
    // Rows the column has no value for yet hold empty values.
    while (ok && f->rowCount < row - 1) {
        std::int32_t added = 0;
        ok = BaseFileAppendRow(f, &link->column, &added) != 0;
    }
    if (ok && value && value->type != kValNone) ok = ColumnAssignValue(&link->column, value) != 0;
    if (ok) {
        std::int32_t at = row;
        ok = f->rowCount < row ? BaseFileAppendRow(f, &link->column, &at) != 0
                               : BaseFileWriteRow(f, &link->column, row) != 0;
    }
    BaseFileRefClose(f);
    return ok ? 1 : 0;
}

Flag16 ColumnLinkStoreValue(ColumnLink* link, std::int32_t baseRow, const ValueCell* value) {
    return AddColumnReadRows(link, value, baseRow);
}

namespace {

// Reads the link's value for a base row into its cell (empty past the file's rows).
const ValueCell* ReadLinkRow(ColumnLink* link, std::int32_t baseRow) {
    ValueCell& out = link->column.cell;
    BaseFileRec* f = &link->values->file;
    FreeValue(&out);
    if (!InitCell(link)) return nullptr;
    if (baseRow < 1 || baseRow > f->rowCount) return &out;
    if (!BaseFileRefOpen(f)) return nullptr;
    int deleted = 0;
    bool ok = BaseFileReadRow(f, &link->column, baseRow, &deleted) != 0;
    BaseFileRefClose(f);
    if (!ok) {
        FreeValue(&out);
        InitCell(link);
        return nullptr;
    }
    return &out;
}

}  // namespace

void ColumnLinkMakeDynamic(ColumnLink* link, TableRec* source, Flag16 (*recompute)(ColumnLink*, void*),
                           void (*dispose)(void*), void* data) {
    link->kind = kLinkDynamic;
    link->source = source;
    link->recompute = recompute;
    link->dispose = dispose;
    link->data = data;
    link->state = kLinkComputed;
    link->stamp = ColumnLinkTablesStamp(link);
}

Flag16 ColumnLinkSetDefinition(ColumnLink* link, const char* text) {
    if (!link) return 0;
    if (link->definition) FreeHandle(&link->definition);
    if (!text) return 1;
    std::size_t n = std::strlen(text) + 1;
    char* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(n), &link->definition, &p)) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    std::memcpy(p, text, n);
    return 1;
}

int ColumnLinkCount(BaseTableRec* b) {
    auto* links = LinksOf(b);
    return links ? static_cast<int>(links->size()) : 0;
}

ColumnLink* ColumnLinkAt(BaseTableRec* b, int entry) {
    auto* links = LinksOf(b);
    if (!links || entry < 0 || entry >= static_cast<int>(links->size())) return nullptr;
    return (*links)[static_cast<std::size_t>(entry)];
}

const ValueCell* ColumnLinkFetch(ColumnLink* link, std::int32_t baseRow) {
    if (!link) return nullptr;
    ColumnLinkSync(link);
    link->cellRow = 0;
    return ReadLinkRow(link, baseRow);
}

const ValueCell* ColumnLinkValue(BaseTableRec* b, int entry) {
    auto* links = LinksOf(b);
    if (!links || entry < 0 || entry >= static_cast<int>(links->size())) return nullptr;
    ColumnLink* link = (*links)[static_cast<std::size_t>(entry)];
    ColumnLinkSync(link);
    std::int32_t row = b->file.currentRow;
    if (row >= 1 && row == link->cellRow) return &link->column.cell;
    const ValueCell* v = ReadLinkRow(link, row);
    link->cellRow = v ? row : 0;
    return v;
}

const char* ColumnLinkName(BaseTableRec* b, int entry, int* type, int* width, int* kind) {
    auto* links = LinksOf(b);
    if (!links || entry < 0 || entry >= static_cast<int>(links->size())) return nullptr;
    ColumnLink* link = (*links)[static_cast<std::size_t>(entry)];
    if (type) *type = link->type;
    if (width) *width = link->column.width;
    if (kind) *kind = link->kind;
    return link->column.name;
}

void ColumnLinksForgetTable(TableRec* gone) {
    // Links live on base tables: each is reached through the table that owns
    // it (a query's base pointers may outlive a base closed before the query).
    for (TableRec* t = TableMinFirst(); t; t = t->next) {
        if (t->kind != kTableBase || t->baseCount < 1) continue;
        auto* links = LinksOf(t->bases[0]);
        if (!links) continue;
        for (ColumnLink* link : *links) {
            if (link->kind != kLinkDynamic || (link->source != gone && link->table != gone)) continue;
            // Bring it up to date while its source can still be read, then let go.
            if (link->table != gone) ColumnLinkSync(link);
            ColumnLinkDispose(link);
        }
    }
}

void ColumnLinkFree(BaseTableRec* b) {
    auto* links = LinksOf(b);
    if (!links) return;
    for (ColumnLink* link : *links) FreeLink(link);
    delete links;
    b->links = nullptr;
    b->linkCount = 0;
}
