// Dim, Undim, ReDim and the assignment statement over the interactive
// variable list: two parallel arrays grown by one entry per declaration.
#include "kestrel/variables.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "kestrel/clauses.h"
#include "kestrel/expr.h"
#include "kestrel/kwids.h"
#include "kestrel/lexcache.h"
#include "kestrel/lexer.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"

namespace {

// Names have a fixed size, 42 characters and a terminator, so the whole list can be one block that
// is resized like the cells.
struct VarName {
    char text[kVarNameMax + 1];
};

// gCells[i] and gNames[i] describe the same variable for i below gCount. Both handles are set or
// both are null, and a null cells handle is how AddVariable knows to allocate instead of resize.
// The plain pointers go stale whenever a block is resized or freed.
MemHandle gCellsHandle = nullptr;
MemHandle gNamesHandle = nullptr;
ValueCell* gCells = nullptr;
VarName* gNames = nullptr;
std::int32_t gCount = 0;

// Releases the two blocks only. Whatever the cells own must be freed first with FreeValue, as the
// callers do.
void FreeLists() {
    FreeHandle(&gCellsHandle);
    FreeHandle(&gNamesHandle);
    gCells = nullptr;
    gNames = nullptr;
    gCount = 0;
}

struct TypeWord {
    KeywordId id;
    std::uint8_t type;
};
// There is no word for the fixed-width type: DimStatement reads it as String followed by "* n" and
// changes the type to kValChar itself.
const TypeWord kVariableTypeWords[] = {
    {kKwDecimal, kValDecimal}, {kKwInteger, kValInteger}, {kKwSmallInt, kValSmallInt},
    {kKwDate, kValDate},       {kKwLogical, kValLogical}, {kKwFloat, kValFloat},
    {kKwPen, kValPen},         {kKwBrush, kValBrush},     {kKwObject, kValObject},
    {kKwSymbol, kValSymbol},   {kKwFont, kValFont},       {kKwString, kValString},
    {kKwAlias, kValName},
};

// Reads one identifier, with statement keywords refused as names.
Flag16 ReadVariableName(char* out, std::size_t size) {
    // The guard is put back before the result is tested, so a refused name does not leave it
    // switched on. The name stays the current token, and the callers advance past it.
    std::int16_t guard = gLexer.statementGuard;
    gLexer.statementGuard = 1;
    Flag16 ok = RequireKeyword(kWantName);
    gLexer.statementGuard = guard;
    if (!ok) return 0;
    CurrentTokenText(out, size);
    return 1;
}

// The outputs are written only on success. The application is given as null because these
// variables belong to no compiled program.
Flag16 ResolveInteractive(const char* name, ValueCell** cells, int* index, void** app) {
    // Compiled programs carry their own variables.
    if (GetRunMode() != kRunText) return 0;
    int i = InteractiveVarFind(name);
    if (i < 0) return 0;
    *cells = gCells;
    *index = i;
    *app = nullptr;
    return 1;
}

// Only the resolve entry is replaced; the other hooks are copied from those in force. Once
// installed, further calls return at once.
void InstallVariableHooks() {
    const ExprVariableHooks* current = ExprGetVariableHooks();
    if (current && current->resolve == ResolveInteractive) return;
    ExprVariableHooks hooks = current ? *current : ExprVariableHooks{};
    hooks.resolve = ResolveInteractive;
    ExprSetVariableHooks(&hooks);
}

// Adds one entry at the end of both lists. The count is raised as the very last step, so a failure
// on the way leaves the new slot outside the list and the next try uses it again.
Flag16 AddVariable(const char* name, std::uint8_t type, std::int32_t width) {
    InstallVariableHooks();
    // The list may move, and a name may now mean the variable.
    ExprCacheInvalidate();
    std::int32_t n = gCount + 1;
    if (!gCellsHandle) {
        if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ValueCell)), &gCellsHandle, &gCells)) return 0;
        // If the names cannot be allocated the cells are given back too, which keeps the two
        // handles set or null together.
        if (!AllocHandle(static_cast<std::uint32_t>(sizeof(VarName)), &gNamesHandle, &gNames)) {
            FreeHandle(&gCellsHandle);
            gCells = nullptr;
            return 0;
        }
    } else {
        if (!ResizeHandle(static_cast<std::uint32_t>(sizeof(ValueCell) * n), &gCellsHandle, &gCells))
            return 0;
        if (!ResizeHandle(static_cast<std::uint32_t>(sizeof(VarName) * n), &gNamesHandle, &gNames)) return 0;
    }
    ValueCell* cell = &gCells[gCount];
    // The new slot may hold anything after a resize, so it is cleared before a type or a string is
    // put into it.
    std::memset(cell, 0, sizeof *cell);
    char* text = nullptr;
    Flag16 ok = 1;
    // Strings and aliases start with a small buffer that AssignValueGrow enlarges later. A
    // fixed-width string gets its declared width at once.
    if (type == kValString || type == kValName) {
        cell->type = type;
        ok = AllocValueString(5, cell, &text);
    } else if (type == kValChar) {
        cell->type = kValChar;
        ok = AllocValueString(width, cell, &text);
    } else {
        cell->type = type;
        ClearValue(cell);
    }
    if (!ok) return 0;
    StrCopyBounded(gNames[gCount].text, name, sizeof gNames[gCount].text);
    gCount = n;
    return 1;
}

}  // namespace

