// The shared clause parsers of the statement handlers.
#include "kestrel/clauses.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "coordsys/sessioncs.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/stylerec.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/variables.h"
#include "kestrel/windows.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "values/value.h"
#include "winkinds/registry.h"
#include "winkinds/winkind.h"

namespace {

// A number token of a literal clause, with an optional leading minus.
Flag16 ReadNumberToken(double* x) {
    // The sign is a token of its own, so -5 arrives as a minus and then 5. The caller's x is
    // written only once the number has been read and converted; a failure leaves it as it was.
    bool negative = false;
    if (TestKeyword(kKwMinus)) {
        negative = true;
        AdvanceToken();
    }
    if (!RequireKeyword(kWantNumber)) return 0;
    double v = 0;
    if (!ValueToDouble(CurrentToken(), &v)) return 0;
    AdvanceToken();
    *x = negative ? -v : v;
    return 1;
}

// The number is stored in x before the range test, so after a 0 return x may hold the refused
// value. Callers pass bounds that fit the field they later narrow to, such as 32767 for a 16-bit
// width or size.
Flag16 ReadRangedNumber(double* x, double low, double high) {
    if (!ReadNumberToken(x)) return 0;
    if (!CheckIntRange(*x, low, high, nullptr)) {
        ReportNumberError(kMsgValueOutOfRange, *x);
        return 0;
    }
    return 1;
}

// A colour: any number, as a 32-bit integer.
Flag16 ReadColour(std::int32_t* colour) {
    // The colour has no range test, and a negative number is allowed: -1 survives as -1, which
    // ParseFontClause relies on when it tests the background.
    double v = 0;
    if (!ReadNumberToken(&v)) return 0;
    *colour = RoundToLong(v);
    return 1;
}

// A string token of a literal clause, copied bounded.
Flag16 ReadStringToken(char* out, std::size_t size) {
    if (!RequireKeyword(kWantString)) return 0;
    const char* text = ValueText(CurrentToken());
    // The text belongs to the current token, so it is copied out before the cursor moves on. A
    // token without text gives an empty string, not a failure.
    StrCopyBounded(out, text ? text : "", size);
    AdvanceToken();
    return 1;
}

Flag16 Comma() {
    return ExpectKeyword(kKwComma);
}

// Evaluates one expression into `value` (the caller frees it).
Flag16 EvalValue(ValueCell* value, int noBind) {
    // The cell is cleared first so that FreeValue on the failure path sees a defined state. After
    // a 0 return the cell has already been released, so callers return at once without freeing it
    // again.
    std::memset(value, 0, sizeof *value);
    if (!EvaluateExpressionText(value, noBind)) {
        FreeValue(value);
        return 0;
    }
    return 1;
}

// An expression in name mode: additive level only, names left unbound.
Flag16 EvalNameValue(ValueCell* value) {
    // The old setting is saved and put back on success and failure alike, not simply reset to 0,
    // so a caller that was already in restricted mode stays in it.
    std::int16_t restricted = gExprCompile.restricted;
    gExprCompile.restricted = 1;
    Flag16 ok = EvalValue(value, 1);
    gExprCompile.restricted = restricted;
    return ok;
}

// Serves the form in which a style word is followed by an expression instead of a parenthesised
// list. The out pointer must address the style struct that matches wantType, since the casts below
// trust it; a wantType that is not pen, brush or symbol is handled as a font.
Flag16 StyleFromExpression(int wantType, MessageId wrongType, void* out) {
    ValueCell value;
    if (!EvalValue(&value, 0)) return 0;
    Flag16 ok = 0;
    // A value of the right type but with no data behind it is refused with the same message as a
    // wrong type, so the getters below are not called with a null ptr.
    if (value.type != wantType || !value.ptr) {
        ReportError(kSevError, wrongType);
    } else if (wantType == kValPen) {
        ok = GetPenOfValue(&value, static_cast<PenStyle*>(out));
    } else if (wantType == kValBrush) {
        ok = GetBrushOfValue(&value, static_cast<BrushStyle*>(out));
    } else if (wantType == kValSymbol) {
        ok = GetSymbolOfValue(&value, static_cast<SymbolStyle*>(out));
    } else {
        ok = GetFontOfValue(&value, static_cast<FontStyle*>(out));
    }
    FreeValue(&value);
    return ok;
}

// The size is the whole capacity of the new block, terminator included. ParseStringExpr passes the
// exact length plus one, while ParsePathExpr asks for a full path buffer so that the extension can
// be changed later.
Flag16 NewTextHandle(const char* text, std::size_t size, MemHandle* out) {
    char* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(size), out, &p)) return 0;
    StrCopyBounded(p, text, size);
    return 1;
}

}  // namespace

std::uint32_t ClauseDefaultBackground() {
    // White. The brush and font clauses store it together with a see-through setting when no
    // background colour was given, so the field still has a defined value.
    return 0xFFFFFF;
}

Flag16 ParseVariableRef(ValueCell** cell, int* index) {
    *cell = nullptr;
    *index = -1;
    // A compiled program names its variable by a reference expression.
    if (GetRunMode() != kRunText) return ProgramVariableRef(cell, index);
    // On success the caller gets a pointer into the interactive variables' own cells, not a copy,
    // so writing through it changes the variable. The name is fetched before the test so that the
    // error message can show whatever token stood there.
    char name[64];
    name[0] = '\0';
    if (HaveToken()) TokenText(CurrentToken(), name, sizeof name);
    int found = TestKeyword(kWantName) ? InteractiveVarFind(name) : -1;
    if (found < 0) {
        ReportError(kSevError, kMsgNoSuchVariableAssign, name);
        return 0;
    }
    AdvanceToken();
    *cell = &InteractiveVarCells()[found];
    *index = found;
    return 1;
}

