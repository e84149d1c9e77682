// The styles dialogs of pie and bar chart themes: the series' brushes, the
// chart's size and how it grows with the values, where it stands around its
// object, its border pen, and the pie's angle, half and direction or the
// bars' width, stacking and frame. Both work on a copy of the theme.
#include <string>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/pickers.h"
#include "commands/thmwizard.h"
#include "coordsys/units.h"
#include "core/messages.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "dialogs/stylesample.h"
#include "frame/help.h"
#include "geometry/mapobject.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "themes/thmranges.h"

// Index counts the nine places row by row, three to a row. Code 1 comes first in each row and
// column, then 3, then 2, so index 5 (row 1, column 2) gives horizontal 2 and vertical 3.
// ThmChartPositionIndex is the inverse.
void ThmChartPositionCodes(int index, int* horizontal, int* vertical) {
    static constexpr int kCodes[9][2] = {{1, 1}, {3, 1}, {2, 1}, {1, 3}, {3, 3},
                                         {2, 3}, {1, 2}, {3, 2}, {2, 2}};
    // An index outside 0 to 8 leaves both outputs as they were, so callers fill them with the
    // present position first.
    if (index < 0 || index > 8) return;
    *horizontal = kCodes[index][0];
    *vertical = kCodes[index][1];
}

// Turns the two codes back into the button index: horizontal 2 and vertical 3 become 2 + 3 * 1 =
// 5. A code other than 2 or 3 counts as 1, which keeps the result within 0 to 8 whatever the theme
// holds.
int ThmChartPositionIndex(int horizontal, int vertical) {
    auto step = [](int code) { return code == 3 ? 1 : code == 2 ? 2 : 0; };
    return step(horizontal) + 3 * step(vertical);
}

std::vector<int> ThmExprListFill(int id, PwlWindow* dialog, const ThemeSettings* s) {
    std::vector<int> slots;
    std::vector<std::string> names;
    for (int i = 0; i < s->exprCount; ++i) {
        char text[257] = {};
        int type = 0;
        // An expression whose text can't be had gets no line, and neither does one of a type not
        // accepted below.
        if (!ThmGetExprText(s, i, text, sizeof text, &type)) continue;
        if (type != 2 && type != 3 && type != 4 && type != 8) continue;
        slots.push_back(i);
        names.push_back(text);
    }
    CtlComboSetItems(dialog, id, names, 0);
    DlgListChoose(dialog, id, 0);
    return slots;
}

// Copies each series' brush into the theme's entries, which lie one place further on: slot 0 goes
// to entry 1, and entry 0 is not touched. Both counts bound the loop, so with four expressions and
// n = 3 only slots 0 to 2 are copied.
void ThmSeriesBrushesToEntries(ThemeSettings* s) {
    if (!s->entries || !s->slots) return;
    for (int i = 0; i < s->exprCount && i + 1 <= s->n; ++i)
        s->entries[i + 1].styles.brush = s->slots[i].brush;
}

namespace {

// Each number serves twice, as the dialog's number and as its help topic.
constexpr int kPieDialog = 6590, kBarDialog = 6060;
// The pictures of where a pie or a bar chart stands, nine each.
constexpr int kPiePositionPictures = 920, kBarPositionPictures = 930;

// Whether each dialog's extra section is shown, kept from one run to the next.
bool gPieExtraShown = false;
bool gBarExtraShown = false;

// The state of one dialog run. It lives on the stack of ChartRunDialog, which also owns and frees
// the working copy; the dialog procedure reaches it through the window's data. The pie dialog uses
// graduated, the bar dialog barState.
struct ChartStyleRun {
    ThemeRec* work = nullptr;
    std::vector<int> slots;  // the list's lines as expression slots
    // Button index from 0 to 8, turned into position codes only when the dialog is accepted.
    int position = 0;
    int function = 0;  // 0 square root, 1 constant, 2 logarithm
    bool graduated = false;
    // 1 is normalized bars side by side, 2 graduated side by side, 3 neither graduated nor
    // normalized, 4 graduated and stacked. BarTakeValues turns these into size modes 2, 1, 0 and
    // 1.
    int barState = 3;
    bool accepted = false;
};

// Gives the expression slot of the chosen line, or -1 when no line is chosen or the line has no
// slot. Callers have to test for -1 before indexing the slots.
int ChartSeries(PwlWindow* d, const ChartStyleRun* r) {
    const int line = DlgListChosenIndex(d, 5);
    return line >= 0 && line < static_cast<int>(r->slots.size()) ? r->slots[static_cast<std::size_t>(line)]
                                                                 : -1;
}

}  // namespace

