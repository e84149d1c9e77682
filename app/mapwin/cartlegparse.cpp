// The cartographic legend statements as the language reads them: Create
// Cartographic Legend with its Default Frame and Frame clauses, Add, Remove
// and Alter Cartographic Frame, and Set Cartographic Legend. Each statement
// is read whole into its records before the legend changes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/dispatch.h"
#include "kestrel/expr.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "mapwin/cartleg.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstmts_int.h"
#include "mapwin/mapsys.h"
#include "mapwin/styleset.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

// Loads a message text, fills it and reports it as the detail of the general syntax error. It
// gives nothing back, so a caller that must stop returns 0 itself. The filled string stays in a
// local because ReportError is handed a bare pointer into it.
void CartSyntaxWith(MessageId text) {
    const std::string filled = MessageFill(LoadResString(text), {""});
    ReportError(kSevError, kMsgSyntax, filled.c_str());
}

// Reports a message about a frame, layer or style row by its number. Callers pass the 1-based
// number the statement uses, so code holding a 0-based index adds 1 first. The 24 characters hold
// a 64-bit value's 20 digits and its terminator.
void CartReportNumber(MessageId message, std::int32_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(n));
    ReportError(kSevError, message, text);
}

// A text of the statement: "\n" and CR/LF become line breaks.
std::string CartLegendText(const std::string& in) {
    std::string out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A backslash counts only when an "n" follows, and then both characters are consumed. A
        // backslash before something else, or at the very end, is copied as it stands.
        if (in[i] == '\\' && i + 1 < in.size() && in[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else if (in[i] == '\r') {
            // Steps over the LF of a CR/LF pair so that the pair gives one break, not two. A lone
            // CR also becomes a break, and a lone LF is copied below.
            if (i + 1 < in.size() && in[i + 1] == '\n') ++i;
            out += '\n';
        } else {
            out += in[i];
        }
    }
    return out;
}

// "(" x "," y ")" [Units u], in inches.
Flag16 CartParsePoint(double* x, double* y) {
    // The order of these tests is the grammar: each call reads its own part of the statement, and
    // the first that fails ends the chain.
    if (!ExpectKeyword(kKwLParen) || !ParseDoubleExpr(x) || !ExpectKeyword(kKwComma) || !ParseDoubleExpr(y) ||
        !ExpectKeyword(kKwRParen))
        return 0;
    // The unit comes after the closing parenthesis and applies to both numbers, so x and y hold
    // raw values until it is known. If the unit clause fails they stay unconverted, and the caller
    // must drop them.
    std::int16_t unit = 0;
    if (!ParseUnitsClause(0, &unit)) return 0;
    UnitsConvert(x, kUnitInch, *x, unit);
    UnitsConvert(y, kUnitInch, *y, unit);
    return 1;
}

// Reads a number with an optional unit and gives it in inches, so 5.08 in centimetres comes out as
// 2. The number waits in a local, which leaves *out untouched when either part fails.
Flag16 CartParseLength(double* out) {
    double v = 0;
    if (!ParseDoubleExpr(&v)) return 0;
    std::int16_t unit = 0;
    if (!ParseUnitsClause(0, &unit)) return 0;
    UnitsConvert(out, kUnitInch, v, unit);
    return 1;
}

// An optional "Font" clause.
Flag16 CartOptionalFont(FontStyle* font) {
    // A missing clause counts as success and leaves *font alone, which is how a default font
    // survives a clause that gives only a text. "Font" itself is left for ParseFontClause to read.
    return TestKeyword(kKwFont) ? ParseFontClause(font) : 1;
}

// "Style Size Small|Large" after "Style".
Flag16 CartParseStyleSize(std::int16_t* large) {
    if (!TestKeyword(kKwSize)) return ReportSyntaxHere();
    AdvanceToken();
    if (TestKeyword(kKwSmall))
        *large = 0;
    else if (TestKeyword(kKwLarge))
        *large = 1;
    else
        return ReportSyntaxHere();
    // Shared by both branches: steps past Small or Large. A wrong word has already returned, with
    // *large unchanged.
    AdvanceToken();
    return 1;
}

// One "Default Frame" clause, entered on "Default".
Flag16 ParseFrameDefaults(CartDefaultFrame* d) {
    AdvanceToken();
    if (!TestKeyword(kKwFrame)) return ReportSyntaxHere();
    AdvanceToken();
    std::string text;
    // Reads one clause per call; the statement loops call again for the next "Default", so a later
    // clause for the same part replaces the earlier one. Each text goes through a local, so a
    // string that fails to parse does not disturb the stored default.
    switch (CurrentKeyword()) {
        case kKwTitle:
            AdvanceToken();
            if (!ParseStringExprText(&text)) return 0;
            d->title = CartLegendText(text);
            return CartOptionalFont(&d->titleFont);
        case kKwSubtitle:
            AdvanceToken();
            if (!ParseStringExprText(&text)) return 0;
            d->subtitle = CartLegendText(text);
            return CartOptionalFont(&d->subtitleFont);
        case kKwStyle:
            AdvanceToken();
            if (!ParseStringExprText(&text)) return 0;
            d->style = CartLegendText(text);
            return CartOptionalFont(&d->styleFont);
        case kKwBorder:
            AdvanceToken();
            // "Pen" is tested but not consumed, since ParsePenClause starts on that word.
            if (!TestKeyword(kKwPen)) return ReportSyntaxHere();
            return ParsePenClause(&d->border);
        default:
            return ReportSyntaxHere();
    }
}

// The styles of one entry: Line Pen, Symbol, Region Pen Brush, Collection ...
// Gives the type (0 when none came) into *type.
Flag16 CartParseEntryStyle(std::int32_t* type, StyleGroup* g, std::int16_t* mask) {
    *type = 0;
    *mask = 0;
    // Entered on "Line", which it steps over. Used for a plain line entry and for the line part of
    // a collection, so both give the same message when the pen is missing.
    auto line = [&]() -> Flag16 {
        AdvanceToken();
        if (!TestKeyword(kKwPen)) {
            CartSyntaxWith(kStrLegendNeedsLinePen);
            return 0;
        }
        return ParsePenClause(&g->linePen);
    };
    // Entered on "Region". Pen and Brush may come in either order, and a repeated one replaces the
    // earlier.
    auto region = [&]() -> Flag16 {
        AdvanceToken();
        bool pen = false, brush = false;
        while (TestKeyword(kKwPen) || TestKeyword(kKwBrush)) {
            if (TestKeyword(kKwPen)) {
                if (!ParsePenClause(&g->borderPen)) return 0;
                pen = true;
            } else {
                if (!ParseBrushClause(&g->brush)) return 0;
                brush = true;
            }
        }
        // A region needs both its border pen and its brush. With one of them missing the entry
        // would mix a given style with whatever the group held before.
        if (!pen || !brush) {
            CartSyntaxWith(kStrLegendNeedsRegionStyles);
            return 0;
        }
        return 1;
    };
    if (TestKeyword(kKwLine)) {
        *type = kStyleSetLine;
        return line();
    }
    if (TestKeyword(kKwSymbol)) {
        *type = kStyleSetSymbol;
        // Unlike Line and Region, the keyword is not stepped over here, because ParseSymbolClause
        // starts on "Symbol" itself.
        return ParseSymbolClause(&g->symbol);
    }
    if (TestKeyword(kKwRegion)) {
        *type = kStyleSetArea;
        return region();
    }
    if (TestKeyword(kKwCollection)) {
        AdvanceToken();
        *type = kStyleSetMixed;
        // Gives every part of the collection a definite style before reading the clauses, so a
        // part the statement leaves out still has one. The mask, not these values, tells which
        // parts were named.
        g->symbol.shape = 31;
        g->linePen = PenStyle{0, 1, 0, 0};
        g->borderPen = PenStyle{0, 1, 0, 0};
        g->brush = BrushStyle{1, 0, 0xFFFFFF, 0};
        // Parts come in any order. A repeated part overwrites its style and sets a mask bit that
        // is already set.
        for (;;) {
            if (TestKeyword(kKwLine)) {
                if (!line()) return 0;
                *mask |= kCollPolyline;
            } else if (TestKeyword(kKwSymbol)) {
                if (!ParseSymbolClause(&g->symbol)) return 0;
                *mask |= kCollMultipoint;
            } else if (TestKeyword(kKwRegion)) {
                if (!region()) return 0;
                *mask |= kCollRegion;
            } else {
                break;
            }
        }
        // "Collection" with no part after it leaves the mask at 0 and is an error.
        if (!*mask) {
            CartSyntaxWith(kStrLegendNeedsCollectionPart);
            return 0;
        }
        return 1;
    }
    // No style word at all is still success, with the type left at 0. The callers decide what that
    // means: a new entry is refused, while a row change may carry just a text.
    return 1;
}

// Turns the parsed styles of one entry into a style set of the given type. The fields are assigned
// after StyleSetInit so that the statement's styles stand over what it sets up. The entry clauses
// do not write the group's font, so it keeps the value the group started with.
StyleSet CartSetOf(std::int32_t type, const StyleGroup& g, std::int16_t mask) {
    StyleSet s;
    StyleSetInit(&s, type);
    s.linePen = g.linePen;
    s.borderPen = g.borderPen;
    s.brush = g.brush;
    s.font = g.font;
    s.symbol = g.symbol;
    s.partMask = mask;
    s.count = -1;
    return s;
}

// The legend item of a frame: a built-in name or a column, with the label
// expression bound to the layer's table.
CartItemPtr CartMakeItem(TableRec* table, const char* column, ExprCode label) {
    auto* item = new ExprItem{};
    StyleNameKind(item, column);
    // The item takes over the compiled label here: callers free a label on their error paths
    // before this call and do not touch it afterwards.
    if (label) ExprItemReplace(item, table, label);
    return CartItemPtr(item);
}

// "Using Column c [Label e | Label Default]" or "Using Label ...", entered on "Using".
Flag16 CartParseUsing(CartFrameStmt* f, TableRec* table, std::int32_t number) {
    AdvanceToken();
    char column[32] = {};
    bool hasColumn = false, hasLabel = false;
    // Stays null both without a Label clause and with "Label Default". hasLabel tells those two
    // apart.
    ExprCode label = nullptr;
    if (TestKeyword(kKwColumn)) {
        AdvanceToken();
        if (!ParseNameExpr(column)) return 0;
        hasColumn = true;
    }
    if (TestKeyword(kKwLabel)) {
        AdvanceToken();
        hasLabel = true;
        if (TestKeyword(kKwDefault)) {
            // "Label Default" compiles nothing. With a table column named, the column itself then
            // becomes the label further down.
            AdvanceToken();
        } else if (!CompileExpression(&label, nullptr)) {
            return 0;
        }
    }
    // "Using" must be followed by Column, Label or both.
    if (!hasColumn && !hasLabel) {
        CartReportNumber(kMsgLegendNoLabelSource, number);
        return 0;
    }
    // The caller passes no table for a theme frame, which therefore cannot take a Using clause.
    // The test comes after the parsing, so a label may already be compiled and has to be freed.
    if (!table) {
        FreeExprCode(&label);
        CartReportNumber(kMsgLegendFrameOutOfRange, number);
        return 0;
    }
    if (label) {
        TableRec* tables[1] = {table};
        // Binds against this one table. On failure the binder's own errors are cleared, so that
        // the message naming the frame is what gets reported.
        if (!BindExpressionNames(1, tables, &label)) {
            FreeExprCode(&label);
            ErrClear();
            CartReportNumber(kMsgLegendLabelNotBound, number);
            return 0;
        }
    }
    if (hasColumn) {
        // A throwaway item, built without a label, just to learn what kind of name the column is.
        // It frees itself at the end of the block.
        CartItemPtr probe = CartMakeItem(table, column, nullptr);
        // Kind 2 is the case where the name must be a real column of the table. Other kinds skip
        // the lookup and get no label expression made for them.
        if (probe->kind == 2) {
            int n = 0;
            if (!TableColumnByName(table, column, &n)) {
                FreeExprCode(&label);
                CartReportNumber(kMsgLegendColumnMissing, number);
                return 0;
            }
            if (!label) {
                // A column without a label expression is its own label: "Using Column State"
                // compiles the text "State" as if it had been given after Label.
                ExprCode code = nullptr;
                TableRec* tables[1] = {table};
                if (!CompileExpressionText(column, &code, nullptr) ||
                    !BindExpressionNames(1, tables, &code)) {
                    FreeExprCode(&code);
                    ErrClear();
                    CartReportNumber(kMsgLegendLabelNotBound, number);
                    return 0;
                }
                label = code;
            }
        }
    }
    // Replaces the item that the frame's defaults or an earlier Using clause had set. From here on
    // the item holds the label, so there is nothing left to free.
    f->item = CartMakeItem(table, hasColumn ? column : nullptr, label);
    return 1;
}

// The defaults a new frame takes before its own clauses.
void CartApplyFrameDefaults(CartFrameStmt* f, const CartDefaultFrame& d, PwlWindow* map, LayerRec* layer) {
    // Fonts, border and style text apply to every kind of frame. They are set before the early
    // return below for that reason.
    f->titleFont = d.titleFont;
    f->subtitleFont = d.subtitleFont;
    f->styleFont = d.styleFont;
    f->border = d.border;
    f->styleText = ExpandLegendTitle(d.style, f->layer, MapContentOfWindow(map));
    // The rest is drawn from the layer's source table, which numbered and grid layers do not use
    // here. Their title, subtitle and item keep the values of a fresh CartFrameStmt.
    if (LayerIsNumberedOrGrid(layer)) return;
    TableRec* table = LayerGetSourceTable(layer);
    char text[257] = {};
    // A title stored with the table wins over the Default Frame title. Either one is expanded for
    // this layer.
    f->title = TableLegendTitle(table, text, sizeof text)
                   ? ExpandLegendTitle(text, f->layer, MapContentOfWindow(map))
                   : ExpandLegendTitle(d.title, f->layer, MapContentOfWindow(map));
    // The buffer is reused. A title left in it does no harm, because it is read here just when the
    // subtitle call succeeds.
    f->subtitle = TableLegendSubtitle(table, text, sizeof text)
                      ? ExpandLegendTitle(text, f->layer, MapContentOfWindow(map))
                      : ExpandLegendTitle(d.subtitle, f->layer, MapContentOfWindow(map));
    char column[33] = {}, label[257] = {};
    const bool hasColumn = TableLegendColumn(table, column, sizeof column) && column[0];
    ExprCode code = nullptr;
    if (TableLegendLabel(table, label, sizeof label) && label[0]) {
        // Remembers whether errors were already pending. A stored label that does not compile or
        // bind is dropped quietly, but clearing the errors must not wipe out ones that came before
        // it.
        const int before = ErrCount();
        TableRec* tables[1] = {table};
        if (!CompileExpressionText(label, &code, nullptr) || !BindExpressionNames(1, tables, &code)) {
            FreeExprCode(&code);
            if (before == 0) ErrClear();
        }
    }
    // Falls back to the column as its own label when the table stores no label or the stored one
    // was dropped. If the table lacks the column, the code stays null.
    if (hasColumn && !code) {
        int n = 0;
        TableRec* tables[1] = {table};
        if (TableColumnByName(table, column, &n) && CompileExpressionText(column, &code, nullptr))
            if (!BindExpressionNames(1, tables, &code)) FreeExprCode(&code);
    }
    // An item is made even when neither column nor label was found, with null for both.
    f->item = CartMakeItem(table, hasColumn ? column : nullptr, code);
}

// The map window the frames describe, its record, the number of its layers.
struct CartSource {
    PwlWindow* window = nullptr;
    MapWinRec* map = nullptr;
};

// The Frame clauses, entered on "Frame". `legend` is the existing legend (Add) or null.
Flag16 ParseLegendFrames(const CartSource& src, CartLegendStmt* st, const CartDefaultFrame& d, bool custom,
                         MapWinRec* legend) {
    // Layer references in the Frame clauses are resolved against the source map, not against the
    // legend window.
    const std::int32_t sourceId = MapSysIdOf(src.window);
    while (TestKeyword(kKwFrame)) {
        AdvanceToken();
        if (!TestKeyword(kKwFrom)) return ReportSyntaxHere();
        AdvanceToken();
        if (!TestKeyword(kKwLayer)) return ReportSyntaxHere();
        AdvanceToken();
        CartFrameStmt f;
        int index = -1;
        if (!ParseLayerRef(sourceId, &index)) return 0;
        f.layer = index;
        // The index is 0-based and the number in messages is 1-based: index 3 is reported as 4.
        const std::int32_t number = index + 1;
        // A negative index must not reach the layer list, so it becomes a null layer and is
        // reported as out of range.
        LayerRec* layer = index >= 0 ? LayerListNth(&src.map->content->layers, index) : nullptr;
        if (!layer || (!LayerIsPlainLabelLayer(layer) && !LayerIsNumberedOrGrid(layer))) {
            CartReportNumber(kMsgLegendFrameOutOfRange, number);
            return 0;
        }
        bool repeated = false;
        // One layer gets one frame. The first test looks at frames read earlier in this statement,
        // the second at frames the legend already shows when frames are being added.
        for (const CartFrameStmt& o : st->frames) repeated = repeated || o.layer == index;
        if (legend && MapWinFindLayerByFrameRef(legend, layer, nullptr)) repeated = true;
        if (repeated) {
            CartReportNumber(kMsgLegendRepeated, number);
            return 0;
        }
        // Runs before the frame's own clauses so that these overwrite the defaults. For the same
        // reason the callers read their Default Frame clauses before coming here.
        CartApplyFrameDefaults(&f, d, src.window, layer);
        const bool theme = LayerIsNumberedOrGrid(layer) != 0;
        bool positioned = false;
        for (;;) {
            std::string text;
            if (TestKeyword(kKwTitle) || TestKeyword(kKwSubtitle)) {
                const bool title = TestKeyword(kKwTitle) != 0;
                AdvanceToken();
                if (!ParseStringExprText(&text)) return 0;
                // Line breaks are resolved in the typed text first, and the result is then
                // expanded for this layer.
                text = ExpandLegendTitle(CartLegendText(text), index, MapContentOfWindow(src.window));
                (title ? f.title : f.subtitle) = text;
                (title ? f.titleGiven : f.subtitleGiven) = true;
                if (!CartOptionalFont(title ? &f.titleFont : &f.subtitleFont)) return 0;
            } else if (TestKeyword(kKwBorder)) {
                AdvanceToken();
                if (!TestKeyword(kKwPen)) return ReportSyntaxHere();
                if (!ParsePenClause(&f.border)) return 0;
            } else if (TestKeyword(kKwUsing)) {
                // A theme frame passes no table, which makes CartParseUsing refuse the clause.
                if (!CartParseUsing(&f, theme ? nullptr : LayerGetSourceTable(layer), number)) return 0;
            } else if (TestKeyword(kKwPosition)) {
                // Position is accepted just in a custom layout, where the check after this loop
                // also makes it compulsory.
                if (!custom) return ReportSyntaxHere();
                AdvanceToken();
                if (!CartParsePoint(&f.x, &f.y)) return 0;
                positioned = true;
            } else {
                break;
            }
        }
        if (custom && !positioned) {
            CartSyntaxWith(kStrLegendNeedsPosition);
            return 0;
        }
        // Style is read outside the loop above, so it has to be the last clause of its frame: a
        // Title after it would end the frame list.
        if (TestKeyword(kKwStyle)) {
            AdvanceToken();
            bool noRefresh = false;
            for (;;) {
                if (TestKeyword(kKwFont)) {
                    if (!ParseFontClause(&f.styleFont)) return 0;
                } else if (TestKeyword(kKwNorefresh)) {
                    AdvanceToken();
                    noRefresh = true;
                } else {
                    break;
                }
            }
            if (TestKeyword(kKwText)) {
                // Given texts make up the frame's own entry list. hasEntries records that the list
                // came from the statement.
                f.hasEntries = true;
                f.entries.clear();
                while (TestKeyword(kKwText)) {
                    AdvanceToken();
                    std::string text;
                    if (!ParseStringExprText(&text)) return 0;
                    StyleGroup g{};
                    std::int32_t type = 0;
                    std::int16_t mask = 0;
                    if (!CartParseEntryStyle(&type, &g, &mask)) return 0;
                    // Each Text needs a style after it. Type 0 means that none came.
                    if (!type) {
                        CartSyntaxWith(kMsgLegendEntryIncomplete);
                        return 0;
                    }
                    CartEntryStmt e;
                    e.set = CartSetOf(type, g, mask);
                    e.text = CartLegendText(text);
                    f.entries.push_back(e);
                }
            } else if (noRefresh) {
                // Norefresh is allowed just together with Text entries. "Style Font ... Norefresh"
                // without a Text is an error.
                CartSyntaxWith(kStrLegendNoRefreshAlone);
                return 0;
            }
            f.noRefresh = noRefresh;
        }
        // Reached once the whole frame has been read and checked. On the earlier returns the
        // half-read frame is dropped with its local.
        st->frames.push_back(std::move(f));
    }
    return 1;
}

// The legend window of a statement's Window clause (kind 27), or null after a report.
PwlWindow* CartStmtLegendWindow() {
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKindCartLegend)) return nullptr;
    PwlWindow* w = id ? MapWinFromId(id) : nullptr;
    // The id must lead to an open window, of the legend kind, that has a legend record. Any miss
    // gives the same message with the id in it.
    if (!w || kind != kWinKindCartLegend || !CartLegendOfWindow(w)) {
        char text[24];
        std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(id));
        ReportError(kSevError, kMsgWrongWindowKind, text);
        return nullptr;
    }
    return w;
}

