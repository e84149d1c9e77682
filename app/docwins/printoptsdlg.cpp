// The print options of browser, graph and 3D map windows, from the print
// dialog's Options button: the pages of a browser, the size of a graph or a
// 3D map on paper. Each edits a working copy of the settings of the print
// being set up (frame/printopts.h).
#include "docwins/printoptsdlg.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/basics.h"
#include "core/messages.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "frame/dlgtext.h"
#include "frame/printopts.h"
#include "frame/winprint.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// The number given to PrintOptsRunDialog for a dialog. The control numbers in each definition list
// below must agree with those its handler tests, so a control renumbered in one place has to be
// renumbered in the other.
constexpr std::int32_t kPrintOptsBrowserDialog = 1720;
constexpr std::int32_t kPrintOptsGraphDialog = 1721;
constexpr std::int32_t kPrintOpts3DDialog = 1745;

// ---- Browser windows: all pages or a range ----

void PrintOptsShowRange(PwlWindow* d, PrintOptsRun* r) {
    PrintSettings* s = PrintOptsCopy();
    // A page range of 0 checks radio 13 and a nonzero one radio 14. The last two numbers are the
    // ends of the radio group, so the other button of the pair is cleared.
    PrintOptsCheck(d, r, 13 + (s->pageRange ? 1 : 0), 13, 14);
    // Set around the program's own writes to the edits, to tell them from the user's typing. It
    // must be cleared again before leaving.
    r->updating = true;
    // Going back to all pages resets the working copy as well as the edits, so a range typed
    // earlier does not linger: the first page is 1 again and the last is the "to the end" value.
    if (!s->pageRange) {
        s->firstPage = 1;
        s->lastPage = kPrintLastPageAll;
        DlgSetItemText(d, 15, "");
        DlgSetItemText(d, 16, "");
    } else {
        DlgSetInt(d, 15, s->firstPage);
        // The "to the end" value is shown as an empty edit, not as a number.
        if (s->lastPage != kPrintLastPageAll)
            DlgSetInt(d, 16, s->lastPage);
        else
            DlgSetItemText(d, 16, "");
    }
    r->updating = false;
}

// Computes the page of the working copy and shows the range.
void PrintOptsCopyWithPage(PwlWindow* d) {
    PrintSettings* s = PrintOptsCopy();
    std::int32_t w = 1, h = 1;
    // The page's size becomes the wanted size, since a browser has no size choice of its own. Both
    // start at 1, so they hold a usable size before the call.
    PrintPageRect(s, &w, &h, nullptr, nullptr);
    s->wantWidth = w;
    s->wantHeight = h;
    PrintOptsShowRange(d, PrintOptsRunOf(d));
}

}  // namespace

std::int32_t PrintOptsBrowserDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    // The shared handling comes first; what it has dealt with must not reach the code below. 18 is
    // the Help button's number in this dialog.
    if (PrintOptsCommon(d, e, r, 18, nullptr)) return 1;
    if (e->kind == kPwlEvCreate) {
        PrintOptsCopyWithPage(d);
        return 1;
    }
    PrintSettings* s = PrintOptsCopy();
    const int id = e->control.id;
    if (id == 13 || id == 14) {
        const int flag = id - 13;
        // A click on the radio already checked changes nothing, so a typed range is not rewritten.
        if (flag == s->pageRange) return 1;
        s->pageRange = static_cast<std::int16_t>(flag);
        PrintOptsShowRange(d, r);
    } else if (id == 15 || id == 16) {
        std::int32_t page = 0;
        // Text that is no number, or a page below 1, empties the edit and leaves the working
        // copy's page as it was. An edit that is already empty is not written again.
        if (!DlgGetLong(d, id, &page) || page < 1) {
            if (!DlgControlText(d, id).empty()) {
                r->updating = true;
                DlgSetItemText(d, id, "");
                r->updating = false;
            }
            return 1;
        }
        (id == 15 ? s->firstPage : s->lastPage) = page;
        // Typing a page means a range is wanted. Just the radios are moved here, as
        // PrintOptsShowRange would rewrite the edit being typed in. With all pages chosen, typing
        // 3 as the first page gives a range from 3 to the end, since the last page still holds its
        // "to the end" value.
        if (!s->pageRange) {
            s->pageRange = 1;
            PrintOptsCheck(d, r, 14, 13, 14);
        }
    }
    return 1;
}

