// The styles dialog of an individual-values theme: the values in a list, the
// chosen value's style sample opening the style picker of the layer's object
// class, coloured or grey defaults (a brush the user picked in either mode
// comes back when the mode does), and whether the entries apply every style
// or their colour only.
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/thmwizard.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "geometry/styledefaults.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "themes/thmclass.h"
#include "themes/thmlegend.h"
#include "themes/thmstyles.h"

namespace {

// One number serves both as the dialog's number and as the help topic its Help button opens.
constexpr int kVsDialog = 6580;

// What the user picked for an entry, in the coloured and in the grey defaults.
struct ValuesSavedBrush {
    BrushStyle coloured{};
    BrushStyle grey{};
    // The flags tell a saved brush from the zeroed start value, so VsToggleDefaults leaves the
    // default brush alone in a mode that has nothing saved yet.
    bool colouredSet = false;
    bool greySet = false;
};

// State shared by ThmValuesStyleDialog and ValuesStyleProc, passed as the window's data. The
// dialog edits the clone in work, so Cancel and closing leave the caller's theme as it was;
// accepted decides whether the clone is copied back.
struct ValuesStyleRun {
    ThemeRec* work = nullptr;
    // Holds n + 1 slots with the same index as the theme's entries, slot 0 included.
    // VsToggleDefaults indexes it without a range check, so its size must follow s.n.
    std::vector<ValuesSavedBrush> saved;
    // An entry number from 1 to n, not a list row: row 0 of the list is entry 1.
    int current = 1;
    bool accepted = false;
};

// Files the brush under the mode in force at the time of the call, so call it before
// colourDefaults changes. Entries outside the saved slots are ignored.
void VsSave(ValuesStyleRun* r, int entry, const BrushStyle& brush) {
    if (entry < 0 || entry >= static_cast<int>(r->saved.size())) return;
    ValuesSavedBrush& s = r->saved[static_cast<std::size_t>(entry)];
    if (r->work->s.colourDefaults) {
        s.coloured = brush;
        s.colouredSet = true;
    } else {
        s.grey = brush;
        s.greySet = true;
    }
}

// Classes 1 to 4 pass through; another result, such as 0, counts as 3, which leads ValuesStyleProc
// to set the brush and pen flags.
int VsClass(ThemeRec* t) {
    const int c = ThmDominantClass(t);
    return c >= 1 && c <= 4 ? c : 3;
}

void VsShowState(PwlWindow* d, ThemeRec* t) {
    DlgSetChecked(d, 6, t->s.colourDefaults != 0);
    DlgSetChecked(d, 7, t->s.apply == 15);
    DlgSetChecked(d, 8, t->s.apply != 15);
}

// Every entry takes the default styles of its index in the new mode; a brush
// the user picked in that mode comes back, and a points table keeps the
// first point's symbol shape with each entry's own colour.
void VsToggleDefaults(ValuesStyleRun* r) {
    ThemeSettings& s = r->work->s;
    // The mode flips before the loop because both the defaults and the choice of kept brush below
    // must follow the new mode.
    s.colourDefaults = s.colourDefaults ? 0 : 1;
    SymbolStyle point{};
    // Read before the loop, which overwrites the symbols of the entries. Without a table, or for
    // another object class, the entries keep their default symbols.
    const bool points = s.table && TableMainObjectClass(s.table) == 1 && ThmFirstPointSymbol(&s, &point);
    for (std::int32_t i = 0; i <= s.n; ++i) {
        ThemeEntry& e = s.entries[i];
        StyleGroup& g = e.styles;
        StyleDefaultForIndex(i, DefaultStyleSet{&g.linePen, &g.borderPen, &g.brush, &g.font, &g.symbol},
                             s.colourDefaults);
        const ValuesSavedBrush& kept = r->saved[static_cast<std::size_t>(i)];
        // Has to follow StyleDefaultForIndex, which would otherwise overwrite the kept brush.
        // Opened in colour, entry 2 gets a plain grey default on the first toggle, as greySet is
        // false, and its former coloured brush on the second.
        if (s.colourDefaults && kept.colouredSet) g.brush = kept.coloured;
        if (!s.colourDefaults && kept.greySet) g.brush = kept.grey;
        if (points) {
            const std::uint32_t colour = g.symbol.colour;
            g.symbol = point;
            g.symbol.colour = colour;
        }
    }
}

std::int32_t ValuesStyleProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<ValuesStyleRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        std::vector<std::string> names;
        const int digits = ThmLegendDigits(t, 5);
        for (std::int32_t i = 1; i <= t->s.n; ++i) {
            char text[65] = {};
            ValueFormatForLegend(&t->s.entries[i].low, text, sizeof text, digits, 0);
            names.push_back(text);
        }
        CtlComboSetItems(d, 4, names, 0);
        DlgListChoose(d, 4, 0);
        r->current = 1;
        VsShowState(d, t);
        if (t->s.n > 0) ThmEntrySample(d, 5, t, r->current);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    int id = e->control.id;
    if (id == 4) {
        const int chosen = DlgListChosenIndex(d, 4);
        // A row outside the list, such as -1 for no choice, leaves the current entry alone. This
        // runs before a double click is turned into id 5, so the picker opens for the row just
        // clicked.
        if (chosen >= 0 && chosen < t->s.n) r->current = chosen + 1;
        if (e->control.a) id = 5;  // a double click picks the style
    }
    switch (id) {
        case 1:
            r->accepted = true;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 5: {
            if (r->current < 1 || r->current > t->s.n) break;
            ThemeStyleSet set{};
            // The picker works on this copy, so a cancelled pick changes nothing in the entry.
            // When it returns 0 but sets border, the border pen alone is written back.
            ThmEntryGetStyleSet(t, r->current, &set);
            int border = 0;
            const int cls = VsClass(t);
            if (ThmEntryStylePick(cls, t->s.apply, &set, &border)) {
                ThemeEntry& entry = t->s.entries[r->current];
                entry.styles = set;
                // Flags are added to those already set; class 3 marks brush and pen together, each
                // other class a single style.
                entry.flags |= cls == 3   ? (kThmEntryBrush | kThmEntryPen)
                               : cls == 2 ? kThmEntryLine
                               : cls == 1 ? kThmEntrySymbol
                                          : kThmEntryFont;
                VsSave(r, r->current, set.brush);
            } else if (border) {
                ThmEntrySetStyles(&t->s, r->current, nullptr, nullptr, nullptr, &set.borderPen);
            }
            break;
        }
        case 6:
            VsToggleDefaults(r);
            VsShowState(d, t);
            break;
        case 7:
            // The test keeps a second click on the same radio from running
            // ThmValuesApplyClassStyle over the entries again.
            if (t->s.apply != 15) {
                t->s.apply = 15;
                ThmValuesApplyClassStyle(&t->s);
            }
            VsShowState(d, t);
            break;
        case 8:
            t->s.apply = 1;
            VsShowState(d, t);
            break;
        case 9:
            ShowHelpTopic(1, kVsDialog);
            break;
        default:
            break;
    }
    if (t->s.n > 0) ThmEntrySample(d, 5, t, r->current);
    return 1;
}

}  // namespace

