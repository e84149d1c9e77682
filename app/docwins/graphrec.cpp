// The graph window's record: creation from the Graph statement, the
// defaults of a new built-in graph, reading the table into the data matrix,
// refilling, wedge records and closing.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "docwins/graph.h"
#include "docwins/legendwin.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/notify.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/styledefaults.h"
#include "mapwin/maphost.h"
#include "mapwin/mapsys.h"
#include "platform/chart/chart.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

// The record being made: the close that follows a failed create event frees it.
GraphRec* gGraphCreating = nullptr;
// Set by GraphWinClose when it frees the record that gGraphCreating points to, so that a failed
// WinCreate isn't followed by a second free.
bool gGraphCreatingFreed = false;

bool NumericType(int type) {
    return type == kValDecimal || type == kValInteger || type == kValSmallInt || type == kValFloat;
}

// Frees what the columns own before the array that holds them. A null array skips the loop, and
// the caller's handle ends up null, so a repeated call does nothing.
void FreeQueryColumns(MemHandle* columns, std::int32_t count) {
    auto* c = static_cast<QueryColumn*>(*columns);
    for (int i = 0; c && i < count; ++i) QueryColumnFree(&c[i]);
    if (*columns) FreeHandle(columns);
    *columns = nullptr;
}

// The default fonts: 1 for labels, 2 for axis titles, 3 for the graph's title.
FontStyle GraphDefaultFont(int n) {
    FontStyle f{};
    StrCopyBounded(f.faceName, FontDefaultFace(), sizeof f.faceName);
    f.pointSize = static_cast<std::int16_t>(n == 3 ? 12 : n == 2 ? 10 : 8);
    f.style = n >= 2 ? 1 : 0;
    f.foreColour = 0x000000;
    f.backColour = 0xFFFFFF;
    return f;
}

PenStyle SolidBlack() {
    PenStyle p{};
    p.width = 1;
    p.pattern = 2;
    p.colour = 0;
    return p;
}

void DefaultAxis(GraphAxis* a) {
    std::memset(a, 0, sizeof *a);
    a->automatic = 0xFFFF;
    a->majorTick = kTickOutside;
    a->minorTick = kTickNone;
    a->labelPosition = kLabelsAtAxis;
    a->linePen = a->majorGridPen = a->minorGridPen = SolidBlack();
    GraphDefaultTextBlock(&a->labels, 1);
    GraphDefaultTextBlock(&a->titleBlock, 2);
}

void ApplyDefaults(PwlWindow* window, GraphRec* g) {
    g->type = kGraphBar;
    g->rotated = 1;
    g->overlap = 30;
    g->gutter = 10;
    g->stacked = g->overlapped = g->dropLines = g->show3D = 0;
    g->angle = 0;
    const std::int16_t colour = DisplayIsColour(window) ? 1 : 0;
    // Stored before the series loop below, because GraphSeriesDefaults reads seriesStyleSet to
    // choose its styles.
    g->seriesStyleSet = g->wedgeStyleSet = colour;
    g->outerBrush = BrushStyle{2, 0xFFFFFF, 0xFFFFFF, 0};
    g->plotBrush = g->outerBrush;
    g->outerPen = PenStyle{0, 1, 0, 0};
    g->plotPen = g->outerPen;
    g->background = 0xFFFFFF;
    DefaultAxis(&g->labelAxis);
    // The value axis starts as a copy, so whatever DefaultAxis sets holds for both axes.
    g->valueAxis = g->labelAxis;
    GraphDefaultTextBlock(&g->titleBlock, 3);
    std::memset(&g->legend, 0, sizeof g->legend);
    g->legend.titleFont = GraphDefaultFont(2);
    g->legend.subtitleFont = g->legend.rangeFont = GraphDefaultFont(1);
    GraphSeries* s = GraphSeriesOf(g);
    for (std::int32_t i = 0; s && i < g->seriesCount; ++i) GraphSeriesDefaults(g, &s[i], i);
}

