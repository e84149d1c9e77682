// The selection: its state and every change of it. Notifications run window
// and program handlers that may change the selection again, so each change
// detaches the set it replaces before anyone hears of it and frees it after.
#include "selection/selection.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/boxes.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "selection/hooks.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// The one state that the functions here share. A null `ids` means no selection, while a set that
// exists but holds nothing is a bound table with no rows chosen; SetHasIds treats both as empty.
// The last value is 1 because an empty selection counts as a reshape candidate.
SelectionState gSel{nullptr, nullptr, nullptr, 0, 0, 1};
SelectionHooks gHooks{};
ORV_HOOK_TABLE(SelectionHooks, gHooks, kSelectionHookSlots);

void Enable(std::int32_t command, int on) {
    if (gHooks.enableCommand) gHooks.enableCommand(command, on);
}

void GreyAll() {
    Enable(kCmdSelectionFind, 0);
    Enable(kCmdSelectionClear, 0);
    Enable(kCmdSelectionInvert, 0);
}

// A null pointer, a null handle and a set without ids all give false, so callers need not tell
// them apart.
bool SetHasIds(const IdSet* set) {
    return set && *set && IdSetFirstLast(set, nullptr, nullptr, nullptr);
}

// Row ids start at 1, which leaves 0 free to mean that there is none.
std::int32_t FirstId(const IdSet* set) {
    std::int32_t first = 0;
    if (!set || !*set || !IdSetFirstLast(set, &first, nullptr, nullptr)) return 0;
    return first;
}

// A copy of a set for a notice, so that a handler that changes the selection
// cannot free what later receivers read.
IdSet Duplicate(const IdSet* set) {
    IdSet copy = nullptr;
    if (!set || !*set) return nullptr;
    std::uint32_t size = GetHandleSize(set);
    void* p = nullptr;
    // A failed allocation gives null, which SetHasIds reads as empty: SelectAll and
    // SelectionInvertCommand then skip the notice of the added rows.
    if (!AllocHandle(size, &copy, &p)) return nullptr;
    std::memcpy(p, *set, size);
    return copy;
}

// Takes the table and base from gSel at the moment of the call, so removed rows must be announced
// before those two fields are reset.
void Announce(PwlWindow* window, std::int32_t row, int mode, const IdSet* ids) {
    if (!gHooks.notify) return;
    SelectionNotice n{};
    n.code = 1;
    n.window = window;
    n.base = gSel.base;
    n.table = gSel.table;
    n.row = row;
    n.mode = static_cast<std::int16_t>(mode);
    n.ids = ids;
    gHooks.notify(&n);
}

// 0, 1, or 2 for two or more: one run may still hold many ids.
int CountUpToTwo(const IdSet* set) {
    std::int32_t first = 0, last = 0;
    std::int16_t oneRun = 0;
    if (!set || !*set || !IdSetFirstLast(set, &first, &last, &oneRun) || first <= 0) return 0;
    // A single run from 5 to 5 gives 1, a run from 5 to 9 gives 2, and two runs give 2 whatever
    // their length.
    return (!oneRun || last > first) ? 2 : 1;
}

// The programs' handler: one row (kinds 1 and 2) or a list (3 and 4).
void TellApps(int added, std::int32_t row, const IdSet* ids) {
    if (!gHooks.appsNotify) return;
    // A list with a single id is told as one row: adding {7} sends kind 1 with 7, adding {7, 9}
    // sends kind 3 with 0.
    if (ids && CountUpToTwo(ids) >= 2)
        gHooks.appsNotify(added ? 3 : 4, 0);
    else
        gHooks.appsNotify(added ? 1 : 2, ids ? FirstId(ids) : row);
}

// Code 1 with an id list, then the programs' handler.
void NotifyIdList(int mode, const IdSet* ids, PwlWindow* window) {
    if (!ids || !*ids || !gSel.table) return;
    Announce(window, 0, mode, ids);
    TellApps(mode, 0, ids);
}

