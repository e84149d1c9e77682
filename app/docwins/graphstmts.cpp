// The Graph and Set Graph statements, finding a graph's template, and the
// graph kind's start: its event handler, statements, workspace lines,
// printing, the chart engine, and its answers to a closing table, Set
// Window options and the shortcut menus.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "docwins/graph.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/notify.h"
#include "frame/placement.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "frame/winwrap.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/selectstmt.h"
#include "mapwin/mapsys.h"
#include "platform/chart/chart.h"
#include "res/msgids.h"
#include "tables/observe.h"
#include "tables/tablerec.h"
#include "values/value.h"

namespace {

bool GraphAtEnd() {
    return StatementEndsHere() != 0;
}

// Gives an empty string when no token is left, so the error messages below can quote it at the end
// of a statement too. The buffer holds 63 characters and a terminator.
std::string WordHere() {
    char word[64] = {};
    if (HaveToken()) TokenText(CurrentToken(), word, sizeof word);
    return word;
}

// Compares the token's text without regard to case, for words that are matched by spelling instead
// of by keyword id, such as low and high in the axis labels clause.
bool WordIs(const char* word) {
    return HaveToken() && StrEqualNoCase(WordHere().c_str(), word);
}

// Frees what each column holds, then the array, because the handle itself points at the first
// QueryColumn. A null handle or a zero count is accepted. The handle is passed by value, so the
// caller's own copy still holds the old pointer afterwards.
void FreeColumnArray(MemHandle columns, std::int32_t count) {
    auto* c = static_cast<QueryColumn*>(columns);
    for (int i = 0; c && i < count; ++i) QueryColumnFree(&c[i]);
    if (columns) FreeHandle(&columns);
}

// A length in inches, with an optional paper Units clause.
bool ParseInches(double* inches) {
    if (!ParseDoubleExpr(inches)) return false;
    if (!TestKeyword(kKwUnits)) return true;
    AdvanceToken();
    std::string unit;
    if (!ParseStringExprText(&unit)) return false;
    // The unit is compared exactly, in lower case, and any other text leaves the number as inches.
    // For example, 5.08 with Units "cm" becomes 5.08 / 2.54 = 2 inches, and 36 with "pt" becomes
    // 0.5.
    if (unit == "cm") *inches /= 2.54;
    if (unit == "mm") *inches /= 25.4;
    if (unit == "pt") *inches /= 72;
    return true;
}

}  // namespace

// Tries four places in turn and stops at the first file that is not a folder. The path is both
// input and output: a match overwrites it with the name PathFindCase found, while a miss returns 0
// and leaves it with only its separators changed. The size must be the capacity of the caller's
// buffer.
Flag16 FindGraphTemplate(char* path, std::size_t size) {
    if (!path || !*path) return 0;
    PathFixSeparators(path);
    char found[260] = {};
    char tried[260];
    // PathMakeAbsolute rewrites its buffer, so it works on a copy. The later steps still need the
    // path as it was given, both to see whether it starts with a slash and to take the file name
    // from it.
    StrCopyBounded(tried, path, sizeof tried);
    PathMakeAbsolute(tried);
    if (PathFindCase(tried, found, sizeof found) && !PathIsFolder(found)) {
        StrCopyBounded(path, found, size);
        return 1;
    }
    // Beside the statement file being read (a workspace names its template so).
    if (LexFileState* f = LexCurrentFile(); f && f->file > 0 && path[0] != '/') {
        // The copy is filled again because the first attempt made it absolute, and the name must
        // now be resolved against the folder of the statement file.
        StrCopyBounded(tried, path, sizeof tried);
        PathResolveRelative(tried, f->file);
        if (PathFindCase(tried, found, sizeof found) && !PathIsFolder(found)) {
            StrCopyBounded(path, found, size);
            return 1;
        }
    }
    // The same name in the template folder.
    char name[260] = {};
    const char* slash = std::strrchr(path, '/');
    // Only the part after the last slash is kept, so "/old/place/Bars.tpl" is looked for as
    // "Bars.tpl". A template named by a folder that does not exist here can still be found by its
    // file name.
    StrCopyBounded(name, slash ? slash + 1 : path, sizeof name);
    GraphTemplatesRoot(tried, sizeof tried);
    // The root and the name are joined with no separator between them, so this relies on
    // GraphTemplatesRoot ending its text with a slash.
    const std::string there = std::string(tried) + name;
    if (PathFindCase(there.c_str(), found, sizeof found) && !PathIsFolder(found)) {
        StrCopyBounded(path, found, size);
        return 1;
    }
    // And in the gallery's category folders under it.
    for (const std::string& category : GraphListFolder(tried, "*", true)) {
        // The buffer still holds the template root here, and the category brings its own slash. If
        // two categories hold the same file name, the one listed first wins.
        const std::string inside = std::string(tried) + category + "/" + name;
        if (PathFindCase(inside.c_str(), found, sizeof found) && !PathIsFolder(found)) {
            StrCopyBounded(path, found, size);
            return 1;
        }
    }
    return 0;
}

