// The legend of a theme: its title and subtitle with their fonts, the font
// of the rows, each row's text and whether it is shown, the record counts,
// and, while a new theme is made, the cartographic legend that receives its
// frame and the frame's border. It works on a copy of the theme.
#include <cstring>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/thmwizard.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "mapwin/cartleg.h"
#include "mapwin/mapsys.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "themes/thmclass.h"
#include "themes/thmlegend.h"

namespace {

// The same number names the dialog to RunNumberedDialog and its topic to ShowHelpTopic, so a
// change here moves both.
constexpr int kLegendDialog = 6030;

// The state of one run of the dialog. It lives on the stack of ThmLegendDialog and reaches
// LegendDlgProc as the window's data pointer, so it has to outlive the window.
struct LegendDlgRun {
    ThmWizardRec* w = nullptr;
    ThemeRec* work = nullptr;
    // A zero-based row of the legend list, not an entry index. LegendEntry turns it into the entry
    // before the theme is asked for anything.
    int row = 0;
    bool targets = false;  // the cartographic legend to receive the frame is offered
    bool border = false;   // so is the frame's border
    // A pattern of 1 stands for no border: the border check box is on exactly when the pattern is
    // something else.
    PenStyle pen{1, 1, 0, 0};
    // Runs parallel to the items of list 19, so the chosen position indexes it directly. Position
    // 0 holds -1 for no legend, position 1 holds -2 for a new one, and ids of open legends follow.
    std::vector<std::int32_t> targetIds;
    bool accepted = false;
};

// Bars, pies and graduated themes have one legend row fewer than they have entries: 5 entries give
// 4 rows. With no entries the subtraction would give -1, which is raised to 0 so that the fill
// loop does not run.
int LegendRows(const ThemeRec* t) {
    int rows = ThmEntryCount(t);
    if (t->kind == kThmBars || t->kind == kThmPies || t->kind == kThmGraduated) --rows;
    return rows < 0 ? 0 : rows;
}

// Rows follow the order of the legend, which need not be the order of the entries. Reads and
// writes of a row's text, count or shown state go through this mapping, so they meet the same
// entry.
int LegendEntry(const ThemeRec* t, int row) {
    return ThmLegendRowEntry(&t->s, t->kind, row);
}

// Redraws the three font samples from the theme. One FontStyle serves them in turn, so each getter
// has to run just before its own sample is made.
void LegendFonts(PwlWindow* d, const ThemeRec* t) {
    FontStyle f{};
    ThmGetTitleFont(t, &f);
    PicCtlPut(d, 6, StyleSampleFont(d, 6, &f));
    ThmGetSubtitleFont(t, &f);
    PicCtlPut(d, 8, StyleSampleFont(d, 8, &f));
    ThmGetRangesFont(t, &f);
    PicCtlPut(d, 11, StyleSampleFont(d, 11, &f));
}

// Gives at most 80 characters, the same limit the create event sets on edit 13, so a text typed
// there can be compared whole with what comes back from here. The user flag is fetched because the
// call asks for it and is then dropped.
std::string LegendRowText(const ThemeRec* t, int row) {
    char text[81] = {};
    int user = 0;
    ThmEntryLegendText(t, LegendEntry(t, row), text, sizeof text, &user);
    return text;
}

// Fills the title, the subtitle and the row list, but chooses no row. Both callers reach
// LegendShowRow afterwards, which restores the choice and the fields that depend on it.
void LegendFill(PwlWindow* d, const ThemeRec* t) {
    char text[256] = {};
    ThmLegendTitle(t, text, sizeof text);
    DlgSetItemText(d, 5, text);
    ThmLegendSubtitle(t, text, sizeof text);
    DlgSetItemText(d, 7, text);
    std::vector<std::string> rows;
    for (int row = 0; row < LegendRows(t); ++row) rows.push_back(LegendRowText(t, row));
    CtlComboSetItems(d, 12, rows, 0);
}

// Brings the fields of the chosen row and the check boxes in line with the working copy. The event
// handler changes the copy first and then calls this, so the boxes follow the theme and are not
// read back from the screen.
void LegendShowRow(PwlWindow* d, LegendDlgRun* r) {
    const ThemeRec* t = r->work;
    DlgListChoose(d, 12, r->row);
    DlgSetItemText(d, 13, LegendRowText(t, r->row).c_str());
    if (PwlWindow* edit = pwl_ctl_get(d, 13)) pwl_ctl_set_text_sel(edit, 0, -1);
    // A row without an entry counts as 0 records, which takes the plural wording; the singular
    // text is used for a count of exactly 1.
    const ThemeEntry* e = ThmEntryAt(t, LegendEntry(t, r->row));
    const std::int32_t count = e ? e->count : 0;
    const std::string number = std::to_string(count);
    DlgSetItemText(
        d, 14,
        MessageFill(LoadResString(count == 1 ? kStrLegendRowRecord : kStrLegendRowRecords), {number.c_str()})
            .c_str());
    const bool counts = ThmLegendCount(t) != 0;
    DlgSetChecked(d, 10, counts);
    DlgSetChecked(d, 9, ThmLegendOnFlag(t) != 0);
    DlgSetChecked(d, 15, ThmEntryShown(t, LegendEntry(t, r->row)) != 0);
    // The record count line needs both a ranges or values theme and counts switched on. Box 10,
    // which switches them, is itself hidden for other kinds when the dialog is created.
    const bool classes = t->kind == kThmRanges || t->kind == kThmValues;
    DlgShowControl(d, 14, classes && counts);
}

// Draws the pen and derives the check box from its pattern, so the two cannot disagree after the
// box is clicked or a pen is picked.
void LegendBorderSample(PwlWindow* d, LegendDlgRun* r) {
    PicCtlPut(d, 21, StyleSamplePen(d, 21, &r->pen));
    DlgSetChecked(d, 20, r->pen.pattern != 1);
}

// Offers none, new, and the open cartographic legends that were made from the wizard's own map
// window. A name and its id are pushed together each time; adding one without the other would
// shift the later positions, and OK would store the wrong id.
void LegendFillTargets(PwlWindow* d, LegendDlgRun* r) {
    std::vector<std::string> names{LoadResString(kStrLegendTargetNone), LoadResString(kStrLegendTargetNew)};
    r->targetIds = {-1, -2};
    for (PwlWindow* legend : CartLegendWindows()) {
        if (CartLegendSourceWindow(CartLegendOfWindow(legend)) != r->w->window) continue;
        char title[101] = {};
        pwl_win_get_title(legend, title, sizeof title);
        names.push_back(title);
        r->targetIds.push_back(MapSysIdOf(legend));
    }
    CtlComboSetItems(d, 19, names, 0);
    // Looks for the wizard's present choice by id, since the positions depend on which legends are
    // open now.
    for (std::size_t i = 0; i < r->targetIds.size(); ++i)
        if (r->targetIds[i] == r->w->cartLegend) DlgListChoose(d, 19, static_cast<int>(i));
}

// Strips spaces and tabs from both ends, so "  Roads " gives "Roads". A text of blanks only is
// emptied by the first loop, and the second then stops at once and an empty string comes back.
std::string LegendTrimmed(PwlWindow* d, int id) {
    std::string text = DlgControlText(d, id);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return text.substr(at);
}

// The control id says which of the three fonts is loaded, edited and stored. The picker works on a
// local copy, so a cancelled pick returns false with the theme untouched.
bool LegendPickFont(ThemeRec* t, int id) {
    FontStyle f{};
    if (id == 6) ThmGetTitleFont(t, &f);
    if (id == 8) ThmGetSubtitleFont(t, &f);
    if (id == 11) ThmGetRangesFont(t, &f);
    if (!FontStyleDialog(&f, nullptr, 2080256u)) return false;
    if (id == 6) ThmSetTitleFont(t, &f);
    if (id == 8) ThmSetSubtitleFont(t, &f);
    if (id == 11) ThmSetRangesFont(t, &f);
    return true;
}

// Handles the events of the dialog. Cases that break out of the switch fall to LegendShowRow at
// the end, which rewrites the row's text field; cases that return leave the fields as they stand,
// as the typing cases must.
std::int32_t LegendDlgProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<LegendDlgRun*>(pwl_win_get_data(d));
    // Without a run attached there is no theme to work on, so the event is passed over.
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        // These limits match the buffers that read the texts back: 255 characters fit the 256 byte
        // title and subtitle buffers, and 80 fit the 81 bytes in LegendRowText.
        DlgLimitText(d, 5, 255);
        DlgLimitText(d, 7, 255);
        DlgLimitText(d, 13, 80);
        LegendFonts(d, t);
        const bool classes = t->kind == kThmRanges || t->kind == kThmValues;
        DlgShowControl(d, 10, classes);
        LegendFill(d, t);
        r->row = 0;
        for (int id : {18, 19}) DlgShowControl(d, id, r->targets);
        if (r->targets) LegendFillTargets(d, r);
        for (int id : {20, 21}) DlgShowControl(d, id, r->border);
        if (r->border) LegendBorderSample(d, r);
        // Comes last because it chooses a row in the list that LegendFill has just filled.
        LegendShowRow(d, r);
        return 1;
    }
    // Closing the window leaves accepted false, so the edits are dropped with the working copy,
    // just as with Cancel.
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    switch (id) {
        case 1: {
            r->accepted = true;
            // The target goes straight into the wizard record, not through the working copy, and
            // so it is stored on OK alone. With nothing chosen in the list the earlier target
            // stays.
            if (r->targets) {
                const int chosen = DlgListChosenIndex(d, 19);
                if (chosen >= 0 && chosen < static_cast<int>(r->targetIds.size()))
                    r->w->cartLegend = r->targetIds[static_cast<std::size_t>(chosen)];
            }
            pwl_win_destroy(d);
            return 1;
        }
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 5:
        case 7: {
            const std::string text = LegendTrimmed(d, id);
            char current[256] = {};
            // The comparison is made on the trimmed text, so blanks typed at either end do not
            // count as a change of the title or subtitle.
            if (id == 5) ThmLegendTitle(t, current, sizeof current);
            if (id == 7) ThmLegendSubtitle(t, current, sizeof current);
            if (text == current) return 1;  // the control shows what the theme has
            if (id == 5)
                ThmSetLegendTitle(t, text.c_str(), 1);
            else
                ThmSetLegendSubtitle(t, text.c_str(), 1);
            return 1;
        }
        case 6:
        case 8:
        case 11:
            if (LegendPickFont(t, id)) LegendFonts(d, t);
            return 1;
        case 9:
            // The bit is flipped in the theme without reading the check box; LegendShowRow then
            // sets the box from the theme.
            t->legendFlags ^= kThmLegendDisplay;
            break;
        case 10:
            // Counts are taken afresh when they are switched on, before LegendShowRow prints the
            // count of the chosen row.
            ThmSetLegendCount(t, ThmLegendCount(t) ? 0 : 1);
            if (ThmLegendCount(t)) ThmRecountEntries(t);
            break;
        case 12: {
            const int chosen = DlgListChosenIndex(d, 12);
            // Choosing the same row again returns early, which keeps LegendShowRow from rewriting
            // the text field for nothing.
            if (chosen < 0 || chosen == r->row) return 1;
            r->row = chosen;
            break;
        }
        case 13: {
            const std::string text = LegendTrimmed(d, 13);
            if (text == LegendRowText(t, r->row)) return 1;
            ThmEntrySetLegendText(t, LegendEntry(t, r->row), text.c_str(), 1);
            // The list row is replaced by deleting it and inserting the new text at the same
            // position, then selected again because the deleted row took its selection with it.
            // The case returns here: a refresh through LegendShowRow would reset the edit field
            // while the user is typing in it.
            if (PwlWindow* list = pwl_ctl_get(d, 12)) {
                pwl_list_delete(list, r->row);
                pwl_list_insert(list, r->row, text.c_str());
                pwl_list_select(list, r->row, 1);
            }
            return 1;
        }
        case 15: {
            const int entry = LegendEntry(t, r->row);
            ThmEntrySetShown(t, entry, ThmEntryShown(t, entry) ? 0 : 1);
            break;
        }
        case 16:
            ShowHelpTopic(1, kLegendDialog);
            return 1;
        case 17:
            // The defaults are computed in the theme first; LegendFill then reloads the titles and
            // the list, and LegendShowRow puts the choice back on the same row.
            ThmRecomputeDefaults(t, 1);
            LegendFill(d, t);
            break;
        case 20:
            // Turning the border on takes the default border from the cartographic legend's
            // preferences. If that default has pattern 1 as well, the pen 1, 2, 0, 0 is used,
            // since otherwise the click would leave the border off.
            if (r->pen.pattern == 1) {
                CartDefaultFrame prefs;
                CartLegendPrefsDefaults(&prefs);
                r->pen = prefs.border.pattern != 1 ? prefs.border : PenStyle{1, 2, 0, 0};
            } else {
                // Turning the border off changes the pattern alone. The rest of the pen is not a
                // memory to rely on, as turning the border on again replaces the whole pen.
                r->pen.pattern = 1;
            }
            LegendBorderSample(d, r);
            return 1;
        case 21: {
            // The picker gets a copy, so cancelling it leaves the run's pen as it was.
            PenStyle pen = r->pen;
            if (StyleDlgPen(&pen, nullptr, 7)) {
                r->pen = pen;
                LegendBorderSample(d, r);
            }
            return 1;
        }
        default:
            return 1;
    }
    LegendShowRow(d, r);
    return 1;
}

