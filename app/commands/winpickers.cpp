// Window picker lists and the map windows of an XML workspace document.
#include "commands/winpickers.h"

#include <cstdio>
#include <cstring>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/winreg.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr std::uint32_t kWinPickersEvents = 0x48023;
constexpr int kWinPickersDialog = 7600;
// Ids 1 and 2 belong to OK and Cancel and 6 and 7 to the two labels defined in DlgRun7600, so a
// further control needs a number outside 1 to 7.
enum : int { kIdDefault = 3, kIdMaps = 4, kIdWinPickersHelp = 5 };

std::string TitleOf(PwlWindow* w, int kind) {
    char title[256] = {};
    WinGetTitle(kind, w, title, sizeof title);
    return title;
}

// The save statement names a window by its serial; a window that is no longer valid gives 0 and
// its fields are not read.
std::int32_t IdOf(PwlWindow* w) {
    return pwl_win_is_valid(w) ? w->serial : 0;
}

// Null records, records without a window, frames and entries without a kind are left out. The
// registry's order is kept, and the lists built below inherit it.
std::vector<PwlWindow*> RegisteredWindows() {
    std::vector<PwlWindow*> out;
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i);
            r && r->window && r->kind != kWinKindFrame && r->kind != kWinKindNone)
            out.push_back(r->window);
    return out;
}

int KindOf(PwlWindow* w) {
    std::int32_t kind = 0;
    GetWindowKind(w, &kind, nullptr);
    return kind;
}

// DlgRun7600 keeps this on its stack and the dialog procedure reaches it through the window's
// data. Row i of the map list stands for maps[i], so the vector must not change while the dialog
// is open. The result starts at 1 and becomes 0 on cancel, on close and when there is no map.
struct OvwData {
    const char* fileName;
    std::vector<PwlWindow*> maps;
    Flag16 result = 1;
};

// The default list holds only titles, so the chosen title is matched back to a window among the
// chosen maps; when several share it, the last one wins. In the one-map case that list was never
// filled, and the starting value, the first map's id, is already the right one.
void RunOvw(PwlWindow* w, OvwData* d, const std::vector<PwlWindow*>& chosen) {
    std::vector<std::int32_t> ids;
    for (PwlWindow* m : chosen) ids.push_back(IdOf(m));
    std::string defaultTitle = DlgListChosenText(w, kIdDefault);
    std::int32_t defaultId = d->maps.empty() ? 0 : IdOf(d->maps[0]);
    for (PwlWindow* m : chosen)
        if (TitleOf(m, kWinKindMap) == defaultTitle) defaultId = IdOf(m);
    std::string text = OvwWindowsStatement(ids, defaultId, d->fileName);
    if (!text.empty()) RunStatementText(text.c_str(), 1);
}

std::vector<PwlWindow*> ChosenMaps(PwlWindow* w, OvwData* d) {
    std::vector<PwlWindow*> chosen;
    PwlWindow* list = pwl_ctl_get(w, kIdMaps);
    // The size of maps bounds the loop as well as the row count, so a row without a map behind it
    // is never looked up.
    for (int i = 0; list && i < pwl_list_count(list) && i < static_cast<int>(d->maps.size()); ++i)
        if (pwl_list_is_selected(list, i)) chosen.push_back(d->maps[static_cast<std::size_t>(i)]);
    return chosen;
}

