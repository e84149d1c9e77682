// Engine graphs: the drawing port over a window, opening a graph from its
// template, sending the table's rows to the chart engine as series and
// groups with a row map, the data shape each chart type needs, and drawing
// the chart with its formatting marks and row highlights.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "docwins/graph.h"
#include "draw/draw.h"
#include "draw/drawdev.h"
#include "draw/text.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "mapwin/maphighlight.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl_draw.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// The engine hands back the context stored in the port. GraphEnginePort puts the window there, so
// this cast holds for ports made by it.
PwlWindow* PortWindow(void* c) {
    return static_cast<PwlWindow*>(c);
}

// Window coordinates are 16 bits wide. An engine value of 40000 would wrap to -25536 and appear on
// the opposite side; held at 32000 it stays off to the right or bottom.
std::int16_t Clamp16(std::int32_t v) {
    return static_cast<std::int16_t>(std::clamp(v, -32000, 32000));
}

// Converts engine points to window points, which take y before x. With close set the first point
// is repeated at the end, for which the reserve has one place extra; an empty list stays empty.
std::vector<PwlPoint> Points(const ChartPoint* p, std::int32_t n, bool close) {
    std::vector<PwlPoint> out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 0; i < n; ++i) out.push_back(PwlPoint{Clamp16(p[i].y), Clamp16(p[i].x)});
    if (close && n > 0) out.push_back(out.front());
    return out;
}

// Style 0 becomes pattern 1, the one the highlight code uses for its pen without a line; other
// styles become pattern 2. The width is held between 1 and 9, and the top byte of the colour is
// dropped.
void PortPen(void* c, std::uint32_t colour, std::int32_t width, int style) {
    DrawSetPenValues(PortWindow(c), std::clamp(width, 1, 9), style == 0 ? 1 : 2, colour & 0xFFFFFF);
}

// Pattern 2 fills and pattern 1 leaves the inside open. Both colours of the record are the same,
// so the fill is plain.
void PortBrush(void* c, std::uint32_t colour, int solid) {
    DrawBrushRec b{solid ? 2u : 1u, colour & 0xFFFFFF, colour & 0xFFFFFF, 0};
    DrawSetBrushRecord(PortWindow(c), &b);
}

void PortPolyline(void* c, const ChartPoint* p, std::int32_t n) {
    if (n < 2) return;
    std::vector<PwlPoint> pts = Points(p, n, false);
    DrawOpenPolyline(PortWindow(c), pts.data(), static_cast<std::int32_t>(pts.size()));
}

void PortPolygon(void* c, const ChartPoint* p, std::int32_t n) {
    if (n < 3) return;
    std::vector<PwlPoint> pts = Points(p, n, true);
    DrawPolygon(PortWindow(c), pts.data(), static_cast<std::int32_t>(pts.size()));
}

// The engine gives heights in pixels, the font record wants points: 16 pixels at 96 per inch make
// 12 points. The result is held between 1 and 999. Bold is bit 1 and italic bit 2 of the style, so
// both together give 3.
void SelectChartFont(PwlWindow* w, const ChartFont* font) {
    FontStyle f{};
    StrCopyBounded(f.faceName, FontDefaultFace(), sizeof f.faceName);
    const double ppi = FontZoomFactor(w) > 0 ? FontZoomFactor(w) : 96;
    f.pointSize = static_cast<std::int16_t>(std::clamp(std::lround(font->height * 72.0 / ppi), 1L, 999L));
    f.style = font->bold ? 1 : 0;
    if (font->italic) f.style |= 2;
    f.foreColour = font->colour & 0xFFFFFF;
    f.backColour = 0xFFFFFF;
    FontSelect(w, &f);
}