std::string LegendLabel(int n) {
    return DlgResItem(kStrThemeLegendDlgLabels, n);
}

}  // namespace

// Returns 1 when OK was pressed and the working copy went back into the wizard's theme. A missing
// record or theme, a failed clone and a cancelled dialog give 0.
Flag16 ThmLegendDialog(ThmWizardRec* w) {
    if (!w || !w->theme) return 0;
    LegendDlgRun run;
    run.w = w;
    run.work = ThmClone(w->theme);
    if (!run.work) return 0;
    // A cartLegend of -1 hides the target list and the border controls together. Any other value
    // offers both.
    run.targets = w->cartLegend != -1;
    run.border = run.targets;
    run.pen = w->framePen;
    const std::string title = LegendLabel(0), titleText = LegendLabel(1), subtitle = LegendLabel(2),
                      display = LegendLabel(3), counts = LegendLabel(4), rowsFont = LegendLabel(5),
                      rows = LegendLabel(6), shown = LegendLabel(7), defaults = LegendLabel(8),
                      target = LegendLabel(9), border = LegendLabel(10);
    // The four numbers of each control are top, left, bottom and right: the title's label spans 8
    // to 18 down and 8 to 80 across. The labels are named strings above so that the pointers taken
    // here stay valid while the dialog runs, and an empty record closes the table.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 286, 380, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 80, titleText.c_str(), 22),
        DialogDef(kPwlCtlEdit, 6, 84, 20, 280, "", 5),
        DialogDef(kPwlCtlBitmapView, 4, 286, 22, 340, "", 6),
        DialogDef(kPwlCtlText, 28, 8, 38, 80, subtitle.c_str(), 23),
        DialogDef(kPwlCtlEdit, 26, 84, 40, 280, "", 7),
        DialogDef(kPwlCtlBitmapView, 24, 286, 42, 340, "", 8),
        DialogDef(kPwlCtlCheckBox, 48, 8, 60, 160, display.c_str(), 9),
        DialogDef(kPwlCtlCheckBox, 48, 170, 60, 280, counts.c_str(), 10),
        DialogDef(kPwlCtlText, 68, 8, 78, 120, rows.c_str(), 24),
        DialogDef(kPwlCtlText, 68, 200, 78, 280, rowsFont.c_str(), 25),
        DialogDef(kPwlCtlBitmapView, 64, 286, 82, 340, "", 11),
        DialogDef(kPwlCtlListBox, 84, 8, 160, 190, "", 12),
        DialogDef(kPwlCtlEdit, 84, 200, 98, 340, "", 13),
        DialogDef(kPwlCtlText, 104, 200, 114, 340, "", 14),
        DialogDef(kPwlCtlCheckBox, 120, 200, 132, 340, shown.c_str(), 15),
        DialogDef(kPwlCtlPushButton, 140, 200, 154, 300, defaults.c_str(), 17),
        DialogDef(kPwlCtlText, 170, 8, 180, 120, target.c_str(), 18),
        DialogDef(kPwlCtlListButton, 168, 124, 240, 280, "", 19),
        DialogDef(kPwlCtlCheckBox, 190, 8, 202, 120, border.c_str(), 20),
        DialogDef(kPwlCtlBitmapView, 186, 124, 206, 170, "", 21),
        DialogDef(kPwlCtlPushButton, 220, 110, 234, 170, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 220, 176, 234, 236, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 220, 242, 234, 302, "Help", 16),
        PwlControlDef{},
    };
    RunNumberedDialog(kLegendDialog, defs, 0x48023, LegendDlgProc, reinterpret_cast<PwlAttrValue>(&run));
    Flag16 changed = 0;
    if (run.accepted) {
        if (ThmCopy(w->theme, run.work)) changed = 1;
        if (run.border) {
            // A border switched off by the check box keeps the old width and colour, so it is
            // brought to the one plain form of no border before it is stored.
            if (run.pen.pattern == 1) run.pen = PenStyle{1, 1, 0, 0};
            w->framePen = run.pen;
        }
        // Set on each OK, whether or not a field was edited or the copy succeeded; the return
        // value is what tells about the copy.
        w->legendChanged = 1;
        DlgSetModeValue(1);
    }
    ThmFreeHandle(&run.work);
    return changed;
}
