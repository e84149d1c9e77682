// Argument reading and result placement shared by the built-in handlers.
#include "kestrel_lib/fnargs.h"

#include <cstring>

#include "core/errors.h"
#include "core/messages.h"
#include "core/strings.h"
#include "res/msgids.h"

// Stands between the built-in handlers and the value cells: it reads arguments into C++ types,
// reports what can't be read, and stores results. The number and date readers first test whether a
// cell is readable and then convert it. The text readers hand out pointers into the cell, which
// last only until that cell is freed or replaced. Setters free the old content of the result cell,
// so arguments must be read before one is called. The report functions return 0, which lets a
// handler return their result directly as its own failure.
Flag16 FnBadArg(const FnCall& call, int k) {
    ReportError(kSevError, kMsgBadArgument, call.Name(), k > 0 ? BuiltinArgText(k) : nullptr);
    return 0;
}

Flag16 FnOutOfRange(const FnCall& call, int k) {
    ReportError(kSevError, kMsgArgOutOfRange, call.Name(), k > 0 ? BuiltinArgText(k) : nullptr);
    return 0;
}

Flag16 FnNotAvailable(const FnCall& call) {
    ReportError(kSevError, kMsgNotAvailable, call.Name());
    return 0;
}

namespace {

// The text of a string-family cell without its leading blanks; false for other cells.
bool LeadTrimmedText(const ValueCell* cell, char* text, std::size_t size) {
    if (!ValueIsStringFamily(cell->type)) return false;
    const char* t = ValueText(cell);
    if (!t) return false;
    while (*t == ' ' || *t == '\t') ++t;
    // The callers pass 512-byte buffers, so a longer text is judged by what fits.
    StrCopyBounded(text, t, size);
    return true;
}

// Whether the value layer can read the cell as a number. Checked first so
// that a bad argument is reported once, as 305 of the function.
bool NumberReadable(const ValueCell* cell) {
    switch (cell->type) {
        case kValNone:
        case kValDecimal:
        case kValFloat:
        case kValInteger:
        case kValSmallInt:
        case kValLogical:
        case kValDate:
            return true;
        default:
            break;
    }
    char text[512];
    if (!LeadTrimmedText(cell, text, sizeof text)) return false;
    double x = 0;
    // The parsed number is thrown away. Only whether parsing succeeded matters, as the reader
    // converts the cell itself afterwards.
    return ValueParseDouble(text, &x, 0) != nullptr;
}

// Differs from NumberReadable in that a logical value is refused.
bool DateReadable(const ValueCell* cell) {
    switch (cell->type) {
        case kValNone:
        case kValDate:
        case kValDecimal:
        case kValFloat:
        case kValInteger:
        case kValSmallInt:
            return true;
        default:
            break;
    }
    char text[512];
    if (!LeadTrimmedText(cell, text, sizeof text)) return false;
    std::size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = 0;
    // A blank text passes this test, and what it means is left to ValueToDate.
    if (!text[0]) return true;
    DateRec d{};
    // A parse that leaves the month or the day at 0 is refused, so a partial date does not count.
    return DateParse(text, &d) && d.month != 0 && d.day != 0;
}

}  // namespace

Flag16 FnArgDouble(const FnCall& call, int k, double* x) {
    // The order matters: the conversion runs only on cells that passed the test, and a failure of
    // either ends in the same single report.
    if (!NumberReadable(call.Arg(k)) || !ValueToDouble(call.Arg(k), x)) return FnBadArg(call, k);
    return 1;
}

Flag16 FnArgInt(const FnCall& call, int k, std::int32_t* n) {
    if (!NumberReadable(call.Arg(k)) || !ValueToInt(call.Arg(k), n)) return FnBadArg(call, k);
    return 1;
}

Flag16 FnArgSmallInt(const FnCall& call, int k, std::int16_t* n) {
    // A value that ValueToSmallInt refuses is reported as a bad argument, so callers never see a
    // failed conversion as a number.
    if (!NumberReadable(call.Arg(k)) || !ValueToSmallInt(call.Arg(k), n)) return FnBadArg(call, k);
    return 1;
}

Flag16 FnArgDate(const FnCall& call, int k, DateRec* date) {
    if (!DateReadable(call.Arg(k)) || !ValueToDate(call.Arg(k), date)) return FnBadArg(call, k);
    return 1;
}

Flag16 FnArgText(const FnCall& call, int k, const char** text) {
    const ValueCell* cell = call.Arg(k);
    const char* t = nullptr;
    // The type is tested first, so numbers and dates are refused here and not turned into text.
    if (!ValueIsStringFamily(cell->type) || !ValueStringPtr(cell, &t) || !t) return FnBadArg(call, k);
    *text = t;
    return 1;
}

Flag16 FnArgOwnText(const FnCall& call, int k, char** text) {
    ValueCell* cell = call.Arg(k);
    const char* t = nullptr;
    if (!FnArgText(call, k, &t)) return 0;
    // An owned string, marked by -1 in extra, is handed out without a copy.
    if (cell->type == kValString && cell->extra == -1) {
        *text = static_cast<char*>(cell->ptr);
        return 1;
    }
    // Borrowed texts (literals, record fields) must not be changed in place.
    if (!FnSetText(cell, t)) return 0;
    *text = static_cast<char*>(cell->ptr);
    return 1;
}

// Moves by plain copy. Clearing the source leaves one owner for the memory, so freeing both cells
// later does not free it twice. The two cells must be different ones.
void FnSetCell(ValueCell* cell, ValueCell* built) {
    FreeValue(cell);
    *cell = *built;
    std::memset(built, 0, sizeof *built);
}

Flag16 FnSetDouble(ValueCell* cell, double x) {
    // The number came by value, so freeing first can't harm it. If MakeValue then fails, the old
    // content is already gone.
    FreeValue(cell);
    return MakeValue(cell, kValFloat, x);
}

Flag16 FnSetInt(ValueCell* cell, std::int32_t n) {
    FreeValue(cell);
    return MakeValue(cell, kValInteger, static_cast<int>(n));
}

Flag16 FnSetSmallInt(ValueCell* cell, std::int16_t n) {
    FreeValue(cell);
    return MakeValue(cell, kValSmallInt, static_cast<int>(n));
}

Flag16 FnSetLogical(ValueCell* cell, bool b) {
    FreeValue(cell);
    return MakeValue(cell, kValLogical, b ? 1 : 0);
}

// The date comes by reference and is read after the cell is freed, so it must not lie inside that
// cell's own data.
Flag16 FnSetDate(ValueCell* cell, const DateRec& date) {
    FreeValue(cell);
    return MakeValue(cell, kValDate, &date);
}

Flag16 FnSetText(ValueCell* cell, const char* text) {
    ValueCell built{};
    // Building comes before freeing, so on failure the cell keeps its old content. A null text is
    // stored as the empty one.
    if (!MakeValue(&built, kValString, text ? text : "")) return 0;
    FnSetCell(cell, &built);
    return 1;
}

Flag16 FnMathCheck(const FnCall& call, double x) {
    // Code 0 lets the result stand. Otherwise the code doubles as the number of the string that
    // describes the error.
    MessageId code = MathErrEnd(x);
    if (code == 0) return 1;
    char what[256];
    std::strncpy(what, LoadResString(code), sizeof what - 1);
    // strncpy writes no closing zero when the source fills the space, so it is set here.
    what[sizeof what - 1] = 0;
    ReportError(kSevError, kMsgMathError, what, call.Name());
    return 0;
}
