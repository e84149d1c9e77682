// The parts the print options dialogs of the window kinds share: the working
// copy of the settings, sizes on paper, and the buttons of every such dialog.
#include "frame/printopts.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/dlgrun.h"
#include "frame/distance.h"
#include "frame/dlgtext.h"
#include "frame/help.h"
#include "frame/winprint.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

namespace {

constexpr std::uint32_t kPrintOptsEvents = 0x48023;

// The working copy: one at a time, from the opening of a dialog to its end.
PrintSettings* gPrintOptsCopy = nullptr;

UnitDisplayFormat PrintOptsPaperFormat(const PrintSettings* s) {
    return UnitDisplayFormat{static_cast<std::int16_t>(PrintOptsPaperUnit(s)), 3, 6, 0};
}

double PrintOptsToPaper(const PrintSettings* s, std::int32_t dots, std::int16_t dpi) {
    // A resolution of 0 or less counts as 1 to avoid dividing by zero. For instance, 2400 dots at
    // 300 dpi are 8 inches, or 20.32 when the paper unit is centimetres.
    double inches = static_cast<double>(dots) / std::max<std::int16_t>(1, dpi), paper = inches;
    UnitsConvert(&paper, PrintOptsPaperUnit(s), inches, kUnitInch);
    return paper;
}

void PrintOptsHelp() {
    ShowHelpTopic(1, DlgCurrentId());
}

}  // namespace

// The record is the local variable of PrintOptsRunDialog, so the pointer must not be kept after
// the dialog ends.
PrintOptsRun* PrintOptsRunOf(PwlWindow* d) {
    return reinterpret_cast<PrintOptsRun*>(pwl_win_get_data(d));
}

// Null unless a copy has been made and its dialog has not yet been destroyed.
PrintSettings* PrintOptsCopy() {
    return gPrintOptsCopy;
}

// Settings with no positive unit fall back to inches.
int PrintOptsPaperUnit(const PrintSettings* s) {
    return s->paperUnit > 0 ? s->paperUnit : static_cast<int>(kUnitInch);
}

// The largest scale at which the whole window fits the page, so the smaller ratio wins: a page of
// 2400 by 3000 and a window of 800 by 600 give min(3, 5) = 3. A window without size gives 1.
double PrintOptsFit(const PrintSettings* s) {
    std::int32_t pw = 1, ph = 1;
    PrintPageRect(s, &pw, &ph, nullptr, nullptr);
    if (s->winWidth <= 0 || s->winHeight <= 0) return 1.0;
    return std::min(static_cast<double>(pw) / s->winWidth, static_cast<double>(ph) / s->winHeight);
}

// Width over height, or 1 when either is not positive, so callers can divide by it.
double PrintOptsAspect(const PrintSettings* s) {
    return s->winHeight > 0 && s->winWidth > 0 ? static_cast<double>(s->winWidth) / s->winHeight : 1.0;
}

double PrintOptsToInches(const PrintSettings* s, double paper) {
    double inches = paper;
    UnitsConvert(&inches, kUnitInch, paper, PrintOptsPaperUnit(s));
    return inches;
}

void PrintOptsShowWidth(PwlWindow* d, PrintOptsRun* r, int edit, int label) {
    const UnitDisplayFormat f = PrintOptsPaperFormat(gPrintOptsCopy);
    // Setting the text can raise a change event of its own; while the flag is up, PrintOptsCommon
    // reports such control events as handled, so they are not taken for typing.
    r->updating = true;
    // The returned value is kept as the reference for PrintOptsEditChanged.
    r->shownWidth = DlgSetDistanceText(
        d, edit, label, PrintOptsToPaper(gPrintOptsCopy, gPrintOptsCopy->wantWidth, gPrintOptsCopy->dpiX),
        &f);
    r->updating = false;
}

void PrintOptsShowHeight(PwlWindow* d, PrintOptsRun* r, int edit, int label) {
    const UnitDisplayFormat f = PrintOptsPaperFormat(gPrintOptsCopy);
    r->updating = true;
    // The same steps as for the width, but with the vertical resolution, which may differ from the
    // horizontal one.
    r->shownHeight = DlgSetDistanceText(
        d, edit, label, PrintOptsToPaper(gPrintOptsCopy, gPrintOptsCopy->wantHeight, gPrintOptsCopy->dpiY),
        &f);
    r->updating = false;
}