// Reads strings and Font clauses in any order until something else comes up, and the last of each
// kind wins. Finding neither is a success that leaves title and font as they were, so callers can
// preload the buffer with the present text. A null font means the style is read and dropped.
Flag16 ParseTitleClause(char* title, std::size_t size, FontStyle* font) {
    for (;;) {
        if (TestKeyword(kKwFont)) {
            // Parsed into a local first, so a Font clause that fails leaves the caller's font
            // untouched.
            FontStyle f{};
            if (!ParseFontClause(&f)) return 0;
            if (font) *font = f;
        } else if (HaveToken() &&
                   (CurrentToken()->type == kValString || CurrentToken()->type == kValStringLit)) {
            std::string text;
            if (!ParseStringExprText(&text)) return 0;
            // 255 characters and the terminator fill the 256-byte buffers used by callers here; a
            // smaller size cuts the text further in the copy below.
            if (text.size() > 255) text.resize(255);
            StrCopyBounded(title, text.c_str(), size);
        } else {
            return 1;
        }
    }
}

namespace {

// Reads the select list, then the clauses in any order, and makes the window only once the whole
// statement has parsed. The clause loop does not return on an error but clears ok, so that the
// column array is freed in one place below.
Flag16 GraphStatement() {
    AdvanceToken();
    TableRec* table = nullptr;
    MemHandle columns = nullptr;
    std::int32_t count = 0;
    // This route leaves columns null and count zero. The clauses after it are still read and
    // checked, and the statement then ends at the count test without creating a window.
    if (TestKeyword(kKwFrom)) {
        // An empty select list: the table must be open; no graph is made.
        AdvanceToken();
        char name[32] = {};
        table = ParseOpenTable(name);
        if (!table) return 0;
    } else if (!ParseSelectListFrom(&table, &columns, &count)) {
        return 0;
    }
    char templatePath[260] = {};
    int flags = 0;
    // A width or height of zero means it was not given. The -1 in x and y carries no such meaning,
    // since negative positions are valid; the positioned flag decides that instead.
    double x = -1, y = -1, width = 0, height = 0;
    bool positioned = false;  // a window's outer corner may lie above or left of the area
    int sizeState = 0;
    bool ok = true;
    while (ok && !GraphAtEnd()) {
        if (TestKeyword(kKwUsing)) {
            AdvanceToken();
            std::string path;
            ok = ParseStringExprText(&path) != 0;
            if (!ok) break;
            StrCopyBounded(templatePath, path.c_str(), sizeof templatePath);
            // These options belong to Using and are accepted only straight after its path, in any
            // order. The first other word ends the list and goes back to the outer loop.
            while (ok) {
                if (TestKeyword(kKwSeries)) {
                    AdvanceToken();
                    if (!TestKeyword(kKwIn)) {
                        ReportError(kSevError, kMsgSyntax, WordHere().c_str());
                        ok = false;
                        break;
                    }
                    AdvanceToken();
                    if (!TestKeyword(kKwColumns)) {
                        ReportError(kSevError, kMsgSyntax, WordHere().c_str());
                        ok = false;
                        break;
                    }
                    AdvanceToken();
                    flags |= kGraphFlagSeriesInColumns;
                } else if (TestKeyword(kKwRestore)) {
                    AdvanceToken();
                    flags |= kGraphFlagRestore;
                } else if (TestKeyword(kKwLink)) {
                    AdvanceToken();
                    if (!TestKeyword(kKwSelection)) {
                        ReportError(kSevError, kMsgSyntax, WordHere().c_str());
                        ok = false;
                        break;
                    }
                    AdvanceToken();
                    flags |= 4;
                } else {
                    break;
                }
            }
            // The lookup waits until the options are read, and on success replaces templatePath
            // with the file actually found. The error quotes the path as typed, because the lookup
            // may already have changed the separators in templatePath.
            if (ok && !FindGraphTemplate(templatePath, sizeof templatePath)) {
                ReportError(kSevError, kMsgGraphTemplateNotFound, path.c_str());
                ok = false;
            }
        } else if (TestKeyword(kKwPosition)) {
            AdvanceToken();
            positioned = true;
            ok = ExpectKeyword(kKwLParen) && ParseDoubleExpr(&x) && ExpectKeyword(kKwComma) &&
                 ParseDoubleExpr(&y) && ExpectKeyword(kKwRParen);
            if (ok && TestKeyword(kKwUnits)) {
                AdvanceToken();
                std::string unit;
                ok = ParseStringExprText(&unit) != 0;
                // One Units clause covers both coordinates, so it is read after the closing
                // parenthesis. Position (2.54, 5.08) Units "cm" gives x = 1 and y = 2 inches,
                // which become 96 and 192 pixels below.
                const double d = unit == "cm" ? 2.54 : unit == "mm" ? 25.4 : unit == "pt" ? 72 : 1;
                x /= d;
                y /= d;
            }
        } else if (TestKeyword(kKwWidth)) {
            AdvanceToken();
            ok = ParseInches(&width);
        } else if (TestKeyword(kKwHeight)) {
            AdvanceToken();
            ok = ParseInches(&height);
        } else if (TestKeyword(kKwMin) || TestKeyword(kKwMax)) {
            // The state is chosen before AdvanceToken, which moves past the word being tested. If
            // both Min and Max appear, the later one wins.
            sizeState = TestKeyword(kKwMin) ? 1 : 2;
            AdvanceToken();
        } else {
            ReportError(kSevError, kMsgSyntax, WordHere().c_str());
            ok = false;
        }
    }
    // The table is looked at only while ok is still set, and the test comes after the clauses, so
    // a syntax error is reported in preference to this one.
    if (ok && table->tableClass == kClassSeamless) {
        ReportError(kSevError, kMsgGraphSeamless, table->alias);
        ok = false;
    }
    if (!ok) {
        FreeColumnArray(columns, count);
        return 0;
    }
    // A select list that yields no columns makes no graph.
    if (count == 0) return 1;
    std::int16_t rect[4] = {};
    const std::int16_t* where = nullptr;
    // With neither a position nor a size, where stays null and the window creator receives no
    // rectangle.
    if (positioned || width > 0 || height > 0) {
        // Rounded, so that a window written to a workspace and read back keeps its place.
        auto px = [](double inches) {
            // At 96 pixels to the inch, the clamp keeps each value within 16000 either way. A
            // corner plus a size then reaches at most 32000, which fits in the 16-bit rectangle
            // fields. Without it, a large number in the statement would not survive the
            // conversion.
            return static_cast<std::int16_t>(std::lround(std::clamp(inches * 96, -16000.0, 16000.0)));
        };
        // A missing side takes its default, 3 inches high or 5 wide, which is 288 by 480 pixels.
        // The lower limit of 1 keeps a tiny size from rounding to nothing: 0.001 inch is 0.096
        // pixel and would otherwise become 0.
        const std::int16_t h = std::max<std::int16_t>(1, px(height > 0 ? height : 3)),
                           w = std::max<std::int16_t>(1, px(width > 0 ? width : 5));
        if (positioned) {
            // The rectangle is ordered top, left, bottom, right, so y goes in first and x second.
            rect[0] = px(y);
            rect[1] = px(x);
            rect[2] = static_cast<std::int16_t>(rect[0] + h);
            rect[3] = static_cast<std::int16_t>(rect[1] + w);
            WinPositionRectToClient(rect);  // the position is the window's outer corner
        } else {
            // A size alone: the next default place, as a graph given nothing takes.
            WinDefaultDocumentRect(rect, h, w);
        }
        where = rect;
    }
    PwlWindow* w = nullptr;
    if (!GraphWinCreateFromStatement(table->alias, count, columns, where, templatePath, flags, nullptr, &w))
        return 0;
    // The minimized or maximized state is applied after creation, so the window has already been
    // given its ordinary rectangle.
    if (w && sizeState) WinSetSizeState(w, sizeState);
    return 1;
}

// ---- Set Graph ----

struct GraphEdit {
    // A plain copy of the window's record. The values in it can be edited freely, but the series
    // and wedge arrays it refers to are still the window's own, which is why those are edited in
    // the vectors below.
    GraphRec rec;
    std::vector<GraphSeries> series;
    std::vector<GraphWedge> wedges;
    // Set at the first Series or Wedge clause, so a second such clause goes on editing the same
    // copy and does not load the old values over the first one's changes.
    bool seriesTaken = false, wedgesTaken = false;
    // Set by clauses that can alter the space the plot takes; it decides whether the plot
    // rectangle is worked out again at the end.
    bool layout = false;
};

// The -1 passed to ParseOnOff comes back when no on or off word is found, which tells a missing
// word apart from off, which is 0. The field changes only on success.
Flag16 OnOffValue(std::int16_t* field) {
    const int v = ParseOnOff(-1);
    if (v < 0) {
        ReportError(kSevError, kMsgSyntax, WordHere().c_str());
        return 0;
    }
    *field = static_cast<std::int16_t>(v);
    return 1;
}

// Both limits are included, so a range of 0 to 100 accepts 0 and 100 and rejects 101. The field is
// written only after the check, so a rejected number leaves the old value.
Flag16 RangedInt(std::int32_t* field, std::int32_t lo, std::int32_t hi) {
    std::int32_t n = 0;
    if (!ParseIntExpr(&n)) return 0;
    if (n < lo || n > hi) {
        char text[24];
        std::snprintf(text, sizeof text, "%d", n);
        ReportError(kSevError, kMsgValueOutOfRange, text);
        return 0;
    }
    *field = n;
    return 1;
}

// A number, or Auto, which sets the automatic bit.
Flag16 NumberOrAuto(GraphAxis* a, double* field, std::uint16_t bit) {
    if (TestKeyword(kKwAuto)) {
        AdvanceToken();
        // The stored number is left alone; only the bit says the axis works it out by itself.
        // Giving a number later clears that bit again, and a number that fails to parse changes
        // neither.
        a->automatic |= bit;
        return 1;
    }
    if (!ParseDoubleExpr(field)) return 0;
    a->automatic &= static_cast<std::uint16_t>(~bit);
    return 1;
}

// Tests for the word Tick itself, so AxisClauses can hand over whatever follows Major or Minor
// once Grid and Unit are ruled out. The field is written only when a known tick word follows.
Flag16 TickWord(std::uint8_t* field) {
    if (!TestKeyword(kKwTick)) {
        ReportError(kSevError, kMsgGraphBadAxisClause, WordHere().c_str());
        return 0;
    }
    AdvanceToken();
    std::uint8_t v = 0;
    if (TestKeyword(kKwNoneWord))
        v = kTickNone;
    else if (TestKeyword(kKwInside))
        v = kTickInside;
    else if (TestKeyword(kKwOutside))
        v = kTickOutside;
    else if (TestKeyword(kKwCross))
        v = kTickCross;
    else {
        ReportError(kSevError, kMsgGraphBadTick, WordHere().c_str());
        return 0;
    }
    AdvanceToken();
    *field = v;
    return 1;
}

// The pen is optional after on or off, and without it the grid keeps the pen it has.
Flag16 GridClause(std::int16_t* on, PenStyle* pen) {
    if (!OnOffValue(on)) return 0;
    if (TestKeyword(kKwPen)) return ParsePenClause(pen);
    return 1;
}

Flag16 AxisClauses(GraphEdit* e, GraphAxis* a) {
    // Label and Value end the loop because they open the next axis, and the caller picks them up.
    // Any other word that is not an axis clause is an error, so a clause such as Legend has to
    // come before the axis clauses.
    while (!GraphAtEnd() && !TestKeyword(kKwLabel) && !TestKeyword(kKwValue)) {
        if (TestKeyword(kKwMin) || TestKeyword(kKwMax)) {
            // Remembered before AdvanceToken, since the keyword test looks at the current token
            // and would answer for the next word afterwards.
            const bool min = TestKeyword(kKwMin);
            AdvanceToken();
            if (!NumberOrAuto(a, min ? &a->min : &a->max, min ? kAxisAutoMin : kAxisAutoMax)) return 0;
        } else if (TestKeyword(kKwTitle)) {
            AdvanceToken();
            if (!ParseTitleClause(a->title, sizeof a->title, &a->titleBlock.font)) return 0;
        } else if (TestKeyword(kKwMajor) || TestKeyword(kKwMinor)) {
            const bool major = TestKeyword(kKwMajor);
            AdvanceToken();
            if (TestKeyword(kKwGrid)) {
                AdvanceToken();
                if (!GridClause(major ? &a->majorGrid : &a->minorGrid,
                                major ? &a->majorGridPen : &a->minorGridPen))
                    return 0;
            } else if (TestKeyword(kKwUnit)) {
                AdvanceToken();
                if (!NumberOrAuto(a, major ? &a->majorUnit : &a->minorUnit,
                                  major ? kAxisAutoMajor : kAxisAutoMinor))
                    return 0;
            } else if (!TickWord(major ? &a->majorTick : &a->minorTick)) {
                return 0;
            }
        } else if (TestKeyword(kKwGrid)) {
            // Grid and Unit without Major or Minor in front mean the major ones.
            AdvanceToken();
            if (!GridClause(&a->majorGrid, &a->majorGridPen)) return 0;
        } else if (TestKeyword(kKwUnit)) {
            AdvanceToken();
            if (!NumberOrAuto(a, &a->majorUnit, kAxisAutoMajor)) return 0;
        } else if (TestKeyword(kKwLabels)) {
            AdvanceToken();
            if (TestKeyword(kKwAt)) {
                AdvanceToken();
                if (!TestKeyword(kKwAxis)) {
                    ReportError(kSevError, kMsgGraphBadLabels, WordHere().c_str());
                    return 0;
                }
                AdvanceToken();
                a->labelPosition = kLabelsAtAxis;
            } else if (TestKeyword(kKwNoneWord)) {
                AdvanceToken();
                a->labelPosition = kLabelsNone;
            } else if (WordIs("low") || WordIs("high")) {
                // The workspace writer's words for the other two places.
                a->labelPosition = WordIs("low") ? kLabelsLow : kLabelsHigh;
                AdvanceToken();
            } else {
                ReportError(kSevError, kMsgGraphBadLabels, WordHere().c_str());
                return 0;
            }
            // A font may follow any of the label positions and applies to the labels, not to the
            // axis title.
            if (TestKeyword(kKwFont) && !ParseFontClause(&a->labels.font)) return 0;
            e->layout = true;
        } else if (TestKeyword(kKwCross)) {
            AdvanceToken();
            if (!NumberOrAuto(a, &a->cross, kAxisAutoCross)) return 0;
        } else if (TestKeyword(kKwPen) || TestKeyword(kKwLine)) {
            if (!ParsePenClause(&a->linePen)) return 0;
        } else {
            ReportError(kSevError, kMsgGraphBadAxisClause, WordHere().c_str());
            return 0;
        }
        e->layout = true;
    }
    return 1;
}

// Copies the series on first use, so that a statement failing in a later clause leaves the
// window's array as it was. A graph with no series gives an empty vector, and the range test in
// the caller then rejects every number.
void TakeSeries(GraphEdit* e) {
    if (e->seriesTaken) return;
    e->seriesTaken = true;
    const GraphSeries* s = GraphSeriesOf(&e->rec);
    if (s) e->series.assign(s, s + e->rec.seriesCount);
}

void TakeWedges(GraphEdit* e) {
    if (e->wedgesTaken) return;
    // Marked as taken before the wedges are fetched. If they cannot be made, the vector stays
    // empty and the caller's range test rejects any wedge number.
    e->wedgesTaken = true;
    GraphRec* g = &e->rec;
    if (!g->wedges && !GraphEnsureWedges(g)) return;
    const GraphWedge* w = GraphWedgesOf(g);
    // The number of wedges is derived from the size of the memory block, as the record's series
    // count does not apply to them here.
    const std::size_t n = GetHandleSize(&g->wedges) / sizeof(GraphWedge);
    e->wedges.assign(w, w + n);
}

// A title clause: the engine's text is set at once.
Flag16 EngineTitle(GraphRec* g, int which, bool engine) {
    char text[256] = {};
    FontStyle font{};
    if (!ParseTitleClause(text, sizeof text, &font)) return 0;
    if (engine) SetGraphText(g->engineGraph, which, text);
    return 1;
}

// Edits a copy of the graph's record and writes it back after the last clause, so an error on the
// way returns with the window's record unchanged. Text and attributes of an engine graph are the
// exception: they are passed to the engine as each clause is read.
Flag16 SetGraphStatement() {
    AdvanceToken();
    PwlWindow* window = nullptr;
    if (TestKeyword(kKwWindow)) {
        std::int32_t id = 0;
        int kind = 0;
        if (!ParseWindowClause(&id, &kind, kGraphKind)) return 0;
        window = MapSysFromId(id);
    } else {
        // With no Window clause the statement applies to the last graph window. Either way the
        // window found must hold a graph record, which the next test checks.
        window = MapSysLastOfKind(kGraphKind);
    }
    GraphRec* live = GraphFromWindow(window);
    if (!live) {
        ReportError(kSevError, kMsgNotGraph);
        return 0;
    }
    auto e = std::make_unique<GraphEdit>();
    e->rec = *live;
    GraphRec* g = &e->rec;
    const bool builtIn = g->builtIn != 0;
    bool legendChanged = false;
    // Type starts statements elsewhere; here it is a clause.
    while (!GraphAtEnd() || TestKeyword(kKwType)) {
        if (TestKeyword(kKwType)) {
            AdvanceToken();
            static const KeywordId kTypes[] = {kKwArea, kKwBar, kKwLine, kKwPie, kKwXy};
            int type = -1;
            for (int i = 0; i < 5; ++i)
                if (TestKeyword(kTypes[i])) type = i;
            if (type < 0) {
                ReportError(kSevError, kMsgGraphBadType, WordHere().c_str());
                return 0;
            }
            AdvanceToken();
            g->type = static_cast<std::int16_t>(type);
            e->layout = true;
        } else if (TestKeyword(kKwStacked) || TestKeyword(kKwOverlapped) || TestKeyword(kKwDroplines) ||
                   TestKeyword(kKwRotated) || TestKeyword(kKwShow3d)) {
            // The field is picked while the keyword is still the current token; after AdvanceToken
            // these tests would look at the on or off word.
            std::int16_t* field = TestKeyword(kKwStacked)      ? &g->stacked
                                  : TestKeyword(kKwOverlapped) ? &g->overlapped
                                  : TestKeyword(kKwDroplines)  ? &g->dropLines
                                  : TestKeyword(kKwRotated)    ? &g->rotated
                                                               : &g->show3D;
            AdvanceToken();
            if (!OnOffValue(field)) return 0;
            e->layout = true;
        } else if (TestKeyword(kKwOverlap)) {
            AdvanceToken();
            std::int32_t v = 0;
            if (!RangedInt(&v, 0, 100)) return 0;
            // The number is read and range-checked for either sort of graph, but kept only for one
            // the program draws itself.
            if (builtIn) g->overlap = v;
        } else if (TestKeyword(kKwGutter)) {
            AdvanceToken();
            if (!RangedInt(&g->gutter, 0, 100)) return 0;
        } else if (TestKeyword(kKwAngle)) {
            AdvanceToken();
            if (!RangedInt(&g->angle, 0, 360)) return 0;
        } else if (TestKeyword(kKwTitle)) {
            AdvanceToken();
            if (!ParseTitleClause(g->title, sizeof g->title, &g->titleBlock.font)) return 0;
            if (!builtIn) SetGraphTitle(g->engineGraph, g->title);
            legendChanged = e->layout = true;
        } else if (TestKeyword(kKwSubtitle) || TestKeyword(kKwFootnote) || TestKeyword(kKwTitleseries) ||
                   TestKeyword(kKwTitlegroup) || TestKeyword(kKwTitleaxisy1) || TestKeyword(kKwTitleaxisy2)) {
            const int which = TestKeyword(kKwSubtitle)      ? kChartTextSubtitle
                              : TestKeyword(kKwFootnote)    ? kChartTextFootnote
                              : TestKeyword(kKwTitleseries) ? kChartTextSeries
                              : TestKeyword(kKwTitlegroup)  ? kChartTextGroups
                              : TestKeyword(kKwTitleaxisy1) ? kChartTextY1
                                                            : kChartTextY2;
            AdvanceToken();
            if (!EngineTitle(g, which, !builtIn)) return 0;
        } else if (TestKeyword(kKwSeries)) {
            AdvanceToken();
            std::int32_t n = 0;
            if (!ParseIntExpr(&n)) return 0;
            TakeSeries(e.get());
            // The number in the statement counts from 1 and the vector from 0, so series 3 is
            // element 2. The check is made only for a built-in graph, because only then is the
            // number used as an index.
            if (builtIn && (n < 1 || n > static_cast<std::int32_t>(e->series.size()))) {
                char text[24];
                std::snprintf(text, sizeof text, "%d", n);
                ReportError(kSevError, kMsgValueOutOfRange, text);
                return 0;
            }
            GraphSeries scratch{};
            // For an engine graph the clauses go into a throwaway series, so they are still
            // checked for syntax but change nothing in the record.
            GraphSeries& s = builtIn ? e->series[static_cast<std::size_t>(n - 1)] : scratch;
            for (;;) {
                // A Title here belongs to the series, so the graph's own Title cannot directly
                // follow a Series clause.
                if (TestKeyword(kKwTitle)) {
                    AdvanceToken();
                    if (!ParseTitleClause(s.title, sizeof s.title, &s.font)) return 0;
                    continue;
                }
                StyleGroup group{s.linePen, s.borderPen, s.brush, s.font, s.symbol};
                if (!TestKeyword(kKwPen) && !TestKeyword(kKwLine) && !TestKeyword(kKwBrush) &&
                    !TestKeyword(kKwSymbol))
                    break;
                // The result of ParseStyleClauses is not used; a rise in the error count is how a
                // failure inside it is noticed.
                const int errors = ErrCount();
                ParseStyleClauses(&group);
                if (ErrCount() > errors) return 0;
                s.linePen = group.linePen;
                s.borderPen = group.borderPen;
                s.brush = group.brush;
                s.symbol = group.symbol;
            }
            legendChanged = true;
        } else if (TestKeyword(kKwWedge)) {
            AdvanceToken();
            std::int32_t n = 0;
            if (!ParseIntExpr(&n)) return 0;
            if (builtIn) TakeWedges(e.get());
            if (builtIn && (n < 1 || n > static_cast<std::int32_t>(e->wedges.size()))) {
                char text[24];
                std::snprintf(text, sizeof text, "%d", n);
                ReportError(kSevError, kMsgValueOutOfRange, text);
                return 0;
            }
            GraphWedge scratch{};
            // As with series, numbers start at 1, and an engine graph's wedge styles are read into
            // a scratch wedge and dropped.
            GraphWedge& w = builtIn ? e->wedges[static_cast<std::size_t>(n - 1)] : scratch;
            while (TestKeyword(kKwPen) || TestKeyword(kKwBrush)) {
                if (TestKeyword(kKwPen)) {
                    if (!ParsePenClause(&w.borderPen)) return 0;
                } else if (!ParseBrushClause(&w.brush)) {
                    return 0;
                }
            }
        } else if (TestKeyword(kKwLegend)) {
            AdvanceToken();
            // Takes legend clauses until a word it does not know. Title and Subtitle met here are
            // the legend's, so the graph's own must stand before Legend or after some other
            // clause.
            for (;;) {
                if (TestKeyword(kKwOn) || TestKeyword(kKwOff)) {
                    const std::int16_t on = TestKeyword(kKwOn) ? 1 : 0;
                    AdvanceToken();
                    if (!builtIn) SetGraphAttr(g->engineGraph, 1, -3, -3, -3, kChartAttrLegend, &on);
                } else if (TestKeyword(kKwTitle) || TestKeyword(kKwSubtitle)) {
                    const bool title = TestKeyword(kKwTitle);
                    AdvanceToken();
                    char text[256] = {};
                    // Starts from the present text, so a clause that gives only a font keeps the
                    // words and does not blank them.
                    StrCopyBounded(text, title ? g->legend.title : g->legend.subtitle, sizeof text);
                    if (!ParseTitleClause(text, sizeof text,
                                          title ? &g->legend.titleFont : &g->legend.subtitleFont))
                        return 0;
                    StrCopyBounded(title ? g->legend.title : g->legend.subtitle, text,
                                   sizeof g->legend.title);
                } else if (TestKeyword(kKwFont)) {
                    if (!ParseFontClause(&g->legend.titleFont)) return 0;
                } else if (TestKeyword(kKwRange)) {
                    AdvanceToken();
                    if (!TestKeyword(kKwFont)) {
                        ReportError(kSevError, kMsgSyntax, WordHere().c_str());
                        return 0;
                    }
                    if (!ParseFontClause(&g->legend.rangeFont)) return 0;
                } else if (TestKeyword(kKwPen)) {
                    PenStyle pen{};
                    if (!ParsePenClause(&pen)) return 0;
                } else if (TestKeyword(kKwBrush)) {
                    BrushStyle brush{};
                    if (!ParseBrushClause(&brush)) return 0;
                } else {
                    break;
                }
            }
            legendChanged = true;
        } else if (TestKeyword(kKwLabel) || TestKeyword(kKwValue)) {
            // The axis is chosen before the tokens move on; the word Axis must follow.
            GraphAxis* a = TestKeyword(kKwLabel) ? &g->labelAxis : &g->valueAxis;
            AdvanceToken();
            if (!TestKeyword(kKwAxis)) {
                ReportError(kSevError, kMsgGraphBadAxisClause, WordHere().c_str());
                return 0;
            }
            AdvanceToken();
            if (!AxisClauses(e.get(), a)) return 0;
        } else {
            ReportError(kSevError, kMsgSyntax, WordHere().c_str());
            return 0;
        }
    }
    // Every clause read: the edits replace the window's.
    if (e->seriesTaken && !e->series.empty() && GraphSeriesOf(g))
        std::copy(e->series.begin(), e->series.end(), GraphSeriesOf(g));
    // The copied record refers to the same arrays as the window, so this writes the edited wedges
    // in place. Wedges first made by TakeWedges are known only to the copy, and reach the window
    // when the record is assigned next.
    if (e->wedgesTaken && !e->wedges.empty() && GraphWedgesOf(g))
        std::copy(e->wedges.begin(), e->wedges.end(), GraphWedgesOf(g));
    *live = *g;
    // Must follow the assignment to live, since the plot rectangle is worked out from the window's
    // record with the new values in it.
    if (builtIn && e->layout) GraphSetPlotRect(window, live, nullptr, 1);
    WinInvalidateRect(window, nullptr);
    NotifyWindowChanged(window);
    (void)legendChanged;
    return 1;
}

}  // namespace

