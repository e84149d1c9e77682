// The formatting dialogs of built-in graphs: graph type and title, an axis,
// the series and the pie's wedges. Each works on a copy of its
// part of the graph and writes it back on OK; a value out of its range keeps
// the dialog open on that field.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/boxes.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlgrun.h"
#include "dialogs/styledlg.h"
#include "docwins/graph.h"
#include "docwins/legendwin.h"
#include "frame/help.h"
#include "frame/notify.h"
#include "frame/winwrap.h"
#include "geometry/styledefaults.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// State of one dialog run, owned by GraphRunDialog and reached by the dialog procs through the
// window's data. The procs change only the copies held here; through graph they just read the
// type, the row count and the row labels, so leaving by Cancel or by closing the window loses the
// edits without any undo.
struct GraphDlgState {
    PwlWindow* window = nullptr;
    GraphRec* graph = nullptr;
    // which matters to the axis dialog alone: 0 edits the label axis, otherwise the value axis.
    int dialog = 0, which = 0;
    // The whole record is copied, yet GraphRunDialog writes back only the fields that these two
    // dialogs edit.
    GraphRec copy{};  // the type block (1300) and the legend (1380)
    GraphAxis axis{};
    // Holds every series of the graph, also the leading ones the list leaves out, so an index here
    // is the graph's own series index.
    std::vector<GraphSeries> series;
    std::vector<GraphWedge> wedges;
    std::int16_t styleSet = 0;
    // Zero-based row of the list. For wedges it is the index itself; for series FirstValueSeries
    // must be added.
    int current = 0;
    // ok stays false unless EndDialog sets it, so a dialog that ends in some other way counts as
    // cancelled.
    bool ok = false, fontChanged = false;
};

// Number of RunGraphDialog calls now in progress. GraphRunDialog refreshes the window only when it
// is back at zero, so a dialog run inside another leaves that to the outer one.
int gGraphDialogsOpen = 0;

// The data is the pointer that RunGraphDialog hands to RunNumberedDialog. Each proc tests it for
// null before use and then just returns 1.
GraphDlgState* StateOf(PwlWindow* d) {
    return reinterpret_cast<GraphDlgState*>(pwl_win_get_data(d));
}

PwlWindow* Ctl(PwlWindow* d, int id) {
    return pwl_ctl_get(d, id);
}

// Like Check and Enable below, this does nothing when the dialog has no control with that id.
void SetText(PwlWindow* d, int id, const std::string& text) {
    if (PwlWindow* c = Ctl(d, id)) pwl_win_set_title(c, text.c_str());
}

void Check(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = Ctl(d, id)) pwl_ctl_set_checked(c, on ? 1 : 0);
}

void Enable(PwlWindow* d, int id, bool on) {
    if (PwlWindow* c = Ctl(d, id)) pwl_win_enable(c, on ? 1 : 0);
}

// Twelve significant digits without trailing zeros: 100.0 gives "100" and 0.25 gives "0.25". The
// 32-bit limits of the value axis have ten digits, so they appear in full in the range message.
std::string Number(double v) {
    char t[40];
    std::snprintf(t, sizeof t, "%.12g", v);
    return t;
}

// A number of a field in a range; a wrong one is shown and its text selected.
bool ReadNumber(PwlWindow* d, int id, double lo, double hi, double* out) {
    const std::string text = DialogFieldText(d, id, 64);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // When strtod finds no number it leaves end at the start of the text, which rules out empty
    // fields and plain words. A number too large for a double, such as 1e999, comes back infinite
    // and fails isfinite. Both limits are allowed values.
    bool ok = end && end != text.c_str() && std::isfinite(v) && v >= lo && v <= hi;
    // Trailing spaces are passed over, so "12 " is accepted, while "12x" stops at the x and is
    // refused by the next test.
    if (ok)
        while (*end == ' ') ++end;
    if (ok && *end == 0) {
        *out = v;
        // out is written on this path only; after a refusal the caller's variable still has its
        // former value.
        return true;
    }
    // The strings made by Number are temporaries; their c_str pointers hold until the end of this
    // full expression, so the call must not be split into separate statements.
    ShowWarningBox(
        MessageFill(LoadResString(kMsgNumberOutOfRange), {Number(lo).c_str(), Number(hi).c_str()}).c_str());
    if (PwlWindow* c = Ctl(d, id)) pwl_ctl_set_text_sel(c, 0, 32767);
    return false;
}

// Goes through ReadNumber, so bad text or a value out of range has already been reported when that
// returns false. The only case left to refuse here is a fraction: 12.5 fails, but "12.0" and "1e1"
// pass as 12 and 10. The cast cannot overflow, because lo and hi are ints themselves.
bool ReadInt(PwlWindow* d, int id, int lo, int hi, std::int32_t* out) {
    double v = 0;
    if (!ReadNumber(d, id, lo, hi, &v)) return false;
    if (v != std::floor(v)) {
        ShowWarningBox(
            MessageFill(LoadResString(kMsgNumberOutOfRange), {Number(lo).c_str(), Number(hi).c_str()})
                .c_str());
        return false;
    }
    *out = static_cast<std::int32_t>(v);
    return true;
}

