// The Window menu's own commands.
#include "commands/wincmds.h"

#include <vector>

#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/runtext.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"

namespace {

// The map tables dialog and the window list dialog are both run with this value, so a change here
// affects both.
constexpr std::uint32_t kMapTablesEvents = 0x48023;
constexpr int kMapTablesDialog = 3340;
constexpr int kMapTableLists = 4;  // lists 4 to 7
enum : int { kIdMapTablesFirst = 4, kIdMapTablesHelp = 8 };

// Carries the answer out of the dialog. The string belongs to the caller and is written in place;
// chosen stays false unless OK is pressed with at least one table named, which is how
// MapTablesChoose tells OK from Cancel or closing.
struct MapTablesData {
    std::string* names;
    bool chosen = false;
};

Flag16 MapTableFilter(const TableRec* table) {
    return TableMappable(table);
}

// The second to fourth lists offer no table, chosen at first.
bool NoTableChosen(PwlWindow* dialog, int id) {
    // The "no table" entry is the last one, so the choice is compared with n - 1: with three
    // tables the list has four entries and index 3 means none. A missing control or an empty list
    // also counts as none.
    PwlWindow* list = pwl_ctl_get(dialog, id);
    if (!list) return true;
    const int n = pwl_list_count(list);
    return n == 0 || DlgListChosenIndex(dialog, id) == n - 1;
}

std::int32_t MapTablesDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<MapTablesData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        // Cleared before any choice, so that leaving by Cancel gives the caller an empty string
        // and not its old contents.
        d->names->clear();
        DlgFillTableList(w, kIdMapTablesFirst, MapTableFilter, 0);
        for (int id = kIdMapTablesFirst + 1; id < kIdMapTablesFirst + kMapTableLists; ++id) {
            DlgFillTableList(w, id, MapTableFilter, kPickNoneEntry);
            // These lists start on their last entry, the one NoTableChosen looks for. The first
            // list gets no such entry, since a map needs at least one table.
            if (PwlWindow* list = pwl_ctl_get(w, id)) DlgListChoose(w, id, pwl_list_count(list) - 1);
        }
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 1) {
            d->names->clear();
            for (int list = kIdMapTablesFirst; list < kIdMapTablesFirst + kMapTableLists; ++list) {
                // The first list is exempt from this test because its last entry is a real table.
                if (list != kIdMapTablesFirst && NoTableChosen(w, list)) continue;
                std::string name = DlgListChosenText(w, list).substr(0, 31);
                if (name.empty()) continue;
                // MapStatement splits on exactly this separator, so the two must change together.
                // Choices of States, none and Roads give "States, Roads".
                if (!d->names->empty()) *d->names += ", ";
                *d->names += name;
            }
            d->chosen = !d->names->empty();
            pwl_win_destroy(w);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdMapTablesHelp) {
            ShowHelpTopic(1, kMapTablesDialog);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

constexpr int kWindowListDialog = 5020;
enum : int { kIdWindowList = 4, kIdWindowListHelp = 5 };

struct WindowListData {
    // Row of the front window, or -1 when that window is not in the list.
    int initial = -1;
    int chosen = -1;  // out: the window to bring to the front, when another than the front one
};

// The windows of the Window menu's list, in its order.
std::vector<PwlWindow*> WindowListWindows() {
    // A row number in this order is what WindowListDialog finally passes to WindowListCommand, so
    // filtering or sorting here would make it name a different window.
    std::vector<PwlWindow*> windows;
    WinCursor cursor;
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor))
        if (WinInWindowList(w)) windows.push_back(w);
    return windows;
}

// Leaves chosen at -1 when no row is selected or when the row is the front window's own. With
// initial 2, taking row 0 sets chosen to 0, while taking row 2 only closes the dialog.
void WindowListTake(PwlWindow* dialog, WindowListData* d) {
    PwlWindow* list = pwl_ctl_get(dialog, kIdWindowList);
    const int index = list ? pwl_list_first_selected(list) : -1;
    if (index >= 0 && index != d->initial) d->chosen = index;
    pwl_win_destroy(dialog);
}