// Takes a values theme with at least one entry and returns 1 just when OK was pressed and the copy
// back worked; a refused theme or a failed clone gives 0.
Flag16 ThmValuesStyleDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmValues || theme->s.n < 1) return 0;
    ValuesStyleRun run;
    run.work = ThmClone(theme);
    if (!run.work) return 0;
    run.saved.resize(static_cast<std::size_t>(run.work->s.n) + 1);
    // Seeds the slots with the brushes the theme came with, under its opening mode, so toggling
    // away and back brings them back even if the user picked nothing.
    for (std::int32_t i = 0; i <= run.work->s.n; ++i) VsSave(&run, i, run.work->s.entries[i].styles.brush);
    const std::string title = LoadResString(kStrThemeValuesStylesTitle);
    const std::string coloured = LoadResString(kStrThemeValuesColouredDefaults);
    const std::string all = LoadResString(kStrThemeValuesApplyAll);
    const std::string colourOnly = LoadResString(kStrThemeValuesColourOnly);
    const std::string style = LoadResString(kStrThemeValuesStyleLabel);
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 196, 330, title.c_str(), 0),
        DialogDef(kPwlCtlListBox, 8, 8, 140, 150, "", 4),
        DialogDef(kPwlCtlText, 8, 160, 18, 280, style.c_str(), 10),
        DialogDef(kPwlCtlBitmapView, 22, 160, 52, 200, "", 5),
        DialogDef(kPwlCtlCheckBox, 60, 160, 72, 280, coloured.c_str(), 6),
        DialogDef(kPwlCtlRadio, 78, 160, 90, 280, all.c_str(), 7),
        DialogDef(kPwlCtlRadio, 92, 160, 104, 280, colourOnly.c_str(), 8, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlPushButton, 150, 60, 164, 120, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 150, 126, 164, 186, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 150, 192, 164, 252, "Help", 9),
        PwlControlDef{},
    };
    RunNumberedDialog(kVsDialog, defs, 0x48023, ValuesStyleProc, reinterpret_cast<PwlAttrValue>(&run));
    Flag16 changed = 0;
    if (run.accepted) {
        // The theme counts as changed even when the copy back ran out of memory.
        if (ThmSettingsCopy(&theme->s, &run.work->s)) changed = 1;
        // Raises the flag that SettingsAfterEvent reads when the settings step regains control; it
        // then runs ThmDefaultStyles on the theme.
        DlgSetModeValue(1);
    }
    ThmFreeHandle(&run.work);
    return changed;
}
