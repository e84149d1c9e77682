// The in-memory row driver: row nodes in a singly linked list, searched
// linearly (the lists are the rows of one drill-down table or one cached area).
#include "tables/memrows.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "kestrel/value.h"
#include "res/msgids.h"
#include "tables/tabledriver.h"

namespace {

// The handle doubles as the address of the first cell, so no lock or lookup is needed.
ValueCell* Values(const MemRowNode* node) {
    return static_cast<ValueCell*>(node->values);
}

// The cell count comes from the block's size, not from the file's column count, because a row may
// have been built when there were fewer columns. A null array afterwards is what marks the row as
// deleted.
void FreeValues(MemRowNode* node) {
    if (!node->values) return;
    auto n = static_cast<int>(GetHandleSize(&node->values) / sizeof(ValueCell));
    ValueCell* v = Values(node);
    for (int i = 0; i < n; ++i) FreeValue(&v[i]);
    FreeHandle(&node->values);
}

void FreeNode(MemRowNode* node) {
    FreeValues(node);
    ObjFreeData(&node->object);
    std::free(node);
}

// A value array of `count` cells copied from the columns; false when memory runs out.
bool CopyIn(MemHandle* values, int count, const ColumnDesc* columns) {
    ValueCell* v = nullptr;
    MemHandle h = nullptr;
    // A row without columns still gets one cell, so its array is not null and the row does not
    // pass for a deleted one.
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ValueCell) * (count > 0 ? count : 1)), &h, &v))
        return false;
    // Zeroed first, so the cells stay empty when no columns are given.
    std::memset(static_cast<void*>(v), 0, sizeof(ValueCell) * (count > 0 ? count : 1));
    for (int i = 0; columns && i < count; ++i) {
        if (!CopyValue(&v[i], &columns[i].cell)) {
            // Undoes only the copies that succeeded: a failure at cell 2 frees cells 0 and 1, then
            // the block.
            for (int j = 0; j < i; ++j) FreeValue(&v[j]);
            FreeHandle(&h);
            return false;
        }
    }
    *values = h;
    return true;
}

}  // namespace

MemRowList* MemRowsOf(const BaseFileRec* f) {
    return f ? static_cast<MemRowList*>(f->block.memory.rows) : nullptr;
}

// Can be called again on a list that exists, as each append does; its rows are kept. The next id
// starts over only while the list has no nodes.
Flag16 MemRowsInit(BaseFileRec* f) {
    MemRowList* list = MemRowsOf(f);
    if (!list) {
        list = static_cast<MemRowList*>(std::calloc(1, sizeof(MemRowList)));
        if (!list) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return 0;
        }
        f->block.memory.rows = list;
    }
    if (!list->first) list->nextRowId = 0;
    return 1;
}

