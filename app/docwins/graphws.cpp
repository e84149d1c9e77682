// A graph's workspace lines: the Graph statement's head (by the frame's
// document writer), then for a built-in graph its Set Graph statements, and
// for an engine graph its chart saved as a template beside the workspace
// with the Using clause that reads it back; and the default path of a new
// template.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "docwins/graph.h"
#include "docwins/legendwin.h"
#include "frame/winreg.h"
#include "frame/wsdocs.h"
#include "frame/wssave.h"
#include "geometry/styledefaults.h"
#include "kestrel/expr.h"
#include "kestrel/wsave.h"
#include "platform/chart/chart.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Turns a graph window into text in stages. KindWrite, reached through the writer table that
// GraphWsWriter returns, gathers the table, column expressions and placement into a WsGraphRec,
// has GraphWriteWorkspace fill its settings text, and only then passes the record to WsWriteGraph.
// The settings come from the built-in or the engine writer, depending on the graph's builtIn flag.
// Both append to the string they are given and return 0 on failure, which abandons the window's
// text. Built-in series and wedges are compared with the default styles for their index, so
// unchanged ones add no lines.
const char* OnOff(int v) {
    return v ? "On" : "Off";
}

// The format must hold exactly one conversion for a double. The longest one used here, Major Unit
// with twelve significant digits, stays well inside the 64 bytes.
std::string Fmt(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

bool SamePen(const PenStyle& a, const PenStyle& b) {
    return a.width == b.width && a.pattern == b.pattern && a.colour == b.colour && a.extra == b.extra;
}
bool SameBrush(const BrushStyle& a, const BrushStyle& b) {
    return a.pattern == b.pattern && a.foreColour == b.foreColour && a.backColour == b.backColour &&
           a.transparent == b.transparent;
}
// Compares the raw bytes of the whole struct, unlike the pen and brush tests, which go field by
// field. A field added to SymbolStyle is therefore covered here at once, while one added to a pen
// or brush must be added to its test.
bool SameSymbol(const SymbolStyle& a, const SymbolStyle& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reports the pen's style to the version check before producing its clause. Code that writes a pen
// some other way, as the series line pen does with WsLineClause, has to make that call itself.
std::string PenText(const PenStyle& pen) {
    WsRequireStyleVersion(pen);
    return WsPenClause(pen);
}

// The column is a zero-based index. A missing column array or an index out of range gives an empty
// name, so a series without a valid column has any non-empty title written out.
const char* ColumnName(const GraphRec* g, std::int32_t column) {
    auto* c = static_cast<QueryColumn*>(g->columns);
    return c && column >= 0 && column < g->columnCount ? c[column].name : "";
}

// Returns 1 without output for a graph that has no table or whose table can't be written, since
// leaving a window out is not a failure. A 0 means that an expression or the settings could not be
// produced; nothing has reached out by then, because the settings are collected in the local
// record.
Flag16 KindWrite(PwlWindow* window, void* record, std::string* out, int sizeState, std::string*, int flags) {
    auto* g = static_cast<GraphRec*>(record);
    if (!g || !g->table) return 1;
    if (!WsTableWritable(g->table)) {
        WsNoteLeftOut(kWsLeftWindow, WsWindowShownTitle(window));
        return 1;
    }
    WsGraphRec w;
    w.table = g->table;
    auto* cols = static_cast<QueryColumn*>(g->columns);
    for (std::int32_t i = 0; cols && i < g->columnCount; ++i) {
        char text[512] = {};
        int type = 0, width = 0;
        if (!ExpressionToText(static_cast<ExprCode>(cols[i].expression), &type, &width, text, sizeof text))
            return 0;
        w.expressions.push_back(text);
    }
    WsWindowPlacement(window, &w.placement.left, &w.placement.top, &w.placement.width, &w.placement.height);
    w.placement.sizeState = sizeState;
    if (WsTableWritable(g->table) && !GraphWriteWorkspace(window, g, &w.settings, flags)) return 0;
    return WsWriteGraph(w, out);
}

void KindMark(PwlWindow*, void* record) {
    auto* g = static_cast<GraphRec*>(record);
    if (g && g->table) WsMarkTable(g->table);
}

}  // namespace

// Works in place and keeps the length: "Sales: 1/2" becomes "Sales_ 1_2". Dots are replaced too,
// so the title can't bring an extension of its own into the file name.
void GraphSanitizeName(char* text) {
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); p && *p;) {
        // A two-byte character is stepped over whole, because its second byte may have the value
        // of a backslash or another replaced character. Testing p[1] keeps a lone lead byte at the
        // end from carrying the pointer past the terminator.
        if (StrIsLeadByte(reinterpret_cast<const char*>(p)) && p[1]) {
            p += 2;
            continue;
        }
        if (*p < 32 || std::strchr("<>\":\\/.|", *p)) *p = '_';
        ++p;
    }
}

