// Row-set passes over a table: every changed row goes through TableWriteRow.
#include "tables/rowpass.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tables/edittarget.h"
#include "tables/objstore.h"
#include "tables/opentables.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/storedexpr.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {

bool HasObjectStorage(const BaseTableRec* b) {
    return b && (b->mapPart.storageKind == 1 || b->mapPart.storageKind == 2);
}

bool IsTextColumn(int type) {
    return type == kColChar || type == kColChar25;
}

// Writes into the text block the cell already has and never makes it larger. The length is the
// smaller of the column width and the block less its closing zero: width 10 in a block of 8 bytes
// keeps 7 characters. A width of 0 leaves the block alone as the limit, and a null text gives an
// empty one.
void SetColumnText(ColumnDesc& c, const char* text) {
    char* t = const_cast<char*>(ValueText(&c.cell));
    if (!t) return;
    MemHandle block = c.cell.ptr;
    std::size_t room = GetHandleSize(&block);
    std::size_t limit = c.width > 0 ? c.width : room - 1;
    if (room > 0 && limit > room - 1) limit = room - 1;
    std::size_t n = text ? strnlen(text, limit) : 0;
    if (n) std::memcpy(t, text, n);
    t[n] = 0;
}

}  // namespace

// Converts the value to the column's own type and stores it; a failed conversion leaves the old
// value in place. Returns 0 after a failure, with an error reported.
Flag16 ColumnAssignValue(ColumnDesc* column, const ValueCell* v) {
    ColumnDesc& c = *column;
    int type = c.cell.type;
    if (IsTextColumn(type)) {
        // Text passes through this buffer, so at most 511 characters reach the column even if it
        // is wider.
        char text[512];
        if (ValueIsStringFamily(v->type)) {
            // The text as far as the buffer holds it (SetColumnText reads up to its end).
            const char* s = ValueText(v);
            const std::size_t n = s ? strnlen(s, sizeof text - 1) : 0;
            if (n) std::memcpy(text, s, n);
            text[n] = 0;
        } else if (v->type == kValNone) {
            text[0] = 0;
        } else if (!ValueToPlainText(v, text, sizeof text, -1)) {
            ReportError(kSevError, kMsgCannotConvert);
            return false;
        }
        SetColumnText(c, text);
        return 1;
    }
    bool ok = true;
    switch (type) {
        case kColDecimal:
        case kColFloat: {
            double x = 0;
            ok = ValueToDouble(v, &x) != 0;
            if (ok) c.cell.num = x;
            break;
        }
        case kColInteger: {
            std::int32_t n = 0;
            ok = ValueToInt(v, &n) != 0;
            if (ok) c.cell.lng = n;
            break;
        }
        case kColSmallInt: {
            std::int16_t n = 0;
            ok = ValueToSmallInt(v, &n) != 0;
            if (ok) c.cell.shrt = n;
            break;
        }
        case kColDate: {
            DateRec d{};
            ok = ValueToDate(v, &d) != 0;
            if (ok) c.cell.date = d;
            break;
        }
        case kColLogical:
            // Has no failing case: whatever the value is, the column becomes 0 or 1.
            c.cell.logical = ValueToLogical(v) ? 1 : 0;
            break;
        default:
            ok = false;
            break;
    }
    // A conversion may have reported its own error already; the general message is added only when
    // none is queued.
    if (!ok && !ErrCount()) ReportError(kSevError, kMsgCannotConvert);
    return ok ? 1 : 0;
}

namespace {

bool AssignToColumn(ColumnDesc& c, const ValueCell* v) {
    return ColumnAssignValue(&c, v) != 0;
}

// Text is copied by its characters, since copying the cell would leave both columns pointing at
// one block. Other values are copied as a whole cell, so both columns should hold the same kind of
// value.
void CopyColumnValue(ColumnDesc& to, const ColumnDesc& from) {
    if (IsTextColumn(to.cell.type)) {
        const char* s = ValueText(&from.cell);
        SetColumnText(to, s ? s : "");
        return;
    }
    // The type and the extra field describe the receiving column, so they are put back after the
    // copy.
    std::uint8_t type = to.cell.type;
    std::int32_t extra = to.cell.extra;
    std::memcpy(&to.cell, &from.cell, sizeof to.cell);
    to.cell.type = type;
    to.cell.extra = extra;
}

}  // namespace

