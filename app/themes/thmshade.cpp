// The kind clauses of the Shade statement, read into the theme.
#include "themes/thmshade.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "coordsys/units.h"
#include "core/errors.h"
#include "core/strings.h"
#include "geometry/styledefaults.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "res/msgids.h"
#include "themes/thmclass.h"

namespace {

// A value of the theme's type from the expression at the cursor.
Flag16 ReadValue(int type, ValueCell* out) {
    // The temporary v owns whatever the evaluation allocates, so each way out of this function
    // frees it, the failed evaluation included.
    ValueCell v{};
    if (!EvaluateExpressionText(&v, 0)) {
        FreeValue(&v);
        return 0;
    }
    // The target is wiped without being freed, so the caller must pass a cell that owns nothing,
    // or its old value is lost.
    std::memset(out, 0, sizeof *out);
    if (type == kValDate && ValueTypeIsNumber(v.type)) {
        double x = 0;
        ValueToDouble(&v, &x);
        // A number given for a date theme is read as year, month and day digits: 20240315 gives
        // 20240315 / 10000 = 2024, 202403 % 100 = 3 and 20240315 % 100 = 15.
        const long n = std::lround(x);
        out->type = kValDate;
        out->date = DateRec{static_cast<std::int16_t>(n / 10000), static_cast<std::uint8_t>((n / 100) % 100),
                            static_cast<std::uint8_t>(n % 100)};
        FreeValue(&v);
        return 1;
    }
    // Every number type, and a logical one, ends up as a float cell, so the stored value does not
    // keep the narrower type that was asked for.
    if ((ValueTypeIsNumber(type) || type == kValLogical) && ValueTypeIsNumber(v.type)) {
        double x = 0;
        ValueToDouble(&v, &x);
        FreeValue(&v);
        return MakeNumberValue(x, kValFloat, out);
    }
    // From here on the type of the value itself decides, not the requested one; text is cut to
    // what fits in the 512-byte buffer.
    if (ThmTypeIsText(v.type)) {
        char text[512] = {};
        ValueToPlainText(&v, text, sizeof text, -1);
        FreeValue(&v);
        return MakeValue(out, kValString, text);
    }
    Flag16 ok = CopyValue(out, &v);
    FreeValue(&v);
    return ok;
}

// Index 0 stands for the default entry and 1 upwards for the listed ones. The set is reset first
// and then filled through the five pointers, so nothing of its former content survives.
void DefaultsOf(int index, int colour, ThemeStyleSet* set) {
    *set = ThemeStyleSet{};
    StyleDefaultForIndex(
        index, DefaultStyleSet{&set->linePen, &set->borderPen, &set->brush, &set->font, &set->symbol},
        colour);
}

// Style clauses in any order; each given part sets its entry flag.
Flag16 ParseEntryStyles(ThemeEntry* e) {
    // Runs until a word that starts no style clause, which stays unread for the caller. A clause
    // given twice simply overwrites the first. Styles without a clause keep what the caller put in
    // the entry, with their flag left alone.
    for (;;) {
        const KeywordId w = HaveToken() ? CurrentKeyword() : 0;
        Flag16 ok = 1;
        if (w == kKwLine) {
            ok = ParsePenClause(&e->styles.linePen);
            e->flags |= kThmEntryLine;
        } else if (w == kKwPen) {
            ok = ParsePenClause(&e->styles.borderPen);
            e->flags |= kThmEntryPen;
        } else if (w == kKwBrush) {
            ok = ParseBrushClause(&e->styles.brush);
            e->flags |= kThmEntryBrush;
        } else if (w == kKwSymbol) {
            ok = ParseSymbolClause(&e->styles.symbol);
            e->flags |= kThmEntrySymbol;
        } else if (w == kKwFont) {
            ok = ParseFontClause(&e->styles.font);
            e->flags |= kThmEntryFont;
        } else {
            return 1;
        }
        if (!ok) return 0;
    }
}

// A theme holds at most as many ranges or values as an individual-values
// theme may (the table's distinct values): a statement that gives more is
// refused with the count it gave.
constexpr std::int32_t kThmMaxEntries = 1600;

// Only ranges and individual values are limited; other kinds pass with any count. 1600 is
// accepted, 1601 is reported together with the limit.
Flag16 EntryCountAllowed(const ThemeRec* t, std::int32_t count) {
    if (count <= kThmMaxEntries || (t->kind != kThmRanges && t->kind != kThmValues)) return 1;
    const std::string given = std::to_string(count), most = std::to_string(kThmMaxEntries);
    ReportError(kSevError, t->kind == kThmRanges ? kMsgThemeTooManyRanges : kMsgThemeTooManyValues,
                given.c_str(), most.c_str());
    return 0;
}

// A "#" closes the list just as the end of the statement does, so neither is taken for the start
// of another entry.
bool AtEntriesEnd() {
    return StatementEndsHere() || TestKeyword(kKwHash);
}

// Entries separated by ",", then an optional Default.
Flag16 ParseEntryList(ThemeRec* t, bool redistricter, int valueType) {
    // Replaces the whole list: the old entries go first, then each parsed entry is appended, and
    // entry 0 is settled last. A failure midway therefore leaves the entries read so far, not the
    // former list.
    ThemeSettings& s = t->s;
    // Starts at 1 because entry 0, the default, keeps its values until the end of the function,
    // where they are freed.
    for (std::int32_t i = 1; i <= s.n; ++i) ThmEntryClear(&s.entries[i]);
    s.n = 0;
    ThemeEntry dflt{};
    ThemeStyleSet set{};
    DefaultsOf(0, s.colourDefaults, &set);
    while (!AtEntriesEnd() && !TestKeyword(kKwDefault)) {
        ThemeEntry e{};
        ThemeStyleSet d{};
        // s.n counts the entries appended so far, so the first entry gets default style 1, the
        // second style 2 and so on, up to the entry being read.
        DefaultsOf(s.n + 1, s.colourDefaults, &d);
        if (!ParseThemeEntry(&d, &e, t->kind, 0, redistricter, valueType)) {
            ThmEntryClear(&e);
            return 0;
        }
        // On success the list takes over the values inside e, which is why e is cleared only on
        // the failing paths.
        if (!ThemeEntryAppend(t, &e)) {
            ThmEntryClear(&e);
            return 0;
        }
        // After a comma the loop condition is tested again, so a comma right before Default or
        // before the end of the statement is accepted.
        if (!TestKeyword(kKwComma)) break;
        AdvanceToken();
    }
    // Checked after the loop rather than per entry, so that the message can name the full number
    // the statement gave.
    if (!EntryCountAllowed(t, s.n)) return 0;
    bool haveDefault = false;
    if (TestKeyword(kKwDefault)) {
        if (!ParseThemeEntry(&set, &dflt, t->kind, 1, redistricter, valueType)) return 0;
        haveDefault = true;
    }
    // The reference is taken only here because an append may move the block; one taken before the
    // loop could point into released memory.
    ThemeEntry& zero = s.entries[0];
    FreeValue(&zero.low);
    FreeValue(&zero.high);
    if (haveDefault) {
        // A plain copy is enough: a default entry is parsed without values, so there is no
        // ownership to pass on.
        zero = dflt;
    } else {
        // With no Default clause entry 0 gets the standard styles but zero flags, so it lacks the
        // kThmEntryShown mark that a written Default receives.
        std::memset(&zero, 0, sizeof zero);
        zero.styles = set;
    }
    return 1;
}

// Reads the optional Apply and Use parts that stand before the entries. Settings whose clause is
// absent keep their current value.
Flag16 ParseRangesHead(ThemeRec* t) {
    ThemeSettings& s = t->s;
    if (TestKeyword(kKwApply) && !ParseApplyClause(&s.apply)) return 0;
    if (TestKeyword(kKwUse)) {
        AdvanceToken();
        if (TestKeyword(kKwAll))
            s.use = 0;
        else if (TestKeyword(kKwColor))
            s.use = 1;
        else if (TestKeyword(kKwSize))
            s.use = 2;
        else
            return ReportSyntaxHere();
        AdvanceToken();
        // The base styles are only looked for after Use; the first word that is none of the three
        // ends the loop and is left for the entry list or From.
        for (;;) {
            const KeywordId w = HaveToken() ? CurrentKeyword() : 0;
            Flag16 ok = 1;
            if (w == kKwBrush)
                ok = ParseBrushClause(&s.baseBrush);
            else if (w == kKwLine)
                ok = ParsePenClause(&s.baseLinePen);
            else if (w == kKwSymbol)
                ok = ParseSymbolClause(&s.baseSymbol);
            else
                break;
            if (!ok) return 0;
        }
    }
    return 1;
}

// The elements of an array variable, or null after message 684.
const VarBlock* ArrayOf(const ValueCell* cell) {
    // The returned block still belongs to the cell, so the caller reads it but must not free it.
    if (!cell || cell->type != kValArray || !cell->ptr) {
        ReportError(kSevError, kMsgBadType);
        return nullptr;
    }
    return static_cast<const VarBlock*>(cell->ptr);
}

// From Variable <values> Style Variable <styles>, at "from".
Flag16 ParseRangesFromArrays(ThemeRec* t) {
    AdvanceToken();  // "from"
    if (!ExpectKeyword(kKwVariable)) return 0;
    ValueCell* values = nullptr;
    ValueCell* styles = nullptr;
    int index = 0;
    // Both references are resolved before anything in the theme changes, so a syntax error here
    // leaves the existing ranges as they were.
    if (!ParseVariableRef(&values, &index)) return 0;
    if (!ExpectKeyword(kKwStyle) || !ExpectKeyword(kKwVariable)) return 0;
    if (!ParseVariableRef(&styles, &index)) return 0;
    return RangesFromArrays(t, values, styles);
}

Flag16 ParseGraduated(ThemeRec* t) {
    ThemeSettings& s = t->s;
    double v1 = 0, v2 = 0;
    std::int32_t s1 = 0, s2 = 0;
    if (!ParseDoubleExpr(&v1) || !ExpectKeyword(kKwColon) || !ParseIntExpr(&s1)) return 0;
    if (!ParseDoubleExpr(&v2) || !ExpectKeyword(kKwColon) || !ParseIntExpr(&s2)) return 0;
    (void)v1;
    (void)s1;
    // The second value and size pair is the reference the symbols are scaled from.
    s.sizeValue = v2;
    // Sizes outside 1 to 240 are pulled to the nearest limit without a message: 300 becomes 240
    // and 0 becomes 1.
    s.positiveSymbol.size = static_cast<std::int16_t>(std::clamp(s2, 1, 240));
    // The size bits form one field, so the old mode is masked out before the new one is set; a
    // bare "or" would mix two modes.
    s.chartFlags = (s.chartFlags & ~kThmChartSizeMask) | 0x80;
    if (TestKeyword(kKwSymbol)) {
        // A symbol clause sets a whole symbol, size included. The size from the value pair has to
        // win, so it is saved and put back.
        const std::int16_t size = s.positiveSymbol.size;
        if (!ParseSymbolClause(&s.positiveSymbol)) return 0;
        s.positiveSymbol.size = size;
    }
    if (TestKeyword(kKwInflect)) {
        AdvanceToken();
        if (!TestKeyword(kKwSymbol)) return ReportSyntaxHere();
        if (!ParseSymbolClause(&s.negativeSymbol)) return 0;
        // The symbol for negative values always takes the size of the positive one, whatever its
        // own clause said.
        s.negativeSymbol.size = s.positiveSymbol.size;
        s.options |= kThmOptInflect;
    }
    if (TestKeyword(kKwVary)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwSize) || !ExpectKeyword(kKwBy)) return 0;
        if (!ParseSizeMethod(&s.sizeFunction)) return 0;
    }
    return 1;
}