int InteractiveVarCount() {
    return gCount;
}

int InteractiveVarFind(const char* name) {
    if (!name || !name[0]) return -1;
    for (int i = 0; i < gCount; ++i)
        if (StrEqualNoCase(gNames[i].text, name)) return i;
    return -1;
}

ValueCell* InteractiveVarCells() {
    return gCells;
}

const char* InteractiveVarName(int index) {
    if (index < 0 || index >= gCount) return nullptr;
    return gNames[index].text;
}

// The cached expressions go first, before the cells they may refer to are freed. Then the values
// go, and last the blocks that hold them.
void InteractiveVarsClear() {
    ExprCacheInvalidate();
    for (int i = 0; i < gCount; ++i) FreeValue(&gCells[i]);
    FreeLists();
}

// Each variable is added as soon as its own declaration has been read. An error in the second of
// "Dim a As Integer, b As Nothing" therefore leaves a declared.
Flag16 DimStatement() {
    AdvanceToken();
    for (;;) {
        char name[kVarNameMax + 1];
        if (!ReadVariableName(name, sizeof name)) return 0;
        AdvanceToken();
        if (TestKeyword(kKwLParen)) {
            // Arrays belong to compiled programs.
            char word[32];
            CurrentTokenText(word, sizeof word);
            ReportError(kSevError, kMsgSyntax, word);
            return 0;
        }
        if (!ExpectKeyword(kKwAs)) return 0;
        KeywordId id = CurrentKeyword();
        std::uint8_t type = kValNone;
        for (const TypeWord& t : kVariableTypeWords)
            if (t.id == id) type = t.type;
        if (type == kValNone) {
            char word[32];
            CurrentTokenText(word, sizeof word);
            ReportError(kSevError, kMsgBadType, word);
            return 0;
        }
        AdvanceToken();
        std::int32_t width = 0;
        if (type == kValString && TestKeyword(kKwTimes)) {
            AdvanceToken();
            if (!RequireKeyword(kWantNumber)) return 0;
            double w = 0;
            if (!ValueToDouble(CurrentToken(), &w)) return 0;
            // The range is tested before the cast, so a number too large for the integer type
            // never reaches it. "String * 10" passes; 0, 10.5 (cast to 10, which differs) and
            // 32768 are refused.
            if (w > 32767 || w < 1 || w != static_cast<double>(static_cast<std::int32_t>(w))) {
                char text[32];
                std::snprintf(text, sizeof text, "%g", w);
                ReportError(kSevError, kMsgFpOverflow, text);
                return 0;
            }
            width = static_cast<std::int32_t>(w);
            type = kValChar;
            AdvanceToken();
        }
        // Earlier names of the same statement are in the list by now, so "Dim a As Integer, A As
        // Float" fails at the second, as case does not matter.
        if (InteractiveVarFind(name) >= 0) {
            ReportError(kSevError, kMsgVariableExists, name);
            return 0;
        }
        if (!AddVariable(name, type, width)) return 0;
        if (!TestKeyword(kKwComma)) return 1;
        AdvanceToken();
    }
}