// Returns its argument so that a caller can collect a message id and then leave in one test, as
// ParseUnitsClause does; 0 means that nothing was wrong and nothing is reported.
MessageId ReportIfError(MessageId messageId) {
    if (messageId != 0) ReportError(kSevError, messageId);
    return messageId;
}

// ---- style clauses -----------------------------------------------------------

Flag16 ParsePenClause(PenStyle* pen) {
    // Entered on the clause word itself, which is skipped unchecked. An opening parenthesis
    // selects the literal form (width, pattern, colour), so a pen expression must not begin with
    // one. In the literal form the pen is written only after the closing parenthesis, so a bad
    // list leaves it unchanged.
    AdvanceToken();
    if (!TestKeyword(kKwLParen)) return StyleFromExpression(kValPen, kMsgNotPen, pen);
    AdvanceToken();
    double width = 0, pattern = 0;
    std::int32_t colour = 0;
    if (!ReadRangedNumber(&width, 0, 32767) || !Comma()) return 0;
    if (!ReadRangedNumber(&pattern, 0, 255) || !Comma()) return 0;
    if (!ReadColour(&colour)) return 0;
    if (TestKeyword(kKwComma)) {
        // Four numbers: the last is the colour, the third is not kept.
        AdvanceToken();
        if (!ReadColour(&colour)) return 0;
    }
    if (!ExpectKeyword(kKwRParen)) return 0;
    pen->width = static_cast<std::int16_t>(width);
    pen->pattern = static_cast<std::uint32_t>(pattern);
    // Widths 0 and 10 are kept only with pattern 1. With another pattern the pair is replaced: (0,
    // 5, colour) and (10, 5, colour) both become width 1, pattern 2, while (10, 1, colour) stays
    // as written.
    if ((pen->width == 0 || pen->width == 10) && pen->pattern != 1) {
        pen->width = 1;
        pen->pattern = 2;
    }
    pen->extra = 0;
    pen->colour = static_cast<std::uint32_t>(colour);
    return 1;
}

// Literal form: pattern, foreground and an optional background. As with the pen, the fields are
// set only after the whole list has parsed.
Flag16 ParseBrushClause(BrushStyle* brush) {
    AdvanceToken();
    if (!TestKeyword(kKwLParen)) return StyleFromExpression(kValBrush, kMsgNotBrush, brush);
    AdvanceToken();
    double pattern = 0;
    std::int32_t fore = 0, back = 0;
    if (!ReadRangedNumber(&pattern, 0, 255) || !Comma()) return 0;
    if (!ReadColour(&fore)) return 0;
    bool haveBack = false;
    if (TestKeyword(kKwComma)) {
        AdvanceToken();
        if (!ReadColour(&back)) return 0;
        haveBack = true;
    }
    if (!ExpectKeyword(kKwRParen)) return 0;
    brush->pattern = static_cast<std::uint32_t>(pattern);
    brush->foreColour = static_cast<std::uint32_t>(fore);
    // Giving a background is what makes the brush opaque. (2, 255) stores white and transparent 1,
    // while (2, 255, 0) stores background 0 and transparent 0, so a background of 0 differs from
    // none at all; hence the separate flag.
    if (haveBack) {
        brush->backColour = static_cast<std::uint32_t>(back);
        brush->transparent = 0;
    } else {
        brush->backColour = ClauseDefaultBackground();
        brush->transparent = 1;
    }
    return 1;
}

Flag16 ParseSymbolClause(SymbolStyle* symbol) {
    AdvanceToken();
    if (!TestKeyword(kKwLParen)) return StyleFromExpression(kValSymbol, kMsgNotSymbol, symbol);
    AdvanceToken();
    std::int32_t colour = 0;
    double size = 0, style = 0, shape = 0;
    // The list has three forms, told apart as they are read. A string first means a bitmap symbol:
    // file, colour, size, style. A number first means shape, colour and size, which is a vector
    // symbol if the list ends there and a font symbol if a face name, style and rotation follow.
    if (HaveToken() && (CurrentToken()->type == kValStringLit || CurrentToken()->type == kValString)) {
        char file[32];
        if (!ReadStringToken(file, sizeof file) || !Comma()) return 0;
        if (!ReadColour(&colour) || !Comma()) return 0;
        if (!ReadRangedNumber(&size, 0, 32767) || !Comma()) return 0;
        if (!ReadRangedNumber(&style, 0, 32767)) return 0;
        if (!ExpectKeyword(kKwRParen)) return 0;
        symbol->colour = static_cast<std::uint32_t>(colour);
        symbol->size = static_cast<std::int16_t>(size);
        symbol->kind = kSymbolBitmap;
        symbol->shape = 0;
        // The name field is cleared before the copy so that no tail of an earlier, longer name
        // stays behind the terminator. The font name below is treated the same way.
        std::memset(symbol->bitmapName, 0, sizeof symbol->bitmapName);
        StrCopyBounded(symbol->bitmapName, file, sizeof symbol->bitmapName);
        symbol->bitmapStyle = static_cast<std::uint32_t>(style);
        return 1;
    }
    if (!ReadRangedNumber(&shape, 0, 32767) || !Comma()) return 0;
    if (!ReadColour(&colour) || !Comma()) return 0;
    if (!ReadRangedNumber(&size, 0, 32767)) return 0;
    // Shape, colour and size are common to the vector and font forms, so they are stored before
    // the form is known. A font list that fails further on has already changed them, and the
    // caller should not use the symbol after a 0 return.
    symbol->shape = static_cast<std::int16_t>(shape);
    symbol->colour = static_cast<std::uint32_t>(colour);
    symbol->size = static_cast<std::int16_t>(size);
    if (!TestKeyword(kKwComma)) {
        if (!ExpectKeyword(kKwRParen)) return 0;
        symbol->kind = kSymbolVector;
        return 1;
    }
    AdvanceToken();
    char face[32];
    if (!ReadStringToken(face, sizeof face) || !Comma()) return 0;
    if (!ReadRangedNumber(&style, 0, 32767) || !Comma()) return 0;
    double rotation = 0;
    // Unlike the other members of the list, the rotation is a full expression and not just a
    // number token, so it goes through the evaluator.
    if (!ParseDoubleExpr(&rotation)) return 0;
    if (!ExpectKeyword(kKwRParen)) return 0;
    symbol->kind = kSymbolFont;
    std::memset(symbol->fontName, 0, sizeof symbol->fontName);
    StrCopyBounded(symbol->fontName, face, sizeof symbol->fontName);
    // The style number packs several settings: the low byte goes to fontFlags and the next three
    // bits to a flag each. For example 257, which is 0x101, gives fontFlags 1 and whiteOutline 1
    // with the other two flags 0.
    int word = static_cast<int>(style);
    symbol->fontFlags = static_cast<std::uint32_t>(word & 0xFF);
    symbol->whiteOutline = (word & 0x100) ? 1 : 0;
    symbol->fontFlag2 = (word & 0x200) ? 1 : 0;
    symbol->fontFlag3 = (word & 0x400) ? 1 : 0;
    // Degrees become tenths in the range 0 to 3599, which fits 16 bits. 725.5 reduces to 5.5 and
    // gives 55; -45 gives -450 and then 3150. The upper test is needed because rounding comes
    // after fmod: 359.97 rounds to 3600 and must wrap to 0.
    std::int32_t tenths = RoundToLong(std::fmod(rotation, 360.0) * 10.0);
    if (tenths < 0) tenths += 3600;
    if (tenths >= 3600) tenths -= 3600;
    symbol->rotation = static_cast<std::int16_t>(tenths);
    return 1;
}