// After the value per dot comes either ":" with a size or Circle or Square with Width and a size;
// one of the two must follow.
Flag16 ParseDensity(ThemeRec* t) {
    ThemeSettings& s = t->s;
    double d = 0;
    if (!ParseDoubleExpr(&d)) return 0;
    s.dotValue = d;
    if (TestKeyword(kKwColon)) {
        AdvanceToken();
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        s.dotShape = 1;
        // The colon form knows two sizes only: 1 is stored as 2 and any other number as 3. Its
        // shape is the same code as Square.
        s.dotSize = n == 1 ? 2 : 3;
    } else if (TestKeyword(kKwCircle) || TestKeyword(kKwSquare)) {
        // The shape must be read before the token is advanced, since the test looks at the word
        // under the cursor.
        s.dotShape = TestKeyword(kKwCircle) ? 0 : 1;
        AdvanceToken();
        if (!ExpectKeyword(kKwWidth)) return 0;
        std::int32_t n = 0;
        if (!ParseIntExpr(&n)) return 0;
        s.dotSize = n;
    } else {
        return ReportSyntaxHere();
    }
    for (;;) {
        if (TestKeyword(kKwPen)) {
            PenStyle p{};
            if (!ParsePenClause(&p)) return 0;
        } else if (TestKeyword(kKwBrush)) {
            BrushStyle b{};
            if (!ParseBrushClause(&b)) return 0;
        } else if (TestKeyword(kKwColor)) {
            AdvanceToken();
            std::int32_t c = 0;
            if (!ParseIntExpr(&c)) return 0;
            // Only the low 24 bits are kept, so -1 becomes 0xFFFFFF.
            s.dotColour = static_cast<std::uint32_t>(c) & 0xFFFFFF;
        } else {
            return 1;
        }
    }
}