// ---- Graph windows: the size on paper ----

void PrintOptsLayoutUpdate(PwlWindow* d, int show) {
    PrintSettings* s = PrintOptsCopy();
    PrintOptsRun* r = PrintOptsRunOf(d);
    std::int32_t pw = 1, ph = 1;
    PrintPageRect(s, &pw, &ph, nullptr, nullptr);
    // The mode decides the wanted size in device dots: 0 the window's own size, 1 the window
    // scaled by one factor for both sides, 2 the whole page. A window of 400 by 300 with a factor
    // of 1.5 gives 600 by 450 in mode 1. Mode 3 falls to the default and keeps the size typed by
    // the user.
    switch (s->sizeMode) {
        case 0:
            s->wantWidth = s->winWidth;
            s->wantHeight = s->winHeight;
            break;
        case 1: {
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
    // Radios 13 to 16 stand for modes 0 to 3; the clamp keeps a mode outside that range from
    // checking a control outside the group.
    PrintOptsCheck(d, r, 13 + std::clamp<int>(s->sizeMode, 0, 3), 13, 16);
    // With `show` 0 the edits are left alone, which a caller needs while the user types in one of
    // them.
    if (show) {
        PrintOptsShowWidth(d, r, 17, 18);
        PrintOptsShowHeight(d, r, 19, 20);
    }
}

// Events for the graph's size dialog. A radio sets the mode and recomputes both sides; a typed
// width or height changes its own side and leaves the other, so the proportions are free here,
// unlike in the 3D dialog.
std::int32_t PrintOptsLayoutDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    if (PrintOptsCommon(d, e, r, 22, nullptr)) return 1;
    PrintSettings* s = PrintOptsCopy();
    if (e->kind == kPwlEvCreate) {
        PrintOptsLayoutUpdate(d, 1);
        return 1;
    }
    const int id = e->control.id;
    if (id >= 13 && id <= 16) {
        if (s->sizeMode == id - 13) return 1;
        s->sizeMode = static_cast<std::int16_t>(id - 13);
        PrintOptsLayoutUpdate(d, 1);
    } else if (id == 17 || id == 19) {
        double typed = 0;
        // The typed number is compared with the one last shown or typed, and an edit that brings
        // no new number ends here. That is why the value is stored on the next line.
        if (!PrintOptsEditChanged(d, id, id == 17 ? r->shownWidth : r->shownHeight, &typed)) return 1;
        (id == 17 ? r->shownWidth : r->shownHeight) = typed;
        // The size used is kept between 1 and 10000 inches, while the edit keeps what was typed.
        // At 300 dots an inch, 2.5 inches gives 750 dots, and 0.5 is taken as 1 inch, 300 dots.
        const double inches = std::clamp(PrintOptsToInches(s, typed), 1.0, 10000.0);
        if (id == 17)
            s->wantWidth = RoundToInt(s->dpiX * inches);
        else
            s->wantHeight = RoundToInt(s->dpiY * inches);
        // The edit being typed in keeps its text: only the radios follow.
        if (s->sizeMode != 3) {
            // The mode must be 3 before the update runs, or its switch would overwrite the size
            // just typed with that of the old mode.
            s->sizeMode = 3;
            PrintOptsLayoutUpdate(d, 0);
        }
    }
    return 1;
}

// ---- 3D map windows: fitted to the page or a size of one's own ----

namespace {

// The check given to PrintOptsCommon by the 3D dialog: it passes when both size edits hold a
// positive number.
Flag16 PrintOpts3DValid(PwlWindow* d) {
    double v = 0;
    return DlgGetPositiveDouble(d, 15, &v) && DlgGetPositiveDouble(d, 16, &v) ? 1 : 0;
}

}  // namespace

// Brings the 3D working copy, the radios and the chosen edits into line. `widthFlag` and
// `heightFlag` name the edits to rewrite, so that the one being typed in can be left out.
void PrintOpts3DUpdate(PwlWindow* d, int show, int widthFlag, int heightFlag) {
    PrintSettings* s = PrintOptsCopy();
    PrintOptsRun* r = PrintOptsRunOf(d);
    const double k = PrintOptsFit(s);
    const std::int32_t fitW = RoundToInt(s->winWidth * k), fitH = RoundToInt(s->winHeight * k);
    bool fellBack = false;
    // A size of one's own may not exceed the fitted size on either side. With a fitted size of 800
    // by 600, a wanted 900 by 675 turns the mode back to 1 and the size becomes 800 by 600.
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
    // After a fall back both edits are rewritten whatever the flags say, since the typed number no
    // longer holds.
    if (widthFlag || fellBack) PrintOptsShowWidth(d, r, 15, 17);
    if (heightFlag || fellBack) PrintOptsShowHeight(d, r, 16, 18);
}

std::int32_t PrintOpts3DDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    if (PrintOptsCommon(d, e, r, 19, PrintOpts3DValid)) return 1;
    PrintSettings* s = PrintOptsCopy();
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
        // Choosing the fitted size changes both numbers, so both edits are shown again. Choosing
        // one's own size starts from the present numbers and needs no rewriting.
        PrintOpts3DUpdate(d, 1, mode == 1, mode == 1);
    } else if (id == 15 || id == 16) {
        double typed = 0;
        if (!PrintOptsEditChanged(d, id, id == 15 ? r->shownWidth : r->shownHeight, &typed) || typed <= 0)
            return 1;
        (id == 15 ? r->shownWidth : r->shownHeight) = typed;
        const double inches = std::clamp(PrintOptsToInches(s, typed), 1.0, 10000.0);
        if (id == 15) {
            s->wantWidth = RoundToInt(s->dpiX * inches);
            // The other side follows from the window's proportions, each side using its own
            // resolution. With an aspect of 2, 600 dots an inch across and 300 down, a width of 4
            // inches gives 2400 dots and a height of 2 inches, 600 dots.
            s->wantHeight = RoundToInt(inches / PrintOptsAspect(s) * s->dpiY);
        } else {
            s->wantHeight = RoundToInt(s->dpiY * inches);
            s->wantWidth = RoundToInt(inches * PrintOptsAspect(s) * s->dpiX);
        }
        s->sizeMode = 3;
        // The flags are crossed on purpose: typing a width rewrites the height edit, and typing a
        // height the width edit.
        PrintOpts3DUpdate(d, 1, id == 16, id == 15);
    }
    return 1;
}

