#pragma once
// Interactive variables: the variables that Dim declares at run time from
// statement text (the statement window, workspaces). Compiled programs carry
// their own variables.
#include "core/types.h"
#include "values/value.h"

constexpr int kVarNameMax = 42;

int InteractiveVarCount();
// The index of a variable by name (without regard to case), or -1.
int InteractiveVarFind(const char* name);
// The cell array (valid until the next Dim or Undim) and one name.
ValueCell* InteractiveVarCells();
const char* InteractiveVarName(int index);
// Drops every interactive variable (tests, shut-down).
void InteractiveVarsClear();

Flag16 DimStatement();
Flag16 UndimStatement();
Flag16 AssignStatement(int index);
// The rest of an assignment to the variable, from its value's expression on.
Flag16 AssignStatementValue(int index);
Flag16 ReDimStatement();