// The counted columns: the label column and the numeric ones after it.
std::vector<std::int32_t> CountedColumns(const GraphRec* g) {
    // Column 0 counts whatever its type, and later ones count if numeric. For the types text,
    // integer, text, float the result is 0, 1, 3, and seriesCount becomes 3 with the label column
    // included.
    std::vector<std::int32_t> out;
    auto* c = static_cast<QueryColumn*>(g->columns);
    for (std::int32_t i = 0; c && i < g->columnCount; ++i)
        if (i == 0 || NumericType(c[i].type)) out.push_back(i);
    return out;
}

}  // namespace

void GraphDefaultTextBlock(GraphTextBlock* block, int font) {
    std::memset(block, 0, sizeof *block);
    block->font = GraphDefaultFont(font);
    block->pen = SolidBlack();
}

// The column number in s must be set beforehand, since the title comes from that column's name.
// Default styles are numbered from 1, so series 0 takes style 1.
void GraphSeriesDefaults(GraphRec* g, GraphSeries* s, std::int32_t n) {
    DefaultStyleSet set{&s->linePen, &s->borderPen, &s->brush, &s->font, &s->symbol};
    StyleDefaultForIndex(n + 1, set, g->seriesStyleSet);
    auto* c = static_cast<QueryColumn*>(g->columns);
    const char* name = c && s->column >= 0 && s->column < g->columnCount ? c[s->column].name : "";
    // A name that is just a pair of double quotes gives an empty title, as does a column number
    // out of range.
    StrCopyBounded(s->title, std::strcmp(name, "\"\"") == 0 ? "" : name, sizeof s->title);
    GraphDefaultTextBlock(&s->text, 1);
}

GraphSeries* GraphSeriesOf(const GraphRec* g) {
    return g ? static_cast<GraphSeries*>(g->series) : nullptr;
}

GraphWedge* GraphWedgesOf(const GraphRec* g) {
    return g ? static_cast<GraphWedge*>(g->wedges) : nullptr;
}

// The window's data is cast only after its kind has been checked, so a window of another kind
// gives null.
GraphRec* GraphFromWindow(PwlWindow* window) {
    int kind = 0;
    void* data = window ? MapSysKindData(window, &kind) : nullptr;
    return kind == kGraphKind ? static_cast<GraphRec*>(data) : nullptr;
}

TableRec* GraphWinTable(const GraphRec* graph) {
    return graph ? graph->table : nullptr;
}

Flag16 GraphWinIsBuiltIn(PwlWindow* window) {
    GraphRec* g = GraphFromWindow(window);
    return g && g->builtIn ? 1 : 0;
}

// Rows count from 1 and columns from 0. With 4 counted columns, row 3, column 1 lies at (3 - 1) *
// 4 + 1 = 9. On failure *out is left untouched.
Flag16 GraphCellValue(const GraphRec* g, std::int32_t row, std::int32_t column, double* out) {
    if (!g || !g->matrix || row < 1 || row > g->rowCount || column < 0 || column >= g->seriesCount) return 0;
    *out = static_cast<const double*>(g->matrix)[static_cast<std::size_t>(row - 1) * g->seriesCount + column];
    return 1;
}

Flag16 GraphRowLabel(const GraphRec* g, std::int32_t row, char* out, std::size_t size) {
    if (out && size) out[0] = 0;
    double offset = 0;
    // Column 0 holds no plotted value but the label's place in the key list, stored as a double.
    // Zero or less means there is no label, and out stays empty.
    if (!GraphCellValue(g, row, 0, &offset) || offset <= 0) return 0;
    KeyListGetAt(g->rowLabels, static_cast<std::uint32_t>(offset), out, size, nullptr, 0);
    return 1;
}

