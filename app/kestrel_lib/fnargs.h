#pragma once
// Argument reading and result placement shared by the built-in handlers.
// Every reader reports message 305 (function name, argument number) when the
// argument cannot be read, and returns 0.
#include "core/dates.h"
#include "core/types.h"
#include "kestrel/value.h"
#include "kestrel_lib/builtins.h"

struct FnCall {
    ValueCell* top;
    const BuiltinFunctionRec* row;
    int argc;

    FnCall(ValueCell** topp, const BuiltinFunctionRec* r) : top(*topp), row(r), argc(BuiltinArgCount(r)) {}
    ValueCell* Arg(int k) const { return BuiltinArg(top, argc, k); }
    // The cell that receives the result: argument 1, or the free top cell.
    ValueCell* Result() const { return argc > 0 ? Arg(1) : top; }
    int Id() const { return BuiltinFunctionId(row); }
    const char* Name() const { return row->name; }
};

// Reports 305 / 644 for argument k (k 0: no argument number).
Flag16 FnBadArg(const FnCall& call, int k);
Flag16 FnOutOfRange(const FnCall& call, int k);
// "Not available yet" for a function whose subsystem is missing.
Flag16 FnNotAvailable(const FnCall& call);

Flag16 FnArgDouble(const FnCall& call, int k, double* x);
Flag16 FnArgInt(const FnCall& call, int k, std::int32_t* n);
Flag16 FnArgSmallInt(const FnCall& call, int k, std::int16_t* n);
Flag16 FnArgDate(const FnCall& call, int k, DateRec* date);
// The text of a string-family argument (borrowed from the cell).
Flag16 FnArgText(const FnCall& call, int k, const char** text);
// Makes argument k an owned type-1 string that may be changed in place and
// gives its text (null text cells and non-texts report 305).
Flag16 FnArgOwnText(const FnCall& call, int k, char** text);

// Result setters: free what the cell held, then store the value. The text
// setter copies the text first, so it may point into the cell itself.
Flag16 FnSetDouble(ValueCell* cell, double x);
Flag16 FnSetInt(ValueCell* cell, std::int32_t n);
Flag16 FnSetSmallInt(ValueCell* cell, std::int16_t n);
Flag16 FnSetLogical(ValueCell* cell, bool b);
Flag16 FnSetDate(ValueCell* cell, const DateRec& date);
Flag16 FnSetText(ValueCell* cell, const char* text);
// Moves a built cell into the result cell (the source is left empty).
void FnSetCell(ValueCell* cell, ValueCell* built);

// Runs a math computation's error check: 634 with the text of string <code>
// and the function name when the pending code is nonzero.
Flag16 FnMathCheck(const FnCall& call, double x);