Flag16 ParseFontClause(FontStyle* font) {
    AdvanceToken();
    if (!TestKeyword(kKwLParen)) return StyleFromExpression(kValFont, kMsgNotFont, font);
    AdvanceToken();
    // The literal form starts from an all-zero font, so members that the list does not mention are
    // 0. It also means that a list that fails later leaves the font cleared, not as it was.
    std::memset(font, 0, sizeof *font);
    char face[60];
    double style = 0, size = 0;
    std::int32_t fore = 0, back = 0;
    if (!ReadStringToken(face, sizeof face) || !Comma()) return 0;
    if (!ReadRangedNumber(&style, 0, 32767) || !Comma()) return 0;
    if (!ReadRangedNumber(&size, 0, 32767) || !Comma()) return 0;
    if (!ReadColour(&fore)) return 0;
    bool haveBack = false;
    if (TestKeyword(kKwComma)) {
        AdvanceToken();
        if (!ReadColour(&back)) return 0;
        haveBack = true;
    }
    if (!ExpectKeyword(kKwRParen)) return 0;
    StrCopyBounded(font->faceName, face, sizeof font->faceName);
    // This must come before the opaque test below: the font was zeroed above, so a halo can only
    // come from the style word unpacked here.
    FontStyleFromWord(font, static_cast<std::uint16_t>(style));
    font->pointSize = static_cast<std::int16_t>(size);
    font->foreColour = static_cast<std::uint32_t>(fore);
    if (haveBack) {
        font->backColour = static_cast<std::uint32_t>(back);
        // A given background is painted only when the font has no halo and the colour is not -1.
        // With either of those, the colour is stored but opaque stays 0.
        font->opaque = (!font->halo && back != -1) ? 1 : 0;
    } else {
        font->backColour = ClauseDefaultBackground();
        font->opaque = 0;
    }
    return 1;
}

// Takes style clauses in any order until another word comes. Each one fills its own member, and a
// repeated word overwrites the earlier style. Line goes to linePen and Pen to borderPen. The
// result is 0 both when no clause was present and when one failed, so the return value alone does
// not tell these apart.
Flag16 ParseStyleClauses(StyleGroup* group) {
    Flag16 any = 0;
    for (;;) {
        KeywordId id = CurrentKeyword();
        Flag16 ok;
        if (id == kKwLine)
            ok = ParsePenClause(&group->linePen);
        else if (id == kKwPen)
            ok = ParsePenClause(&group->borderPen);
        else if (id == kKwBrush)
            ok = ParseBrushClause(&group->brush);
        else if (id == kKwSymbol)
            ok = ParseSymbolClause(&group->symbol);
        else if (id == kKwFont)
            ok = ParseFontClause(&group->font);
        else
            return any;
        if (!ok) return 0;
        any = 1;
    }
}

// Reads a single clause and answers with the value type of the style it filled, or 0 if there was
// none or it failed. Unlike ParseStyleClauses, it puts both Line and Pen in linePen, so the caller
// has one place to look for kValPen.
int ParseStyleKind(StyleGroup* group) {
    switch (HaveToken() ? CurrentKeyword() : 0) {
        case kKwLine:
        case kKwPen:
            return ParsePenClause(&group->linePen) ? kValPen : 0;
        case kKwBrush:
            return ParseBrushClause(&group->brush) ? kValBrush : 0;
        case kKwSymbol:
            return ParseSymbolClause(&group->symbol) ? kValSymbol : 0;
        case kKwFont:
            return ParseFontClause(&group->font) ? kValFont : 0;
        default:
            return 0;
    }
}

// ---- values from expressions ---------------------------------------------------

// Evaluates the expression at the cursor and converts its value.
template <class T>
static Flag16 ParseConvertedExpr(T* out, Flag16 (*convert)(const ValueCell*, T*)) {
    ValueCell value;
    if (!EvalValue(&value, 0)) return 0;
    // The value is released whether or not the conversion worked. The wrappers below differ only
    // in the converter they pass, and that converter decides which value types are accepted.
    Flag16 ok = convert(&value, out);
    FreeValue(&value);
    return ok;
}

Flag16 ParseDoubleExpr(double* x) {
    return ParseConvertedExpr(x, ValueToDouble);
}
Flag16 ParseIntExpr(std::int32_t* n) {
    return ParseConvertedExpr(n, ValueToInt);
}
Flag16 ParseSmallIntExpr(std::int16_t* n) {
    return ParseConvertedExpr(n, ValueToSmallInt);
}

