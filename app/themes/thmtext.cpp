// Theme statement text: the Shade statements, the Set Legend statement and
// the settings clause, written and read back.
#include "themes/thmtext.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/styleclause.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/stmttext.h"
#include "kestrel/wsave.h"
#include "tables/tablerec.h"
#include "themes/thmstyles.h"

namespace {

// Scale applied by Sized to chart sizes and bar widths. ThmWriteChartStatement sets it to 1 for
// the time of a statement that isn't for a workspace.
double gThmSizeFactor = 1.0;

// Appends pieces to a statement buffer that the caller owns. The ws flag chooses between workspace
// text, laid out over several lines, and a statement on one line. The methods are const because
// they change the text pointed to and not the struct.
struct TextOut {
    char* text;
    bool ws;
    void Piece(const char* s) const { StmtTextAppend(text, s); }
    void Piece(const std::string& s) const { StmtTextAppend(text, s.c_str()); }
    void Kw(int id) const { StmtTextAppendKeyword(text, id); }
    void Int(int n) const { StmtTextAppendInt(text, n); }
    void Number(double x) const { StmtTextAppendNumber(text, x); }
    void Blanks(int n) const { StmtTextAppendBlanks(text, n, ws ? 1 : 0); }
    // Separates in both layouts, by a new line or by a blank. BreakOnlyWs adds nothing to a
    // one-line statement, so it belongs only where the text before it already ends in a separator.
    void Break() const { Piece(ws ? "\n" : " "); }
    void BreakOnlyWs() const {
        if (ws) Piece("\n");
    }
};

// Runs one of the two pen writers, LineClauseText or PenClauseText, on a local buffer and returns
// a copy, so the text outlives the buffer.
std::string Clause(void (*fn)(PenStyle, char*, std::size_t), PenStyle p) {
    char b[kStyleClauseSize];
    fn(p, b, sizeof b);
    return b;
}
std::string BrushText(BrushStyle b) {
    char t[kStyleClauseSize];
    BrushClauseText(b, t, sizeof t);
    return t;
}
std::string SymbolText(SymbolStyle s) {
    char t[kStyleClauseSize];
    SymbolClauseText(s, t, sizeof t);
    return t;
}
std::string FontText(FontStyle f) {
    char t[kStyleClauseSize];
    FontClauseText(f, t, sizeof t);
    return t;
}

void LineClause(const TextOut& o, const PenStyle& p) {
    // Workspace text must also declare the version that its styles need, so the pen is reported
    // before it is written; a single statement carries no version.
    if (o.ws) WsRequireStyleVersion(p);
    o.Piece(Clause(LineClauseText, p));
}
void PenClause(const TextOut& o, const PenStyle& p) {
    if (o.ws) WsRequireStyleVersion(p);
    o.Piece(Clause(PenClauseText, p));
}

// The caller's size limits the text and the local buffer limits the size: 256 stays 256, while 600
// would become 520.
std::string CellText(const ValueCell* c, std::size_t size) {
    char buffer[520] = {};
    ThmValueText(c, buffer, size < sizeof buffer ? size : sizeof buffer);
    return buffer;
}

// Writes the style clauses of entry i in the fixed order brush, border pen, line pen, symbol. An
// entry that doesn't exist writes nothing.
void EntryStyle(const TextOut& o, const ThemeRec* t, int i) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return;
    BrushStyle brush = e->styles.brush;
    PenStyle line = e->styles.linePen, border = e->styles.borderPen;
    SymbolStyle symbol = e->styles.symbol;
    // A redistricting theme writes all four clauses whatever the entry's flags say, with the
    // entry's own colour put into brush, line and symbol; the border pen keeps its colour. The
    // changes are made to local copies, so the theme itself is not altered.
    if (ThmRedistricterFlag(t)) {
        const std::uint32_t c = ThmEntryColor(const_cast<ThemeRec*>(t), i);
        brush.foreColour = c;
        line.colour = c;
        symbol.colour = c;
        o.Piece(BrushText(brush));
        PenClause(o, border);
        LineClause(o, line);
        o.Piece(SymbolText(symbol));
        return;
    }
    if (e->flags & kThmEntryBrush) o.Piece(BrushText(brush));
    if (e->flags & kThmEntryPen) PenClause(o, border);
    if (e->flags & kThmEntryLine) LineClause(o, line);
    if (e->flags & kThmEntrySymbol) o.Piece(SymbolText(symbol));
}

