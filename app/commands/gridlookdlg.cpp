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
#include "kestrel/runtext.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/rasterbind.h"
#include "raster/rasterdisplay.h"
#include "raster/rasterrec.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"
#include "themes/gridsource.h"
#include "themes/thmdlgvalues.h"
#include "themes/thmgrid.h"
#include "themes/thmranges.h"

namespace {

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
    std::string interpolator, version, source, expression;
    bool ignore = false;
    double ignored = 0;
    std::vector<std::pair<std::string, double>> params;
};

struct GridLookRun {
    GridLook look;
    // The layer's grid made again with other interpolator settings: the
    // record, and a grid theme over its source table holding the new ones.
    bool recorded = false;
    GridMadeRecord record;
    ThemeRec* remake = nullptr;
    bool remakeChanged = false;
    MapWinRec* map = nullptr;
    std::int32_t cells = 0;  // the grid's shorter side in cells, its border left out
    GridLook start;
    const ThemeRec* theme = nullptr;  // the layer's grid theme, for the rounding list
    double round = 0;
    int shownRow = -1;  // the row the value box shows
    bool accepted = false;
};

bool ByPercent(int method) {
    return method == 0 || method == 2;
}

double PercentOf(const GridLook& g, double v) {
    return g.highest > g.lowest ? (v - g.lowest) * 100.0 / (g.highest - g.lowest) : 0.0;
}
double ValueOf(const GridLook& g, double p) {
    return g.lowest + (g.highest - g.lowest) * p / 100.0;
}

std::uint32_t Blend(std::uint32_t from, std::uint32_t to, double t) {
    std::uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const int a = static_cast<int>((from >> shift) & 0xFF), b = static_cast<int>((to >> shift) & 0xFF);
        const int c = std::clamp(static_cast<int>(a + (b - a) * t), 0, 255);
        out |= static_cast<std::uint32_t>(c) << shift;
    }
    return out;
}

}  // namespace

void GridLookSetCount(GridLook* g, int n) {
    n = std::clamp(n, 2, 255);
    const int c = g->count;
    const std::uint32_t last = g->colours[c - 1];
    const std::uint32_t from = g->colours[std::max(c - 2, 0)];
    switch (g->method) {
        case 0:
        case 1:
            for (int i = 0; i < n; ++i) {
                const double p = std::round(i * 100.0 / (n - 1));
                if (g->method == 0) {
                    g->percents[i] = p;
                    g->values[i] = ValueOf(*g, p);
                } else {
                    g->values[i] = g->lowest + i * (g->highest - g->lowest) / (n - 1);
                    g->percents[i] = PercentOf(*g, g->values[i]);
                }
            }
            break;
        default:
            if (n > c) {
                const int base = std::max(c - 2, 0);
                const double p0 = g->percents[base], v0 = g->values[base];
                const double dp = (g->percents[c - 1] - p0) / (n - c + 1),
                             dv = (g->values[c - 1] - v0) / (n - c + 1);
                for (int i = base + 1; i < n; ++i) {
                    if (g->method == 2) {
                        g->percents[i] = std::round(p0 + (i - base) * dp);
                        g->values[i] = ValueOf(*g, g->percents[i]);
                    } else {
                        g->values[i] = v0 + (i - base) * dv;
                        g->percents[i] = PercentOf(*g, g->values[i]);
                    }
                }
            } else if (n < c) {
                g->values[n - 1] = g->values[c - 1];
                g->percents[n - 1] = g->percents[c - 1];
            }
            break;
    }
    if (n > c)
        for (int i = 1; i <= n - c; ++i)
            g->colours[c - 2 + i] = Blend(from, last, static_cast<double>(i) / (n - c + 1));
    if (n != c) g->colours[n - 1] = last;
    g->count = n;
}