// Wraps ParseStringExpr for callers that want a std::string: the handle is copied and freed here,
// so nothing is left for the caller to release. After a failure the string keeps its old content.
Flag16 ParseStringExprText(std::string* out) {
    MemHandle h = nullptr;
    if (!ParseStringExpr(&h)) return 0;
    const char* t = static_cast<const char*>(h);
    *out = t ? t : "";
    FreeHandle(&h);
    return 1;
}

// On success the caller owns the handle and must free it. The pointer is set to null before
// anything can fail, so an old handle must be freed by the caller first, as StringOption does.
Flag16 ParseStringExpr(MemHandle* text) {
    *text = nullptr;
    ValueCell value;
    if (!EvalValue(&value, 0)) return 0;
    Flag16 ok = 0;
    const char* p = nullptr;
    if (!ValueIsStringFamily(value.type) || !ValueStringPtr(&value, &p)) {
        ReportError(kSevError, kMsgNotAString);
    } else {
        // A string value with no storage counts as empty text, not as an error, and yields a
        // one-byte block that holds just the terminator.
        if (!p) p = "";
        ok = NewTextHandle(p, std::strlen(p) + 1, text);
    }
    FreeValue(&value);
    return ok;
}

Flag16 ParseNameExpr(char name[32]) {
    name[0] = '\0';
    // A plain name is its own value: no expression need be compiled for it.
    char plain[32];
    if (TakePlainName(plain, sizeof plain)) {
        if (!IsValidIdentifier(plain)) {
            ReportError(kSevError, kMsgNotAName);
            return 0;
        }
        StrCopyBounded(name, plain, 32);
        return 1;
    }
    ValueCell value;
    // Name mode leaves identifiers unbound, so a word is taken as a name and not looked up as a
    // variable or column. Anything that TakePlainName did not take comes through here.
    if (!EvalNameValue(&value)) return 0;
    const char* p = nullptr;
    Flag16 ok = 0;
    // The length is tested before the copy, so a name of 32 or more characters is refused instead
    // of being shortened into what might be the name of something else.
    if (ValueIsStringFamily(value.type) && ValueStringPtr(&value, &p) && p && IsValidIdentifier(p) &&
        std::strlen(p) <= 31) {
        StrCopyBounded(name, p, 32);
        ok = 1;
    } else {
        ReportError(kSevError, kMsgNotAName);
    }
    FreeValue(&value);
    return ok;
}

// The name buffer is filled even when the table is not open, and the error has already been
// reported when null comes back. The returned record is the one found by name, not a copy.
TableRec* ParseOpenTable(char name[32]) {
    if (!ParseNameExpr(name)) return nullptr;
    TableRec* table = nullptr;
    if (!FindTableByName(name, nullptr, &table) || !table) {
        ReportError(kSevError, kMsgTableNotOpen, name);
        return nullptr;
    }
    return table;
}

Flag16 ParseQualifiedNameExpr(char name[64]) {
    name[0] = '\0';
    ValueCell value;
    if (!EvalNameValue(&value)) return 0;
    const char* p = nullptr;
    Flag16 ok = 0;
    if (ValueIsStringFamily(value.type) && ValueStringPtr(&value, &p) && p && std::strlen(p) <= 63) {
        char buffer[64];
        // The split is made in a copy because it overwrites the dot, and the caller must get the
        // name with its dot in place. Only the first dot divides: "a.b" tests "a" and "b", whereas
        // "a.b.c" tests "a" and "b.c". Without a dot the whole text must be one identifier.
        StrCopyBounded(buffer, p, sizeof buffer);
        char* dot = std::strchr(buffer, '.');
        if (dot) *dot = '\0';
        ok = IsValidIdentifier(buffer) && (!dot || IsValidIdentifier(dot + 1));
        if (ok) StrCopyBounded(name, p, 64);
    }
    if (!ok) ReportError(kSevError, kMsgNotAName);
    FreeValue(&value);
    return ok;
}

// Turns a string expression into a tidied path in a handle the caller owns. The block has
// kClausePathSize bytes whatever the length of the path, because the two functions below hand it
// on to have its extension changed.
Flag16 ParsePathExpr(MemHandle* path) {
    *path = nullptr;
    MemHandle text = nullptr;
    if (!ParseStringExpr(&text)) return 0;
    const char* p = static_cast<const char*>(text);
    std::size_t len = std::strlen(p);
    if (len == 0) {
        FreeHandle(&text);
        ReportError(kSevError, kMsgEmptyPath);
        return 0;
    }
    // The comparison includes equality so that one byte is left for the terminator. Checking first
    // also means that an overlong path is reported and not cut.
    if (len >= kClausePathSize) {
        FreeHandle(&text);
        ReportError(kSevError, kMsgFileNameTooLong, "260");
        return 0;
    }
    char buffer[kClausePathSize];
    StrCopyBounded(buffer, p, sizeof buffer);
    // The expression's text can go now, since the path has been copied to the local buffer; p must
    // not be used from here on.
    FreeHandle(&text);
    PathTrimStemBlanks(buffer);
    PathFixSeparators(buffer);
    return NewTextHandle(buffer, kClausePathSize, path);
}

Flag16 ParseTablePathExpr(MemHandle* path) {
    if (!ParsePathExpr(path)) return 0;
    // Works directly on the handle's memory and passes no size, so it depends on ParsePathExpr
    // having allocated a full path buffer.
    PathSetKindExtension(static_cast<char*>(*path), 1);
    return 1;
}

Flag16 ParseReportPathExpr(MemHandle* path) {
    if (!ParsePathExpr(path)) return 0;
    PathSetKindExtension(static_cast<char*>(*path), 70);
    return 1;
}

