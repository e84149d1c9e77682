// What the frame shell answers for the libraries below it, and the check of
// the whole program's wiring once it has started.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/hookcheck.h"
#include "core/hooks.h"
#include "dialogs/hooks.h"
#include "dialogs/stylepalette.h"
#include "draw/drawbusy.h"
#include "draw/text.h"
#include "draw/textbox.h"
#include "frame/dispatch.h"
#include "frame/gridpicker.h"
#include "frame/help.h"
#include "frame/hooks.h"
#include "frame/menufns.h"
#include "frame/menus.h"
#include "frame/menustmts.h"
#include "frame/notify.h"
#include "frame/padstmts.h"
#include "frame/recent.h"
#include "frame/selectionshell.h"
#include "frame/statusbar.h"
#include "frame/tablefacts.h"
#include "frame/timers.h"
#include "frame/windrop.h"
#include "frame/winreg.h"
#include "geometry/rect.h"
#include "kestrel/hooks.h"
#include "platform/native/native_text.h"
#include "tables/hooks.h"
#include "tables/observe.h"

namespace {

void DocumentPaintHold(int hold) {
    FrameSetPaintSuppressed(hold ? 1 : 0);
    if (!hold) WinFlushPendingInvalidations();
}

void DialogShell(bool on) {
    DialogsHooks h = DialogsGetHooks();
    h.helpShow = on ? ShowHelpTopic : nullptr;
    h.helpAvailable = on ? HelpAvailable : nullptr;
    h.statusMessage = on ? StatusBarSetMessage : nullptr;
    h.statusRedraw = on ? [] { StatusBarRedraw(0); } : static_cast<void (*)()>(nullptr);
    h.frameWindow = on ? FrameWindow : nullptr;
    h.documentPaintHold = on ? DocumentPaintHold : nullptr;
    DialogsSetHooks(&h);
    GridPickerInstall(on ? 1 : 0);
    // The palettes' pictures belong to the window layer that ends with the frame.
    if (!on) StylePickersFree();
}

void TargetRowsNotify(void*, TableRec* table, const IdSet* rows) {
    if (BaseTableRec* base = FrameBaseTableOf(table)) NotifyTableValue(base, rows);
}

// A new object's row: the windows of its table draw the area it covers.
void NewObjectNotify(void*, TableRec* table, std::int32_t row, const DRect* area, const MapObject*) {
    static_assert(sizeof(*area) == sizeof(NotifyEvent::area), "the area travels as four doubles");
    if (BaseTableRec* base = FrameBaseTableOf(table)) NotifyTableCode11(base, row, area, nullptr, 0, 0);
}

void TableChangedNotify(TableRec* table, const DRect* area, int mode) {
    if (BaseTableRec* base = FrameBaseTableOf(table)) NotifyTableChangedArea(base, area, nullptr, 0, 0, mode);
}

void TableRowsNotify(TableRec* table, std::int32_t row, std::int32_t column) {
    BaseTableRec* base = FrameBaseTableOf(table);
    if (!base) return;
    NotifyEvent n{};
    n.code = kNotifyColumnValues;
    n.row = row;
    n.column = column;
    NotifyTableWindows(base, &n);
}

// A row's frame showed a window: the layouts of the table know their windows again.
void FrameWindowNotify(void*, TableRec* table) {
    if (BaseTableRec* base = FrameBaseTableOf(table)) NotifyTableCode22(base);
}

void EditBeginsNotify(void*, BaseTableRec* base, int value) {
    NotifyTableCode10(base, static_cast<std::int16_t>(value));
}

// What the frame's windows hear of the tables, in every mode.
const TableObserverOps kFrameTableObserver = {
    .tableLeaving = [](void*, TableRec* table) { NotifyTableViaSource2(table); },
    .objectsLeaving = [](void*, BaseTableRec* base) { NotifyTableViaSource(base); },
    .tableFreed = [](void*, TableRec* table) { WinTableListDropEverywhere(table); },
    .objectStored = NewObjectNotify,
    .frameWindowChanged = FrameWindowNotify,
    .targetChanged = [](void*, int code) { FrontWinSendNotify(code); },
    .targetRowsChanged = TargetRowsNotify,
    .editBegins = EditBeginsNotify,
};

// What only the shown frame hears: its menus follow the tables.
const TableObserverOps kFrameMenusObserver = {
    .menusChanged = [](void*) { UpdateMenuStates(); },
    .undoChanged = [](void*) { MenuUndoFollow(); },
};

void TablesShell(bool on) {
    if (on)
        TableObserve(&kFrameTableObserver, nullptr);
    else
        TableUnobserve(&kFrameTableObserver, nullptr);
    CoreHooks core = *CoreGetHooks();
    core.tableChanged = on ? TableChangedNotify : nullptr;
    core.tableLayers = on ? TableRowsNotify : nullptr;
    CoreSetHooks(&core);
}

// What exists only while the frame shows windows: its menus and the heartbeat
// that runs queued statements.
void TablesWindows(bool on) {
    TablesHooks h = *TablesGetHooks();
    h.queueStatement = on ? QueueFrameStatement : nullptr;
    TablesSetHooks(&h);
    if (on)
        TableObserve(&kFrameMenusObserver, nullptr);
    else
        TableUnobserve(&kFrameMenusObserver, nullptr);
}

void RecentFileRan(const char* path, int kind) {
    RecentFilesAdd(path, 1, 1, kind);
}

// Esc breaks statements and programs; handlers of programs suppress the busy state.
void KestrelShell(bool on) {
    KestrelHooks h = *KestrelGetHooks();
    h.userBreak = on ? UserBreakCheck : nullptr;
    h.busySuppressAdjust = on ? BusySuppressAdjust : nullptr;
    h.recentFileAdd = on ? RecentFileRan : nullptr;
    KestrelSetHooks(&h);
}

}  // namespace

void FrameStart() {
    pwl_native_set_text_loss_report(StatusBarTextLoss);
    DialogShell(true);
    TablesShell(true);
    KestrelShell(true);
    FrameSelectionShell(1);
    // The menu and pad statements are the frame's in every mode; without
    // windows they keep their texts or change nothing.
    MenuStatementsInstall(1);
    MenuFunctionsInstall(1);
    PadStatementsInstall(1);
}

void FrameStop() {
    pwl_native_set_text_loss_report(nullptr);
    PadStatementsInstall(0);
    MenuFunctionsInstall(0);
    MenuStatementsInstall(0);
    FrameSelectionShell(0);
    DialogShell(false);
    TablesShell(false);
    KestrelShell(false);
}

void FrameWindowsStart() {
    TablesWindows(true);
}

void FrameWindowsStop() {
    DropTargetRevoke();
    TablesWindows(false);
}

namespace {
bool gCheckWiring = false;
}  // namespace

void FrameWiringCheckArm() {
    gCheckWiring = true;
}

void FrameWiringCheck(int windows) {
#if ORV_TEST_HOOKS || !defined(NDEBUG)
    // Tests that start the frame alone link only part of the program.
    if (!gCheckWiring) return;
#if ORV_TEST_HOOKS
    if (HookCheckPartialProgram()) return;
    // A test empties one slot to see the check fail through the program.
    if (const char* slot = std::getenv("ORVANE_TEST_UNWIRE"); slot && *slot) HookTestEmptySlot(slot);
#endif
    std::string report;
    if (HookCheckRun(windows, &report) == 0) return;
    std::fprintf(stderr, "orvanepro: the start-up left hook slots unwired:\n%s", report.c_str());
    std::fflush(stderr);
    std::_Exit(kExitUnwired);
#else
    (void)windows;
#endif
}