// The state of one pass; a named home, as the one-row-at-a-time append keeps it.
namespace rowpass_state {
// Filled by the opening code and passed to each row step. The assignments are only borrowed, so
// the list must outlive the pass.
struct Pass {
    // Row numbers given to the update and delete steps are rows of this table; the base row
    // written in target can have another number.
    TableRec* table;
    BaseTableRec* target;
    const ColumnAssignment* list;
    // Null when one row is made from the assignments alone.
    TableRec* source;
    // Also says that the cursor is open and must be closed at the end.
    bool sourceObjects;
    bool objectsOnly;
    SearchCursor cursor;
    // The number of the last row added, or 0 while there is none; closing the pass puts the table
    // on it.
    std::int32_t lastRow;
    bool written;
    IdSet* deletedIds;  // base rows deleted, collected when the editing target holds the table
    // The edit whose data file one new row is written and read back through, held open.
    PendingEdit* heldEdit;
    bool copyPass;  // the rows of a saved copy, appended one at a time
};
}  // namespace rowpass_state

namespace {

using rowpass_state::Pass;

// The target's coordinate system for an object value; the value is brought into it.
bool ObjectIntoTarget(Pass& p, ValueCell* v) {
    // The low byte of the value's extra field names its coordinate system, and the target's is
    // registered first to get a number to compare it with.
    std::uint8_t target = 0;
    if (!CoordSysTableIntern(&p.target->mapPart.coordsys, &target)) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return false;
    }
    int from = v->extra & 0xff;
    if (from == kCoordSysCurrentIndex) from = CurrentCoordSysIndex();
    if (from == target) return true;
    // The marker for the current system is replaced by the real index before the conversion,
    // leaving the higher bits as they were.
    v->extra = (v->extra & ~0xff) | from;
    ValueCell other{};
    other.type = kValObject;
    other.extra = target;
    if (!TransformObjectValue(v, &other)) {
        if (!ErrCount()) ReportError(kSevError, kMsgNotAvailable, "Coordinate conversion");
        return false;
    }
    return true;
}

// Evaluates the assignments: columns go to the edit columns, an object to objectCell.
bool EvaluateAssignments(Pass& p, ValueCell* objectCell, bool* haveObject) {
    // The values go into the edit's columns, not into the row buffers, so expressions later in the
    // list still read the row as it was fetched. On failure an object already taken stays in
    // objectCell, and the caller has to free it in either case.
    PendingEdit* e = p.target->edit;
    for (const ColumnAssignment* a = p.list; a; a = a->next) {
        // A literal text for a text column is copied into it as it stands.
        if (a->valueKind == kAssignLiteral &&
            (a->value.type == kValString || a->value.type == kValStringLit) && ValueText(&a->value) &&
            a->column >= 0 && e && e->columns && a->column < e->columnCount &&
            IsTextColumn(e->columns[a->column].cell.type)) {
            if (!AssignToColumn(e->columns[a->column], &a->value)) return false;
            continue;
        }
        // The literal is copied because the list is used again for each row, while this value is
        // freed or handed over below.
        ValueCell v{};
        bool ok = a->valueKind == kAssignLiteral ? CopyValue(&v, &a->value) != 0
                                                 : a->code && StoredExprEvaluate(a->code, &v) != 0;
        if (!ok) {
            FreeValue(&v);
            return false;
        }
        if (a->column == kColumnObject) {
            if (v.type == kValObjectRef) ObjectValueFinish(&v);
            // Only one object can be assigned to a row; a second one is refused with the same
            // message as a value that is no object.
            if (v.type != kValObject || *haveObject) {
                FreeValue(&v);
                ReportError(kSevError, kMsgNotObject, "");
                return false;
            }
            *objectCell = v;  // taken over
            *haveObject = true;
            if (objectCell->ptr && !ObjectIntoTarget(p, objectCell)) return false;
            continue;
        }
        // A column number outside the edit's columns is passed over without an error, after its
        // expression has been evaluated.
        if (e && e->columns && a->column >= 0 && a->column < e->columnCount)
            ok = AssignToColumn(e->columns[a->column], &v);
        FreeValue(&v);
        if (!ok) return false;
    }
    return true;
}

// Stores the object for a row already written. row counts in the pass's table and baseRow in the
// target base. A value without an object is a success and stores nothing.
bool StoreObjectValue(Pass& p, std::int32_t row, std::int32_t baseRow, ValueCell* objectCell) {
    auto* object = static_cast<MapObject*>(objectCell->ptr);
    if (!object) return true;
    // A row of a query (the selection) is not the row of its base table: the
    // object goes into the base table's own row.
    TableRec* owner = BaseTableOwner(p.target);
    // For instance, if row 3 of a selection is row 120 of its base table, the object is stored in
    // row 120 of the owner.
    if (owner && owner != p.table && TableObjectBase(p.table) == p.target)
        return ObjStoreInTableRow(owner, baseRow, object, nullptr, nullptr, -1) != 0;
    return ObjStoreInTableRow(p.table, row, object, nullptr, nullptr, -1) != 0;
}