// Writes the start shared by shade and chart statements: an optional Set, Shade, the layer and,
// unless set is nonzero, With and the expressions. Layer indexes count from 0 here and from 1 in
// the text, so layerIndex 0 is written as 1.
void Head(const TextOut& o, std::uint32_t window, const ThemeRec* t, int layerIndex, int set) {
    if (set) o.Kw(kKwSet);
    o.Kw(kKwShade);
    if (o.ws) {
        o.Int(layerIndex + 1);
        if (set) return;
    } else {
        // The window is named only in a statement outside a workspace, and only when it isn't 0.
        if (window) {
            char w[32];
            std::snprintf(w, sizeof w, "window %lu ", static_cast<unsigned long>(window));
            o.Piece(w);
        }
        // A Set statement names its layer by number even when the theme belongs to the selection.
        if ((t->s.chartFlags & kThmChartSelection) && !set)
            o.Kw(kKwSelection);
        else
            o.Int(layerIndex + 1);
        if (set) return;
    }
    o.Kw(kKwWith);
    for (int i = 0; i < t->s.exprCount; ++i) {
        char text[257] = {};
        // Workspace text asks ThmGetExprText for each expression, while a single statement prefers
        // the text stored in the slot and asks only when there is none.
        if (o.ws || !t->s.slots[i].text) {
            ThmGetExprText(&t->s, i, text, sizeof text, nullptr);
            // A column whose name is no identifier is written by the name a statement can read.
            if (o.ws && t->s.table) QueryColumnNameFix(t->s.table, text, sizeof text);
        } else
            StrCopyBounded(text, static_cast<const char*>(t->s.slots[i].text), sizeof text);
        o.Piece(text);
        // Two expressions come out as "a,b ": a comma between them and a blank after the last to
        // part it from what follows.
        o.Piece(i + 1 < t->s.exprCount ? "," : " ");
    }
}

void IgnoreClause(const TextOut& o, const ThemeRec* t) {
    // Nothing is written when the option is off, when the value has no type or when it is a date.
    if (!(t->s.options & kThmOptIgnore) || t->s.ignore.type == kValDate || !t->s.ignore.type) return;
    o.Kw(kKwIgnore);
    o.Piece(CellText(&t->s.ignore, 256));
    o.Piece(" ");
}

void VarySize(const TextOut& o, int function) {
    o.Kw(kKwVary);
    o.Kw(kKwSize);
    o.Kw(kKwBy);
    if (function == kThmSizeSqrt) o.Piece("\"SQRT\" ");
    if (function == kThmSizeConst) o.Piece("\"CONST\" ");
    if (function == kThmSizeLog) o.Piece("\"LOG\" ");
}

// Codes 1 and 2 mean colour and size; any other value is written as all.
void ApplyWord(const TextOut& o, int byte) {
    o.Kw(byte == 1 ? kKwColor : byte == 2 ? kKwSize : kKwAll);
}

// The text pointer is set by the same call that makes the handle, so it can be used only while the
// handle lives. Null means that there is no buffer to write to.
MemHandle Alloc(bool large, char** text) {
    MemHandle h = nullptr;
    if (!(large ? StmtTextAllocLarge(&h, text) : StmtTextAlloc(&h, text))) return nullptr;
    return h;
}

// The factor is applied to the written number only: with a factor of 2, a stored 0.25 is written
// as 0.5 and the theme keeps 0.25.
std::string Sized(double x) {
    char b[64];
    std::snprintf(b, sizeof b, "%g", x * gThmSizeFactor);
    return b;
}

std::string UnitName(int unit) {
    char name[18] = {};
    UnitShortName(unit, name, sizeof name);
    return name;
}

}  // namespace

// Zero and negative factors fall back to 1, so a size is never written as zero or negative because
// of the factor.
void ThmSetChartSizeFactor(double factor) {
    gThmSizeFactor = factor > 0 ? factor : 1.0;
}

