// The expression evaluator: a stack machine over the 50-cell value stack.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/assert.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/spatial.h"
#include "kestrel/expr.h"
#include "kestrel/lexer.h"
#include "kestrel_lib/builtins.h"
#include "kestrel_lib/like.h"
#include "res/msgids.h"
#include "tables/opentables.h"

namespace {

// One value stack serves all evaluations. The live cells run from gStack up to a top pointer that
// EvaluateExpression holds and passes down as a ValueCell**. Cells at or above top may hold stale
// bytes, so a push zeroes or overwrites the whole cell before top moves past it.
ValueCell gStack[kExprStackCells];
// Number of EvaluateExpression calls now in progress. Above zero, a new call has to set the shared
// stack aside before using it.
int gDepth = 0;
// Runs program and library functions for the evaluator. While it is null, ExprStep refuses both
// call instructions.
ExprProgramCallHook gProgramCall = nullptr;
Flag16 GeometryIsEmpty(const MapObject* o) {
    return ObjIsEmpty(o) ? 1 : 0;
}
const ExprSpatialHooks kDefaultSpatial = {ObjCentroidWithin, ObjIntersects, ObjEntirelyWithin,
                                          GeometryIsEmpty};
ExprSpatialHooks gSpatial = kDefaultSpatial;

// One past the last cell. top may equal this address when the stack is full, but nothing may be
// written there.
ValueCell* const kStackEnd = gStack + kExprStackCells;

bool IsNumber(int t) {
    return t == kValDecimal || t == kValInteger || t == kValSmallInt || t == kValFloat;
}
bool IsInt(int t) {
    return t == kValInteger || t == kValSmallInt;
}
// Valid only for cells that pass IsInt: any type other than kValInteger is read through the shrt
// member.
std::int32_t IntOf(const ValueCell* c) {
    return c->type == kValInteger ? c->lng : c->shrt;
}

// The three setters wipe the cell without freeing it, so a cell that owns text or an object must
// go through FreeValue or FreeRange first, or its only pointer is lost.
void SetInt(ValueCell* c, std::int32_t v) {
    std::memset(c, 0, sizeof *c);
    c->type = kValInteger;
    c->lng = v;
}
void SetFloat(ValueCell* c, double v) {
    std::memset(c, 0, sizeof *c);
    c->type = kValFloat;
    c->num = v;
}
void SetLogical(ValueCell* c, bool v) {
    std::memset(c, 0, sizeof *c);
    c->type = kValLogical;
    c->logical = v ? 1 : 0;
}

// The callers here test IsNumber first, so the conversion result is not checked. x starts at 0 so
// that it has a defined value whatever the conversion does.
double DoubleOf(const ValueCell* c) {
    double x = 0;
    ValueToDouble(c, &x);
    return x;
}

// Reports a failed floating-point operation of `op`.
bool MathOk(double x, int op, ValueCell* result) {
    MessageId failure = MathErrEnd(x);
    // A NaN counts as a domain error even when the math error state reported nothing, so it never
    // gets into a result cell as a float.
    if (!failure && std::isnan(x)) failure = kMsgMathDomain;
    if (!failure) return true;
    int textId = op == kKwPlus     ? kMsgWordAddition
                 : op == kKwMinus  ? kMsgWordSubtraction
                 : op == kKwTimes  ? kMsgWordMultiplication
                 : op == kKwDivide ? kMsgWordDivision
                                   : kMsgWordPower;
    // Each text is copied out before the next LoadResString call, so neither depends on the loader
    // keeping an earlier string intact.
    char what[256];
    char opText[256];
    std::snprintf(what, sizeof what, "%s", LoadResString(failure));
    std::snprintf(opText, sizeof opText, "%s", LoadResString(textId));
    ReportError(kSevError, kMsgMathError, what, opText);
    // A failed operation still leaves a defined cell, integer 0, so callers can store and free the
    // result without a special case.
    SetInt(result, 0);
    return false;
}

// Joins the texts of both operands into a newly allocated string. Text is read in place where the
// operand already has it. Result is written only at the end or on failure, after the operands have
// been read.
Flag16 Concatenate(ValueCell* result, const ValueCell* left, const ValueCell* right) {
    char lbuf[600], rbuf[600];
    const char* lt = ValueIsStringFamily(left->type) ? ValueText(left) : nullptr;
    const char* rt = ValueIsStringFamily(right->type) ? ValueText(right) : nullptr;
    // A null text here means either a value of another type or a string cell without text. Both
    // are formatted into a local buffer, which must stay alive until the copy below.
    if (!lt) {
        ValueToPlainText(left, lbuf, sizeof lbuf, -1);
        lt = lbuf;
    }
    if (!rt) {
        ValueToPlainText(right, rbuf, sizeof rbuf, -1);
        rt = rbuf;
    }
    std::size_t ln = std::strlen(lt), rn = std::strlen(rt);
    // The string is sized by display width, not by current length: widths of 10 and 10 holding 3
    // and 4 characters give room for 20, of which 7 are used.
    std::size_t room = static_cast<std::size_t>(ValueDisplayWidth(left)) + ValueDisplayWidth(right);
    // Formatted numbers may run past their display width; keep every character.
    if (room < ln + rn) room = ln + rn;
    // Text beyond the cap is cut from the right. With lengths 30000 and 5000, room becomes 32767,
    // the left text stays whole and rn shrinks to 2767.
    if (room > 32767) room = 32767;
    ValueCell out{};
    out.type = kValString;
    char* text = nullptr;
    if (!AllocValueString(static_cast<int>(room), &out, &text)) {
        SetInt(result, 0);
        return 0;
    }
    // The left length is cut first, so room - ln cannot wrap below zero when the right length is
    // limited.
    if (ln > room) ln = room;
    std::memcpy(text, lt, ln);
    if (rn > room - ln) rn = room - ln;
    std::memcpy(text + ln, rt, rn);
    text[ln + rn] = '\0';
    *result = out;
    return 1;
}

// Turns borrowed constant texts into owned strings and names: before a
// built-in function (which may change its arguments in place) and for the
// result that leaves the evaluator.
Flag16 OwnLiterals(ValueCell* from, ValueCell* to) {
    for (ValueCell* c = from; c < to; ++c) {
        if (c->type != kValStringLit && c->type != kValNameLit) continue;
        ValueCell owned{};
        // On failure the original cell is untouched and still borrowed, and the cells before it
        // are already owned. The range stays valid for the caller to free.
        if (!CopyValue(&owned, c)) return 0;
        *c = owned;
    }
    return 1;
}

// Frees the cells from `from` up to but not including `to`, and marks each as kValNone so that no
// later step takes the old contents for a live value. An empty range does nothing.
void FreeRange(ValueCell* from, ValueCell* to) {
    for (ValueCell* c = from; c < to; ++c) {
        FreeValue(c);
        c->type = kValNone;
    }
}

// Only checks that a cell is free. The caller fills **top and advances top itself, and only once
// the cell is complete, so a half-built value is never counted as live.
bool Push(ValueCell** top) {
    if (*top >= kStackEnd) {
        ReportError(kSevError, kMsgTooComplex);
        return false;
    }
    return true;
}

Flag16 CompareOp(const ValueCell* a, const ValueCell* b, int op, bool* out) {
    // The tests below look for -1, 0 and 1. The starting value -2 matches none of them, so if it
    // were left in place only the negated tests (Ne, Le, Ge) would hold.
    int r = -2;
    if (!CompareValues(a, b, &r, 1)) return 0;
    switch (op) {
        case kKwEq:
            *out = r == 0;
            break;
        case kKwNe:
            *out = r != 0;
            break;
        case kKwLe:
            *out = r != 1;
            break;
        case kKwGe:
            *out = r != -1;
            break;
        case kKwLt:
            *out = r == -1;
            break;
        case kKwGt:
            *out = r == 1;
            break;
        default:
            return 0;
    }
    return 1;
}

// Resolves both operands in place and may also transform b, so callers must pass cells they can
// afford to see changed.
Flag16 SpatialPair(ValueCell* a, ValueCell* b, int op, bool* out) {
    if (!ExprResolveOperand(a) || !ExprResolveOperand(b)) return 0;
    if (a->type != kValObject || b->type != kValObject) {
        ReportError(kSevError, kMsgBadOperands);
        return 0;
    }
    // A missing object is not an error: the relation is false and evaluation goes on.
    if (!a->ptr || !b->ptr) {
        *out = false;
        return 1;
    }
    // The low byte of extra must match before the two geometries are compared. When it differs, b
    // is the side that is converted, with a as the reference.
    if ((a->extra & 0xff) != (b->extra & 0xff) && !TransformObjectValue(b, a)) return 0;
    *out = SpatialOperator(a, b, op) != 0;
    return 1;
}

// Tests one value against a list and stops at the first element that decides the answer. An empty
// list gives false for ANY and true for ALL. For 5 > ALL (1, 7), the 1 passes and the 7 fails, so
// the result is false.
Flag16 ExprCompareAnyAll(bool isAny, int comparison, int count, ValueCell* tested, ValueCell* list,
                         bool* result) {
    *result = !isAny;
    auto test = [&](ValueCell* candidate, bool* r) -> Flag16 {
        if (comparison >= kKwWithin && comparison <= kKwEntirelyWithin) {
            // SpatialPair may change its first operand, so each candidate is tested against a
            // fresh copy and the tested value stays as it was for the next one.
            ValueCell copy{};
            if (!CopyValue(&copy, tested)) return 0;
            Flag16 ok = SpatialPair(&copy, candidate, comparison, r);
            FreeValue(&copy);
            return ok;
        }
        return CompareOp(tested, candidate, comparison, r);
    };
    // A count of 255 is a marker, not a length: the list is then a single sub-select cell whose
    // rows are fetched one by one. A written list can therefore hold at most 254 values.
    if (count == 255) {
        const ExprSubSelectHooks* hooks = ExprGetSubSelectHooks();
        ValueCell* sub = list;
        if (sub->type != kValSubSelect && sub->type != kValSubSelectCorr) return 0;
        if (!hooks->rowValue) return 0;
        auto* query = static_cast<TableRec*>(sub->ptr);
        // Rows are numbered from 1, and the loop ends when rowValue returns 0. If no row decided
        // the answer, the value set at the top of the function stands.
        for (std::int32_t row = 1;; ++row) {
            ValueCell v{};
            if (!hooks->rowValue(query, row, sub->type == kValSubSelectCorr, &v)) break;
            if (v.type == kValNone) continue;  // a row that cannot be read
            bool r = false;
            Flag16 ok = test(&v, &r);
            // The fetched value belongs to this loop, so it is freed before any of the exits
            // below.
            FreeValue(&v);
            if (!ok) return 0;
            if (isAny && r) {
                *result = true;
                return 1;
            }
            if (!isAny && !r) {
                *result = false;
                return 1;
            }
        }
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        // List elements are resolved only when reached, so those after a deciding element are
        // never evaluated. They stay on the stack for the caller to free.
        if (!ExprResolveOperand(&list[i])) return 0;
        bool r = false;
        if (!test(&list[i], &r)) return 0;
        if (isAny && r) {
            *result = true;
            return 1;
        }
        if (!isAny && !r) {
            *result = false;
            return 1;
        }
    }
    return 1;
}

// Decodes one constant from the code block into the next free cell. top advances only at the end,
// so a failure leaves the stack depth unchanged.
Flag16 PushConstant(ValueCell** top, int type, const std::uint8_t* payload) {
    if (!Push(top)) return 0;
    ValueCell* c = *top;
    std::memset(c, 0, sizeof *c);
    switch (type) {
        case kConstNumber:
            c->type = kValDecimal;
            // The payload is a byte position in the code block with no alignment guarantee, so the
            // number is copied bytewise rather than read through a double pointer.
            std::memcpy(&c->num, payload, sizeof c->num);
            break;
        case kConstObjectColumn:
            // Only the reference is pushed. The object itself is fetched by ExprResolveOperand
            // when an operator needs it.
            c->type = kValObjectRef;
            c->ptr = ExprReadPtr(payload);
            break;
        case kConstString:
        case kConstName:
            // The text stays in the code block, which outlives the evaluation;
            // it is copied only where a value leaves it (see OwnLiterals).
            c->type = type == kConstString ? kValStringLit : kValNameLit;
            c->ptr = const_cast<std::uint8_t*>(payload);
            break;
        case kConstColumn:
        case kConstDerived:
        case kConstThird: {
            auto* base = static_cast<BaseTableRec*>(ExprReadPtr(payload));
            // The column number is the single byte that follows the table pointer, so it ranges
            // from 0 to 255.
            int number = payload[kExprPtrSize];
            const ValueCell* v = type == kConstColumn    ? BaseColumnValue(base, number)
                                 : type == kConstDerived ? BaseDerivedValue(base, number)
                                                         : BaseThirdValue(base, number);
            // Without a value the zeroed cell is still pushed, so the operand count that the
            // following operator relies on stays right.
            if (!v) break;
            // A column's text is read in place, like a constant's: the row does not
            // change during the evaluation, and OwnLiterals copies it where a value
            // leaves the evaluator or reaches a function.
            if (v->type == kValString && ValueText(v)) {
                c->type = kValStringLit;
                c->ptr = const_cast<char*>(ValueText(v));
                break;
            }
            if (!CopyValue(c, v)) return 0;
            break;
        }
        case kConstSubSelect:
        case kConstSubSelectCorr:
            // The constant code is stored directly as the cell type, so kConstSubSelect and
            // kConstSubSelectCorr must keep the same numbers as kValSubSelect and
            // kValSubSelectCorr.
            c->type = static_cast<std::uint8_t>(type);
            c->ptr = ExprReadPtr(payload);
            break;
        case kConstRowId:
            c->type = kValInteger;
            c->lng = TableCurrentRowId(static_cast<TableRec*>(ExprReadPtr(payload)));
            break;
        default:
            return 0;
    }
    ++*top;
    return 1;
}

// Executes one instruction. Each case moves *pc past its own operands before doing the work, so
// the sizes used here must match what the code generator writes. A return of 0 ends the whole
// evaluation.
Flag16 ExprStep(const std::uint8_t* block, const std::uint8_t** pc, ValueCell** top) {
    const std::uint8_t* p = *pc;
    int op = p[0];
    switch (op) {
        case kOpFiller:
            *pc = p + 1;
            return 1;
        // Three bytes: the operator, the list count (255 for a sub-select) and the comparison to
        // apply to each element.
        case kKwAny:
        case kKwAll:
            *pc = p + 3;
            return ExprApplyOperator(top, op, p[1], p[2]);
        case kOpVarProgram1:
        case kOpVarInteractive:
        case kOpVarProgram2:
        case kOpVarProgram3: {
            *pc = p + kExprVarOpSize;
            // Layout after the opcode: one mode byte, two pointers (application and cell array),
            // then a 16-bit index into that array.
            void* app = ExprReadPtr(p + 2);
            auto* cells = static_cast<ValueCell*>(ExprReadPtr(p + 2 + kExprPtrSize));
            int index = ExprRead16(p + 2 + 2 * kExprPtrSize);
            if (op != kOpVarInteractive) {
                const ExprVariableHooks* vh = ExprGetVariableHooks();
                // The cell pointer is baked into the code, so it is used only while the
                // application it was compiled for is the running one. The interactive form has no
                // such check.
                if (!vh->runningApp || vh->runningApp() != app) return 0;
            }
            if (!Push(top) || !cells) return 0;
            ValueCell* c = *top;
            std::memset(c, 0, sizeof *c);
            // Mode 33 pushes a copy of the variable's value. Any other mode pushes a reference,
            // with the array in ptr and the index in extra, so the receiver can reach the variable
            // itself.
            if (p[1] != 33) {
                c->type = kValVarRef;
                c->ptr = cells;
                c->extra = index;
            } else {
                // The check comes before the copy so that arrays and empty pens, brushes or
                // objects are reported here and not deep inside an operator.
                if (!ValueUsable(&cells[index])) return 0;
                if (!CopyValue(c, &cells[index])) return 0;
            }
            ++*top;
            return 1;
        }
        case kOpCallLibrary:
        case kOpCallProgram: {
            // Program and library functions run only inside compiled programs.
            *pc = p + 4;
            int count = p[1];
            // The second test guards the subtraction below: with fewer cells on the stack than
            // arguments, args would point before gStack.
            if (!gProgramCall || *top - gStack < count) {
                ReportNotSupported();
                return 0;
            }
            ValueCell* args = *top - count;
            if (count > 0 && !OwnLiterals(args, *top)) return 0;
            ValueCell result{};
            Flag16 ok = gProgramCall(op, block + ExprRead16(p + 2), count, args, &result);
            // The argument cells are cleared without being freed, which leaves whatever they held
            // to the hook. Freeing them here as well would release it twice.
            std::memset(args, 0, sizeof(ValueCell) * static_cast<std::size_t>(count));
            *top = args;
            // With at least one argument, the cleared cells leave room for the result. Only a call
            // without arguments can find the stack still full.
            if (!ok || !Push(top)) {
                FreeValue(&result);
                return 0;
            }
            **top = result;
            ++*top;
            return 1;
        }
        case kOpConstant:
            *pc = p + 4;
            return PushConstant(top, p[1], block + ExprRead16(p + 2));
        case kOpCallBuiltin: {
            *pc = p + 4;
            // Four bytes: the opcode, a 16-bit function index and the argument count.
            int index = ExprRead16(p + 1);
            int count = p[3];
            if (*top - gStack < count) return 0;
            // The result of a built-in replaces its first argument. Without arguments there is no
            // such cell, so a zeroed one is supplied at *top, and it becomes part of the stack
            // only if the call succeeds.
            if (count == 0) {
                if (!Push(top)) return 0;
                std::memset(*top, 0, sizeof **top);
            } else if (!OwnLiterals(*top - count, *top)) {
                return 0;
            }
            if (!BuiltinCall(index, top)) {
                // This cell lies above top, where the cleanup in EvaluateExpression does not
                // reach, so it has to be freed here.
                if (count == 0) FreeRange(*top, *top + 1);
                return 0;
            }
            if (count == 0) {
                ++*top;
            } else {
                // Keeps the first argument cell, which now holds the result, and drops the others.
                // With three arguments, two cells are freed and top goes down by two.
                FreeRange(*top - count + 1, *top);
                *top -= count - 1;
            }
            return 1;
        }
        default:
            *pc = p + 1;
            // Only opcodes from kKwIntDiv to kKwConcat are plain operators, and kKwIn is left out
            // of that range. Anything else is malformed code and stops the evaluation.
            if (op == kKwIn || op < kKwIntDiv || op > kKwConcat) return 0;
            return ExprApplyOperator(top, op, 0, 0);
    }
}

}  // namespace