// A copy made at edit version 100 keeps its versions: an object that would
// need higher ones is repaired for them where it can be, else the row is copied
// without it.
bool ObjectKeepsCopyVersions(const Pass& p, MapObject* o) {
    const PendingEdit* e = p.target->edit;
    if (!p.copyPass || !e || e->versions[2] != 100) return true;
    std::int32_t needed[3];
    if (!VersionsForObject(e->versions, needed, o, p.target)) return true;
    // The test is made again after the repair, as a repaired object may still need more than the
    // copy's versions allow.
    return RepairRegionForVersion(e->versions, o, p.target) &&
           !VersionsForObject(e->versions, needed, o, p.target);
}

// Makes one new row: fetch the source row, fill the edit columns, write the row, then store its
// object. The object comes last because it is stored under the number of a row that must exist.
bool InsertOne(Pass& p) {
    if (p.source) {
        std::int16_t end = 0;
        // A deleted or missing source row is skipped and counts as success, so the pass goes on.
        if (!FetchRow(p.source, kFetchRow, p.source->currentRow, nullptr, nullptr, &end)) return true;
    }
    // Columns with no assignment must not carry over values from the row written before.
    EditColumnsClear(p.target);
    ValueCell objectCell{};
    bool haveObject = false;
    if (!EvaluateAssignments(p, &objectCell, &haveObject)) {
        FreeValue(&objectCell);
        return false;
    }
    std::int32_t row = NextNewRowNumber(p.target);
    // From here to the row read back no statement runs that could end the edit.
    PendingEdit* e = p.target->edit;
    // Only the insert of a single row holds the file open, and only if no one else has it open.
    // InsertPassClose closes it again after reading the row back.
    if (!p.source && e && p.target->columnCount > 0 && e->data.useCount == 0 &&
        BaseFileOpen(nullptr, &e->data, 2))
        p.heldEdit = e;
    bool ok = TableWriteRow(p.target, row, kWriteAdd) != 0;
    if (!ok) {
        // The number was not used: the next insert takes it.
        if (row == p.target->file.rowCount + p.target->appendedRows) --p.target->appendedRows;
        FreeValue(&objectCell);
        return false;
    }
    // An object from the assignments takes the place of the source row's object.
    if (haveObject) {
        ok = StoreObjectValue(p, row, row, &objectCell);
    } else if (p.sourceObjects) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        // The cursor works on rows of the base that carries the objects, so the source row is
        // mapped to that base first.
        std::int32_t sourceRow = TableObjectRowOf(p.source, p.source->currentRow);
        if (SearchCursorFetch(&p.cursor, sourceRow, 1, &o, nullptr) && ObjectKeepsCopyVersions(p, &o)) {
            ValueCell v{};
            if (MakeObjectValue(&o, 0, &v)) {
                BaseTableRec* sb = TableObjectBase(p.source);
                std::uint8_t from = 0;
                // The value is marked with the source's coordinate system, so that
                // ObjectIntoTarget knows what to convert from.
                if (sb && CoordSysTableIntern(&sb->mapPart.coordsys, &from)) v.extra = from;
                ok = ObjectIntoTarget(p, &v) && StoreObjectValue(p, row, row, &v);
            } else {
                ok = false;
            }
            FreeValue(&v);
        }
        ObjFreeData(&o);
    }
    FreeValue(&objectCell);
    if (!ok) return false;
    // Set only after both the row and its object are stored, so lastRow never names a row whose
    // object failed.
    p.lastRow = row;
    p.written = true;
    TableNotifyLayers(p.table, row, -1);
    return true;
}