// The path is both input and output: the workspace's path goes in, the template's comes out.
// "City.wor" with a graph titled "Sales" gives "City, Sales.3tf". When the result would be too
// long, 0 is returned and the path is left as it was.
Flag16 GraphTemplateFileName(PwlWindow* window, char* path, std::size_t size) {
    char base[260] = {};
    StrCopyBounded(base, path, sizeof base);
    char stem[260] = {};
    PathDropExtension(base, stem);
    char title[128] = {};
    WinGetTitle(kGraphKind, window, title, sizeof title);
    GraphSanitizeName(title);
    // The 2 is for the comma and space, the 4 for the extension, and the equal case is refused to
    // leave room for the terminator. With a stem of 200 bytes, a title of 53 gives 259 and passes,
    // while 54 gives 260 and fails.
    if (std::strlen(stem) + 2 + std::strlen(title) + 4 >= 260 ||
        std::strlen(stem) + 2 + std::strlen(title) + 4 >= size)
        return 0;
    std::string name = std::string(stem) + ", " + title;
    StrCopyBounded(path, name.c_str(), size);
    PathSetExtension(path, ".3tf");
    return 1;
}

Flag16 GraphWriteAxisText(const char* name, const GraphAxis* a, std::string* out, GraphRec*) {
    static const char* const kTicks[4] = {"None", "Inside", "Outside", "Cross"};
    static const char* const kLabels[4] = {"None", "At Axis", "Low", "High"};
    std::string t = std::string("Set Graph ") + name + " Axis\n";
    // Masking with 3 keeps the index inside the four-entry tables whatever the record holds.
    t += std::string("  Major Tick ") + kTicks[a->majorTick & 3] + " Major Grid " + OnOff(a->majorGrid) +
         " " + PenText(a->majorGridPen) + "\n";
    t += std::string("  Minor Tick ") + kTicks[a->minorTick & 3] + " Minor Grid " + OnOff(a->minorGrid) +
         " " + PenText(a->minorGridPen) + "\n";
    // A set bit means the chart chooses that value itself, so only values whose bit is clear are
    // written. With just the minimum fixed at 10 the line reads "Min 10"; with all bits set there
    // is no line.
    if ((a->automatic & kAxisAutoAll) != kAxisAutoAll) {
        t += "  ";
        if (!(a->automatic & kAxisAutoMin)) t += Fmt("Min %.12g ", a->min);
        if (!(a->automatic & kAxisAutoMax)) t += Fmt("Max %.12g ", a->max);
        if (!(a->automatic & kAxisAutoCross)) t += Fmt("Cross %.12g ", a->cross);
        if (!(a->automatic & kAxisAutoMajor)) t += Fmt("Major Unit %.12g ", a->majorUnit);
        if (!(a->automatic & kAxisAutoMinor)) t += Fmt("Minor Unit %.12g ", a->minorUnit);
        t += "\n";
    }
    t += std::string("  Labels ") + kLabels[a->labelPosition & 3] + " " + WsFontClause(a->labels.font) + "\n";
    t += "  " + PenText(a->linePen) + "\n";
    t += "  Title " + WsQuote(a->title, 255) + " " + WsFontClause(a->titleBlock.font) + "\n";
    *out += t;
    return 1;
}

