// Expression code back to statement text, its result type and width, and the
// small inspectors of code blocks.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/strings.h"
#include "core/utils.h"
#include "kestrel/expr.h"
#include "kestrel/lexer.h"
#include "kestrel_lib/builtins.h"
#include "res/msgids.h"
#include "tables/opentables.h"

namespace {

// Depth of the operand stack. PushItem reports an error for the 101st pending operand instead of
// writing past the array.
constexpr int kMaxItems = 100;
constexpr int kTextArea = 2200;
// Longest text that the area or a Joiner will hold. Both arrays are kTextArea + 1 bytes, so the
// closing zero, at index 2196 at the latest, always has room.
constexpr int kJoinLimit = 2196;
// Width given to string values whose length is not worked out from the code: variables, names,
// sub-selects and calls that return a string.
constexpr int kUnknownWidth = 100;
constexpr int kWidthCap = 255;

// One operand on the evaluation stack. Strength tells how tightly the outermost operator of its
// text binds; constants, variables and calls get 99, above every operator, so they are never put
// in parentheses. Width is used only when the type is in the string family.
struct TextItem {
    int type;
    int strength;
    int width;
    int offset;  // of its text in the area
    int length;
};

// Working state of one pass over postfix code. The items form a stack and their texts lie in the
// area in the same order, so the text area shrinks and grows together with the stack. It is
// allocated on the heap by ExpressionToText because it holds several thousand bytes.
struct TextWalk {
    TextItem items[kMaxItems];
    int count = 0;
    char area[kTextArea + 1];
    int used = 0;
    bool full = false;  // the text area is used up: types only from here on
    bool wantText = false;
};

bool IsNum(int t) {
    return t == kValDecimal || t == kValInteger || t == kValSmallInt || t == kValFloat;
}
bool IsStr(int t) {
    return ValueIsStringFamily(t);
}
bool IsObj(int t) {
    return t == kValObjectRef || t == kValObject;
}
// Type 0: a function typed by its arguments (ObjectInfo, ColumnInfo and the
// like), whose value's type is known only when it runs.
bool Unknown(int t) {
    return t == 0;
}
// An unknown type passes the check, since a mismatch can only be seen when the function has run.
bool Comparable(int a, int b) {
    return Unknown(a) || Unknown(b) || CompareValueTypes(a, b);
}

int CapWidth(int w) {
    return w > kWidthCap ? kWidthCap : (w < 0 ? 0 : w);
}

// Non-string operands take the display width of their type, so that a number joined to a string
// still adds room for its digits.
int ItemWidth(const TextItem& item) {
    if (IsStr(item.type)) return item.width;
    return ValueTypeDisplayWidth(item.type);
}

// Reports the type error and returns 0, so that a caller can fail with a single return statement.
// It also serves for a stack with too few or too many items.
Flag16 Fail906() {
    ReportError(kSevError, kMsgNotComparable);
    return 0;
}

// Pushes an operand with its text placed at the end of the used area. A null text is allowed and
// gives an item of length 0. Returns 0 only when the stack is full; running out of text room is
// not a failure.
Flag16 PushItem(TextWalk& w, int type, int width, const char* text) {
    if (w.count >= kMaxItems) {
        ReportError(kSevError, kMsgTooComplex);
        return 0;
    }
    TextItem& it = w.items[w.count++];
    it.type = type;
    it.strength = 99;
    it.width = CapWidth(width);
    it.offset = w.used;
    it.length = 0;
    if (w.wantText && !w.full && text) {
        int n = static_cast<int>(std::strlen(text));
        // With 2190 characters used, a text of 6 still fits, but one of 7 would make 2197 and sets
        // full. The item then stays with length 0, while types and widths go on being worked out.
        if (w.used + n > kJoinLimit) {
            w.full = true;
        } else {
            std::memcpy(w.area + w.used, text, static_cast<std::size_t>(n));
            it.length = n;
            w.used += n;
            w.area[w.used] = '\0';
        }
    }
    return 1;
}

// Builds joined text in `out` from operands; bounded to kJoinLimit.
struct Joiner {
    char buf[kTextArea + 1];
    int n = 0;
    bool cut = false;
    void Add(const char* s, int len) {
        // Once one piece has been refused, later ones are refused too, even if they would fit, so
        // the text never has a hole in the middle. Collapse turns cut into full for the whole
        // walk.
        if (cut) return;
        if (n + len > kJoinLimit) {
            cut = true;
            return;
        }
        std::memcpy(buf + n, s, static_cast<std::size_t>(len));
        n += len;
        buf[n] = '\0';
    }
    void Add(const char* s) { Add(s, static_cast<int>(std::strlen(s))); }
};

void AddOperand(Joiner& j, const TextWalk& w, const TextItem& it, bool parens) {
    if (parens) j.Add("(");
    j.Add(w.area + it.offset, it.length);
    if (parens) j.Add(")");
}

// Replaces `count` items at the top by one result item with `text`.
void Collapse(TextWalk& w, int count, int type, int strength, int width, Joiner* text) {
    int first = w.count - count;
    TextItem& it = w.items[first];
    int offset = it.offset;
    it.type = type;
    it.strength = strength;
    it.width = CapWidth(width);
    it.length = 0;
    w.count = first + 1;
    w.used = offset;
    if (w.wantText && !w.full && text) {
        if (text->cut || offset + text->n > kJoinLimit) {
            w.full = true;
        } else {
            std::memcpy(w.area + offset, text->buf, static_cast<std::size_t>(text->n));
            it.length = text->n;
            w.used = offset + text->n;
        }
    }
    w.area[w.used] = '\0';
}

const char* OpWord(int op) {
    return KeywordText(op);
}
// Operators spelled with letters need blanks around them, or they would run together with their
// operands; sign operators are written without blanks.
bool IsWordOp(int op) {
    return ChrIsAlpha(static_cast<unsigned char>(OpWord(op)[0])) != 0;
}

// Higher numbers bind tighter. The default of 6 covers the multiplying operators and also the
// object operators such as kKwWithin and kKwContains.
int StrengthOf(int op) {
    switch (op) {
        case kKwOr:
            return 1;
        case kKwAnd:
            return 2;
        case kKwNot:
            return 3;
        case kKwEq:
        case kKwNe:
        case kKwLe:
        case kKwGe:
        case kKwLt:
        case kKwGt:
        case kKwBetween:
        case kKwLike:
        case kKwAny:
        case kKwAll:
            return 4;
        case kKwPlus:
        case kKwMinus:
        case kKwConcat:
            return 5;
        case kKwNegate:
            return 7;
        default:
            return 6;
    }
}

// Writes a resource pattern with ^0 and ^1 filled by left and right.
void AddPattern(Joiner& j, const char* pattern, const char* left, int ll, const char* right, int rl) {
    // The operands come as pointer and length, and MessageFill is given zero-terminated strings,
    // so both are copied first.
    const std::string l(left, static_cast<std::size_t>(ll)), r(right, static_cast<std::size_t>(rl));
    const std::string text = MessageFill(pattern, {l.c_str(), r.c_str()});
    j.Add(text.data(), static_cast<int>(text.size()));
}

// Replaces the top two items by one, the right operand being on top. The caller has already
// checked that both are there and that their types suit the operator.
void JoinBinary(TextWalk& w, int op, int type, int width) {
    TextItem& l = w.items[w.count - 2];
    TextItem& r = w.items[w.count - 1];
    int s = StrengthOf(op);
    Joiner j;
    if (w.wantText && !w.full) {
        if (op == kKwContainsEntire || op == kKwEntirelyWithin) {
            Joiner a, b;
            AddOperand(a, w, l, l.strength < s);
            AddOperand(b, w, r, r.strength <= s);
            AddPattern(j, LoadResString(op == kKwContainsEntire ? kMsgContainsEntire : kMsgEntirelyWithin),
                       a.buf, a.n, b.buf, b.n);
        } else {
            // A left operand of equal strength stays bare and a right one gets parentheses, which
            // keeps the grouping of the code. With minus at strength 5, (a-b)-c is written a-b-c,
            // but a-(b-c) keeps its parentheses because 5 <= 5.
            AddOperand(j, w, l, l.strength < s);
            bool word = IsWordOp(op);
            if (word) j.Add(" ");
            j.Add(OpWord(op));
            if (word) j.Add(" ");
            AddOperand(j, w, r, r.strength <= s);
        }
    }
    Collapse(w, 2, type, s, width, &j);
}

// Checks the operand types of one operator and replaces its operands by the result. count and
// comparison matter only for kKwAny and kKwAll. Returns 0 after reporting an error, in which case
// the stack is left as it was.
Flag16 ApplyOp(TextWalk& w, int op, int count, int comparison) {
    auto need = [&](int n) {
        if (w.count < n) {
            ReportError(kSevError, kMsgNotComparable);
            return false;
        }
        return true;
    };
    switch (op) {
        case kKwNot:
        case kKwNegate: {
            if (!need(1)) return 0;
            TextItem& a = w.items[w.count - 1];
            int type = kValLogical;
            if (op == kKwNegate) {
                if (!IsNum(a.type) && !Unknown(a.type)) return Fail906();
                // A negated value keeps its operand's type, including 0 for unknown, while
                // arithmetic between two numbers gives kValFloat.
                type = a.type;
            }
            int s = StrengthOf(op);
            Joiner j;
            if (w.wantText && !w.full) {
                j.Add(OpWord(op == kKwNegate ? kKwMinus : op));
                if (op == kKwNot) j.Add(" ");
                // At strength 3, not puts parentheses around and (2) and or (1) but leaves a
                // comparison (4) bare.
                AddOperand(j, w, a, a.strength < s);
            }
            Collapse(w, 1, type, s, 0, &j);
            return 1;
        }
        case kKwBetween:
        case kKwLike: {
            if (!need(3)) return 0;
            // The operands were pushed in reading order: the tested value, then the lower bound or
            // pattern, then the upper bound or escape.
            TextItem &v = w.items[w.count - 3], &b = w.items[w.count - 2], &c = w.items[w.count - 1];
            if (op == kKwBetween) {
                if (!Comparable(v.type, b.type) || !Comparable(v.type, c.type)) return Fail906();
            } else {
                for (int t : {v.type, b.type, c.type})
                    if (!IsStr(t) && !Unknown(t)) return Fail906();
            }
            int s = StrengthOf(op);
            Joiner j;
            if (w.wantText && !w.full) {
                AddOperand(j, w, v, v.strength < s);
                j.Add(" ");
                j.Add(OpWord(op));
                j.Add(" ");
                // An operand holding and has strength 2, below 4, so it gets parentheses and its
                // and cannot be taken for the one that separates the bounds.
                AddOperand(j, w, b, b.strength < s);
                // A like whose escape is the empty string is written without it.
                bool noEscape =
                    op == kKwLike && c.length == 2 && std::memcmp(w.area + c.offset, "\"\"", 2) == 0;
                if (!noEscape) {
                    j.Add(" ");
                    j.Add(OpWord(op == kKwBetween ? kKwAnd : kKwEscape));
                    j.Add(" ");
                    AddOperand(j, w, c, c.strength < s);
                }
            }
            Collapse(w, 3, kValLogical, s, 0, &j);
            return 1;
        }
        case kKwAny:
        case kKwAll: {
            // A count of 255 stands for a list that takes a single stack item; other counts are
            // the number of items themselves. The tested value lies below the list, so a list of 3
            // needs 4 items on the stack.
            int cells = count == 255 ? 1 : count;
            if (!need(cells + 1)) return 0;
            int first = w.count - cells - 1;
            TextItem& v = w.items[first];
            // This range test depends on the object operators having neighbouring keyword numbers,
            // with kKwWithin first and kKwEntirelyWithin last.
            bool spatial = comparison >= kKwWithin && comparison <= kKwEntirelyWithin;
            for (int i = 1; i <= cells; ++i) {
                const TextItem& c = w.items[first + i];
                bool ok = spatial ? (IsObj(v.type) && IsObj(c.type))
                                  : (CompareValueTypes(v.type, c.type) || (IsObj(v.type) && IsObj(c.type)));
                if (c.type == 0 || v.type == 0) ok = true;  // types unknown until run time
                if (!ok) return Fail906();
            }
            Joiner j;
            if (w.wantText && !w.full) {
                AddOperand(j, w, v, v.strength < 4);
                j.Add(" ");
                // The two entire forms are shown with the plain words here; JoinBinary writes them
                // through a resource pattern that takes exactly two operands, which does not suit
                // a list.
                j.Add(OpWord(comparison == kKwContainsEntire   ? kKwContains
                             : comparison == kKwEntirelyWithin ? kKwWithin
                                                               : comparison));
                j.Add(" ");
                j.Add(OpWord(op));
                j.Add("(");
                for (int i = 1; i <= cells; ++i) {
                    if (i > 1) j.Add(", ");
                    const TextItem& c = w.items[first + i];
                    if (j.n + c.length > kJoinLimit) break;
                    // The commas already separate the cells, so none of them needs parentheses
                    // whatever its strength.
                    AddOperand(j, w, c, false);
                }
                j.Add(")");
            }
            Collapse(w, cells + 1, kValLogical, 4, 0, &j);
            return 1;
        }
        default:
            break;
    }
    if (!need(2)) return 0;
    TextItem &l = w.items[w.count - 2], &r = w.items[w.count - 1];
    int lt = l.type, rt = r.type;
    switch (op) {
        case kKwIntDiv:
        case kKwMod:
        case kKwTimes:
        case kKwDivide:
        case kKwPower:
            if ((!IsNum(lt) && !Unknown(lt)) || (!IsNum(rt) && !Unknown(rt))) return Fail906();
            JoinBinary(w, op, kValFloat, 0);
            return 1;
        // Plus has no type error. If either side is unknown the result is unknown, a date and a
        // number in either order give a date, two numbers give a float, and every other pair is
        // joined as strings. Strings of width 200 and 100 would give 300, which Collapse caps at
        // 255.
        case kKwPlus:
            if (Unknown(lt) || Unknown(rt))
                JoinBinary(w, op, 0, 0);
            else if ((lt == kValDate && IsNum(rt)) || (rt == kValDate && IsNum(lt)))
                JoinBinary(w, op, kValDate, 0);
            else if (IsNum(lt) && IsNum(rt))
                JoinBinary(w, op, kValFloat, 0);
            else
                JoinBinary(w, op, kValString, ItemWidth(l) + ItemWidth(r));
            return 1;
        // Unlike plus, the order matters for dates: date minus number is a date and date minus
        // date is an integer, but number minus date is refused, as are strings.
        case kKwMinus:
            if (Unknown(lt) || Unknown(rt))
                JoinBinary(w, op, 0, 0);
            else if (lt == kValDate && IsNum(rt))
                JoinBinary(w, op, kValDate, 0);
            else if (lt == kValDate && rt == kValDate)
                JoinBinary(w, op, kValInteger, 0);
            else if (IsNum(lt) && IsNum(rt))
                JoinBinary(w, op, kValFloat, 0);
            else
                return Fail906();
            return 1;
        case kKwConcat:
            JoinBinary(w, op, kValString, ItemWidth(l) + ItemWidth(r));
            return 1;
        case kKwAnd:
        case kKwOr:
            JoinBinary(w, op, kValLogical, 0);
            return 1;
        case kKwEq:
        case kKwNe:
        case kKwLe:
        case kKwGe:
        case kKwLt:
        case kKwGt:
            if (!Comparable(lt, rt)) return Fail906();
            JoinBinary(w, op, kValLogical, 0);
            return 1;
        case kKwWithin:
        case kKwContains:
        case kKwIntersects:
        case kKwContainsEntire:
        case kKwEntirelyWithin:
            if ((!IsObj(lt) && !Unknown(lt)) || (!IsObj(rt) && !Unknown(rt))) return Fail906();
            JoinBinary(w, op, kValLogical, 0);
            return 1;
        default:
            return Fail906();
    }
}

// Replaces the count arguments on top of the stack by the call's result. Only built-in functions
// are named and typed here; other calls are shown as _fcn_ with type 0, and ExpressionToText sets
// their type afterwards from the descriptor in the code block, which is not passed in here.
Flag16 ApplyCall(TextWalk& w, int op, int index, int count) {
    if (w.count < count) return Fail906();
    int type = 0;
    const char* name = "_fcn_";
    if (op == kOpCallBuiltin) {
        const BuiltinFunctionRec* row = BuiltinAt(index);
        if (row) {
            name = row->name;
            type = BuiltinResultType(row);
        }
    }
    Joiner j;
    if (w.wantText && !w.full) {
        j.Add(name);
        j.Add("(");
        for (int i = w.count - count; i < w.count; ++i) {
            if (i > w.count - count) j.Add(", ");
            AddOperand(j, w, w.items[i], false);
        }
        j.Add(")");
    }
    if (count == 0) {
        // A call without arguments adds an item.
        if (!PushItem(w, type, 0, nullptr)) return 0;
        Collapse(w, 1, type, 99, IsStr(type) ? kUnknownWidth : 0, &j);
        return 1;
    }
    Collapse(w, count, type, 99, IsStr(type) ? kUnknownWidth : 0, &j);
    return 1;
}

}  // namespace

