// Notifications between windows.
#include "frame/notify.h"

#include <algorithm>
#include <cstring>

#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/tablefacts.h"
#include "frame/winreg.h"
#include "kestrel/apphandlers.h"
#include "pwlwin/src/pwl_window.h"
#include "selection/selection.h"
#include "tables/edittarget.h"

namespace {

// Builds NotifyEvent records, picks the windows that should hear of a change and hands them the
// record through NotifyDeliver. Senders zero a record on the stack, set a code, and choose
// receivers by the lists of shown tables and dependencies in the window registry, or by window
// kind; the broadcasts walk the document windows instead. Delivery is synchronous, so a record
// need only live until the call returns, but handlers run in the middle of a walk and may change
// the lists it reads. The last functions keep those lists and the dependant counts.
bool gCode10Running = false;
// The first base table of the table the close prompt asks about.
const BaseTableRec* gClosingBase = nullptr;

// These codes make NotifyTableWindows match shown tables with TableDerivesFrom; any other code,
// such as 10 or 22, is matched with TableHasBase.
bool IsSourceClass(int32_t code) {
    return code == 1 || code == 5 || code == 7 || code == 8 || code == 11 || code == 32;
}

// Walks the registry, calling `visit` for each window; a window that leaves
// the registry during its delivery does not make the walk skip the next one.
template <typename Visit>
void WalkRegistry(Visit visit) {
    int i = 0;
    while (WindowRec* r = WinRegistryAt(i)) {
        visit(r);
        // The index advances only while the same record still stands at it. With A, B, C, if B at
        // 1 leaves during its visit, C moves to 1, i stays 1, and C is visited next.
        if (WinRegistryAt(i) == r) ++i;
    }
}

// A record to every cartographic legend.
void NotifyCartLegends(NotifyEvent* record) {
    WalkRegistry([&](WindowRec* r) {
        if (r->kind == kWinKindCartLegend) NotifyDeliver(r->window, record);
    });
}

}  // namespace

NotifyEvent* EventNotify(const PwlEvent* event) {
    if (!event) return nullptr;
    // Accepts both forms NotifyDeliver produces: the internal event with the notify subtype, and
    // the bare notify kind used when there is no window.
    bool internal =
        event->kind == kEvNotify || (event->kind == kEvInternal && EventSubtype(event) == kEvNotify);
    return internal ? static_cast<NotifyEvent*>(EventPayload(event)) : nullptr;
}

void NotifyDeliver(PwlWindow* window, NotifyEvent* record) {
    PwlEvent event{};
    EventMakeInternal(&event, kEvNotify, record);
    if (window)
        DispatchWindowEvent(window, &event);
    else {
        // Without a window the event goes out under the plain notify kind, with the same record as
        // payload.
        event.kind = kEvNotify;
        DefaultWindowEventHandler(nullptr, &event, nullptr);
    }
}

void WinSendNotify(PwlWindow* window, int32_t code) {
    NotifyEvent n{};
    n.code = code;
    NotifyDeliver(window, &n);
}

void WinSendNotifyValue(PwlWindow* window, int32_t code, int32_t value) {
    NotifyEvent n{};
    n.code = code;
    // The value travels in `row`, not in the record's `value` field, so receivers must read it
    // there.
    n.row = value;
    NotifyDeliver(window, &n);
}

void FrontWinSendNotify(int32_t code) {
    WinSendNotify(GetFrontWindow(), code);
}

void BroadcastNotifyCode(int32_t code, PwlWindow* window) {
    NotifyEvent n{};
    n.code = code;
    n.sender = window;
    WinCursor cursor;
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
        // Each window gets its own copy, so what one handler writes into the record does not reach
        // the next.
        NotifyEvent copy = n;
        NotifyDeliver(w, &copy);
    }
}

void BroadcastNotify(int32_t code) {
    BroadcastNotifyCode(code, nullptr);
}

void WinNotifyOthers(PwlWindow* window, int32_t code) {
    NotifyEvent n{};
    n.code = code;
    n.sender = window;
    NotifyCartLegends(&n);
}