Flag16 GraphWriteBuiltInText(PwlWindow* window, GraphRec* g, std::string* out, int flags) {
    static const char* const kTypes[5] = {"Area", "Bar", "Line", "Pie", "XY"};
    std::string t = "Set Graph\n  Type ";
    if (g->type >= 0 && g->type <= 4) t += kTypes[g->type];
    t += std::string(" Stacked ") + OnOff(g->stacked) + " Overlapped " + OnOff(g->overlapped) +
         " Droplines " + OnOff(g->dropLines) + " Rotated " + OnOff(g->rotated) + " Show3D " +
         OnOff(g->show3D) + "\n";
    char line[96];
    // The text ends in the middle of the Title line, which the next append completes. The fixed
    // part is 34 characters and three integers need at most 11 each, so 67 of the 96 bytes can be
    // used.
    std::snprintf(line, sizeof line, "  Overlap %d Gutter %d Angle %d\n  Title ", g->overlap, g->gutter,
                  g->angle);
    t += line;
    t += WsQuote(g->title, 255) + " " + WsFontClause(g->titleBlock.font) + "\n";
    *out += t;
    if (!GraphWriteAxisText("Label", &g->labelAxis, out, g) ||
        !GraphWriteAxisText("Value", &g->valueAxis, out, g))
        return 0;
    const GraphSeries* s = GraphSeriesOf(g);
    for (std::int32_t n = 1; s && n <= g->seriesCount; ++n) {
        const GraphSeries& x = s[n - 1];
        PenStyle line1{}, border{};
        BrushStyle brush{};
        FontStyle font{};
        SymbolStyle symbol{};
        // The index is one-based, the same number the Set Graph Series statement carries. The
        // defaults must come from the graph's own style set, or the comparisons below would drop
        // or add the wrong clauses.
        StyleDefaultForIndex(n, DefaultStyleSet{&line1, &border, &brush, &font, &symbol}, g->seriesStyleSet);
        const bool pen = !SamePen(x.borderPen, border), br = !SameBrush(x.brush, brush),
                   ln = !SamePen(x.linePen, line1), sy = !SameSymbol(x.symbol, symbol);
        // The column's name counts as the default title, so only a differing title is written.
        const bool title = std::strcmp(x.title, ColumnName(g, x.column)) != 0;
        if (!pen && !br && !ln && !sy && !title) continue;
        *out += "Set Graph Series " + std::to_string(n) + "\n";
        // A changed title alone still needs the series header, but no clause line.
        if (pen || br || ln || sy) {
            std::string clauses = "  ";
            if (pen) clauses += PenText(x.borderPen) + " ";
            if (br) clauses += WsBrushClause(x.brush) + " ";
            if (ln) {
                WsRequireStyleVersion(x.linePen);
                clauses += WsLineClause(x.linePen) + " ";
            }
            if (sy) clauses += WsSymbolClause(x.symbol) + " ";
            *out += clauses + "\n";
        }
        if (title) *out += "  Title " + WsQuote(x.title, 255) + "\n";
    }
    if (const GraphWedge* w = GraphWedgesOf(g)) {
        // The wedge count comes from the size of the block, and the loop stops at the smaller of
        // it and the row count: 12 rows with 8 stored wedges write at most 8 statements.
        const std::int32_t n = static_cast<std::int32_t>(GetHandleSize(&g->wedges) / sizeof(GraphWedge));
        for (std::int32_t r = 1; r <= g->rowCount && r <= n; ++r) {
            PenStyle line1{}, border{};
            BrushStyle brush{};
            StyleDefaultForIndex(r, DefaultStyleSet{&line1, &border, &brush, nullptr, nullptr},
                                 g->wedgeStyleSet);
            const bool pen = !SamePen(w[r - 1].borderPen, border), br = !SameBrush(w[r - 1].brush, brush);
            if (!pen && !br) continue;
            std::string t2 = "Set Graph Wedge " + std::to_string(r) + " ";
            if (pen) t2 += PenText(w[r - 1].borderPen) + " ";
            if (br) t2 += WsBrushClause(w[r - 1].brush);
            *out += t2 + "\n";
        }
    }
    *out += "Set Graph Legend\n";
    *out += "  Title " + WsQuote(g->legend.title, 79) + " " + WsFontClause(g->legend.titleFont) + "\n";
    *out +=
        "  Subtitle " + WsQuote(g->legend.subtitle, 79) + " " + WsFontClause(g->legend.subtitleFont) + "\n";
    *out += "  Range " + WsFontClause(g->legend.rangeFont) + "\n";
    // The theme legend windows of the graph.
    return LegendWinsWriteOfSource(window, flags, out);
}