// The engine passes the top of the text while the window draws from the baseline, so the ascent is
// added. Text under 4 pixels high is left out.
void PortText(void* c, std::int32_t x, std::int32_t y, const char* text, const ChartFont* font) {
    PwlWindow* w = PortWindow(c);
    if (!text || !*text || font->height < 4) return;
    SelectChartFont(w, font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    DrawTextAt(w, x, y + ascent, text, static_cast<std::int32_t>(std::strlen(text)));
}

// Selects the font the same way as PortText, so that the measured sizes agree with what is drawn.
// Null text has no width but still gets the height of a line.
void PortMeasure(void* c, const char* text, const ChartFont* font, std::int32_t* width,
                 std::int32_t* height) {
    PwlWindow* w = PortWindow(c);
    SelectChartFont(w, font);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    *width = text ? DrawTextWidth(w, text, static_cast<std::int32_t>(std::strlen(text))) : 0;
    *height = ascent + descent;
}

void PortInvert(void* c, int on) {
    // Not-xor: a second drawing takes the first away.
    DrawDev()->setMode(PortWindow(c), on ? 2 : 0);
}

ChartRect ChartRectOf(const PwlRect* r) {
    return ChartRect{r->left, r->top, r->right, r->bottom};
}

// Object ids marked by an inverted box of their own; the rest are left to the engine's marking in
// DrawSelectionItem.
bool InRectList(std::int32_t id) {
    static const std::int16_t kRects[] = {3,   4,   5,   260, 268, 272, 290, 293, 299, 305, 338,
                                          339, 340, 418, 513, 516, 518, 535, 553, 556, 562};
    for (std::int16_t r : kRects)
        if (r == id) return true;
    return false;
}

// Inverts what lies under the box, so drawing the same box again removes it. The device array runs
// left, top, right, bottom while the window rectangle starts with top: 10, 20, 30, 40 becomes top
// 19, left 9, bottom 42, right 32. The mode goes back to 0, or later drawing would invert as well.
void InvertedBox(PwlWindow* w, const std::int32_t d[4], bool filled) {
    DrawDev()->setMode(w, 2);
    DrawSetPenValues(w, 1, 2, 0x000000);
    DrawBrushRec b{filled ? 2u : 1u, 0x000000, 0x000000, 0};
    DrawSetBrushRecord(w, &b);
    const PwlRect r{Clamp16(d[1] - 1), Clamp16(d[0] - 1), Clamp16(d[3] + 2), Clamp16(d[2] + 2)};
    DrawRectangle(w, &r);
    DrawDev()->setMode(w, 0);
}

// The mark of an item of the formatting selection.
void DrawSelectionItem(PwlWindow* w, GraphRec* g, std::uint32_t env, ChartSelItem* item) {
    // Object 1 gets no mark.
    if (item->objectId == 1) return;
    if (!InRectList(item->objectId)) {
        Select_DrawXorItem(env, g->engineGraph, item);
        return;
    }
    InvertedBox(w, item->device, false);
    // Handles are for items that are boxes and selected; others keep just the frame.
    if (!ChartIsBoxItem(item->objectId) || !item->selected) return;
    // The sizing handles of a box.
    const std::int32_t l = item->device[0], t = item->device[1], r = item->device[2], b = item->device[3];
    const std::int32_t cx = (l + r) / 2, cy = (t + b) / 2;
    // The four corners, then the middles of the four sides.
    const std::int32_t at[8][2] = {{l, t}, {r, t}, {l, b}, {r, b}, {cx, t}, {r, cy}, {l, cy}, {cx, b}};
    for (const auto& p : at) {
        const std::int32_t h[4] = {p[0] - 2, p[1] - 2, p[0] + 2, p[1] + 2};
        InvertedBox(w, h, true);
    }
}

// A row's data item shown as selected, inverting: its outline filled, a
// line's outline drawn, any other item's box.
void DrawRowHighlight(PwlWindow* w, GraphRec* g, std::uint32_t env, ChartSelItem* item) {
    MapRowStyle styles{};
    SelectionHighlightStyles(&styles);
    const std::int16_t id = item->objectId;
    // These ids have their outline filled; 258 has it drawn as an open line, and the remaining ids
    // get a box.
    const bool fill = id == 256 || id == 341 || id == 527 || (id >= 540 && id <= 548);
    DrawDev()->setMode(w, 2);
    if (fill || id == 258) {
        ChartOutline outline{};
        // The outline belongs to this function once created and is released below. If it cannot be
        // made, the item stays without a highlight.
        if (CreateSelItemOutline(env, g->engineGraph, item, &outline)) {
            std::vector<PwlPoint> pts = Points(outline.points, outline.count, fill);
            if (fill) {
                PenStyle none{0, 1, 0, 0};
                DrawSetPen(w, &none);
                DrawSetBrush(w, &styles.brush);
                DrawPolygon(w, pts.data(), static_cast<std::int32_t>(pts.size()));
            } else {
                DrawSetPen(w, &styles.linePen);
                DrawOpenPolyline(w, pts.data(), static_cast<std::int32_t>(pts.size()));
            }
            DestroySelItemOutline(&outline);
        }
    } else {
        DrawSetPen(w, &styles.linePen);
        // An open brush, so that the box inverts along its frame and not across the whole item.
        BrushStyle hollow{1, 0, 0xFFFFFF, 1};
        DrawSetBrush(w, &hollow);
        const PwlRect r{Clamp16(item->device[1]), Clamp16(item->device[0]), Clamp16(item->device[3]),
                        Clamp16(item->device[2])};
        DrawRectangle(w, &r);
    }
    DrawDev()->setMode(w, 0);
}

}  // namespace