// Changes one row by writing the whole of it again, with the assigned columns replaced.
bool UpdateOne(Pass& p, std::int32_t row) {
    std::int16_t end = 0;
    if (!FetchRow(p.table, kFetchRow, row, nullptr, nullptr, &end)) return true;  // deleted or missing
    // For a query the fetch above put the target on the base row that belongs to this row; the
    // write needs that number and the row step has only the other.
    std::int32_t baseRow = p.target->file.currentRow;
    PendingEdit* e = p.target->edit;
    // The whole row is written, so the edit columns start from the present values; otherwise
    // columns without an assignment would lose theirs.
    for (int i = 0; e && e->columns && i < e->columnCount && i < p.target->columnCount; ++i)
        CopyColumnValue(e->columns[i], p.target->columns[i]);
    ValueCell objectCell{};
    bool haveObject = false;
    bool ok = EvaluateAssignments(p, &objectCell, &haveObject);
    if (ok) ok = TableWriteRow(p.target, baseRow, kWriteUpdate) != 0;
    if (ok && haveObject) ok = StoreObjectValue(p, row, baseRow, &objectCell);
    FreeValue(&objectCell);
    if (!ok) {
        // The message is queued once, even if the write below this level has already reported it.
        if (!ErrIsQueued(kMsgChangedRowWriteFailed))
            ReportError(kSevError, kMsgChangedRowWriteFailed, p.table->alias);
        return false;
    }
    p.written = true;
    return true;
}

// Passes over more rows than this run inside the progress dialog.
constexpr std::int32_t kPassDirectLimit = 50;
constexpr std::uint32_t kPassSliceTicks = 200;  // hundredths of a second per progress step

using RowStep = bool (*)(Pass& p, std::int32_t row);

// Walks either the rows from next to last or, when ids is set, the ids of a set. It keeps its
// place between calls, so the progress dialog can run it in slices.
struct RowWalk {
    Pass* pass;
    RowStep step;
    std::int32_t next;
    std::int32_t last;
    std::int32_t count;
    bool failed;
    const IdSet* ids;  // when set, next is the id to do (0 or less: none left)
    IdSetIter iter;
};

// The row to do next, or 0 when the walk is through.
std::int32_t TakeRow(RowWalk* w) {
    // The following id is taken from the set before the current one is worked on, so next is
    // always one ahead of the row being done.
    if (w->ids) {
        std::int32_t id = w->next;
        if (id > 0) w->next = IdSetNext(w->ids, 0, &w->iter);
        return id > 0 ? id : 0;
    }
    return w->next <= w->last ? w->next++ : 0;
}

// Does rows for about two seconds and then returns 1 to be called again. A return of 0 ends the
// task both at the last row and at a failure, and the failed flag tells the two apart.
Flag16 WalkStep(ProgressTask* task) {
    auto* w = static_cast<RowWalk*>(task->data);
    std::uint32_t start = TickCount100();
    for (std::int32_t row = TakeRow(w); row > 0; row = TakeRow(w)) {
        if (!w->step(*w->pass, row)) {
            w->failed = true;
            return 0;
        }
        ProgressTaskAddDone(task, 1.0, 1.0);  // one step of the task's count a row
        // Looked at after the row is done, so each call gets through at least one row however long
        // it takes.
        if (TickCount100() - start >= kPassSliceTicks) return 1;
    }
    task->done = 1;
    return 0;
}

// The task keeps only a pointer to the walk, so the walk must live until ProgressRun returns. Both
// results are needed: the run may stop by itself, or a step may have failed.
bool RunWalk(Pass& p, RowWalk* walk, MessageId progressText) {
    char title[256];
    TableFormatMessage(title, sizeof title, progressText, p.table->alias, nullptr);
    ProgressTask task;
    ProgressTaskInit(&task, walk, title, 0, walk->count);
    task.step = WalkStep;
    Flag16 ok = ProgressRun(&task);
    return ok && !walk->failed;
}

// Calls the step for each row from first to last, stopping at the first failure.
bool RunRows(Pass& p, std::int32_t first, std::int32_t last, RowStep step, MessageId progressText) {
    if (first > last) return true;
    if (first == last) return step(p, first);
    // This is one less than the number of rows: rows 1 to 50 give 49 and run directly, while rows
    // 1 to 51 give 50 and go to the dialog.
    std::int32_t count = last - first;
    if (count < kPassDirectLimit) {
        for (std::int32_t r = first; r <= last; ++r)
            if (!step(p, r)) return false;
        return true;
    }
    RowWalk walk{&p, step, first, last, count, false, nullptr, {}};
    return RunWalk(p, &walk, progressText);
}

// The same for the ids of a set, in set order; 50 ids or more run inside the progress dialog.
bool RunIds(Pass& p, const IdSet* ids, RowStep step, MessageId progressText) {
    RowWalk walk{&p, step, 0, 0, IdSetCount(ids), false, ids, {}};
    // The 1 starts the iteration afresh; TakeRow goes on from there with 0. An empty set must give
    // 0 or less here, which ends the walk before its first step.
    walk.next = IdSetNext(ids, 1, &walk.iter);
    if (walk.count < kPassDirectLimit) {
        for (std::int32_t row = TakeRow(&walk); row > 0; row = TakeRow(&walk))
            if (!step(p, row)) return false;
        return true;
    }
    return RunWalk(p, &walk, progressText);
}