// The control number decides what is drawn: 7 the brush of the given series, 18 or 28 the chart's
// border pen, 32 the brush of the bar frame. The series matters for 7 alone, so the other calls
// pass -1.
void ThmSeriesSample(const ThemeSettings* s, int series, int id, PwlWindow* dialog) {
    StyleDlgRec rec;
    StyleDlgRecInit(&rec);
    BitmapRec* picture = nullptr;
    if (id == 7) {
        // Without a valid series the control keeps the picture it had.
        if (series < 0 || series >= s->exprCount) return;
        rec.brush = s->slots[series].brush;
        rec.borderPen = CurrentStyles.borderPen;
        picture = StyleSampleBrush(dialog, id, &rec);
    } else if (id == 18 || id == 28) {
        picture = StyleSamplePen(dialog, id, &s->chartBorderPen);
    } else if (id == 32) {
        rec.brush = s->barFrameBrush;
        picture = StyleSampleBrush(dialog, id, &rec);
    }
    PicCtlPut(dialog, id, picture);
}

namespace {

// The nine position buttons: the one of the chart's place pressed.
void ChartPressPosition(PwlWindow* d, int first, int pressed) {
    // All nine buttons are set on each call, which releases the one pressed before. With first =
    // 17 and pressed = 4, button 21 goes down and the others come up.
    for (int i = 0; i < 9; ++i) PicCtlSetState(d, first + i, i == pressed ? 1 : 0);
}

// Converts a length in inches to the theme's size unit, so that limits can be written in inches;
// with centimetres, 10 inches become 25.4.
double ChartInches(const ThemeSettings* s, double inches) {
    double out = inches;
    UnitsConvert(&out, s->sizeUnit, inches, kUnitInch);
    return out;
}

// The field is read in the theme's size unit and must lie between 0.1 inch and maxInches, both
// converted to that unit. The result can therefore be stored in the theme without another
// conversion.
bool ChartReadSize(PwlWindow* d, int id, const ThemeSettings* s, double maxInches, double* out) {
    return DlgGetDoubleInRange(d, id, out, ChartInches(s, 0.1), ChartInches(s, maxInches)) != 0;
}

// The extra section shown or hidden, the dialog grown or shrunk to it; its
// label, numbered past the help button, goes with it.
void ChartShowExtra(PwlWindow* d, int first, int last, int button, int label, bool shown) {
    DlgToggleExpanded(d, first, last, button, shown ? 1 : 0, 0);
    // The range above can't be stretched to take in the label, because the help button's number
    // lies between them. In the pie dialog the range ends at 32, help is 33 and the label 34.
    DlgShowControl(d, label, shown);
}

// Sets up what both dialogs share when they open. The differing control and picture numbers come
// in as arguments.
void ChartCreateCommon(PwlWindow* d, ChartStyleRun* r, int firstPosition, int firstPicture, int unitId) {
    ThemeSettings& s = r->work->s;
    // The slots must be in place before the sample is drawn, since ChartSeries looks the chosen
    // line up in them.
    r->slots = ThmExprListFill(5, d, &s);
    ThmSeriesSample(&s, ChartSeries(d, r), 7, d);
    int h = 0, v = 0;
    ThmChartPosition(r->work, &h, &v);
    r->position = ThmChartPositionIndex(h, v);
    DlgAttachBitmaps(d, firstPosition, firstPicture, 9);
    ChartPressPosition(d, firstPosition, r->position);
    DlgSetItemText(d, unitId, UnitShortNameText(s.sizeUnit).substr(0, 16).c_str());
    // A size function that is neither constant nor logarithm shows as square root, choice 0.
    // ChartFunctionCode is the way back.
    r->function = s.sizeFunction == kThmSizeConst ? 1 : s.sizeFunction == kThmSizeLog ? 2 : 0;
}

// The series list and its brush, the same in both dialogs; 1 when the event was one of them.
bool ChartSeriesEvent(PwlWindow* d, ChartStyleRun* r, int id, bool doubleClick) {
    ThemeSettings& s = r->work->s;
    if (id == 5) {
        ThmSeriesSample(&s, ChartSeries(d, r), 7, d);
        if (!doubleClick) return true;
        // A double click on a series goes on as if its brush picture had been clicked, after the
        // sample has been brought up to date.
        id = 7;
    }
    if (id != 7) return false;
    const int series = ChartSeries(d, r);
    // The event still counts as handled, so the caller's switch doesn't see it.
    if (series < 0) return true;
    // The brush is edited in a local copy, and the slot changes only when the brush dialog reports
    // success.
    BrushStyle b = s.slots[series].brush;
    if (StyleDlgBrush(&b, nullptr, 56)) {
        s.slots[series].brush = b;
        ThmSeriesSample(&s, series, 7, d);
    }
    return true;
}

// Choice 0, and any value besides 1 and 2, means square root.
std::uint8_t ChartFunctionCode(int choice) {
    return choice == 1 ? kThmSizeConst : choice == 2 ? kThmSizeLog : kThmSizeSqrt;
}

// ---- pie charts ----

void PieAfterEvent(PwlWindow* d, ChartStyleRun* r) {
    // Brings the controls in line with the run and the working copy after each handled event. The
    // check boxes only display this state; it is flipped in PieStyleProc and never read back from
    // them.
    const ThemeRec* t = r->work;
    DlgSetChecked(d, 8, r->graduated);
    DlgEnableControl(d, 14, r->graduated);
    // The controls of the extra section are enabled or disabled only while it is shown. Opening
    // the section leads back here, so they are right as soon as they appear.
    if (gPieExtraShown) {
        for (int id = 29; id <= 31; ++id) DlgEnableControl(d, id, r->graduated);
        // The start angle can be edited only for a full pie.
        DlgEnableControl(d, 26, !ThmPieHalf(t));
    }
    DlgCheckRadio(d, 29 + r->function, 29, 31);
    DlgSetChecked(d, 9, ThmPieHalf(t) != 0);
    DlgSetChecked(d, 27, ThmPieClockwise(t) != 0);
}

// Reads and checks the fields first and writes to the working copy afterwards. A rejected field
// returns false with the copy unchanged, and the dialog stays open.
bool PieTakeValues(PwlWindow* d, ChartStyleRun* r) {
    ThemeRec* t = r->work;
    double size = 0;
    if (!ChartReadSize(d, 10, &t->s, 10.0, &size)) return false;
    double value = t->s.sizeValue;
    // The value field counts only for graduated pies. Otherwise its text is not looked at and the
    // theme keeps its old value.
    if (r->graduated && !DlgGetPositiveDouble(d, 14, &value)) return false;
    int angle = 0;
    if (!DlgGetIntInRange(d, 26, &angle, 0, 360)) return false;
    t->s.chartMaxSize = size;
    if (r->graduated) {
        t->s.sizeValue = value;
        ThmSetChartSizeMode(t, 1, ChartFunctionCode(r->function));
    } else {
        // Without graduation the stored size function is passed back, so a radio button chosen
        // meanwhile has no effect.
        ThmSetChartSizeMode(t, 0, t->s.sizeFunction);
    }
    ThmSetPieAngle(t, angle);
    int h = 0, v = 0;
    // The present position is fetched first because ThmChartPositionCodes writes nothing for an
    // index outside its table.
    ThmChartPosition(t, &h, &v);
    ThmChartPositionCodes(r->position, &h, &v);
    ThmSetChartPosition(t, h, v);
    return true;
}

// Handles the pie dialog's events. Changes go to the run or the working copy, then PieAfterEvent
// refreshes the controls. Only OK sets accepted; closing or cancelling destroys the window and
// leaves it false, which makes ChartRunDialog drop the copy.
std::int32_t PieStyleProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<ChartStyleRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        ChartCreateCommon(d, r, 17, kPiePositionPictures, 11);
        ThmSeriesSample(&t->s, -1, 28, d);
        // Size mode 1 is the graduated one; other modes open with the box unchecked.
        r->graduated = ThmChartSizeMode(t, nullptr) == 1;
        DlgSetDouble(d, 10, t->s.chartMaxSize);
        DlgSetDouble(d, 14, t->s.sizeValue);
        DlgSetInt(d, 26, t->s.pieAngle);
        // The section is shown or hidden before the refresh that follows, which then sets the
        // state of its controls.
        ChartShowExtra(d, 16, 32, 15, 34, gPieExtraShown);
        PieAfterEvent(d, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (ChartSeriesEvent(d, r, id, e->control.a != 0)) {
        PieAfterEvent(d, r);
        return 1;
    }
    switch (id) {
        case 1:
            // A rejected field leaves the switch for the refresh below, and the dialog stays open
            // for a correction.
            if (!PieTakeValues(d, r)) break;
            r->accepted = true;
            pwl_win_destroy(d);
            // Returns at once, since the refresh after the switch would work on a window that has
            // been destroyed.
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 8:
            r->graduated = !r->graduated;
            break;
        case 9:
            ThmSetPieHalf(t, ThmPieHalf(t) ? 0 : 1);
            break;
        case 15:
            gPieExtraShown = !gPieExtraShown;
            ChartShowExtra(d, 16, 32, 15, 34, gPieExtraShown);
            break;
        case 27:
            ThmSetPieClockwise(t, ThmPieClockwise(t) ? 0 : 1);
            break;
        case 28: {
            // The pen is edited in a local copy, so a cancelled pen dialog changes nothing.
            PenStyle pen = t->s.chartBorderPen;
            if (StyleDlgPenForRegion(&pen)) {
                t->s.chartBorderPen = pen;
                ThmSeriesSample(&t->s, -1, 28, d);
            }
            break;
        }
        case 29:
        case 30:
        case 31:
            // The buttons follow the order of the choices: 29 gives 0 for square root, 30 gives 1
            // for constant, 31 gives 2 for logarithm.
            r->function = id - 29;
            break;
        case 33:
            ShowHelpTopic(1, kPieDialog);
            break;
        default:
            // Buttons 17 to 25 are the nine places, so 22 gives position 5.
            if (id >= 17 && id <= 25) {
                r->position = id - 17;
                ChartPressPosition(d, 17, r->position);
            }
            break;
    }
    PieAfterEvent(d, r);
    return 1;
}

// ---- bar charts ----

void BarRecomputeSizeValue(PwlWindow* d, ThemeRec* t) {
    // Sets the size value from the top of the theme's value range, rounded, and shows it in place
    // of what was typed. When no range can be had, both the value and the field stay as they are.
    double low = 0, high = 0;
    if (!ThmValueRange(t, 1, &low, &high)) return;
    t->s.sizeValue = RoundToDigits(high, 2, 0);
    DlgSetDouble(d, 14, t->s.sizeValue);
}

void BarAfterEvent(PwlWindow* d, ChartStyleRun* r) {
    // Redraws the bar dialog's state after an event. Stacked bars offer the graduated box and bars
    // side by side the normalized one, so one of the two is always disabled. State 2 shows with
    // neither ticked, yet it is graduated and keeps the value field enabled.
    const bool stacked = ThmBarsStacked(r->work) != 0;
    DlgCheckRadio(d, 19 + r->function, 19, 21);
    DlgCheckRadio(d, stacked ? 8 : 9, 8, 9);
    DlgSetChecked(d, 10, r->barState == 4);
    DlgSetChecked(d, 11, r->barState == 1);
    DlgEnableControl(d, 10, stacked);
    DlgEnableControl(d, 11, !stacked);
    const bool graduated = r->barState == 2 || r->barState == 4;
    DlgEnableControl(d, 14, graduated);
    if (gBarExtraShown)
        for (int id = 19; id <= 21; ++id) DlgEnableControl(d, id, graduated);
}

// Like PieTakeValues, it checks the fields before it writes any, so a rejected one leaves the
// sizes and mode of the copy alone.
bool BarTakeValues(PwlWindow* d, ChartStyleRun* r) {
    ThemeRec* t = r->work;
    // State 1 becomes mode 2, state 3 mode 0, and states 2 and 4 both mode 1. Stacking is not lost
    // by this, because the theme keeps it in a flag of its own.
    const int mode = r->barState == 1 ? 2 : r->barState == 3 ? 0 : 1;
    double size = 0, width = 0;
    if (!ChartReadSize(d, 12, &t->s, 10.0, &size)) return false;
    // The bar width has a lower ceiling than the chart size, 4 inches instead of 10.
    if (!ChartReadSize(d, 15, &t->s, 4.0, &width)) return false;
    double value = t->s.sizeValue;
    if (mode == 1 && !DlgGetPositiveDouble(d, 14, &value)) return false;
    t->s.chartMaxSize = size;
    t->s.barWidth = width;
    if (mode == 1) t->s.sizeValue = value;
    // Outside mode 1 the theme's size function is kept and the radio choice dropped.
    ThmSetChartSizeMode(t, mode, mode == 1 ? ChartFunctionCode(r->function) : t->s.sizeFunction);
    int h = 0, v = 0;
    ThmChartPosition(t, &h, &v);
    ThmChartPositionCodes(r->position, &h, &v);
    ThmSetChartPosition(t, h, v);
    // The frame has no check box: it is on unless its brush has pattern 1.
    ThmSetBarFrame(t, &t->s.barFrameBrush, t->s.barFrameBrush.pattern != 1);
    return true;
}

// Handles the bar dialog's events in the manner of PieStyleProc. The stacking flag is changed in
// the working copy at once, while size mode, size function and position wait in the run for
// BarTakeValues.
std::int32_t BarStyleProc(PwlWindow* d, PwlEvent* e) {
    auto* r = reinterpret_cast<ChartStyleRun*>(pwl_win_get_data(d));
    if (!r) return 1;
    ThemeRec* t = r->work;
    if (e->kind == kPwlEvCreate) {
        ChartCreateCommon(d, r, 23, kBarPositionPictures, 13);
        DlgSetItemText(d, 16, UnitShortNameText(t->s.sizeUnit).substr(0, 16).c_str());
        ThmSeriesSample(&t->s, -1, 18, d);
        ThmSeriesSample(&t->s, -1, 32, d);
        const int mode = ThmChartSizeMode(t, nullptr);
        // The reverse of the mapping in BarTakeValues. Mode 1 stands for two states, and the
        // stacking flag tells them apart: 4 when stacked, 2 when side by side.
        r->barState = mode == 0 ? 3 : mode == 1 ? (ThmBarsStacked(t) ? 4 : 2) : 1;
        DlgSetDouble(d, 12, t->s.chartMaxSize);
        DlgSetDouble(d, 14, t->s.sizeValue);
        DlgSetDouble(d, 15, t->s.barWidth);
        ChartShowExtra(d, 18, 33, 17, 35, gBarExtraShown);
        BarAfterEvent(d, r);
        return 1;
    }
    if (e->kind == kPwlEvClose) {
        pwl_win_destroy(d);
        return 1;
    }
    if (e->kind != kPwlEvControl) return 1;
    const int id = e->control.id;
    if (ChartSeriesEvent(d, r, id, e->control.a != 0)) {
        BarAfterEvent(d, r);
        return 1;
    }
    switch (id) {
        case 1:
            if (!BarTakeValues(d, r)) break;
            r->accepted = true;
            pwl_win_destroy(d);
            return 1;
        case 2:
            pwl_win_destroy(d);
            return 1;
        case 8:
            // Only a real change of layout counts. Clicking the button already chosen must not
            // recompute the value and overwrite what the user typed.
            if (!ThmBarsStacked(t)) {
                // The flag is set before the recomputation, so that the value range is taken from
                // the theme in its new layout.
                ThmSetBarsStacked(t, 1);
                if (r->barState == 1) r->barState = 3;
                if (r->barState == 2) {
                    r->barState = 4;
                    BarRecomputeSizeValue(d, t);
                }
            }
            break;
        case 9:
            if (ThmBarsStacked(t)) {
                ThmSetBarsStacked(t, 0);
                // Recomputed whatever the state. State 3 turns into 1, which doesn't use the
                // value, but unticking the normalized box later leads to state 2 without another
                // recomputation.
                BarRecomputeSizeValue(d, t);
                if (r->barState == 3) r->barState = 1;
                if (r->barState == 4) r->barState = 2;
            }
            break;
        case 10:
            // The box switches stacked bars between 3 and 4. Turning graduation on recomputes the
            // value, turning it off leaves the value alone.
            if (r->barState == 4) {
                r->barState = 3;
            } else if (r->barState == 3) {
                r->barState = 4;
                BarRecomputeSizeValue(d, t);
            }
            break;
        case 11:
            // Subtracting from 3 swaps the two states: 1 becomes 2 and 2 becomes 1. State 3 is
            // excluded, as it would give 0, which is not a state.
            if (r->barState == 1 || r->barState == 2) r->barState = 3 - r->barState;
            break;
        case 17:
            gBarExtraShown = !gBarExtraShown;
            ChartShowExtra(d, 18, 33, 17, 35, gBarExtraShown);
            break;
        case 18: {
            PenStyle pen = t->s.chartBorderPen;
            if (StyleDlgPen(&pen, nullptr, 7)) {
                t->s.chartBorderPen = pen;
                ThmSeriesSample(&t->s, -1, 18, d);
            }
            break;
        }
        case 19:
        case 20:
        case 21:
            r->function = id - 19;
            break;
        case 32: {
            BrushStyle b = t->s.barFrameBrush;
            if (StyleDlgBrush(&b, nullptr, 56)) {
                t->s.barFrameBrush = b;
                ThmSeriesSample(&t->s, -1, 32, d);
            }
            break;
        }
        case 34:
            ShowHelpTopic(1, kBarDialog);
            break;
        default:
            // Buttons 23 to 31 are the nine places, so 28 gives position 5.
            if (id >= 23 && id <= 31) {
                r->position = id - 23;
                ChartPressPosition(d, 23, r->position);
            }
            break;
    }
    BarAfterEvent(d, r);
    return 1;
}

// Both dialogs draw their labels from one resource list; item 0 is the pie title and item 1 the
// bar title.
std::string ChartLabel(int n) {
    return DlgResItem(kStrThemeChartStylesLabels, n);
}

// Runs either dialog on a clone, so the theme itself changes only after OK. Returns 1 when the
// settings were copied back, and 0 on cancel or when the clone or the copy fails.
Flag16 ChartRunDialog(ThemeRec* theme, int number, const std::vector<PwlControlDef>& defs,
                      std::int32_t (*proc)(PwlWindow*, PwlEvent*)) {
    ChartStyleRun run;
    run.work = ThmClone(theme);
    if (!run.work) return 0;
    RunNumberedDialog(number, defs.data(), 0x48023, proc, reinterpret_cast<PwlAttrValue>(&run));
    Flag16 changed = 0;
    if (run.accepted) {
        if (ThmSettingsCopy(&theme->s, &run.work->s)) {
            // The dialogs edit the brushes in the slots, so the theme's entries have to be given
            // them as well.
            ThmSeriesBrushesToEntries(&theme->s);
            changed = 1;
        }
        DlgSetModeValue(1);
    }
    // The clone is freed after OK and cancel alike.
    ThmFreeHandle(&run.work);
    return changed;
}

}  // namespace

