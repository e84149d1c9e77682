// The grid appearance dialog: a grid layer's inflections (how many, how they
// are spread, their colours), contrast, brightness, translucency, grey scale
// and relief shading, edited on a copy and handed to the map on OK as the
// Set Map and Relief Shade statements a person could type, so that the
// statement window and workspaces see what was done.
#include "commands/gridlookdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "commands/dlgvalues.h"
#include "commands/gridparamsdlg.h"
#include "commands/pickers.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "dialogs/colouredit.h"
#include "dialogs/dlgdef.h"
#include "dialogs/dlghelp.h"
#include "dialogs/dlgrun.h"
#include "dialogs/piccontrol.h"
#include "dialogs/stylesample.h"
#include "draw/scratchdc.h"
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/gridmeta.h"
#include "raster/inflectionset.h"
#include "raster/namedparams.h"
#include "raster/rasterbind.h"
#include "raster/rasterdisplay.h"
#include "raster/rasterrec.h"
#include "raster/reliefshade.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"
#include "themes/gridsource.h"
#include "themes/thmdlgvalues.h"
#include "themes/thmgrid.h"
#include "themes/thmranges.h"

namespace {

// Ids shared by the control definitions in GridLookRunDialog and the event code in GridLookProc.
// Numbers 19 to 27 are switched on and off as one run with relief shading: the three edit boxes
// named here and their captions 19, 22 and 25, which appear only as numbers. A new control that
// has nothing to do with relief must therefore stay out of that range.
enum : int {
    kGlOk = 1,
    kGlCancel = 2,
    kGlList = 4,
    kGlContrast = 5,
    kGlBrightness = 6,
    kGlGrey = 7,
    kGlContrastText = 8,
    kGlBrightnessText = 9,
    kGlTranslucency = 10,
    kGlMethod = 11,
    kGlCount = 12,
    kGlLowest = 13,
    kGlHighest = 14,
    kGlRamp = 15,
    kGlReverse = 16,
    kGlRound = 17,
    kGlRelief = 18,
    kGlHorizontal = 20,
    kGlVertical = 23,
    kGlScale = 26,
    kGlTranslucencyText = 29,
    kGlValue = 30,
    kGlInterpolator = 31,
};

// How a grid was made, as its table records it.
struct GridMadeRecord {
    // The version may stay empty when the table does not give one. The other three texts are
    // filled whenever GridMadeRecordLoad succeeds, while the parameter list may still be empty
    // then.
    std::string interpolator, version, source, expression;
    std::vector<std::pair<std::string, double>> params;
};

// State of one showing of the dialog, handed to GridLookProc as the window's data. The function
// that opens the dialog owns both themes and frees them after it closes; the dialog code changes
// them but never frees them.
struct GridLookRun {
    // The working copy of the theme: the inflections, their colour settings
    // and the relief shading, written back (or handed to the map) on OK.
    ThemeRec* work = nullptr;
    // Whether relief may be asked for at all. It enables the relief check box and its fields, and
    // for a layer it also decides whether Relief Shade and Relief statements are written.
    bool reliefAllowed = false;
    // The layer's grid made again with other interpolator settings: the
    // record, and a grid theme over its source table holding the new ones.
    bool recorded = false;
    GridMadeRecord record;
    // Stays null until the interpolator button is first used, then is kept, so that opening the
    // settings again shows what was entered the time before.
    ThemeRec* remake = nullptr;
    // Makes OK create the grid again before the look statements run.
    bool remakeChanged = false;
    MapWinRec* map = nullptr;
    std::int32_t cells = 0;  // the grid's shorter side in cells, its border left out
    int shownRow = -1;       // the row the value box shows
    // Set only by OK once the fields have been read. Cancel and closing the window leave it false,
    // and the callers then drop the working copy.
    bool accepted = false;
};

// Methods 0 and 2 place inflections by percentage, 1 and 3 by value. Everything that shows, reads
// or writes a position asks this first, because the same number means different things on the two
// scales.
bool ByPercent(int method) {
    return method == 0 || method == 2;
}

bool WorkByPercent(const GridLookRun& run) {
    return ByPercent(ThmGridSpreadMethod(run.work));
}

// The ramp preview: a picture of the control's size, framed in black, one
// column a position from the first inflection's to the last one's, in the
// colours the map draws. The dialog layer's picture control shows it, so no
// paint of the dialog's own is needed.
void ShowRamp(PwlWindow* d, const GridLookRun& run) {
    // Without the control, without inflections or with an area under 4 by 4 the old picture simply
    // stays. The size limit also keeps n, the width inside the frame, at 2 or more, so the
    // division below is never by zero.
    PwlWindow* control = pwl_ctl_get(d, kGlRamp);
    const int count = ThmGridInflectionCount(run.work);
    if (!control || count < 1) return;
    PwlRect area{};
    pwl_win_get_client_rect(control, &area);
    const int w = area.right - area.left, h = area.bottom - area.top;
    if (w < 4 || h < 4) return;
    PwlWindow* surface = StylePictureBegin(w, h);
    if (!surface) return;
    auto fill = [&](int left, int top, int right, int bottom, std::uint32_t rgb) {
        const PwlRect r{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                        static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
        StyleSampleFillRect(surface, &r, rgb);
    };
    // The whole picture is painted black first; the columns then cover all but a one-pixel edge,
    // which is left as the frame.
    fill(0, 0, w, h, 0);
    const int n = w - 2;
    const bool percent = WorkByPercent(run);
    auto at = [&](int i) {
        return percent ? ThmGridInflectionPercent(run.work, i) : ThmGridInflectionValue(run.work, i);
    };
    const double first = at(0), last = at(count - 1);
    for (int k = 0; k < n; ++k) {
        // Column k stands at its left edge's share of the span. With a width of 102, n is 100, so
        // for positions from 0 to 100 percent column 0 is looked up at 0, column 50 at 50 and the
        // last column at 99.
        const double x = first + k * (last - first) / n;
        fill(1 + k, 1, 2 + k, h - 1,
             percent ? ThmGridColorForClass(run.work, x, 1) : ThmGridColorForValue(run.work, x, 1));
    }
    PicCtlPut(d, kGlRamp, StylePictureEnd(surface));
}

std::string Number(double v) {
    char text[40];
    // Fifteen significant digits hide binary rounding noise: the sum of 0.1 and 0.2 is written as
    // 0.3. Whole numbers come out without a decimal point, as in 100.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// The position as the dialog shows it: percentages rounded to whole numbers, values as they are.
// ReadValue compares with this same figure, so the list, the box and that test must go on using
// one rounding.
double PositionOf(const GridLookRun& run, int i) {
    return WorkByPercent(run) ? std::round(ThmGridInflectionPercent(run.work, i))
                              : ThmGridInflectionValue(run.work, i);
}

void FillList(PwlWindow* d, const GridLookRun& run) {
    std::vector<std::string> rows;
    const int count = ThmGridInflectionCount(run.work);
    for (int i = 0; i < count; ++i)
        rows.push_back(WorkByPercent(run) ? Number(PositionOf(run, i)) + "%"
                                          : DlgDoubleText(ThmGridInflectionValue(run.work, i)));
    // The chosen row is read before the items are replaced and put back afterwards, cut to the new
    // length. With row 7 chosen and the count reduced to 5, row 4 becomes the chosen one; with
    // nothing chosen, the first row does.
    const int chosen = std::max(DlgListChosenIndex(d, kGlList), 0);
    CtlComboSetItems(d, kGlList, rows, 0);
    DlgListChoose(d, kGlList, std::min(chosen, count - 1));
}

void FillBox(PwlNdc dc, int left, int top, int right, int bottom, std::uint32_t rgb) {
    // An empty or inverted rectangle draws nothing, so callers may shrink a box for its frame
    // without checking the result.
    if (right <= left || bottom <= top) return;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    // Colours in this dialog are held with red in the high byte, while the native brush takes the
    // bytes the other way round, hence the swap. The brush belongs to this function and is deleted
    // after the one fill.
    PwlNobj brush = d->create_brush(PWLN_BS_SOLID, 0, ColourRgbSwap(rgb), nullptr);
    if (!brush) return;
    d->fill_rect(dc, left, top, right, bottom, brush);
    GdiDeleteObject(brush);
}

// One row of the inflection list: a framed swatch of its colour, then its position.
void DrawRow(const PwlDrawItem* item, const GridLookRun& run) {
    // The item number is checked against the working copy as well, since the row's colour is read
    // from there and a draw request might name a row that the copy does not have.
    if (!item || item->id != kGlList || !item->control || item->item < 0 ||
        item->item >= ThmGridInflectionCount(run.work))
        return;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNdc dc = d->window_dc(item->control->native);
    if (!dc) return;
    const PwlRect& r = item->rect;
    const bool selected = (item->state & kPwlDrawSelected) != 0;
    FillBox(dc, r.left, r.top, r.right, r.bottom, selected ? 0x000080 : 0xFFFFFF);
    // The swatch is a square that fits the row with a pixel to spare above and below, held between
    // 4 and 16. A row 16 high gives a side of 14 starting one pixel down; a row 30 high gives 16
    // starting 7 down.
    const int side = std::clamp(r.bottom - r.top - 2, 4, 16);
    const int top = r.top + (r.bottom - r.top - side) / 2;
    // A black square first, then the colour one pixel smaller on each side, which leaves the black
    // as a frame.
    FillBox(dc, r.left + 2, top, r.left + 2 + side, top + side, 0);
    FillBox(dc, r.left + 3, top + 1, r.left + 1 + side, top + side - 1,
            ThmGridInflectionColor(run.work, item->item));
    char text[64] = {};
    // The text is taken from the list itself, so the row shows just what FillList put there, in
    // either percent or value form.
    pwl_list_get_text(item->control, item->item, text, sizeof text);
    d->select(dc, d->stock(PWLN_STOCK_SYSTEM_FONT));
    d->set_bk_mode(dc, 0);
    d->set_text_color(dc, selected ? 0xFFFFFF : 0);
    PwlNativeTextMetrics tm{};
    d->text_metrics(dc, &tm);
    d->text_out(dc, r.left + side + 8, r.top + std::max(0, (r.bottom - r.top - tm.height) / 2), text,
                static_cast<int>(std::strlen(text)));
    // The device context was obtained for this one row. No path returns between getting it and
    // here; an early return added above would have to release it too.
    d->delete_dc(dc);
}

// Remembers which row the box belongs to as well as filling it. That memory lets ReadValue store a
// typed number in the right row after the choice in the list has moved on.
void ShowValue(PwlWindow* d, GridLookRun* run) {
    const int i = DlgListChosenIndex(d, kGlList);
    run->shownRow = i >= 0 && i < ThmGridInflectionCount(run->work) ? i : -1;
    if (run->shownRow >= 0) DlgSetDouble(d, kGlValue, PositionOf(*run, run->shownRow));
}

// The value box read into the row it shows: a value by the value methods
// (which then keep the values), a percentage by the percent methods.
void ReadValue(PwlWindow* d, GridLookRun* run) {
    // Works on the remembered row, not the chosen one. When another row is picked, the list has
    // already moved while the box still holds the number typed for the row before. Text that is
    // not a number is ignored and the inflection stays.
    const int i = run->shownRow;
    double v = 0;
    if (i < 0 || i >= ThmGridInflectionCount(run->work) ||
        !DlgTextToDouble(DlgControlText(d, kGlValue).c_str(), &v))
        return;
    // An untouched box must change nothing. An inflection at 33.3 percent is shown as 33; without
    // this test, merely leaving its row would store 33 and turn the spread method into one that
    // keeps positions.
    if (v == PositionOf(*run, i)) return;
    if (WorkByPercent(*run)) {
        // Percentages are held between 0 and 100, so 120 typed in the box is stored as 100. Values
        // have no such limit here.
        ThmGridSetInflectionPercent(run->work, i, std::clamp(v, 0.0, 100.0));
        ThmGridSetSpreadMethod(run->work, kGridKeepPercent);
    } else {
        ThmGridSetInflectionValue(run->work, i, v);
        ThmGridSetSpreadMethod(run->work, kGridKeepValue);
    }
    // The palette is rebuilt before the list and ramp are refreshed, because the ramp takes its
    // colours from the theme. The method list is set as well, since storing a position has just
    // changed the method.
    ThmGridBuildPalette(run->work);
    DlgListChoose(d, kGlMethod, ThmGridSpreadMethod(run->work));
    FillList(d, *run);
    ShowRamp(d, *run);
}

std::int32_t Percent(double v) {
    return std::clamp(static_cast<std::int32_t>(std::lround(v)), 0, 100);
}

// Sets sliders, percentages, check boxes and the relief fields from the working copy alone.
// Handlers change the copy first and then call this, so the controls cannot drift from what OK
// will use.
void ShowTexts(PwlWindow* d, const GridLookRun& run) {
    const bool relief = ThmGridRelief(run.work) != 0;
    const struct {
        int bar, text;
        std::int32_t value;
    } sliders[] = {{kGlContrast, kGlContrastText, Percent(ThmGridContrast(run.work))},
                   {kGlBrightness, kGlBrightnessText, Percent(ThmGridBrightness(run.work))},
                   {kGlTranslucency, kGlTranslucencyText, Percent(ThmGridTranslucency(run.work))}};
    for (const auto& s : sliders) {
        if (PwlWindow* bar = pwl_ctl_get(d, s.bar)) pwl_scroll_set_pos(bar, 2, s.value);
        DlgSetItemText(d, s.text, (std::to_string(s.value) + "%").c_str());
    }
    DlgSetChecked(d, kGlGrey, ThmGridGrayscale(run.work));
    DlgSetChecked(d, kGlRelief, relief);
    DlgEnableControl(d, kGlRelief, run.reliefAllowed);
    // The relief fields with their captions need both relief switched on and relief being possible
    // for this grid.
    for (int id = 19; id <= 27; ++id) DlgEnableControl(d, id, relief && run.reliefAllowed);
}

// The inflections made again for the count as it is, and the list rebuilt.
void Respread(PwlWindow* d, GridLookRun* run, int count) {
    ThmGridSetInflectionCount(run->work, count);
    FillList(d, *run);
    // Must follow FillList, since the chosen row may have been cut to a shorter list and the box
    // takes its number from that row.
    ShowValue(d, run);
    ShowRamp(d, *run);
}

void SetMethod(PwlWindow* d, GridLookRun* run, int method) {
    // Choosing the method already in force is ignored, because spreading again would throw away
    // positions set by hand. An index of -1, when nothing is chosen, is turned away here too.
    if (method < 0 || method > 3 || method == ThmGridSpreadMethod(run->work)) return;
    ThmGridSetSpreadMethod(run->work, method);
    // Passing the count unchanged is deliberate: setting it is what places the inflections afresh
    // under the new method.
    Respread(d, run, ThmGridInflectionCount(run->work));
}

void ReadCount(PwlWindow* d, GridLookRun* run) {
    std::int32_t n = 0;
    // Text that is not a whole number leaves the inflections alone, for instance while the box is
    // empty.
    if (!DlgTextToLong(DlgControlText(d, kGlCount).c_str(), &n)) return;
    if (n < 2) {
        n = 2;
        // Row 0 of the count list is the entry 2, so choosing it shows the corrected number. The
        // upper limit has no row of its own, as the list ends at 16, and is written as text.
        DlgListChoose(d, kGlCount, 0);
    } else if (n > 255) {
        n = 255;
        DlgSetItemText(d, kGlCount, "255");
    }
    // The same count again does nothing, which keeps positions set by hand from being spread anew.
    if (n != ThmGridInflectionCount(run->work)) Respread(d, run, n);
}

// The rounding list: "(None)" is no rounding; the inflections are made again with the new step.
void ReadRound(PwlWindow* d, GridLookRun* run) {
    // Row 0, or no choice, leaves the step at 0, which means no rounding. On other rows the text
    // must read as a number; if it does not, or is negative, the old step stays.
    double step = 0;
    if (DlgListChosenIndex(d, kGlRound) > 0 && !DlgTextToDouble(DlgControlText(d, kGlRound).c_str(), &step))
        return;
    if (step < 0 || step == ThmRoundStep(run->work)) return;
    ThmSetRoundStep(run->work, step);
    // Values placed by value take the step at once.
    if (!WorkByPercent(*run))
        for (int i = 0; i < ThmGridInflectionCount(run->work); ++i)
            ThmGridSetInflectionValue(run->work, i, ThmGridInflectionValue(run->work, i));
    Respread(d, run, ThmGridInflectionCount(run->work));
}

void EditColour(PwlWindow* d, GridLookRun* run) {
    const int i = DlgListChosenIndex(d, kGlList);
    if (i < 0 || i >= ThmGridInflectionCount(run->work)) return;
    std::uint32_t colour = ThmGridInflectionColor(run->work, i);
    if (DlgRun1750(&colour)) {
        // Only the low 24 bits, red, green and blue, are kept. The theme's entries are then
        // rebuilt before the ramp is drawn, because the ramp asks the theme for colours between
        // the inflections.
        ThmGridSetInflectionColor(run->work, i, colour & 0xFFFFFF);
        ThmGridBuildEntries(run->work);
        ShowRamp(d, *run);
    }
}

// False keeps the dialog open. All three numbers are checked before the first is stored, so a bad
// angle never leaves a new scale with old angles. With relief off the fields are disabled, and
// what they hold is neither checked nor stored.
bool ReadRelief(PwlWindow* d, GridLookRun* run) {
    if (!ThmGridRelief(run->work)) return true;
    double scale = 0, horizontal = 0, vertical = 0;
    if (!DlgGetDoubleInRange(d, kGlScale, &scale, 0, 100) ||
        !DlgGetDoubleInRange(d, kGlHorizontal, &horizontal, 0, 360) ||
        !DlgGetDoubleInRange(d, kGlVertical, &vertical, 0, 360))
        return false;
    ReliefSetVerticalScale(run->work, scale);
    ReliefSetHorizontalAngle(run->work, horizontal);
    ReliefSetVerticalAngle(run->work, vertical);
    return true;
}

// Whether the working settings are still those the grid was made with.
bool GridLookSameParams(const GridLookRun& run) {
    const GridThemeObject* g = ThmGridObject(run.remake);
    // With no grid object there is nothing to compare, so this counts as unchanged and no remake
    // is asked for.
    if (!g) return true;
    int compared = 0;
    for (int i = 0; i < g->paramCount; ++i) {
        if (!GridParamIsOther(g->params[i].name)) continue;
        bool found = false;
        for (const auto& p : run.record.params)
            if (StrEqualNoCase(p.first.c_str(), g->params[i].name)) found = p.second == g->params[i].value;
        if (!found) return false;
        ++compared;
    }
    return compared == static_cast<int>(run.record.params.size()) && g->grid.cellCount == run.cells;
}

// The interpolator, its parameters and the source of the points; false when
// the table does not say how its grid was made.
bool GridMadeRecordLoad(TableRec* grid, GridMadeRecord* r) {
    char text[kMetaPartLimit + 1] = {};
    // Reads one key into the shared buffer and treats an empty text as absent. Each result must be
    // copied out before the next call, which overwrites the buffer.
    auto get = [&](const char* key) {
        text[0] = 0;
        return TableMetadataGet(grid, key, sizeof text, text) && text[0];
    };
    if (!GridMetaInterpolatorName(grid, text, sizeof text)) return false;
    r->interpolator = text;
    if (get("\\Interpolator\\Version")) r->version = text;
    if (!get("\\Interpolator\\Source Data\\Table")) return false;
    r->source = text;
    if (!get("\\Interpolator\\Source Data\\Expression")) return false;
    r->expression = text;
    // An expression read from a file stays one statement's clause.
    for (const char c : r->expression)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    if (NamedParamList* params = ParamListNew()) {
        char name[256] = {};
        double v = 0;
        // The first call passes 1 to start from the beginning and later ones pass 0 to go on. If
        // the parameters cannot be loaded the list stays empty and the record still counts as
        // complete.
        if (GridLoadParameters(grid, params))
            for (int restart = 1; params->Enumerate(restart, name, sizeof name, &v); restart = 0)
                r->params.push_back({name, v});
        params->Release();
    }
    return true;
}

// The interpolator's own dialog over the settings the grid was made with.
void GridLookInterpolator(PwlWindow* d, GridLookRun* run) {
    if (!run->recorded) return;
    if (!run->remake) {
        char alias[kPathSize] = {};
        PathToAlias(run->record.source.c_str(), alias);
        TableRec* source = nullptr;
        // The source table may not be open. It is looked up by the alias made from its path,
        // opened by a statement if that fails, and looked up again. If it still cannot be had, the
        // function returns with remake null, so the next press of the button tries again.
        if (!FindTableByName(alias, nullptr, &source) || !source) {
            // Twice the length and a little more leaves room for the quoting even if every
            // character of the path has to be doubled.
            std::vector<char> quoted(run->record.source.size() * 2 + 16);
            StrQuoteDouble(quoted.data(), run->record.source.c_str(), quoted.size());
            const std::string open = std::string("Open Table ") + quoted.data();
            if (!RunStatementText(open.c_str(), 1) || !FindTableByName(alias, nullptr, &source) || !source)
                return;
        }
        run->remake = ThmNewGrid();
        if (!run->remake) return;
        ThmSetTable(run->remake, source);
        ThmGridSetInterpolatorName(run->remake, run->record.interpolator.c_str());
        ThmGridSetInterpolatorVersion(run->remake, run->record.version.c_str());
        ThmGridSetCellCount(run->remake, run->cells > 0 ? run->cells : 100);
        // The recorded settings go in once, when the theme is made. Later presses skip this, or
        // they would undo what was entered in the interpolator's dialog.
        for (const auto& p : run->record.params) ThmGridSetParam(run->remake, p.first.c_str(), p.second);
    }
    // Changes count only if that dialog was accepted and the settings really differ from the
    // record. Accepting it untouched does not cause the grid to be made again.
    if (ThmGridCreateDialogRun(d, run->remake, run->map) && !GridLookSameParams(*run))
        run->remakeChanged = true;
}

// Handles each event against the working copy only; neither the layer nor its file is touched
// while the dialog is open. Changes of look show at once in the controls and the ramp, and the
// caller acts on the copy after the window is gone.
std::int32_t GridLookProc(PwlWindow* d, PwlEvent* e) {
    auto* run = reinterpret_cast<GridLookRun*>(pwl_win_get_data(d));
    if (!run || !run->work) return 1;
    ThemeRec* work = run->work;
    switch (e->kind) {
        case kPwlEvCreate: {
            // The ranges are set before ShowTexts puts the sliders at their positions further
            // down.
            for (int id : {kGlContrast, kGlBrightness, kGlTranslucency})
                if (PwlWindow* bar = pwl_ctl_get(d, id)) pwl_scroll_set_range(bar, 2, 0, 100);
            DlgSetDouble(d, kGlLowest, ThmGridRangeMin(work));
            DlgSetDouble(d, kGlHighest, ThmGridRangeMax(work));
            std::vector<std::string> counts, methods;
            for (int n = 2; n <= 16; ++n) counts.push_back(std::to_string(n));
            for (int m = 0; m < 4; ++m) methods.push_back(DlgResItem(kStrGridSpreadMethods, m));
            CtlComboSetItems(d, kGlCount, counts, 0);
            // The list holds 2 to 16, so count n is row n - 2: five inflections choose row 3. A
            // larger count has no row and is written into the box as text.
            const int count = ThmGridInflectionCount(work);
            if (count <= 16)
                DlgListChoose(d, kGlCount, count - 2);
            else
                DlgSetItemText(d, kGlCount, std::to_string(count).c_str());
            CtlComboSetItems(d, kGlMethod, methods, 0);
            DlgListChoose(d, kGlMethod, ThmGridSpreadMethod(work));
            DlgSetDouble(d, kGlHorizontal, ReliefHorizontalAngle(work));
            DlgSetDouble(d, kGlVertical, ReliefVerticalAngle(work));
            DlgSetDouble(d, kGlScale, ReliefVerticalScale(work));
            FillList(d, *run);
            ShowTexts(d, *run);
            ShowValue(d, run);
            DlgFillRoundingList(d, kGlRound, work);
            // The interpolator settings only of a grid that records how it was made.
            DlgShowControl(d, kGlInterpolator, run->recorded ? 1 : 0);
            ShowRamp(d, *run);
            DlgFocusControl(d, kGlReverse);
            return 1;
        }
        case kPwlEvClose:
            // Closes without setting accepted, so it has the same effect as Cancel.
            pwl_win_destroy(d);
            return 1;
        case kPwlEvControl:
            break;
        case kPwlEvProgram:
            if (e->program.code == kPwlProgramDrawItem)
                DrawRow(static_cast<PwlDrawItem*>(e->program.data), *run);
            return 1;
        default:
            return 1;
    }
    const int id = e->control.id;
    if (id == kGlContrast || id == kGlBrightness || id == kGlTranslucency) {
        const std::int32_t was = Percent(id == kGlContrast     ? ThmGridContrast(work)
                                         : id == kGlBrightness ? ThmGridBrightness(work)
                                                               : ThmGridTranslucency(work));
        // The step is worked out from the whole percent shown, not from the stored fraction. From
        // a stored 49.6 one step up therefore gives 51, as the text reads 50.
        const std::int32_t v = SliderStep(e->control.a, e->control.b, was);
        if (v != was) {
            if (id == kGlContrast)
                ThmGridSetContrast(work, v);
            else if (id == kGlBrightness)
                ThmGridSetBrightness(work, v);
            else
                ThmGridSetTranslucency(work, v);
            ShowTexts(d, *run);
            // Translucency does not enter the ramp's picture, so only the other two sliders have
            // it drawn again.
            if (id != kGlTranslucency) ShowRamp(d, *run);
        }
    } else if (id == kGlGrey) {
        ThmGridSetGrayscale(work, !ThmGridGrayscale(work));
        ShowTexts(d, *run);
        ShowRamp(d, *run);
    } else if (id == kGlRelief) {
        ThmGridSetRelief(work, !ThmGridRelief(work));
        ShowTexts(d, *run);
    } else if (id == kGlMethod) {
        SetMethod(d, run, DlgListChosenIndex(d, kGlMethod));
    } else if (id == kGlCount) {
        ReadCount(d, run);
    } else if (id == kGlRound) {
        ReadRound(d, run);
    } else if (id == kGlReverse) {
        ThmGridReverseColors(work);
        ShowRamp(d, *run);
    } else if (id == kGlList && e->control.a) {
        // A list event with a nonzero a opens the colour editor for the chosen row; other list
        // events just move the value box.
        EditColour(d, run);
    } else if (id == kGlList) {
        // The order matters: the box is read into the row it was showing before ShowValue points
        // it at the newly chosen one. The other way round, the typed number would be overwritten.
        ReadValue(d, run);
        ShowValue(d, run);
    } else if (id == kGlInterpolator) {
        GridLookInterpolator(d, run);
    } else if (id == kGlOk) {
        // A number typed just before OK has not been stored yet, as the box is otherwise read only
        // when the list is used.
        ReadValue(d, run);
        if (!ReadRelief(d, run)) return 1;
        // Set last, after the relief fields have passed; a number out of range returns above with
        // the dialog still open.
        run->accepted = true;
        pwl_win_destroy(d);
    } else if (id == kGlCancel) {
        pwl_win_destroy(d);
    }
    return 1;
}

// The working copy of a grid layer: its theme (or a theme of its table),
// which knows the light the grid was last shaded with, with what the layer
// shows now: its own display settings (else its table's) and whether its
// relief shading is shown.
ThemeRec* LayerWorkTheme(LayerRec* layer) {
    // Null when the table has no raster image to work on, and the caller then shows no dialog.
    RasterPartRec* part = RasterPartOf(layer->table);
    if (!part || !ImageOf(part)) return nullptr;
    ThemeRec* work = nullptr;
    // A theme with at least two inflections is cloned, so editing never touches the layer's own.
    // Otherwise a new grid theme is attached to the table, and freed again if that fails. The
    // caller owns the result.
    if (ThmGridInflectionCount(layer->theme) >= 2) {
        work = ThmClone(layer->theme);
    } else if ((work = ThmNewGrid()) && !ThmGridAttachTable(work, layer->table)) {
        ThmFreeHandle(&work);
    }
    if (!work) return nullptr;
    // The layer's own settings take precedence over those shared by its table. They replace what
    // the clone brought along, so the dialog opens with what is on screen.
    const RasterDisplayRec& shown = layer->rasterDisplay ? *layer->rasterDisplay : part->display;
    ThmGridSetContrast(work, std::clamp<int>(shown.contrast, 0, 100));
    ThmGridSetBrightness(work, std::clamp<int>(shown.brightness, 0, 100));
    ThmGridSetAlpha(work, shown.alpha);
    ThmGridSetGrayscale(work, shown.greyScale);
    ThmGridSetRelief(work, part->reliefShown);
    return work;
}

std::string OnOff(bool on) {
    return on ? "On" : "Off";
}

// Dialog 6070 over the run's working copy; run->accepted tells OK.
void GridLookRunDialog(GridLookRun* run) {
    auto text = [](MessageId id) { return std::string(LoadResString(id)); };
    // These strings must live until the dialog has run, because the definitions below point at
    // their characters instead of copying them.
    const std::string title = text(kStrGridThemeTitle), count = text(kStrGridThemeCount),
                      method = text(kStrGridThemeMethod), reverse = text(kStrGridThemeReverse),
                      lowest = text(kStrGridThemeLowest), highest = text(kStrGridThemeHighest),
                      relief = text(kStrGridThemeRelief), horizontal = text(kStrGridThemeHorizontal),
                      vertical = text(kStrGridThemeVertical), scale = text(kStrGridThemeScale),
                      contrast = text(kStrPictureContrast), brightness = text(kStrPictureBrightness),
                      translucency = text(kStrPictureTranslucency), grey = text(kStrPictureGrey),
                      value = text(kStrGridThemeValue), round = text(kStrGridThemeRound),
                      colours = text(kStrGridThemePreview), cancel = text(kStrCancel),
                      settings = text(kStrThemeSettingsButton);
    // The four numbers of each control are top, left, bottom and right. The empty definition at
    // the end closes the list, so new controls go before it, and their place in the list sets the
    // tab order.
    std::vector<PwlControlDef> defs = {
        DialogDef(kPwlTypeModal, 40, 40, 300, 420, title.c_str(), 0),
        DialogDef(kPwlCtlText, 10, 8, 20, 70, count.c_str(), 0),
        DialogDef(kPwlCtlListEdit, 8, 72, 90, 120, "", kGlCount),
        DialogDef(kPwlCtlText, 10, 128, 20, 180, method.c_str(), 0),
        DialogDef(kPwlCtlListButton, 8, 182, 90, 300, "", kGlMethod),
        DialogDef(kPwlCtlListBox, 28, 8, 132, 120, "", kGlList, kPwlCtlOwnerDraw),
        DialogDef(kPwlCtlPushButton, 28, 128, 42, 220, reverse.c_str(), kGlReverse),
        DialogDef(kPwlCtlText, 50, 128, 60, 180, lowest.c_str(), 0),
        DialogDef(kPwlCtlText, 50, 182, 60, 260, "", kGlLowest),
        DialogDef(kPwlCtlText, 64, 128, 74, 180, highest.c_str(), 0),
        DialogDef(kPwlCtlText, 64, 182, 74, 260, "", kGlHighest),
        DialogDef(kPwlCtlText, 142, 8, 152, 80, contrast.c_str(), 0),
        DialogDef(kPwlCtlHScroll, 142, 82, 152, 220, "", kGlContrast),
        DialogDef(kPwlCtlText, 142, 226, 152, 260, "", kGlContrastText),
        DialogDef(kPwlCtlText, 158, 8, 168, 80, brightness.c_str(), 0),
        DialogDef(kPwlCtlHScroll, 158, 82, 168, 220, "", kGlBrightness),
        DialogDef(kPwlCtlText, 158, 226, 168, 260, "", kGlBrightnessText),
        DialogDef(kPwlCtlText, 174, 8, 184, 80, translucency.c_str(), 0),
        DialogDef(kPwlCtlHScroll, 174, 82, 184, 220, "", kGlTranslucency),
        DialogDef(kPwlCtlText, 174, 226, 184, 260, "", kGlTranslucencyText),
        DialogDef(kPwlCtlCheckBox, 190, 8, 200, 120, grey.c_str(), kGlGrey),
        DialogDef(kPwlCtlCheckBox, 206, 8, 216, 120, relief.c_str(), kGlRelief),
        DialogDef(kPwlCtlText, 208, 128, 218, 200, horizontal.c_str(), 19),
        DialogDef(kPwlCtlEdit, 206, 202, 218, 240, "", kGlHorizontal),
        DialogDef(kPwlCtlText, 222, 128, 232, 200, vertical.c_str(), 22),
        DialogDef(kPwlCtlEdit, 220, 202, 232, 240, "", kGlVertical),
        DialogDef(kPwlCtlText, 236, 128, 246, 200, scale.c_str(), 25),
        DialogDef(kPwlCtlEdit, 234, 202, 246, 240, "", kGlScale),
        DialogDef(kPwlCtlPushButton, 236, 260, 250, 310, "OK", kGlOk, kPwlCtlDefault),
        DialogDef(kPwlCtlPushButton, 236, 316, 250, 370, cancel.c_str(), kGlCancel),
        DialogDef(kPwlCtlPushButton, 236, 8, 250, 100, settings.c_str(), kGlInterpolator),
        // Last in the tab order: Tab from Reverse Colors goes on to the colour settings.
        DialogDef(kPwlCtlText, 80, 128, 90, 180, value.c_str(), 0),
        DialogDef(kPwlCtlEdit, 78, 182, 90, 260, "", kGlValue),
        DialogDef(kPwlCtlText, 96, 128, 106, 180, round.c_str(), 0),
        DialogDef(kPwlCtlListButton, 94, 182, 160, 260, "", kGlRound),
        DialogDef(kPwlCtlText, 110, 128, 120, 180, colours.c_str(), 0),
        DialogDef(kPwlCtlBitmapView, 110, 182, 130, 300, "", kGlRamp),
        PwlControlDef{},
    };
    RunNumberedDialog(6070, defs.data(), kDlgEventMask, GridLookProc, reinterpret_cast<PwlAttrValue>(run));
}

}  // namespace

// Turns a scroll event into a new slider value: codes 1 and 2 move by one, 3 and 4 by ten, 5 and 6
// take the thumb's position, and others leave the value alone. The result is held between 0 and
// 100, so code 4 at 95 gives 100, not 105.
std::int32_t SliderStep(std::int32_t code, std::int32_t thumb, std::int32_t value) {
    switch (code) {
        case 1:
        case 2:
            value += code == 1 ? -1 : 1;
            break;
        case 3:
        case 4:
            value += code == 3 ? -10 : 10;
            break;
        case 5:
        case 6:
            value = thumb;
            break;
        default:
            break;
    }
    return std::clamp<std::int32_t>(value, 0, 100);
}

// Writes the state as one to three statements, each ended by a line break. The first always comes;
// shading follows when asked for, and the switch that shows or hides relief comes last, after any
// shading it is to show.
std::string GridLookStatements(std::int32_t windowId, int layerNumber, const char* table,
                               const GridLookState& s) {
    std::string head = "Set Map Window " + std::to_string(windowId) + " Layer " + std::to_string(layerNumber);
    std::string out =
        head + " Inflect " + std::to_string(s.count) + (s.byPercent ? " By Percent" : "") + " At ";
    for (int i = 0; i < s.count; ++i) {
        char colour[48];
        // Splits a colour held with red in the high byte: 0xFF8000 becomes RGB(255, 128, 0). At
        // position 25 the entry reads "RGB(255, 128, 0) : 25", and a comma goes before every entry
        // but the first.
        std::snprintf(colour, sizeof colour, "RGB(%u, %u, %u) : ", (s.colours[i] >> 16) & 0xFF,
                      (s.colours[i] >> 8) & 0xFF, s.colours[i] & 0xFF);
        out += (i ? ", " : "") + std::string(colour) + Number(s.positions[i]);
    }
    // A negative method leaves out both Round and Use, for a layer whose theme does not tell how
    // its inflections were placed.
    if (s.method >= 0) out += " Round " + Number(s.round) + " Use " + std::to_string(s.method);
    out += " Contrast " + std::to_string(s.contrast) + " Brightness " + std::to_string(s.brightness) +
           " Translucency " + std::to_string(s.translucency) + " Grayscale " + OnOff(s.grey) + "\n";
    if (s.shade)
        out += "Relief Shade Grid " + std::string(table) + " Horizontal " + Number(s.horizontal) +
               " Vertical " + Number(s.vertical) + " Scale " + Number(s.scale) + "\n";
    if (s.reliefAllowed) out += head + " Relief " + OnOff(s.relief) + "\n";
    return out;
}

// Returns 1 once everything has been carried out, and 0 for a layer that is no grid, for Cancel
// and for any step that fails. Statements that ran before a failing one stay in force.
Flag16 GridLookDialog(PwlWindow* window, int layerIndex) {
    MapWinRec* map = MapWinFromWindow(window);
    LayerRec* layer = map ? LayerListNth(&map->content->layers, layerIndex) : nullptr;
    if (!layer || !LayerIsGrid(layer)) return 0;
    GridLookRun run;
    run.work = LayerWorkTheme(layer);
    // Frees both themes on every return below. It is declared after run and so destroyed before
    // it, while the pointers can still be read.
    struct WorkFree {
        GridLookRun* run;
        ~WorkFree() {
            ThmFreeHandle(&run->work);
            ThmFreeHandle(&run->remake);
        }
    } workFree{&run};
    if (!run.work) return 0;
    // The layer's own theme knows how its inflections were placed.
    const bool themed = ThmGridInflectionCount(layer->theme) >= 2;
    run.map = map;
    RasterPartRec* part = RasterPartOf(layer->table);
    run.reliefAllowed = ThmGridCheckFile(run.work) || ThmGridReliefRun(run.work);
    run.recorded = GridMadeRecordLoad(layer->table, &run.record);
    if (run.recorded) {
        double border = 0;
        for (const auto& p : run.record.params)
            if (StrEqualNoCase(p.first.c_str(), "BORDER")) border = p.second;
        // The shorter side less one and less the border on both sides: a grid of 105 by 203 with a
        // border of 2 gives 105 - 1 - 4 = 100. A border that is negative or a million and more
        // counts as 0, which keeps the conversion to an integer in range, and the result is at
        // least 1.
        run.cells = std::max<std::int32_t>(
            1, std::min(part->width, part->height) - 1 -
                   2 * static_cast<std::int32_t>(border >= 0 && border < 1e6 ? border : 0.0));
    }
    GridLookRunDialog(&run);
    if (!run.accepted) return 0;
    const ThemeRec* g = run.work;
    // New interpolator settings: the grid is made again into its file, which its open table reads again.
    if (run.remakeChanged) {
        // The new grid keeps the dialog's colours at their values.
        GridThemeObject* remade = ThmGridObject(run.remake);
        const GridThemeObject* chosen = ThmGridObject(run.work);
        // Both blocks are needed, as the inflections are copied from one theme's block into the
        // other's and the two themes go on being freed separately.
        if (!remade || !chosen || !remade->grid.block || !chosen->inflections.block) return 0;
        // The new grid is aimed at the layer's own table and file, so it replaces the present one
        // instead of making another.
        remade->grid.table = layer->table;
        StrCopyBounded(remade->grid.path, part->path, sizeof remade->grid.path);
        *remade->grid.block = *chosen->inflections.block;
        const std::string remake = ThmGridCreateText(run.remake);
        // This runs before any look statement, so if the grid cannot be made again the map's
        // settings are left as they were.
        if (remake.empty() || !RunStatementText(remake.c_str(), 1)) return 0;
    }
    GridLookState s;
    s.count = ThmGridInflectionCount(g);
    s.byPercent = ByPercent(ThmGridSpreadMethod(g));
    for (int i = 0; i < s.count; ++i) {
        s.colours[i] = ThmGridInflectionColor(g, i);
        // The positions go out unrounded, unlike in the list: an inflection shown as 33% may be
        // written as 33.3.
        s.positions[i] = s.byPercent ? ThmGridInflectionPercent(g, i) : ThmGridInflectionValue(g, i);
    }
    if (themed) {
        s.method = ThmGridSpreadMethod(g);
        s.round = ThmRoundStep(g);
    }
    s.contrast = Percent(ThmGridContrast(g)), s.brightness = Percent(ThmGridBrightness(g));
    s.translucency = Percent(ThmGridTranslucency(g));
    s.grey = ThmGridGrayscale(g), s.relief = ThmGridRelief(g), s.reliefAllowed = run.reliefAllowed;
    const ReliefShadeSettings& asked = ThmGridObject(g)->relief;
    s.horizontal = asked.horizontal, s.vertical = asked.vertical, s.scale = asked.scale;
    // The shading is made again only when it is wanted and the grid does not
    // hold it as asked.
    s.shade = s.reliefAllowed && ThmGridReliefIfNeeded(g);
    // Layers count from 0 in the code and from 1 in statements, so index 0 is written as Layer 1.
    const std::string statements =
        GridLookStatements(MapSysIdOf(window), layerIndex + 1, layer->table ? layer->table->alias : "", s);
    // One statement a run: a statement may go on over the next line.
    std::size_t start = 0;
    while (start < statements.size()) {
        const std::size_t end = statements.find('\n', start);
        // The break itself is left out of the text that is run. As every statement ends with one,
        // start lands on the end of the text after the last, and no empty statement is run.
        if (!RunStatementText(statements.substr(start, end - start).c_str(), 1)) return 0;
        start = end == std::string::npos ? statements.size() : end + 1;
    }
    // The layer's theme reads the grid made or shaded again, and every window of it draws it.
    ThemeRec* shown = MapWinLayerTheme(MapContentOfWindow(window), layerIndex);
    // With no theme to bring up to date the work is already done, so this counts as success.
    if (!shown) return 1;
    // A grid made again is read in first; the shading, if it was also made again, is picked up
    // after that by opening the file once more.
    if (run.remakeChanged && !ThmGridRecreate(shown)) return 0;
    if (s.shade && !ThmGridReopenFile(shown)) return 0;
    return 1;
}

// The same dialog for a theme instead of a map layer: no statements are run, and on OK the theme
// itself takes the new settings. Returns 0 and leaves the theme unchanged on Cancel or when it has
// fewer than two inflections.
Flag16 GridThemeOptionsDialog(ThemeRec* theme) {
    if (ThmGridInflectionCount(theme) < 2) return 0;
    GridLookRun run;
    run.work = ThmClone(theme);
    struct WorkFree {
        GridLookRun* run;
        // Only the working copy needs freeing. The run is never marked as recorded here, so the
        // interpolator button stays hidden and no second theme is made.
        ~WorkFree() { ThmFreeHandle(&run->work); }
    } workFree{&run};
    if (!run.work) return 0;
    // A grid not made yet: the range is that of the values it is to be made of.
    double lo = 0, hi = 0;
    // An existing range, with its maximum above its minimum, is kept. Otherwise the source's range
    // is used, provided it is finite and not empty, so a source whose values are all equal changes
    // nothing.
    if (!(ThmGridRangeMax(run.work) > ThmGridRangeMin(run.work)) && ThmGridSourceRange(run.work, &lo, &hi) &&
        hi > lo && std::isfinite(lo) && std::isfinite(hi)) {
        ThmGridSetRange(run.work, lo, hi);
        // Inflections placed by percent get new values from the new range: over 200 to 400, 25
        // percent stands for 250. Those placed by value already say where they belong and are left
        // alone.
        if (WorkByPercent(run))
            InflectionListRescale(&ThmGridObject(run.work)->inflections, ThmRoundStep(run.work));
    }
    // The shading is made with the grid, so it may always be asked for.
    run.reliefAllowed = true;
    GridLookRunDialog(&run);
    if (!run.accepted) return 0;
    ThmGridLegendTexts(run.work, 0);
    // The theme takes the working copy whole; a copy that cannot be made leaves it as it was.
    ThemeRec* kept = ThmClone(run.work);
    if (!kept) return 0;
    // Only after the clone has succeeded are the theme's old contents released; its record stays
    // where it is, so pointers held to the theme remain good.
    ThmFree(theme);
    std::memcpy(static_cast<void*>(theme), kept, sizeof *theme);
    MemHandle shell = kept;
    // Frees just the clone's outer record. What it pointed to now belongs to the theme, so freeing
    // it as a whole theme here would leave the caller's theme with dangling pointers.
    FreeHandle(&shell);
    return 1;
}