// The table is copied, so the caller's structure need not outlive the call. Null restores the
// defaults. Single members may be null: a missing predicate answers false, and a missing isEmpty
// skips the empty test.
void ExprSetSpatialHooks(const ExprSpatialHooks* hooks) {
    gSpatial = hooks ? *hooks : kDefaultSpatial;
}
void ExprSetProgramCallHook(ExprProgramCallHook hook) {
    gProgramCall = hook;
}

int ExprEvalDepth() {
    return gDepth;
}
// Reads the compiler's nesting counter, not the evaluator's depth, so it describes the expression
// being compiled.
Flag16 InSubSelect() {
    return gExprCompile.subSelectDepth > 0 ? 1 : 0;
}

// Tells whether a variable's value may be read, and reports the reason if not. Arrays are always
// refused, the pointer-based types need a non-null ptr, and all other types pass.
Flag16 ValueUsable(const ValueCell* cell) {
    int kw = 0;
    switch (cell->type) {
        case kValPen:
            kw = kKwPen;
            break;
        case kValBrush:
            kw = kKwBrush;
            break;
        case kValObject:
            kw = kKwObject;
            break;
        case kValSymbol:
            kw = kKwSymbol;
            break;
        case kValFont:
            kw = kKwFont;
            break;
        case kValArray:
        case kValArray2:
            ReportError(kSevError, kMsgArrayValue);
            return 0;
        default:
            return 1;
    }
    if (cell->ptr) return 1;
    ReportError(kSevError, kMsgUnusable, KeywordText(kw), nullptr);
    return 0;
}

