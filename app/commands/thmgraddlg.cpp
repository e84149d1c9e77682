// The options of a graduated-symbol theme: the symbol of positive values,
// the value at which it reaches its size, whether negative values are drawn
// and with which symbol, and how the size grows with the value. It works on
// a copy of the theme.
#include <string>

#include "commands/dlgvalues.h"
#include "commands/thmwizard.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr int kGradDialog = 6540;

// Whether the negative-value and size-function controls are shown, kept between openings.
bool gGradExtraShown = false;

// The state of one run. GradSymbolOptionsDialog holds it on its stack and frees the working copy;
// the size function is kept here as a choice number to drive the radio buttons.
struct GradOptionsRun {
    ThemeRec* work = nullptr;
    int function = 0;  // 0 square root, 1 constant, 2 logarithm
    bool accepted = false;
};

// Draws the symbol as a picture for the given control and puts it there.
void GradSample(PwlWindow* d, int id, const SymbolStyle& symbol) {
    BitmapRec* picture = StyleSampleSymbol(d, id, &symbol);
    PicCtlPut(d, id, picture);
}

// Redraws both symbol samples from the working copy after each handled event, so the cases of the
// procedure need not draw anything themselves.
void GradAfterEvent(PwlWindow* d, GradOptionsRun* r) {
    ThemeRec* t = r->work;
    SymbolStyle positive{}, negative{};
    ThmGetGraduatedSymbol(t, &positive);
    // One call yields both the negative symbol and whether negative values are drawn. The symbol's
    // sample is drawn even when they are not.
    const bool shown = ThmGetNegativeSymbol(t, &negative) != 0;
    GradSample(d, 4, positive);
    GradSample(d, 9, negative);
    // The controls below belong to the extra section and are left alone while it is hidden.
    // Opening it leads back here and sets them.
    if (!gGradExtraShown) return;
    DlgSetChecked(d, 8, shown);
    DlgCheckRadio(d, 10 + r->function, 10, 12);
}

// The reverse of the choice made on opening; 0 and any value besides 1 and 2 give square root.
std::uint8_t GradFunctionCode(int choice) {
    return choice == 1 ? kThmSizeConst : choice == 2 ? kThmSizeLog : kThmSizeSqrt;
}

// Handles the dialog's events. Symbols, the negative switch and the size function go straight into
// the working copy, and only the size value waits for OK. Cancelling is still harmless to the
// theme, because the copy is then dropped.
std::int32_t GradOptionsProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<GradOptionsRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        int function = 0;
        ThmChartSizeMode(t, &function);
        // A function that is neither constant nor logarithm shows as square root.
        r->function = function == kThmSizeConst ? 1 : function == kThmSizeLog ? 2 : 0;
        DlgSetDouble(d, 5, ThmGetSizeValue(t));
        DlgToggleExpanded(d, 7, 12, 6, gGradExtraShown ? 1 : 0, 1);
        GradAfterEvent(d, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 1: {
            double value = 0;
            if (!DlgGetPositiveDouble(d, 5, &value)) return 1;
            // The defaults are recomputed only when the value has really changed.
            if (value != ThmGetSizeValue(t)) {
                ThmSetSizeValue(t, value);
                ThmRecomputeDefaults(t, 0);
            }
            r->accepted = true;
            pwl_win_destroy(d);
            return 1;
        }
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 4: {
            SymbolStyle positive{}, negative{};
            ThmGetGraduatedSymbol(t, &positive);
            // The flag is remembered so that it can be handed back with the negative symbol below;
            // editing the positive symbol must not switch negative values on or off.
            const int on = ThmGetNegativeSymbol(t, &negative);
            if (StyleDlgSymbol(&positive, nullptr, 0xFF0001C1u)) {
                ThmSetGraduatedSymbol(t, &positive);
                // Both symbols share one size, which the positive symbol sets. If it goes from 18
                // to 24, the negative one becomes 24 too.
                negative.size = positive.size;
                ThmSetNegativeSymbol(t, &negative, on);
                ThmRecomputeDefaults(t, 0);
            }
            break;
        }
        case 9: {
            SymbolStyle positive{}, negative{};
            ThmGetGraduatedSymbol(t, &positive);
            ThmGetNegativeSymbol(t, &negative);
            if (StyleDlgSymbol(&negative, nullptr, 0xFF0000C1u)) {
                // A size picked for the negative symbol is overridden by the positive one's, which
                // keeps the two equal.
                negative.size = positive.size;
                ThmSetNegativeSymbol(t, &negative, 1);  // a symbol chosen for them shows the negative values
                ThmRecomputeDefaults(t, 0);
            }
            break;
        }
        case 6:
            gGradExtraShown = !gGradExtraShown;
            DlgToggleExpanded(d, 7, 12, 6, gGradExtraShown ? 1 : 0, 0);
            break;
        case 8: {
            SymbolStyle negative{};
            const int on = ThmGetNegativeSymbol(t, &negative);
            // Flips only whether negative values are drawn; no symbol is passed along.
            ThmSetNegativeSymbol(t, nullptr, on ? 0 : 1);
            ThmRecomputeDefaults(t, 0);
            break;
        }
        case 10:
        case 11:
        case 12:
            // Button 11 gives choice 1, constant. The theme's copy takes the new function right
            // away, in size mode 1.
            r->function = id - 10;
            ThmSetChartSizeMode(t, 1, GradFunctionCode(r->function));
            break;
        case 13:
            ShowHelpTopic(1, kGradDialog);
            break;
        default:
            break;
    }
    GradAfterEvent(d, r);
    return 1;
}