// The kind of the object of one selected row (0 when it has none).
int RowObjectKind(std::int32_t id) {
    if (!gSel.table || id <= 0) return 0;
    SearchCursor cursor;
    int kind = 0;
    if (SearchCursorOpen(&cursor, gSel.table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        if (SearchCursorFetch(&cursor, id, 0, &o, nullptr)) kind = o.kind;
        ObjFreeData(&o);
    }
    SearchCursorClose(&cursor);
    return kind;
}

// Keeps the reshape-candidate flag: nothing selected, or exactly one point,
// line, arc, polyline or region.
void ReshapeCheck(std::int32_t row, const IdSet* ids) {
    // `row` or `ids` name rows about to be added and count on top of the selection, so such a call
    // must come before the set changes. After a change, &gSel.ids or null counts the selection
    // alone. Each count stops at 2, which is enough because only totals of 0 and 1 matter.
    int own = CountUpToTwo(&gSel.ids);
    int total = own;
    if (row > 0)
        total += 1;
    else if (ids && ids != &gSel.ids)
        total += CountUpToTwo(ids);
    if (total == 0) {
        gSel.reshapeCandidate = 1;
        return;
    }
    const std::int16_t before = gSel.reshapeCandidate;
    gSel.reshapeCandidate = 0;
    if (total == 1) {
        std::int32_t id = row > 0 ? row : own == 1 ? FirstId(&gSel.ids) : FirstId(ids);
        int kind = RowObjectKind(id);
        // The range test relies on these kinds lying together in numeric order.
        if (kind >= kObjPoint && kind <= kObjRegion) gSel.reshapeCandidate = 1;
    }
    // Sent only when the flag falls from set to clear, not on every check that finds it clear.
    if (!gSel.reshapeCandidate && before && gHooks.broadcast) gHooks.broadcast(17);
}

bool SharesBase(const TableRec* table) {
    return table && gSel.base && SelectionBaseOf(table) == gSel.base;
}

// The table becomes the selection table: on the same base it only takes the
// place of the old one; otherwise the selection starts afresh. True for a
// fresh selection.
bool Bind(TableRec* table, PwlWindow* window) {
    // With a known base, another table on it may take over because the ids stay valid as its row
    // ids. Without one, only the very same table continues the selection.
    if (gSel.table && (gSel.base ? SharesBase(table) : table == gSel.table)) {
        gSel.table = table;
        return false;
    }
    // The clear comes first because its notice still needs the old table and base. It also resets
    // both, so the new table can only be set afterwards.
    SelectionClear(window);
    SelectionSetTable(table);
    IdSetCreate(&gSel.ids);
    gSel.stale = 1;
    return true;
}

// Every row of a table as row ids of its base.
IdSet AllRowIds(TableRec* table) {
    IdSet set = nullptr;
    // Null means the set could not be made; a table without rows gives an empty set instead.
    if (!IdSetCreate(&set)) return nullptr;
    std::int32_t count = TableRowCount(table);
    if (count <= 0) return set;
    // In these kinds the row numbers are the ids themselves, so one run covers the table.
    if (table->kind == kTableBase || table->kind == kTableFourth) {
        IdSetAddRange(&set, 1, count);
        return set;
    }
    // Derived tables name their rows through the row ids of the base.
    BaseTableRec* base = SelectionBaseOf(table);
    std::vector<std::int32_t> ids;
    ids.reserve(static_cast<std::size_t>(count));
    if (AcquireTable(table)) {
        // Rows are read in pieces of at most 4096: 10000 rows take pieces of 4096, 4096 and 1808.
        std::vector<std::int32_t> piece(std::min<std::int32_t>(count, 4096));
        for (std::int32_t row = 1; row <= count;) {
            const std::int32_t n =
                std::min<std::int32_t>(count - row + 1, static_cast<std::int32_t>(piece.size()));
            TableBaseRowsOf(table, row, n, base, piece.data());
            // Rows that yield no positive id are left out, so the set can hold fewer ids than the
            // table has rows.
            for (std::int32_t k = 0; k < n; ++k)
                if (piece[k] > 0) ids.push_back(piece[k]);
            row += n;
        }
        ReleaseTable(table);
    }
    // A query's rows mostly come in the base's order already.
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
    // Neighbouring ids are joined into runs, and `<=` also swallows duplicates: 3, 3, 4, 7 become
    // 3 to 4 and 7 to 7.
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] <= ids[j] + 1) ++j;
        if (!IdSetAddRange(&set, ids[i], ids[j])) break;
        i = j + 1;
    }
    return set;
}