// Without settings of a print being set up there is nothing to edit, and 0 is returned before a
// dialog is made. The definitions hold pointers into `t` and `title`, so both must live until the
// dialog has ended.
std::int16_t BrowserPrintOptionsDialog() {
    if (!PrintActiveSettings()) return 0;
    const PrintOptsTexts t = PrintOptsLoadTexts(kStrPrintOptsBrowserItems);
    const std::string title = LoadResString(kStrPrintOptsBrowserTitle);
    // The list ends with an empty definition, and the radio group with the button that carries the
    // group end flag; a radio added later has to go before that one.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 250, title.c_str(), 0),
        DialogDef(kPwlCtlGroupBox, 6, 8, 90, 202, t.items[0].c_str(), 30),
        DialogDef(kPwlCtlRadio, 20, 16, 32, 190, t.items[1].c_str(), 13),
        DialogDef(kPwlCtlRadio, 36, 16, 48, 190, t.items[2].c_str(), 14, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 54, 28, 64, 90, t.items[3].c_str(), 31),
        DialogDef(kPwlCtlEdit, 52, 94, 66, 150, "", 15),
        DialogDef(kPwlCtlText, 70, 28, 80, 90, t.items[4].c_str(), 32),
        DialogDef(kPwlCtlEdit, 68, 94, 82, 150, "", 16),
        DialogDef(kPwlCtlPushButton, 96, 8, 110, 68, t.ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 96, 74, 110, 134, t.cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 96, 140, 110, 200, t.help.c_str(), 18),
        PwlControlDef{},
    };
    return PrintOptsRunDialog(kPrintOptsBrowserDialog, defs, PrintOptsBrowserDlg);
}