// Fetches one label from the dialog's resource list, counted from 0, where the title stands.
std::string GradLabel(int n) {
    return DlgResItem(kStrThemeGradOptionsLabels, n);
}

}  // namespace

// Returns 1 only when OK was pressed and the clone was copied back. A missing theme, one of
// another kind or a failed clone gives 0 before any dialog opens.
Flag16 GradSymbolOptionsDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmGraduated) return 0;
    GradOptionsRun run;
    run.work = ThmClone(theme);
    if (!run.work) return 0;
    const std::string title = GradLabel(0), symbol = GradLabel(1), atValue = GradLabel(2),
                      more = GradLabel(3), negative = GradLabel(4), negativeSymbol = GradLabel(5),
                      sqrtText = GradLabel(6), constant = GradLabel(7), logText = GradLabel(8);
    // Controls 7 to 12 form the extra section that button 6 shows and hides, so a new control for
    // it needs a number in that range. The empty definition at the end closes the list.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 200, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 100, symbol.c_str(), 14),
        DialogDef(kPwlCtlBitmapView, 20, 8, 52, 48, "", 4),
        DialogDef(kPwlCtlText, 20, 60, 30, 160, atValue.c_str(), 15),
        DialogDef(kPwlCtlEdit, 32, 60, 46, 160, "", 5),
        DialogDef(kPwlCtlPushButton, 60, 8, 74, 90, more.c_str(), 6),
        DialogDef(kPwlCtlPushButton, 60, 100, 74, 150, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 60, 156, 74, 206, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 60, 212, 74, 262, "Help", 13),
        DialogDef(kPwlCtlText, 84, 8, 94, 120, negativeSymbol.c_str(), 7),
        DialogDef(kPwlCtlCheckBox, 96, 8, 108, 150, negative.c_str(), 8),
        DialogDef(kPwlCtlBitmapView, 110, 8, 142, 48, "", 9),
        DialogDef(kPwlCtlRadio, 84, 160, 96, 280, sqrtText.c_str(), 10),
        DialogDef(kPwlCtlRadio, 98, 160, 110, 280, constant.c_str(), 11),
        DialogDef(kPwlCtlRadio, 112, 160, 124, 280, logText.c_str(), 12, kPwlCtlRadioGroupEnd),
        PwlControlDef{},
    };
    RunNumberedDialog(kGradDialog, defs, 0x48023, GradOptionsProc, reinterpret_cast<PwlAttrValue>(&run));
    Flag16 changed = 0;
    if (run.accepted) {
        // The whole working copy goes back into the theme, and a failed copy is reported as no
        // change.
        if (ThmCopy(theme, run.work)) changed = 1;
        DlgSetModeValue(1);
    }
    ThmFreeHandle(&run.work);
    return changed;
}