// Expects operands that are already resolved and comparable. Wrong types, null pointers and empty
// geometries all give 0, the same answer as a relation that does not hold.
Flag16 SpatialOperator(const ValueCell* a, const ValueCell* b, int op) {
    if (a->type != kValObject || b->type != kValObject || !a->ptr || !b->ptr) return 0;
    auto* oa = static_cast<const MapObject*>(a->ptr);
    auto* ob = static_cast<const MapObject*>(b->ptr);
    if (gSpatial.isEmpty && (gSpatial.isEmpty(oa) || gSpatial.isEmpty(ob))) return 0;
    switch (op) {
        case kKwWithin:
            return gSpatial.centroidWithin ? gSpatial.centroidWithin(oa, ob) : 0;
        case kKwContains:
            // The two "contains" operators are the "within" tests with the operands swapped, so a
            // hook only has to supply one direction.
            return gSpatial.centroidWithin ? gSpatial.centroidWithin(ob, oa) : 0;
        case kKwIntersects:
            return gSpatial.intersects ? gSpatial.intersects(oa, ob) : 0;
        case kKwContainsEntire:
            return gSpatial.entirelyWithin ? gSpatial.entirelyWithin(ob, oa) : 0;
        case kKwEntirelyWithin:
            return gSpatial.entirelyWithin ? gSpatial.entirelyWithin(oa, ob) : 0;
        default:
            return 0;
    }
}