// Fills a new record and takes over the columns. If the table isn't found they are freed here;
// once stored in g they stay there on a later failure, for the caller to free with
// GraphFreeRecordParts.
Flag16 GraphInitRecord(GraphRec* g, const char* tableName, std::int32_t columnCount, MemHandle columns,
                       const char* templatePath, int flags) {
    TableRec* t = nullptr;
    if (!tableName || !FindTableByName(tableName, nullptr, &t) || !t) {
        ReportError(kSevError, kMsgTableNotOpen, tableName ? tableName : "");
        FreeQueryColumns(&columns, columnCount);
        return 0;
    }
    g->table = t;
    std::string title = std::string(LoadResString(kStrGraphTitleOf)) + t->alias;
    StrCopyBounded(g->title, title.c_str(), sizeof g->title);
    g->columns = columns;
    g->columnCount = columnCount;
    g->rowCount = TableRowCount(t);
    const std::vector<std::int32_t> counted = CountedColumns(g);
    g->seriesCount = static_cast<std::int32_t>(counted.size());
    if (templatePath && *templatePath) {
        g->builtIn = 0;
        StrCopyBounded(g->templatePath, templatePath, sizeof g->templatePath);
        g->linking = 1;
        g->restore = (flags & kGraphFlagRestore) ? 1 : 0;
        g->seriesInRows = (flags & kGraphFlagSeriesInColumns) ? 0 : 1;
    } else {
        g->builtIn = 1;
    }
    // The product is zero when the table has no rows or when the label column is the only one
    // counted. The 64-bit cast keeps large tables from overflowing it.
    if (static_cast<std::int64_t>(g->rowCount) * (g->seriesCount - 1) == 0) {
        ReportError(kSevError, kMsgGraphNoData);
        return 0;
    }
    if (g->builtIn) {
        // The label column is part of this count, since it takes a cell in each matrix row.
        if (static_cast<std::int64_t>(g->seriesCount) * g->rowCount > kGraphMaxCells) {
            ReportError(kSevError, kMsgGraphTooManyCells);
            return 0;
        }
    } else if (g->seriesInRows && g->rowCount > kGraphMaxEngineRowsSeriesInRows) {
        // For engine graphs the limit is on rows alone, and it differs by whether a row becomes a
        // series or a group.
        ReportError(kSevError, kMsgGraphTooManyRowsSeries, "1000");
        return 0;
    } else if (!g->seriesInRows && g->rowCount > kGraphMaxEngineRowsSeriesInColumns) {
        ReportError(kSevError, kMsgGraphTooManyRowsGroups, "8000");
        return 0;
    }
    if (g->builtIn) {
        GraphSeries* s = nullptr;
        if (!AllocHandle(static_cast<std::uint32_t>(sizeof(GraphSeries) * g->seriesCount), &g->series, &s))
            return 0;
        // A series number and its query column can differ: with counted columns 0, 1 and 3, series
        // 2 reads column 3. GraphFillBuiltIn finds its data through this number.
        for (std::int32_t i = 0; i < g->seriesCount; ++i) s[i].column = counted[static_cast<std::size_t>(i)];
        return 1;
    }
    g->engineGraph = AllocGraphPtr();
    // A step runs only if the one before it worked, so the single test of highlightList below
    // catches a failure of any of the three.
    if (g->engineGraph) g->formatList = Select_AllocList();
    if (g->formatList) g->highlightList = Select_AllocList();
    if (!g->highlightList) {
        if (g->formatList) Select_FreeList(g->formatList);
        if (g->engineGraph) FreeGraphPtr(g->engineGraph);
        // Zeroed because the caller goes on to GraphFreeRecordParts, which would otherwise free
        // both again.
        g->formatList = g->engineGraph = 0;
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    return 1;
}

// Frees what the record owns but not the record itself, which the callers do afterwards. Parts
// that were never made must be zero or null, as it is also called on records whose setup stopped
// halfway.
void GraphFreeRecordParts(GraphRec* g) {
    if (!g) return;
    if (g->matrix) FreeHandle(&g->matrix);
    if (g->rowLabels) FreeHandle(&g->rowLabels);
    if (g->series) FreeHandle(&g->series);
    if (g->wedges) FreeHandle(&g->wedges);
    if (g->highlightList) Select_FreeList(g->highlightList);
    if (g->formatList) Select_FreeList(g->formatList);
    if (g->drawEnv) FreeDrawEnvPtr(g->drawEnv);
    if (g->engineGraph) FreeGraphPtr(g->engineGraph);
    g->highlightList = g->formatList = g->drawEnv = g->engineGraph = 0;
    if (g->rowMap) FreeHandle(&g->rowMap);
    FreeQueryColumns(&g->columns, g->columnCount);
    g->columnCount = 0;
}

// Takes over the columns whatever the outcome: they are freed here if the record can't be
// allocated, and otherwise by GraphInitRecord or along with the record. The window pointer, if
// given, stays null unless creation succeeds.
Flag16 GraphWinCreateFromStatement(const char* tableName, std::int32_t columnCount, MemHandle columns,
                                   const std::int16_t* rect, const char* templatePath, int flags,
                                   const std::int16_t* suppress, PwlWindow** window) {
    if (window) *window = nullptr;
    PwlRect r{};
    if (rect) r = PwlRect{rect[0], rect[1], rect[2], rect[3]};
    WinDefaultDocumentPlacement(&r);
    MemHandle h = nullptr;
    GraphRec* g = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(GraphRec)), &h, &g)) {
        FreeQueryColumns(&columns, columnCount);
        return 0;
    }
    // The suppress flag is tested after the record is set up, so errors about the table or its
    // data are reported even when no window is to appear.
    if (!GraphInitRecord(g, tableName, columnCount, columns, templatePath, flags) ||
        (suppress && *suppress) || !MapWinHostEnsure()) {
        GraphFreeRecordParts(g);
        FreeHandle(&h);
        return 0;
    }
    gGraphCreating = g;
    gGraphCreatingFreed = false;
    PwlWindow* w = WinCreate({.rect = &r,
                              .title = "",
                              .layerType = kPwlTypeDocument,
                              .resizable = 1,
                              .closeBox = 1,
                              .kind = kWinKindGraph,
                              .kindData = g});
    gGraphCreating = nullptr;
    if (!w) {
        // A create event that failed closed the window, and the close freed the record.
        if (!gGraphCreatingFreed) {
            GraphFreeRecordParts(g);
            FreeHandle(&h);
        }
        return 0;
    }
    WinShow(w, 1);
    MapSysProcessPending();
    // A graph that opens in front shows its menu at once.
    if (GetFrontWindow() == w) GraphFrontChanged(w, g);
    WinInvalidateRect(w, nullptr);
    if (window) *window = w;
    return 1;
}

