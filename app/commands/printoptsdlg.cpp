// The print options of a window, from the print dialog's Options button:
// pages of a browser, the size of a graph or 3D map on paper, and the size
// and scale of a map. Each dialog edits a working copy of the settings of the
// print being set up; OK writes the copy back, Cancel leaves them as they were.
#include "commands/printoptsdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "coordsys/units.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "mapwin/distance.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Each options dialog runs modally over one shared working copy, gPrintOptsCopy.
// PrintOptionsDialog builds the controls for a window kind and hands a PrintOptsRun to the
// callback; the create event makes the copy, and the destroy event deletes it. Events go through
// PrintOptsCommon first, and what it leaves over is a create or control event with the copy in
// place. A callback then changes the size mode, size, scale or page range in the copy, and an
// update function derives the dependent values and rewrites the controls. Sizes are stored in
// device dots and shown in the paper unit.
constexpr std::int32_t kPrintOptsBrowserDialog = 1720;
constexpr std::int32_t kPrintOptsGraphDialog = 1721;
constexpr std::int32_t kPrintOptsMapDialog = 1722;
constexpr std::int32_t kPrintOpts3DDialog = 1745;
constexpr std::uint32_t kPrintOptsEvents = 0x48023;

// The working copy: one at a time, from the opening of a dialog to its end.
PrintSettings* gPrintOptsCopy = nullptr;

// State of one dialog run, kept on the stack of PrintOptionsDialog and reached through the
// window's data pointer.
struct PrintOptsRun {
    // Set only in the OK branch of PrintOptsCommon, and returned by PrintOptionsDialog as its
    // result.
    bool accepted = false;
    bool updating = false;  // the dialog's own writes into its edits are no typing
    // The number each edit last showed or the user last typed. PrintOptsEditChanged compares
    // against these, so an event that brings no new number changes nothing.
    double shownWidth = 0, shownHeight = 0, shownScale = 0;
    bool scaleInPaper = false;  // the scale is shown as a ratio in paper units
};

// The pointer is the last argument of RunNumberedDialog. The callbacks return at once while it is
// null.
PrintOptsRun* PrintOptsRunOf(PwlWindow* d) {
    return reinterpret_cast<PrintOptsRun*>(pwl_win_get_data(d));
}

// A paper unit of zero or less counts as not chosen and gives inches.
int PrintOptsPaperUnit(const PrintSettings* s) {
    return s->paperUnit > 0 ? s->paperUnit : static_cast<int>(kUnitInch);
}

UnitDisplayFormat PrintOptsPaperFormat(const PrintSettings* s) {
    return UnitDisplayFormat{static_cast<std::int16_t>(PrintOptsPaperUnit(s)), 3, 6, 0};
}

// The factor that makes the window as large as the page allows without changing its shape. The
// smaller ratio wins: a window of 800 by 600 on a page of 2400 by 3000 gives min(3, 5) = 3, a
// picture of 2400 by 1800. An empty window gives 1, which also avoids dividing by zero.
double PrintOptsFit(const PrintSettings* s) {
    std::int32_t pw = 1, ph = 1;
    PrintPageRect(s, &pw, &ph, nullptr, nullptr);
    if (s->winWidth <= 0 || s->winHeight <= 0) return 1.0;
    return std::min(static_cast<double>(pw) / s->winWidth, static_cast<double>(ph) / s->winHeight);
}

// Width divided by height, 800 by 600 giving 1.333. An empty window counts as square, so callers
// can divide by the result.
double PrintOptsAspect(const PrintSettings* s) {
    return s->winHeight > 0 && s->winWidth > 0 ? static_cast<double>(s->winWidth) / s->winHeight : 1.0;
}

// Dots to inches by the resolution, then inches to the paper unit: 1500 dots at 300 dpi are 5
// inches, or 12.7 when the paper unit is centimetres. A resolution below 1 is taken as 1 to keep
// the division defined.
double PrintOptsToPaper(const PrintSettings* s, std::int32_t dots, std::int16_t dpi) {
    double inches = static_cast<double>(dots) / std::max<std::int16_t>(1, dpi), paper = inches;
    UnitsConvert(&paper, PrintOptsPaperUnit(s), inches, kUnitInch);
    return paper;
}

// The way back from a typed number. Callers clamp the inches and multiply by the resolution of the
// axis concerned.
double PrintOptsToInches(const PrintSettings* s, double paper) {
    double inches = paper;
    UnitsConvert(&inches, kUnitInch, paper, PrintOptsPaperUnit(s));
    return inches;
}

// Writes the stored width into its edit and its unit label. The value that comes back is kept as
// shownWidth, the base for telling typing from an unchanged number. Control events that arrive
// while updating is set are swallowed at the end of PrintOptsCommon.
void PrintOptsShowWidth(PwlWindow* d, PrintOptsRun* r, int edit, int label) {
    const UnitDisplayFormat f = PrintOptsPaperFormat(gPrintOptsCopy);
    r->updating = true;
    r->shownWidth = DlgSetDistanceText(
        d, edit, label, PrintOptsToPaper(gPrintOptsCopy, gPrintOptsCopy->wantWidth, gPrintOptsCopy->dpiX),
        &f);
    r->updating = false;
}