// ---- the kind's answers ----

void GraphRelease(PwlWindow* window) {
    GraphRec* g = GraphFromWindow(window);
    if (!g) return;
    // The window lets go of the record before it is freed, so GraphFromWindow cannot hand out a
    // freed pointer. The early return above makes a second call harmless once the data is cleared.
    MapSysSetKindData(window, nullptr);
    GraphFreeRecordParts(g);
    // The record is itself a memory handle, and FreeHandle wants the address of one, hence the
    // local. The parts go first because the record holds the references to them.
    MemHandle h = g;
    FreeHandle(&h);
}

namespace {

void GraphTableGoing(void*, TableRec* table, int) {
    // The windows showing the table are gathered first and closed in a second pass, so none is
    // closed while the list is still being searched.
    std::vector<PwlWindow*> going;
    for (PwlWindow* w : MapSysWindowsOfKind(kGraphKind)) {
        GraphRec* g = GraphFromWindow(w);
        if (g && g->table == table) going.push_back(w);
    }
    for (PwlWindow* w : going) GraphWinClose(w, nullptr, GraphFromWindow(w));
}

// GraphStart and GraphStop pass this same address to register and unregister, so it has to live as
// long as the program.
const TableObserverOps kGraphTableObserver = {.tableGoing = GraphTableGoing};

}  // namespace