// Add, Modify and Delete each change one entry of the present list and return; without any of them
// the statement gives a complete new list.
Flag16 ParseValuesClauses(ThemeRec* t, int isSet) {
    ThemeSettings& s = t->s;
    const int type = ThmExprType(t);
    if (TestKeyword(kKwApply) && !ParseApplyClause(&s.apply)) return 0;
    bool redistricter = false;
    if (TestKeyword(kKwRedistricter)) {
        AdvanceToken();
        s.chartFlags |= kThmChartRedistricter;
        redistricter = true;
    }
    if (TestKeyword(kKwAdd)) {
        AdvanceToken();
        ThemeEntry e{};
        ThemeStyleSet d{};
        DefaultsOf(s.n + 1, s.colourDefaults, &d);
        // The order matters: the count is tested before the append, so a refused Add leaves the
        // list unchanged.
        if (!ParseThemeEntry(&d, &e, kThmValues, 0, redistricter, type) || !EntryCountAllowed(t, s.n + 1) ||
            !ThemeEntryAppend(t, &e)) {
            ThmEntryClear(&e);
            return 0;
        }
        return 1;
    }
    if (TestKeyword(kKwModify)) {
        AdvanceToken();
        // Modify Default edits entry 0 in place, so styles and flags not named in the statement
        // stay as they are.
        if (TestKeyword(kKwDefault)) {
            AdvanceToken();
            ThemeEntry& zero = s.entries[0];
            if (redistricter)
                zero.flags |= kThmEntryBrush | kThmEntryLine | kThmEntrySymbol | kThmEntryFont | kThmEntryPen;
            return ParseEntryStyles(&zero);
        }
        ValueCell v{};
        if (!ReadValue(type, &v)) return 0;
        // Index 0 can mean "not found" because slot 0 holds the default entry and never a listed
        // value.
        const std::int32_t at = ThmFindEntry(s.entries, s.n, &v, 1);
        if (at == 0) {
            char text[128] = {};
            ValueToPlainText(&v, text, sizeof text, -1);
            FreeValue(&v);
            ReportError(kSevError, kMsgThemeValueNotFound, text);
            return 0;
        }
        FreeValue(&v);
        if (!ExpectKeyword(kKwTo)) return 0;
        ThemeEntry e{};
        // The new entry starts from the styles of the old one, so a clause for the brush alone
        // keeps the old pen, symbol and font.
        ThemeStyleSet d = s.entries[at].styles;
        if (!ParseThemeEntry(&d, &e, kThmValues, 0, redistricter, type)) {
            ThmEntryClear(&e);
            return 0;
        }
        // The old entry is released only once the new one has parsed completely, so an error
        // leaves it intact. The assignment then hands the values of e to the list, and e must not
        // be cleared.
        ThmEntryClear(&s.entries[at]);
        s.entries[at] = e;
        return 1;
    }
    if (TestKeyword(kKwDelete)) {
        AdvanceToken();
        ValueCell v{};
        if (!ReadValue(type, &v)) return 0;
        const std::int32_t at = ThmFindEntry(s.entries, s.n, &v, 1);
        if (at == 0) {
            char text[128] = {};
            ValueToPlainText(&v, text, sizeof text, -1);
            FreeValue(&v);
            ReportError(kSevError, kMsgThemeValueNotFound, text);
            return 0;
        }
        FreeValue(&v);
        return ThemeEntryDelete(t, at);
    }
    (void)isSet;
    return ParseEntryList(t, redistricter, type);
}

}  // namespace

