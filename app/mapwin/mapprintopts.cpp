// The print options of a map window, from the print dialog's Options
// button: the shape of the map on paper, its size and its scale, over a
// working copy of the settings of the print being set up.
#include "mapwin/mapprintopts.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "coordsys/units.h"
#include "core/basics.h"
#include "core/messages.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "frame/distance.h"
#include "frame/dlgtext.h"
#include "frame/printopts.h"
#include "frame/winprint.h"
#include "mapwin/maprec.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Keeps the size, scale and page shape of a printed map in step while the dialog is edited.
// MapPrintOptionsDialog builds the controls and runs them with PrintOptsMapDlg, which on creation
// calls PrintOptsMapInit and then PrintOptsMapUpdate. Later events change the settings first and
// then call PrintOptsMapUpdate, which works out what sizeMode determines and rewrites the
// controls. In sizeMode 0 the print has the window's size, in 2 it is fitted to the page, and in 3
// the typed values stand. The PrintOptsRun record holds the values last shown, against which edits
// are compared.
constexpr std::int32_t kPrintOptsMapDialog = 1722;

UnitDisplayFormat PrintOptsScaleFormat(const PrintSettings* s) {
    return UnitDisplayFormat{s->distUnit, 6, 8, 0};
}

// The scale in the paper unit: distance units per paper unit, as one number of the ratio.
double PrintOptsScaleShown(const PrintOptsRun* r, const PrintSettings* s) {
    // In ratio mode the distance is converted into the paper unit: 1 mile per inch shows as 63360.
    // Otherwise printScale is shown as it is, in distance units.
    if (!r->scaleInPaper) return s->printScale;
    double v = s->printScale;
    UnitsConvert(&v, PrintOptsPaperUnit(s), s->printScale, s->distUnit);
    return v;
}

// The inverse of PrintOptsScaleShown, so both must branch on the same scaleInPaper: 63360 typed as
// a ratio with inches and miles gives back 1.
double PrintOptsScaleRead(const PrintOptsRun* r, const PrintSettings* s, double shown) {
    if (!r->scaleInPaper) return shown;
    double v = shown;
    UnitsConvert(&v, s->distUnit, shown, PrintOptsPaperUnit(s));
    return v;
}

void PrintOptsShowScale(PwlWindow* d, PrintOptsRun* r) {
    PrintSettings* s = PrintOptsCopy();
    const UnitDisplayFormat f = PrintOptsScaleFormat(s);
    // The updating flag is up only around the program's own write to the box, which marks it as no
    // edit by the user.
    r->updating = true;
    r->shownScale = DlgSetDistanceValue(d, 23, PrintOptsScaleShown(r, s), &f);
    r->updating = false;
    // Showing the scale also sets it: printScale is read back from the value the box was given, so
    // the settings and shownScale agree.
    s->printScale = PrintOptsScaleRead(r, s, r->shownScale);
}

// The scale is shown as a ratio when the preferences ask for it.
bool PrintOptsScaleAsRatio() {
    // Starts at 0, so the units form is used if the preference leaves it unwritten.
    std::int16_t ratio = 0;
    PrefsGet(&ratio, 4, 1052, 2);
    return ratio != 0;
}

std::string PrintOptsScaleLabel(const PrintSettings* s) {
    if (PrintOptsScaleAsRatio()) return LoadResString(kStrPrintOptsScaleRatio);
    return MessageFill(LoadResString(kStrPrintOptsScaleUnits), {UnitLongName(PrintOptsPaperUnit(s))});
}

}  // namespace

void PrintOptsMapInit(PwlWindow* d) {
    PrintSettings* s = PrintOptsCopy();
    PrintOptsRun* r = PrintOptsRunOf(d);
    // Unit and scale are taken afresh from the map; if the window has no map record, the settings
    // keep what they had.
    if (MapWinRec* map = MapWinFromWindow(s->window)) {
        s->distUnit = map->content->distanceUnits.unit;
        s->mapScale = map->content->scale;
    }
    // Only a typed size (mode 3) keeps its own scale from before; the other modes start from the
    // map's.
    if (s->sizeMode != 3) s->printScale = s->mapScale;
    // Any mode besides 0 and 3 becomes 2, since the update and the radio buttons know only these
    // three.
    if (s->sizeMode != 0 && s->sizeMode != 3) s->sizeMode = 2;
    // Label 22 was made with its text (PrintOptsScaleLabel), which keeps its mnemonic.
    r->scaleInPaper = PrintOptsScaleAsRatio();
    // With a ratio the unit text after the scale box stays empty, as a ratio has no unit.
    r->updating = true;
    DlgSetItemText(d, 24, r->scaleInPaper ? "" : UnitLongName(s->distUnit));
    r->updating = false;
}