std::int32_t OvwWindowsDialogProc(PwlWindow* w, PwlEvent* e) {
    auto* d = reinterpret_cast<OvwData*>(pwl_win_get_data(w));
    if (!d) return 1;
    if (e->kind == kPwlEvCreate) {
        std::vector<std::string> titles;
        for (PwlWindow* m : d->maps) titles.push_back(TitleOf(m, kWinKindMap));
        CtlComboSetItems(w, kIdMaps, titles, 0);
        // Only a real choice keeps the dialog open. A single map is saved at once without asking
        // and no map gives a warning; both then fall through to the destroy call inside the create
        // event.
        if (d->maps.size() > 1) {
            DlgCenter(w);
            return 1;
        }
        if (d->maps.size() == 1) {
            RunOvw(w, d, d->maps);
        } else {
            ShowWarningBox(LoadResString(kStrOvwNoMaps));
            d->result = 0;
        }
        pwl_win_destroy(w);
    } else if (e->kind == kPwlEvControl) {
        int id = e->control.id;
        if (id == kIdMaps) {
            std::vector<std::string> titles;
            std::size_t total = 0;
            for (PwlWindow* m : ChosenMaps(w, d)) {
                std::string t = TitleOf(m, kWinKindMap);
                // Each title counts its length plus one against a total of 2047. Titles of 255
                // characters count 256 each: seven make 1792, and the eighth would reach 2048 and
                // ends the loop. Only the list of defaults is cut short; OK still saves every
                // chosen map.
                if (total + t.size() + 1 > 2047) break;
                total += t.size() + 1;
                titles.push_back(t);
            }
            CtlComboSetItems(w, kIdDefault, titles, 0);
        } else if (id == 1) {
            std::vector<PwlWindow*> chosen = ChosenMaps(w, d);
            // An empty choice leaves the dialog open with the result unchanged, so the user can
            // choose again.
            if (chosen.empty()) {
                ShowWarningBox(LoadResString(kStrOvwNoneChosen));
                return 1;
            }
            RunOvw(w, d, chosen);
            pwl_win_destroy(w);
        } else if (id == 2) {
            d->result = 0;
            pwl_win_destroy(w);
        } else if (id == kIdWinPickersHelp) {
            ShowHelpTopic(1, kWinPickersDialog);
        }
    } else if (e->kind == kPwlEvClose) {
        d->result = 0;
        pwl_win_destroy(w);
    }
    return 1;
}

}  // namespace

std::string OvwWindowsStatement(const std::vector<std::int32_t>& windows, std::int32_t defaultWindow,
                                const char* fileName) {
    // An empty text tells RunOvw that there is nothing to run, and the check also makes sure that
    // the character removed by pop_back is a comma. Ids 3 and 7 with default 3 give Save OVW
    // Window (3,7) Default 3 As, then the quoted file name.
    if (windows.empty()) return "";
    std::string text = "Save OVW Window (";
    for (std::int32_t id : windows) text += std::to_string(id) + ",";
    text.pop_back();
    char quoted[600];
    StrQuoteDouble(quoted, fileName ? fileName : "", sizeof quoted);
    text += ") Default " + std::to_string(defaultWindow) + " As " + quoted;
    return text;
}

// The order of the passes matters: DlgFillWindowList shows these entries by position, and
// DlgGetChosenWindow builds the list again to turn a row back into a window. A null filter accepts
// every window.
std::vector<WindowPick> WindowPickList(WindowFilter filter, int flags) {
    std::vector<WindowPick> picks;
    std::vector<PwlWindow*> all = RegisteredWindows();
    auto accepted = [&](PwlWindow* w) { return !filter || filter(w); };
    for (PwlWindow* w : all) {
        int kind = KindOf(w);
        if (WinKindIsDocument(kind) && accepted(w))
            picks.push_back({w, kind, TitleOf(w, kind).substr(0, 99)});
    }
    if (flags & kPickLegends) {
        for (PwlWindow* w : all)
            if (KindOf(w) == kWinKindCartLegend && accepted(w))
                picks.push_back({w, kWinKindCartLegend, TitleOf(w, kWinKindCartLegend).substr(0, 99)});
        // Such an entry carries the map or graph window itself under the kind kWinKindLegend. The
        // same window can therefore be listed twice, and a caller must look at the kind to tell
        // the entries apart.
        for (PwlWindow* w : all) {
            int kind = KindOf(w);
            if ((kind == kWinKindMap || kind == kWinKindGraph) && accepted(w)) {
                char title[256];
                StrCopyBounded(title, TitleOf(w, kind).c_str(), sizeof title);
                WinTitleFormat(title, 100);
                picks.push_back({w, kWinKindLegend, title});
            }
        }
    }
    // The Info, statistics and legend windows stand made but hidden until
    // first shown: only the ones a person can see are offered.
    for (PwlWindow* w : all) {
        int kind = KindOf(w);
        // The kWinKindCartLegend windows are held back here because the flag alone decides about
        // them; otherwise they could appear twice, or without being asked for.
        if (!WinKindIsDocument(kind) && kind != kWinKindCartLegend && accepted(w) && WinIsShown(w))
            picks.push_back({w, kind, TitleOf(w, kind).substr(0, 99)});
    }
    return picks;
}