// Turns a lazy operand into a real value in the same cell: object references are loaded, and a
// sub-select is replaced by the value from its first row. Other types are left alone.
Flag16 ExprResolveOperand(ValueCell* cell) {
    if (cell->type == kValObjectRef) return ObjectValueFinish(cell);
    if (cell->type == kValSubSelect || cell->type == kValSubSelectCorr) {
        const ExprSubSelectHooks* hooks = ExprGetSubSelectHooks();
        auto* query = static_cast<TableRec*>(cell->ptr);
        int correlated = cell->type == kValSubSelectCorr;
        // The query pointer and the correlated flag are read before this line because the same
        // cell receives the row value.
        std::memset(cell, 0, sizeof *cell);
        if (!hooks->rowValue || !hooks->rowValue(query, 1, correlated, cell)) return 0;
        // The row value may itself be an object reference, so it needs the same finishing step as
        // a direct one.
        if (cell->type == kValObjectRef) return ObjectValueFinish(cell);
    }
    return 1;
}

Flag16 ValueUnaryArith(ValueCell* result, const ValueCell* operand) {
    if (operand->type == kValDecimal || operand->type == kValFloat) {
        // Decimals and floats both come back as kValFloat, while the integer types come back as
        // kValInteger.
        double x = -operand->num;
        SetFloat(result, x);
        return 1;
    }
    if (IsInt(operand->type)) {
        std::int32_t v = IntOf(operand);
        // Negation is done unsigned because negating -2147483648 as a signed value would overflow.
        // Here it wraps and gives -2147483648 again.
        SetInt(result, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)));
        return 1;
    }
    ReportError(kSevError, kMsgBadOperands);
    SetInt(result, 0);
    return 0;
}

