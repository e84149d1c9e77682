// Create Styles: a ramp of pens, brushes, symbols or fonts from one style to
// another, varying the colour, the background colour or the size, stored in
// an array variable of a program.
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "res/msgids.h"
#include "themes/thmstyles.h"
#include "values/value.h"

namespace {

// The method text's first three letters, without regard to case.
bool MethodIs(const std::string& text, const char* word) {
    // A text under three letters matches nothing, and letters after the third are ignored:
    // "Logarithmic" and "log" both select the same method.
    return text.size() >= 3 && StrEqualNoCaseN(text.c_str(), word, 3);
}

// The style of the group that a clause of `type` filled, as a cell.
Flag16 StyleCellOf(const StyleGroup& g, int type, ValueCell* cell) {
    // Cleared before anything is made, so whatever the cell held must be freed by the caller
    // first.
    std::memset(cell, 0, sizeof *cell);
    switch (type) {
        case kValPen:
            return MakePenValue(cell, g.linePen.width, g.linePen.pattern,
                                static_cast<std::int32_t>(g.linePen.colour));
        case kValBrush:
            if (!MakeBrushValue(cell, g.brush.pattern, static_cast<std::int32_t>(g.brush.foreColour),
                                static_cast<std::int32_t>(g.brush.backColour)))
                return 0;
            // MakeBrushValue takes no transparency, so the flag is set in the finished brush.
            static_cast<BrushStyle*>(cell->ptr)->transparent = g.brush.transparent;
            return 1;
        case kValSymbol:
            return MakeSymbolValue(&g.symbol, cell);
        case kValFont:
            return MakeFontValue(&g.font, cell);
        default:
            return 0;
    }
}

// Owns the ramp until it is handed to the variable. A cell moved out has to be zeroed, or the
// destructor frees a value the variable still uses.
struct StyleCells {
    std::vector<ValueCell> cells;
    ~StyleCells() {
        for (ValueCell& c : cells) FreeValue(&c);
    }
};

}  // namespace