// Decodes one operation at *pp, skipping filler before it, and moves *pp behind it. Either output
// may be null. What type and operand carry depends on the operation, so callers must look at the
// returned code before using them.
int ExprNextOp(const std::uint8_t** pp, int* type, int* operand) {
    const std::uint8_t* p = *pp;
    while (*p == kOpFiller) ++p;
    int op = *p;
    if (type) *type = 0;
    if (operand) *operand = 0;
    switch (op) {
        case kOpEnd:
            *pp = p;
            // *pp stays on the end mark, so another call gives the end again. Callers compare the
            // result with kOpEnd, which works only while that code is 0.
            return 0;
        case kKwAny:
        case kKwAll:
            // Here type carries the length of the list and operand the comparison operator.
            if (type) *type = p[1];
            if (operand) *operand = p[2];
            *pp = p + 3;
            return op;
        case kOpVarProgram1:
        case kOpVarInteractive:
        case kOpVarProgram2:
        case kOpVarProgram3: {
            auto* cells = static_cast<const ValueCell*>(ExprReadPtr(p + 2 + kExprPtrSize));
            int index = ExprRead16(p + 2 + 2 * kExprPtrSize);
            // The type is read from the variable's cell at this moment, so the same code can give
            // another type once the variable holds another kind of value. Without a cell array the
            // type stays 0, unknown.
            if (type && cells) *type = cells[index].type;
            *pp = p + kExprVarOpSize;
            return op;
        }
        case kOpConstant:
            if (type) *type = p[1];
            // The operand is the payload's distance from the start of the block, not from this
            // operation, so callers need the block's address to reach it.
            if (operand) *operand = ExprRead16(p + 2);
            *pp = p + 4;
            return op;
        case kOpCallLibrary:
        case kOpCallProgram:
        case kOpCallBuiltin:
            if (operand) *operand = op == kOpCallBuiltin ? ExprRead16(p + 1) : ExprRead16(p + 2);
            if (type) *type = p[3];
            *pp = p + 4;
            return op;
        default:
            *pp = p + 1;
            return op;
    }
}