// Replaces the rows of a list by the parts of a string separated by semicolons, then selects one
// row by its zero-based number.
void FillList(PwlWindow* d, int id, const char* items, int selected) {
    PwlWindow* c = Ctl(d, id);
    if (!c) return;
    pwl_list_clear(c);
    std::string all = items;
    std::size_t at = 0;
    // at ends one past the string's length, which stops the loop. With "In;Out" it goes 0, 3, 7,
    // and 7 is above the length 6. An empty part adds no row, so "a;;b" gives two rows and b is
    // row 1.
    for (int i = 0; at <= all.size(); ++i) {
        std::size_t end = all.find(';', at);
        if (end == std::string::npos) end = all.size();
        if (end > at) pwl_list_insert(c, -1, all.substr(at, end - at).c_str());
        at = end + 1;
    }
    pwl_list_select(c, selected, 1);
}

// Gives -1 for a missing control. Callers must handle a negative row: the axis dialog stores 0 for
// it, the series and wedge dialogs keep their current row.
int ListSel(PwlWindow* d, int id) {
    PwlWindow* c = Ctl(d, id);
    return c ? pwl_list_first_selected(c) : -1;
}

// Records the result before destroying the window; RunGraphDialog reads it once the dialog has
// ended. The state outlives the window, but the controls do not, so a proc must not update them
// after this call.
bool EndDialog(PwlWindow* d, GraphDlgState* s, bool ok) {
    s->ok = ok;
    pwl_win_destroy(d);
    return true;
}

void Help(int dialog) {
    ShowHelpTopic(1, dialog);
}

// ---- 1300: graph type and title ----
enum : int { kTypeFirst = 4, kTypeXY = 8, kStacked = 10, kOverlapped = 11, kDroplines = 13, kRotated = 14 };
enum : int { kShow3D = 15, kOverlapField = 17, kGutterField = 18, kAngleField = 19, kTitleField = 20 };
enum : int { kTitleFont = 21, kTypeHelp = 22 };

// Brings the boxes and buttons into line with the copy; TypeProc calls it at creation and after
// each control event that leaves the dialog open. It only enables and checks, so a flag whose box
// goes grey keeps its value: a stacked graph switched to pie still has stacked set if its type is
// changed back.
void ShowType(PwlWindow* d, GraphDlgState* s) {
    const GraphRec& g = s->copy;
    // The radio buttons stand in the order of the type codes 0 to 4, so button kTypeFirst + t
    // belongs to type t.
    for (int t = 0; t < 5; ++t) Check(d, kTypeFirst + t, g.type == t);
    // seriesCount includes the leading series that FirstValueSeries skips. Three series therefore
    // mean two value series to stack, or one value series for an XY graph, which skips two.
    const bool three = g.seriesCount >= 3;
    Enable(d, kTypeXY, three);
    // The comparison relies on area, bar and line having the lowest type codes.
    Enable(d, kStacked, three && g.type <= kGraphLine);
    // Stacking and overlapping shut each other out here: the overlap box is enabled only for bars
    // that are not stacked.
    Enable(d, kOverlapped, g.type == kGraphBar && !g.stacked);
    Enable(d, kDroplines, g.type == kGraphArea || g.type == kGraphLine || g.type == kGraphXY);
    Enable(d, kRotated, g.type != kGraphPie);
    Enable(d, kShow3D, g.type == kGraphArea || g.type == kGraphBar);
    Check(d, kStacked, g.stacked);
    Check(d, kOverlapped, g.overlapped);
    Check(d, kDroplines, g.dropLines);
    Check(d, kRotated, g.rotated);
    Check(d, kShow3D, g.show3D);
}

// Clicks change the copy at once, whereas the three numbers and the title stay in their fields
// until OK. Each event is answered with 1.
std::int32_t TypeProc(PwlWindow* d, PwlEvent* e) {
    GraphDlgState* s = StateOf(d);
    if (!s) return 1;
    GraphRec& g = s->copy;
    if (e->kind == kPwlEvCreate) {
        SetText(d, kOverlapField, std::to_string(g.overlap));
        SetText(d, kGutterField, std::to_string(g.gutter));
        SetText(d, kAngleField, std::to_string(g.angle));
        SetText(d, kTitleField, g.title);
        if (PwlWindow* c = Ctl(d, kTitleField)) pwl_ctl_set_text_sel(c, 0, 32767);
        ShowType(d, s);
    } else if (e->kind == kPwlEvClose) {
        // Closing the window counts as Cancel.
        EndDialog(d, s, false);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id >= kTypeFirst && id <= kTypeXY) {
            // The inverse of the numbering in ShowType: id 5 gives type 1, the bar graph.
            g.type = static_cast<std::int16_t>(id - kTypeFirst);
        } else if (id == kStacked || id == kOverlapped || id == kDroplines || id == kRotated ||
                   id == kShow3D) {
            // The five boxes share one toggle: the id picks the flag in the copy, and the flag
            // becomes 0 or 1. ShowType then redraws the check from it.
            std::int16_t* f = id == kStacked      ? &g.stacked
                              : id == kOverlapped ? &g.overlapped
                              : id == kDroplines  ? &g.dropLines
                              : id == kRotated    ? &g.rotated
                                                  : &g.show3D;
            *f = *f ? 0 : 1;
        } else if (id == kTitleFont) {
            // The font dialog gets its own output variable, and the copy's font is replaced only
            // if it reports success.
            FontStyle f = g.titleBlock.font;
            if (FontStyleDialog(&g.titleBlock.font, &f)) g.titleBlock.font = f, s->fontChanged = true;
        } else if (id == kTypeHelp) {
            Help(1300);
        } else if (id == 1) {
            // All three numbers are read into locals first. The || stops at the first bad field,
            // so there is a single warning, and the return leaves the dialog open with none of the
            // three stored.
            std::int32_t overlap = 0, gutter = 0, angle = 0;
            if (!ReadInt(d, kOverlapField, -100, 100, &overlap) ||
                !ReadInt(d, kGutterField, 0, 99, &gutter) || !ReadInt(d, kAngleField, 0, 360, &angle))
                return 1;
            g.overlap = overlap, g.gutter = gutter, g.angle = angle;
            StrCopyBounded(g.title, DialogFieldText(d, kTitleField, 256).c_str(), sizeof g.title);
            EndDialog(d, s, true);
            // Returning here skips the ShowType below, which would look for controls in a window
            // that EndDialog has destroyed.
            return 1;
        } else if (id == 2) {
            EndDialog(d, s, false);
            return 1;
        }
        ShowType(d, s);
    }
    return 1;
}