// The callbacks are listed in the order of the port's members. The window goes along as the
// context each callback receives.
ChartPort GraphEnginePort(PwlWindow* window) {
    return ChartPort{window,       &PortPen,  &PortBrush,   &PortPolyline,
                     &PortPolygon, &PortText, &PortMeasure, &PortInvert};
}

// Reads both numbers in one call, type first. Without a graph or an engine graph both come out as
// 0.
void GraphEngineType(const GraphRec* g, std::int16_t* type, std::int16_t* subtype) {
    std::int16_t t[2] = {0, 0};
    if (g && g->engineGraph) GetGraphAttr(g->engineGraph, 1, -3, -3, -3, kChartAttrType, t);
    *type = t[0];
    *subtype = t[1];
}

// Tells whether S series and G groups suit the chart type, stopping at the first rule that fails.
// The message is shown if report is set; the result is the same either way, so it can be used as a
// silent test. Types without a case need just one of each.
Flag16 GraphCheckDataShape(int type, int subtype, std::int32_t S, std::int32_t G, int report) {
    auto fail = [&](MessageId m) -> Flag16 {
        if (report) ReportError(kSevError, m);
        return 0;
    };
    if (S < 1) return fail(kMsgGraphNoSeries);
    if (G < 1) return fail(kMsgGraphNoGroups);
    switch (type) {
        case 0:
            if ((subtype == 8 || subtype == 11) && G < 2) return fail(kMsgGraphNeedsGroups);
            if (subtype >= 13 && subtype <= 15 && (G < 2 || S < 2))
                return fail(kMsgGraphNeedsSeriesAndGroups);
            break;
        case 1:
            if (G < 2) return fail(kMsgGraphLineNeedsGroups);
            break;
        case 3:
            if (G < 2) return fail(kMsgGraphNeedsGroups);
            break;
        case 5:
            if (subtype == 0 && S > 1) return fail(kMsgGraphOneSeries);
            // An exact count, not a minimum: four groups are refused here just as one is.
            if ((subtype == 3 || subtype == 4) && G != 2) return fail(kMsgGraphNeedsTwoGroups);
            if (subtype == 17 && G != 3) return fail(kMsgGraphNeedsThreeGroups);
            break;
        default:
            break;
    }
    return 1;
}

// Table rows count from 1 and graph rows from 0. Without a map all rows were read, so row 5 is
// simply graph row 4; with one, the map answers. Rows that do not exist or could not be read give
// -1.
std::int32_t GraphRowOfTableRow(const GraphRec* g, std::int32_t rowId) {
    if (!g || rowId < 1) return -1;
    if (!g->rowMap) return rowId - 1 < g->rowCount ? rowId - 1 : -1;
    if (rowId > g->rowMapLength) return -1;
    return static_cast<const std::int32_t*>(g->rowMap)[rowId - 1];
}