// Runs the postfix code once over a stack of types and texts. type, width and buffer may each be
// null, and without a buffer no text is built. The outputs are cleared first, so after a failure
// they read 0 and empty. A null code returns 0 without a message.
Flag16 ExpressionToText(ExprCode code, int* type, int* width, char* buffer, std::size_t size) {
    if (type) *type = 0;
    if (width) *width = 0;
    if (buffer && size) buffer[0] = '\0';
    if (!code) return 0;
    auto* walk = new (std::nothrow) TextWalk;
    if (!walk) return 0;
    TextWalk& w = *walk;
    w.wantText = buffer != nullptr;
    w.area[0] = '\0';
    const std::uint8_t* block = ExprBytes(code);
    const std::uint8_t* p = block;
    Flag16 ok = 1;
    for (;;) {
        int t = 0, operand = 0;
        const std::uint8_t* at = p;
        int op = ExprNextOp(&p, &t, &operand);
        if (op == kOpEnd) break;
        if (op == kOpConstant) {
            const std::uint8_t* payload = block + operand;
            char text[kTextArea + 1];
            text[0] = '\0';
            int itemType = t, itemWidth = 0;
            switch (t) {
                case kConstNumber: {
                    double x;
                    // Copied bytewise because a payload may start at any offset in the block and
                    // need not be aligned for a double.
                    std::memcpy(&x, payload, sizeof x);
                    FormatNumber(x, text, 21);
                    itemType = kValDecimal;
                    break;
                }
                case kConstString: {
                    const char* s = reinterpret_cast<const char*>(payload);
                    StrQuoteDouble(text, s, sizeof text);
                    itemType = kValStringLit;
                    // The width counts the bare string, not the quoted text: a string of 3
                    // characters has width 3 although its text also has the quotes.
                    itemWidth = static_cast<int>(std::strlen(s));
                    break;
                }
                case kConstName:
                    StrCopyBounded(text, reinterpret_cast<const char*>(payload), sizeof text);
                    itemType = kValNameLit;
                    itemWidth = kUnknownWidth;
                    break;
                case kConstObjectColumn:
                    std::strcpy(text, "Object");
                    // The payload starts with a table pointer; without a table the type is left
                    // unknown, so type checks let the operand pass.
                    itemType = ExprReadPtr(payload) ? kValObjectRef : 0;
                    break;
                case kConstColumn:
                case kConstDerived:
                case kConstThird: {
                    auto* base = static_cast<BaseTableRec*>(ExprReadPtr(payload));
                    // A column payload is a table pointer followed by one byte with the number, so
                    // numbers run from 0 to 255.
                    int number = payload[kExprPtrSize];
                    int ct = 0, cw = 0, kind = 0;
                    const char* name = t == kConstColumn    ? BaseColumnName(base, number, &ct, &cw)
                                       : t == kConstDerived ? BaseDerivedName(base, number, &ct, &cw, &kind)
                                                            : BaseThirdName(base, number, &ct, &cw);
                    StrCopyBounded(text, name ? name : "", sizeof text);
                    itemType = ct;
                    itemWidth = IsStr(ct) ? cw : 0;
                    break;
                }
                case kConstSubSelect:
                case kConstSubSelectCorr: {
                    StrCopyBounded(text, LoadResString(kMsgWordSubSelect), sizeof text);
                    const ExprSubSelectHooks* hooks = ExprGetSubSelectHooks();
                    auto* q = static_cast<TableRec*>(ExprReadPtr(payload));
                    // The type comes from a hook that may not be set; then it is 0 and the
                    // sub-select passes the type checks as unknown.
                    itemType = hooks->firstColumnType ? hooks->firstColumnType(q) : 0;
                    itemWidth = kUnknownWidth;
                    break;
                }
                case kConstRowId:
                    std::strcpy(text, "RowID");
                    itemType = kValInteger;
                    break;
                default:
                    itemType = 0;
                    break;
            }
            if (!PushItem(w, itemType, itemWidth, text)) {
                ok = 0;
                break;
            }
            continue;
        }
        if (op == kOpVarProgram1 || op == kOpVarInteractive || op == kOpVarProgram2 || op == kOpVarProgram3) {
            if (!PushItem(w, t, kUnknownWidth, "_var_")) {
                ok = 0;
                break;
            }
            continue;
        }
        if (op == kOpCallBuiltin || op == kOpCallLibrary || op == kOpCallProgram) {
            int count = t;
            if (op != kOpCallBuiltin) {
                // Result type from the call's descriptor.
                count = at[3];
            }
            if (!ApplyCall(w, op, operand, count)) {
                ok = 0;
                break;
            }
            if (op != kOpCallBuiltin) {
                const std::uint8_t* desc = block + operand;
                // Descriptor: application record, 4 bytes of procedure or
                // declaration numbers, then the result type.
                int resultAt = kExprPtrSize + 4;
                w.items[w.count - 1].type = desc[resultAt];
            }
            continue;
        }
        int count = 0, comparison = 0;
        if (op == kKwAny || op == kKwAll) {
            count = t;
            comparison = operand;
        }
        if (!ApplyOp(w, op, count, comparison)) {
            ok = 0;
            break;
        }
    }
    // Complete code leaves exactly one item. An empty block leaves none and so fails here as well,
    // with the error reported.
    if (ok && w.count != 1) ok = Fail906();
    if (ok) {
        const TextItem& it = w.items[0];
        // Literal and name types serve only inside the walk; callers see the whole string family
        // as kValString.
        int rt = IsStr(it.type) ? kValString : it.type;
        if (type) *type = rt;
        if (width) *width = IsStr(it.type) ? it.width : ValueTypeDisplayWidth(rt);
        if (buffer && size) {
            std::size_t n = static_cast<std::size_t>(it.length);
            if (!w.full && n < size) {
                std::memcpy(buffer, w.area + it.offset, n);
                buffer[n] = '\0';
            } else if (size < 4) {
                StrCopyBounded(buffer, "...", size);
            } else {
                // Room is kept for three dots and the closing zero: a buffer of 10 gets 6
                // characters of a longer text and then "...". If the area ran full, the final item
                // has length 0 and the buffer holds only the dots.
                std::size_t keep = size - 4;
                if (keep > n) keep = n;
                std::memcpy(buffer, w.area + it.offset, keep);
                std::memcpy(buffer + keep, "...", 4);
            }
        }
    }
    delete walk;
    return ok;
}