// The second half of creation, run once the window exists, because the view box and the plot
// rectangle need its client area. A result of 0 can come only from GraphEngineOpen; a built-in
// graph whose table can't be read still opens, with no rows.
Flag16 GraphWinOnCreate(PwlWindow* window, GraphRec* g) {
    CursorBeginWait();
    ProjParams p{};
    CSysParamsClear(&p);
    CSysInitScaled(&g->planeSys, 0, &p, 1, 1, 0, 0);
    PwlRect client{};
    WinGetClientRect(window, &client);
    GraphSetViewBox(g, &client);
    g->wholeBounds[0] = g->wholeBounds[1] = 0;
    g->wholeBounds[2] = g->wholeBounds[3] = 1;
    Flag16 ok = 1;
    if (g->builtIn) {
        // The defaults come first because they set the series titles that the axis titles are
        // copied from below. The plot rectangle is set last, once the data has been read.
        ApplyDefaults(window, g);
        GraphFillBuiltIn(g);
        GraphSeries* s = GraphSeriesOf(g);
        if (s) {
            StrCopyBounded(g->labelAxis.title, s[0].title, sizeof g->labelAxis.title);
            // Two counted columns mean the labels and one value series, so that series can give
            // its name to the whole value axis.
            if (g->seriesCount == 2)
                StrCopyBounded(g->valueAxis.title, s[1].title, sizeof g->valueAxis.title);
        }
        GraphSetPlotRect(window, g, nullptr, 1);
    } else {
        ok = GraphEngineOpen(g, window);
    }
    WinTableListAdd(1, window, g->table);
    g->refillPending = 0;
    return ok;
}