Flag16 PrintOptsEditChanged(PwlWindow* d, int id, double shown, double* value) {
    double v = shown;
    if (!DlgGetDouble(d, id, &v)) return 0;
    // Exact comparison is intended: text nobody touched reads back as the shown value, so the
    // finer stored size is not replaced by its rounded display. On a 0 return the output is left
    // alone.
    if (v == shown) return 0;
    *value = v;
    return 1;
}

void PrintOptsCheck(PwlWindow* d, PrintOptsRun* r, int id, int first, int last) {
    r->updating = true;
    DlgCheckRadio(d, id, first, last);
    r->updating = false;
}

// Returns true when the event needs nothing more from the calling dialog. False comes back after a
// successful create, so that the dialog can fill its controls, and for control events the dialog
// must handle itself.
bool PrintOptsCommon(PwlWindow* d, PwlEvent* e, PrintOptsRun* r, int helpId, Flag16 (*valid)(PwlWindow*)) {
    if (e->kind == kPwlEvCreate) {
        if (!PrintOptsCopyMake()) {
            pwl_win_destroy(d);
            return true;
        }
        return false;
    }
    if (e->kind == kPwlEvDestroy) {
        // OK, cancel and close all end in pwl_win_destroy, so the copy is released in this one
        // place.
        delete gPrintOptsCopy;
        gPrintOptsCopy = nullptr;
        return true;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return true;
    }
    if (e->kind != kPwlEvControl) return true;
    if (!gPrintOptsCopy) return true;
    const int id = e->control.id;
    if (id == 1) {
        // A failed check leaves the dialog open and the active settings untouched.
        if (valid && !valid(d)) return true;
        // The edits reach the active settings only here, as one assignment of the whole copy;
        // cancel and close simply drop it.
        if (auto* current = const_cast<PrintSettings*>(PrintActiveSettings())) *current = *gPrintOptsCopy;
        r->accepted = true;
        pwl_win_destroy(d);
        return true;
    }
    if (id == 2) {
        pwl_win_destroy(d);
        return true;
    }
    if (id == helpId) {
        PrintOptsHelp();
        return true;
    }
    return r->updating;
}

Flag16 PrintOptsCopyMake() {
    // An existing copy is kept with its edits, so a second call does no harm.
    if (gPrintOptsCopy) return 1;
    const PrintSettings* current = PrintActiveSettings();
    if (!current) return 0;
    gPrintOptsCopy = new (std::nothrow) PrintSettings(*current);
    if (!gPrintOptsCopy) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    // A range of the browser's own stays to be shown; otherwise every page.
    if (!gPrintOptsCopy->pageRange) {
        gPrintOptsCopy->firstPage = 1;
        gPrintOptsCopy->lastPage = kPrintLastPageAll;
    }
    return 1;
}

PrintOptsTexts PrintOptsLoadTexts(MessageId items) {
    PrintOptsTexts t;
    // Items 0 to 9 are loaded in order, so a text's index in the list is its index in the
    // resource.
    for (int i = 0; i < 10; ++i) t.items.push_back(DlgResItem(items, i));
    t.ok = LoadResString(kStrPrintOptsOk);
    t.cancel = LoadResString(kStrCancel);
    t.help = LoadResString(kStrPrintOptsHelp);
    return t;
}

Flag16 PrintOptsRunDialog(std::int32_t number, const PwlControlDef* defs,
                          std::int32_t (*proc)(PwlWindow* dialog, PwlEvent* event)) {
    // Lives on this stack frame, so it relies on RunNumberedDialog returning only once the dialog
    // has ended. It stays unaccepted unless OK goes through.
    PrintOptsRun run;
    RunNumberedDialog(number, defs, kPrintOptsEvents, proc, reinterpret_cast<PwlAttrValue>(&run));
    return run.accepted ? 1 : 0;
}

Flag16 PrintOptionsDialog(std::int32_t kind) {
    const WinKindOps* ops = WinKindGetOps(kind);
    // Checked before the dialog opens, since without active settings there is nothing to copy;
    // window kinds without a print options dialog also give 0.
    if (!ops || !ops->printOptionsDialog || !PrintActiveSettings()) return 0;
    return ops->printOptionsDialog() ? 1 : 0;
}
