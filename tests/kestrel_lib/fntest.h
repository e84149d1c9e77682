#pragma once
// Calling built-in functions the way the evaluator does, for the tests.
#include <string>
#include <vector>

#include "values/value.h"

// Argument cells (each owns what it holds until the call takes it).
ValueCell N(double x);          // float
ValueCell I(int n);             // integer
ValueCell S(int n);             // small integer
ValueCell T(const char* text);  // string
ValueCell L(bool b);            // logical
ValueCell D(int year, int month, int day);

struct FnOutcome {
    bool ok = false;
    ValueCell result{};  // owned; freed by the destructor
    std::string error;   // "305:2" style: first queued message and its second text
    int errorId = 0;
    std::string errorText1;
    FnOutcome() = default;
    FnOutcome(const FnOutcome&) = delete;
    FnOutcome& operator=(const FnOutcome&) = delete;
    FnOutcome(FnOutcome&& o) noexcept;
    ~FnOutcome();
    // The result as plain text ("" when the call failed).
    std::string Text() const;
};

// Looks `name` up (syntax version `version`) and calls it with the arguments,
// leftmost first, under the evaluator's contract; checks that the stack is
// left as the contract says.
FnOutcome CallFn(const char* name, std::vector<ValueCell> args, int version = 9999);
// The plain text of a cell (numbers with automatic precision).
std::string CellText(const ValueCell& cell);