// InsertOne fetches the row the source stands on, so setting the position is enough to choose it.
bool InsertFromSourceRow(Pass& p, std::int32_t row) {
    p.source->currentRow = row;
    return InsertOne(p);
}

// Deletes the row, its object, or only the object. A row already gone counts as success, which
// lets a pass over all rows cross earlier deletions.
bool DeleteOne(Pass& p, std::int32_t row) {
    std::int16_t end = 0;
    if (!FetchRow(p.table, kFetchRow, row, nullptr, nullptr, &end)) return true;
    std::int32_t baseRow = p.target->file.currentRow;
    // The ids gathered here are base rows, and DeletePass takes them out of the editing target
    // when the walk is over.
    if (p.deletedIds && !p.objectsOnly) IdSetAdd(p.deletedIds, baseRow);
    if (!p.objectsOnly && !TableWriteRow(p.target, baseRow, kWriteDelete)) return false;
    // Tables with no place for objects skip this, so deleting their rows does not fail for want of
    // an object.
    BaseTableRec* objects = TableObjectBase(p.table);
    if (HasObjectStorage(objects) && !ObjDeleteFromTableRow(p.table, row, nullptr)) {
        ReportError(kSevError, kMsgObjectDelete, p.table->alias);
        return false;
    }
    return true;
}

// Looks at the data bit alone. A value of 2 blocks objects but not data, so rows can still be
// added, though the deletion of whole rows below refuses any nonzero value.
bool DataReadOnly(const BaseTableRec* b) {
    return b->readOnly == 255 || (b->readOnly & 1);
}

}  // namespace

// Adds the assignment at the end, as the list is evaluated in order. The node takes over the code
// and AssignmentListFree frees it; if no node could be made, the code stays with the caller.
Flag16 AssignmentListAppend(ColumnAssignment** list, std::int32_t column, MemHandle code) {
    auto* n = static_cast<ColumnAssignment*>(std::calloc(1, sizeof(ColumnAssignment)));
    if (!n) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    n->column = column;
    n->valueKind = kAssignExpression;
    n->ownsCode = 1;
    n->code = code;
    ColumnAssignment** tail = list;
    while (*tail) tail = &(*tail)->next;
    *tail = n;
    return 1;
}