// The four radios 13 to 16 must keep this order, because PrintOptsLayoutDlg takes the number less
// 13 as the size mode. Texts 18 and 20 stand beside the edits and are filled by the update.
std::int16_t GraphPrintOptionsDialog() {
    if (!PrintActiveSettings()) return 0;
    const PrintOptsTexts t = PrintOptsLoadTexts(kStrPrintOptsSizeItems);
    const std::string title = LoadResString(kStrPrintOptsGraphTitle);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 190, 270, title.c_str(), 0),
        DialogDef(kPwlCtlGroupBox, 6, 8, 130, 222, t.items[0].c_str(), 30),
        DialogDef(kPwlCtlRadio, 20, 16, 32, 214, t.items[1].c_str(), 13),
        DialogDef(kPwlCtlRadio, 34, 16, 46, 214, t.items[2].c_str(), 14),
        DialogDef(kPwlCtlRadio, 48, 16, 60, 214, t.items[3].c_str(), 15),
        DialogDef(kPwlCtlRadio, 62, 16, 74, 214, t.items[4].c_str(), 16, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 84, 28, 94, 80, t.items[5].c_str(), 31),
        DialogDef(kPwlCtlEdit, 82, 84, 96, 140, "", 17),
        DialogDef(kPwlCtlText, 84, 144, 94, 214, "", 18),
        DialogDef(kPwlCtlText, 104, 28, 114, 80, t.items[6].c_str(), 32),
        DialogDef(kPwlCtlEdit, 102, 84, 116, 140, "", 19),
        DialogDef(kPwlCtlText, 104, 144, 114, 214, "", 20),
        DialogDef(kPwlCtlPushButton, 136, 8, 150, 68, t.ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 136, 74, 150, 134, t.cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 136, 140, 150, 200, t.help.c_str(), 22),
        PwlControlDef{},
    };
    return PrintOptsRunDialog(kPrintOptsGraphDialog, defs, PrintOptsLayoutDlg);
}

// Shares the graph dialog's texts but has two of its four choices, hence the items skipped for the
// radios. The edits are 15 and 16 here and the texts beside them 17 and 18, other numbers than in
// the graph dialog.
std::int16_t View3DPrintOptionsDialog() {
    if (!PrintActiveSettings()) return 0;
    const PrintOptsTexts t = PrintOptsLoadTexts(kStrPrintOptsSizeItems);
    const std::string title = LoadResString(kStrPrintOpts3DTitle);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 160, 270, title.c_str(), 0),
        DialogDef(kPwlCtlGroupBox, 6, 8, 100, 222, t.items[0].c_str(), 30),
        DialogDef(kPwlCtlRadio, 20, 16, 32, 214, t.items[2].c_str(), 13),
        DialogDef(kPwlCtlRadio, 34, 16, 46, 214, t.items[4].c_str(), 14, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 54, 28, 64, 80, t.items[5].c_str(), 31),
        DialogDef(kPwlCtlEdit, 52, 84, 66, 140, "", 15),
        DialogDef(kPwlCtlText, 54, 144, 64, 214, "", 17),
        DialogDef(kPwlCtlText, 74, 28, 84, 80, t.items[6].c_str(), 32),
        DialogDef(kPwlCtlEdit, 72, 84, 86, 140, "", 16),
        DialogDef(kPwlCtlText, 74, 144, 84, 214, "", 18),
        DialogDef(kPwlCtlPushButton, 106, 8, 120, 68, t.ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 106, 74, 120, 134, t.cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 106, 140, 120, 200, t.help.c_str(), 19),
        PwlControlDef{},
    };
    return PrintOptsRunDialog(kPrintOpts3DDialog, defs, PrintOpts3DDlg);
}