// Returns 0 without opening anything when there is no theme or it isn't a pie theme.
Flag16 ThmPieStyleDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmPies) return 0;
    // The labels are held in named strings so that the c_str pointers in the definitions stay
    // valid until the dialog has run.
    const std::string title = ChartLabel(0), series = ChartLabel(2), graduated = ChartLabel(3),
                      half = ChartLabel(4), maxSize = ChartLabel(5), atValue = ChartLabel(6),
                      more = ChartLabel(7), angle = ChartLabel(8), clockwise = ChartLabel(9),
                      border = ChartLabel(10), sqrtText = ChartLabel(11), constant = ChartLabel(12),
                      logText = ChartLabel(13), position = ChartLabel(14);
    // The four numbers of each control are top, left, bottom and right. The last one is the number
    // PieStyleProc handles it by, so the two must be changed together.
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 300, 360, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 150, series.c_str(), 40),
        DialogDef(kPwlCtlListBox, 20, 8, 90, 150, "", 5),
        DialogDef(kPwlCtlBitmapView, 20, 160, 50, 200, "", 7),
        DialogDef(kPwlCtlCheckBox, 96, 8, 108, 150, graduated.c_str(), 8),
        DialogDef(kPwlCtlCheckBox, 110, 8, 122, 150, half.c_str(), 9),
        DialogDef(kPwlCtlText, 128, 8, 138, 100, maxSize.c_str(), 41),
        DialogDef(kPwlCtlEdit, 126, 104, 140, 160, "", 10),
        DialogDef(kPwlCtlText, 128, 164, 138, 220, "", 11),
        DialogDef(kPwlCtlText, 146, 8, 156, 100, atValue.c_str(), 42),
        DialogDef(kPwlCtlEdit, 144, 104, 158, 160, "", 14),
        DialogDef(kPwlCtlPushButton, 164, 8, 178, 100, more.c_str(), 15),
        DialogDef(kPwlCtlPushButton, 164, 110, 178, 160, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 164, 166, 178, 226, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 164, 232, 178, 292, "Help", 33),
        DialogDef(kPwlCtlText, 186, 8, 196, 120, position.c_str(), 16),
    };
    // Lays the nine place buttons out in a 3 by 3 grid in index order. Button 5 is in row 1,
    // column 2: top 198 + 18 = 216, left 8 + 44 = 52, number 22.
    for (int i = 0; i < 9; ++i)
        defs.push_back(DialogDef(kPwlCtlBitmapView, 198 + (i / 3) * 18, 8 + (i % 3) * 22, 214 + (i / 3) * 18,
                                 28 + (i % 3) * 22, "", 17 + i));
    // These follow the grid, and the empty definition has to stay last: ChartRunDialog passes on a
    // bare pointer without a count, so it marks the end of the list.
    for (PwlControlDef d : {
             // Number 32 puts this label inside the range 16 to 32 that ChartShowExtra hides; the
             // border label, 34, is the one handled separately.
             DialogDef(kPwlCtlText, 186, 90, 196, 170, angle.c_str(), 32),
             DialogDef(kPwlCtlEdit, 198, 90, 212, 140, "", 26),
             DialogDef(kPwlCtlCheckBox, 216, 90, 228, 200, clockwise.c_str(), 27),
             DialogDef(kPwlCtlText, 232, 90, 242, 170, border.c_str(), 34),
             DialogDef(kPwlCtlBitmapView, 230, 172, 250, 212, "", 28),
             DialogDef(kPwlCtlRadio, 186, 220, 198, 340, sqrtText.c_str(), 29),
             DialogDef(kPwlCtlRadio, 200, 220, 212, 340, constant.c_str(), 30),
             DialogDef(kPwlCtlRadio, 214, 220, 226, 340, logText.c_str(), 31, kPwlCtlRadioGroupEnd),
             PwlControlDef{},
         })
        defs.push_back(d);
    return ChartRunDialog(theme, kPieDialog, defs, PieStyleProc);
}

