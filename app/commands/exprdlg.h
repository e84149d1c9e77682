#pragma once
// The expression dialog: one Kestrel expression typed or built from the
// lists of columns, operators and functions, checked against up to ten
// tables and the result type the caller expects.
#include <string>

#include "core/types.h"

struct PwlWindow;
struct TableRec;

// Expected result: 6 logical, 8 numeric, anything else any type.
enum : int { kExprExpectLogical = 6, kExprExpectNumeric = 8 };

struct ExpressionDialogRec {
    Flag16 result = 0;
    char* text = nullptr;               // the initial expression in, the result out
    TableRec* const* tables = nullptr;  // a null entry stands for the selection
    int tableCount = 0;
    int expected = 0;
    int size = 0;
};

// Compiles the text quietly and binds it against the tables (the first ten);
// reports 409, 494 or 495 and gives 0 when it is not acceptable.
Flag16 ExpressionCheckText(const char* text, TableRec* const* tables, int count, int expected);
// The argument text a chosen function name is completed with ("" when none
// is needed); 1 when it is completed.
Flag16 FunctionArgTemplate(std::string* text);
// The check on an edit control: the text selected and focused when it fails.
Flag16 DlgCheckExpression(PwlWindow* dialog, int id, const ExpressionDialogRec* record);
// Runs the dialog; 1 when the user confirmed (text then holds the expression).
Flag16 DlgRun3570(char* text, int size, TableRec* const* tables, int count, int expected);