// The way back needs a search, since the map is indexed by table row. Entries of -1 cannot match
// because negative graph rows are turned away first.
std::int32_t GraphTableRowOfRow(const GraphRec* g, std::int32_t graphRow) {
    if (!g || graphRow < 0) return -1;
    if (!g->rowMap) return graphRow < g->rowCount ? graphRow + 1 : -1;
    const auto* map = static_cast<const std::int32_t*>(g->rowMap);
    for (std::int32_t i = 0; i < g->rowMapLength; ++i)
        if (map[i] == graphRow) return i + 1;
    return -1;
}

// Sends the table to the engine: sizes first, then labels and values row by row, and corrected
// sizes if fewer rows could be read. Rows become series or groups depending on seriesInRows. Any
// row map from an earlier fill is released first.
void GraphFillEngine(GraphRec* g) {
    const std::uint32_t h = g->engineGraph;
    const std::int32_t rows = TableRowCount(g->table);
    if (g->rowMap) FreeHandle(&g->rowMap);
    g->rowMapLength = 0;
    std::int32_t* map = nullptr;
    if (rows > 0 && AllocHandle(static_cast<std::uint32_t>(sizeof(std::int32_t) * rows), &g->rowMap, &map))
        g->rowMapLength = rows;
    std::vector<std::int32_t> counted;
    auto* cols = static_cast<QueryColumn*>(g->columns);
    // The first column gives the row labels whatever its type; later ones take part if they have
    // one of the four listed types.
    for (std::int32_t i = 0; cols && i < g->columnCount; ++i)
        if (i == 0 || cols[i].type == 2 || cols[i].type == 3 || cols[i].type == 4 || cols[i].type == 8)
            counted.push_back(i);
    const std::int32_t values = static_cast<std::int32_t>(counted.size()) - 1;
    ChartDataInfo info{};
    GetGraphDataInfo(h, &info);
    const std::int32_t rowSide =
        g->seriesInRows ? kGraphMaxEngineRowsSeriesInRows : kGraphMaxEngineRowsSeriesInColumns;
    // The engine takes a limited number of rows, with a different limit for each orientation;
    // further rows are not sent.
    const std::int32_t taken = std::clamp(rows, 0, rowSide);
    info.series = static_cast<std::int16_t>(g->seriesInRows ? taken : values);
    info.groups = static_cast<std::int16_t>(g->seriesInRows ? values : taken);
    SetGraphDataInfo(h, &info);
    std::int32_t read = 0;
    if (AcquireTable(g->table)) {
        for (std::int32_t i = 1; i <= rows && i <= rowSide; ++i) {
            std::int32_t id = 0;
            std::int16_t selected = 0, end = 0;
            const Flag16 got = FetchRow(g->table, kFetchRow, i, &id, &selected, &end);
            if (end) break;
            // Rows that are read get consecutive graph rows, so a row that fails leaves no gap. If
            // the third of four rows cannot be fetched, the map holds 0, 1, -1, 2.
            if (map) map[i - 1] = got ? read : -1;
            if (!got) continue;
            const std::int32_t k = read++;
            for (std::size_t j = 0; j < counted.size(); ++j) {
                QueryColumn* c = &cols[counted[j]];
                if (j == 0) {
                    char label[80] = {};
                    // A label that cannot be made does not stop the fill; the error is cleared so
                    // that it does not surface later.
                    if (!QueryColumnText(c, label, sizeof label)) ErrClear();
                    StrTrimRight(label);
                    if (g->seriesInRows)
                        SetGraphSeriesLabel(h, k, label);
                    else
                        SetGraphGroupsLabel(h, k, label);
                    continue;
                }
                const std::int32_t v = static_cast<std::int32_t>(j) - 1;
                // Column names need sending once, which happens with the first row read.
                if (k == 0) {
                    if (g->seriesInRows)
                        SetGraphGroupsLabel(h, v, c->name);
                    else
                        SetGraphSeriesLabel(h, v, c->name);
                }
                double x = 0;
                if (!QueryColumnEvalDouble(c, &x)) {
                    // A value that cannot be computed is plotted as 0.
                    ErrClear();
                    x = 0;
                }
                // The engine's first index is the series, so row and column change places with the
                // orientation.
                if (g->seriesInRows)
                    SetGraphRowColData(h, k, v, x);
                else
                    SetGraphRowColData(h, v, k, x);
            }
        }
        ReleaseTable(g->table);
    }
    g->rowCount = read;
    GraphNoteRead(g);
    // With each row read, the map would say no more than row minus 1, which both lookup functions
    // assume when there is none.
    if (read == rows && g->rowMap) {
        FreeHandle(&g->rowMap);
        g->rowMapLength = 0;
    }
    // The sizes were announced before reading; without this the engine would keep room for rows
    // that brought no data.
    if (read != taken) {
        GetGraphDataInfo(h, &info);
        (g->seriesInRows ? info.series : info.groups) = static_cast<std::int16_t>(read);
        SetGraphDataInfo(h, &info);
    }
}