// Returns a new text handle that the caller has to free, or null when no buffer could be had.
// Kinds without a case in the switch get the head alone; bars and pies are written by
// ThmWriteChartStatement.
MemHandle ThmWriteShadeStatement(std::uint32_t window, const ThemeRec* t, int layerIndex, int workspace,
                                 int set) {
    char* text = nullptr;
    // The two kinds of many entries (up to 1,600) take the large buffer.
    MemHandle h = Alloc(t->kind == kThmValues || t->kind == kThmRanges, &text);
    if (!h) return nullptr;
    const TextOut o{text, workspace != 0};
    Head(o, window, t, layerIndex, set);
    const ThemeSettings& s = t->s;
    switch (t->kind) {
        case kThmRanges: {
            IgnoreClause(o, t);
            o.Kw(kKwRanges);
            o.Kw(kKwApply);
            ApplyWord(o, s.apply);
            o.Kw(kKwUse);
            ApplyWord(o, s.use);
            // The base style follows the dominant class: 1 writes a symbol, 2 and 4 a line pen, 3
            // a brush. Any other class writes none.
            switch (s.dominantClass) {
                case 1:
                    o.Piece(SymbolText(s.baseSymbol));
                    break;
                case 2:
                case 4:
                    LineClause(o, s.baseLinePen);
                    break;
                case 3:
                    o.Piece(BrushText(s.baseBrush));
                    break;
                default:
                    break;
            }
            o.Break();
            // Classes run from 1 to n with a comma between them, so n = 3 puts commas after
            // classes 1 and 2. Entry 0 holds the style for everything else and comes last, after
            // Default.
            for (std::int32_t i = 1; i <= s.n; ++i) {
                const ThemeEntry& e = s.entries[i];
                o.Blanks(2);
                o.Piece(CellText(&e.low, 256));
                o.Piece(" ");
                o.Kw(kKwColon);
                o.Piece(CellText(&e.high, 256));
                o.Piece(" ");
                EntryStyle(o, t, i);
                if (i < s.n) o.Piece(",");
                o.BreakOnlyWs();
            }
            o.Blanks(2);
            o.Kw(kKwDefault);
            EntryStyle(o, t, 0);
            o.BreakOnlyWs();
            break;
        }
        case kThmGraduated: {
            IgnoreClause(o, t);
            o.Kw(kKwGraduated);
            char pair[96];
            // Two value:size pairs fix the scale: value 0 has size 0, and sizeValue has the size
            // of the positive symbol. A value of 5000 with size 24 gives "0.0:0 5000:24 ".
            std::snprintf(pair, sizeof pair, "0.0:0 %g:%d ", s.sizeValue, s.positiveSymbol.size);
            o.Piece(pair);
            o.Piece(SymbolText(s.positiveSymbol));
            if (s.options & kThmOptInflect) {
                o.Kw(kKwInflect);
                o.Piece(SymbolText(s.negativeSymbol));
            }
            VarySize(o, s.sizeFunction);
            break;
        }
        case kThmDotDensity: {
            o.Kw(kKwDensity);
            char b[96];
            std::snprintf(b, sizeof b, "%g ", s.dotValue);
            o.Piece(b);
            o.Kw(s.dotShape == 0 ? kKwCircle : kKwSquare);
            o.Kw(kKwWidth);
            std::snprintf(b, sizeof b, "%d ", s.dotSize);
            o.Piece(b);
            o.Kw(kKwColor);
            // The mask keeps the low 24 bits, and the colour is written as a decimal number:
            // 0xFF0000 becomes 16711680.
            std::snprintf(b, sizeof b, "%lu ", static_cast<unsigned long>(s.dotColour & 0xFFFFFF));
            o.Piece(b);
            if (o.ws) WsRequireVersion(780);
            break;
        }
        case kThmValues: {
            IgnoreClause(o, t);
            o.Kw(kKwValues);
            // Apply is written only for colour or size. The clause raises the version a workspace
            // needs to 450, so leaving it out otherwise keeps the workspace readable by lower
            // versions.
            if (s.apply == 1 || s.apply == 2) {
                o.Kw(kKwApply);
                ApplyWord(o, s.apply);
                if (o.ws) WsRequireVersion(450);
            }
            o.Break();
            for (std::int32_t i = 1; i <= s.n; ++i) {
                o.Blanks(2);
                o.Piece(CellText(&s.entries[i].low, 133));
                o.Piece(" ");
                EntryStyle(o, t, i);
                if (i < s.n) o.Piece(",");
                o.BreakOnlyWs();
            }
            o.Blanks(2);
            o.Kw(kKwDefault);
            EntryStyle(o, t, 0);
            break;
        }
        default:
            break;
    }
    return h;
}

