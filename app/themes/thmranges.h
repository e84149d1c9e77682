#pragma once
// Preparing a theme for display: its values read from the table, its range
// bounds computed by one of the range methods, its chart or symbol reference
// value chosen and its individual values listed.
#include <cstdint>

#include "core/types.h"
#include "themes/theme.h"

// A date gives its day number, any other cell its number.
Flag16 ValueToDoubleOrDate(const ValueCell* cell, double* x);
// A date type turns x into the date of that day number (x = 0 clears the
// cell); a number type makes a float.
Flag16 MakeValueFromDouble(double x, int type, ValueCell* cell);
// Rounded down (or up) to a multiple of step; below one step (and not the
// step itself) it becomes exactly 0. Step 0 leaves x.
double RoundToStepDirected(double x, double step, int up);
// x rounded to `digits` significant digits, down or up.
double RoundToDigits(double x, int digits, int down);
double ThmDefaultRoundStep(const ValueCell* low, const ValueCell* high);

Flag16 ThmPrepare(ThemeRec* theme);
Flag16 ThmValueRange(const ThemeRec* theme, int kind, double* minimum, double* maximum);
// n = settings->n ranges of the expression over the table into 2 n cells (low, high, ...).
Flag16 ThmComputeRanges(ThemeSettings* settings, TableRec* table, int method, ValueCell* cells,
                        MemHandle expression, MemHandle secondary);
Flag16 ThmRecomputeRanges(ThemeRec* theme);
Flag16 ThmBuildValueEntries(ThemeRec* theme);
void ThmCheckApply(ThemeRec* theme);

// Create Ranges: the bounds into a float array of the running program.
Flag16 CreateRangesStmt();

// The largest number of ranges the methods compute.
constexpr std::int32_t kThmMaxComputedRanges = 16;