namespace {
// Calls f for each constant in code order with a writable pointer into the block, the constant's
// type and its payload, until f returns false or the end is reached. A null block gives no calls.
template <class F>
void ForEachConstant(ExprCode code, F f) {
    std::uint8_t* block = ExprBytes(code);
    if (!block) return;
    const std::uint8_t* p = block;
    for (;;) {
        int t = 0, off = 0;
        const std::uint8_t* at = p;
        int op = ExprNextOp(&p, &t, &off);
        if (op == kOpEnd) return;
        if (op == kOpConstant && !f(const_cast<std::uint8_t*>(at), t, block + off)) return;
    }
}

// Matches only code that is one constant of the wanted type directly followed by the end mark;
// even filler in front makes it fail. The outputs may be null and are untouched when there is no
// match.
Flag16 SingleConstant(ExprCode code, int wantType, BaseTableRec** table, int* number) {
    const std::uint8_t* p = ExprBytes(code);
    if (!p || p[0] != kOpConstant || p[1] != wantType || p[4] != kOpEnd) return 0;
    const std::uint8_t* payload = p + ExprRead16(p + 2);
    if (table) *table = static_cast<BaseTableRec*>(ExprReadPtr(payload));
    if (number) *number = payload[kExprPtrSize];
    return 1;
}

// With exact set the reference must be the whole expression; otherwise it may stand anywhere in
// it.
Flag16 FindRef(ExprCode code, int wantType, BaseTableRec** table, int* entry, int exact) {
    if (exact) return SingleConstant(code, wantType, table, entry);
    Flag16 found = 0;
    ForEachConstant(code, [&](std::uint8_t*, int t, const std::uint8_t* payload) {
        if (t == wantType) {
            if (table) *table = static_cast<BaseTableRec*>(ExprReadPtr(payload));
            if (entry) *entry = payload[kExprPtrSize];
            found = 1;
        }
        // The walk goes on after a match, so if several references of this type occur, the outputs
        // hold the last one.
        return true;
    });
    return found;
}
}  // namespace