void WinBroadcastNotify(PwlWindow* window, void* item, int32_t code) {
    NotifyEvent n{};
    n.code = code;
    n.sender = window;
    // The item travels in the `table` field whatever it points to; the cast checks nothing, so a
    // receiver must know from the code what it holds.
    n.table = static_cast<TableRec*>(item);
    NotifyCartLegends(&n);
}

void NotifyDependents(PwlWindow* window, NotifyEvent* record) {
    record->sender = window;
    WalkRegistry([&](WindowRec* r) {
        for (const WinDependency& d : r->dependencies)
            if (d.window == window) {
                // `row` carries the value registered with the dependency, so it differs by
                // receiver and overwrites whatever the caller had put there.
                record->row = d.value;
                NotifyDeliver(r->window, record);
                // Stopping at the first match gives a window one notice even if it lists the
                // sender twice, and keeps the loop off a list the handler may have changed.
                return;
            }
    });
}

void NotifyWindowChanged(PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    if (!r) return;
    // The loaded programs hear of it (their window-changed handler runs for maps).
    NotifyAppsWindowChange(window->serial, r->kind);
    // A count of 0 saves the registry walk; the loaded programs have been told by then in any
    // case.
    if (r->dependantCount == 0) return;
    NotifyEvent n{};
    n.code = kNotifyWindowChanged;
    n.table = static_cast<TableRec*>(r->kindData);
    n.senderKind = r->kind;
    NotifyDependents(window, &n);
}

void NotifyWindowKind13(PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    if (!r || r->dependantCount == 0) return;
    NotifyEvent n{};
    n.code = kNotifyWindowChanged;
    n.table = static_cast<TableRec*>(r->kindData);
    // The kind is fixed here instead of taken from the record, while `table` still holds the
    // window's own kind data.
    n.senderKind = kWinKindLegend;
    NotifyDependents(window, &n);
}

void NotifyDependentsCode33(PwlWindow* window, int32_t data) {
    WindowRec* r = WinGetRecord(window);
    if (!r) return;
    NotifyEvent n{};
    n.code = kNotifyThemeAdded;
    n.subcode = 5;
    n.senderKind = r->kind;
    n.data = data;
    // Only the dependants hang on the count; the cartographic legends are told even when it is 0.
    if (r->dependantCount != 0) NotifyDependents(window, &n);
    NotifyCartLegends(&n);
}

void NotifyWindowClosing(PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    // Programs hear only of document windows, but the dependants are told for any kind, without a
    // look at the count.
    if (r && WinKindIsDocument(r->kind)) NotifyAppsWindowClose(window->serial);
    NotifyEvent n{};
    n.code = kNotifyWindowClosing;
    NotifyDependents(window, &n);
}

// A window gets at most one notice, for the first open table in its list that matches. The record
// is shared by all receivers, so `table` is set anew before each delivery and holds the last match
// afterwards.
void NotifyTableWindows(BaseTableRec* table, NotifyEvent* record) {
    if (!table || !record) return;
    const bool source = IsSourceClass(record->code);
    WalkRegistry([&](WindowRec* r) {
        if (WinTestSetClosing(r->window, 0) || !r->hasShownTables) return;
        bool sawAll = false;
        for (TableRec* shown : r->shownTables) {
            if (shown == WinTableAll()) {
                sawAll = true;
                continue;
            }
            // A table closed while a close of its base is under way may still
            // stand in the list: its record is gone, so it is never read.
            if (!FrameTableIsOpen(shown)) continue;
            if (source ? TableDerivesFrom(shown, table) : TableHasBase(shown, table)) {
                record->table = shown;
                NotifyDeliver(r->window, record);
                return;
            }
        }
        // Reached only when no listed table matched. A window listing WinTableAll() then still
        // hears of a selection change, with the base's owner as the table; for other codes that
        // entry counts for nothing here.
        if (sawAll && record->code == kNotifySelectionChanged) {
            record->table = FrameBaseTableOwner(table);
            NotifyDeliver(r->window, record);
        }
    });
}