// The first number may already be stored when the second one or the closing parenthesis fails, so
// neither should be used after a 0 return. ParsePointExpr and ParseTripleExpr behave the same way.
Flag16 ParseIntPair(std::int32_t* a, std::int32_t* b) {
    if (!ExpectKeyword(kKwLParen) || !ParseIntExpr(a) || !Comma() || !ParseIntExpr(b)) return 0;
    return ExpectKeyword(kKwRParen);
}

Flag16 ParsePointExpr(double* x, double* y) {
    if (!ExpectKeyword(kKwLParen) || !ParseDoubleExpr(x) || !Comma() || !ParseDoubleExpr(y)) return 0;
    return ExpectKeyword(kKwRParen);
}

Flag16 ParseTripleExpr(double* x, double* y, double* z) {
    if (!ExpectKeyword(kKwLParen) || !ParseDoubleExpr(x) || !Comma() || !ParseDoubleExpr(y) || !Comma() ||
        !ParseDoubleExpr(z))
        return 0;
    return ExpectKeyword(kKwRParen);
}

// ---- words and clauses -----------------------------------------------------------

int ParseOnOff(int defaultValue) {
    // When neither word stands here, the cursor stays where it is and the caller's default is
    // returned. With a default of 1, an option word on its own means On.
    if (TestKeyword(kKwOn)) {
        AdvanceToken();
        return 1;
    }
    if (TestKeyword(kKwOff)) {
        AdvanceToken();
        return 0;
    }
    return defaultValue;
}

Flag16 ParseDistanceType(std::int16_t* type) {
    // The clause is optional: without the word Type the function succeeds and leaves the value
    // alone, so the caller must set a default beforehand.
    if (!TestKeyword(kKwType)) return 1;
    AdvanceToken();
    if (TestKeyword(kKwSpherical)) {
        *type = 0;
    } else if (TestKeyword(kKwCartesian)) {
        *type = 1;
    } else {
        // This path reports nothing itself, and the cursor is still on the word that was not
        // recognised.
        return 0;
    }
    AdvanceToken();
    return 1;
}

namespace {

// Ties a window word to its fixed number. A row with a non-zero kind is settled by that kind alone
// and yields window id 0; a row with kind 0 stands for a real window that must be looked up.
struct WindowWord {
    KeywordId id;
    int number;
    int kind;            // for the rows that name no window; 0: a window
    int windowlessKind;  // a row's window in a run without windows, which has none
};
// Searched by word and by number, so "Window Ruler" and "Window 1007" lead to the same row. The
// numbers must stay distinct for that, though two rows may share a kind, as the pen and symbol
// pickers do.
const WindowWord kWindowWords[] = {
    {kKwHelp, 1001, kWinKindHelp, 0},
    {kKwKestrel, 1002, kWinKindStatement, 0},
    {kKwMessage, 1003, 0, kWinKindMessage},
    {kKwToolPicker, 1004, kWinKindToolPicker, 0},
    {kKwPenPicker, 1005, kWinKindStylePicker, 0},
    {kKwSymbolPicker, 1006, kWinKindStylePicker, 0},
    {kKwRuler, 1007, 0, kWinKindRuler},
    {kKwInfo, 1008, 0, kWinKindInfo},
    {kKwLegend, 1009, 0, kWinKindLegend},
    {kKwStatistics, 1010, 0, kWinKindStatistics},
    {kKwOrvane, 1011, kWinKindFrame, 0},
};

const WindowWord* WindowWordByNumber(std::int32_t number) {
    for (const WindowWord& w : kWindowWords)
        if (w.number == number) return &w;
    return nullptr;
}

// A wanted kind of 0 accepts any window. Only the kinds listed below have a message; for another
// wanted kind a mismatch passes, so a caller that depends on such a kind must look at the returned
// kind itself.
Flag16 CheckWantedKind(int kind, int wanted) {
    if (!wanted || wanted == kind) return 1;
    MessageId msg = 0;
    switch (wanted) {
        case kWinKindMap:
            msg = kMsgNotMap;
            break;
        case kWinKindBrowser:
            msg = kMsgNotBrowser;
            break;
        case kWinKindLayout:
            msg = kMsgNotLayout;
            break;
        case kWinKindGraph:
            msg = kMsgNotGraph;
            break;
        case kWinKindCartLegend:
            msg = kMsgWrongWindowKind;
            break;
        default:
            return 1;
    }
    ReportError(kSevError, msg);
    return 0;
}

}  // namespace

Flag16 ParseWindowClause(std::int32_t* window, int* kind, int wantedKind) {
    *window = 0;
    *kind = 0;
    // Without a Window clause the last window of the wanted kind is taken. If there is none the
    // function still succeeds, with window 0 and kind 0, so callers must test for 0 before using
    // the id.
    if (!TestKeyword(kKwWindow)) {
        *window = WinIdLastOfKind(wantedKind);
        if (*window) *kind = WinIdKind(*window);
        return 1;
    }
    AdvanceToken();
    std::int32_t number = 0;
    const WindowWord* word = nullptr;
    KeywordId id = CurrentKeyword();
    for (const WindowWord& w : kWindowWords)
        if (w.id == id) word = &w;
    if (word) {
        AdvanceToken();
        number = word->number;
    } else {
        // The number may come from any expression. If it equals one of the fixed numbers it is
        // handled just as the word would be; otherwise it is an ordinary window id.
        if (!ParseIntExpr(&number)) return 0;
        word = WindowWordByNumber(number);
    }
    // These rows return success with the window left at 0, and the kind alone tells the caller
    // what was named.
    if (word && word->kind) {
        *kind = word->kind;
        return CheckWantedKind(*kind, wantedKind);
    }
    std::int32_t win = number;
    // A fixed number such as 1003 is not a window id, so it is exchanged for the id of the actual
    // window, or 0 if there is none.
    if (word) win = WinIdSpecial(word->number);
    if (word && win == 0 && !RunShowsWindows()) {
        // A run without windows has no floating windows: the statements that
        // name one (a workspace's Set Window Message) find nothing to change.
        *kind = word->windowlessKind;
        return CheckWantedKind(*kind, wantedKind);
    }
    // In a run that shows windows, a special window that is not open also ends here, because its
    // id came back as 0.
    if (win == 0 || !WinIdWindow(win)) {
        char text[24];
        std::snprintf(text, sizeof text, "%ld", static_cast<long>(win));
        ReportError(kSevError, kMsgNoSuchWindow, text);
        return 0;
    }
    *window = win;
    *kind = WinIdKind(win);
    return CheckWantedKind(*kind, wantedKind);
}

