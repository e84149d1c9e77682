// The ranges of a ranges theme: the method that computes them, how many, the
// rounding of their bounds, the second column of quantile ranges and, for
// custom ranges, each range's bounds. It works on a copy of the theme: a
// change marks a recalculation, which the first button (Recalc, then OK)
// carries out before the copy goes back into the caller's theme.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/tablefacts.h"
#include "commands/thmwizard.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "core/utils.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "frame/help.h"
#include "frame/strutil.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "themes/thmclass.h"
#include "themes/thmlegend.h"
#include "themes/thmranges.h"
#include "themes/thmstyles.h"

namespace {

// Serves both as the number of the dialog and as the number of its help topic.
constexpr int kRangesDialog = 5090;
// The fewest and the most ranges bound the count list and the check of the chosen number. Position
// 0 of that list stands for kRangesFewest, so positions are found by subtracting it.
constexpr int kRangesFewest = 2;
constexpr int kRangesMost = 16;
// Positions of the method list stand for these methods.
constexpr int kRangesMethodAt[] = {kThmMethodEqualCount, kThmMethodEqualRanges, kThmMethodNaturalBreak,
                                   kThmMethodStdDev,     kThmMethodQuantile,    kThmMethodCustom};

// The state of one run, held on the stack of ThmRangesDialog and handed to the event handler as
// window data. Some choices, such as the method and the rounding, go into the working copy at
// once, while the number of ranges and the quantile column wait here until the recalculation.
struct RangesDialogRun {
    ThemeRec* theme = nullptr;  // the caller's
    ThemeRec* work = nullptr;   // the copy the dialog changes
    // Set only once ThmReplace has succeeded, so it reports a changed theme and not merely a press
    // of OK.
    bool accepted = false;
    std::int32_t asked = 0;  // the number of ranges chosen
    int row = 0;             // the chosen row of the ranges list
    bool pending = false;    // a recalculation is due
    bool typed = false;      // the chosen custom range's bounds were typed
    bool filling = false;    // the list is being filled: its own events are not the user's
    std::string column;      // the second column of quantile ranges
};

// A method that is not in the table shows the first position. This affects the list's display
// alone; the theme keeps its method until another is chosen.
int RangesMethodPosition(int method) {
    for (int i = 0; i < static_cast<int>(std::size(kRangesMethodAt)); ++i)
        if (kRangesMethodAt[i] == method) return i;
    return 0;
}

// Bounds are numbers, or dates when the theme's expression gives dates.
int RangesBoundType(const ThemeRec* t) {
    return ThmExprType(t) == kValDate ? kValDate : kValFloat;
}

// Uses the number of legend digits set for the theme, so the list and the two edit fields show a
// bound in the same form.
std::string RangesBoundText(const ThemeRec* t, const ValueCell* cell) {
    char text[22] = {};
    ValueFormatForLegend(cell, text, sizeof text, ThmLegendDigits(t, kThmRanges), 0);
    return text;
}

// The second column belongs to quantile ranges and the bound fields to custom ranges. Other
// methods show neither group.
void RangesShowParts(PwlWindow* d, const ThemeRec* t) {
    const bool quantile = t->s.method == kThmMethodQuantile, custom = t->s.method == kThmMethodCustom;
    for (int id : {8, 9, 10}) DlgShowControl(d, id, quantile);
    for (int id = 12; id <= 16; ++id) DlgShowControl(d, id, custom);
}

}  // namespace