// Opens in a fixed order: drawing environment, template, data, shape check, titles, and a dry run.
// The type is known after the template is loaded and decides the orientation, which the fill
// depends on. Returns 0 as soon as a step fails.
Flag16 GraphEngineOpen(GraphRec* g, PwlWindow* window) {
    const std::uint32_t h = g->engineGraph;
    g->drawEnv = AllocDrawEnvPtr(window, 1);
    if (!g->drawEnv) return 0;
    ChartDataInfo info{};
    GetGraphDataInfo(h, &info);
    // A size of one by one for loading the template; GraphFillEngine sets the real one afterwards.
    info.series = info.groups = 1;
    std::memset(info.reserved, 0, sizeof info.reserved);
    SetGraphDataInfo(h, &info);
    if (Load_TIFFGraph(h, g->restore ? kChartLoadRestore : kChartLoadLook, g->templatePath) != 0) {
        ReportError(kSevError, kMsgGraphTemplateUnreadable, g->templatePath);
        return 0;
    }
    std::int16_t type = 0, subtype = 0;
    GraphEngineType(g, &type, &subtype);
    if ((type == 0 && subtype >= 13 && subtype <= 15) || (type == 5 && subtype == 0)) g->linking = 0;
    // These subtypes accept exactly two or three groups. With series in rows the value columns are
    // the groups, so the table may have any number of rows up to the engine's limit.
    if (type == 5 && (subtype == 3 || subtype == 4 || subtype == 17) && !g->seriesInRows) {
        g->linking = 0;
        g->seriesInRows = 1;
        const std::int16_t one = 1;
        SetGraphAttr(h, 1, -3, -3, -3, kChartAttrOrientation, &one);
    }
    GraphFillEngine(g);
    // Read again because the fill changed the counts, and the check must see those that were
    // really reached.
    GetGraphDataInfo(h, &info);
    if (!GraphCheckDataShape(type, subtype, info.series, info.groups, 1)) return 0;
    // A restored graph keeps the texts that came with its file.
    if (!g->restore) {
        // The graph's own title; the other texts start empty.
        SetGraphTitle(h, g->title);
        for (const auto set : {&SetGraphSubTitle, &SetGraphGroupsTitle, &SetGraphSeriesTitle,
                               &SetGraphY1AxisTitle, &SetGraphY2AxisTitle, &SetGraphFootNote})
            set(h, "");
    }
    const ChartPort port = GraphEnginePort(window);
    // Any plausible size will do for the dry run, as the real rectangle is set with each drawing.
    const ChartRect dry{0, 0, 800, 600};
    DESetPortInfo(g->drawEnv, &port, 1);
    DESetDestRect(g->drawEnv, &dry);
    DrawBegin(g->drawEnv);
    DryRunTheGraph(g->drawEnv, h, 1, 1, 1);
    DrawEnd(g->drawEnv);
    // Comes after the fill, whose row map ties table rows to graph rows.
    GraphHighlightSelection(window, g);
    return 1;
}