// The value is taken over in any case, stored in the node or freed on failure, so the caller must
// not free it afterwards.
Flag16 AssignmentListAppendValue(ColumnAssignment** list, std::int32_t column, ValueCell* value) {
    auto* n = static_cast<ColumnAssignment*>(std::calloc(1, sizeof(ColumnAssignment)));
    if (!n) {
        FreeValue(value);
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    n->column = column;
    n->valueKind = kAssignLiteral;
    n->value = *value;  // the node owns the value from here
    ColumnAssignment** tail = list;
    while (*tail) tail = &(*tail)->next;
    *tail = n;
    return 1;
}

// Frees each node with the code and value it owns and sets the list to null, so a second call does
// nothing.
void AssignmentListFree(ColumnAssignment** list) {
    ColumnAssignment* n = list ? *list : nullptr;
    while (n) {
        ColumnAssignment* next = n->next;
        if (n->ownsCode && n->code) FreeHandle(&n->code);
        FreeValue(&n->value);
        std::free(n);
        n = next;
    }
    if (list) *list = nullptr;
}

// Appends one row from an array of column values, without a source table or expressions. The
// values must lie in the order of the target's columns, with one for every column that both the
// edit and the target have.
Flag16 TableAppendRowValues(TableRec* table, const ColumnDesc* values, const MapObject* object) {
    if (!table || table->baseCount < 1 || !table->bases[0]) return 0;
    BaseTableRec* target = table->bases[0];
    if (DataReadOnly(target) || target->noNewRows || table->readOnlyTable) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    if (!AcquireTable(table)) return 0;
    bool ok = TableBeginEdit(table, target, 0) != 0;
    if (ok) ok = EditColumnsClear(target) != 0;
    PendingEdit* e = target->edit;
    if (ok && e && e->columns)
        for (std::int32_t i = 0; i < e->columnCount && i < target->columnCount; ++i)
            CopyColumnValue(e->columns[i], values[i]);
    std::int32_t row = 0;
    if (ok) {
        row = NextNewRowNumber(target);
        ok = TableWriteRow(target, row, kWriteAdd) != 0;
        // A number that was not used is given back, as in InsertOne, provided it is still the
        // newest.
        if (!ok && row == target->file.rowCount + target->appendedRows) --target->appendedRows;
    }
    if (ok && object && object->kind != kObjNone) {
        // The caller's object is constant and stays its own, so a copy is what goes to the store.
        MapObject copy;
        InitMapObject(&copy, kObjNone);
        ok = ObjCopy(object, &copy) != 0;
        if (ok) ok = ObjStoreInTableRow(table, row, &copy, nullptr, nullptr, -1) != 0;
        ObjFreeData(&copy);
    }
    ReleaseTable(table);
    return ok ? 1 : 0;
}

struct RowAppendPass {
    rowpass_state::Pass p;
};

namespace {

// Holds the table (and the source), begins the edit and opens the source's
// objects; false after a report, with nothing left held.
bool InsertPassOpen(Pass& p, TableRec* table, const ColumnAssignment* assignments, TableRec* source,
                    int undoable) {
    // The refusals come before anything is acquired and need no clean-up; every later failure
    // releases what was taken up to then.
    if (!table || table->baseCount < 1 || !table->bases[0]) return false;
    BaseTableRec* target = table->bases[0];
    if (DataReadOnly(target) || target->noNewRows || table->readOnlyTable) {
        ReportError(kSevError, kMsgReadOnly);
        return false;
    }
    // A layout can only take rows from another layout, and an ordinary table only from an ordinary
    // one.
    if (source && ((table->tableClass == kClassLayout) != (source->tableClass == kClassLayout))) {
        ReportError(kSevError, kMsgNoMapObjects, table->alias);
        return false;
    }
    if (!AcquireTable(table)) return false;
    if (source && !AcquireTable(source)) {
        ReleaseTable(table);
        return false;
    }
    p.table = table;
    p.target = target;
    p.list = assignments;
    p.source = source;
    if (!TableBeginEdit(table, target, undoable ? 2 : 0)) {
        if (source) ReleaseTable(source);
        ReleaseTable(table);
        return false;
    }
    // Objects are copied only when both sides can hold them. If the cursor does not open, the rows
    // are still copied, just without objects.
    if (source && HasObjectStorage(TableObjectBase(source)) && HasObjectStorage(target)) {
        p.sourceObjects = SearchCursorOpen(&p.cursor, source) != 0;
        if (!p.sourceObjects) SearchCursorClose(&p.cursor);
    }
    return true;
}

// False when the data file held open for a new row did not close cleanly.
bool InsertPassClose(Pass& p) {
    // Ends a pass that InsertPassOpen has opened, whether its rows succeeded or not.
    if (p.sourceObjects) SearchCursorClose(&p.cursor);
    p.sourceObjects = false;
    // Leaves the table standing on the last new row. This comes before the held data file is
    // closed, since the new row is read back through it.
    if (p.lastRow > 0)
        FetchRow(p.table, kFetchRow, TableFindDerivedRow(p.table, p.lastRow, nullptr), nullptr, nullptr,
                 nullptr);
    bool ok = true;
    // The edit is compared first because the pass's own may have ended meanwhile; only the edit
    // still in place has its file closed here.
    if (p.heldEdit && p.target->edit == p.heldEdit && !BaseFileClose(&p.heldEdit->data)) {
        ReportError(kSevError, kMsgRowChangeFailed, p.table->alias);
        ok = false;
    }
    p.heldEdit = nullptr;
    if (p.source) ReleaseTable(p.source);
    ReleaseTable(p.table);
    return ok;
}

}  // namespace

// Without a source it adds one row from the assignments; with one it adds a row for each source
// row that can be fetched.
Flag16 TableInsertRows(TableRec* table, const ColumnAssignment* assignments, TableRec* source, int undoable,
                       std::int32_t* lastRow) {
    if (lastRow) *lastRow = 0;
    Pass p{};
    if (!InsertPassOpen(p, table, assignments, source, undoable)) return 0;
    // The source's row count is taken once before the first insert, so a table copied into itself
    // does not run on into its own new rows.
    bool ok = source ? RunRows(p, 1, TableRowCount(source), InsertFromSourceRow, kMsgProgressInserting)
                     : InsertOne(p);
    // Closing stands first in the condition so that it also happens after a failed insert.
    ok = InsertPassClose(p) && ok;
    if (lastRow) *lastRow = p.lastRow;
    return ok ? 1 : 0;
}

// Opens an insert pass that stays open between calls, so that the caller chooses the rows and
// their pace. A null result means nothing is held; otherwise TableAppendPassEnd must follow.
RowAppendPass* TableAppendPassBegin(TableRec* table, const ColumnAssignment* assignments, TableRec* source) {
    if (!source) return nullptr;
    auto* pass = new (std::nothrow) RowAppendPass{};
    if (!pass) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return nullptr;
    }
    if (!InsertPassOpen(pass->p, table, assignments, source, 0)) {
        delete pass;
        return nullptr;
    }
    pass->p.copyPass = true;
    return pass;
}