// Rebuilds the list for the control whose event led here: 0 is the creation of the dialog, 1 a
// finished recalculation, 5 a new method, 11 a chosen row, and 14 or 16 a typed bound. List rows
// start at 0 and ranges at entry 1, so row 2 shows entry 3.
void ThemeRangesListFill(ThemeRec* t, PwlWindow* d, int event, int row, int pending) {
    // The visible controls depend on the method alone, so they are set at creation and when the
    // method changes.
    if (event == 0 || event == 5) RangesShowParts(d, t);
    const ThemeSettings& s = t->s;
    const bool custom = s.method == kThmMethodCustom;
    std::vector<std::string> rows;
    // Computed bounds are out of date while a recalculation is due, so a single line says so in
    // their place. Custom bounds are the user's own and stay listed.
    if (pending && !custom) {
        rows.push_back(LoadResString(kStrThemeRangesPending));
    } else {
        const std::string format = LoadResString(kStrThemeRangesRow);
        for (std::int32_t i = 1; i <= s.n && s.entries; ++i) {
            const ThemeEntry& e = s.entries[i];
            const std::string low = RangesBoundText(t, &e.low), high = RangesBoundText(t, &e.high);
            // The bounds are valid but the counts are not yet, so the row carries just the two
            // bounds, split by a tab for the list's tab stops.
            if (pending) {
                rows.push_back(low + "\t" + high);
                continue;
            }
            // The share is a rounded percentage: 30 records of 200 give 15. A total below 1 gives
            // 0 and avoids dividing by zero.
            const int share = s.rowTotal < 1 ? 0 : RoundToInt(e.count * 100.0 / s.rowTotal);
            const std::string shareText = std::to_string(share), countText = std::to_string(e.count);
            rows.push_back(MessageFill(format.c_str(),
                                       {low.c_str(), high.c_str(), shareText.c_str(), countText.c_str()}));
        }
    }
    CtlComboSetItems(d, 11, rows, 0);
    // The list has just been refilled, so a custom range has to be chosen again. The row is
    // checked against the present number of ranges because entry row + 1 is read next.
    if (custom && row >= 0 && row < s.n) {
        DlgListChoose(d, 11, row);
        // The fields show the chosen range when it is chosen or computed, never
        // over what the user is typing into either of them.
        const ThemeEntry& e = s.entries[row + 1];
        if (event == 0 || event == 1 || event == 5 || event == 11) {
            DlgSetItemText(d, 14, RangesBoundText(t, &e.low).c_str());
            DlgSetItemText(d, 16, RangesBoundText(t, &e.high).c_str());
        }
    }
}