// "n [, n]...": 1-based frame numbers of the legend, kept 0-based.
Flag16 ParseFrameIdList(MapWinRec* legend, std::vector<std::int32_t>* ids) {
    // The range is that of the legend as it stands while the statement is read.
    const std::int32_t count = LayerListCount(&legend->content->layers);
    for (;;) {
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        if (n < 1 || n > count) {
            CartReportNumber(kMsgLegendFrameOutOfRange, n);
            return 0;
        }
        // The list holds n - 1 while the message shows n. In a legend of four frames "3, 1" gives
        // 2 and 0, and "3, 3" stops at the second 3. Entries already in *ids count too, so a
        // caller that passes the same list twice extends it.
        for (std::int32_t have : *ids)
            if (have == n - 1) {
                CartReportNumber(kMsgLegendRepeated, n);
                return 0;
            }
        // Order is kept as written, which is what a frame order needs. After a comma another
        // number is required.
        ids->push_back(n - 1);
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    return 1;
}

// The starting defaults when a legend has none of its own: the fonts come from the preferences,
// while the texts are emptied and the border is set here, whatever the preferences gave.
void CartFramePrefs(CartDefaultFrame* d) {
    CartLegendPrefsDefaults(d);
    d->title.clear();
    d->subtitle.clear();
    d->style.clear();
    d->border = PenStyle{0, 1, 0, 0};
}

// ---- the statements --------------------------------------------------------------------

Flag16 CreateCartLegendStmt() {
    AdvanceToken();  // "cartographic"
    if (!TestKeyword(kKwLegend)) return ReportSyntaxHere();
    AdvanceToken();
    if (TestKeyword(kKwFrom)) {
        AdvanceToken();
        // "Window" is tested but left in place, as ParseWindowClause below reads it.
        if (!TestKeyword(kKwWindow)) return ReportSyntaxHere();
    }
    std::int32_t id = 0;
    int kind = 0;
    if (!ParseWindowClause(&id, &kind, kWinKindMap)) return 0;
    CartSource src;
    src.window = id ? MapWinFromId(id) : nullptr;
    src.map = src.window ? MapWinFromWindow(src.window) : nullptr;
    // No id, no such window, no map record and the wrong kind of window all end in the same
    // message.
    if (!src.map || kind != kWinKindMap) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    CartLegendStmt st;
    st.window = id;
    // The preferred size holds until a Style Size clause overwrites it.
    st.styleSize = CartLegendPrefsStyleSize();
    auto defaults = std::make_unique<CartDefaultFrame>();
    CartFramePrefs(defaults.get());
    bool anyDefault = false;
    // The clauses before the first Frame may come in any order, and a repeated one replaces the
    // earlier value. The first word that fits none of them ends the loop.
    for (;;) {
        // The keyword is read just while a token is left. At the end of the statement 0 stands for
        // no word, the loop ends, and the missing Frame is reported below.
        const KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        if (word == kKwStyle) {
            AdvanceToken();
            if (!CartParseStyleSize(&st.styleSize)) return 0;
        } else if (word == kKwScrollbars) {
            AdvanceToken();
            st.scrollBars = static_cast<std::int16_t>(ParseOnOff(1));
        } else if (word == kKwPortrait || word == kKwLandscape || word == kKwCustom) {
            AdvanceToken();
            st.orientation = word == kKwPortrait    ? kCartPortrait
                             : word == kKwLandscape ? kCartLandscape
                                                    : kCartCustom;
        } else if (word == kKwBehind) {
            AdvanceToken();
            st.behind = true;
        } else if (word == kKwDefault) {
            if (!ParseFrameDefaults(defaults.get())) return 0;
            anyDefault = true;
        } else if (word == kKwPosition) {
            AdvanceToken();
            if (!CartParsePoint(&st.x, &st.y)) return 0;
        } else if (word == kKwWidth) {
            AdvanceToken();
            if (!CartParseLength(&st.width)) return 0;
        } else if (word == kKwHeight) {
            AdvanceToken();
            if (!CartParseLength(&st.height)) return 0;
        } else if (word == kKwWindow) {
            AdvanceToken();
            if (!TestKeyword(kKwTitle)) return ReportSyntaxHere();
            AdvanceToken();
            if (!ParseStringExprText(&st.windowTitle)) return 0;
            // Kept apart from the text so that an empty title can still count as given.
            st.hasTitle = true;
        } else {
            break;
        }
    }
    // At least one Frame clause is required.
    if (!TestKeyword(kKwFrame)) return ReportSyntaxHere();
    if (!ParseLegendFrames(src, &st, *defaults, st.orientation == kCartCustom, nullptr)) return 0;
    if (!MapStmtAtEnd()) return ReportSyntaxHere();
    // The first point where anything is created; every failure above leaves with nothing but
    // locals to drop. The defaults are handed over if a Default clause was given, and otherwise
    // null is passed.
    return CartLegendCreateFromStatement(&st, anyDefault ? std::move(defaults) : nullptr);
}

// Adds frames to an existing legend. It shares the Default and Frame clauses with Create, but
// takes its source map from the legend instead of from the statement.
Flag16 AddCartographicFrameStmt() {
    AdvanceToken();  // "cartographic"
    if (!TestKeyword(kKwFrame)) return ReportSyntaxHere();
    AdvanceToken();
    PwlWindow* window = CartStmtLegendWindow();
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return 0;
    CartSource src;
    src.window = CartLegendSourceWindow(legend);
    src.map = WinLegendLink(legend);
    if (!src.map) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    CartLegendStmt st;
    st.window = MapSysIdOf(window);
    // -2 stands for no orientation given. "Custom" is the one layout word this statement accepts.
    st.orientation = -2;
    auto defaults = std::make_unique<CartDefaultFrame>();
    if (const CartDefaultFrame* kept = MapWinCartLegendStyle(legend))
        *defaults = *kept;
    else
        CartFramePrefs(defaults.get());
    bool anyDefault = false;
    for (;;) {
        if (TestKeyword(kKwCustom)) {
            AdvanceToken();
            st.orientation = kCartCustom;
        } else if (TestKeyword(kKwDefault)) {
            if (!ParseFrameDefaults(defaults.get())) return 0;
            anyDefault = true;
        } else {
            break;
        }
    }
    if (!TestKeyword(kKwFrame)) return ReportSyntaxHere();
    const bool custom = st.orientation == kCartCustom;
    // Passing the legend makes layers it already shows count as repeated.
    if (!ParseLegendFrames(src, &st, *defaults, custom, legend)) return 0;
    if (!MapStmtAtEnd()) return ReportSyntaxHere();
    return CartLegendAddFrames(&st, anyDefault ? std::move(defaults) : nullptr);
}

Flag16 SetCartographicLegendStmt() {
    AdvanceToken();  // "cartographic"
    if (!TestKeyword(kKwLegend)) return ReportSyntaxHere();
    AdvanceToken();
    PwlWindow* window = CartStmtLegendWindow();
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return 0;
    // Redraw stands alone: after its on/off value the statement must end, so it cannot be combined
    // with the clauses below.
    if (TestKeyword(kKwRedraw)) {
        AdvanceToken();
        const int on = ParseOnOff(0);
        if (!MapStmtAtEnd()) return ReportSyntaxHere();
        return CartLegendSetRedraw(CartLegendOfWindow(window), on);
    }
    bool any = false, refresh = false, align = false, sizeGiven = false;
    std::int16_t large = 0;
    std::int32_t orientation = -2;
    std::vector<std::int32_t> order;
    for (;;) {
        if (TestKeyword(kKwFrame)) {
            AdvanceToken();
            if (!TestKeyword(kKwOrder)) return ReportSyntaxHere();
            AdvanceToken();
            // Several Frame Order clauses extend one list, and a frame named in two of them is
            // reported as repeated.
            if (!ParseFrameIdList(legend, &order)) return 0;
        } else if (TestKeyword(kKwStyle)) {
            AdvanceToken();
            if (!CartParseStyleSize(&large)) return 0;
            sizeGiven = true;
        } else if (TestKeyword(kKwRefresh)) {
            AdvanceToken();
            refresh = true;
        } else if (TestKeyword(kKwPortrait) || TestKeyword(kKwLandscape)) {
            // The orientation is taken before the token is stepped over, since the test looks at
            // the current word.
            orientation = TestKeyword(kKwPortrait) ? kCartPortrait : kCartLandscape;
            AdvanceToken();
        } else if (TestKeyword(kKwAlign)) {
            AdvanceToken();
            align = true;
        } else {
            break;
        }
        any = true;
    }
    // A statement with no clause at all is a syntax error, like one with words left over.
    if (!any || !MapStmtAtEnd()) return ReportSyntaxHere();
    // What was not given is passed in a form that says so: -2 for the orientation, an empty order,
    // 0 for the layout. The size needs its own flag, because Small is 0 and so is the starting
    // value.
    return CartLegendSetRun(CartLegendOfWindow(window), refresh ? 1 : 0, orientation, order,
                            align ? CartLegendLayoutWord(legend) : 0, sizeGiven ? 1 : 0, large);
}

// A style row of a frame's rowCount rows, named once in one change.
bool CheckStyleRow(std::int32_t rowCount, std::int32_t row, const std::vector<CartRowChange>& rows) {
    // Rows are 1-based here and in CartRowChange, so they compare directly: with 5 rows, 1 to 5
    // pass, and 0 and 6 are reported.
    if (row < 1 || row > rowCount) {
        CartReportNumber(kMsgLegendStyleOutOfRange, row);
        return false;
    }
    for (const CartRowChange& r : rows)
        if (r.entry == row) {
            CartReportNumber(kMsgLegendStyleRepeated, row);
            return false;
        }
    return true;
}

// A frame (0-based index) of the legend's count frames, named once in one statement.
bool CheckFrameLayer(std::int32_t count, std::int32_t index, const std::vector<CartFrameChange>& changes) {
    // Frames arrive 0-based and are reported with 1 added. In a legend of 3 frames a typed 4 comes
    // in as 3, fails, and is shown as 4 again.
    if (index < 0 || index >= count) {
        CartReportNumber(kMsgLegendFrameOutOfRange, index + 1);
        return false;
    }
    for (const CartFrameChange& c : changes)
        if (c.frame == index) {
            CartReportNumber(kMsgLegendRepeated, index + 1);
            return false;
        }
    return true;
}

// A change of a frame that starts from the preferred fonts and border.
void FrameChangeInit(CartFrameChange* ch, std::int32_t frame, const CartDefaultFrame& prefs) {
    // Just starting values: no flag is set here, and the flags are what mark a part as changed by
    // the statement.
    ch->frame = frame;
    ch->titleFont = prefs.titleFont;
    ch->subtitleFont = prefs.subtitleFont;
    ch->styleFont = prefs.styleFont;
    ch->border = prefs.border;
}

// The row changes of an Alter Style clause: ID n {Text "t" | styles}..., after "Style" [Font].
Flag16 CartParseRowChanges(LayerRec* frame, CartFrameChange* ch) {
    const std::int32_t rows = CartLegendCountStyles(frame);
    while (TestKeyword(kKwId)) {
        AdvanceToken();
        std::int32_t n = 0;
        // The row is checked before its text and styles are read, against the frame's rows and
        // against rows already named in this change.
        if (!ParseIntExpr(&n) || !CheckStyleRow(rows, n, ch->rows)) return 0;
        CartRowChange r;
        r.entry = n;
        if (TestKeyword(kKwText)) {
            AdvanceToken();
            std::string text;
            if (!ParseStringExprText(&text)) return 0;
            r.text = CartLegendText(text);
            // Bit 1 marks a new text and bit 2 a new style. "ID 2 Text "Roads" Line Pen ..." gives
            // entry 2 with flags 3.
            r.flags |= 1;
        }
        std::int16_t mask = 0;
        if (!CartParseEntryStyle(&r.kind, &r.style, &mask)) return 0;
        if (r.kind) r.flags |= 2;
        // An ID with neither text nor style changes nothing and is refused.
        if (!r.flags) {
            CartSyntaxWith(kMsgLegendEntryIncomplete);
            return 0;
        }
        ch->rows.push_back(r);
    }
    return 1;
}

// Reads one or more "ID n" groups into a list of changes and applies the list in a single call at
// the end. A mistake in the third group therefore leaves the first two frames as they were.
Flag16 AlterCartographicFrameStmt() {
    AdvanceToken();  // "cartographic"
    if (!TestKeyword(kKwFrame)) return ReportSyntaxHere();
    AdvanceToken();
    PwlWindow* window = CartStmtLegendWindow();
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return 0;
    CartDefaultFrame prefs;
    // The preferences are used without clearing their texts, because FrameChangeInit copies just
    // the fonts and the border.
    CartLegendPrefsDefaults(&prefs);
    std::vector<CartFrameChange> changes;
    const std::int32_t count = LayerListCount(&legend->content->layers);
    if (!TestKeyword(kKwId)) return ReportSyntaxHere();
    while (TestKeyword(kKwId)) {
        AdvanceToken();
        std::int32_t n = 0;
        // The range check has to come before LayerListNth below, which uses the number as an
        // index.
        if (!ParseIntExpr(&n) || !CheckFrameLayer(count, n - 1, changes)) return 0;
        CartFrameChange ch;
        FrameChangeInit(&ch, n - 1, prefs);
        LayerRec* frame = LayerListNth(&legend->content->layers, ch.frame);
        // The map layer behind the frame, needed to expand title texts. It is not the frame's own
        // position in the legend.
        const std::int32_t layer = CartLegendFrameLayerIndex(legend, frame);
        for (;;) {
            if (TestKeyword(kKwPosition)) {
                AdvanceToken();
                if (!CartParsePoint(&ch.x, &ch.y)) return 0;
                ch.flags |= kCartChangePosition;
            } else if (TestKeyword(kKwTitle) || TestKeyword(kKwSubtitle)) {
                const bool title = TestKeyword(kKwTitle) != 0;
                AdvanceToken();
                // The text is optional, so "Title Font ..." changes the font alone. Whatever is
                // not listed here is read as the start of a string, so a clause added to this loop
                // must be added to this test as well.
                if (!TestKeyword(kKwFont) && !MapStmtAtEnd() && !TestKeyword(kKwId) &&
                    !TestKeyword(kKwBorder) && !TestKeyword(kKwStyle) && !TestKeyword(kKwPosition) &&
                    !TestKeyword(kKwTitle) && !TestKeyword(kKwSubtitle)) {
                    std::string text;
                    if (!ParseStringExprText(&text)) return 0;
                    (title ? ch.title : ch.subtitle) = LegendFrameText(CartLegendText(text), layer, window);
                    ch.flags |= title ? kCartChangeTitle : kCartChangeSubtitle;
                }
                if (TestKeyword(kKwFont)) {
                    if (!ParseFontClause(title ? &ch.titleFont : &ch.subtitleFont)) return 0;
                    ch.flags |= title ? kCartChangeTitleFont : kCartChangeSubtitleFont;
                }
            } else if (TestKeyword(kKwBorder)) {
                AdvanceToken();
                if (!TestKeyword(kKwPen)) return ReportSyntaxHere();
                if (!ParsePenClause(&ch.border)) return 0;
                ch.flags |= kCartChangeBorder;
            } else if (TestKeyword(kKwStyle)) {
                AdvanceToken();
                if (TestKeyword(kKwFont)) {
                    if (!ParseFontClause(&ch.styleFont)) return 0;
                    ch.flags |= kCartChangeStyleFont;
                }
                // Font and row changes may both follow one Style. Theme frames have no style rows
                // to name, so ID after Style is refused for them. For other frames this ID belongs
                // to a row, not to the next frame.
                if (TestKeyword(kKwId)) {
                    if (CartLegendFrameIsTheme(frame)) {
                        ReportError(kSevError, kMsgLegendEntryIncomplete,
                                    LoadResString(kStrLegendFrameNoStyles));
                        return 0;
                    }
                    if (!CartParseRowChanges(frame, &ch)) return 0;
                    ch.flags |= kCartChangeRows;
                }
            } else {
                break;
            }
        }
        // A frame named without a change to it is a syntax error.
        if (!ch.flags) return ReportSyntaxHere();
        changes.push_back(std::move(ch));
    }
    if (!MapStmtAtEnd()) return ReportSyntaxHere();
    return CartLegendApplyFrameChanges(CartLegendOfWindow(window), &changes);
}

}  // namespace