// Fills one entry from the cursor. It wipes e without freeing it, so e must own no values on
// entry. On failure e may already hold a low or high value, and the caller has to clear it.
Flag16 ParseThemeEntry(const ThemeStyleSet* defaults, ThemeEntry* e, int kind, int isDefault, int allStyles,
                       int valueType) {
    std::memset(e, 0, sizeof *e);
    e->styles = *defaults;
    if (isDefault) {
        if (TestKeyword(kKwDefault)) AdvanceToken();
    } else {
        // A range has a low and a high value with ":" between them; any other kind has just the
        // low one, and its high cell stays zero.
        if (!ReadValue(valueType, &e->low)) return 0;
        if (kind == kThmRanges) {
            if (!ExpectKeyword(kKwColon)) return 0;
            if (!ReadValue(valueType, &e->high)) return 0;
        }
    }
    if (!ParseEntryStyles(e)) return 0;
    // An entry the statement lists has its row in the legend.
    e->flags |= kThmEntryShown;
    // Marks all five styles as given, even those that came from the defaults.
    if (allStyles)
        e->flags |= kThmEntryBrush | kThmEntryLine | kThmEntrySymbol | kThmEntryFont | kThmEntryPen;
    return 1;
}

Flag16 RangesFromArrays(ThemeRec* t, const ValueCell* valuesCell, const ValueCell* stylesCell) {
    const VarBlock* values = ArrayOf(valuesCell);
    const VarBlock* styles = values ? ArrayOf(stylesCell) : nullptr;
    if (!values || !styles) return 0;
    const int styleType = styles->elementType;
    if (values->elementType != kValFloat ||
        (styleType != kValPen && styleType != kValBrush && styleType != kValSymbol)) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    ThemeSettings& s = t->s;
    // The values are low and high in turn, so an odd last element is ignored: 7 values make 3
    // ranges.
    const std::int32_t ranges = values->count / 2;
    // The count is tested first, so an excessive array is refused before the entries are
    // reallocated.
    if (!EntryCountAllowed(t, ranges) || !ThmAllocEntries(t, ranges)) return 0;
    const int type = ThmExprType(t);
    // Holds the style of the latest array element across the loop. When the styles run out, the
    // remaining ranges repeat it: with 5 ranges and 2 styles, ranges 3 to 5 look like range 2.
    ThemeStyleSet last{};
    DefaultsOf(1, s.colourDefaults, &last);
    std::uint32_t lastFlags = 0;
    for (std::int32_t i = 1; i <= ranges; ++i) {
        ThemeEntry* e = &s.entries[i];
        ThmEntryClear(e);
        double lo = 0, hi = 0;
        // Entries count from 1 and cells from 0, so range 2 reads cells 2 and 3.
        ValueToDouble(&values->cells[2 * (i - 1)], &lo);
        ValueToDouble(&values->cells[2 * (i - 1) + 1], &hi);
        ThmSetEntryBounds(t, i, lo, hi);
        (void)type;
        if (i - 1 < styles->count) {
            const ValueCell& c = styles->cells[i - 1];
            // Reset for each element, so one that yields no style leaves its range without a style
            // flag instead of inheriting the previous flag.
            lastFlags = 0;
            if (styleType == kValPen && GetPenOfValue(&c, &last.linePen)) lastFlags = kThmEntryLine;
            if (styleType == kValBrush && GetBrushOfValue(&c, &last.brush)) {
                // A brush takes the default border pen with it.
                last.borderPen = PenStyle{1, 2, 0, 0};
                lastFlags = kThmEntryBrush | kThmEntryPen;
            }
            if (styleType == kValSymbol && GetSymbolOfValue(&c, &last.symbol)) lastFlags = kThmEntrySymbol;
        }
        e->styles = last;
        e->flags = lastFlags | kThmEntryShown;
    }
    return 1;
}