// ---- 1340: an axis ----
enum : int {
    kCrossAtMax = 5,
    kMajorTick = 6,
    kMinorTick = 7,
    kLabelPos = 8,
    kMajorGrid = 9,
    kMinorGrid = 10
};
enum : int {
    kMajorPen = 11,
    kMinorPen = 12,
    kLabelsFont = 13,
    kLinePen = 14,
    kAxisTitle = 15,
    kAxisTitleFont = 16
};
// Two runs of five ids in the same order: minimum, maximum, major unit, minor unit, crossing.
// Position i in that order is also bit i of the axis's automatic word. The crossing, i = 4, thus
// has box 21, field 26 and the mask 16.
enum : int { kAutoFirst = 17, kValueFirst = 22, kAxisCaption = 28, kAxisHelp = 29 };

void ShowAxis(PwlWindow* d, GraphDlgState* s) {
    GraphAxis& a = s->axis;
    Check(d, kCrossAtMax, a.crossAtMax);
    Check(d, kMajorGrid, a.majorGrid);
    Check(d, kMinorGrid, a.minorGrid);
    for (int i = 0; i < 5; ++i) {
        // With automatic equal to 5, bits 0 and 2 are set: the minimum and the major unit are
        // computed and their fields are disabled, the other three can be typed in.
        const bool automatic = (a.automatic & (1u << i)) != 0;
        Check(d, kAutoFirst + i, automatic);
        bool on = !automatic;
        // An axis that crosses at the maximum needs no crossing value, so both that field and,
        // below the loop, its automatic box are disabled.
        if (i == 4) on = on && !a.crossAtMax;
        Enable(d, kValueFirst + i, on);
    }
    Enable(d, kAutoFirst + 4, !a.crossAtMax);
}

// Gives the inclusive limits for one of the five axis numbers, with field counted as in the
// automatic bits. The value axis, and either axis of an XY graph, takes the range of a 32-bit
// integer. Any other label axis counts rows instead.
void AxisRange(const GraphDlgState* s, int field, double* lo, double* hi) {
    const GraphRec* g = s->graph;
    if (s->which == 1 || g->type == kGraphXY) {
        *lo = -2147483648.0;
        *hi = 2147483647.0;
        return;
    }
    // Fields 2 and 3 are the major and minor unit, which may be 0, while positions on the axis
    // start at row 1. With 12 rows the minimum may be 1 to 12 and the major unit 0 to 12; with no
    // rows 0 is the only value accepted.
    const bool unit = field == 2 || field == 3;
    *lo = g->rowCount > 0 ? (unit ? 0 : 1) : 0;
    *hi = g->rowCount > 0 ? g->rowCount : 0;
}