void ReportNumberArgument(KeywordId word, double number) {
    char text[40];
    // The %.15g format shows whole numbers without a decimal point and keeps fractions, so 3
    // appears as 3 and 2.5 as 2.5.
    std::snprintf(text, sizeof text, "%.15g", number);
    ReportError(kSevError, kMsgArgOutOfRange, KeywordText(word), text);
}

Flag16 ParseLayerRef(std::int32_t window, int* index) {
    int kind = window ? WinIdKind(window) : 0;
    // Window 0, which ParseWindowClause may return with success, has kind 0 here and so gets the
    // message for a window that is not a map.
    if (kind != kWinKindMap && kind != kWinKindCartLegend) {
        ReportError(kSevError, kMsgNotMap);
        return 0;
    }
    char name[100];
    name[0] = '\0';
    double number = 0;
    bool isNumber = false;
    // Below syntax version 300 a leading number token is the layer number by itself and what
    // follows it is left unread. Otherwise the whole expression is evaluated in name mode, so a
    // layer can be given as a bare word, a string or a number.
    if (SyntaxVersion() < 300 && TestKeyword(kWantNumber)) {
        if (!ValueToDouble(CurrentToken(), &number)) return 0;
        AdvanceToken();
        isNumber = true;
    } else {
        ValueCell value;
        if (!EvalNameValue(&value)) return 0;
        if (value.type == kValDecimal || value.type == kValFloat || value.type == kValInteger ||
            value.type == kValSmallInt) {
            ValueToDouble(&value, &number);
            isNumber = true;
        } else if (ValueIsStringFamily(value.type)) {
            ValueTextCopy(&value, name, sizeof name);
        }
        FreeValue(&value);
    }
    if (isNumber) {
        // A layer number becomes an index: it must be a whole layer number first.
        if (!(number >= 0 && number <= 2147483647.0)) {
            ReportNumberArgument(kKwLayer, number);
            return 0;
        }
        *index = static_cast<int>(number) - 1;
        return 1;
    }
    // Names are looked up through the operations of the window's kind, so maps and cartographic
    // legends share this loop. A kind without a layer count has no layers. Case is ignored and the
    // first match wins.
    PwlWindow* w = nullptr;
    const WinKindOps* ops = WinKindOpsOfId(window, kind, &w);
    int count = ops && ops->layerRefCount ? ops->layerRefCount(w) : 0;
    for (int i = 0; name[0] && i < count; ++i) {
        char layer[100];
        if (ops->layerRefName && ops->layerRefName(w, i, layer, sizeof layer) &&
            StrEqualNoCase(layer, name)) {
            *index = i;
            return 1;
        }
    }
    ReportError(kSevError, kMsgNoSuchLayer, name);
    return 0;
}

Flag16 ParseColumnType(ColumnTypeSpec* spec) {
    KeywordId id = CurrentKeyword();
    std::uint8_t simple = 0;
    if (id == kKwInteger)
        simple = 3;
    else if (id == kKwSmallInt)
        simple = 4;
    else if (id == kKwDate)
        simple = 5;
    else if (id == kKwLogical)
        simple = 6;
    else if (id == kKwFloat)
        simple = 8;
    // These types have no size clause, and width and decimals keep whatever the caller had put in
    // them.
    if (simple) {
        spec->type = simple;
        AdvanceToken();
        return 1;
    }
    if (id == kKwDecimal) {
        spec->type = 2;
        AdvanceToken();
        std::int32_t w = 0, d = 0;
        if (!ExpectKeyword(kKwLParen) || !ParseIntExpr(&w) || !Comma() || !ParseIntExpr(&d) ||
            !ExpectKeyword(kKwRParen))
            return 0;
        // Sizes out of range are pulled into range silently. The width must be settled first,
        // because the decimals may take at most two less than it: (25, 30) becomes width 20 with
        // 18 decimals, (10, 3) stays, and (1, 3) becomes width 1 with none.
        if (w < 1) w = 1;
        if (w > 20) w = 20;
        std::int32_t maxD = w < 2 ? 0 : w - 2;
        if (d < 0) d = 0;
        if (d > maxD) d = maxD;
        spec->width = static_cast<std::uint8_t>(w);
        spec->decimals = static_cast<std::uint8_t>(d);
        return 1;
    }
    if (id == kKwChar) {
        spec->type = 1;
        AdvanceToken();
        std::int32_t n = 0;
        if (!ExpectKeyword(kKwLParen) || !ParseIntExpr(&n) || !ExpectKeyword(kKwRParen)) return 0;
        // Also clamped without a message: 0 becomes 1 and 300 becomes 254, which fits the 8-bit
        // width.
        if (n < 1) n = 1;
        if (n > 254) n = 254;
        spec->width = static_cast<std::uint8_t>(n);
        spec->decimals = 0;
        return 1;
    }
    // An unknown word is not reported here. Type 0 tells the caller that no type was recognised,
    // while a failure inside the parentheses returns 0 with type 1 or 2 already set.
    spec->type = 0;
    return 0;
}