// A failed row does not close the pass: the caller may go on or stop, but still has to end it. A
// source row that is gone gives 1 without adding anything.
Flag16 TableAppendPassRow(RowAppendPass* pass, std::int32_t row) {
    return pass && InsertFromSourceRow(pass->p, row) ? 1 : 0;
}

void TableAppendPassEnd(RowAppendPass* pass) {
    if (!pass) return;
    InsertPassClose(pass->p);
    delete pass;
}

// Row 0 means every row of the table. The assignments are checked before the table is acquired or
// an edit begun, so one read-only column refuses the whole update with nothing changed.
Flag16 TableUpdateRows(TableRec* table, BaseTableRec* targetBase, const ColumnAssignment* assignments,
                       std::int32_t row, int undoable, int) {
    if (!table || table->baseCount < 1) return 0;
    BaseTableRec* target = targetBase ? targetBase : table->bases[0];
    if (!target) return 0;
    // A read-only column (one its server or database cannot take back) is never changed.
    for (const ColumnAssignment* a = assignments; a; a = a->next)
        if (a->column >= 0 && a->column < target->columnCount && target->columns &&
            target->columns[a->column].readOnly) {
            ReportError(kSevError, kMsgColumnReadOnly, target->columns[a->column].name, table->alias);
            return 0;
        }
    if (!AcquireTable(table)) return 0;
    Pass p{};
    p.table = table;
    p.target = target;
    p.list = assignments;
    bool ok = TableBeginEdit(table, target, undoable ? 1 : 0) != 0;
    std::int32_t first = row ? row : 1;
    std::int32_t last = row ? row : TableRowCount(table);
    if (ok) ok = RunRows(p, first, last, UpdateOne, kMsgProgressUpdating);
    // Rows written before a failure stay written, so the layers are told even if the pass did not
    // succeed.
    if (p.written) {
        // A single assignment lets the layers know which column changed; with several, -1 stands
        // for no particular one.
        int column = assignments && !assignments->next ? assignments->column : -1;
        TableNotifyLayers(table, row ? target->file.currentRow : -1, column);
    }
    ReleaseTable(table);
    return ok ? 1 : 0;
}

namespace {

// Deleting by row range and by id set holds the table, begins its edit and
// tells the layers alike; only how the rows are chosen differs.
template <class ChooseRows>
Flag16 DeletePass(TableRec* table, BaseTableRec* base, int kind, bool objectsOnly, std::int32_t notifyRow,
                  ChooseRows run) {
    if (!AcquireTable(table)) return 1;
    bool ok = TableBeginEdit(table, base, kind) != 0;
    Pass p{};
    p.table = table;
    p.target = base;
    p.objectsOnly = objectsOnly;
    // Rows that go leave the editing target too.
    IdSet deleted = nullptr;
    // The ids are gathered only while the editing target is this base. If the set cannot be made,
    // the deletion still goes ahead without it.
    if (!objectsOnly && TargetTable() == base && IdSetCreate(&deleted)) p.deletedIds = &deleted;
    if (ok) ok = run(p);
    // Sent whatever the outcome, as some rows may be gone before a failure stopped the pass.
    TableNotifyLayers(table, notifyRow, objectsOnly ? kColumnObject : -1);
    if (deleted) {
        TargetRemoveRows(base, &deleted);
        FreeHandle(&deleted);
    }
    ReleaseTable(table);
    return ok ? 1 : 0;
}

}  // namespace