// Computes into a local cell and stores it at the end, so the operands are read before the result
// is written. On failure result holds integer 0. The operands are not freed here.
Flag16 ValueBinaryArith(ValueCell* result, int op, const ValueCell* left, const ValueCell* right) {
    int lt = left->type, rt = right->type;
    bool bothInt = IsInt(lt) && IsInt(rt);
    bool bothNum = IsNumber(lt) && IsNumber(rt);
    ValueCell out{};
    switch (op) {
        case kKwPlus:
            if (bothInt) {
                // Integer sums wrap instead of overflowing: 2147483647 + 1 gives -2147483648. They
                // are not promoted to floating point.
                SetInt(&out, static_cast<std::int32_t>(static_cast<std::uint32_t>(IntOf(left)) +
                                                       static_cast<std::uint32_t>(IntOf(right))));
                break;
            }
            if ((lt == kValDate && IsNumber(rt)) || (rt == kValDate && IsNumber(lt))) {
                const ValueCell* date = lt == kValDate ? left : right;
                const ValueCell* days = lt == kValDate ? right : left;
                std::int32_t n = 0;
                if (!ValueToInt(days, &n)) {
                    SetInt(result, 0);
                    return 0;
                }
                out.type = kValDate;
                out.date = date->date;
                // A date whose month is 0 is passed through unchanged, since there is no calendar
                // day to count from.
                if (out.date.month != 0) DateAddDays(n, &out.date);
                break;
            }
            if (bothNum) {
                // The error state is reset before the operation and read by MathOk right after it.
                // Other math in between could be blamed on this operator.
                MathErrBegin();
                double x = DoubleOf(left) + DoubleOf(right);
                if (!MathOk(x, op, result)) return 0;
                SetFloat(&out, x);
                break;
            }
            // Whatever is neither numeric nor a date with a number is joined as text. That
            // includes a date plus a date.
            return Concatenate(result, left, right);
        case kKwMinus:
            if (bothInt) {
                SetInt(&out, static_cast<std::int32_t>(static_cast<std::uint32_t>(IntOf(left)) -
                                                       static_cast<std::uint32_t>(IntOf(right))));
                break;
            }
            if (lt == kValDate && rt == kValDate) {
                // Subtracting two dates gives an integer number of days, while a date minus a
                // number gives a date.
                SetInt(&out, DateDiffDays(left->date, right->date));
                break;
            }
            if (lt == kValDate && IsNumber(rt)) {
                std::int32_t n = 0;
                if (!ValueToInt(right, &n)) {
                    SetInt(result, 0);
                    return 0;
                }
                out.type = kValDate;
                out.date = left->date;
                if (out.date.month != 0) DateSubDays(n, &out.date);
                break;
            }
            if (bothNum) {
                MathErrBegin();
                double x = DoubleOf(left) - DoubleOf(right);
                if (!MathOk(x, op, result)) return 0;
                SetFloat(&out, x);
                break;
            }
            ReportError(kSevError, kMsgBadOperands);
            SetInt(result, 0);
            return 0;
        case kKwConcat:
            return Concatenate(result, left, right);
        case kKwIntDiv:
        case kKwMod: {
            if (!bothNum) {
                ReportError(kSevError, kMsgBadOperands);
                SetInt(result, 0);
                return 0;
            }
            std::int64_t a, b;
            if (bothInt) {
                a = IntOf(left);
                b = IntOf(right);
            } else {
                // Fractions are floored and then limited to the 32-bit range, so 7.9 counts as 7
                // and -7.5 as -8. The negated comparisons also catch NaN, which becomes 2147483647
                // and never reaches the integer cast.
                auto whole = [](double x) -> std::int64_t {
                    double f = std::floor(x);
                    if (!(f <= 2147483647.0)) f = 2147483647.0;
                    if (!(f >= -2147483648.0)) f = -2147483648.0;
                    return static_cast<std::int64_t>(f);
                };
                a = whole(DoubleOf(left));
                b = whole(DoubleOf(right));
            }
            // Tested after flooring, so a divisor such as 0.5 also counts as zero here.
            if (b == 0) {
                ReportError(kSevError, kMsgDivideByZero);
                SetInt(result, 0);
                return 0;
            }
            // 64-bit arithmetic: -2147483648 \ -1 stays defined.
            std::int64_t r = op == kKwIntDiv ? a / b : a % b;
            SetInt(&out, static_cast<std::int32_t>(static_cast<std::uint32_t>(r)));
            break;
        }
        case kKwTimes:
            if (bothInt) {
                // The 64-bit product cannot overflow, and only its low 32 bits are kept: 65536 *
                // 65536 gives 0.
                std::int64_t r = static_cast<std::int64_t>(IntOf(left)) * IntOf(right);
                SetInt(&out, static_cast<std::int32_t>(static_cast<std::uint32_t>(r)));
                break;
            }
            if (bothNum) {
                MathErrBegin();
                double x = DoubleOf(left) * DoubleOf(right);
                if (!MathOk(x, op, result)) return 0;
                SetFloat(&out, x);
                break;
            }
            ReportError(kSevError, kMsgBadOperands);
            SetInt(result, 0);
            return 0;
        case kKwDivide:
        case kKwPower: {
            if (!bothNum) {
                ReportError(kSevError, kMsgBadOperands);
                SetInt(result, 0);
                return 0;
            }
            double a = DoubleOf(left), b = DoubleOf(right);
            // Checked ahead of the math error handling so that the user gets the divide-by-zero
            // message instead of a general one.
            if (op == kKwDivide && b == 0) {
                ReportError(kSevError, kMsgDivideByZero);
                SetInt(result, 0);
                return 0;
            }
            MathErrBegin();
            double x = op == kKwDivide ? a / b : std::pow(a, b);
            if (!MathOk(x, op, result)) return 0;
            SetFloat(&out, x);
            break;
        }
        default:
            ReportError(kSevError, kMsgBadOperands);
            SetInt(result, 0);
            return 0;
    }
    *result = out;
    return 1;
}