// Reads both end styles, the varied property and the optional clauses, then builds the full ramp
// in a local vector. The target array is resized only once the ramp is complete, so an earlier
// failure leaves the variable as it was.
Flag16 CreateStylesStmt() {
    AdvanceToken();  // "styles"
    if (!ExpectKeyword(kKwFrom)) return 0;
    StyleGroup from{}, to{}, turn{};
    const int type = ParseStyleKind(&from);
    // A syntax error is added only when the error count is still zero, which avoids a second
    // message for the same mistake.
    if (!type) return ErrCount() ? 0 : ReportSyntaxHere();
    if (!ExpectKeyword(kKwTo)) return 0;
    const int toType = ParseStyleKind(&to);
    if (!toType) return ErrCount() ? 0 : ReportSyntaxHere();
    // The ramp runs within one kind of style; a pen cannot lead to a brush.
    if (toType != type) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }
    if (!ExpectKeyword(kKwVary)) return 0;
    enum { kColour, kBackground, kSize } vary = kColour;
    if (TestKeyword(kKwBackground))
        vary = kBackground;
    else if (TestKeyword(kKwSize))
        vary = kSize;
    else if (!TestKeyword(kKwColor))
        return ReportSyntaxHere();
    // TestKeyword leaves the token in place, so this one advance serves all three choices.
    AdvanceToken();
    if (!ExpectKeyword(kKwBy)) return 0;
    std::string method;
    if (!ParseStringExprText(&method)) return 0;
    int mode = 0;
    // The method text is read against the varied property: a size takes log, sqr or con, a colour
    // or background takes rgb or hsv.
    if (vary == kSize) {
        if (MethodIs(method, "log"))
            mode = kThmSizeLog;
        else if (MethodIs(method, "sqr"))
            mode = kThmSizeSqrt;
        else if (MethodIs(method, "con"))
            mode = kThmSizeConst;
        else {
            ReportError(kSevError, kMsgStyleSizeMethod, method.c_str());
            return 0;
        }
    } else {
        const bool rgb = MethodIs(method, "rgb");
        if (!rgb && !MethodIs(method, "hsv")) {
            ReportError(kSevError, kMsgStyleColorMethod, method.c_str());
            return 0;
        }
        if (vary == kColour)
            mode = rgb ? kThmRampRgb : kThmRampHsv;
        else
            mode = rgb ? kThmRampBackgroundRgb : kThmRampBackgroundHsv;
    }
    // Four steps unless Number says otherwise; k stays 0 when there is no Inflect clause.
    std::int32_t n = 4, k = 0;
    if (TestKeyword(kKwNumber)) {
        AdvanceToken();
        if (!ParseIntExpr(&n)) return 0;
        if (n < 2 || n > 256) {
            ReportError(kSevError, kMsgStyleNumberRange);
            return 0;
        }
    }
    bool turning = false;
    if (TestKeyword(kKwInflect)) {
        AdvanceToken();
        if (!ExpectKeyword(kKwAt) || !ParseIntExpr(&k)) return 0;
        // The step counts from 1 and is checked against n, which is why Number is parsed before
        // Inflect. The first and last steps are allowed.
        if (k < 1 || k > n) {
            ReportError(kSevError, kMsgStyleInflectRange);
            return 0;
        }
        if (!ExpectKeyword(kKwWith)) return 0;
        const int turnType = ParseStyleKind(&turn);
        if (!turnType) return ErrCount() ? 0 : ReportSyntaxHere();
        if (turnType != type) {
            ReportError(kSevError, kMsgBadType);
            return 0;
        }
        turning = true;
    }
    if (!ExpectKeyword(kKwInto) || !ExpectKeyword(kKwVariable)) return 0;
    ValueCell* target = nullptr;
    int index = 0;
    if (!ParseVariableRef(&target, &index)) return 0;
    const auto* block =
        target && target->type == kValArray ? static_cast<const VarBlock*>(target->ptr) : nullptr;
    // The array's element type must equal the kind of style parsed, as the cells are moved in
    // without conversion.
    if (!block || block->elementType != type) {
        ReportError(kSevError, kMsgBadType);
        return 0;
    }

    StyleCells ramp;
    ramp.cells.resize(static_cast<std::size_t>(n));
    // Empty cells let the destructor run after any early return, however many have been filled.
    for (ValueCell& c : ramp.cells) std::memset(&c, 0, sizeof c);
    // The theme ramps leave font cells to their caller.
    if (type == kValFont)
        for (std::int32_t i = 0; i < n; ++i)
            if (!StyleCellOf(i == n - 1 ? to : from, type, &ramp.cells[static_cast<std::size_t>(i)])) {
                ReportError(kSevError, kMsgOutOfMemory);
                return 0;
            }
    // Font cells are already filled here, with the last one holding the end style and the others
    // the start style. The inflection step is passed counting from 0, so step 3 becomes 2; without
    // Inflect it is -1 and the turning style is null.
    const Flag16 made =
        vary == kSize
            ? ThmSizeRamp(&from, &to, turning ? &turn : nullptr, type, n, mode, k - 1, ramp.cells.data())
            : ThmColorRamp(&from, &to, turning ? &turn : nullptr, type, n, mode, k - 1, ramp.cells.data());
    if (!made) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    if (turning) {
        ValueCell& at = ramp.cells[static_cast<std::size_t>(k - 1)];
        // The step at the inflection gets the given style exactly, whatever the ramp put there.
        // The old value is freed first because StyleCellOf clears the cell without freeing it.
        FreeValue(&at);
        if (!StyleCellOf(turn, type, &at)) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
    }
    if (!ArraySetSize(nullptr, target, n, type, 0, 0)) return 0;
    auto* cells = static_cast<VarBlock*>(target->ptr);
    for (std::int32_t i = 0; i < n; ++i) {
        FreeVariableCell(&cells->cells[i]);
        // The cell is moved, not duplicated: the variable takes over the value, and zeroing the
        // source keeps ~StyleCells away from it.
        cells->cells[i] = ramp.cells[static_cast<std::size_t>(i)];
        std::memset(&ramp.cells[static_cast<std::size_t>(i)], 0, sizeof(ValueCell));
    }
    return 1;
}