// The counterpart of ThmPieStyleDialog for bar themes, with the same return values.
Flag16 ThmBarStyleDialog(ThemeRec* theme) {
    if (!theme || theme->kind != kThmBars) return 0;
    const std::string title = ChartLabel(1), series = ChartLabel(2), maxSize = ChartLabel(5),
                      atValue = ChartLabel(6), more = ChartLabel(7), border = ChartLabel(10),
                      sqrtText = ChartLabel(11), constant = ChartLabel(12), logText = ChartLabel(13),
                      position = ChartLabel(14), stacked = ChartLabel(15), sideBySide = ChartLabel(16),
                      graduated = ChartLabel(17), normalized = ChartLabel(18), width = ChartLabel(19),
                      frame = ChartLabel(20);
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 320, 360, title.c_str(), 0),
        DialogDef(kPwlCtlText, 8, 8, 18, 150, series.c_str(), 40),
        DialogDef(kPwlCtlListBox, 20, 8, 90, 150, "", 5),
        DialogDef(kPwlCtlBitmapView, 20, 160, 50, 200, "", 7),
        DialogDef(kPwlCtlRadio, 96, 8, 108, 150, stacked.c_str(), 8),
        DialogDef(kPwlCtlRadio, 110, 8, 122, 150, sideBySide.c_str(), 9, kPwlCtlRadioGroupEnd),
        DialogDef(kPwlCtlCheckBox, 96, 160, 108, 320, graduated.c_str(), 10),
        DialogDef(kPwlCtlCheckBox, 110, 160, 122, 320, normalized.c_str(), 11),
        DialogDef(kPwlCtlText, 128, 8, 138, 100, maxSize.c_str(), 41),
        DialogDef(kPwlCtlEdit, 126, 104, 140, 160, "", 12),
        DialogDef(kPwlCtlText, 128, 164, 138, 220, "", 13),
        DialogDef(kPwlCtlText, 146, 8, 156, 100, atValue.c_str(), 42),
        DialogDef(kPwlCtlEdit, 144, 104, 158, 160, "", 14),
        DialogDef(kPwlCtlText, 164, 8, 174, 100, width.c_str(), 43),
        DialogDef(kPwlCtlEdit, 162, 104, 176, 160, "", 15),
        DialogDef(kPwlCtlText, 164, 164, 174, 220, "", 16),
        DialogDef(kPwlCtlPushButton, 182, 8, 196, 100, more.c_str(), 17),
        DialogDef(kPwlCtlPushButton, 182, 110, 196, 160, "OK", 1, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 182, 166, 196, 226, LoadResString(kStrCancel), 2),
        DialogDef(kPwlCtlPushButton, 182, 232, 196, 292, "Help", 34),
        DialogDef(kPwlCtlText, 204, 8, 214, 120, position.c_str(), 22),
    };
    // The same grid as for pies, 18 units lower and numbered from 23, so button 5 has top 234 and
    // number 28.
    for (int i = 0; i < 9; ++i)
        defs.push_back(DialogDef(kPwlCtlBitmapView, 216 + (i / 3) * 18, 8 + (i % 3) * 22, 232 + (i / 3) * 18,
                                 28 + (i % 3) * 22, "", 23 + i));
    // The border label is 35, past the help button, and goes to ChartShowExtra by itself. The
    // other controls here fall in its range 18 to 33.
    for (PwlControlDef d : {
             DialogDef(kPwlCtlText, 204, 90, 214, 170, border.c_str(), 35),
             DialogDef(kPwlCtlBitmapView, 216, 90, 236, 130, "", 18),
             DialogDef(kPwlCtlText, 240, 90, 250, 170, frame.c_str(), 33),
             DialogDef(kPwlCtlBitmapView, 252, 90, 272, 130, "", 32),
             DialogDef(kPwlCtlRadio, 204, 220, 216, 340, sqrtText.c_str(), 19),
             DialogDef(kPwlCtlRadio, 218, 220, 230, 340, constant.c_str(), 20),
             DialogDef(kPwlCtlRadio, 232, 220, 244, 340, logText.c_str(), 21, kPwlCtlRadioGroupEnd),
             PwlControlDef{},
         })
        defs.push_back(d);
    return ChartRunDialog(theme, kBarDialog, defs, BarStyleProc);
}