MemHandle ThmWriteChartStatement(std::uint32_t window, const ThemeRec* t, int layerIndex, int workspace,
                                 int set) {
    // The kind is tested before the buffer is made, so a wrong kind returns null with nothing to
    // free.
    if (t->kind != kThmBars && t->kind != kThmPies) return nullptr;
    char* text = nullptr;
    MemHandle h = Alloc(false, &text);
    if (!h) return nullptr;
    const TextOut o{text, workspace != 0};
    const double saved = gThmSizeFactor;
    // The factor counts for workspace text only. It is changed globally and put back at the end,
    // so a new return between here and there would have to restore it too.
    if (!o.ws) gThmSizeFactor = 1.0;
    Head(o, window, t, layerIndex, set);
    const ThemeSettings& s = t->s;
    if (t->kind == kThmPies) {
        if (s.chartFlags & kThmChartHalf) o.Kw(kKwHalf);
        o.Kw(kKwPie);
        o.Piece("Angle " + std::to_string(s.pieAngle) + " ");
        // Only the counterclockwise direction is written out; a clockwise pie has no word for it.
        if (!(s.chartFlags & kThmChartClockwise)) o.Kw(kKwCounter);
    } else {
        if (s.chartFlags & kThmChartStacked) o.Kw(kKwStacked);
        o.Kw(kKwBar);
    }
    const std::string unit = UnitName(s.sizeUnit);
    const std::string maxSize = "Max Size " + Sized(s.chartMaxSize) + " Units \"" + unit + "\" ";
    // Bits 7 and 8 of the flags hold the way of sizing: 0x000 gives 0, fixed; 0x080 gives 1, sized
    // by value; 0x100 gives 2, normalized. The value 3 writes no size at all.
    switch ((s.chartFlags >> 7) & 3) {
        case 0:
            o.Kw(kKwFixed);
            o.Piece(maxSize);
            break;
        case 1: {
            if (o.ws) o.Piece("\n  ");
            o.Piece(maxSize);
            char at[64];
            std::snprintf(at, sizeof at, "At Value %g ", s.sizeValue);
            o.Piece(at);
            VarySize(o, s.sizeFunction);
            break;
        }
        case 2:
            o.Kw(kKwNormalized);
            o.Piece(maxSize);
            break;
        default:
            break;
    }
    if (o.ws) o.Piece("\n  ");
    o.Kw(kKwBorder);
    PenClause(o, s.chartBorderPen);
    if (t->kind == kThmBars) {
        if (s.chartFlags & kThmChartFrame) {
            o.Kw(kKwFrame);
            o.Piece(BrushText(s.barFrameBrush));
        }
        o.Piece("Width " + Sized(s.barWidth) + " Units \"" + unit + "\" ");
    }
    o.Piece(" ");
    o.Kw(kKwPosition);
    // The position is packed in the low four bits, two for each direction: 6 is binary 01 10, so
    // hpos is 2, right, and vpos is 1, above. A 0 leaves out the word for that direction.
    const int hpos = static_cast<int>(s.chartFlags & 3), vpos = static_cast<int>((s.chartFlags >> 2) & 3);
    if (hpos) o.Kw(hpos == 1 ? kKwLeft : hpos == 2 ? kKwRight : kKwCenter);
    if (vpos) o.Kw(vpos == 1 ? kKwAbove : vpos == 2 ? kKwBelow : kKwCenter);
    o.BreakOnlyWs();
    o.Blanks(2);
    o.Kw(kKwStyle);
    o.BreakOnlyWs();
    // One brush for each expression, in slot order, so the styles line up with the expressions
    // that Head wrote after With.
    for (int i = 0; i < s.exprCount; ++i) {
        o.Blanks(4);
        o.Piece(BrushText(s.slots[i].brush));
        if (i + 1 < s.exprCount) o.Piece(",");
        o.BreakOnlyWs();
    }
    gThmSizeFactor = saved;
    return h;
}