// Edits the axis that GraphRunDialog copied according to which. Check boxes, pens and fonts act on
// that copy at once; the numbers, the three lists and the title are collected on OK.
std::int32_t AxisProc(PwlWindow* d, PwlEvent* e) {
    GraphDlgState* s = StateOf(d);
    if (!s) return 1;
    GraphAxis& a = s->axis;
    if (e->kind == kPwlEvCreate) {
        SetText(d, kAxisCaption, LoadResString(s->which == 0 ? kStrGraphLabelAxis : kStrGraphValueAxis));
        // The stored tick and label codes are used directly as row numbers, and OK stores the row
        // numbers back. The order of the parts in these resource strings must therefore match the
        // codes.
        FillList(d, kMajorTick, LoadResString(kStrGraphTickKinds), a.majorTick);
        FillList(d, kMinorTick, LoadResString(kStrGraphTickKinds), a.minorTick);
        FillList(d, kLabelPos, LoadResString(kStrGraphLabelPlaces), a.labelPosition);
        SetText(d, kAxisTitle, a.title);
        // Must keep the order of the value field ids, as must the array of pointers used on OK.
        const double values[5] = {a.min, a.max, a.majorUnit, a.minorUnit, a.cross};
        for (int i = 0; i < 5; ++i) SetText(d, kValueFirst + i, Number(values[i]));
        ShowAxis(d, s);
    } else if (e->kind == kPwlEvClose) {
        EndDialog(d, s, false);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == kCrossAtMax) {
            a.crossAtMax = a.crossAtMax ? 0 : 1;
        } else if (id == kMajorGrid || id == kMinorGrid) {
            std::int16_t& f = id == kMajorGrid ? a.majorGrid : a.minorGrid;
            f = f ? 0 : 1;
        } else if (id == kMajorPen || id == kMinorPen || id == kLinePen) {
            // The pen dialog works directly on the axis copy, so its result is dropped if this
            // dialog is cancelled later.
            StyleDlgPen(id == kMajorPen ? &a.majorGridPen : id == kMinorPen ? &a.minorGridPen : &a.linePen);
        } else if (id == kLabelsFont || id == kAxisTitleFont) {
            FontStyle& target = id == kLabelsFont ? a.labels.font : a.titleBlock.font;
            FontStyle f = target;
            if (FontStyleDialog(&target, &f)) target = f, s->fontChanged = true;
        } else if (id >= kAutoFirst && id < kAutoFirst + 5) {
            // Flips the one bit of the clicked box: id 19 is i = 2, mask 4, the major unit.
            // ShowAxis then enables or disables the matching field.
            a.automatic ^= static_cast<std::uint16_t>(1u << (id - kAutoFirst));
        } else if (id == kAxisHelp) {
            Help(1340);
        } else if (id == 1) {
            double* fields[5] = {&a.min, &a.max, &a.majorUnit, &a.minorUnit, &a.cross};
            // Collects the results so that the copy changes only when each field that had to be
            // read has passed.
            double read[5];
            for (int i = 0; i < 5; ++i) {
                // Starting from the present value lets a skipped field go through the final copy
                // loop unchanged.
                read[i] = *fields[i];
                // A disabled field is not read, so text left in it can neither block OK nor
                // replace the stored value.
                if (a.automatic & (1u << i)) continue;
                if (i == 4 && a.crossAtMax) continue;
                double lo = 0, hi = 0;
                AxisRange(s, i, &lo, &hi);
                // The first bad field ends the attempt: ReadNumber has shown the warning, and the
                // dialog stays open.
                if (!ReadNumber(d, kValueFirst + i, lo, hi, &read[i])) return 1;
            }
            for (int i = 0; i < 5; ++i) *fields[i] = read[i];
            // A list with no selection gives -1, which is raised to 0 before the cast; as an
            // unsigned byte it would become 255.
            a.majorTick = static_cast<std::uint8_t>(std::max(0, ListSel(d, kMajorTick)));
            a.minorTick = static_cast<std::uint8_t>(std::max(0, ListSel(d, kMinorTick)));
            a.labelPosition = static_cast<std::uint8_t>(std::max(0, ListSel(d, kLabelPos)));
            StrCopyBounded(a.title, DialogFieldText(d, kAxisTitle, 256).c_str(), sizeof a.title);
            EndDialog(d, s, true);
            return 1;
        } else if (id == 2) {
            EndDialog(d, s, false);
            return 1;
        }
        ShowAxis(d, s);
    }
    return 1;
}

// ---- 1500: series ----
enum : int { kSeriesList = 4, kSeriesTitle = 5, kSeriesRegion = 6, kSeriesLine = 7, kSeriesSymbol = 8 };
enum : int { kSeriesColour = 9, kSeriesHelp = 10 };

// Index of the first series shown in the list. One leading series is left out, two for an XY
// graph, so row 0 of the list is series 1 or series 2.
int FirstValueSeries(const GraphDlgState* s) {
    return s->graph->type == kGraphXY ? 2 : 1;
}

void FillSeriesList(PwlWindow* d, GraphDlgState* s) {
    PwlWindow* c = Ctl(d, kSeriesList);
    if (!c) return;
    pwl_list_clear(c);
    // A series without a title still gets a row, holding a single space. There must be one row per
    // series, since SeriesProc turns a row number into an index by adding first.
    for (std::size_t i = static_cast<std::size_t>(FirstValueSeries(s)); i < s->series.size(); ++i)
        pwl_list_insert(c, -1, s->series[i].title[0] ? s->series[i].title : " ");
    pwl_list_select(c, s->current, 1);
    // Needs at least one series past the leading ones; SeriesProc checks this before it calls
    // here.
    SetText(d, kSeriesTitle, s->series[static_cast<std::size_t>(FirstValueSeries(s) + s->current)].title);
}