// As for the width, but with the vertical resolution, which can differ from the horizontal one.
void PrintOptsShowHeight(PwlWindow* d, PrintOptsRun* r, int edit, int label) {
    const UnitDisplayFormat f = PrintOptsPaperFormat(gPrintOptsCopy);
    r->updating = true;
    r->shownHeight = DlgSetDistanceText(
        d, edit, label, PrintOptsToPaper(gPrintOptsCopy, gPrintOptsCopy->wantHeight, gPrintOptsCopy->dpiY),
        &f);
    r->updating = false;
}

// A number typed that differs from the one shown; 0 for the same or none.
Flag16 PrintOptsEditChanged(PwlWindow* d, int id, double shown, double* value) {
    // The caller's value is written only when the result is 1, so it keeps its initial value for
    // unreadable or unchanged text.
    double v = shown;
    if (!DlgGetDouble(d, id, &v)) return 0;
    // The comparison is exact, so shown must be the number stored when the edit was last written
    // or read.
    if (v == shown) return 0;
    *value = v;
    return 1;
}

// Moves the radio mark with updating set, so that the change is not handled as a click by the
// user.
void PrintOptsCheck(PwlWindow* d, PrintOptsRun* r, int id, int first, int last) {
    r->updating = true;
    DlgCheckRadio(d, id, first, last);
    r->updating = false;
}

void PrintOptsHelp() {
    ShowHelpTopic(1, DlgCurrentId());
}

// Create, close and the buttons every options dialog shares; 1 when the event was one of them.
bool PrintOptsCommon(PwlWindow* d, PwlEvent* e, PrintOptsRun* r, int helpId, Flag16 (*valid)(PwlWindow*)) {
    // On success the result is false, so the dialog's own callback goes on to fill its controls.
    // Without a copy the window is destroyed and the event reported as handled, which keeps the
    // callback from reading a null copy.
    if (e->kind == kPwlEvCreate) {
        if (!PrintOptsCopyMake()) {
            pwl_win_destroy(d);
            return true;
        }
        return false;
    }
    // Every way out of the dialog ends here, OK included. Clearing the pointer matters as much as
    // the delete: PrintOptsCopyMake reuses a copy that is still set.
    if (e->kind == kPwlEvDestroy) {
        delete gPrintOptsCopy;
        gPrintOptsCopy = nullptr;
        return true;
    }
    // Closing the window acts like Cancel: accepted stays false and nothing is written back.
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return true;
    }
    // From here on e->control may be read, since events of other kinds have been dealt with.
    if (e->kind != kPwlEvControl) return true;
    // Control events that come before the copy exists or after it is deleted are dropped.
    if (!gPrintOptsCopy) return true;
    const int id = e->control.id;
    if (id == 1) {
        // A failed check keeps the dialog open with the active settings untouched. Dialogs that
        // pass no check accept as they stand.
        if (valid && !valid(d)) return true;
        // The single place that writes to the active settings, the whole struct at once. It has to
        // come before the window is destroyed, because the destroy event deletes the copy.
        if (auto* current = const_cast<PrintSettings*>(PrintActiveSettings())) *current = *gPrintOptsCopy;
        r->accepted = true;
        pwl_win_destroy(d);
        return true;
    }
    if (id == 2) {
        pwl_win_destroy(d);
        return true;
    }
    // The Help button has a different number in each dialog, so the caller passes it in.
    if (id == helpId) {
        PrintOptsHelp();
        return true;
    }
    // During the dialog's own writes the event counts as handled, and the callback never takes it
    // for typing. Otherwise false passes the event on.
    return r->updating;
}

// ---- Browser windows: all pages or a range ----

void PrintOptsShowRange(PwlWindow* d, PrintOptsRun* r) {
    PrintSettings* s = gPrintOptsCopy;
    // Radio 13 stands for every page and 14 for a range, matching pageRange 0 and 1.
    PrintOptsCheck(d, r, 13 + (s->pageRange ? 1 : 0), 13, 14);
    r->updating = true;
    // Without a range the limits go back to the first page and the open end, and both edits are
    // emptied. A later switch to a range therefore starts at page 1 with no last page.
    if (!s->pageRange) {
        s->firstPage = 1;
        s->lastPage = kPrintLastPageAll;
        DlgSetItemText(d, 15, "");
        DlgSetItemText(d, 16, "");
    } else {
        DlgSetInt(d, 15, s->firstPage);
        // An open end is shown as an empty edit, not as the number that stands for it.
        if (s->lastPage != kPrintLastPageAll)
            DlgSetInt(d, 16, s->lastPage);
        else
            DlgSetItemText(d, 16, "");
    }
    r->updating = false;
}

// Computes the page of the working copy and shows the range.
void PrintOptsCopyWithPage(PwlWindow* d) {
    PrintSettings* s = gPrintOptsCopy;
    std::int32_t w = 1, h = 1;
    PrintPageRect(s, &w, &h, nullptr, nullptr);
    // A browser has no size choice of its own: the picture takes the whole page area.
    s->wantWidth = w;
    s->wantHeight = h;
    PrintOptsShowRange(d, PrintOptsRunOf(d));
}

}  // namespace