MemHandle ThmWriteLegendClause(std::uint32_t window, int layerNumber, const ThemeRec* t, int workspace,
                               int previousLayer) {
    char* text = nullptr;
    MemHandle h = Alloc(false, &text);
    if (!h) return nullptr;
    const TextOut o{text, workspace != 0};
    // c is the number of the last legend row, not a count: the loop below runs from 0 to c
    // inclusive. A chart with 3 expressions thus writes rows 0 to 3, and a kind without a case
    // writes row 0 alone.
    std::int32_t c = 0;
    switch (t->kind) {
        case kThmRanges:
        case kThmGraduated:
        case kThmValues:
            c = ThmEntryCountRaw(t);  // rows 0..n: the default entry and every class
            break;
        case kThmBars:
        case kThmPies:
            c = t->s.exprCount;
            break;
        case kThmGrid:
            // For a grid one is taken off, so a raw count of 5 writes rows 0 to 4.
            c = ThmEntryCountRaw(t) - 1;
            break;
        default:
            c = 0;
            break;
    }
    o.Kw(kKwSet);
    o.Kw(kKwLegend);
    if (window) {
        char w[32];
        std::snprintf(w, sizeof w, "window %lu ", static_cast<unsigned long>(window));
        o.Piece(w);
    }
    o.BreakOnlyWs();
    o.Blanks(2);
    o.Kw(kKwLayer);
    if (previousLayer)
        o.Kw(kKwPrev);
    else
        o.Int(layerNumber);
    o.BreakOnlyWs();
    const std::uint32_t f = t->legendFlags;
    StmtTextAppendOnOff(text, kKwDisplay, (f & kThmLegendDisplay) != 0, 4, o.ws);
    StmtTextAppendOnOff(text, kKwShades, (f & kThmLegendShades) != 0, 4, o.ws);
    StmtTextAppendOnOff(text, kKwSymbols, (f & kThmLegendSymbols) != 0, 4, o.ws);
    StmtTextAppendOnOff(text, kKwLines, (f & kThmLegendLines) != 0, 4, o.ws);
    StmtTextAppendOnOff(text, kKwCount, (f & kThmLegendCount) != 0, 4, o.ws);
    auto quoted = [&](const char* s) {
        char q[520];
        StrQuoteDouble(q, s, sizeof q);
        o.Piece(q);
        o.Piece(" ");
    };
    o.Blanks(4);
    o.Kw(kKwTitle);
    // Only a title set by the user is written as text. Otherwise the word Auto stands in its
    // place, which needs version 450 in a workspace; subtitle and rows follow the same rule.
    if (f & kThmLegendTitleUser) {
        quoted(t->title);
    } else {
        o.Kw(kKwAuto);
        if (o.ws) WsRequireVersion(450);
    }
    o.Piece(FontText(t->titleFont));
    o.Break();
    o.Blanks(4);
    o.Kw(kKwSubtitle);
    if (f & kThmLegendSubtitleUser) {
        quoted(t->subtitle);
    } else {
        o.Kw(kKwAuto);
        if (o.ws) WsRequireVersion(450);
    }
    o.Piece(FontText(t->subtitleFont));
    o.Break();
    StmtTextAppendOnOff(text, kKwAscending, (t->s.options & kThmOptAscending) != 0, 4, o.ws);
    o.Blanks(4);
    o.Kw(kKwRanges);
    o.Piece(FontText(t->rangesFont));
    o.Break();
    for (std::int32_t i = 0; i <= c; ++i) {
        // A row without an entry is still written, as Auto with Display Off, so the number of rows
        // always agrees with c.
        const ThemeEntry* e = ThmEntryAt(t, i);
        o.Blanks(6);
        if (e && (e->flags & kThmEntryTextUser)) {
            quoted(e->legend);
        } else {
            o.Kw(kKwAuto);
            if (o.ws) WsRequireVersion(450);
        }
        o.Kw(kKwDisplay);
        o.Kw(e && (e->flags & kThmEntryShown) ? kKwOn : kKwOff);
        o.Piece(i < c ? "," : " ");
        o.BreakOnlyWs();
    }
    return h;
}

// Appends to text the caller already has, unlike the writers above, which make their own. The
// settings stand between two hash keywords and are read back by ThmParseSettingsClause, so a word
// added here needs a case there.
void ThmWriteSettingsClause(const ThemeRec* t, int workspace, char* text) {
    const TextOut o{text, workspace != 0};
    if (o.ws)
        o.Blanks(2);
    else
        o.Piece(" ");
    o.Kw(kKwHash);
    const ThemeSettings& s = t->s;
    if (t->kind == kThmRanges) {
        o.Kw(kKwUse);
        o.Int(s.method);
        // The quantile method needs its second expression right behind the method number; the
        // parser reports a syntax error when the keyword Quantile is missing there.
        if (s.method == kThmMethodQuantile) {
            char q[257] = {};
            ThmGetSecondaryExprText(t, q, sizeof q);
            o.Kw(kKwQuantile);
            o.Piece(q);
            o.Piece(" ");
        }
        o.Kw(kKwRound);
        o.Number(s.roundStep);
        // Both layout arguments are 0 even for a workspace, unlike the calls in
        // ThmWriteLegendClause, as this clause is written as one run.
        StmtTextAppendOnOff(text, kKwInflect, (s.rampFlags & 1) != 0, 0, 0);
        switch (s.dominantClass) {
            case 1:
                o.Piece(SymbolText(s.inflection.symbol));
                break;
            case 2:
            case 4:
                LineClause(o, s.inflection.linePen);
                break;
            case 3:
                o.Piece(BrushText(s.inflection.brush));
                break;
            default:
                break;
        }
        // At has to follow the inflection style directly, because the parser reads the two as one
        // unit. By is a word of its own.
        o.Kw(kKwAt);
        o.Int(s.inflectionIndex);
        o.Kw(kKwBy);
        o.Int(s.rampMode);
    }
    if (t->kind == kThmBars || t->kind == kThmPies) {
        o.Kw(kKwMax);
        o.Number(s.sizeValue);
    }
    o.Kw(kKwColor);
    o.Int(s.colourDefaults ? 1 : 0);
    o.Kw(kKwHash);
    o.BreakOnlyWs();
}