namespace {

void Reverse(GridLook* g) {
    std::reverse(g->colours, g->colours + g->count);
}

// The colour of a value between the inflections, then brightness, contrast
// and grey scale as the map shows them.
std::uint32_t ColourFor(const GridLook& g, double v) {
    std::uint32_t c = g.colours[0];
    if (v >= g.values[g.count - 1]) {
        c = g.colours[g.count - 1];
    } else {
        for (int i = 0; i + 1 < g.count; ++i)
            if (v >= g.values[i] && v < g.values[i + 1]) {
                c = Blend(g.colours[i], g.colours[i + 1],
                          (v - g.values[i]) / (g.values[i + 1] - g.values[i]));
                break;
            }
    }
    auto table = [&](int level) {
        if (g.contrast >= 100) return 255;
        const double slope = std::tan(g.contrast * 0.015708);
        return std::clamp((g.brightness - 50) * 256 / 50 + static_cast<int>(level * slope), 0, 255);
    };
    int r = static_cast<int>((c >> 16) & 0xFF), gr = static_cast<int>((c >> 8) & 0xFF),
        b = static_cast<int>(c & 0xFF);
    if (g.grey) {
        const int level = std::clamp(static_cast<int>(0.30 * r + 0.59 * gr + 0.11 * b), 0, 255);
        r = gr = b = table(level);
    } else {
        r = table(r), gr = table(gr), b = table(b);
    }
    return RgbPack(r, gr, b);
}

// The ramp preview: a picture of the control's size, framed in black, one
// column a value from the first inflection's to the last one's. The dialog
// layer's picture control shows it, so no paint of the dialog's own is needed.
void ShowRamp(PwlWindow* d, const GridLook& g) {
    PwlWindow* control = pwl_ctl_get(d, kGlRamp);
    if (!control) return;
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
    fill(0, 0, w, h, 0);
    const int n = w - 2;
    const double first = g.values[0], last = g.values[g.count - 1];
    for (int k = 0; k < n; ++k) fill(1 + k, 1, 2 + k, h - 1, ColourFor(g, first + k * (last - first) / n));
    PicCtlPut(d, kGlRamp, StylePictureEnd(surface));
}

std::string Number(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

void FillList(PwlWindow* d, const GridLook& g) {
    std::vector<std::string> rows;
    for (int i = 0; i < g.count; ++i)
        rows.push_back(ByPercent(g.method) ? Number(std::round(g.percents[i])) + "%"
                                           : DlgDoubleText(g.values[i]));
    const int chosen = std::max(DlgListChosenIndex(d, kGlList), 0);
    CtlComboSetItems(d, kGlList, rows, 0);
    DlgListChoose(d, kGlList, std::min(chosen, g.count - 1));
}

void FillBox(PwlNdc dc, int left, int top, int right, int bottom, std::uint32_t rgb) {
    if (right <= left || bottom <= top) return;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNobj brush = d->create_brush(PWLN_BS_SOLID, 0, ColourRgbSwap(rgb), nullptr);
    if (!brush) return;
    d->fill_rect(dc, left, top, right, bottom, brush);
    d->delete_object(brush);
}

// One row of the inflection list: a framed swatch of its colour, then its position.
void DrawRow(const PwlDrawItem* item, const GridLook& g) {
    if (!item || item->id != kGlList || !item->control || item->item < 0 || item->item >= g.count) return;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNdc dc = d->window_dc(item->control->native);
    if (!dc) return;
    const PwlRect& r = item->rect;
    const bool selected = (item->state & kPwlDrawSelected) != 0;
    FillBox(dc, r.left, r.top, r.right, r.bottom, selected ? 0x000080 : 0xFFFFFF);
    const int side = std::clamp(r.bottom - r.top - 2, 4, 16);
    const int top = r.top + (r.bottom - r.top - side) / 2;
    FillBox(dc, r.left + 2, top, r.left + 2 + side, top + side, 0);
    FillBox(dc, r.left + 3, top + 1, r.left + 1 + side, top + side - 1, g.colours[item->item]);
    char text[64] = {};
    pwl_list_get_text(item->control, item->item, text, sizeof text);
    d->select(dc, d->stock(PWLN_STOCK_SYSTEM_FONT));
    d->set_bk_mode(dc, 0);
    d->set_text_color(dc, selected ? 0xFFFFFF : 0);
    PwlNativeTextMetrics tm{};
    d->text_metrics(dc, &tm);
    d->text_out(dc, r.left + side + 8, r.top + std::max(0, (r.bottom - r.top - tm.height) / 2), text,
                static_cast<int>(std::strlen(text)));
    d->delete_dc(dc);
}

double PositionOf(const GridLook& g, int i) {
    return ByPercent(g.method) ? std::round(g.percents[i]) : g.values[i];
}

void ShowValue(PwlWindow* d, GridLookRun* run) {
    const int i = DlgListChosenIndex(d, kGlList);
    run->shownRow = i >= 0 && i < run->look.count ? i : -1;
    if (run->shownRow >= 0) DlgSetDouble(d, kGlValue, PositionOf(run->look, run->shownRow));
}

// The value box read into the row it shows: a value by the value methods
// (which then keep the values), a percentage by the percent methods.
void ReadValue(PwlWindow* d, GridLookRun* run) {
    GridLook& g = run->look;
    const int i = run->shownRow;
    double v = 0;
    if (i < 0 || i >= g.count || !DlgTextToDouble(DlgControlText(d, kGlValue).c_str(), &v)) return;
    if (v == PositionOf(g, i)) return;
    if (ByPercent(g.method)) {
        g.percents[i] = std::clamp(v, 0.0, 100.0);
        g.values[i] = ValueOf(g, g.percents[i]);
        g.method = 2;
    } else {
        g.values[i] = v;
        g.percents[i] = PercentOf(g, v);
        g.method = 3;
    }
    DlgListChoose(d, kGlMethod, g.method);
    FillList(d, g);
    ShowRamp(d, g);
}

void ShowTexts(PwlWindow* d, const GridLook& g) {
    const struct {
        int bar, text, value;
    } sliders[] = {{kGlContrast, kGlContrastText, g.contrast},
                   {kGlBrightness, kGlBrightnessText, g.brightness},
                   {kGlTranslucency, kGlTranslucencyText, g.translucency}};
    for (const auto& s : sliders) {
        if (PwlWindow* bar = pwl_ctl_get(d, s.bar)) pwl_scroll_set_pos(bar, 2, s.value);
        DlgSetItemText(d, s.text, (std::to_string(s.value) + "%").c_str());
    }
    DlgSetChecked(d, kGlGrey, g.grey);
    DlgSetChecked(d, kGlRelief, g.relief);
    DlgEnableControl(d, kGlRelief, g.reliefAllowed);
    for (int id = 19; id <= 27; ++id) DlgEnableControl(d, id, g.relief && g.reliefAllowed);
}

void SetMethod(PwlWindow* d, GridLookRun* run, int method) {
    if (method < 0 || method > 3 || method == run->look.method) return;
    run->look.method = method;
    GridLookSetCount(&run->look, run->look.count);
    FillList(d, run->look);
    ShowValue(d, run);
    ShowRamp(d, run->look);
}

void ReadCount(PwlWindow* d, GridLookRun* run) {
    std::int32_t n = 0;
    if (!DlgTextToLong(DlgControlText(d, kGlCount).c_str(), &n)) return;
    if (n < 2) {
        n = 2;
        DlgListChoose(d, kGlCount, 0);
    } else if (n > 255) {
        n = 255;
        DlgSetItemText(d, kGlCount, "255");
    }
    if (n == run->look.count) return;
    GridLookSetCount(&run->look, n);
    FillList(d, run->look);
    ShowValue(d, run);
    ShowRamp(d, run->look);
}

// The rounding list: "(None)" is no rounding; value positions are rounded at once.
void ReadRound(PwlWindow* d, GridLookRun* run) {
    double step = 0;
    if (DlgListChosenIndex(d, kGlRound) > 0 && !DlgTextToDouble(DlgControlText(d, kGlRound).c_str(), &step))
        return;
    if (step < 0 || step == run->round) return;
    run->round = step;
    GridLook& g = run->look;
    if (step > 0 && !ByPercent(g.method))
        for (int i = 0; i < g.count; ++i) {
            g.values[i] = std::round(g.values[i] / step) * step;
            g.percents[i] = PercentOf(g, g.values[i]);
        }
    FillList(d, g);
    ShowValue(d, run);
    ShowRamp(d, g);
}

void EditColour(PwlWindow* d, GridLookRun* run) {
    const int i = DlgListChosenIndex(d, kGlList);
    if (i < 0 || i >= run->look.count) return;
    std::uint32_t colour = run->look.colours[i];
    if (DlgRun1750(&colour)) {
        run->look.colours[i] = colour & 0xFFFFFF;
        ShowRamp(d, run->look);
    }
}

bool ReadRelief(PwlWindow* d, GridLook* g) {
    if (!g->relief) return true;
    return DlgGetDoubleInRange(d, kGlScale, &g->scale, 0, 100) &&
           DlgGetDoubleInRange(d, kGlHorizontal, &g->horizontal, 0, 360) &&
           DlgGetDoubleInRange(d, kGlVertical, &g->vertical, 0, 360);
}

// Whether the working settings are still those the grid was made with.
bool GridLookSameParams(const GridLookRun& run) {
    const GridThemeObject* g = ThmGridObject(run.remake);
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
    return compared == static_cast<int>(run.record.params.size()) && g->cellCount == run.cells;
}

// The interpolator, its parameters and the source of the points; false when
// the table does not say how its grid was made.
bool GridMadeRecordLoad(TableRec* grid, GridMadeRecord* r) {
    char text[kMetaPartLimit + 1] = {};
    auto get = [&](const char* key) {
        text[0] = 0;
        return TableMetadataGet(grid, key, sizeof text, text) && text[0];
    };
    if (!get("\\Interpolator")) return false;
    r->interpolator = text;
    if (get("\\Interpolator\\Version")) r->version = text;
    if (!get("\\Interpolator\\Source Data\\Table")) return false;
    r->source = text;
    if (!get("\\Interpolator\\Source Data\\Expression")) return false;
    r->expression = text;
    // An expression read from a file stays one statement's clause.
    for (const char c : r->expression)
        if (static_cast<unsigned char>(c) < 0x20) return false;
    if (get("\\Interpolator\\Source Data\\Ignore")) {
        r->ignore = true;
        r->ignored = std::strtod(text, nullptr);
    }
    MetadataNode* child = nullptr;
    TableMetadataTree* tree = TableMetadata(grid, 0);
    if (tree && MetadataFirstChild(tree, "\\Interpolator\\Parameter", &child)) {
        char name[kMetaPartLimit + 1] = {}, value[kMetaPartLimit + 1] = {};
        while (child && MetadataChildNext(&child, name, sizeof name, value, sizeof value) >= 0)
            r->params.push_back({name, std::strtod(value, nullptr)});
    }
    return true;
}

// Create Grid of the recorded source into the layer's grid file with the new
// interpolator settings and the dialog's inflections.
std::string GridRemakeText(const GridLookRun& run, const char* file) {
    const GridThemeObject* g = ThmGridObject(run.remake);
    const TableRec* source = ThmGetTable(run.remake);
    if (!g || !source || !file || !file[0]) return "";
    auto quoted = [](const std::string& text) {
        std::vector<char> out(text.size() * 2 + 16);
        StrQuoteDouble(out.data(), text.c_str(), out.size());
        return std::string(out.data());
    };
    const GridLook& l = run.look;
    std::string out =
        "Create Grid From " + std::string(source->alias) + " With " + run.record.expression + " ";
    if (run.record.ignore) out += "Ignore " + Number(run.record.ignored) + " ";
    out += "Into " + quoted(file) + " Inflect " + std::to_string(l.count) + " At ";
    for (int i = 0; i < l.count; ++i) {
        char colour[48];
        std::snprintf(colour, sizeof colour, "RGB(%u, %u, %u) : ", (l.colours[i] >> 16) & 0xFF,
                      (l.colours[i] >> 8) & 0xFF, l.colours[i] & 0xFF);
        out += (i ? ", " : "") + std::string(colour) + Number(l.values[i]);
    }
    out += " Cell Min " + std::to_string(g->cellCount > 0 ? g->cellCount : 100) + " ";
    for (int i = 0; i < g->paramCount; ++i)
        if (StrEqualNoCase(g->params[i].name, "BORDER") && g->params[i].value >= 1 &&
            g->params[i].value < 1e6)
            out += "Border " + std::to_string(static_cast<long>(g->params[i].value)) + " ";
    out += "Interpolate With " + quoted(g->interpolator) + " ";
    if (g->version[0]) out += "Version " + quoted(g->version) + " ";
    out += "Using " + std::to_string(g->paramCount);
    for (int i = 0; i < g->paramCount; ++i)
        out += std::string(i ? ", " : " ") + quoted(g->params[i].name) + " : " +
               quoted(Number(g->params[i].value));
    return out;
}

// The interpolator's own dialog over the settings the grid was made with.
void GridLookInterpolator(PwlWindow* d, GridLookRun* run) {
    if (!run->recorded) return;
    if (!run->remake) {
        char alias[kPathSize] = {};
        PathToAlias(run->record.source.c_str(), alias);
        TableRec* source = nullptr;
        if (!FindTableByName(alias, nullptr, &source) || !source) {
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
        for (const auto& p : run->record.params) ThmGridSetParam(run->remake, p.first.c_str(), p.second);
    }
    if (ThmGridCreateDialogRun(d, run->remake, run->map) && !GridLookSameParams(*run))
        run->remakeChanged = true;
}

std::int32_t GridLookProc(PwlWindow* d, PwlEvent* e) {
    auto* run = reinterpret_cast<GridLookRun*>(pwl_win_get_data(d));
    if (!run) return 1;
    GridLook& g = run->look;
    switch (e->kind) {
        case kPwlEvCreate: {
            for (int id : {kGlContrast, kGlBrightness, kGlTranslucency})
                if (PwlWindow* bar = pwl_ctl_get(d, id)) pwl_scroll_set_range(bar, 2, 0, 100);
            DlgSetDouble(d, kGlLowest, g.lowest);
            DlgSetDouble(d, kGlHighest, g.highest);
            std::vector<std::string> counts, methods;
            for (int n = 2; n <= 16; ++n) counts.push_back(std::to_string(n));
            for (int m = 0; m < 4; ++m) methods.push_back(DlgResItem(kStrGridSpreadMethods, m));
            CtlComboSetItems(d, kGlCount, counts, 0);
            if (g.count <= 16)
                DlgListChoose(d, kGlCount, g.count - 2);
            else
                DlgSetItemText(d, kGlCount, std::to_string(g.count).c_str());
            CtlComboSetItems(d, kGlMethod, methods, 0);
            DlgListChoose(d, kGlMethod, g.method);
            DlgSetDouble(d, kGlHorizontal, g.horizontal);
            DlgSetDouble(d, kGlVertical, g.vertical);
            DlgSetDouble(d, kGlScale, g.scale);
            FillList(d, g);
            ShowTexts(d, g);
            ShowValue(d, run);
            if (run->theme) DlgFillRoundingList(d, kGlRound, run->theme);
            // The interpolator settings only of a grid that records how it was made.
            DlgShowControl(d, kGlInterpolator, run->recorded ? 1 : 0);
            ShowRamp(d, g);
            DlgFocusControl(d, kGlReverse);
            return 1;
        }
        case kPwlEvClose:
            pwl_win_destroy(d);
            return 1;
        case kPwlEvControl:
            break;
        case kPwlEvProgram:
            if (e->program.code == kPwlProgramDrawItem)
                DrawRow(static_cast<PwlDrawItem*>(e->program.data), g);
            return 1;
        default:
            return 1;
    }
    const int id = e->control.id;
    std::int32_t* slider = id == kGlContrast       ? &g.contrast
                           : id == kGlBrightness   ? &g.brightness
                           : id == kGlTranslucency ? &g.translucency
                                                   : nullptr;
    if (slider) {
        const std::int32_t v = SliderStep(e->control.a, e->control.b, *slider);
        if (v != *slider) {
            *slider = v;
            ShowTexts(d, g);
            if (id != kGlTranslucency) ShowRamp(d, g);
        }
    } else if (id == kGlGrey) {
        g.grey = !g.grey;
        ShowTexts(d, g);
        ShowRamp(d, g);
    } else if (id == kGlRelief) {
        g.relief = !g.relief;
        ShowTexts(d, g);
    } else if (id == kGlMethod) {
        SetMethod(d, run, DlgListChosenIndex(d, kGlMethod));
    } else if (id == kGlCount) {
        ReadCount(d, run);
    } else if (id == kGlRound) {
        ReadRound(d, run);
    } else if (id == kGlReverse) {
        Reverse(&g);
        ShowRamp(d, g);
    } else if (id == kGlList && e->control.a) {
        EditColour(d, run);
    } else if (id == kGlList) {
        ReadValue(d, run);
        ShowValue(d, run);
    } else if (id == kGlInterpolator) {
        GridLookInterpolator(d, run);
    } else if (id == kGlOk) {
        ReadValue(d, run);
        if (!ReadRelief(d, &g)) return 1;
        run->accepted = true;
        pwl_win_destroy(d);
    } else if (id == kGlCancel) {
        pwl_win_destroy(d);
    }
    return 1;
}

// What the layer shows now: its inflections, its own display settings (else
// its table's) and whether its relief shading is shown.
bool ReadLayer(LayerRec* layer, GridLook* g) {
    RasterPartRec* part = RasterPartOf(layer->table);
    RasterImageRec* rec = ImageOf(part);
    InflectionBlock b{};
    if (!rec || !GridReadInflections(rec, &b, &g->lowest, &g->highest) || b.count < 2) return false;
    g->count = std::min<int>(b.count, 255);
    for (int i = 0; i < g->count; ++i) {
        g->values[i] = b.values[i];
        g->percents[i] = PercentOf(*g, b.values[i]);
        g->colours[i] = RgbPack(b.colours[i].red, b.colours[i].green, b.colours[i].blue);
    }
    const RasterDisplayRec& shown = layer->rasterDisplay ? *layer->rasterDisplay : part->display;
    g->contrast = std::clamp<int>(shown.contrast, 0, 100);
    g->brightness = std::clamp<int>(shown.brightness, 0, 100);
    g->translucency = std::clamp(static_cast<int>(std::lround((255 - shown.alpha) / 2.55)), 0, 100);
    g->grey = shown.greyScale != 0;
    g->relief = part->reliefShown != 0;
    g->reliefAllowed = part->kind == kRasterKindGrid;
    return true;
}

std::string OnOff(bool on) {
    return on ? "On" : "Off";
}

// Dialog 6070 over the run's working copy; run->accepted tells OK.
void GridLookRunDialog(GridLookRun* run) {
    run->start = run->look;
    auto text = [](MessageId id) { return std::string(LoadResString(id)); };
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

std::string GridLookStatements(std::int32_t windowId, int layerNumber, const char* table,
                               const GridLookState& s) {
    std::string head = "Set Map Window " + std::to_string(windowId) + " Layer " + std::to_string(layerNumber);
    std::string out =
        head + " Inflect " + std::to_string(s.count) + (s.byPercent ? " By Percent" : "") + " At ";
    for (int i = 0; i < s.count; ++i) {
        char colour[48];
        std::snprintf(colour, sizeof colour, "RGB(%u, %u, %u) : ", (s.colours[i] >> 16) & 0xFF,
                      (s.colours[i] >> 8) & 0xFF, s.colours[i] & 0xFF);
        out += (i ? ", " : "") + std::string(colour) + Number(s.positions[i]);
    }
    if (s.method >= 0) out += " Round " + Number(s.round) + " Use " + std::to_string(s.method);
    out += " Contrast " + std::to_string(s.contrast) + " Brightness " + std::to_string(s.brightness) +
           " Translucency " + std::to_string(s.translucency) + " Grayscale " + OnOff(s.grey) + "\n";
    if (s.shade)
        out += "Relief Shade Grid " + std::string(table) + " Horizontal " + Number(s.horizontal) +
               " Vertical " + Number(s.vertical) + " Scale " + Number(s.scale) + "\n";
    if (s.reliefAllowed) out += head + " Relief " + OnOff(s.relief) + "\n";
    return out;
}

Flag16 GridLookDialog(PwlWindow* window, int layerIndex) {
    MapWinRec* map = MapWinFromWindow(window);
    LayerRec* layer = map ? LayerListNth(&map->layers, layerIndex) : nullptr;
    if (!layer || !LayerIsGrid(layer)) return 0;
    GridLookRun run;
    if (!ReadLayer(layer, &run.look)) return 0;
    run.look.method = 3;
    // The layer's theme knows how the inflections were placed.
    const int themed = ThmGridInflectionCount(layer->theme);
    if (themed >= 2) {
        const GridThemeObject* t = ThmGridObject(layer->theme);
        run.theme = layer->theme;
        run.round = ThmRoundStep(layer->theme);
        run.look.method = t->spreadMethod;
        run.look.count = themed;
        for (int i = 0; i < themed; ++i) {
            run.look.colours[i] = t->colours[i];
            run.look.values[i] = t->values[i];
            run.look.percents[i] = t->percents[i];
        }
    }
    run.map = map;
    RasterPartRec* part = RasterPartOf(layer->table);
    run.recorded = part && GridMadeRecordLoad(layer->table, &run.record);
    if (run.recorded) {
        double border = 0;
        for (const auto& p : run.record.params)
            if (StrEqualNoCase(p.first.c_str(), "BORDER")) border = p.second;
        run.cells = std::max<std::int32_t>(
            1, std::min(part->width, part->height) - 1 -
                   2 * static_cast<std::int32_t>(border >= 0 && border < 1e6 ? border : 0.0));
    }
    struct RemakeFree {
        ThemeRec** theme;
        ~RemakeFree() { ThmFreeHandle(theme); }
    } remakeFree{&run.remake};
    GridLookRunDialog(&run);
    if (!run.accepted) return 0;
    const GridLook& g = run.look;
    // New interpolator settings: the grid is made again into its file, which its open table reads again.
    if (run.remakeChanged && part) {
        const std::string path = part->path;
        const std::string remake = GridRemakeText(run, path.c_str());
        if (remake.empty() || !RunStatementText(remake.c_str(), 1)) return 0;
    }
    GridLookState s;
    s.count = g.count;
    s.byPercent = ByPercent(g.method);
    for (int i = 0; i < g.count; ++i) {
        s.colours[i] = g.colours[i];
        s.positions[i] = s.byPercent ? g.percents[i] : g.values[i];
    }
    if (themed >= 2) {
        s.method = g.method;
        s.round = run.round;
    }
    s.contrast = g.contrast, s.brightness = g.brightness, s.translucency = g.translucency;
    s.grey = g.grey, s.relief = g.relief, s.reliefAllowed = g.reliefAllowed;
    s.horizontal = g.horizontal, s.vertical = g.vertical, s.scale = g.scale;
    // The shading is made again only when it is wanted and is not there as asked.
    s.shade = g.relief && g.reliefAllowed &&
              (!run.start.relief || g.horizontal != run.start.horizontal ||
               g.vertical != run.start.vertical || g.scale != run.start.scale);
    const std::string statements =
        GridLookStatements(MapSysIdOf(window), layerIndex + 1, layer->table ? layer->table->alias : "", s);
    // One statement a run: a statement may go on over the next line.
    std::size_t start = 0;
    while (start < statements.size()) {
        const std::size_t end = statements.find('\n', start);
        if (!RunStatementText(statements.substr(start, end - start).c_str(), 1)) return 0;
        start = end == std::string::npos ? statements.size() : end + 1;
    }
    return 1;
}

Flag16 GridThemeOptionsDialog(ThemeRec* theme) {
    GridThemeObject* t = ThmGridObject(theme);
    if (!t || t->count < 2) return 0;
    // A grid not made yet: the range is that of the values it is to be made of.
    double lo = 0, hi = 0;
    if (!(t->maximum > t->minimum) && ThmGridSourceRange(theme, &lo, &hi) && hi > lo && std::isfinite(lo) &&
        std::isfinite(hi)) {
        t->minimum = lo;
        t->maximum = hi;
        if (ByPercent(t->spreadMethod))
            for (int i = 0; i < t->count; ++i) ThmGridSetInflectionPercent(theme, i, t->percents[i]);
    }
    GridLookRun run;
    GridLook& g = run.look;
    g.count = std::min<int>(t->count, 255);
    for (int i = 0; i < g.count; ++i) {
        g.colours[i] = t->colours[i];
        g.values[i] = t->values[i];
        g.percents[i] = t->percents[i];
    }
    g.method = t->spreadMethod;
    g.lowest = t->minimum;
    g.highest = t->maximum;
    g.contrast = std::clamp(static_cast<int>(std::lround(t->contrast)), 0, 100);
    g.brightness = std::clamp(static_cast<int>(std::lround(t->brightness)), 0, 100);
    g.translucency = std::clamp(static_cast<int>(std::lround((255 - t->alpha) / 2.55)), 0, 100);
    g.grey = t->grayscale != 0;
    g.relief = t->relief != 0;
    // The shading is made with the grid, so it may always be asked for.
    g.reliefAllowed = true;
    g.horizontal = t->reliefHorizontal;
    g.vertical = t->reliefVertical;
    g.scale = t->reliefScale;
    run.theme = theme;
    run.round = ThmRoundStep(theme);
    GridLookRunDialog(&run);
    if (!run.accepted) return 0;
    const bool byPercent = ByPercent(g.method);
    std::vector<double> positions(static_cast<std::size_t>(g.count));
    for (int i = 0; i < g.count; ++i)
        positions[static_cast<std::size_t>(i)] = byPercent ? g.percents[i] : g.values[i];
    ThmSetRoundStep(theme, run.round);
    if (!ThmGridSetInflections(theme, g.count, g.colours, positions.data(), byPercent ? 1 : 0)) return 0;
    ThmGridSetSpreadMethod(theme, g.method);
    ThmGridSetContrast(theme, g.contrast);
    ThmGridSetBrightness(theme, g.brightness);
    ThmGridSetAlpha(theme, static_cast<int>(std::lround(255 - g.translucency * 2.55)));
    ThmGridSetGrayscale(theme, g.grey ? 1 : 0);
    ThmGridSetRelief(theme, g.relief ? 1 : 0);
    ReliefSetHorizontalAngle(theme, g.horizontal);
    ReliefSetVerticalAngle(theme, g.vertical);
    ReliefSetVerticalScale(theme, g.scale);
    ThmGridLegendTexts(theme, 0);
    return 1;
}
