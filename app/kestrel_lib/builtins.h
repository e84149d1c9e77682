#pragma once
// The built-in function table of Kestrel and the contract its handlers keep.
//
// Calling contract: the arguments are pushed leftmost first on the evaluator's
// value stack. A handler gets the address of the stack-top pointer (the top
// points at the first free cell) and its own row. With n >= 1 arguments it
// leaves its result in the first argument's cell; the evaluator then pops and
// frees the other n - 1 cells. With no argument it writes its result into the
// free cell at the top and the evaluator pushes it. It returns 1 on success; on
// failure it has reported through ReportError (severity 4) and returns 0.
#include "core/types.h"

struct ValueCell;
struct BuiltinFunctionRec;

using BuiltinHandler = Flag16 (*)(ValueCell** top, const BuiltinFunctionRec* row);

struct BuiltinFunctionRec {
    const char* name;  // as the language spells it; a trailing '$' gives text
    BuiltinHandler handler;
    std::uint32_t code;  // result type << 24 | argument count << 16 | function id
};

constexpr int kBuiltinCount = 198;

// Result type 0: the handler chooses the type at run time (the Info functions).
inline int BuiltinResultType(const BuiltinFunctionRec* row) {
    return static_cast<int>(row->code >> 24);
}
inline int BuiltinArgCount(const BuiltinFunctionRec* row) {
    return static_cast<int>((row->code >> 16) & 0xFF);
}
inline int BuiltinFunctionId(const BuiltinFunctionRec* row) {
    return static_cast<int>(row->code & 0xFFFF);
}

// The whole table (kBuiltinCount rows, no terminator).
const BuiltinFunctionRec* BuiltinTable();
// Row `index`, or null outside 0..kBuiltinCount-1.
const BuiltinFunctionRec* BuiltinAt(int index);

// The index of a function name, compared without regard to case; -1 when the
// name is no built-in. Below syntax version 200 the old names (ArcCos, ArcSin,
// Length, Lower, Proper, Upper, Area, Perimeter) are renamed first.
int BuiltinLookup(const char* name, int syntaxVersion);
// The new name of an old (pre-200) function name, or `name` itself.
const char* BuiltinRenameOld(const char* name);

// Calls the handler of row `index` under the contract above (the evaluator's
// entry; it pops nothing itself).
Flag16 BuiltinCall(int index, ValueCell** top);

// A layer above the library installs the handler of the rows named `name`
// (every row of that name; null restores the row's own); 0 when no row has it.
// The owner installs at its start and restores at its stop.
Flag16 BuiltinInstall(const char* name, BuiltinHandler handler);

// Argument k (1-based) of a call with n arguments.
ValueCell* BuiltinArg(ValueCell* top, int n, int k);

// "0" .. "6": argument numbers as message arguments.
const char* BuiltinArgText(int argNumber);

// Message used by a row whose subsystem is not built yet.