// The clause is optional: without an opening hash it returns 1 and leaves the theme alone.
// Settings are stored as they are read, so after a return of 0 the theme may already hold some of
// the new ones.
Flag16 ThmParseSettingsClause(ThemeRec* t) {
    if (!TestKeyword(kKwHash)) return 1;
    AdvanceToken();
    ThemeSettings& s = t->s;
    for (;;) {
        // The words may come in any order, and a repeated one overrides the earlier. The end of
        // the text gives 0, which falls to the default case.
        const KeywordId word = HaveToken() ? CurrentKeyword() : 0;
        switch (word) {
            case kKwRound: {
                AdvanceToken();
                double x = 0;
                if (!ParseDoubleExpr(&x)) return 0;
                s.roundStep = x;
                break;
            }
            case kKwUse: {
                AdvanceToken();
                std::int32_t m = 0;
                if (!ParseIntExpr(&m)) return 0;
                s.method = static_cast<std::uint8_t>(m);
                if (m == kThmMethodQuantile) {
                    if (!TestKeyword(kKwQuantile)) {
                        ReportSyntaxHere();
                        return 0;
                    }
                    AdvanceToken();
                    MemHandle code = nullptr;
                    if (!CompileExpression(&code, nullptr)) return 0;
                    TableRec* tables[1] = {s.table};
                    // Names are bound against the theme's table, or against none when it has no
                    // table. If that fails the new code is freed here, since nobody else owns it
                    // yet.
                    if (!BindExpressionNames(s.table ? 1 : 0, tables, &code)) {
                        FreeExprCode(&code);
                        return 0;
                    }
                    // The old expression is freed only once the new one is compiled and bound, so
                    // a bad expression leaves the old one in place. From here on the theme owns
                    // the code.
                    if (s.secondary) FreeExprCode(&s.secondary);
                    s.secondary = code;
                }
                break;
            }
            case kKwInflect: {
                AdvanceToken();
                const int on = ParseOnOff(0);
                // Only bit 0 is replaced and the other ramp flags stay: 6 with On becomes 7, and 7
                // with Off becomes 6.
                s.rampFlags = (s.rampFlags & ~1u) | (on ? 1u : 0u);
                ParseStyleClauses(&s.inflection);
                // The style parser's success is judged by the error count, so an error still
                // pending from before also ends the clause with 0.
                if (ErrCount()) return 0;
                if (!TestKeyword(kKwAt)) {
                    ReportSyntaxHere();
                    return 0;
                }
                AdvanceToken();
                std::int32_t at = 0;
                if (!ParseIntExpr(&at)) return 0;
                s.inflectionIndex = at;
                break;
            }
            case kKwMax: {
                AdvanceToken();
                double x = 0;
                if (!ParseDoubleExpr(&x)) return 0;
                s.sizeValue = x;
                break;
            }
            case kKwColor: {
                AdvanceToken();
                std::int32_t c = 0;
                if (!ParseIntExpr(&c)) return 0;
                // Exactly 1 switches the setting on; any other number switches it off.
                s.colourDefaults = c == 1 ? 1 : 0;
                break;
            }
            case kKwBy: {
                AdvanceToken();
                std::int32_t m = 0;
                if (!ParseIntExpr(&m)) return 0;
                s.rampMode = static_cast<std::uint8_t>(m);
                break;
            }
            case kKwHash:
                // The closing hash is consumed, so the caller goes on with the token after the
                // clause. A word not known here also ends the clause with 1, but stays the current
                // token.
                AdvanceToken();
                return 1;
            default:
                return 1;
        }
    }
}