Flag16 ParseUnitsClause(int unitKind, std::int16_t* unit) {
    if (!TestKeyword(kKwUnits)) {
        *unit = GetCurrentUnits(unitKind);
        return 1;
    }
    AdvanceToken();
    MemHandle text = nullptr;
    if (!ParseStringExpr(&text)) return 0;
    std::int16_t code = 0;
    const char* name = static_cast<const char*>(text);
    if (!UnitParseShortName(name, &code)) {
        // The name points into the text handle, so the message must be given before the handle is
        // freed.
        ReportError(kSevError, kMsgUnknownUnit, name);
        FreeHandle(&text);
        return 0;
    }
    FreeHandle(&text);
    bool linear = UnitIsLinear(code);
    MessageId wrong = 0;
    // Kinds 0 and 1 need a linear unit and kind 2 one that is not linear. The unit is stored only
    // after this test, so a real unit of the wrong sort leaves the caller's value unchanged.
    if (unitKind == 0 && !linear) wrong = kMsgUnitNotPaper;
    if (unitKind == 1 && !linear) wrong = kMsgUnitNotDistance;
    if (unitKind == 2 && linear) wrong = kMsgUnitNotArea;
    if (ReportIfError(wrong)) return 0;
    *unit = code;
    return 1;
}

// ---- table-type clause -----------------------------------------------------------

Flag16 ParseCharsetClause(std::int16_t* charset) {
    // Entered on "Charset".
    AdvanceToken();
    MemHandle text = nullptr;
    if (!ParseStringExpr(&text)) return 0;
    const char* name = static_cast<const char*>(text);
    CharsetCode code = CsFromName(name);
    // A negative code means that the name is not known. As with units, the report comes before the
    // handle holding the name is freed.
    if (code < 0) {
        ReportError(kSevError, kMsgCharsetUnknown, name);
        FreeHandle(&text);
        return 0;
    }
    FreeHandle(&text);
    *charset = static_cast<std::int16_t>(code);
    return 1;
}

// Releases the text options a type clause may have allocated. ParseTableTypeClause does not do
// this when it fails half-way, so the caller must call it after a failure as well as after use. A
// new handle option has to be added here too.
void TableTypeRecFree(TableTypeRec* rec) {
    FreeHandle(&rec->options.rangeName);
    FreeHandle(&rec->options.databasePath);
    FreeHandle(&rec->options.tableName);
    FreeHandle(&rec->options.password);
    FreeHandle(&rec->options.serverQuery);
    FreeHandle(&rec->options.serverConnect);
    FreeHandle(&rec->options.serverToolkit);
}

namespace {

// Several words share driver 5, and the flag is what separates them after the lookup; the driver
// number alone does not say which word was used.
struct TypeWordRow {
    MessageId text;
    std::int16_t driver;
    int flag;  // 1 foreign dBASE, 2 linked, 3 WFS, 4 no options
};
const TypeWordRow kTableTypeWords[] = {
    {kStrTypeDelimited, 3, 0}, {kStrTypeLotus, 2, 0}, {kStrTypeExcel, 4, 0},     {kStrTypeDbase, 1, 0},
    {kStrTypeNative, 5, 0},    {kStrTypeOdbc, 10, 0}, {kStrTypeShapefile, 1, 1}, {kStrTypeAccess, 8, 0},
    {kStrTypeLinked, 5, 2},    {kStrTypeWfs, 5, 3},   {kStrTypeQuery, 5, 4},
};

// Sets the plain options only and leaves the handles alone. They must therefore be null or owned
// by the record on entry, because StringOption frees a slot before filling it.
void OptionsDefaults(TableTypeRec* rec) {
    rec->options.charset = static_cast<std::int16_t>(SysCharset());
    rec->options.delimiter = '\t';
    rec->options.titles = 0;
    rec->options.interactive = 0;
    rec->options.accessVersion = 5;
    rec->options.serverCache = 1;
    rec->options.serverMbrSearch = 1;
}

Flag16 StringOption(MemHandle* slot) {
    // Entered on the option word. The old text is freed before the new one is read, so a repeated
    // option keeps its last value and does not leak the earlier one.
    AdvanceToken();
    FreeHandle(slot);
    return ParseStringExpr(slot);
}

// The server-table clauses of a definition file, in any order until another
// word comes: Table, Connection [Handle], Toolkit, Cache and MBRSearch.
Flag16 ParseServerLinkClause(TableTypeRec* rec) {
    for (;;) {
        if (TestKeyword(kKwTable)) {
            if (!StringOption(&rec->options.serverQuery)) return 0;
        } else if (TestKeyword(kKwConnection)) {
            AdvanceToken();
            if (TestKeyword(kKwHandle)) {
                AdvanceToken();
                std::int32_t n = 0;
                if (!ParseIntExpr(&n)) return 0;
                // A connection is given either by handle number or by text, and each form clears
                // the other, so the one written last is the only one in force.
                rec->options.serverHandle = n;
                FreeHandle(&rec->options.serverConnect);
            } else {
                FreeHandle(&rec->options.serverConnect);
                if (!ParseStringExpr(&rec->options.serverConnect)) return 0;
                rec->options.serverHandle = 0;
            }
        } else if (TestKeyword(kKwToolkit)) {
            if (!StringOption(&rec->options.serverToolkit)) return 0;
        } else if (TestKeyword(kKwCache)) {
            AdvanceToken();
            rec->options.serverCache = static_cast<std::int16_t>(ParseOnOff(1));
        } else if (TestKeyword(kKwMbrsearch)) {
            AdvanceToken();
            rec->options.serverMbrSearch = static_cast<std::int16_t>(ParseOnOff(1));
        } else {
            return 1;
        }
    }
}

}  // namespace

