// Headless window services: without the frame a request for a window given
// fails, the special windows have no place, and closing the session means
// closing the tables.
#include "kestrel/windows.h"

#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/hooks.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

bool gPrintFlag = false;

}  // namespace

Flag16 SpecialWindowRequest(int kind, std::int32_t window, int request) {
    if (!RunShowsWindows()) return window ? 0 : 1;
    return KestrelGetHooks()->specialWindowRequest(kind, window, request);
}

Flag16 RunShowsWindows() {
    const KestrelHooks* h = KestrelGetHooks();
    return h && h->specialWindowRequest ? 1 : 0;
}

Flag16 TableClosePrompt(TableRec* table, int allowCancel, int flags) {
    if (const KestrelHooks* h = KestrelGetHooks(); h->tableClosePrompt)
        return h->tableClosePrompt(table, allowCancel, flags);
    if (!table || !TableHasPendingEdit(table)) return 1;
    char text[512];
    TableFormatMessage(text, sizeof text, kStrSaveChanges, table->alias, nullptr);
    char save[32], discard[32], cancel[32];
    StrCopyBounded(save, LoadResString(kStrSave), sizeof save);
    StrCopyBounded(discard, LoadResString(kStrDiscard), sizeof discard);
    StrCopyBounded(cancel, LoadResString(kStrCancel), sizeof cancel);
    int answer = AskUser(save, discard, allowCancel ? cancel : nullptr, text);
    BaseTableRec* base = table->bases[0];
    if (answer == 0) return TableCommit(base, 0);  // a failed save keeps the table open
    if (answer == 1) return TableRollback(base);
    return 0;
}

void MenuRefreshFront() {
    if (const KestrelHooks* h = KestrelGetHooks(); h && h->menuRefreshFront) h->menuRefreshFront();
}

Flag16 CloseAllTablesAtExit(int ask) {
    // Every question comes before anything closes, so a cancel leaves the session whole.
    if (ask)
        for (TableRec* first : {TableUserListFirst(), TablePrivateListFirst()})
            for (TableRec* t = first; t; t = t->next)
                if (!TableClosePrompt(t, 1, 0)) return 0;
    // The windows close one by one through the frame's dispatch; without it
    // they go with their tables.
    const bool dispatch = KestrelGetHooks()->windowEvent != nullptr;
    // The tool windows first: they show rows of the tables about to go.
    for (int number : {1008, 1009, 1010})
        if (std::int32_t id = dispatch ? WinIdSpecial(number) : 0) DispatchWindowEvent(id, 5);
    // Then the document windows, each as its close box closes it; layouts
    // show no table and would stay otherwise. A window that stays (its own
    // question was cancelled) stops the close.
    SetWindowCloseByStatement(ask ? 0 : 1);
    for (int kind : {kWinKindMap, kWinKindBrowser, kWinKindLayout, kWinKindGraph}) {
        if (!dispatch) break;
        for (std::int32_t id = WinIdLastOfKind(kind); id; id = WinIdLastOfKind(kind)) {
            WinIdEnableCloseBox(id, 1);
            DispatchWindowEvent(id, 5);
            if (WinIdLastOfKind(kind) == id) {
                SetWindowCloseByStatement(0);
                MenuRefreshFront();
                return 0;
            }
        }
    }
    SetWindowCloseByStatement(0);
    // Each close may take other tables with it, so the walk starts again each time.
    for (;;) {
        TableRec* t = TableUserListFirst();
        if (!t) t = TablePrivateListFirst();
        if (!t) break;
        // Recursive: a table that others name goes too, with its windows, so the walk ends.
        CloseTableRec(t, 1);
    }
    return 1;
}

void SessionCloseAll(int ask) {
    // The frame settles every table (and the session) first; the tables then close unasked.
    if (const KestrelHooks* h = KestrelGetHooks(); ask && h->closeAllPrompt) {
        if (!h->closeAllPrompt(ask)) return;
        ask = 0;
    }
    if (!CloseAllTablesAtExit(ask)) return;
    TableUpdateMenus();
    ResetQueryCounters();
}

namespace {
int gCloseByStatement = 0;
}  // namespace

void SetWindowCloseByStatement(int on) {
    gCloseByStatement = on;
}

Flag16 WindowCloseByStatement() {
    return gCloseByStatement ? 1 : 0;
}

void DispatchWindowEvent(std::int32_t window, int event) {
    if (const KestrelHooks* h = KestrelGetHooks(); h && h->windowEvent) h->windowEvent(window, event);
}

Flag16 OpenTableViewChoice(int* view, int mappable, TableRec* table) {
    if (const KestrelHooks* h = KestrelGetHooks(); h->viewChoice) return h->viewChoice(view, mappable, table);
    if (view) *view = mappable ? 2 : 1;
    return 1;
}

Flag16 PrintFlagGet() {
    return gPrintFlag ? 1 : 0;
}

void PrintFlagSet(int value) {
    gPrintFlag = value != 0;
}