// A graph the program draws itself shows its legend in the legend windows.
std::int16_t GraphShowsLegend(void* record) {
    const auto* g = static_cast<const GraphRec*>(record);
    return g && g->builtIn ? 1 : 0;
}

std::int16_t GraphWindowOption(PwlWindow* window, int option, int value) {
    GraphRec* g = GraphFromWindow(window);
    // Returns 0 for any option but read-only, and for a window without a graph, to say it was not
    // handled. Any nonzero value is stored as 1.
    if (!g || option != kWinOptReadOnly) return 0;
    g->readOnly = value ? 1 : 0;
    return 1;
}

void GraphStart() {
    // Each installation here has its counterpart in GraphStop, so something added to one needs its
    // undoing in the other.
    StatementInstall(kKwGraph, 0, &GraphStatement);
    StatementInstall(kKwSet, kKwGraph, &SetGraphStatement);
    GraphKindInstall(1);
    ChartLibraryStart();
    TableObserve(&kGraphTableObserver, nullptr);
}

void GraphStop() {
    // The windows are closed first, while the graph kind and the chart library are still in place
    // to serve the closing.
    for (PwlWindow* w : MapSysWindowsOfKind(kGraphKind)) GraphWinClose(w, nullptr, GraphFromWindow(w));
    StatementInstall(kKwGraph, 0, nullptr);
    StatementInstall(kKwSet, kKwGraph, nullptr);
    GraphKindInstall(0);
    ChartLibraryStop();
    TableUnobserve(&kGraphTableObserver, nullptr);
}