Flag16 GraphWriteEngineText(PwlWindow* window, GraphRec* g, std::string* out, int) {
    const FileHandle workspace = WsCurrentWorkspace();
    char path[260] = {};
    // Only with an open workspace file is there a place to save the template beside it.
    if (workspace > 0) {
        FileGetPath(workspace, path);
        if (!GraphTemplateFileName(window, path, sizeof path)) {
            ReportError(kSevError, kMsgGraphTemplateUnwritable, path);
            return 0;
        }
        // A nonzero result is a failure. Saving comes before the Using clause is added, so the
        // clause never names a template whose save failed.
        if (Save_TIFFGraph(g->engineGraph, kChartSaveAll, 1, 0, path) != 0) {
            ReportError(kSevError, kMsgGraphTemplateUnwritable, path);
            return 0;
        }
        // Only the file name is written, not the folder, so the text doesn't depend on where the
        // workspace lies.
        const char* slash = std::strrchr(path, '/');
        *out += "  Using " + WsQuote(slash ? slash + 1 : path, 259) + " Restore\n";
    } else {
        // A window's own text (the clipboard): the template it was made from.
        *out += "  Using " + WsQuote(g->templatePath, 259) + "\n";
    }
    std::int16_t orientation = 0;
    GetGraphAttr(g->engineGraph, 1, -3, -3, -3, kChartAttrOrientation, &orientation);
    if (!g->seriesInRows || orientation) *out += "  Series In Columns\n";
    WsRequireVersion(550);
    return 1;
}

// The flags matter only to the built-in writer, which hands them on to the legend windows; the
// engine writer ignores them.
Flag16 GraphWriteWorkspace(PwlWindow* window, GraphRec* g, std::string* out, int flags) {
    return g->builtIn ? GraphWriteBuiltInText(window, g, out, flags)
                      : GraphWriteEngineText(window, g, out, flags);
}

// Picks a folder under the templates root by chart type and appends the default template's name.
// Bar charts are told apart as 3D by subtypes 13 to 15, area charts by the engine's depth
// attribute. A type without a case, such as 3, stays in the root.
void GraphTemplatePath(const GraphRec* g, char* out, std::size_t size) {
    char root[260] = {};
    GraphTemplatesRoot(root, sizeof root);
    std::int16_t type = 0, subtype = 0;
    GraphEngineType(g, &type, &subtype);
    std::int16_t depth = 0;
    if (g && g->engineGraph) GetGraphAttr(g->engineGraph, 1, -3, -3, -3, kChartAttrDepth, &depth);
    MessageId folder = 0;
    switch (type) {
        case 0:
            folder = subtype >= 13 && subtype <= 15 ? kStrGraphFolder3DBar : kStrGraphFolderBar;
            break;
        case 1:
            folder = kStrGraphFolderLine;
            break;
        case 2:
            folder = depth ? kStrGraphFolder3DArea : kStrGraphFolderArea;
            break;
        case 4:
            folder = kStrGraphFolderPie;
            break;
        case 5:
            folder = subtype == 17 ? kStrGraphFolderBubble : kStrGraphFolderScatter;
            break;
        default:
            break;
    }
    std::string path = root;
    if (folder) {
        // The parts are joined without adding a separator, so the root and the folder string must
        // bring their own.
        const std::string sub = path + LoadResString(folder);
        // If the folder can't be reached, the path falls back to the root.
        if (PathAccess(sub.c_str(), 0) != -1) path = sub;
    }
    path += LoadResString(kStrGraphTemplateName);
    StrCopyBounded(out, path.c_str(), size);
}

// The table is static and shared by all callers, so the pointer stays valid and must not be freed.
const WsKindWriter* GraphWsWriter() {
    static const WsKindWriter kWriter{&WsKindWrite<&KindWrite>, &KindMark, nullptr};
    return &kWriter;
}
