#pragma once
// What the theme dialogs show of a theme's values: the smallest and largest
// bound of its classes, and the rounding list, a choice of round-to steps in
// powers of ten around the spread of the values, the theme's own step chosen.
#include "core/types.h"

struct ThemeRec;
struct ValueCell;
struct PwlWindow;

// The smallest (largest) of both bounds of entries 1 .. n, as a value of the
// type of entry 1's first bound; 0 without classes.
Flag16 ThmEntryValueMin(const ThemeRec* theme, ValueCell* out);
Flag16 ThmEntryValueMax(const ThemeRec* theme, ValueCell* out);

// The steps the rounding list offers for values from `low` to `high`: none
// for dates; from 10 (a millionth of the default step for decimal and float
// values) up to a hundred default steps, each ten times the one before.
int ThmRoundingSteps(const ValueCell* low, const ValueCell* high, double* steps, int max);
// Fills the combo `id` of the dialog: item 0 "no rounding", then the steps;
// the item of the theme's own step is chosen (item 0 when none is).
void DlgFillRoundingList(PwlWindow* dialog, int id, const ThemeRec* theme);