Flag16 ExprIsColumnRef(ExprCode code, BaseTableRec** table, int* column) {
    return SingleConstant(code, kConstColumn, table, column);
}

Flag16 ExprFirstColumnRef(ExprCode code, BaseTableRec** table, int* entry, int exact) {
    return FindRef(code, kConstDerived, table, entry, exact);
}

Flag16 ExprFirstRef36(ExprCode code, BaseTableRec** table, int* entry, int exact) {
    return FindRef(code, kConstThird, table, entry, exact);
}

// Only constants of type kConstDerived are looked at; the kind comes from the table's own record
// through BaseDerivedName, not from the code.
Flag16 ExprUsesObjectColumn(ExprCode code) {
    Flag16 uses = 0;
    ForEachConstant(code, [&](std::uint8_t*, int t, const std::uint8_t* payload) {
        if (t != kConstDerived) return true;
        int kind = 0, type = 0, width = 0;
        BaseDerivedName(static_cast<BaseTableRec*>(ExprReadPtr(payload)), payload[kExprPtrSize], &type,
                        &width, &kind);
        if (kind == 2) {
            uses = 1;
            return false;
        }
        return true;
    });
    return uses;
}

// offset is the place of a sub-select's payload in the block. Returns 1 if the sub-select's query
// reads a base table that this expression also takes a column from. Without the readsBase hook or
// a query it returns 0 and changes nothing.
Flag16 ExprMarkCorrelated(ExprCode code, int offset, TableRec* query) {
    std::uint8_t* block = ExprBytes(code);
    if (!block) return 0;
    const ExprSubSelectHooks* hooks = ExprGetSubSelectHooks();
    // The payload starts with the query pointer, so the caller may leave the query out.
    if (!query) query = static_cast<TableRec*>(ExprReadPtr(block + offset));
    if (!hooks->readsBase || !query) return 0;
    Flag16 correlated = 0;
    ForEachConstant(code, [&](std::uint8_t*, int t, const std::uint8_t* payload) {
        if (t == kConstObjectColumn || t == kConstDerived || t == kConstColumn) {
            if (hooks->readsBase(query, static_cast<BaseTableRec*>(ExprReadPtr(payload)))) {
                correlated = 1;
                return false;
            }
        }
        return true;
    });
    if (!correlated) return 0;
    ForEachConstant(code, [&](std::uint8_t* op, int t, const std::uint8_t* payload) {
        // The block can hold several sub-selects, so the one meant is recognised by the address of
        // its payload and not by its type alone.
        if (t == kConstSubSelect && payload == block + offset) {
            op[1] = kConstSubSelectCorr;
            return false;
        }
        return true;
    });
    return 1;
}