// Handles the page range. OK needs no check here because the edits are examined as they are typed
// in.
std::int32_t PrintOptsBrowserDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    if (PrintOptsCommon(d, e, r, 18, nullptr)) return 1;
    if (e->kind == kPwlEvCreate) {
        PrintOptsCopyWithPage(d);
        return 1;
    }
    PrintSettings* s = gPrintOptsCopy;
    const int id = e->control.id;
    if (id == 13 || id == 14) {
        const int flag = id - 13;
        // Clicking the radio already chosen must not reach PrintOptsShowRange, which would rewrite
        // the edits.
        if (flag == s->pageRange) return 1;
        s->pageRange = static_cast<std::int16_t>(flag);
        PrintOptsShowRange(d, r);
    } else if (id == 15 || id == 16) {
        std::int32_t page = 0;
        // Text that is no number, or a page below 1, is wiped and not stored. An edit that is
        // already empty is not written again.
        if (!DlgGetLong(d, id, &page) || page < 1) {
            if (!DlgControlText(d, id).empty()) {
                r->updating = true;
                DlgSetItemText(d, id, "");
                r->updating = false;
            }
            return 1;
        }
        (id == 15 ? s->firstPage : s->lastPage) = page;
        // Typing a page number implies a range. Only the radio is moved, since PrintOptsShowRange
        // would rewrite the edit in use. Typing 5 as the first page while all pages are chosen
        // gives page 5 to the open end.
        if (!s->pageRange) {
            s->pageRange = 1;
            PrintOptsCheck(d, r, 14, 13, 14);
        }
    }
    return 1;
}

// ---- Graph windows: the size on paper ----

void PrintOptsLayoutUpdate(PwlWindow* d, int show) {
    // Derives the wanted size from sizeMode: 0 is the window's size, 1 the window scaled to fit, 2
    // the whole page. Mode 3 falls to the default branch and keeps the typed size.
    PrintSettings* s = gPrintOptsCopy;
    PrintOptsRun* r = PrintOptsRunOf(d);
    std::int32_t pw = 1, ph = 1;
    PrintPageRect(s, &pw, &ph, nullptr, nullptr);
    switch (s->sizeMode) {
        case 0:
            s->wantWidth = s->winWidth;
            s->wantHeight = s->winHeight;
            break;
        case 1: {
            // Keeps the window's shape: 800 by 600 on a page of 2400 by 3000 becomes 2400 by 1800.
            // Mode 2 would give 2400 by 3000 and stretch it.
            const double k = PrintOptsFit(s);
            s->wantWidth = RoundToInt(s->winWidth * k);
            s->wantHeight = RoundToInt(s->winHeight * k);
            break;
        }
        case 2:
            s->wantWidth = pw;
            s->wantHeight = ph;
            break;
        default:
            break;
    }
    // The modes 0 to 3 lie in order on radios 13 to 16. The clamp keeps a stored mode outside that
    // range from addressing another control.
    PrintOptsCheck(d, r, 13 + std::clamp<int>(s->sizeMode, 0, 3), 13, 16);
    // A caller passes 0 when the user is typing, so that the text under the cursor is not
    // replaced.
    if (show) {
        PrintOptsShowWidth(d, r, 17, 18);
        PrintOptsShowHeight(d, r, 19, 20);
    }
}

// Handles the size of a graph. Width and height are independent here: typing one leaves the other
// as it is, so the shape may change.
std::int32_t PrintOptsLayoutDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    if (PrintOptsCommon(d, e, r, 22, nullptr)) return 1;
    PrintSettings* s = gPrintOptsCopy;
    if (e->kind == kPwlEvCreate) {
        PrintOptsLayoutUpdate(d, 1);
        return 1;
    }
    const int id = e->control.id;
    if (id >= 13 && id <= 16) {
        // Reselecting the current mode does nothing. A new one recalculates the size and rewrites
        // both edits.
        if (s->sizeMode == id - 13) return 1;
        s->sizeMode = static_cast<std::int16_t>(id - 13);
        PrintOptsLayoutUpdate(d, 1);
    } else if (id == 17 || id == 19) {
        double typed = 0;
        if (!PrintOptsEditChanged(d, id, id == 17 ? r->shownWidth : r->shownHeight, &typed)) return 1;
        (id == 17 ? r->shownWidth : r->shownHeight) = typed;
        // The stored size is held between 1 and 10,000 inches. At 300 dpi, half an inch typed is
        // stored as 300 dots.
        const double inches = std::clamp(PrintOptsToInches(s, typed), 1.0, 10000.0);
        if (id == 17)
            s->wantWidth = RoundToInt(s->dpiX * inches);
        else
            s->wantHeight = RoundToInt(s->dpiY * inches);
        // The edit being typed in keeps its text: only the radios follow.
        if (s->sizeMode != 3) {
            // The mode must be 3 before the update, or PrintOptsLayoutUpdate would replace the
            // typed size with a derived one.
            s->sizeMode = 3;
            PrintOptsLayoutUpdate(d, 0);
        }
    }
    return 1;
}