// Removes frames by number. The whole list is read and checked first, so its numbers refer to the
// legend as it was when the statement began: "ID 1, 3" means the original first and third frames,
// although removing the first moves the others up.
Flag16 RemoveCartographicFrameStmt() {
    AdvanceToken();  // "cartographic"
    if (!TestKeyword(kKwFrame)) return ReportSyntaxHere();
    AdvanceToken();
    PwlWindow* window = CartStmtLegendWindow();
    MapWinRec* legend = CartLegendOfWindow(window);
    if (!legend) return 0;
    if (!TestKeyword(kKwId)) return ReportSyntaxHere();
    AdvanceToken();
    std::vector<std::int32_t> ids;
    if (!ParseFrameIdList(legend, &ids)) return 0;
    if (!MapStmtAtEnd()) return ReportSyntaxHere();
    return CartLegendRemoveFrames(CartLegendOfWindow(window), ids);
}

// Connects the statements to the dispatcher under their verb and the word "Cartographic", on which
// each handler expects to be entered. With `on` at 0 the same pairs are given a null handler.
void CartLegendStatementsInstall(int on) {
    StatementInstall(kKwCreate, kKwCartographic, on ? CreateCartLegendStmt : nullptr);
    StatementInstall(kKwAdd, kKwCartographic, on ? AddCartographicFrameStmt : nullptr);
    StatementInstall(kKwAlter, kKwCartographic, on ? AlterCartographicFrameStmt : nullptr);
    StatementInstall(kKwSet, kKwCartographic, on ? SetCartographicLegendStmt : nullptr);
}