void NotifyWindowsShowingTable(TableRec* table, NotifyEvent* record) {
    if (!record) return;
    record->table = table;
    // Listed tables are compared by address and never read, so no open test is needed. A window
    // that matches through WinTableAll() also gets the table passed in.
    WalkRegistry([&](WindowRec* r) {
        if (!r->hasShownTables) return;
        for (TableRec* shown : r->shownTables)
            if (shown == table || shown == WinTableAll()) {
                NotifyDeliver(r->window, record);
                return;
            }
    });
}

void NotifyTableChangedArea(BaseTableRec* table, const void* area, const void* objectInfo, int first,
                            int second, int flags) {
    NotifyEvent n{};
    n.code = kNotifyTableData;
    n.subcode = flags;
    // An area gives row 0 and none gives row -1; without one, `objectInfo`, `first` and `second`
    // are ignored and stay zero. The buffers must hold at least 32 and 72 bytes, the sizes of the
    // record's arrays.
    if (area) {
        n.row = 0;
        std::memcpy(n.area, area, sizeof n.area);
        if (objectInfo) std::memcpy(n.objectInfo, objectInfo, sizeof n.objectInfo);
        n.first = static_cast<int16_t>(first);
        n.second = static_cast<int16_t>(second);
    } else {
        n.row = -1;
    }
    NotifyTableWindows(table, &n);
}

void NotifyTableFamily(TableRec* table, NotifyEvent* record) {
    if (!table || !record) return;
    // A query table's windows are those of the table it was made from.
    if (BaseTableRec* source = FrameQueryTableSource(table))
        NotifyTableWindows(source, record);
    else
        NotifyWindowsShowingTable(table, record);
}

void NotifyTargetSourceChanged() {
    if (BaseTableRec* base = SelectionGet()->base) NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
}

void NotifyEditTargetChanged() {
    if (BaseTableRec* base = TargetTable()) NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
}

void NotifyTableCode10(BaseTableRec* table, int16_t value) {
    // Delivery is synchronous, so a handler can call back into here. Such a nested call is
    // dropped, whichever table it names, until the outer one has told all its windows.
    if (gCode10Running) return;
    gCode10Running = true;
    NotifyEvent n{};
    n.code = kNotifyEditBegins;
    n.shortValue = value;
    NotifyTableWindows(table, &n);
    gCode10Running = false;
}

void NotifyTableCode11(BaseTableRec* table, int32_t row, const void* area, const void* objectInfo, int first,
                       int second) {
    NotifyEvent n{};
    n.code = kNotifyObjectStored;
    n.row = row;
    // Unlike in NotifyTableChangedArea, the area and the object info are copied independently; a
    // null one leaves its bytes zero.
    if (area) std::memcpy(n.area, area, sizeof n.area);
    if (objectInfo) std::memcpy(n.objectInfo, objectInfo, sizeof n.objectInfo);
    n.first = static_cast<int16_t>(first);
    n.second = static_cast<int16_t>(second);
    NotifyTableWindows(table, &n);
}

void NotifyTableCode22(BaseTableRec* table) {
    NotifyEvent n{};
    n.code = kNotifyObjectsChanged;
    n.row = -1;
    NotifyTableWindows(table, &n);
}

void NotifyTableCode39(BaseTableRec* table) {
    NotifyEvent n{};
    n.code = kNotifyGridReopened;
    n.row = -1;
    NotifyTableWindows(table, &n);
}

void NotifyTableValue(BaseTableRec* table, const IdSet* set) {
    NotifyEvent n{};
    n.code = kNotifyTableValue;
    // The set is passed by pointer and stays the caller's, so a handler must not keep it past the
    // delivery. A null set gives a count of 0.
    n.ids = set;
    n.value = set ? IdSetCount(set) : 0;
    NotifyTableWindows(table, &n);
}

void NotifyTableViaSource(BaseTableRec* base) {
    if (!base) return;
    NotifyEvent n{};
    n.code = kNotifyQueryChanged;
    NotifyTableWindows(base, &n);
}