// ---- Map windows: the shape, the size and the scale ----

namespace {

// The scale is formatted in the map's distance unit, unlike width and height, which use the paper
// unit.
UnitDisplayFormat PrintOptsScaleFormat(const PrintSettings* s) {
    return UnitDisplayFormat{s->distUnit, 6, 8, 0};
}

// The scale in the paper unit: distance units per paper unit, as one number of the ratio.
double PrintOptsScaleShown(const PrintOptsRun* r, const PrintSettings* s) {
    // The stored scale is always in distance units per paper unit; only its display changes. With
    // miles on inch paper, a stored 1 is shown as 63360 when the ratio is asked for.
    if (!r->scaleInPaper) return s->printScale;
    double v = s->printScale;
    UnitsConvert(&v, PrintOptsPaperUnit(s), s->printScale, s->distUnit);
    return v;
}

// Inverse of PrintOptsScaleShown: a ratio of 63360 typed for miles on inch paper is stored as 1.
double PrintOptsScaleRead(const PrintOptsRun* r, const PrintSettings* s, double shown) {
    if (!r->scaleInPaper) return shown;
    double v = shown;
    UnitsConvert(&v, s->distUnit, shown, PrintOptsPaperUnit(s));
    return v;
}

void PrintOptsShowScale(PwlWindow* d, PrintOptsRun* r) {
    const UnitDisplayFormat f = PrintOptsScaleFormat(gPrintOptsCopy);
    r->updating = true;
    r->shownScale = DlgSetDistanceValue(d, 23, PrintOptsScaleShown(r, gPrintOptsCopy), &f);
    r->updating = false;
    // The copy takes the scale back from the number the edit now stands for, so the stored and the
    // shown scale agree.
    gPrintOptsCopy->printScale = PrintOptsScaleRead(r, gPrintOptsCopy, r->shownScale);
}

// The scale is shown as a ratio when the preferences ask for it.
bool PrintOptsScaleAsRatio() {
    // Starts at 0, so the scale is shown in units if the preference yields nothing.
    std::int16_t ratio = 0;
    PrefsGet(&ratio, 4, 1052, 2);
    return ratio != 0;
}

// Takes the settings as a parameter because the label is built before the dialog, and so before
// the working copy, exists.
std::string PrintOptsScaleLabel(const PrintSettings* s) {
    if (PrintOptsScaleAsRatio()) return LoadResString(kStrPrintOptsScaleRatio);
    return MessageFill(LoadResString(kStrPrintOptsScaleUnits), {UnitLongName(PrintOptsPaperUnit(s))});
}

}  // namespace

// Brings the copy in line with the map window before the first PrintOptsMapUpdate, which relies on
// mapScale and on a mode this dialog can show.
void PrintOptsMapInit(PwlWindow* d) {
    PrintSettings* s = gPrintOptsCopy;
    PrintOptsRun* r = PrintOptsRunOf(d);
    // Unit and scale are read afresh from the map. If the window has no map record, the copied
    // values stay.
    if (MapWinRec* map = MapWinFromWindow(s->window)) {
        s->distUnit = map->distanceUnits.unit;
        s->mapScale = map->scale;
    }
    // A scale of the user's own survives from an earlier visit only in mode 3. In other modes it
    // starts from the map's scale.
    if (s->sizeMode != 3) s->printScale = s->mapScale;
    // The map dialog offers modes 0, 2 and 3 only, so a stored mode 1 becomes 2.
    if (s->sizeMode != 0 && s->sizeMode != 3) s->sizeMode = 2;
    // Label 22 was made with its text (PrintOptsScaleLabel), which keeps its mnemonic.
    r->scaleInPaper = PrintOptsScaleAsRatio();
    r->updating = true;
    // A ratio has no unit, so the text beside the edit is left empty.
    DlgSetItemText(d, 24, r->scaleInPaper ? "" : UnitLongName(s->distUnit));
    r->updating = false;
}

// Recalculates size and scale for modes 0 and 2, then refreshes the controls; mode 3 keeps the
// values the caller stored. The width and height flags count only in mode 3, where the caller
// spares the edit being typed in. Setting fixedRadio also refreshes the shape radios.
void PrintOptsMapUpdate(int scaleChanged, PwlWindow* d, int widthFlag, int heightFlag, int fixedRadio,
                        int show) {
    PrintSettings* s = gPrintOptsCopy;
    PrintOptsRun* r = PrintOptsRunOf(d);
    // Remembered so that the scale edit is also rewritten when only the calculation below changed
    // the scale.
    const double before = s->printScale;
    if (s->sizeMode == 0) {
        s->wantWidth = s->winWidth;
        s->wantHeight = s->winHeight;
        s->printScale = s->mapScale;
    } else if (s->sizeMode == 2) {
        // With a fixed page the picture takes the whole page and keeps the map's scale, as size
        // and scale do not depend on each other.
        if (s->fixedPage) {
            std::int32_t pw = 1, ph = 1;
            PrintPageRect(s, &pw, &ph, nullptr, nullptr);
            s->wantWidth = pw;
            s->wantHeight = ph;
            s->printScale = s->mapScale;
        } else {
            const double k = PrintOptsFit(s);
            s->wantWidth = RoundToInt(s->winWidth * k);
            s->wantHeight = RoundToInt(s->winHeight * k);
            // A picture enlarged k times covers fewer distance units per paper unit. With k = 3, a
            // map scale of 6 becomes 2. The test avoids dividing by zero for an empty page area.
            if (k > 0) s->printScale = s->mapScale / k;
        }
    }
    if (!show) return;
    if (scaleChanged || s->printScale != before) PrintOptsShowScale(d, r);
    const bool both = s->sizeMode != 3;
    if (both || widthFlag) PrintOptsShowWidth(d, r, 18, 19);
    if (both || heightFlag) PrintOptsShowHeight(d, r, 20, 21);
    // Radios 15, 16 and 17 stand for modes 0, 2 and 3.
    PrintOptsCheck(d, r, s->sizeMode == 0 ? 15 : s->sizeMode == 3 ? 17 : 16, 15, 17);
    if (fixedRadio) PrintOptsCheck(d, r, 13 + (s->fixedPage ? 1 : 0), 13, 14);
}