void DlgFillWindowList(PwlWindow* dialog, int id, WindowFilter filter, int flags) {
    std::vector<std::string> names;
    for (const WindowPick& p : WindowPickList(filter, flags)) names.push_back(p.title);
    // The extras go after the windows, so that a window's row number equals its index in the pick
    // list. The legend flag has done its work by now and is masked out of the picker options.
    PickerAddExtras(&names, flags & ~kPickLegends);
    CtlComboSetItems(dialog, id, names, 0);
}

PwlWindow* DlgGetChosenWindow(PwlWindow* dialog, int id, WindowFilter filter, int* kind, int flags) {
    // The filter and flags must be those the list was filled with, and the windows must not have
    // changed since, because the row is looked up by position. With five picks and two extras,
    // rows 0 to 4 give a window; rows 5 and 6 give null and kind 0, as a negative index does.
    std::vector<WindowPick> picks = WindowPickList(filter, flags);
    int chosen = DlgListChosenIndex(dialog, id);
    if (kind) *kind = 0;
    if (chosen < 0 || chosen >= static_cast<int>(picks.size())) return nullptr;
    if (kind) *kind = picks[static_cast<std::size_t>(chosen)].kind;
    return picks[static_cast<std::size_t>(chosen)].window;
}

void DlgSetWindowItem(PwlWindow* dialog, int id, PwlWindow* window, int kind) {
    PwlWindow* list = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!list) return;
    std::string wanted = LoadResString(kStrPickerNone);
    if (window) {
        char title[256];
        // A legend entry is listed under its map's or graph's title, so the title is fetched by
        // the window's real kind and then formatted as in WindowPickList; otherwise the texts
        // would not match.
        StrCopyBounded(title, TitleOf(window, kind == kWinKindLegend ? KindOf(window) : kind).c_str(),
                       sizeof title);
        if (kind == kWinKindLegend) WinTitleFormat(title, 100);
        wanted = title;
    }
    int n = pwl_list_count(list);
    for (int i = 0; i < n; ++i) {
        char text[256] = {};
        pwl_list_get_text(list, i, text, sizeof text);
        if (StrEqualNoCase(text, wanted.c_str())) {
            pwl_list_select(list, i, 1);
            return;
        }
    }
    // When no row carries the wanted text the last one is selected; an empty list is left alone.
    if (n > 0) pwl_list_select(list, n - 1, 1);
}

// Kinds not named here, legends among them, answer 0, so a new window kind is refused until it is
// added.
Flag16 WinKindPrintable(PwlWindow* window) {
    switch (KindOf(window)) {
        case kWinKindMap:
        case kWinKindBrowser:
        case kWinKindGraph:
        case kWinKindMessage:
        case kWinKindInfo:
        case kWinKindStatistics:
        case kWinKind3D:
            return 1;
        default:
            return 0;
    }
}

Flag16 DlgRun7600(const char* fileName) {
    OvwData d;
    d.fileName = fileName;
    for (PwlWindow* w : RegisteredWindows())
        if (KindOf(w) == kWinKindMap) d.maps.push_back(w);
    // The control definitions take plain pointers to these texts, so the strings are locals that
    // live past the dialog call.
    std::string title = LoadResString(kStrOvwTitle), maps = LoadResString(kStrOvwMaps),
                def = LoadResString(kStrOvwDefault), cancel = LoadResString(kStrCancel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 190, 240, title.c_str(), 0),
        DialogDef(kPwlCtlText, 6, 6, 16, 190, maps.c_str(), 6),
        DialogDef(kPwlCtlListBox, 18, 6, 90, 194, nullptr, kIdMaps, kPwlCtlMultiple),
        DialogDef(kPwlCtlText, 96, 6, 106, 190, def.c_str(), 7),
        DialogDef(kPwlCtlListButton, 108, 6, 170, 194, nullptr, kIdDefault),
        DialogDef(kPwlCtlPushButton, 128, 8, 142, 58, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 128, 64, 142, 114, cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 128, 120, 142, 170, "Help", kIdWinPickersHelp),
        PwlControlDef{},
    };
    if (!RunNumberedDialog(kWinPickersDialog, defs, kWinPickersEvents, OvwWindowsDialogProc,
                           reinterpret_cast<PwlAttrValue>(&d)))
        return 0;
    return d.result;
}