Flag16 ParseTableTypeClause(TableTypeRec* rec, int context, std::int16_t* linked, std::int16_t* wfs) {
    rec->driverType = 0;
    *linked = 0;
    *wfs = 0;
    char word[10];
    word[0] = '\0';
    // The type word may be written bare or in quotes. It is compared without regard to case
    // against texts from the resources, not against keywords, and an empty word matches nothing.
    if (HaveToken() && (TestKeyword(kWantString) || TestKeyword(kWantName))) {
        const char* text = ValueText(CurrentToken());
        StrCopyBounded(word, text ? text : "", sizeof word);
    }
    const TypeWordRow* row = nullptr;
    for (const TypeWordRow& r : kTableTypeWords) {
        if (word[0] && StrEqualNoCase(word, LoadResString(r.text))) {
            row = &r;
            break;
        }
    }
    // The linked type is accepted only in context 0; elsewhere it gets the same message as a word
    // that does not exist.
    if (!row || (row->flag == 2 && context != 0)) {
        ReportError(kSevError, kMsgUnknownTableType, word);
        return 0;
    }
    AdvanceToken();
    rec->driverType = row->driver;
    // This flag and noOptions are set here but not cleared when another type is named, so the
    // record must arrive with both at 0. The next steps read noOptions to decide whether the
    // defaults apply.
    if (row->flag == 1) rec->foreignDbase = 1;
    if (row->flag == 2) *linked = 1;
    if (row->flag == 3) *wfs = 1;
    if (row->flag == 4) rec->noOptions = 1;
    if (!rec->noOptions) OptionsDefaults(rec);

    // The options depend on the driver. Each loop takes its words in any order, and the first word
    // it does not know ends the clause with success, leaving that word for the statement to
    // handle.
    switch (rec->driverType) {
        case 1:
        case 5:
            while (TestKeyword(kKwCharset))
                if (!ParseCharsetClause(&rec->options.charset)) return 0;
            return 1;
        case 2:
        case 4:
            for (;;) {
                if (TestKeyword(kKwTitles)) {
                    AdvanceToken();
                    rec->options.titles = 1;
                } else if (TestKeyword(kKwRange)) {
                    if (!StringOption(&rec->options.rangeName)) return 0;
                } else if (rec->driverType == 4 && TestKeyword(kKwInteractive)) {
                    AdvanceToken();
                    rec->options.interactive = 1;
                } else {
                    return 1;
                }
            }
        case 3:
            for (;;) {
                if (TestKeyword(kKwDelimiter)) {
                    AdvanceToken();
                    // The type test sends string literals to the other branch even if they would
                    // pass as numbers. So 9 means character code 9, a tab, while "9" means the
                    // digit itself.
                    if (TestKeyword(kWantNumber) && CurrentToken()->type != kValStringLit) {
                        double code = 0;
                        if (!ValueToDouble(CurrentToken(), &code)) return 0;
                        if (!(code >= 0 && code <= 255)) {
                            ReportNumberArgument(kKwDelimiter, code);
                            return 0;
                        }
                        rec->options.delimiter = static_cast<char>(static_cast<int>(code));
                        AdvanceToken();
                    } else {
                        char text[8];
                        if (!ReadStringToken(text, sizeof text)) return 0;
                        // Just the first character of the string counts, and an empty string falls
                        // back to a tab.
                        rec->options.delimiter = text[0] ? text[0] : '\t';
                    }
                } else if (TestKeyword(kKwTitles)) {
                    AdvanceToken();
                    rec->options.titles = 1;
                } else if (TestKeyword(kKwCharset)) {
                    if (!ParseCharsetClause(&rec->options.charset)) return 0;
                } else {
                    return 1;
                }
            }
        case 8:
            // Database is read only in context 3, and Version only directly after it. Without a
            // Version the default of 5 from OptionsDefaults stays, which is also what Version 4
            // stores; Version 3 stores 4.
            if (context == 3 && TestKeyword(kKwDatabase)) {
                if (!StringOption(&rec->options.databasePath)) return 0;
                if (TestKeyword(kKwVersion)) {
                    AdvanceToken();
                    double v = 0;
                    if (!ParseDoubleExpr(&v)) return 0;
                    if (v == 4.0) {
                        rec->options.accessVersion = 5;
                    } else if (v == 3.0) {
                        rec->options.accessVersion = 4;
                    } else {
                        char text[32];
                        std::snprintf(text, sizeof text, "%lg", v);
                        ReportError(kSevError, kMsgAccessVersion, text);
                        return 0;
                    }
                }
            }
            // For this driver the table name is required and must come before Charset and
            // Password, which may follow in either order.
            if (!TestKeyword(kKwTable)) {
                ReportExpected(kKwTable);
                return 0;
            }
            if (!StringOption(&rec->options.tableName)) return 0;
            for (;;) {
                if (TestKeyword(kKwCharset)) {
                    if (!ParseCharsetClause(&rec->options.charset)) return 0;
                } else if (TestKeyword(kKwPassword)) {
                    if (!StringOption(&rec->options.password)) return 0;
                } else {
                    return 1;
                }
            }
        case 10:
            // Tables are made on a server by Server Create Table, not here.
            if (context == 3) {
                ReportError(kSevError, kMsgNotAvailable, "Type ODBC");
                return 0;
            }
            return ParseServerLinkClause(rec);
        default:
            return 1;
    }
}

// ---- procedure reference -------------------------------------------------------

Flag16 ParseProcedureRef(std::int32_t* codeOffset) {
    char name[81];
    name[0] = '\0';
    if (!HaveToken() || !(TestKeyword(kWantName) || TestKeyword(kWantString))) {
        CurrentTokenText(name, sizeof name);
        ReportError(kSevError, kMsgUnknownProcedure, name);
        return 0;
    }
    // The name may be bare or quoted. The cursor moves on only when the procedure is found; when
    // it is not, the offset has been set to 0 and the token is still current.
    CurrentTokenText(name, sizeof name);
    *codeOffset = 0;
    std::uint32_t offset = 0;
    if (ProgramProcedureOffset(name, &offset)) {
        *codeOffset = static_cast<std::int32_t>(offset);
        AdvanceToken();
        return 1;
    }
    ReportError(kSevError, kMsgUnknownProcedure, name);
    return 0;
}