namespace {

// The flag is raised around the fill because setting the list and the bound fields can raise
// control events. Without it those would reach RangesBoundTyped as if the user had typed, and mark
// a recalculation nobody asked for.
void RangesFill(PwlWindow* d, RangesDialogRun* r, int event, bool pending) {
    r->filling = true;
    ThemeRangesListFill(r->work, d, event, r->row, pending ? 1 : 0);
    r->filling = false;
}

// Turns the first button into Recalc and shows the list in its pending form. The event id is
// handed on so that a typed bound does not get its own field rewritten.
void RangesMarkPending(PwlWindow* d, RangesDialogRun* r, int event) {
    r->pending = true;
    DlgSetItemText(d, 1, LoadResString(kStrThemeRangesRecalc));
    RangesFill(d, r, event, true);
}

void RangesPendingDone(PwlWindow* d, RangesDialogRun* r) {
    r->pending = false;
    DlgSetItemText(d, 1, "OK");
    // Passing event 1 makes the bound fields take the computed values as well as the list.
    RangesFill(d, r, 1, false);
}

// The message is shown first and the focus is set afterwards, so the user lands in the field to
// correct with its text selected.
void RangesRefuse(PwlWindow* d, int id, const std::string& text) {
    ShowWarningBox(text.c_str());
    DlgFocusControl(d, id);
    if (PwlWindow* c = pwl_ctl_get(d, id)) pwl_ctl_set_text_sel(c, 0, 32767);
}

// The chosen custom range's two fields as typed; refused with a message when
// either is no value or the range would run backwards.
bool RangesReadBounds(PwlWindow* d, RangesDialogRun* r) {
    ThemeRec* t = r->work;
    // True also means that there was nothing to check. Untyped fields merely repeat the entry's
    // own bounds in rounded form, and storing them again could lose digits.
    if (!r->typed || t->s.method != kThmMethodCustom || r->row < 0 || r->row >= t->s.n) return true;
    const int type = RangesBoundType(t);
    double bound[2] = {0, 0};
    const int ids[2] = {14, 16};
    for (int k = 0; k < 2; ++k) {
        const std::string text = DlgControlText(d, ids[k]);
        ValueCell cell{};
        // A bound has to pass both steps, text to a typed value and that value to a number. The
        // cell is freed in either case, before the result is looked at.
        const bool read =
            DlgTextToTypedValue(text.c_str(), type, &cell) && ValueToDoubleOrDate(&cell, &bound[k]);
        FreeValue(&cell);
        if (!read) {
            RangesRefuse(d, ids[k], MessageFill(LoadResString(kMsgThemeRangeBoundNotNumber), {text.c_str()}));
            return false;
        }
    }
    // Equal bounds pass, so 5 to 5 is a range; 7 to 5 is refused and the focus goes to the lower
    // bound.
    if (bound[0] > bound[1]) {
        const std::string low = DlgControlText(d, 14), high = DlgControlText(d, 16);
        RangesRefuse(d, 14,
                     MessageFill(LoadResString(kMsgThemeRangeBoundsOrder), {low.c_str(), high.c_str()}));
        return false;
    }
    // Clearing the typed mark after storing lets the next call return at once until a field is
    // edited again.
    ThmSetEntryBounds(t, r->row + 1, bound[0], bound[1]);
    r->typed = false;
    return true;
}

// A typed bound taken at once when it reads; the check comes with the button.
void RangesBoundTyped(PwlWindow* d, RangesDialogRun* r, int id) {
    ThemeRec* t = r->work;
    if (t->s.method != kThmMethodCustom || r->row < 0 || r->row >= t->s.n) return;
    ValueCell cell{};
    // A text that cannot be read leaves the entry alone, so half-typed input raises no message
    // here.
    const std::string text = DlgControlText(d, id);
    double x = 0;
    if (DlgTextToTypedValue(text.c_str(), RangesBoundType(t), &cell) && ValueToDoubleOrDate(&cell, &x)) {
        // The setter takes both bounds, so the one not being typed is read back from the entry.
        // With a range of 10 to 20, typing 15 in field 14 stores 15 to 20.
        ThemeEntry& e = t->s.entries[r->row + 1];
        double low = 0, high = 0;
        ValueToDoubleOrDate(&e.low, &low);
        ValueToDoubleOrDate(&e.high, &high);
        ThmSetEntryBounds(t, r->row + 1, id == 14 ? x : low, id == 16 ? x : high);
    }
    FreeValue(&cell);
    // Marked even if the text did not read. That is what makes RangesReadBounds look at the field
    // later and refuse it.
    r->typed = true;
    RangesMarkPending(d, r, id);
}

// Ranges added to custom ranges continue past the last one, each as wide as it.
void RangesExtendCustom(ThemeRec* t, std::int32_t first) {
    // Each new range starts where the one before it ends: after 20 to 30 come 30 to 40 and 40 to
    // 50. If the last range has no width, as with 30 to 30, a width of 1 is used and the next is
    // 30 to 31. Starting at 2 or above guarantees a range before it to continue from.
    for (std::int32_t i = first; i <= t->s.n && i >= 2; ++i) {
        double low = 0, high = 0;
        ThmEntryRange(t, i - 1, &low, &high);
        const double width = high > low ? high - low : 1;
        ThmSetEntryBounds(t, i, high, high + width);
    }
}

// Applies the waiting choices to the copy and computes it anew. The order matters: the entries are
// resized first, custom ranges are extended and sorted next, and the counts come last, when the
// bounds they depend on are settled.
void RangesRecalc(PwlWindow* d, RangesDialogRun* r) {
    ThemeRec* t = r->work;
    const std::int32_t old = t->s.n;
    if (r->asked != old) {
        // A ramp keeps its end: the last range's styles move to the new last range.
        ThemeEntry last{};
        const bool keepEnd = old >= 1 && (t->s.use == 1 || t->s.use == 2);
        // Saved before the resize, because shrinking removes the old last entry.
        if (keepEnd) last.styles = t->s.entries[old].styles, last.flags = t->s.entries[old].flags;
        if (!ThmResizeEntries(t, r->asked)) {
            RangesPendingDone(d, r);
            return;
        }
        // When ranges are added, just the new entries from old + 1 on are given styles here; the
        // existing ones keep theirs.
        if (t->s.n > old) {
            ThmEntriesSpread(t, old + 1);
            if (ThmGetVariedStyles(t) == 1)
                for (std::int32_t i = old + 1; i <= t->s.n; ++i) ThmEntryFillStylesAt(t, i);
        } else if (keepEnd) {
            // Going from 8 ranges to 5, entry 5 receives the styles and flags that entry 8 had,
            // and the ramp is then spread again between entry 1 and entry 5.
            t->s.entries[t->s.n].styles = last.styles;
            t->s.entries[t->s.n].flags = last.flags;
            ThmRampEntryStyles(t);
        }
        // After shrinking, old + 1 lies beyond the last range and the loop in RangesExtendCustom
        // does nothing.
        if (t->s.method == kThmMethodCustom) RangesExtendCustom(t, old + 1);
    }
    // The column picked in the list has waited in the run until now. An empty one leaves the
    // theme's second expression as it is.
    if (t->s.method == kThmMethodQuantile && !r->column.empty()) ThmSetSecondaryExpr(t, r->column.c_str());
    // Custom bounds can be typed in any order across the ranges, so the entries are sorted before
    // records are assigned to them.
    if (t->s.method == kThmMethodCustom) ThmSortEntries(t);
    // A theme made with its bounds listed has not read its values yet.
    if (t->s.method != kThmMethodCustom && !t->s.valueMin.type && t->s.table)
        ThmIndexMinMax(&t->s, t->s.table, ThmExprAt(t, 0));
    // The counts are wanted for the list's shares whatever the legend shows.
    const std::uint32_t flags = t->legendFlags;
    // The count flag is switched on for the recalculation alone. The saved flags are put back
    // afterwards, so the legend's own setting does not change.
    t->legendFlags |= kThmLegendCount;
    ThmRecalcAll(t);
    t->legendFlags = flags;
    // The chosen row may have gone with the removed ranges: with row 9 chosen and 4 ranges left it
    // becomes row 3. This has to happen before RangesPendingDone refills the list.
    if (r->row >= t->s.n) r->row = t->s.n - 1;
    RangesPendingDone(d, r);
}

}  // namespace