void SelectAll(PwlWindow* window) {
    if (!gSel.table) return;
    if (gSel.ids) {
        IdSet old = gSel.ids;
        gSel.ids = nullptr;
        ReshapeCheck(0, nullptr);
        if (SetHasIds(&old)) NotifyIdList(0, &old, window);
        NodeSelInvalidate();
        FreeHandle(&old);
    }
    IdSet all = AllRowIds(gSel.table);
    ReshapeCheck(0, &all);
    // A handler of the removal notice may have started a selection meanwhile; its set is freed
    // here, or the assignment would lose the handle.
    if (gSel.ids) FreeHandle(&gSel.ids);
    gSel.ids = all;
    // With all its rows selected the table itself is exact, so SelectionTableByName can use it
    // without a rebuild.
    gSel.stale = 0;
    IdSet told = Duplicate(&gSel.ids);
    if (SetHasIds(&told)) NotifyIdList(1, &told, window);
    FreeHandle(&told);
    NodeSelInvalidate();
    // Find follows its own rule, which also looks at the table class; the other two need only a
    // selected row.
    Enable(kCmdSelectionFind, SelectionAllowsCmd306());
    bool any = SetHasIds(&gSel.ids);
    Enable(kCmdSelectionClear, any);
    Enable(kCmdSelectionInvert, any);
}

// The constant false lets SelectionTableByName warn and fail in one return statement.
bool ShowNoSelection() {
    ShowWarningBox(LoadResString(kMsgNoSelection));
    return false;
}

}  // namespace

void SelectionSetHooks(const SelectionHooks* hooks) {
    // The hooks are copied, so the caller's structure need not outlive the call; null removes
    // every handler.
    gHooks = hooks ? *hooks : SelectionHooks{};
}

const SelectionHooks* SelectionGetHooks() {
    return &gHooks;
}

const SelectionState* SelectionGet() {
    return &gSel;
}

const IdSet* SelectionIds() {
    // This points to the live handle, not to a copy: it follows later changes, and SelectionUpdate
    // recognises it when it is handed back in.
    return gSel.ids ? &gSel.ids : nullptr;
}

BaseTableRec* SelectionBaseOf(const TableRec* table) {
    if (!table || table->baseCount < 1) return nullptr;
    // objectBase counts from 1: with three bases, 2 picks bases[1], while 0 or 4 falls back to
    // bases[2].
    if (table->objectBase > 0 && table->objectBase <= table->baseCount)
        return table->bases[table->objectBase - 1];
    return table->bases[table->baseCount - 1];
}