// A single title field serves all the series, so its text has to be stored in the copy whenever
// the selection moves and once more on OK.
std::int32_t SeriesProc(PwlWindow* d, PwlEvent* e) {
    GraphDlgState* s = StateOf(d);
    if (!s) return 1;
    const int first = FirstValueSeries(s);
    // Must come before the reference below, which would otherwise index past the end of the
    // vector.
    if (static_cast<int>(s->series.size()) <= first) return 1;
    // Bound before the event is handled, so during a list event cur is still the series being
    // left, even after current has changed. The vector is not resized while the dialog runs, so
    // the reference stays valid.
    GraphSeries& cur = s->series[static_cast<std::size_t>(first + s->current)];
    if (e->kind == kPwlEvCreate) {
        Check(d, kSeriesColour, s->styleSet);
        FillSeriesList(d, s);
    } else if (e->kind == kPwlEvClose) {
        EndDialog(d, s, false);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == kSeriesList) {
            // The typed title is stored in the old series first; only then is the new row taken
            // and the field refilled from it. The other way round, the edit would be lost.
            StrCopyBounded(cur.title, DialogFieldText(d, kSeriesTitle, 256).c_str(), sizeof cur.title);
            const int sel = ListSel(d, kSeriesList);
            if (sel >= 0) s->current = sel;
            SetText(d, kSeriesTitle, s->series[static_cast<std::size_t>(first + s->current)].title);
        } else if (id == kSeriesRegion) {
            // Region means two style dialogs one after the other, first the border pen and then
            // the brush.
            StyleDlgPen(&cur.borderPen);
            StyleDlgBrush(&cur.brush);
        } else if (id == kSeriesLine) {
            StyleDlgPen(&cur.linePen);
        } else if (id == kSeriesSymbol) {
            StyleDlgSymbol(&cur.symbol);
        } else if (id == kSeriesColour) {
            // Switching the box puts default styles on all the series at once, including those not
            // listed, with style numbers counted from 1. Pens, brushes, fonts and symbols chosen
            // by hand are overwritten, and switching back does not restore them; Cancel does.
            // Titles are left alone.
            s->styleSet = s->styleSet ? 0 : 1;
            for (std::size_t i = 0; i < s->series.size(); ++i) {
                GraphSeries& x = s->series[i];
                StyleDefaultForIndex(static_cast<int>(i) + 1,
                                     DefaultStyleSet{&x.linePen, &x.borderPen, &x.brush, &x.font, &x.symbol},
                                     s->styleSet);
            }
            Check(d, kSeriesColour, s->styleSet);
        } else if (id == kSeriesHelp) {
            Help(1500);
        } else if (id == 1) {
            // No list event has stored the last edit of the current series, so OK must do it.
            StrCopyBounded(cur.title, DialogFieldText(d, kSeriesTitle, 256).c_str(), sizeof cur.title);
            EndDialog(d, s, true);
        } else if (id == 2) {
            EndDialog(d, s, false);
        }
    }
    return 1;
}

// ---- 1520: wedges ----
enum : int { kWedgeList = 4, kWedgeRegion = 5, kWedgeColour = 6, kWedgeHelp = 7 };

// Each wedge belongs to one row of the graph. The styles are edited in the vector of wedges, and
// the labels are only shown.
std::int32_t WedgeProc(PwlWindow* d, PwlEvent* e) {
    GraphDlgState* s = StateOf(d);
    if (!s || s->wedges.empty()) return 1;
    if (e->kind == kPwlEvCreate) {
        PwlWindow* c = Ctl(d, kWedgeList);
        if (c) {
            pwl_list_clear(c);
            // Graph rows count from 1 and list rows from 0, so graph row r becomes list row r - 1,
            // the index of its wedge.
            for (std::int32_t r = 1; r <= s->graph->rowCount; ++r) {
                // Cleared for each row, so a label that is not filled in reads as empty and is
                // listed as a space, which keeps rows and wedges in step.
                char label[80] = {};
                GraphRowLabel(s->graph, r, label, sizeof label);
                pwl_list_insert(c, -1, label[0] ? label : " ");
            }
            pwl_list_select(c, 0, 1);
        }
        Check(d, kWedgeColour, s->styleSet);
    } else if (e->kind == kPwlEvClose) {
        EndDialog(d, s, false);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == kWedgeList) {
            const int sel = ListSel(d, kWedgeList);
            // The list has rowCount rows, but the number of wedges comes from the size of their
            // memory block. The upper test keeps current inside the vector should the two differ.
            if (sel >= 0 && sel < static_cast<int>(s->wedges.size())) s->current = sel;
        } else if (id == kWedgeRegion) {
            GraphWedge& w = s->wedges[static_cast<std::size_t>(s->current)];
            StyleDlgPen(&w.borderPen);
            StyleDlgBrush(&w.brush);
        } else if (id == kWedgeColour) {
            s->styleSet = s->styleSet ? 0 : 1;
            for (std::size_t i = 0; i < s->wedges.size(); ++i) {
                // A wedge has no line pen of its own, so the default line style goes into this
                // local and is dropped. Font and symbol are passed as null for the same reason.
                PenStyle line{};
                StyleDefaultForIndex(
                    static_cast<int>(i) + 1,
                    DefaultStyleSet{&line, &s->wedges[i].borderPen, &s->wedges[i].brush, nullptr, nullptr},
                    s->styleSet);
            }
            Check(d, kWedgeColour, s->styleSet);
        } else if (id == kWedgeHelp) {
            Help(1520);
        } else if (id == 1 || id == 2) {
            EndDialog(d, s, id == 1);
        }
    }
    return 1;
}

// ---- 1380: the legend ----
enum : int {
    kLegendTitleField = 4,
    kLegendSubtitleField = 5,
    kLegendTitleFont = 6,
    kLegendSubtitleFont = 7,
    kLegendRangeFont = 8,
    kLegendHelp = 9
};