// Handles the events of the dialog. Changes of the method, number, rounding, column or bounds mark
// a recalculation, and while one is due the first button computes instead of closing.
std::int32_t ThemeRangesDialogProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<RangesDialogRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        DlgSetTabStops(d, 11, kStrThemeRangesTabStops);
        std::vector<std::string> methods;
        for (int i = 0; i < static_cast<int>(std::size(kRangesMethodAt)); ++i)
            methods.push_back(DlgResItem(kStrThemeRangesMethods, i));
        CtlComboSetItems(d, 5, methods, 0);
        DlgListChoose(d, 5, RangesMethodPosition(t->s.method));
        TableRec* table = ThmGetTable(t);
        DlgFillColumnListByType(d, 10, &table, table ? 1 : 0, 1, 0);
        char second[257] = {};
        // If the theme has no second expression, or its text is not among the listed columns, the
        // first column is chosen. The run then takes its column from the list itself, so later
        // comparisons are made against what is shown.
        if (!ThmGetSecondaryExprText(t, second, sizeof second) || !DlgSelectListText(d, 10, second))
            DlgListChoose(d, 10, 0);
        r->column = DlgListChosenText(d, 10);
        const double step = ThmRoundStep(t);
        // A step of 0 is shown as the word for none, and the handler of this field reads the same
        // word back as 0.
        if (step == 0)
            DlgSetItemText(d, 7, LoadResString(kStrPickerNone));
        else
            DlgSetDouble(d, 7, step);
        std::vector<std::string> counts;
        for (int i = kRangesFewest; i <= kRangesMost; ++i) counts.push_back(std::to_string(i));
        CtlComboSetItems(d, 6, counts, 0);
        // The list can show just 2 to 16, so a theme with 20 ranges shows 16. The number asked for
        // is still set to the theme's own number below, and so opening the dialog does not resize
        // anything by itself.
        const std::int32_t n = t->s.n < kRangesFewest ? kRangesFewest
                               : t->s.n > kRangesMost ? kRangesMost
                                                      : t->s.n;
        // Position 0 stands for 2 ranges, so 5 ranges choose position 3.
        DlgListChoose(d, 6, n - kRangesFewest);
        r->pending = false;
        r->asked = t->s.n;
        r->row = 0;
        RangesFill(d, r, 0, false);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    // Events that arrive while RangesFill is at work come from the fill and are dropped.
    if (e->kind != kPwlEvControl || r->filling) return 1;
    const int id = e->control.id;
    switch (id) {
        case 1:
            if (r->pending) {
                // Refused bounds leave the recalculation due, so the button stays Recalc and the
                // next press checks them again. After a successful one the dialog stays open with
                // the new ranges listed.
                if (RangesReadBounds(d, r)) RangesRecalc(d, r);
                return 1;
            }
            // Here nothing is due, so the copy is complete and can go into the caller's theme.
            if (ThmReplace(r->theme, t)) {
                r->accepted = true;
                DlgSetModeValue(1);
            }
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 5: {
            const int at = DlgListChosenIndex(d, 5);
            if (at < 0 || at >= static_cast<int>(std::size(kRangesMethodAt))) return 1;
            const int method = kRangesMethodAt[at];
            // Choosing the present method again is no change and leaves the computed ranges
            // standing.
            if (method != t->s.method) {
                ThmSetRangeMethod(t, method);
                RangesMarkPending(d, r, 5);
            }
            return 1;
        }
        case 6: {
            std::int32_t asked = 0;
            const std::string text = DlgListChosenText(d, 6);
            if (!StrToIntEx(text.c_str(), &asked, 0) || asked < kRangesFewest || asked > kRangesMost)
                return 1;
            // The number is recorded even when a recalculation is already due, since RangesRecalc
            // compares it with the theme's own number. With 5 ranges, choosing 8 and then 5 again
            // still recalculates but resizes nothing.
            r->asked = asked;
            if (asked != t->s.n && !r->pending) RangesMarkPending(d, r, 6);
            return 1;
        }
        case 7: {
            const std::string text = DlgControlText(d, 7);
            double step = 0;
            // Text that is no number, such as a half-typed one, is ignored without a message and
            // the last valid step stays in force; a negative step is ignored in the same way.
            if (text != LoadResString(kStrPickerNone) && !DlgGetDouble(d, 7, &step)) return 1;
            if (step < 0) return 1;
            if (step != ThmRoundStep(t)) {
                ThmSetRoundStep(t, step);
                RangesMarkPending(d, r, 7);
            }
            return 1;
        }
        case 10: {
            if (t->s.method != kThmMethodQuantile) return 1;
            // The name is cut to 256 characters, the length the buffer at creation can hold.
            const std::string column = DlgListChosenText(d, 10).substr(0, 256);
            if (column != r->column) {
                r->column = column;
                RangesMarkPending(d, r, 10);
            }
            return 1;
        }
        case 11: {
            const int row = DlgListChosenIndex(d, 11);
            // Besides the range check, this passes over the event when the chosen row has not
            // changed, so the bound fields are not refilled.
            if (row >= 0 && row < t->s.n && row != r->row) {
                // Bounds typed for the range left behind are checked first.
                if (!RangesReadBounds(d, r)) {
                    // The list has already moved to the new row, so the refused range is chosen
                    // again to match the fields still on screen.
                    DlgListChoose(d, 11, r->row);
                    return 1;
                }
                // Must come after the check above, because RangesReadBounds stores the typed
                // bounds into the entry that r->row names.
                r->row = row;
                RangesFill(d, r, 11, r->pending);
            }
            return 1;
        }
        case 14:
        case 16:
            RangesBoundTyped(d, r, id);
            return 1;
        case 17:
            ShowHelpTopic(1, kRangesDialog);
            return 1;
        default:
            return 1;
    }
}