// Binds the table, drops the earlier rows if asked, settles the effective mode, changes the set,
// and then tells windows, menus and programs. The notice of the change comes after the set is
// rewritten, so a receiver that reads the selection finds the new state.
int SelectionUpdate(TableRec* table, PwlWindow* window, std::int32_t row, const IdSet* ids, int mode,
                    int replace) {
    if (gHooks.labelsChanged) gHooks.labelsChanged();
    // Kept so that the menus are refreshed when the flag ends up different, even if nothing else
    // calls for it.
    const std::int16_t candidateBefore = gSel.reshapeCandidate;
    if (row == -1) {
        if (mode) {
            if (table) {
                Bind(table, window);
                SelectAll(window);
            }
            TableUpdateMenus();
            return mode;
        }
        SelectionClear(window);
        TableUpdateMenus();
        return 0;
    }
    if (!table || (row == 0 && !ids)) return 0;
    // A caller may hand in the selection's own set, which the change rewrites.
    IdSet callerCopy = nullptr;
    if (ids && ids == &gSel.ids) {
        callerCopy = Duplicate(ids);
        ids = &callerCopy;
    }
    bool menus = false;
    int earlier = -1;
    if (Bind(table, window)) {
        menus = true;
    } else if (replace) {
        // A bound set that is empty has nothing to replace, so it is kept and no removal is
        // announced.
        if (SetHasIds(&gSel.ids)) {
            earlier = SelectionCount();
            SelectionClear(window);
            SelectionSetTable(table);
            IdSetCreate(&gSel.ids);
            gSel.stale = 1;
            menus = true;
        } else {
            replace = 0;
        }
    }
    int effective = mode;
    // Toggling looks at the present state of a single row only; a list is not tested id by id but
    // added whole.
    if (mode != 0 && mode != 1) effective = ids ? 1 : (IdSetContains(&gSel.ids, row) ? 0 : 1);
    if (!ids && (mode == 0 || mode == 1)) {
        bool in = IdSetContains(&gSel.ids, row) != 0;
        // True when the row is already as asked: adding a selected row or removing an unselected
        // one. No notice is sent, yet the effective mode is still returned.
        if (in == (mode == 1)) {
            ReshapeCheck(0, &gSel.ids);
            if (menus || gSel.reshapeCandidate != candidateBefore) TableUpdateMenus();
            FreeHandle(&callerCopy);
            return effective;
        }
    }
    if (effective == 0) {
        if (ids) {
            IdSetIter it{};
            for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it))
                IdSetRemove(&gSel.ids, id);
        } else {
            IdSetRemove(&gSel.ids, row);
        }
        // The rows are already gone, and passing the selection's own set keeps ReshapeCheck from
        // counting it twice.
        ReshapeCheck(0, &gSel.ids);
        int now = SelectionCount();
        if (now <= 1) menus = true;
        // Only the commands go grey: the empty set and its table stay bound for the next addition.
        if (now == 0) GreyAll();
    } else {
        // Must precede the insertion, because ReshapeCheck adds the new rows to those already
        // selected and would otherwise count them twice.
        ReshapeCheck(ids ? 0 : row, ids);
        int before = SelectionCount();
        if (ids) {
            IdSetIter it{};
            for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it))
                if (!IdSetAdd(&gSel.ids, id)) break;
        } else {
            IdSetAdd(&gSel.ids, row);
        }
        if (before <= 1) {
            if (!replace || SelectionCount() != earlier) menus = true;
            Enable(kCmdSelectionFind, SelectionAllowsCmd306());
            Enable(kCmdSelectionClear, 1);
            Enable(kCmdSelectionInvert, 1);
        }
    }
    gSel.stale = 1;
    // The notice carries the ids as requested, not the difference: adding {3, 4} while 3 is
    // selected announces both.
    Announce(window, ids ? 0 : row, effective, ids);
    NodeSelInvalidate();
    if (menus || gSel.reshapeCandidate != candidateBefore) TableUpdateMenus();
    TellApps(effective, row, ids);
    // The copy has to last until here, since both notifications read the ids through it.
    FreeHandle(&callerCopy);
    return effective;
}

void SelectionClear(PwlWindow* window) {
    if (gSel.ids) {
        IdSet old = gSel.ids;
        gSel.ids = nullptr;
        gSel.stale = 1;
        ReshapeCheck(0, nullptr);
        // An empty set is dropped without telling anyone: nothing was selected.
        if (SetHasIds(&old)) NotifyIdList(0, &old, window);
        NodeSelInvalidate();
        FreeHandle(&old);
    }
    // Read after the notices, so this is the table that is current once the handlers have run.
    TableRec* was = gSel.table;
    gSel.table = nullptr;
    gSel.base = nullptr;
    // A set that a handler made during the notice is dropped without a notice of its own.
    if (gSel.ids) {
        FreeHandle(&gSel.ids);
        gSel.stale = 1;
    }
    // The unnamed table a Select without a target leaves goes with the selection.
    if (!gSel.dropLock && was) {
        // The list is searched by address, so the alias is read only from a table that is still
        // listed. The break follows the close at once, so `next` is not read from a closed record.
        for (TableRec* t = TableUserListFirst(); t; t = t->next)
            if (t == was && !t->alias[0]) {
                CloseTable(t);
                break;
            }
    }
    GreyAll();
}