std::int32_t WindowListDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<WindowListData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        PwlWindow* list = pwl_ctl_get(w, kIdWindowList);
        if (!list) return 1;
        PwlWindow* front = GetFrontWindow();
        const std::vector<PwlWindow*> windows = WindowListWindows();
        for (std::size_t i = 0; i < windows.size(); ++i) {
            char title[100] = {};
            pwl_win_get_title(windows[i], title, sizeof title);
            // Every window gets a row, even one with an empty title, because the row number
            // doubles as the index into windows.
            pwl_list_insert(list, -1, title);
            if (windows[i] == front) d->initial = static_cast<int>(i);
        }
        // When the front window is not listed, row 0 is selected but initial stays -1, so pressing
        // OK at once still takes row 0 as a real choice.
        if (!windows.empty()) pwl_list_select(list, d->initial >= 0 ? d->initial : 0, 1);
        // The arrows move along the list at once.
        if (list->native) pwl_native_driver()->set_focus(list->native);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == 1 || (id == kIdWindowList && e->control.a == 1)) {
            WindowListTake(w, d);
        } else if (id == 2) {
            pwl_win_destroy(w);
        } else if (id == kIdWindowListHelp) {
            ShowHelpTopic(1, kWindowListDialog);
        }
    } else if (e->kind == kPwlEvClose) {
        pwl_win_destroy(w);
    }
    return 1;
}

// "Map From" with a list of plain names only.
std::string MapStatement(const std::string& names) {
    // Each name is checked before it goes unquoted into the statement; one bad name gives an empty
    // result. In "States, Roads" the comma is found at 6, "States" is checked, from becomes 8, and
    // "Roads" ends the loop.
    std::size_t from = 0;
    while (from <= names.size()) {
        std::size_t comma = names.find(", ", from);
        std::string one = names.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (!IsValidIdentifier(one.c_str())) return "";
        if (comma == std::string::npos) break;
        from = comma + 2;
    }
    std::string statement = LoadResString(kStrStmtNewMap);
    // The marker is replaced as plain text, not through a format call, and a resource string
    // without it gives an empty statement.
    const std::size_t at = statement.find("%s");
    if (at == std::string::npos) return "";
    return statement.replace(at, 2, names);
}

}  // namespace

Flag16 MapTablesChoose(std::string* names) {
    if (!names) return 0;
    MapTablesData d{names};
    std::string title = LoadResString(kStrMapTablesTitle), prompt = LoadResString(kStrMapTablesPrompt);
    std::string cancel = LoadResString(kStrCancel);
    // The entries take c_str() pointers, so title, prompt and cancel must stay alive until the
    // dialog has returned.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 220, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 174, prompt.c_str(), 3),
        DialogDef(kPwlCtlListButton, 20, 6, 100, 174, nullptr, kIdMapTablesFirst),
        DialogDef(kPwlCtlListButton, 38, 6, 118, 174, nullptr, kIdMapTablesFirst + 1),
        DialogDef(kPwlCtlListButton, 56, 6, 136, 174, nullptr, kIdMapTablesFirst + 2),
        DialogDef(kPwlCtlListButton, 74, 6, 154, 174, nullptr, kIdMapTablesFirst + 3),
        DialogDef(kPwlCtlPushButton, 96, 8, 110, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 96, 64, 110, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 96, 120, 110, 170, "Help", kIdMapTablesHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(kMapTablesDialog, defs, kMapTablesEvents, MapTablesDialogProc,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return d.chosen ? 1 : 0;
}

Flag16 NewMapCmd() {
    std::string names;
    // A nonzero result means no dialog is needed; if names is still empty then, the map is made
    // from the selection.
    if (TableCountPassing(MapTableFilter, &names)) {
        if (names.empty()) names = kSelectionName;
    } else if (!MapTablesChoose(&names)) {
        return 0;
    }
    const std::string text = MapStatement(names);
    // An empty text, MapStatement's sign of failure, is never run.
    return !text.empty() && RunStatementText(text.c_str(), 1) ? 1 : 0;
}

Flag16 RedrawFrontWindowCmd() {
    PwlWindow* w = GetFrontWindow();
    if (!w) return 0;
    std::int32_t kind = 0;
    GetWindowKind(w, &kind, nullptr);
    // A cartographic legend that keeps a map's record is drawn as that map.
    if (kind == kWinKindMap || (kind == kWinKindCartLegend && MapWinFromWindow(w))) {
        MapWinRedraw(MapWinFromWindow(w));
        return 1;
    }
    WinInvalidateRect(w, nullptr);
    NotifyWindowChanged(w);
    return 1;
}

Flag16 WindowListDialog() {
    WindowListData d;
    const std::string title = LoadResString(kStrWindowListTitle),
                      prompt = LoadResString(kStrWindowListPrompt);
    const std::string cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 190, 250, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 204, prompt.c_str(), 3),
        DialogDef(kPwlCtlListBox, 18, 6, 120, 204, nullptr, kIdWindowList),
        DialogDef(kPwlCtlPushButton, 128, 18, 142, 68, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 128, 80, 142, 130, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 128, 142, 142, 192, "Help", kIdWindowListHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(kWindowListDialog, defs, kMapTablesEvents, WindowListDialogProc,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    // Cancel, closing and picking the window already in front all leave chosen at -1 and return 0
    // without a command.
    return d.chosen >= 0 ? WindowListCommand(d.chosen) : 0;
}