// Copies the entry bitwise behind the last one and takes over its values; after success the caller
// must not free them. The block may move, so pointers and references into the entries are void
// afterwards.
Flag16 ThemeEntryAppend(ThemeRec* t, const ThemeEntry* e) {
    const std::int32_t n = t->s.n;
    // Room is needed for slots 0 to n + 1: with n = 3 the new entry goes to slot 4 and 5 slots are
    // required.
    const std::size_t need = sizeof(ThemeEntry) * static_cast<std::size_t>(n + 2);
    MemHandle block = t->s.entries;
    if (GetHandleSize(&block) < need) {
        // The block grows by half again (its new part zeroed), so a statement
        // of many entries appends them in linear time.
        void* p = nullptr;
        if (!ResizeHandle(static_cast<std::uint32_t>(need + need / 2), &block, &p)) return 0;
        t->s.entries = static_cast<ThemeEntry*>(p);
    }
    t->s.entries[n + 1] = *e;
    t->s.n = n + 1;
    return 1;
}

Flag16 ThemeEntryDelete(ThemeRec* t, std::int32_t index) {
    ThemeSettings& s = t->s;
    // Index 0 is refused, so the default entry cannot be deleted.
    if (index < 1 || index > s.n) return 0;
    // The values must be freed before the shift, which overwrites the only pointers to them.
    ThmEntryClear(&s.entries[index]);
    // With s.n = 5 and index 2, the three entries 3 to 5 move down to 2 to 4. When the last entry
    // is deleted, nothing moves.
    std::memmove(&s.entries[index], &s.entries[index + 1],
                 sizeof(ThemeEntry) * static_cast<std::size_t>(s.n - index));
    // The last slot is now a duplicate of its neighbour and shares its values, so it is zeroed and
    // not cleared with a free. The block itself keeps its size.
    std::memset(&s.entries[s.n], 0, sizeof(ThemeEntry));
    --s.n;
    return 1;
}