// Replaces the operands on top of the stack with one result. Where it returns 0 without moving
// top, the operands are still live and EvaluateExpression frees them.
Flag16 ExprApplyOperator(ValueCell** top, int op, int count, int comparison) {
    ValueCell* t = *top;
    auto need = [&](int n) { return t - gStack >= n; };
    // A sub-select runs a query, which may move the rows that borrowed column
    // texts point into: those are copied before it runs.
    int operands = op == kKwNegate || op == kKwNot     ? 1
                   : op == kKwBetween || op == kKwLike ? 3
                   : op == kKwAny || op == kKwAll      ? (count == 255 ? 1 : count) + 1
                                                       : 2;
    // With too few cells the scan is skipped, because it would start below gStack. The operator's
    // own need() test then rejects the code.
    if (need(operands)) {
        for (ValueCell* c = t - operands; c < t; ++c) {
            if (c->type != kValSubSelect && c->type != kValSubSelectCorr) continue;
            // One sub-select among the operands is enough to copy all borrowed texts of this
            // operator, and a single pass covers the whole range.
            if (!OwnLiterals(t - operands, t)) return 0;
            break;
        }
    }
    switch (op) {
        case kKwNegate:
        case kKwNot: {
            if (!need(1)) return 0;
            ValueCell* a = t - 1;
            if (!ExprResolveOperand(a)) return 0;
            ValueCell r{};
            Flag16 ok;
            if (op == kKwNot) {
                SetLogical(&r, !ValueIsTrue(a));
                ok = 1;
            } else {
                ok = ValueUnaryArith(&r, a);
            }
            // The operand is freed only after r has been computed from it, and before r overwrites
            // the cell.
            FreeValue(a);
            *a = r;
            return ok;
        }
        case kKwBetween: {
            if (!need(3)) return 0;
            ValueCell *v = t - 3, *lo = t - 2, *hi = t - 1;
            if (!ExprResolveOperand(v) || !ExprResolveOperand(lo) || !ExprResolveOperand(hi)) return 0;
            int r1 = -2, r2 = -2;
            if (!CompareValues(v, lo, &r1, 1)) return 0;
            bool result = false;
            // The upper bound is compared only if the value is not below the lower one. Both
            // bounds are inclusive: 5 BETWEEN 5 AND 9 is true.
            if (r1 >= 0) {
                if (!CompareValues(v, hi, &r2, 1)) return 0;
                result = r2 <= 0;
            }
            FreeRange(v, t);
            SetLogical(v, result);
            *top = v + 1;
            return 1;
        }
        case kKwLike: {
            if (!need(3)) return 0;
            ValueCell *v = t - 3, *pat = t - 2, *esc = t - 1;
            ValueCell r{};
            Flag16 ok = LikeMatchEscape(v, pat, esc, &r);
            FreeRange(v, t);
            *v = r;
            // The matcher may leave r without a logical value, for instance on failure. The cell
            // then becomes false, so this operator always leaves a logical.
            if (v->type != kValLogical) SetLogical(v, false);
            *top = v + 1;
            return ok;
        }
        case kKwAny:
        case kKwAll: {
            int cells = count == 255 ? 1 : count;
            if (!need(cells + 1)) return 0;
            // The tested value lies below its list: with three list values it is at t - 4 and the
            // list starts at t - 3.
            ValueCell* tested = t - cells - 1;
            // Only the tested value is resolved here. Resolving a sub-select list would reduce it
            // to its first row, while ExprCompareAnyAll needs to walk them all.
            if (!ExprResolveOperand(tested)) return 0;
            bool result = false;
            if (!ExprCompareAnyAll(op == kKwAny, comparison, count, tested, tested + 1, &result)) return 0;
            FreeRange(tested, t);
            SetLogical(tested, result);
            *top = tested + 1;
            return 1;
        }
        default:
            break;
    }
    if (!need(2)) return 0;
    ValueCell *a = t - 2, *b = t - 1;
    if (op >= kKwWithin && op <= kKwEntirelyWithin) {
        bool r = false;
        if (!SpatialPair(a, b, op, &r)) return 0;
        FreeRange(a, t);
        SetLogical(a, r);
        *top = b;
        return 1;
    }
    if (!ExprResolveOperand(a) || !ExprResolveOperand(b)) return 0;
    ValueCell r{};
    Flag16 ok = 1;
    switch (op) {
        case kKwOr:
        case kKwAnd: {
            // Both sides have already been evaluated by the time the operator runs, so AND and OR
            // do not skip the right operand.
            bool x = ValueIsTrue(a) != 0, y = ValueIsTrue(b) != 0;
            SetLogical(&r, op == kKwAnd ? (x && y) : (x || y));
            break;
        }
        case kKwEq:
        case kKwNe:
        case kKwLe:
        case kKwGe:
        case kKwLt:
        case kKwGt: {
            bool v = false;
            if (!CompareOp(a, b, op, &v)) return 0;
            SetLogical(&r, v);
            break;
        }
        case kKwIntDiv:
        case kKwMod:
        case kKwPlus:
        case kKwMinus:
        case kKwTimes:
        case kKwDivide:
        case kKwPower:
        case kKwConcat:
            ok = ValueBinaryArith(&r, op, a, b);
            break;
        default:
            return 0;
    }
    // Both operands are released before the result takes the lower cell. This also happens when
    // the arithmetic failed, in which case r holds integer 0.
    FreeRange(a, t);
    *a = r;
    *top = b;
    return ok;
}