// The last variable moves into the gap, so the order changes and an index held for it is no longer
// good: after a, b, c, undimming a leaves c, b.
Flag16 UndimStatement() {
    if (GetRunMode() != kRunText) {
        ReportError(kSevError, kMsgProgramOnly, KeywordText(kKwUndim));
        AdvanceToken();
        return 0;
    }
    AdvanceToken();
    char name[kVarNameMax + 1];
    if (!ReadVariableName(name, sizeof name)) return 0;
    int index = InteractiveVarFind(name);
    if (index < 0) {
        ReportError(kSevError, kMsgNoSuchVariableAssign, name);
        return 0;
    }
    AdvanceToken();
    // Done before the cell is freed and another moved, as a cached expression may refer to either
    // place.
    ExprCacheInvalidate();
    FreeValue(&gCells[index]);
    int last = gCount - 1;
    if (index != last) {
        gCells[index] = gCells[last];
        gNames[index] = gNames[last];
    }
    // The cell was moved by plain copy, so the old slot is wiped to leave whatever it owns with
    // one owner. When the last variable itself was removed, this clears the freed cell.
    std::memset(&gCells[last], 0, sizeof gCells[last]);
    --gCount;
    // Going back to null handles sends the next Dim through the first allocation again.
    if (gCount == 0) FreeLists();
    return 1;
}

// The caller has already found the variable. The name is read here only to check the form of the
// statement and to show it when the equals sign is missing.
Flag16 AssignStatement(int index) {
    if (!TestKeyword(kWantName)) {
        ReportError(kSevError, kMsgAssignNoName);
        return 0;
    }
    char name[kVarNameMax + 1];
    CurrentTokenText(name, sizeof name);
    AdvanceToken();
    if (!TestKeyword(kKwEq)) {
        ReportError(kSevError, kMsgAssignNoEquals, name);
        return 0;
    }
    AdvanceToken();
    return AssignStatementValue(index);
}

// Works by index and looks the cell up afresh after the evaluation, so no cell pointer is held
// while the expression runs.
Flag16 AssignStatementValue(int index) {
    if (index < 0 || index >= gCount) return 0;
    std::uint8_t type = gCells[index].type;
    ValueCell value;
    // Zeroed so that FreeValue has a defined cell to work on even when the evaluation fails early.
    std::memset(&value, 0, sizeof value);
    // An alias variable takes its value's text as a name, unbound.
    if (!EvaluateExpressionText(&value, type == kValName ? 1 : 0)) {
        FreeValue(&value);
        return 0;
    }
    // The evaluation may have declared nothing, but keep to the index we were given.
    Flag16 ok;
    // Only strings and aliases may outgrow their buffer. The other types, fixed-width strings
    // included, are assigned into the cell as declared.
    if (type == kValString || type == kValName)
        ok = AssignValueGrow(&gCells[index], &value);
    else
        ok = AssignValue(&gCells[index], &value);
    FreeValue(&value);
    return ok;
}

Flag16 ReDimStatement() {
    if (GetRunMode() == kRunText) {
        char word[32];
        CurrentTokenText(word, sizeof word);
        ReportError(kSevError, kMsgProgramOnly, word);
        AdvanceToken();
        return 0;
    }
    AdvanceToken();
    ValueCell* cell = nullptr;
    int index = -1;
    if (!ParseVariableRef(&cell, &index)) return 0;
    // The block pointer is tested as well as the type, because the element type and width are read
    // through it below.
    if (!cell || cell->type != kValArray || !cell->ptr) {
        ReportError(kSevError, kMsgNotArray);
        return 0;
    }
    std::int32_t size = 0;
    if (!ExpectKeyword(kKwLParen) || !ParseIntExpr(&size) || !ExpectKeyword(kKwRParen)) return 0;
    // Zero is accepted as a size; only a negative one is refused.
    if (size < 0) {
        ReportError(kSevError, kMsgNegativeSize);
        return 0;
    }
    // The elements kept keep their values; new ones start as the declaration made them.
    const auto* block = static_cast<const VarBlock*>(cell->ptr);
    return ArraySetSize(RunningKsx(), cell, size, block->elementType, block->structIndex,
                        block->elementType == kValChar ? block->width : -1);
}
