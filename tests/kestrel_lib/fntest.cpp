/*
 * Builds argument cells and calls built-in functions by name on a small value stack, as an
 * evaluator would. CallFn takes over the cells it is given, lays them on the stack, runs the
 * function and moves the first cell into an FnOutcome, which frees it later. The error queue is
 * shared state: it is cleared before the call, read after it and cleared again, so a caller finds
 * a failure in the outcome and not in the queue.
 */
#include "tests/kestrel_lib/fntest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/errors.h"
#include "kestrel_lib/builtins.h"

ValueCell N(double x) {
    ValueCell c{};
    MakeValue(&c, kValFloat, x);
    return c;
}
ValueCell I(int n) {
    ValueCell c{};
    MakeValue(&c, kValInteger, n);
    return c;
}
ValueCell S(int n) {
    ValueCell c{};
    MakeValue(&c, kValSmallInt, n);
    return c;
}
ValueCell T(const char* text) {
    ValueCell c{};
    MakeValue(&c, kValString, text);
    return c;
}
ValueCell L(bool b) {
    ValueCell c{};
    MakeValue(&c, kValLogical, b ? 1 : 0);
    return c;
}
ValueCell D(int year, int month, int day) {
    DateRec d{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
              static_cast<std::uint8_t>(day)};
    ValueCell c{};
    MakeValue(&c, kValDate, &d);
    return c;
}

FnOutcome::FnOutcome(FnOutcome&& o) noexcept
    : ok(o.ok),
      result(o.result),
      error(std::move(o.error)),
      errorId(o.errorId),
      errorText1(std::move(o.errorText1)) {
    // The cell was copied bit by bit, so the source is zeroed; otherwise both destructors would
    // free the same data.
    std::memset(&o.result, 0, sizeof o.result);
}

FnOutcome::~FnOutcome() {
    FreeValue(&result);
}

std::string CellText(const ValueCell& cell) {
    char buf[4096];
    buf[0] = 0;
    ValueToPlainText(&cell, buf, sizeof buf, -1);
    return buf;
}

std::string FnOutcome::Text() const {
    return ok ? CellText(result) : std::string();
}

FnOutcome CallFn(const char* name, std::vector<ValueCell> args, int version) {
    FnOutcome out;
    ErrClear();
    int index = BuiltinLookup(name, version);
    EXPECT_GE(index, 0) << name;
    if (index < 0) {
        // The call owns the arguments even when the name is unknown, so they are released here.
        for (ValueCell& c : args) FreeValue(&c);
        return out;
    }
    const BuiltinFunctionRec* row = BuiltinAt(index);
    int n = static_cast<int>(args.size());
    EXPECT_EQ(BuiltinArgCount(row), n) << name;
    ValueCell stack[12];
    std::memset(stack, 0, sizeof stack);
    // Ownership passes to the stack; the vector's cells are not freed again.
    for (int i = 0; i < n && i < 10; ++i) stack[i] = args[i];
    ValueCell* top = stack + n;
    out.ok = BuiltinCall(index, &top) != 0;
    EXPECT_EQ(top, stack + n) << name << ": a handler must not move the stack top";
    // The evaluator's side: the result is in the first cell; the rest are popped.
    out.result = stack[0];
    // Starts at 1 because cell 0 has moved to the outcome. With no arguments the result is still
    // in cell 0 and nothing is popped.
    for (int i = 1; i < n; ++i) FreeValue(&stack[i]);
    if (!out.ok) {
        // After a failure cell 0 may still hold the first argument, so it is freed and zeroed
        // before the destructor sees it.
        FreeValue(&out.result);
        std::memset(&out.result, 0, sizeof out.result);
    }
    ErrEntryView e{};
    if (ErrSlotsClaimed() > 0 && ErrGetEntry(0, &e)) {
        out.errorId = e.messageId;
        out.errorText1 = e.text1 ? e.text1 : "";
        out.error = std::to_string(e.messageId) + ":" + (e.text2 ? e.text2 : "");
    }
    ErrClear();
    return out;
}
