// The settings of a dot-density theme: the value one dot stands for, square
// or round dots, their size and their colour. It works on a copy of the theme.
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/thmwizard.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/stylepalette.h"
#include "frame/help.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

constexpr int kDotDialog = 6560;

// The state of one run, held on the stack of DotDensityDialog, which owns the working copy and
// frees it. The dialog procedure finds it through the window's data.
struct DotDensityRun {
    ThemeRec* work = nullptr;
    bool accepted = false;
};

// Square dots may be one pixel; round ones need two.
int DotSmallest(const ThemeRec* t) {
    // Style 0 is round. The result is also the size on the list's first line, so it converts
    // between line and size throughout the dialog.
    return ThmDensityDotStyle(t) == 0 ? 2 : 1;
}

void DotSizeListFill(PwlWindow* d, ThemeRec* t) {
    std::vector<std::string> sizes;
    const int smallest = DotSmallest(t);
    for (int i = smallest; i <= 25; ++i) sizes.push_back(std::to_string(i));
    CtlComboSetItems(d, 10, sizes, 0);
    int size = ThmDensityDotSize(t);
    if (size < smallest) size = smallest;
    if (size > 25) size = 25;
    // The clamped size is written back so that theme and list agree: a square dot of size 1
    // becomes 2 when the style changes to round.
    ThmDensitySetDotSize(t, size);
    DlgListChoose(d, 10, size - smallest);
}

// Handles the dialog's events. Style, colour and size go into the working copy as they are chosen,
// while the dot value is read only on OK.
std::int32_t DotDensityDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<DotDensityRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        DotSizeListFill(d, t);
        DlgSetDouble(d, 5, ThmDensityDotValue(t));
        // Selects the whole value, so that typing replaces it.
        if (PwlWindow* edit = pwl_ctl_get(d, 5)) pwl_ctl_set_text_sel(edit, 0, -1);
        ColorControlInit(d, 8, ThmDensityDotColor(t), 0);
        DlgCheckRadio(d, ThmDensityDotStyle(t) != 0 ? 6 : 7, 6, 7);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    switch (e->control.id) {
        case 1: {
            const int smallest = DotSmallest(t);
            const int chosen = DlgListChosenIndex(d, 10);
            // With no line chosen the size in the copy is used, which is why the range is still
            // checked below.
            const int size = chosen >= 0 ? chosen + smallest : ThmDensityDotSize(t);
            double value = 0;
            if (size < smallest || size > 25) return 1;
            // A value that isn't positive keeps the dialog open, with nothing from this step
            // written to the copy.
            if (!DlgGetPositiveDouble(d, 5, &value)) return 1;
            ThmDensitySetDotSize(t, size);
            ThmDensitySetDotValue(t, value);
            // The defaults are recomputed last, when the new size and value are both in the theme.
            ThmRecomputeDefaults(t, 0);
            r->accepted = true;
            pwl_win_destroy(d);
            return 1;
        }
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 6:
            // The style must be set before the list is refilled, since the smallest size depends
            // on it.
            ThmDensitySetDotStyle(t, 1);
            DotSizeListFill(d, t);
            break;
        case 7:
            ThmDensitySetDotStyle(t, 0);
            DotSizeListFill(d, t);
            break;
        case 8: {
            std::uint32_t rgb = ThmDensityDotColor(t);
            if (StylePickerFillList(d, 8, &rgb, 0)) ThmDensitySetDotColor(t, rgb);
            break;
        }
        case 10: {
            const int chosen = DlgListChosenIndex(d, 10);
            // Storing the size at once lets it survive a change of style, because DotSizeListFill
            // takes it from the theme.
            if (chosen >= 0) ThmDensitySetDotSize(t, chosen + DotSmallest(t));
            break;
        }
        case 9:
            ShowHelpTopic(1, kDotDialog);
            break;
        default:
            break;
    }
    DlgCheckRadio(d, ThmDensityDotStyle(t) != 0 ? 6 : 7, 6, 7);
    return 1;
}

std::string DotLabel(int n) {
    return DlgResItem(kStrThemeDotDensityLabels, n);
}

}  // namespace

// Edits a clone and returns 1 only when OK was pressed and the copy back succeeded. A missing
// theme, one of another kind or a failed clone gives 0 without a dialog.
Flag16 DotDensityDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmDotDensity) return 0;
    DotDensityRun run;
    run.work = ThmClone(theme);
    if (!run.work) return 0;
    const std::string title = DotLabel(0), value = DotLabel(1), square = DotLabel(2), round = DotLabel(3),
                      colour = DotLabel(4), size = DotLabel(5);
    // The numbers must match the cases in DotDensityDialogProc, and the empty definition at the
    // end closes the list, which is passed without a count.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 150, 300, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 120, value.c_str(), 11),
        DialogDef(kPwlCtlEdit, 6, 124, 20, 200, "", 5),
        DialogDef(kPwlCtlRadio, 28, 8, 40, 120, square.c_str(), 6),
        DialogDef(kPwlCtlRadio, 42, 8, 54, 120, round.c_str(), 7, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlText, 28, 130, 38, 180, colour.c_str(), 12),
        DialogDef(kPwlCtlBitmapView, 26, 184, 42, 240, "", 8),
        DialogDef(kPwlCtlText, 62, 8, 72, 120, size.c_str(), 13),
        DialogDef(kPwlCtlListButton, 60, 124, 140, 180, "", 10),
        DialogDef(kPwlCtlPushButton, 88, 60, 102, 120, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 88, 126, 102, 186, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 88, 192, 102, 252, "Help", 9),
        PwlControlDef{},
    };
    RunNumberedDialog(kDotDialog, defs, 0x48023, DotDensityDialogProc, reinterpret_cast<PwlAttrValue>(&run));
    Flag16 changed = 0;
    if (run.accepted) {
        if (ThmCopy(theme, run.work)) changed = 1;
        DlgSetModeValue(1);
    }
    // Reached after OK and cancel alike, so the clone is freed either way.
    ThmFreeHandle(&run.work);
    return changed;
}