// Draws with the graph's own objects when mode is 0 and the window is the graph's; the selection
// marks belong to that case alone. For any other target it works on a clone with an environment of
// its own, so the graph's window state stays untouched.
void GraphDrawEngine(PwlWindow* window, GraphRec* g, std::uint32_t environment, std::uint32_t selection,
                     std::uint32_t highlights, int mode, const PwlRect* rect) {
    const bool own = mode == 0 && GraphFromWindow(window) == g;
    std::uint32_t graph = g->engineGraph, env = environment;
    if (!own) {
        graph = Clone_TIFFGraph(g->engineGraph);
        env = AllocDrawEnvPtr(window, 1);
        // Either of the two may have failed, so each is released if it exists.
        if (!graph || !env) {
            if (graph) FreeGraphPtr(graph);
            if (env) FreeDrawEnvPtr(env);
            return;
        }
    }
    const ChartPort port = GraphEnginePort(window);
    const ChartRect dest = ChartRectOf(rect);
    DESetDestRect(env, &dest);
    DESetPortInfo(env, &port, mode == 0 || mode == 1 ? 1 : mode == 2 ? 3 : mode);
    DrawBegin(env);
    DrawTheGraph(env, graph, 1, 1, 1);
    // The marks invert what is below them and so must follow the chart. Each list is rebuilt and
    // its positions computed for this drawing before its items are walked.
    if (own) {
        Select_RebuildList(graph, selection);
        Select_CalcHandlesList(env, selection);
        for (ChartSelItem* i = Select_GetFirstItem(selection, 0); i; i = Select_GetNextItem(i, 0))
            DrawSelectionItem(window, g, env, i);
        Select_RebuildList(graph, highlights);
        Select_CalcHandlesList(env, highlights);
        for (ChartSelItem* i = Select_GetFirstItem(highlights, 0); i; i = Select_GetNextItem(i, 0))
            DrawRowHighlight(window, g, env, i);
    }
    DrawEnd(env);
    if (!own) {
        FreeGraphPtr(graph);
        FreeDrawEnvPtr(env);
    }
}

// An empty client area, as in a minimised window, is not drawn.
void GraphPaintEngine(GraphRec* g, PwlWindow* window) {
    PwlRect client{};
    WinGetClientRect(window, &client);
    if (client.right <= client.left || client.bottom <= client.top) return;
    GraphDrawEngine(window, g, g->drawEnv, g->formatList, g->highlightList, 0, &client);
}

// Mode 2 makes GraphDrawEngine take the clone, so the environment and lists passed here go unused
// and no marks appear.
void GraphDrawEngineInFrame(PwlWindow* window, GraphRec* g, const PwlRect* rect, const PwlRect* clip) {
    pwl_win_set_clip(window, clip ? clip : rect);
    GraphDrawEngine(window, g, g->drawEnv, g->formatList, g->highlightList, 2, rect);
    pwl_win_set_clip(window, nullptr);
}

// Inverts the marks of the formatting selection without drawing the chart. A second call with the
// same selection takes them away again, so calls around a change come in pairs.
void GraphRedrawSelection(PwlWindow* window, GraphRec* g) {
    if (!g || g->builtIn || !g->drawEnv) return;
    const ChartPort port = GraphEnginePort(window);
    DESetPortInfo(g->drawEnv, &port, 1);
    DrawBegin(g->drawEnv);
    Select_RebuildList(g->engineGraph, g->formatList);
    Select_CalcHandlesList(g->drawEnv, g->formatList);
    for (ChartSelItem* i = Select_GetFirstItem(g->formatList, 0); i; i = Select_GetNextItem(i, 0))
        DrawSelectionItem(window, g, g->drawEnv, i);
    DrawEnd(g->drawEnv);
}

// Inverts a single item, which adds or removes its highlight. Positions are computed again but the
// list is not rebuilt, which keeps to the list the item came from.
void GraphDrawRowHighlightItem(PwlWindow* window, GraphRec* g, ChartSelItem* item) {
    Select_CalcHandlesList(g->drawEnv, g->highlightList);
    DrawRowHighlight(window, g, g->drawEnv, item);
}