void NotifyTableViaSource2(TableRec* table) {
    if (!table) return;
    NotifyEvent n{};
    n.code = kNotifyTableLeaving;
    NotifyWindowsShowingTable(table, &n);
}

void TableClosingSet(TableRec* table) {
    gClosingBase = FrameTableFirstBase(table);
}

Flag16 TableIsCurrentTarget(const BaseTableRec* base) {
    // The null test matters: with no mark set, a null base would otherwise equal the null mark and
    // answer 1.
    return base && base == gClosingBase ? 1 : 0;
}

Flag16 WinTableListAdd(int reset, PwlWindow* window, TableRec* table) {
    WindowRec* r = WinGetRecord(window);
    if (!r) return 0;
    // A reset with a null table just empties the list. `hasShownTables` must stay in step with the
    // list, since the table walks skip a window on the flag alone.
    if (reset) {
        r->shownTables.clear();
        r->hasShownTables = false;
    }
    if (table) {
        r->shownTables.push_back(table);
        r->hasShownTables = true;
        // Commands such as Find follow which tables a map or browser shows.
        if (r->kind == kWinKindMap || r->kind == kWinKindBrowser) UpdateMenuStates();
    }
    return 1;
}

Flag16 WinShowsTableOf(TableRec* table, PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    if (!r || !table) return 0;
    // Beyond the table itself, a listed table counts if it has this table's last base among its
    // own. A null last base leaves only the direct match, and a WinTableAll() entry does not
    // count.
    BaseTableRec* last = FrameTableLastBase(table);
    for (TableRec* shown : r->shownTables) {
        if (shown == table) return 1;
        if (last && shown != WinTableAll() && FrameTableIsOpen(shown) && TableHasBase(shown, last)) return 1;
    }
    return 0;
}

Flag16 WinShowsSelection(PwlWindow* window) {
    if (!window || WinTestSetClosing(window, 0) || SelectionIsEmpty()) return 0;
    return WinShowsTableOf(SelectionGet()->table, window);
}

void WinTableListDropEverywhere(TableRec* table) {
    if (!table) return;
    // Nothing is delivered in this loop, so the registry holds still and a plain index will do.
    // Repeated entries for the table all go at once.
    for (int i = 0; WindowRec* r = WinRegistryAt(i); ++i) {
        auto& list = r->shownTables;
        list.erase(std::remove(list.begin(), list.end(), table), list.end());
        r->hasShownTables = !list.empty();
    }
}

namespace {
// The windows of a dependency list count one dependant less; the list empties.
void WinDependentListFree(std::vector<WinDependency>* list) {
    // One is taken off per entry, matching the one WinDependentAdd put on, so a window listed
    // twice loses two. A window whose record is gone is passed over.
    for (const WinDependency& d : *list)
        if (WindowRec* dep = WinGetRecord(d.window))
            if (dep->dependantCount > 0) --dep->dependantCount;
    list->clear();
}
}  // namespace

Flag16 WinDependentAdd(int reset, PwlWindow* window, PwlWindow* dependency, int32_t value) {
    WindowRec* r = WinGetRecord(window);
    if (!r) return 0;
    // The old counts must come off before the new entry is added. Going from {M, M} to {N} takes 2
    // from M and gives N 1; a null dependency only clears.
    if (reset) WinDependentListFree(&r->dependencies);
    if (dependency) {
        r->dependencies.push_back({dependency, value});
        if (WindowRec* dep = WinGetRecord(dependency)) ++dep->dependantCount;
        // Sent last, so the handler finds the new entry and the raised count in place.
        WinSendNotify(dependency, kNotifyDependencyAdded);
    }
    return 1;
}

// Counts list entries, not windows: a window that lists this one twice adds 2. An unregistered
// window gives 0.
int32_t WinDependentCount(PwlWindow* window) {
    WindowRec* r = WinGetRecord(window);
    return r ? r->dependantCount : 0;
}