// Works on the legend block inside the copied record. Fonts change there at once, while title and
// subtitle are taken from their fields on OK. Nothing here can be out of range, so OK closes the
// dialog every time.
std::int32_t LegendProc(PwlWindow* d, PwlEvent* e) {
    GraphDlgState* s = StateOf(d);
    if (!s) return 1;
    GraphLegendBlock& legend = s->copy.legend;
    if (e->kind == kPwlEvCreate) {
        SetText(d, kLegendTitleField, legend.title);
        SetText(d, kLegendSubtitleField, legend.subtitle);
        // The title is what one comes to change: it takes the keys, selected.
        if (PwlWindow* c = Ctl(d, kLegendTitleField)) {
            pwl_ctl_set_text_sel(c, 0, 32767);
            // The focus is set through the native driver, which needs both a driver and a native
            // handle for the control; without them only the text is selected.
            if (c->native && pwl_native_driver()) pwl_native_driver()->set_focus(c->native);
        }
    } else if (e->kind == kPwlEvClose) {
        EndDialog(d, s, false);
    } else if (e->kind == kPwlEvControl) {
        const int id = e->control.id;
        if (id == kLegendTitleFont || id == kLegendSubtitleFont || id == kLegendRangeFont) {
            FontStyle* font = id == kLegendTitleFont      ? &legend.titleFont
                              : id == kLegendSubtitleFont ? &legend.subtitleFont
                                                          : &legend.rangeFont;
            // The dialog fills this copy, and the legend's font is replaced only if it reports
            // success.
            FontStyle f = *font;
            if (FontStyleDialog(font, &f)) *font = f;
        } else if (id == kLegendHelp) {
            Help(1380);
        } else if (id == 1) {
            StrCopyBounded(legend.title, DialogFieldText(d, kLegendTitleField, 80).c_str(),
                           sizeof legend.title);
            StrCopyBounded(legend.subtitle, DialogFieldText(d, kLegendSubtitleField, 80).c_str(),
                           sizeof legend.subtitle);
            EndDialog(d, s, true);
        } else if (id == 2) {
            EndDialog(d, s, false);
        }
    }
    return 1;
}