// Runs a compiled expression and hands its single value to the caller, who must free it. On
// failure result is logical false. In a nested call result must lie outside gStack, because
// restoring the outer stack overwrites the entire array.
Flag16 EvaluateExpression(ExprCode code, ValueCell* result) {
    ValueCell* saved = nullptr;
    MemHandle savedHandle = nullptr;
    // A hook or function called from a running expression may evaluate another one. Restoring the
    // cells to the same addresses keeps the outer call's top pointer valid.
    if (gDepth > 0) {
        if (!AllocHandle(sizeof gStack, &savedHandle, &saved)) {
            SetLogical(result, false);
            return 0;
        }
        std::memcpy(saved, gStack, sizeof gStack);
        // The saved cells now own what they held.
        std::memset(gStack, 0, sizeof gStack);
    }
    ++gDepth;
    ValueCell* top = gStack;
    // Preset for an empty program, which evaluates to true. Otherwise the first push overwrites
    // this cell, and nothing is lost because a logical owns no memory.
    SetLogical(&gStack[0], true);
    Flag16 ok = 1;
    const std::uint8_t* block = ExprBytes(code);
    if (!block) {
        ok = 0;
    } else if (block[0] != kOpEnd) {
        const std::uint8_t* pc = block;
        while (*pc != kOpEnd) {
            if (!ExprStep(block, &pc, &top)) {
                ok = 0;
                break;
            }
            // Pushes stop at the end of the stack and pops at its start.
            ORV_ASSERT(top >= gStack && top <= kStackEnd);
        }
        if (ok && top != gStack + 1) {
            // Malformed code: more or fewer results than one.
            ok = 0;
        }
    } else {
        top = gStack + 1;
    }
    // The result may still borrow text from the code block or a table row, so it is copied before
    // it leaves. If the copy fails, the cleanup below frees the cell.
    if (ok) ok = OwnLiterals(gStack, gStack + 1);
    if (ok) {
        *result = gStack[0];
        // Ownership has moved to result, so the stack's copy is wiped to leave a single owner.
        std::memset(&gStack[0], 0, sizeof gStack[0]);
    } else {
        // Frees whatever the failed step left below top, so an aborted expression does not leak
        // its operands.
        FreeRange(gStack, top > gStack ? top : gStack);
        SetLogical(result, false);
    }
    if (saved) {
        // Must come after the result has been moved out or the cells freed, as it replaces every
        // cell of the nested evaluation.
        std::memcpy(gStack, saved, sizeof gStack);
        FreeHandle(&savedHandle);
    }
    ORV_ASSERT(gDepth > 0);
    --gDepth;
    return ok;
}

Flag16 EvaluateExpressionToText(ExprCode code, char* buffer, std::size_t size, int localise) {
    if (!buffer || size == 0) return 0;
    // Emptied first, so that a caller who ignores the return value still finds a terminated string
    // after a failure.
    buffer[0] = '\0';
    if (!code) return 0;
    ValueCell v{};
    Flag16 ok = EvaluateExpression(code, &v);
    if (ok) ValueToText(&v, buffer, size, -1, localise);
    // Runs on both paths, since a failed evaluation leaves a valid logical false in v.
    FreeValue(&v);
    return ok;
}

Flag16 EvaluateExpressionToTextLocal(ExprCode code, char* buffer, std::size_t size) {
    return EvaluateExpressionToText(code, buffer, size, 1);
}