// Rebuilds the matrix, the row labels and the ranges of the series from scratch. On failure
// rowCount is 0, which makes GraphCellValue refuse any row. The table is released on each return
// after it has been acquired.
Flag16 GraphFillBuiltIn(GraphRec* g) {
    if (!AcquireTable(g->table)) {
        g->rowCount = 0;
        return 0;
    }
    if (g->matrix) FreeHandle(&g->matrix);
    if (g->rowLabels) FreeHandle(&g->rowLabels);
    const std::int32_t rows = TableRowCount(g->table);
    double* m = nullptr;
    if (rows <= 0 || g->seriesCount <= 0 ||
        static_cast<std::int64_t>(rows) * g->seriesCount > kGraphMaxCells ||
        !AllocHandle(static_cast<std::uint32_t>(sizeof(double) * rows * g->seriesCount), &g->matrix, &m)) {
        g->rowCount = 0;
        ReleaseTable(g->table);
        return 0;
    }
    GraphSeries* s = GraphSeriesOf(g);
    auto* cols = static_cast<QueryColumn*>(g->columns);
    for (std::int32_t i = 0; i < g->seriesCount; ++i) {
        s[i].scratch[0] = 1;
        s[i].minValue = s[i].maxValue = s[i].minSum = s[i].maxSum = s[i].absSum = 0;
    }
    std::int32_t read = 0;
    for (std::int32_t r = 1; r <= rows; ++r) {
        std::int32_t id = 0;
        std::int16_t selected = 0, end = 0;
        const Flag16 got = FetchRow(g->table, kFetchRow, r, &id, &selected, &end);
        if (end) break;
        if (!got) continue;  // a deleted row
        // The place in the matrix goes by rows read, not by r, so deleted rows leave no gaps.
        double* cell = m + static_cast<std::size_t>(read) * g->seriesCount;
        char label[80] = {};
        if (!QueryColumnText(&cols[s[0].column], label, sizeof label)) ErrClear();
        StrTrimRight(label);
        cell[0] = KeyListPut(&g->rowLabels, label, nullptr, 0, 0);
        double sum = 0;
        for (std::int32_t c = 1; c < g->seriesCount; ++c) {
            double v = 0;
            if (!QueryColumnEvalDouble(&cols[s[c].column], &v)) {
                // A value that can't be worked out is stored as 0 but kept out of the sum and the
                // ranges. The error is cleared and the read goes on.
                ErrClear();
                cell[c] = 0;
                continue;
            }
            cell[c] = v;
            sum += v;
            GraphSeries& x = s[c];
            // The first value that can be read starts the ranges. Starting from the zeros set
            // above would give a series running from 10 to 20 a minimum of 0.
            if (x.scratch[0]) {
                x.scratch[0] = 0;
                x.minValue = x.maxValue = v;
                x.minSum = x.maxSum = sum;
            }
            x.minValue = std::min(x.minValue, v);
            x.maxValue = std::max(x.maxValue, v);
            // The sum runs across the row, so these are the ranges of the totals up to and
            // including this column. Two rows with the values 5, -2 and 1, 6 give the second
            // series values from -2 to 6, sums from 3 to 7 and an absSum of 8.
            x.minSum = std::min(x.minSum, sum);
            x.maxSum = std::max(x.maxSum, sum);
            x.absSum += v < 0 ? -v : v;
        }
        ++read;
    }
    ReleaseTable(g->table);
    // The matrix has room for all the table's rows; rowCount tells how many were filled, which is
    // fewer when some are deleted.
    g->rowCount = read;
    GraphNoteRead(g);
    return 1;
}

namespace {
// Takes the highest change stamp among the table's bases, skipping empty entries; a null table
// gives 0.
std::uint32_t TableStamp(const TableRec* t) {
    std::uint32_t s = 0;
    for (int i = 0; t && i < t->baseCount; ++i)
        if (t->bases[i] && t->bases[i]->changeStamp > s) s = t->bases[i]->changeStamp;
    return s;
}
}  // namespace