// Takes ranges themes only. Returns 1 when the caller's theme was replaced, and 0 on Cancel, for
// another kind of theme or when the copy cannot be made.
Flag16 ThmRangesDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmRanges) return 0;
    RangesDialogRun run;
    run.theme = theme;
    run.work = ThmClone(theme);
    if (!run.work) return 0;
    auto label = [](int n) { return DlgResItem(kStrThemeRangesLabels, n); };
    const std::string title = label(0), method = label(1), count = label(2), round = label(3),
                      quantile = label(4), column = label(5), from = label(6), to = label(7),
                      ranges = label(8), chosen = label(9);
    // Each control gives top, left, bottom and right. Ids 8 to 10 are the quantile group and 12 to
    // 16 the custom group that RangesShowParts switches, so those numbers have to stay together.
    const PwlControlDef defs[] = {
        DialogDef(kPwlTypeModal, 40, 40, 290, 340, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 90, method.c_str(), 20),
        DialogDef(kPwlCtlListButton, 8, 94, 120, 230, "", 5),
        DialogDef(kPwlCtlText, 28, 8, 38, 90, count.c_str(), 21),
        DialogDef(kPwlCtlListButton, 26, 94, 140, 150, "", 6),
        DialogDef(kPwlCtlText, 46, 8, 56, 90, round.c_str(), 22),
        DialogDef(kPwlCtlEdit, 44, 94, 58, 170, "", 7),
        DialogDef(kPwlCtlText, 64, 8, 74, 90, quantile.c_str(), 8),
        DialogDef(kPwlCtlText, 64, 94, 74, 140, column.c_str(), 9),
        DialogDef(kPwlCtlListButton, 62, 144, 160, 280, "", 10),
        DialogDef(kPwlCtlText, 82, 8, 92, 120, ranges.c_str(), 23),
        DialogDef(kPwlCtlListBox, 94, 8, 194, 280, "", 11),
        DialogDef(kPwlCtlText, 202, 8, 212, 100, chosen.c_str(), 12),
        DialogDef(kPwlCtlText, 202, 104, 212, 136, from.c_str(), 13),
        DialogDef(kPwlCtlEdit, 200, 138, 214, 200, "", 14),
        DialogDef(kPwlCtlText, 202, 206, 212, 226, to.c_str(), 15),
        DialogDef(kPwlCtlEdit, 200, 228, 214, 280, "", 16),
        DialogDef(kPwlCtlPushButton, 224, 88, 238, 148, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 224, 154, 238, 214, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 224, 220, 238, 280, "Help", 17),
        PwlControlDef{},
    };
    RunNumberedDialog(kRangesDialog, defs, 0x48023, ThemeRangesDialogProc,
                      reinterpret_cast<PwlAttrValue>(&run));
    // The working copy is released whether or not it was accepted, since the run made it and
    // nothing else frees it.
    ThmFreeHandle(&run.work);
    return run.accepted ? 1 : 0;
}