// The definition lists, in dialog units.
Flag16 RunGraphDialog(GraphDlgState* s) {
    // Owns the loaded strings. The control definitions are given bare pointers into them, so this
    // vector has to live until the dialog has ended.
    std::vector<std::string> texts;
    // The reserve is needed for correctness: if the vector grew, its strings would move, and
    // pointers to short ones, which are kept inside the string object, would dangle. The axis
    // dialog uses the most, 20 strings, so 64 leaves room; keep the count below that when adding
    // controls.
    texts.reserve(64);
    auto T = [&](MessageId id) -> const char* {
        texts.emplace_back(LoadResString(id));
        return texts.back().c_str();
    };
    std::vector<PwlControlDef> defs;
    // Coordinates go top, left, bottom, right. The first entry of each list is the dialog window
    // itself, with id 0, and the controls follow.
    auto add = [&](int type, int top, int left, int bottom, int right, const char* title, int id,
                   int flags = 0) {
        defs.push_back(DialogDef(type, top, left, bottom, right, title, id, flags));
    };
    DlgCallback proc = nullptr;
    const char* ok = "OK";
    const char* cancel = T(kStrCancel);
    const char* help = T(kStrGraphDlgHelp);
    switch (s->dialog) {
        case 1300: {
            proc = &TypeProc;
            add(kPwlTypeModal, 40, 40, 200, 340, T(kStrGraphDlgTypeTitle), 0);
            const MessageId names[5] = {kStrGraphDlgArea, kStrGraphDlgBar, kStrGraphDlgLine, kStrGraphDlgPie,
                                        kStrGraphDlgXY};
            // Rows are 12 units apart and 10 high, so t = 1 lies from 18 to 28. The last button
            // carries the flag that ends the radio group.
            for (int t = 0; t < 5; ++t)
                add(kPwlCtlRadio, 6 + 12 * t, 8, 16 + 12 * t, 80, T(names[t]), kTypeFirst + t,
                    t == 4 ? static_cast<int>(kPwlCtlRadioGroupEnd) : 0);
            add(kPwlCtlCheckBox, 6, 90, 16, 180, T(kStrGraphDlgStacked), kStacked);
            add(kPwlCtlCheckBox, 18, 90, 28, 180, T(kStrGraphDlgOverlapped), kOverlapped);
            add(kPwlCtlCheckBox, 30, 90, 40, 180, T(kStrGraphDlgDroplines), kDroplines);
            add(kPwlCtlCheckBox, 42, 90, 52, 180, T(kStrGraphDlgRotated), kRotated);
            add(kPwlCtlCheckBox, 54, 90, 64, 180, T(kStrGraphDlgShow3D), kShow3D);
            // The ids of fixed texts, from 30 upwards, only need to differ from those the procs
            // handle.
            add(kPwlCtlText, 6, 190, 16, 230, T(kStrGraphDlgOverlap), 30);
            add(kPwlCtlEdit, 6, 232, 18, 280, "", kOverlapField);
            add(kPwlCtlText, 22, 190, 32, 230, T(kStrGraphDlgGutter), 31);
            add(kPwlCtlEdit, 22, 232, 34, 280, "", kGutterField);
            add(kPwlCtlText, 38, 190, 48, 230, T(kStrGraphDlgAngle), 32);
            add(kPwlCtlEdit, 38, 232, 50, 280, "", kAngleField);
            add(kPwlCtlText, 74, 8, 84, 60, T(kStrGraphDlgTitleLabel), 33);
            add(kPwlCtlEdit, 86, 8, 98, 200, "", kTitleField);
            add(kPwlCtlPushButton, 86, 206, 98, 280, T(kStrGraphDlgFont), kTitleFont);
            // In all five dialogs the ids 1 and 2 are OK and Cancel, as the procs expect.
            add(kPwlCtlPushButton, 130, 8, 144, 58, ok, 1, kPwlCtlDefault);
            add(kPwlCtlPushButton, 130, 64, 144, 114, cancel, 2);
            add(kPwlCtlPushButton, 130, 120, 144, 170, help, kTypeHelp);
            break;
        }
        case 1340: {
            proc = &AxisProc;
            add(kPwlTypeModal, 40, 40, 240, 380, T(kStrGraphDlgAxisTitle), 0);
            // Left empty here, because AxisProc fills it at creation with the name of the label or
            // the value axis.
            add(kPwlCtlText, 4, 8, 14, 200, "", kAxisCaption);
            add(kPwlCtlText, 18, 8, 28, 60, T(kStrGraphDlgMajorTick), 40);
            add(kPwlCtlListButton, 18, 62, 60, 130, "", kMajorTick);
            add(kPwlCtlText, 32, 8, 42, 60, T(kStrGraphDlgMinorTick), 41);
            add(kPwlCtlListButton, 32, 62, 74, 130, "", kMinorTick);
            add(kPwlCtlText, 46, 8, 56, 60, T(kStrGraphDlgLabels), 42);
            add(kPwlCtlListButton, 46, 62, 88, 130, "", kLabelPos);
            add(kPwlCtlCheckBox, 18, 140, 28, 220, T(kStrGraphDlgMajorGrid), kMajorGrid);
            add(kPwlCtlPushButton, 18, 224, 30, 320, T(kStrGraphDlgMajorPen), kMajorPen);
            add(kPwlCtlCheckBox, 32, 140, 42, 220, T(kStrGraphDlgMinorGrid), kMinorGrid);
            add(kPwlCtlPushButton, 32, 224, 44, 320, T(kStrGraphDlgMinorPen), kMinorPen);
            add(kPwlCtlPushButton, 46, 140, 58, 220, T(kStrGraphDlgLabelsFont), kLabelsFont);
            add(kPwlCtlPushButton, 46, 224, 58, 320, T(kStrGraphDlgLinePen), kLinePen);
            const MessageId names[5] = {kStrGraphDlgAutoMin, kStrGraphDlgAutoMax, kStrGraphDlgAutoMajor,
                                        kStrGraphDlgAutoMinor, kStrGraphDlgAutoCross};
            // Each pass makes an automatic box and its value field side by side, with ids in step.
            // The last pair starts at 64 + 56 = 120 and ends at 132, just above the title label at
            // 138.
            for (int i = 0; i < 5; ++i) {
                add(kPwlCtlCheckBox, 64 + 14 * i, 8, 74 + 14 * i, 100, T(names[i]), kAutoFirst + i);
                add(kPwlCtlEdit, 64 + 14 * i, 104, 76 + 14 * i, 180, "", kValueFirst + i);
            }
            add(kPwlCtlCheckBox, 64, 190, 74, 320, T(kStrGraphDlgCrossAtMax), kCrossAtMax);
            add(kPwlCtlText, 138, 8, 148, 60, T(kStrGraphDlgTitleLabel), 43);
            add(kPwlCtlEdit, 150, 8, 162, 220, "", kAxisTitle);
            add(kPwlCtlPushButton, 150, 224, 162, 320, T(kStrGraphDlgFont), kAxisTitleFont);
            add(kPwlCtlPushButton, 172, 8, 186, 58, ok, 1, kPwlCtlDefault);
            add(kPwlCtlPushButton, 172, 64, 186, 114, cancel, 2);
            add(kPwlCtlPushButton, 172, 120, 186, 170, help, kAxisHelp);
            break;
        }
        case 1500: {
            proc = &SeriesProc;
            add(kPwlTypeModal, 40, 40, 190, 310, T(kStrGraphDlgSeriesTitle), 0);
            add(kPwlCtlListBox, 6, 8, 100, 140, "", kSeriesList);
            add(kPwlCtlEdit, 106, 8, 118, 140, "", kSeriesTitle);
            add(kPwlCtlPushButton, 6, 150, 18, 250, T(kStrGraphDlgRegion), kSeriesRegion);
            add(kPwlCtlPushButton, 22, 150, 34, 250, T(kStrGraphDlgLineStyle), kSeriesLine);
            add(kPwlCtlPushButton, 38, 150, 50, 250, T(kStrGraphDlgSymbol), kSeriesSymbol);
            add(kPwlCtlCheckBox, 56, 150, 66, 250, T(kStrGraphDlgColour), kSeriesColour);
            add(kPwlCtlPushButton, 126, 8, 140, 58, ok, 1, kPwlCtlDefault);
            add(kPwlCtlPushButton, 126, 64, 140, 114, cancel, 2);
            add(kPwlCtlPushButton, 126, 120, 140, 170, help, kSeriesHelp);
            break;
        }
        case 1520: {
            proc = &WedgeProc;
            add(kPwlTypeModal, 40, 40, 170, 310, T(kStrGraphDlgWedgeTitle), 0);
            add(kPwlCtlListBox, 6, 8, 100, 140, "", kWedgeList);
            add(kPwlCtlPushButton, 6, 150, 18, 250, T(kStrGraphDlgRegion), kWedgeRegion);
            add(kPwlCtlCheckBox, 24, 150, 34, 250, T(kStrGraphDlgColour), kWedgeColour);
            add(kPwlCtlPushButton, 108, 8, 122, 58, ok, 1, kPwlCtlDefault);
            add(kPwlCtlPushButton, 108, 64, 122, 114, cancel, 2);
            add(kPwlCtlPushButton, 108, 120, 122, 170, help, kWedgeHelp);
            break;
        }
        case 1380: {
            proc = &LegendProc;
            add(kPwlTypeModal, 40, 40, 150, 300, T(kStrGraphDlgLegendTitle), 0);
            add(kPwlCtlText, 6, 8, 16, 60, T(kStrGraphDlgTitleLabel), 34);
            add(kPwlCtlEdit, 18, 8, 30, 160, "", kLegendTitleField);
            add(kPwlCtlPushButton, 18, 166, 30, 250, T(kStrGraphDlgTitleFont), kLegendTitleFont);
            add(kPwlCtlText, 36, 8, 46, 60, T(kStrGraphDlgSubtitleLabel), 35);
            add(kPwlCtlEdit, 48, 8, 60, 160, "", kLegendSubtitleField);
            add(kPwlCtlPushButton, 48, 166, 60, 250, T(kStrGraphDlgSubtitleFont), kLegendSubtitleFont);
            add(kPwlCtlPushButton, 66, 166, 78, 250, T(kStrGraphDlgRangeFont), kLegendRangeFont);
            add(kPwlCtlPushButton, 88, 8, 102, 58, ok, 1, kPwlCtlDefault);
            add(kPwlCtlPushButton, 88, 64, 102, 114, cancel, 2);
            add(kPwlCtlPushButton, 88, 120, 102, 170, help, kLegendHelp);
            break;
        }
        // An unknown number opens nothing and counts as cancelled, so the graph stays as it is.
        default:
            return 0;
    }
    // The list is passed on without a count, so an empty entry has to mark its end.
    defs.push_back(PwlControlDef{});
    // Raised only around the run itself, so the count is down again before GraphRunDialog decides
    // whether to refresh.
    ++gGraphDialogsOpen;
    RunNumberedDialog(s->dialog, defs.data(), kDlgEventMask, proc, reinterpret_cast<PwlAttrValue>(s));
    --gGraphDialogsOpen;
    return s->ok ? 1 : 0;
}

}  // namespace