// Ids are not checked for duplicates; a second row with the same id is hidden behind the first in
// MemRowFind.
Flag16 MemRowAppend(BaseFileRec* f, std::int32_t rowId, const ColumnDesc* columns) {
    if (!MemRowsInit(f)) return 0;
    MemRowList* list = MemRowsOf(f);
    auto* node = static_cast<MemRowNode*>(std::calloc(1, sizeof(MemRowNode)));
    if (!node || !CopyIn(&node->values, f->columnCount, columns)) {
        // CopyIn has already released its own cells, so only the bare node is left to free.
        std::free(node);
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    node->rowId = rowId;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    // Goes past the larger of the two: with 4 as the next id, appending row 9 gives 10, and
    // appending row 2 after that gives 11.
    list->nextRowId = (list->nextRowId > rowId ? list->nextRowId : rowId) + 1;
    return 1;
}

Flag16 MemRowFind(const MemRowList* holder, std::int32_t rowId, MemRowNode** node) {
    if (node) *node = nullptr;
    for (MemRowNode* p = holder ? holder->first : nullptr; p; p = p->next) {
        if (p->rowId != rowId) continue;
        if (node) *node = p;
        return 1;
    }
    return 0;
}

// Deleted rows that still hold an object keep their node and are counted too.
Flag16 MemRowNth(const MemRowList* holder, std::int32_t n, MemRowNode** node) {
    if (node) *node = nullptr;
    if (n < 1) return 0;
    std::int32_t i = 1;
    for (MemRowNode* p = holder ? holder->first : nullptr; p; p = p->next, ++i) {
        if (i != n) continue;
        if (node) *node = p;
        return 1;
    }
    return 0;
}

// Columns beyond the row's own cells keep what they held. The current row moves only after every
// cell was assigned, so a failure halfway leaves it alone while earlier columns have changed.
Flag16 MemRowRead(BaseFileRec* f, std::int32_t rowId, ColumnDesc* columns) {
    MemRowNode* node = nullptr;
    if (!MemRowFind(MemRowsOf(f), rowId, &node) || !node->values) return 0;
    auto n = static_cast<int>(GetHandleSize(&node->values) / sizeof(ValueCell));
    ValueCell* v = Values(node);
    for (int i = 0; columns && i < f->columnCount && i < n; ++i)
        if (!AssignValueGrow(&columns[i].cell, &v[i])) return 0;
    f->currentRow = rowId;
    return 1;
}

Flag16 MemRowWrite(BaseFileRec* f, std::int32_t rowId, const ColumnDesc* columns) {
    MemRowNode* node = nullptr;
    if (!MemRowFind(MemRowsOf(f), rowId, &node)) return 0;
    int count = f->columnCount;
    if (!node->values || static_cast<int>(GetHandleSize(&node->values) / sizeof(ValueCell)) < count) {
        // A deleted row (or one from fewer columns) gets a fresh array.
        MemHandle fresh = nullptr;
        if (!CopyIn(&fresh, count, columns)) {
            ReportError(kSevError, kMsgNoMemoryForOperation);
            return 0;
        }
        // The old array goes only once the new one is complete, so running out of memory leaves
        // the row as it was.
        FreeValues(node);
        node->values = fresh;
    } else {
        ValueCell* v = Values(node);
        for (int i = 0; columns && i < count; ++i)
            if (!AssignValueGrow(&v[i], &columns[i].cell)) return 0;
    }
    f->currentRow = rowId;
    return 1;
}

Flag16 MemRowDelete(BaseFileRec* f, std::int32_t rowId) {
    MemRowList* list = MemRowsOf(f);
    MemRowNode* prev = nullptr;
    MemRowNode* node = list ? list->first : nullptr;
    for (; node && node->rowId != rowId; prev = node, node = node->next) {
    }
    if (!node) return 1;
    FreeValues(node);
    // The node stays as the owner of the object. MemRowFind still finds it, while MemRowRead
    // returns 0 because the values are gone.
    if (node->object.kind != kObjNone) return 1;
    if (prev)
        prev->next = node->next;
    else
        list->first = node->next;
    // Without this the next append would link to freed memory. Removing the sole node leaves both
    // ends null.
    if (list->last == node) list->last = prev;
    FreeNode(node);
    return 1;
}

Flag16 MemRowsFree(BaseFileRec* f) {
    MemRowList* list = MemRowsOf(f);
    if (!list) return 1;
    for (MemRowNode* p = list->first; p;) {
        MemRowNode* next = p->next;
        FreeNode(p);
        p = next;
    }
    std::free(list);
    // Lets MemRowsOf report no list, so a later MemRowsInit builds a new one.
    f->block.memory.rows = nullptr;
    return 1;
}

Flag16 MemoryRowsCreate(BaseFileRec* f, ColumnDesc*) {
    return MemRowsInit(f);
}

Flag16 MemoryRowsAppend(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    if (row <= 0) {
        const MemRowList* list = MemRowsOf(f);
        // A list that has had no rows yet has 0 here, so automatic numbering starts at 1.
        row = list && list->nextRowId > 0 ? list->nextRowId : 1;
    }
    return MemRowAppend(f, row, columns);
}