Flag16 SelectionGetTable(TableRec** table, TableRec** second) {
    if (!gSel.table) return 0;
    if (table) *table = gSel.table;
    if (second) *second = gSel.table;
    return 1;
}

Flag16 SelectionGetTables(TableRec** table, BaseTableRec** base, int flag) {
    if (!gSel.table) {
        if (table) *table = nullptr;
        if (base) *base = nullptr;
        return 0;
    }
    if (table) *table = gSel.table;
    BaseTableRec* b = flag ? BaseTableOf(gSel.table) : gSel.base;
    if (base) *base = b;
    return b ? 1 : 0;
}

Flag16 SelectionHasRow(TableRec* table, std::int32_t row) {
    // `row` is a row id of the base, not a row number within `table`; the table only has to share
    // the base.
    if (!gSel.ids || row <= 0 || !SharesBase(table)) return 0;
    return IdSetContains(&gSel.ids, row);
}

Flag16 SelectionIsEmpty() {
    return SetHasIds(&gSel.ids) ? 0 : 1;
}

int SelectionCount() {
    return CountUpToTwo(&gSel.ids);
}

int SelectionScanObjects() {
    if (!gSel.table || !SetHasIds(&gSel.ids)) return 0;
    SearchCursor cursor;
    int found = 0;
    if (SearchCursorOpen(&cursor, gSel.table)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        IdSetIter it{};
        // The walk ends at the second object found. One MapObject serves every fetch and is freed
        // once after the loop.
        for (std::int32_t id = IdSetNext(&gSel.ids, 1, &it); id > 0 && found < 2;
             id = IdSetNext(&gSel.ids, 0, &it))
            if (SearchCursorFetch(&cursor, id, 0, &o, nullptr) && o.kind != kObjNone) ++found;
        ObjFreeData(&o);
    }
    SearchCursorClose(&cursor);
    return found;
}

Flag16 SelectionIsEditable() {
    // Also 1 when nothing is selected, so a caller that needs a row must check for one separately.
    return gSel.reshapeCandidate;
}

void SelectionDisplayName(char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    const char* name = "Selection";
    if (gSel.table && gSel.table->alias[0]) {
        name = gSel.table->alias;
    } else if (gSel.base) {
        TableRec* owner = BaseTableOwner(gSel.base);
        if (owner && owner->alias[0]) name = owner->alias;
    }
    StrCopyBounded(buffer, name, size);
}

Flag16 SelectionTableByName(char* name) {
    if (!name || !StrEqualNoCase(name, "Selection")) return 0;
    // A table that is not stale already holds the selected rows and is used as it stands, after
    // getting a name if it has none.
    if (gSel.table && !gSel.stale) {
        if (!gSel.table->alias[0]) NextQueryName(gSel.table->alias);
        StrCopyBounded(name, gSel.table->alias, 32);
        return 1;
    }
    if (gSel.table && !gSel.table->alias[0] && gSel.table->kind == kTableBase && gSel.table->columnCount == 0)
        return ShowNoSelection();
    if (!gSel.table || !SetHasIds(&gSel.ids)) return ShowNoSelection();
    char alias[32] = {};
    if (!gHooks.rebuild || !gHooks.rebuild(alias) || !alias[0]) return ShowNoSelection();
    TableRec* made = nullptr;
    if (!FindTableByNameEx(alias, nullptr, &made, 1) || !made) return ShowNoSelection();
    // Only the table is exchanged; base and ids stay, as the rows are the same. Clearing `stale`
    // lets the next request return this alias without another rebuild.
    gSel.table = made;
    gSel.stale = 0;
    StrCopyBounded(name, alias, 32);
    return 1;
}

Flag16 SelectionCountsAsTable() {
    TableRec* t = gSel.table;
    if (!t || t->tableClass != 0) return 0;
    if (!t->alias[0]) return 1;
    if (!SetHasIds(&gSel.ids)) return 0;
    if ((t->kind == kTableQuery || t->kind == kTableFourth || t->sourceCount != 0) && !gSel.stale) return 0;
    return 1;
}

