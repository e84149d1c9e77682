#pragma once
// The values a grid theme's grid is to be made of, before the grid exists.
#include "core/types.h"

struct ThemeRec;

// The least and greatest value of the theme's points once aggregated into
// cells as the interpolator's "Aggregation Method" says (points at one place
// form one cell), the theme's ignored value left out. 0 when the theme has no
// table or expression, or the table gives no point.
Flag16 ThmGridSourceRange(const ThemeRec* theme, double* minimum, double* maximum);