void GraphNoteRead(GraphRec* g) {
    g->readStamp = TableStamp(g->table);
    // This is the table's own count, not g->rowCount, which leaves out deleted rows in a built-in
    // graph. GraphNeedsRefill compares like with like; against rowCount, a table with deleted rows
    // would seem changed after each read.
    g->readRows = TableRowCount(g->table);
}

Flag16 GraphNeedsRefill(GraphRec* g) {
    if (!g || !g->table) return 0;
    if (g->refillPending) return 1;
    return TableStamp(g->table) != g->readStamp || TableRowCount(g->table) != g->readRows ? 1 : 0;
}

void GraphResetWedgeStyles(GraphRec* g, std::int32_t from) {
    GraphWedge* w = GraphWedgesOf(g);
    if (!w) return;
    // The count comes from the size of the block, so the block must be resized before this is
    // called for new wedges.
    const std::int32_t n = static_cast<std::int32_t>(GetHandleSize(&g->wedges) / sizeof(GraphWedge));
    for (std::int32_t i = std::max(from, 0); i < n; ++i) {
        std::memset(&w[i], 0, sizeof w[i]);
        // A wedge has no line pen, so the one from the style set goes into a local and is dropped.
        PenStyle line{};
        DefaultStyleSet set{&line, &w[i].borderPen, &w[i].brush, nullptr, nullptr};
        StyleDefaultForIndex(i + 1, set, g->wedgeStyleSet);
        w[i].explode = 0;
    }
}

// Existing wedges are kept with their styles. With no rows, one wedge is still allocated, so the
// block is never asked for with size zero.
Flag16 GraphEnsureWedges(GraphRec* g) {
    if (g->wedges) return 1;
    const std::int32_t n = std::max<std::int32_t>(g->rowCount, 1);
    GraphWedge* w = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(GraphWedge) * n), &g->wedges, &w)) return 0;
    GraphResetWedgeStyles(g, 0);
    return 1;
}

void GraphRefill(PwlWindow* window, GraphRec* g) {
    CursorBeginWait();
    if (g->builtIn) {
        const std::int32_t before = g->rowCount;
        GraphFillBuiltIn(g);
        // Wedges that remain keep their styles. From 4 rows to 6, the block grows and indexes 4
        // and 5 get the defaults; with fewer rows the end is cut off. This is why the old count is
        // saved before the read replaces it.
        if (g->wedges && g->rowCount != before) {
            const std::int32_t n = std::max<std::int32_t>(g->rowCount, 1);
            if (!ResizeHandle(static_cast<std::uint32_t>(sizeof(GraphWedge) * n), &g->wedges,
                              static_cast<void**>(nullptr))) {
                // If the block can't be resized the wedges are given up, and GraphEnsureWedges can
                // make them anew with default styles.
                FreeHandle(&g->wedges);
            } else if (n > before) {
                GraphResetWedgeStyles(g, before);
            }
        }
        if (window) GraphSetPlotRect(window, g, nullptr, 1);
    } else {
        // The highlights were made for the chart as it was, so the list is emptied before the fill
        // and built again from the selection afterwards.
        if (g->highlightList) Select_ClearList(g->highlightList);
        GraphFillEngine(g);
        if (window) GraphHighlightSelection(window, g);
    }
    g->refillPending = 0;
}

void GraphWinClose(PwlWindow* window, GraphRec** record, GraphRec* g) {
    // A close already under way stops here, so a nested call for the same window doesn't free the
    // record twice.
    if (window && WinTestSetClosing(window, 1)) return;
    if (window && WinIsRegistered(window)) {
        // Detached before the window closes, so GraphFromWindow gives null for anything that asks
        // during the close. The record is freed after that.
        MapSysSetKindData(window, nullptr);
        CloseDocumentWindow(window);
        // The floating legend lets go of it.
        LegendWinNotify(window, 0);
    }
    if (g == gGraphCreating) gGraphCreatingFreed = true;
    if (g) {
        GraphFreeRecordParts(g);
        // The record's address serves as its memory handle, so no separate handle has to be kept.
        MemHandle h = g;
        FreeHandle(&h);
    }
    if (record) *record = nullptr;
}