// Mode 3 passes through the calculations untouched, so its callers must set size and scale
// beforehand. The width and height flags matter only in that mode: they name the boxes to rewrite,
// which lets a caller spare the one being typed in. With show 0 only the settings are worked out.
void PrintOptsMapUpdate(int scaleChanged, PwlWindow* d, int widthFlag, int heightFlag, int fixedRadio,
                        int show) {
    PrintSettings* s = PrintOptsCopy();
    PrintOptsRun* r = PrintOptsRunOf(d);
    const double before = s->printScale;
    if (s->sizeMode == 0) {
        s->wantWidth = s->winWidth;
        s->wantHeight = s->winHeight;
        s->printScale = s->mapScale;
    } else if (s->sizeMode == 2) {
        // On a fixed page the picture fills the whole page at the map's own scale; it is not
        // enlarged.
        if (s->fixedPage) {
            std::int32_t pw = 1, ph = 1;
            PrintPageRect(s, &pw, &ph, nullptr, nullptr);
            s->wantWidth = pw;
            s->wantHeight = ph;
            s->printScale = s->mapScale;
        } else {
            // The picture grows by k, so each paper unit covers k times less ground: a window 800
            // wide with k 2.5 prints 2000 wide, and a map scale of 10 becomes 4.
            const double k = PrintOptsFit(s);
            s->wantWidth = RoundToInt(s->winWidth * k);
            s->wantHeight = RoundToInt(s->winHeight * k);
            if (k > 0) s->printScale = s->mapScale / k;
        }
    }
    if (!show) return;
    if (scaleChanged || s->printScale != before) PrintOptsShowScale(d, r);
    const bool both = s->sizeMode != 3;
    if (both || widthFlag) PrintOptsShowWidth(d, r, 18, 19);
    if (both || heightFlag) PrintOptsShowHeight(d, r, 20, 21);
    PrintOptsCheck(d, r, s->sizeMode == 0 ? 15 : s->sizeMode == 3 ? 17 : 16, 15, 17);
    if (fixedRadio) PrintOptsCheck(d, r, 13 + (s->fixedPage ? 1 : 0), 13, 14);
}

namespace {

// Width, height and scale must each read as a positive number; PrintOptsCommon is handed this as
// its check.
Flag16 PrintOptsMapValid(PwlWindow* d) {
    double v = 0;
    return DlgGetPositiveDouble(d, 18, &v) && DlgGetPositiveDouble(d, 20, &v) &&
                   DlgGetPositiveDouble(d, 23, &v)
               ? 1
               : 0;
}

}  // namespace