// Row 0 stands for all rows. Deleting rows is refused for any read-only mark on the first base,
// while deleting only objects looks at bit 2 of the base that carries them.
Flag16 TableDeleteRowsOrObjects(int objectsOnly, TableRec* table, std::int32_t row, int kind) {
    if (!table || table->baseCount < 1 || !table->bases[0]) return 0;
    BaseTableRec* base = table->bases[0];
    BaseTableRec* objects = TableObjectBase(table);
    if ((!objectsOnly && base->readOnly) || (objectsOnly && objects && (objects->readOnly & 2))) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    if (objectsOnly && !HasObjectStorage(objects)) {
        ReportError(kSevError, kMsgNoObjectColumn, table->alias);
        return 0;
    }
    return DeletePass(table, base, kind, objectsOnly != 0, row ? row : -1, [&](Pass& p) {
        std::int32_t first = row ? row : 1;
        std::int32_t last = row ? row : TableRowCount(table);
        return RunRows(p, first, last, DeleteOne, kMsgProgressDeleting);
    });
}

Flag16 TableDeleteRow(TableRec* table, std::int32_t row, int objectsOnly, int kind) {
    // Stops a zero row here, because the function below would take it as all rows.
    if (row <= 0) return 0;
    return TableDeleteRowsOrObjects(objectsOnly, table, row, kind);
}

namespace {

// Deletes the rows (or their objects) of base rows in a set.
Flag16 DeleteIds(TableRec* table, const IdSet* ids, int kind, bool objectsOnly) {
    if (!table || table->baseCount < 1 || !table->bases[0]) return 0;
    BaseTableRec* base = table->bases[0];
    BaseTableRec* objects = TableObjectBase(table);
    if ((!objectsOnly && base->readOnly) || (objectsOnly && objects && (objects->readOnly & 2))) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    if (objectsOnly && !HasObjectStorage(objects)) {
        ReportError(kSevError, kMsgNoObjectColumn, table->alias);
        return 0;
    }
    // DeleteOne fetches each id as a row of this table, so the set must hold the table's own row
    // numbers.
    return DeletePass(table, base, kind, objectsOnly, -1,
                      [&](Pass& p) { return RunIds(p, ids, DeleteOne, kMsgProgressDeleting); });
}

}  // namespace

// Works in two phases: the selection's rows are first gathered as base rows, then deleted from the
// table that owns them. With no selection or no owner there is nothing to do, and the result is 1.
Flag16 TableDeleteSelectedRows(int objectsOnly) {
    const char* alias = TableSelectionAlias();
    TableRec* selection = nullptr;
    if (!alias || !FindTableByName(alias, nullptr, &selection) || !selection) return 1;
    BaseTableRec* base = selection->baseCount > 0 ? selection->bases[0] : nullptr;
    TableRec* owner = base ? base->owner : nullptr;
    if (!owner) return 1;
    // The selection's rows as rows of the table they belong to.
    IdSet ids = nullptr;
    if (!IdSetCreate(&ids)) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    const bool acquired = AcquireTable(selection) != 0;
    bool ok = acquired;
    std::int32_t rows = ok ? TableRowCount(selection) : 0;
    // If a row cannot be added to the set, the gathering stops and nothing is deleted, so half a
    // selection is never removed.
    for (std::int32_t r = 1; ok && r <= rows; ++r) {
        std::int16_t end = 0;
        if (FetchRow(selection, kFetchRow, r, nullptr, nullptr, &end))
            ok = IdSetAdd(&ids, base->file.currentRow);
    }
    // The selection is released before the deletion starts, which needs only the gathered ids.
    if (acquired) ReleaseTable(selection);
    Flag16 result = ok ? (IdSetCount(&ids) == 0 ? 1 : DeleteIds(owner, &ids, 3, objectsOnly != 0)) : 0;
    FreeHandle(&ids);
    return result;
}

// Any row of 0 or less deletes every row of the owning table, so a caller must not pass on a
// failed look-up's 0.
Flag16 TableDeleteRows(BaseTableRec* base, std::int32_t row, int kind) {
    if (!base || !base->owner) return 0;
    TableRec* table = base->owner;
    if (row > 0) return TableDeleteRow(table, row, 0, kind);
    return TableDeleteRowsOrObjects(0, table, 0, kind);
}

// A null set means every row, whereas an empty set deletes none.
Flag16 TableDeleteRowIds(TableRec* table, const MemHandle* ids, int kind) {
    if (!ids) return TableDeleteRowsOrObjects(0, table, 0, kind);
    if (!table || table->baseCount < 1 || !table->bases[0]) return 0;
    BaseTableRec* base = table->bases[0];
    if (base->readOnly) {
        ReportError(kSevError, kMsgReadOnly);
        return 0;
    }
    return DeletePass(table, base, kind, false, -1,
                      [&](Pass& p) { return RunIds(p, ids, DeleteOne, kMsgProgressDeleting); });
}