namespace {

// Width, height and scale must all read as positive numbers before OK goes through. The value read
// is thrown away, since the copy was updated while the user typed.
Flag16 PrintOptsMapValid(PwlWindow* d) {
    double v = 0;
    return DlgGetPositiveDouble(d, 18, &v) && DlgGetPositiveDouble(d, 20, &v) &&
                   DlgGetPositiveDouble(d, 23, &v)
               ? 1
               : 0;
}

// The same check for the two edits of the 3D dialog, which has no scale.
Flag16 PrintOpts3DValid(PwlWindow* d) {
    double v = 0;
    return DlgGetPositiveDouble(d, 15, &v) && DlgGetPositiveDouble(d, 16, &v) ? 1 : 0;
}

}  // namespace

// Handles shape, size and scale of a map. Without a fixed page, width, height and scale determine
// one another, so changing one recalculates the other two; with a fixed page each is set alone.
std::int32_t PrintOptsMapDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    if (PrintOptsCommon(d, e, r, 26, PrintOptsMapValid)) return 1;
    PrintSettings* s = gPrintOptsCopy;
    if (e->kind == kPwlEvCreate) {
        PrintOptsMapInit(d);
        // Everything is shown once at the start, with all flags set, because the edits and radios
        // are still blank.
        PrintOptsMapUpdate(1, d, 1, 1, 1, 1);
        return 1;
    }
    const int id = e->control.id;
    switch (id) {
        case 13:
        case 14:
            if (s->fixedPage == id - 13) break;
            s->fixedPage = static_cast<std::int16_t>(id - 13);
            // The window's own size and a chosen page shape exclude each other. Picking a shape
            // leaves mode 0 for 2, just as radio 15 below clears fixedPage.
            if (s->sizeMode == 0) s->sizeMode = 2;
            PrintOptsMapUpdate(0, d, 1, 1, 1, 1);
            break;
        case 15:
        case 16:
        case 17: {
            const std::int16_t mode = id == 15 ? 0 : id == 16 ? 2 : 3;
            if (s->sizeMode == mode) break;
            s->sizeMode = mode;
            // Only here do the shape radios need refreshing as well, because fixedPage has changed
            // along with the mode.
            if (mode == 0 && s->fixedPage) {
                s->fixedPage = 0;
                PrintOptsMapUpdate(0, d, 1, 1, 1, 1);
            } else {
                PrintOptsMapUpdate(0, d, 1, 1, 0, 1);
            }
            break;
        }
        case 18:
        case 20: {
            double typed = 0;
            // Zero and negative numbers are passed over while typing; PrintOptsMapValid stops them
            // at OK.
            if (!PrintOptsEditChanged(d, id, id == 18 ? r->shownWidth : r->shownHeight, &typed) || typed <= 0)
                break;
            (id == 18 ? r->shownWidth : r->shownHeight) = typed;
            s->sizeMode = 3;
            const double inches = std::clamp(PrintOptsToInches(s, typed), 1.0, 10000.0);
            if (id == 18) {
                s->wantWidth = RoundToInt(s->dpiX * inches);
                // The other side follows the window's shape: for a window of 800 by 600, a width
                // of 4 inches gives a height of 3.
                if (!s->fixedPage) s->wantHeight = RoundToInt(inches / PrintOptsAspect(s) * s->dpiY);
            } else {
                s->wantHeight = RoundToInt(s->dpiY * inches);
                if (!s->fixedPage) s->wantWidth = RoundToInt(s->dpiX * inches * PrintOptsAspect(s));
            }
            if (!s->fixedPage && s->wantWidth > 0) {
                // The same stretch of map spread over more dots means a smaller scale number: 800
                // window dots at a map scale of 6, printed 1200 dots wide, give 800 * 6 / 1200 =
                // 4.
                s->printScale = s->winWidth * s->mapScale / s->wantWidth;
                // The flags are crossed on purpose: a typed width rewrites the height and the
                // reverse, so the edit in use keeps its text.
                PrintOptsMapUpdate(1, d, id == 20, id == 18, 0, 1);
            } else {
                PrintOptsMapUpdate(0, d, 0, 0, 0, 1);
            }
            break;
        }
        case 23: {
            double typed = 0;
            if (!PrintOptsEditChanged(d, 23, r->shownScale, &typed) || typed <= 0) break;
            r->shownScale = typed;
            // The lower limit keeps the division below away from zero after a tiny number is
            // converted.
            const double scale = std::max(PrintOptsScaleRead(r, s, typed), 1e-9);
            s->printScale = scale;
            s->sizeMode = 3;
            if (!s->fixedPage && s->dpiX > 0) {
                // The typed scale solved for the width in inches. A window of 800 dots with a map
                // scale of 6, at 300 dpi and a typed scale of 4, gives 800 * 6 / (300 * 4) = 4
                // inches.
                const double wanted = s->winWidth * s->mapScale / (s->dpiX * scale);
                // A scale that asks for a picture of less than an inch or more than
                // 10,000 inches is taken at the nearest of those, as typed widths are.
                const double inches = std::clamp(wanted, 1.0, 10000.0);
                s->wantWidth = RoundToInt(s->dpiX * inches);
                s->wantHeight = RoundToInt(inches / PrintOptsAspect(s) * s->dpiY);
                const bool clamped = inches != wanted;
                // At the limit the scale is worked out again from the size really used. In the
                // example above a typed 32 asks for half an inch; one inch is taken and the scale
                // becomes 16.
                if (clamped) s->printScale = s->winWidth * s->mapScale / (s->dpiX * inches);
                // The scale edit is rewritten only if the limit changed the number; otherwise the
                // typed text stays.
                PrintOptsMapUpdate(clamped ? 1 : 0, d, 1, 1, 0, 1);
            } else {
                // With a fixed page a new scale leaves width and height alone, and only the radios
                // follow.
                PrintOptsMapUpdate(0, d, 0, 0, 0, 1);
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

// ---- 3D map windows: fitted to the page or a size of one's own ----

void PrintOpts3DUpdate(PwlWindow* d, int show, int widthFlag, int heightFlag) {
    PrintSettings* s = gPrintOptsCopy;
    PrintOptsRun* r = PrintOptsRunOf(d);
    // The largest size that fits the page in the window's shape, needed in both modes: as the
    // result in mode 1 and as the upper limit in mode 3.
    const double k = PrintOptsFit(s);
    const std::int32_t fitW = RoundToInt(s->winWidth * k), fitH = RoundToInt(s->winHeight * k);
    bool fellBack = false;
    // A size that exceeds the fit on either side falls back to fitting. With a fit of 2400 by
    // 1800, a wanted 2700 by 2025 becomes 2400 by 1800 and the mode 1.
    if (s->sizeMode != 1 && (fitW < s->wantWidth || fitH < s->wantHeight)) {
        s->sizeMode = 1;
        fellBack = true;
    }
    if (s->sizeMode == 1) {
        s->wantWidth = fitW;
        s->wantHeight = fitH;
    }
    PrintOptsCheck(d, r, s->sizeMode == 1 ? 13 : 14, 13, 14);
    if (!show) return;
    // After a fallback both edits are rewritten, even the one being typed in, because its number
    // no longer holds.
    if (widthFlag || fellBack) PrintOptsShowWidth(d, r, 15, 17);
    if (heightFlag || fellBack) PrintOptsShowHeight(d, r, 16, 18);
}

// Handles the size of a 3D map. Unlike in the graph dialog, the picture keeps the window's shape
// whichever side is typed.
std::int32_t PrintOpts3DDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    if (PrintOptsCommon(d, e, r, 19, PrintOpts3DValid)) return 1;
    PrintSettings* s = gPrintOptsCopy;
    if (e->kind == kPwlEvCreate) {
        // As on screen is a size of its own: the window's.
        if (s->sizeMode != 1) s->sizeMode = 3;
        PrintOpts3DUpdate(d, 1, 1, 1);
        return 1;
    }
    const int id = e->control.id;
    if (id == 13 || id == 14) {
        const std::int16_t mode = id == 13 ? 1 : 3;
        if (s->sizeMode == mode) return 1;
        s->sizeMode = mode;
        // Going to mode 3 keeps the fitted numbers, so the edits need rewriting only for mode 1.
        PrintOpts3DUpdate(d, 1, mode == 1, mode == 1);
    } else if (id == 15 || id == 16) {
        double typed = 0;
        if (!PrintOptsEditChanged(d, id, id == 15 ? r->shownWidth : r->shownHeight, &typed) || typed <= 0)
            return 1;
        (id == 15 ? r->shownWidth : r->shownHeight) = typed;
        const double inches = std::clamp(PrintOptsToInches(s, typed), 1.0, 10000.0);
        // The typed side is converted with its own resolution and the other follows by the aspect:
        // for a window of 800 by 600, a height of 3 inches gives a width of 4.
        if (id == 15) {
            s->wantWidth = RoundToInt(s->dpiX * inches);
            s->wantHeight = RoundToInt(inches / PrintOptsAspect(s) * s->dpiY);
        } else {
            s->wantHeight = RoundToInt(s->dpiY * inches);
            s->wantWidth = RoundToInt(inches * PrintOptsAspect(s) * s->dpiX);
        }
        // Set before the update, which may still turn it back to 1 when the size is larger than
        // the page allows.
        s->sizeMode = 3;
        PrintOpts3DUpdate(d, 1, id == 16, id == 15);
    }
    return 1;
}

Flag16 PrintOptsCopyMake() {
    // An existing copy is kept, so a second call does not discard changes already made in it.
    if (gPrintOptsCopy) return 1;
    const PrintSettings* current = PrintActiveSettings();
    if (!current) return 0;
    // With nothrow a failed allocation gives null, which is reported below and ends the dialog
    // through PrintOptsCommon.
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

// Chooses number, callback, title and controls by window kind, then runs the dialog. The control
// numbers in each list must match those its callback and update functions use.
Flag16 PrintOptionsDialog(std::int32_t kind) {
    if (!PrintActiveSettings()) return 0;
    // Graphs and 3D maps share one list of texts, from which the 3D dialog takes a selection.
    const MessageId items = kind == kWinKindBrowser ? kStrPrintOptsBrowserItems
                            : kind == kWinKindMap   ? kStrPrintOptsMapItems
                                                    : kStrPrintOptsSizeItems;
    // Filled completely before the first c_str() is taken: growing the vector later could move the
    // strings and leave those pointers dangling.
    std::vector<std::string> t;
    for (int i = 0; i < 10; ++i) t.push_back(DlgResItem(items, i));
    const std::string ok = LoadResString(kStrPrintOptsOk), cancel = LoadResString(kStrCancel),
                      help = LoadResString(kStrPrintOptsHelp);
    // The list is passed on without a length, so each version ends with an empty entry.
    std::vector<PwlControlDef> defs;
    std::int32_t number = 0;
    DlgCallback proc = nullptr;
    // Declared outside the switch, as the definitions hold pointers into these strings until the
    // dialog has run.
    std::string title, scaleLabel;
    switch (kind) {
        case kWinKindBrowser:
            number = kPrintOptsBrowserDialog;
            proc = PrintOptsBrowserDlg;
            title = LoadResString(kStrPrintOptsBrowserTitle);
            defs = {
                DialogDef(kPwlTypeModal, 40, 40, 150, 250, title.c_str(), 0),
                DialogDef(kPwlCtlGroupBox, 6, 8, 90, 202, t[0].c_str(), 30),
                DialogDef(kPwlCtlRadio, 20, 16, 32, 190, t[1].c_str(), 13),
                DialogDef(kPwlCtlRadio, 36, 16, 48, 190, t[2].c_str(), 14, kPwlCtlRadioGroupEnd),
                DialogDef(kPwlCtlText, 54, 28, 64, 90, t[3].c_str(), 31),
                DialogDef(kPwlCtlEdit, 52, 94, 66, 150, "", 15),
                DialogDef(kPwlCtlText, 70, 28, 80, 90, t[4].c_str(), 32),
                DialogDef(kPwlCtlEdit, 68, 94, 82, 150, "", 16),
                DialogDef(kPwlCtlPushButton, 96, 8, 110, 68, ok.c_str(), 1, kPwlCtlDefault),
                DialogDef(kPwlCtlPushButton, 96, 74, 110, 134, cancel.c_str(), 2),
                DialogDef(kPwlCtlPushButton, 96, 140, 110, 200, help.c_str(), 18),
                PwlControlDef{},
            };
            break;
        // Radios 13 to 16 must stay in the order of sizeMode 0 to 3, because the callback gets the
        // mode by subtracting 13.
        case kWinKindGraph:
            number = kPrintOptsGraphDialog;
            proc = PrintOptsLayoutDlg;
            title = LoadResString(kStrPrintOptsGraphTitle);
            defs = {
                DialogDef(kPwlTypeModal, 40, 40, 190, 270, title.c_str(), 0),
                DialogDef(kPwlCtlGroupBox, 6, 8, 130, 222, t[0].c_str(), 30),
                DialogDef(kPwlCtlRadio, 20, 16, 32, 214, t[1].c_str(), 13),
                DialogDef(kPwlCtlRadio, 34, 16, 46, 214, t[2].c_str(), 14),
                DialogDef(kPwlCtlRadio, 48, 16, 60, 214, t[3].c_str(), 15),
                DialogDef(kPwlCtlRadio, 62, 16, 74, 214, t[4].c_str(), 16, kPwlCtlRadioGroupEnd),
                DialogDef(kPwlCtlText, 84, 28, 94, 80, t[5].c_str(), 31),
                DialogDef(kPwlCtlEdit, 82, 84, 96, 140, "", 17),
                DialogDef(kPwlCtlText, 84, 144, 94, 214, "", 18),
                DialogDef(kPwlCtlText, 104, 28, 114, 80, t[6].c_str(), 32),
                DialogDef(kPwlCtlEdit, 102, 84, 116, 140, "", 19),
                DialogDef(kPwlCtlText, 104, 144, 114, 214, "", 20),
                DialogDef(kPwlCtlPushButton, 136, 8, 150, 68, ok.c_str(), 1, kPwlCtlDefault),
                DialogDef(kPwlCtlPushButton, 136, 74, 150, 134, cancel.c_str(), 2),
                DialogDef(kPwlCtlPushButton, 136, 140, 150, 200, help.c_str(), 22),
                PwlControlDef{},
            };
            break;
        // Only texts 2 and 4 of the shared list serve as radios, the ones the graph dialog uses
        // for modes 1 and 3. PrintOpts3DDlg maps radios 13 and 14 to those modes.
        case kWinKind3D:
            number = kPrintOpts3DDialog;
            proc = PrintOpts3DDlg;
            title = LoadResString(kStrPrintOpts3DTitle);
            defs = {
                DialogDef(kPwlTypeModal, 40, 40, 160, 270, title.c_str(), 0),
                DialogDef(kPwlCtlGroupBox, 6, 8, 100, 222, t[0].c_str(), 30),
                DialogDef(kPwlCtlRadio, 20, 16, 32, 214, t[2].c_str(), 13),
                DialogDef(kPwlCtlRadio, 34, 16, 46, 214, t[4].c_str(), 14, kPwlCtlRadioGroupEnd),
                DialogDef(kPwlCtlText, 54, 28, 64, 80, t[5].c_str(), 31),
                DialogDef(kPwlCtlEdit, 52, 84, 66, 140, "", 15),
                DialogDef(kPwlCtlText, 54, 144, 64, 214, "", 17),
                DialogDef(kPwlCtlText, 74, 28, 84, 80, t[6].c_str(), 32),
                DialogDef(kPwlCtlEdit, 72, 84, 86, 140, "", 16),
                DialogDef(kPwlCtlText, 74, 144, 84, 214, "", 18),
                DialogDef(kPwlCtlPushButton, 106, 8, 120, 68, ok.c_str(), 1, kPwlCtlDefault),
                DialogDef(kPwlCtlPushButton, 106, 74, 120, 134, cancel.c_str(), 2),
                DialogDef(kPwlCtlPushButton, 106, 140, 120, 200, help.c_str(), 19),
                PwlControlDef{},
            };
            break;
        case kWinKindMap:
            number = kPrintOptsMapDialog;
            proc = PrintOptsMapDlg;
            title = LoadResString(kStrPrintOptsMapTitle);
            // Built from the active settings, because the working copy is made only at the create
            // event.
            scaleLabel = PrintOptsScaleLabel(PrintActiveSettings());
            defs = {
                DialogDef(kPwlTypeModal, 40, 40, 240, 290, title.c_str(), 0),
                DialogDef(kPwlCtlGroupBox, 6, 8, 50, 242, t[0].c_str(), 30),
                DialogDef(kPwlCtlRadio, 18, 16, 30, 234, t[1].c_str(), 13),
                DialogDef(kPwlCtlRadio, 32, 16, 44, 234, t[2].c_str(), 14, kPwlCtlRadioGroupEnd),
                DialogDef(kPwlCtlGroupBox, 54, 8, 180, 242, t[3].c_str(), 31),
                DialogDef(kPwlCtlRadio, 66, 16, 78, 234, t[4].c_str(), 15),
                DialogDef(kPwlCtlRadio, 80, 16, 92, 234, t[5].c_str(), 16),
                DialogDef(kPwlCtlRadio, 94, 16, 106, 234, t[6].c_str(), 17, kPwlCtlRadioGroupEnd),
                DialogDef(kPwlCtlText, 114, 28, 124, 80, t[7].c_str(), 32),
                DialogDef(kPwlCtlEdit, 112, 84, 126, 150, "", 18),
                DialogDef(kPwlCtlText, 114, 154, 124, 234, "", 19),
                DialogDef(kPwlCtlText, 134, 28, 144, 80, t[8].c_str(), 33),
                DialogDef(kPwlCtlEdit, 132, 84, 146, 150, "", 20),
                DialogDef(kPwlCtlText, 134, 154, 144, 234, "", 21),
                DialogDef(kPwlCtlText, 154, 16, 164, 90, scaleLabel.c_str(), 22),
                DialogDef(kPwlCtlEdit, 152, 94, 166, 160, "", 23),
                DialogDef(kPwlCtlText, 154, 164, 164, 234, "", 24),
                DialogDef(kPwlCtlPushButton, 186, 8, 200, 68, ok.c_str(), 1, kPwlCtlDefault),
                DialogDef(kPwlCtlPushButton, 186, 74, 200, 134, cancel.c_str(), 2),
                DialogDef(kPwlCtlPushButton, 186, 140, 200, 200, help.c_str(), 26),
                PwlControlDef{},
            };
            break;
        // Other window kinds have no options dialog and count as not accepted.
        default:
            return 0;
    }
    // It may live on the stack because the dialog is modal and is done with it when
    // RunNumberedDialog returns.
    PrintOptsRun run;
    RunNumberedDialog(number, defs.data(), kPrintOptsEvents, proc, reinterpret_cast<PwlAttrValue>(&run));
    // The result comes from the OK branch, not from the return value of the run, so Cancel,
    // closing and a failed start all give 0.
    return run.accepted ? 1 : 0;
}