std::int32_t PrintOptsMapDlg(PwlWindow* d, PwlEvent* e) {
    PrintOptsRun* r = PrintOptsRunOf(d);
    if (!r) return 1;
    // The shared handling goes first, and an event it takes never reaches the cases below.
    if (PrintOptsCommon(d, e, r, 26, PrintOptsMapValid)) return 1;
    PrintSettings* s = PrintOptsCopy();
    if (e->kind == kPwlEvCreate) {
        PrintOptsMapInit(d);
        PrintOptsMapUpdate(1, d, 1, 1, 1, 1);
        return 1;
    }
    const int id = e->control.id;
    switch (id) {
        case 13:
        case 14:
            if (s->fixedPage == id - 13) break;
            s->fixedPage = static_cast<std::int16_t>(id - 13);
            // Mode 0 is left when the page choice changes, and case 15 in turn clears fixedPage,
            // so these handlers do not combine window size with a fixed page.
            if (s->sizeMode == 0) s->sizeMode = 2;
            PrintOptsMapUpdate(0, d, 1, 1, 1, 1);
            break;
        case 15:
        case 16:
        case 17: {
            const std::int16_t mode = id == 15 ? 0 : id == 16 ? 2 : 3;
            if (s->sizeMode == mode) break;
            s->sizeMode = mode;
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
            if (!PrintOptsEditChanged(d, id, id == 18 ? r->shownWidth : r->shownHeight, &typed) || typed <= 0)
                break;
            (id == 18 ? r->shownWidth : r->shownHeight) = typed;
            s->sizeMode = 3;
            const double inches = std::clamp(PrintOptsToInches(s, typed), 1.0, 10000.0);
            // The other side follows from the aspect (width over height) unless the page is fixed,
            // where the two sides are independent.
            if (id == 18) {
                s->wantWidth = RoundToInt(s->dpiX * inches);
                if (!s->fixedPage) s->wantHeight = RoundToInt(inches / PrintOptsAspect(s) * s->dpiY);
            } else {
                s->wantHeight = RoundToInt(s->dpiY * inches);
                if (!s->fixedPage) s->wantWidth = RoundToInt(s->dpiX * inches * PrintOptsAspect(s));
            }
            if (!s->fixedPage && s->wantWidth > 0) {
                // The same ground on a wider picture means a smaller scale: 800 window pixels at
                // 10, printed 1600 wide, give 5.
                s->printScale = s->winWidth * s->mapScale / s->wantWidth;
                // The flags are crossed on purpose: typing a width rewrites the height box and the
                // reverse, so the text under the cursor stays.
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
            // The floor keeps the divisor below above zero.
            const double scale = std::max(PrintOptsScaleRead(r, s, typed), 1e-9);
            s->printScale = scale;
            s->sizeMode = 3;
            if (!s->fixedPage && s->dpiX > 0) {
                // Width in inches that the scale asks for: 800 pixels at map scale 10, with 200
                // dpi and a typed scale of 5, give 8 inches.
                const double wanted = s->winWidth * s->mapScale / (s->dpiX * scale);
                // A scale that asks for a picture of less than an inch or more than
                // 10,000 inches is taken at the nearest of those, as typed widths are.
                const double inches = std::clamp(wanted, 1.0, 10000.0);
                s->wantWidth = RoundToInt(s->dpiX * inches);
                s->wantHeight = RoundToInt(inches / PrintOptsAspect(s) * s->dpiY);
                const bool clamped = inches != wanted;
                // After clamping, the scale is recomputed from the width really used. In the same
                // example a typed 80 asks for 0.5 inch, is taken at 1, and becomes 40; only then
                // is the scale box rewritten.
                if (clamped) s->printScale = s->winWidth * s->mapScale / (s->dpiX * inches);
                PrintOptsMapUpdate(clamped ? 1 : 0, d, 1, 1, 0, 1);
            } else {
                PrintOptsMapUpdate(0, d, 0, 0, 0, 1);
            }
            break;
        }
        default:
            break;
    }
    return 1;
}

// Gives 0 without a dialog when no print is being set up. The texts are kept in locals because the
// control table points into them until the dialog has run.
std::int16_t MapPrintOptionsDialog() {
    if (!PrintActiveSettings()) return 0;
    const PrintOptsTexts t = PrintOptsLoadTexts(kStrPrintOptsMapItems);
    const std::string title = LoadResString(kStrPrintOptsMapTitle);
    const std::string scaleLabel = PrintOptsScaleLabel(PrintActiveSettings());
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 240, 290, title.c_str(), 0),
        DialogDef(kPwlCtlGroupBox, 6, 8, 50, 242, t.items[0].c_str(), 30),
        DialogDef(kPwlCtlRadio, 18, 16, 30, 234, t.items[1].c_str(), 13),
        DialogDef(kPwlCtlRadio, 32, 16, 44, 234, t.items[2].c_str(), 14, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlGroupBox, 54, 8, 180, 242, t.items[3].c_str(), 31),
        DialogDef(kPwlCtlRadio, 66, 16, 78, 234, t.items[4].c_str(), 15),
        DialogDef(kPwlCtlRadio, 80, 16, 92, 234, t.items[5].c_str(), 16),
        DialogDef(kPwlCtlRadio, 94, 16, 106, 234, t.items[6].c_str(), 17, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 114, 28, 124, 80, t.items[7].c_str(), 32),
        DialogDef(kPwlCtlEdit, 112, 84, 126, 150, "", 18),
        DialogDef(kPwlCtlText, 114, 154, 124, 234, "", 19),
        DialogDef(kPwlCtlText, 134, 28, 144, 80, t.items[8].c_str(), 33),
        DialogDef(kPwlCtlEdit, 132, 84, 146, 150, "", 20),
        DialogDef(kPwlCtlText, 134, 154, 144, 234, "", 21),
        DialogDef(kPwlCtlText, 154, 16, 164, 90, scaleLabel.c_str(), 22),
        DialogDef(kPwlCtlEdit, 152, 94, 166, 160, "", 23),
        DialogDef(kPwlCtlText, 154, 164, 164, 234, "", 24),
        DialogDef(kPwlCtlPushButton, 186, 8, 200, 68, t.ok.c_str(), 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 186, 74, 200, 134, t.cancel.c_str(), 2),
        DialogDef(kPwlCtlPushButton, 186, 140, 200, 200, t.help.c_str(), 26),
        PwlControlDef{},
    };
    return PrintOptsRunDialog(kPrintOptsMapDialog, defs, PrintOptsMapDlg);
}