// A null code and a block with nothing but filler before the end mark both count as empty.
Flag16 ExprIsEmpty(ExprCode code) {
    const std::uint8_t* p = ExprBytes(code);
    if (!p) return 1;
    while (*p == kOpFiller) ++p;
    return *p == kOpEnd ? 1 : 0;
}

Flag16 ExprMakeColumnRef(ExprCode* code, BaseTableRec* table, int column) {
    return StoredExprDerivedColumn(table, column, code);
}

// Compares the table by address and looks only at kConstColumn, so derived and object columns of
// the same table do not count. The stored number is one byte, so a column above 255 is never
// found.
Flag16 ExprRefersToColumn(ExprCode code, BaseTableRec* table, int column) {
    Flag16 found = 0;
    ForEachConstant(code, [&](std::uint8_t*, int t, const std::uint8_t* payload) {
        if (t == kConstColumn && ExprReadPtr(payload) == table && payload[kExprPtrSize] == column) {
            found = 1;
            return false;
        }
        return true;
    });
    return found;
}

Flag16 ExprRefersToTable(ExprCode code, BaseTableRec* table) {
    Flag16 found = 0;
    ForEachConstant(code, [&](std::uint8_t*, int t, const std::uint8_t* payload) {
        if (t == kConstColumn && ExprReadPtr(payload) == table) {
            found = 1;
            return false;
        }
        return true;
    });
    return found;
}

// Returns 1 as soon as a variable or a program or library call is met. Built-in calls do not
// count, and neither do constants, columns included. A null code gives 0.
Flag16 ExprReadsSession(ExprCode code) {
    for (const std::uint8_t* p = ExprBytes(code); p;) {
        if (*p == kOpFiller) {
            ++p;
            continue;
        }
        int type = 0, operand = 0;
        const int op = ExprNextOp(&p, &type, &operand);
        if (op == kOpEnd) break;
        if (op == kOpVarProgram1 || op == kOpVarInteractive || op == kOpVarProgram2 || op == kOpVarProgram3 ||
            op == kOpCallProgram || op == kOpCallLibrary)
            return 1;
    }
    return 0;
}

Flag16 ExprCodeEqual(ExprCode a, ExprCode b) {
    return StoredExprEqual(a, b);
}