// The method is a string expression compared without regard to case; an unknown word is reported
// and leaves *code untouched.
Flag16 ParseSizeMethod(std::uint8_t* code) {
    std::string text;
    if (!ParseStringExprText(&text)) return 0;
    if (StrEqualNoCase(text.c_str(), "log"))
        *code = kThmSizeLog;
    else if (StrEqualNoCase(text.c_str(), "sqrt"))
        *code = kThmSizeSqrt;
    else if (StrEqualNoCase(text.c_str(), "const"))
        *code = kThmSizeConst;
    else {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    return 1;
}

// The caller has already tested for Apply. *parts is written only when a known word follows.
Flag16 ParseApplyClause(std::uint8_t* parts) {
    AdvanceToken();  // "apply"
    if (TestKeyword(kKwAll))
        *parts = 15;
    else if (TestKeyword(kKwColor))
        *parts = 1;
    else if (TestKeyword(kKwSize))
        *parts = 2;
    else
        return ReportSyntaxHere();
    AdvanceToken();
    return 1;
}

Flag16 ParsePieStart(ThemeRec* t) {
    ThemeSettings& s = t->s;
    const bool half = TestKeyword(kKwHalf);
    if (half) AdvanceToken();
    if (!ExpectKeyword(kKwPie)) return 0;
    ThmSetPieHalf(t, half);
    if (TestKeyword(kKwAngle)) {
        AdvanceToken();
        std::int32_t a = 0;
        if (!ParseIntExpr(&a)) return 0;
        // The remainder keeps the sign of a negative angle, hence the added 360: -90 becomes 270,
        // and 450 becomes 90.
        s.pieAngle = static_cast<std::int16_t>(((a % 360) + 360) % 360);
    }
    // Clockwise is set each time, so a direction from an earlier statement does not persist; only
    // Counter changes it.
    ThmSetPieClockwise(t, 1);
    if (TestKeyword(kKwCounter)) {
        AdvanceToken();
        ThmSetPieClockwise(t, 0);
    }
    s.chartFlags = (s.chartFlags & ~kThmChartSizeMask) | 0x80;
    return 1;
}

Flag16 ParseBarFixed(ThemeRec* t) {
    ThemeSettings& s = t->s;
    const bool stacked = TestKeyword(kKwStacked);
    if (stacked) AdvanceToken();
    if (!ExpectKeyword(kKwBar)) return 0;
    ThmSetBarsStacked(t, stacked);
    // Cleared here so that the frame appears only if this statement has its own Frame clause.
    s.chartFlags &= ~kThmChartFrame;
    // Normalized is recognised for side-by-side bars only; after Stacked the word is left unread.
    if (!stacked && TestKeyword(kKwNormalized)) {
        AdvanceToken();
        s.chartFlags = (s.chartFlags & ~kThmChartSizeMask) | 0x100;
    } else {
        s.chartFlags = (s.chartFlags & ~kThmChartSizeMask) | 0x80;
    }
    return 1;
}

// Reads the chart type first, then the optional clauses in any order until an unknown word. n is
// the number of brushes a Style clause must list.
Flag16 ParseChartClauses(ThemeRec* t, std::int32_t n) {
    ThemeSettings& s = t->s;
    if (TestKeyword(kKwHalf) || TestKeyword(kKwPie)) {
        if (!ParsePieStart(t)) return 0;
    } else if (!ParseBarFixed(t)) {
        return 0;
    }
    if (TestKeyword(kKwFixed)) {
        AdvanceToken();
        // Must come after the type has been read, as this drops the size mode that was just set
        // there.
        s.chartFlags &= ~kThmChartSizeMask;
    }
    double width = s.barWidth;
    std::int16_t widthUnit = kUnitInch;
    bool styled = false, widthGiven = false;
    for (;;) {
        const KeywordId w = HaveToken() ? CurrentKeyword() : 0;
        if (w == kKwFrame) {
            AdvanceToken();
            if (!TestKeyword(kKwBrush) || !ParseBrushClause(&s.barFrameBrush)) return ReportSyntaxHere();
            s.chartFlags |= kThmChartFrame;
        } else if (w == kKwBorder) {
            AdvanceToken();
            if (!TestKeyword(kKwPen) || !ParsePenClause(&s.chartBorderPen)) return ReportSyntaxHere();
        } else if (w == kKwMax) {
            AdvanceToken();
            if (!ExpectKeyword(kKwSize)) return 0;
            double size = 0;
            if (!ParseDoubleExpr(&size)) return 0;
            std::int16_t unit = kUnitInch;
            if (TestKeyword(kKwUnits) && !ParseUnitsClause(0, &unit)) return 0;
            s.chartMaxSize = size;
            s.sizeUnit = unit;
            if (TestKeyword(kKwAt)) {
                AdvanceToken();
                if (!ExpectKeyword(kKwValue)) return 0;
                double v = 0;
                if (!ParseDoubleExpr(&v)) return 0;
                s.sizeValue = v;
                if (TestKeyword(kKwVary)) {
                    AdvanceToken();
                    if (!ExpectKeyword(kKwSize) || !ExpectKeyword(kKwBy) || !ParseSizeMethod(&s.sizeFunction))
                        return 0;
                }
                if (TestKeyword(kKwAt)) {
                    AdvanceToken();
                    if (!ExpectKeyword(kKwScale)) return 0;
                    double scale = 0;
                    if (!ParseDoubleExpr(&scale)) return 0;
                    std::int16_t u = 0;
                    if (TestKeyword(kKwUnits) && !ParseUnitsClause(1, &u)) return 0;
                }
            }
        } else if (w == kKwPosition) {
            AdvanceToken();
            // Starts from the position stored in the low two bits and the two above them, so a
            // clause that names one direction keeps the other.
            int h = static_cast<int>(s.chartFlags & 3), v = static_cast<int>((s.chartFlags >> 2) & 3);
            bool any = false;
            for (;;) {
                if (TestKeyword(kKwLeft))
                    h = 1;
                else if (TestKeyword(kKwRight))
                    h = 2;
                else if (TestKeyword(kKwAbove))
                    v = 1;
                else if (TestKeyword(kKwBelow))
                    v = 2;
                else if (TestKeyword(kKwCenter)) {
                    // The first Center is horizontal, a second one vertical.
                    if (!any)
                        h = 3;
                    else
                        v = 3;
                } else
                    break;
                // Any direction word counts, so "Left Center" gives h = 1 and v = 3, while Center
                // alone gives h = 3 and leaves v.
                any = true;
                AdvanceToken();
            }
            ThmSetChartPosition(t, h, v);
        } else if (w == kKwWidth) {
            AdvanceToken();
            if (!ParseDoubleExpr(&width)) return 0;
            widthUnit = kUnitInch;
            if (TestKeyword(kKwUnits) && !ParseUnitsClause(0, &widthUnit)) return 0;
            widthGiven = true;
        } else if (w == kKwStyle) {
            AdvanceToken();
            for (std::int32_t i = 0; i < n; ++i) {
                if (i > 0 && !ExpectKeyword(kKwComma)) return 0;
                BrushStyle b{};
                if (!TestKeyword(kKwBrush) || !ParseBrushClause(&b)) return ReportSyntaxHere();
                // Brushes past the theme's expressions are still parsed but not stored, which
                // keeps the write inside the slots in use.
                if (i < s.exprCount) s.slots[i].brush = b;
            }
            if (TestKeyword(kKwComma)) return ReportSyntaxHere();
            styled = true;
        } else {
            break;
        }
    }
    (void)styled;
    // Converted only after the loop because a later Max Size clause can still change s.sizeUnit. A
    // width that was not given is left alone.
    if (widthGiven) {
        UnitsConvert(&width, s.sizeUnit, width, widthUnit);
        s.barWidth = width;
    }
    ThmConvertSizeUnits(&s);
    if (t->kind == kThmPies) {
        PenStyle& p = s.chartBorderPen;
        // For pies the border pattern is limited to 1 or 2, anything else becoming 2, and a width
        // of 10 or more falls back to 1.
        if (p.pattern != 1 && p.pattern != 2) p.pattern = 2;
        if (p.width >= 10) p.width = 1;
    }
    return 1;
}

// Stacked and Half are also accepted since either may open its clause; -1 means that the word
// starts no theme kind.
std::int32_t ThmKindOfWord(KeywordId w) {
    switch (w) {
        case kKwRanges:
            return kThmRanges;
        case kKwBar:
        case kKwStacked:
            return kThmBars;
        case kKwPie:
        case kKwHalf:
            return kThmPies;
        case kKwGraduated:
            return kThmGraduated;
        case kKwDensity:
            return kThmDotDensity;
        case kKwValues:
            return kThmValues;
        default:
            return -1;
    }
}

Flag16 ThmBeginKind(ThemeRec* t, std::int32_t kind) {
    // Stored before the kind is checked, so an unknown kind returns 0 with the field already
    // changed; -1 would be kept as 255.
    t->kind = static_cast<std::uint8_t>(kind);
    switch (kind) {
        case kThmRanges:
            ThmRangesDefaults(t);
            return 1;
        case kThmValues:
            ThmValuesDefaults(t);
            return 1;
        case kThmGraduated:
            // The entries are allocated before the defaults are set, and a failed allocation ends
            // the call with no defaults applied.
            if (!ThmAllocEntries(t, 6)) return 0;
            ThmGraduatedDefaults(t);
            return 1;
        case kThmDotDensity:
            if (!ThmAllocEntries(t, 0)) return 0;
            ThmDensityDefaults(t);
            return 1;
        case kThmPies:
            ThmPieDefaults(t);
            return 1;
        case kThmBars:
            ThmBarDefaults(t);
            return 1;
        default:
            return 0;
    }
}

// Expects the cursor on the kind word and t->kind already set to match it, as the branch is chosen
// by the field and not by the word.
Flag16 ThmParseKindClauses(ThemeRec* t, int isSet, int* listed) {
    if (listed) *listed = 0;
    const int kind = t->kind;
    switch (kind) {
        case kThmRanges:
            AdvanceToken();
            if (!ParseRangesHead(t)) return 0;
            // Set once the head has parsed, so it is 1 even if the entries that follow fail.
            if (listed) *listed = 1;
            if (TestKeyword(kKwFrom)) {
                if (!ParseRangesFromArrays(t)) return 0;
                // Only the default entry may follow ranges from arrays.
                ThemeEntry& zero = t->s.entries[0];
                ThemeStyleSet dflt{};
                DefaultsOf(0, t->s.colourDefaults, &dflt);
                // The former values have to be freed here, because ParseThemeEntry below writes
                // straight into this slot and wipes it without a free.
                ThmEntryClear(&zero);
                zero.styles = dflt;
                if (TestKeyword(kKwDefault))
                    return ParseThemeEntry(&dflt, &zero, kThmRanges, 1, 0, ThmExprType(t));
                return 1;
            }
            return ParseEntryList(t, false, ThmExprType(t));
        case kThmGraduated:
            AdvanceToken();
            return ParseGraduated(t);
        case kThmDotDensity:
            AdvanceToken();
            return ParseDensity(t);
        case kThmValues:
            AdvanceToken();
            return ParseValuesClauses(t, isSet);
        case kThmBars:
        case kThmPies:
            // The word is not skipped for bars and pies: Half, Stacked, Pie or Bar itself selects
            // the layout and is read by the chart parser.
            return ParseChartClauses(t, t->s.exprCount);
        default:
            return ReportSyntaxHere();
    }
}