// Copies the part to be edited, runs the dialog and writes that part back on OK. Returns 1 only
// after OK; a null graph, one that is not built in, or one lacking the needed series or wedges
// gives 0 without a dialog.
Flag16 GraphRunDialog(PwlWindow* window, GraphRec* g, int dialogId, int which) {
    if (!g || !g->builtIn) return 0;
    auto s = std::make_unique<GraphDlgState>();
    s->window = window;
    s->graph = g;
    s->dialog = dialogId;
    s->which = which;
    s->copy = *g;
    s->axis = which == 0 ? g->labelAxis : g->valueAxis;
    if (dialogId == 1500) {
        const GraphSeries* x = GraphSeriesOf(g);
        // There must be a series beyond the leading ones: an XY graph needs at least three, the
        // others two. SeriesProc relies on this.
        if (!x || g->seriesCount <= (g->type == kGraphXY ? 2 : 1)) return 0;
        s->series.assign(x, x + g->seriesCount);
        s->styleSet = g->seriesStyleSet;
    } else if (dialogId == 1520) {
        // The wedge block must exist before its pointer and size are taken below.
        if (!GraphEnsureWedges(g)) return 0;
        const GraphWedge* w = GraphWedgesOf(g);
        // The number of wedges is the block's size in bytes divided by the size of one wedge, not
        // the graph's row count.
        s->wedges.assign(w, w + GetHandleSize(&g->wedges) / sizeof(GraphWedge));
        s->styleSet = g->wedgeStyleSet;
    }
    // Up to here no dialog edit has reached the graph, so Cancel needs nothing put back.
    if (!RunGraphDialog(s.get())) return 0;
    switch (dialogId) {
        case 1300:
            // Field by field, not the whole record: everything this dialog does not edit, such as
            // the axes, the legend and the wedges handle, keeps the graph's present value.
            g->type = s->copy.type;
            g->stacked = s->copy.stacked;
            g->overlapped = s->copy.overlapped;
            g->dropLines = s->copy.dropLines;
            g->rotated = s->copy.rotated;
            g->show3D = s->copy.show3D;
            g->overlap = s->copy.overlap;
            g->gutter = s->copy.gutter;
            g->angle = s->copy.angle;
            g->titleBlock.font = s->copy.titleBlock.font;
            StrCopyBounded(g->title, s->copy.title, sizeof g->title);
            break;
        case 1340:
            (which == 0 ? g->labelAxis : g->valueAxis) = s->axis;
            break;
        case 1500:
            // Asks for the series' address again instead of using the pointer taken before the
            // dialog ran. The block must still have room for as many series as were copied out.
            std::copy(s->series.begin(), s->series.end(), GraphSeriesOf(g));
            g->seriesStyleSet = s->styleSet;
            break;
        case 1520:
            std::copy(s->wedges.begin(), s->wedges.end(), GraphWedgesOf(g));
            g->wedgeStyleSet = s->styleSet;
            break;
        case 1380:
            g->legend = s->copy.legend;
            break;
        default:
            break;
    }
    // RunGraphDialog has already lowered the count, so a dialog that ran alone finds zero here.
    // Without a window the changes are still stored, but nothing is redrawn or notified.
    if (gGraphDialogsOpen == 0 && window) {
        GraphSetPlotRect(window, g, nullptr, 1);
        WinInvalidateRect(window, nullptr);
        NotifyWindowChanged(window);
        // The legend block, and the series' titles and styles that are its rows.
        if (dialogId != 1340) LegendWinNotify(window, 1);
    }
    return 1;
}

// The last argument chooses an axis, which the legend dialog does not use.
Flag16 GraphLegendDialog(PwlWindow* window, GraphRec* g) {
    return GraphRunDialog(window, g, 1380, 0);
}