Flag16 SelectionInfoAvailable() {
    TableRec* t = gSel.table;
    if (!t || !SetHasIds(&gSel.ids)) return 0;
    return !t->alias[0] && t->kind == kTableBase && t->columnCount == 0 ? 0 : 1;
}

Flag16 SelectionAllowsCmd306() {
    return SetHasIds(&gSel.ids) && gSel.table && gSel.table->tableClass <= 1 ? 1 : 0;
}

Flag16 SelectionInvertCommand(PwlWindow* window) {
    // A set that exists but is empty passes this test, and its complement is every row of the
    // owner.
    if (!gSel.ids) return 0;
    IdSet fresh = nullptr;
    TableRec* owner = gSel.base ? BaseTableOwner(gSel.base) : nullptr;
    bool ok = IdSetCreate(&fresh) != 0;
    // The complement, run by run.
    std::int32_t n = owner ? TableRowCount(owner) : 0;
    std::int32_t next = 1;
    IdSetIter it{};
    // Each selected id closes the gap before it. With 10 rows and {3, 4, 8} selected, the runs
    // added are 1 to 2, 5 to 7 and, once the ids run out, 9 to 10.
    for (std::int32_t id = IdSetNext(&gSel.ids, 1, &it); ok && next <= n; id = IdSetNext(&gSel.ids, 0, &it)) {
        std::int32_t stop = id > 0 ? std::min(id - 1, n) : n;
        if (stop >= next) ok = IdSetAddRange(&fresh, next, stop) != 0;
        if (id <= 0) break;
        next = std::max(next, id + 1);
    }
    // If a run could not be added, the old selection stays as it was and only `fresh` is freed.
    if (ok) {
        IdSet old = gSel.ids;
        gSel.ids = nullptr;
        if (SetHasIds(&old)) NotifyIdList(0, &old, window);
        FreeHandle(&old);
        if (gSel.ids) FreeHandle(&gSel.ids);
        gSel.ids = fresh;
        fresh = nullptr;
        gSel.stale = 1;
        ReshapeCheck(0, nullptr);
        IdSet told = Duplicate(&gSel.ids);
        if (SetHasIds(&told)) NotifyIdList(1, &told, window);
        FreeHandle(&told);
        // Both notices above go out before this switch. The base's own table takes over because
        // the complement may name rows that a query table does not hold.
        SelectionSetTable(owner);
        NodeSelInvalidate();
    }
    FreeHandle(&fresh);
    bool any = SetHasIds(&gSel.ids);
    Enable(kCmdSelectionFind, any);
    Enable(kCmdSelectionClear, any);
    Enable(kCmdSelectionInvert, any);
    TableUpdateMenus();
    return ok ? 1 : 0;
}

void SelectionTableDropped(TableRec* table) {
    if (!table || table != gSel.table) return;
    TableRec* owner = gSel.base ? BaseTableOwner(gSel.base) : nullptr;
    // The ids belong to the base, so they outlive the dropped table as long as another table owns
    // that base. The owner may hold unselected rows too, hence `stale`.
    if (owner && owner != table) {
        gSel.table = owner;
        gSel.stale = 1;
        return;
    }
    SelectionClear(nullptr);
}

void SelectionClearIfBase(BaseTableRec* base) {
    if (base && gSel.base == base) SelectionClear(nullptr);
}

void SelectionSetTable(TableRec* table) {
    gSel.table = table;
    gSel.base = SelectionBaseOf(table);
    // A table that is not null leaves the ids alone, so the caller must see to it that they belong
    // to the new base.
    if (!table && gSel.ids) {
        FreeHandle(&gSel.ids);
        gSel.stale = 1;
    }
}

void SelectionDropLock(int raise) {
    // Raises nest, and a surplus lower is ignored, so the count does not go below zero.
    if (raise)
        ++gSel.dropLock;
    else if (gSel.dropLock > 0)
        --gSel.dropLock;
}
