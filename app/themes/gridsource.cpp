// The source range of a grid theme: the points of its table and expression
// through the same point source Create Grid hands the interpolator.
#include "themes/gridsource.h"

#include <cmath>

#include "core/strings.h"
#include "raster/gridcreate.h"
#include "themes/theme.h"
#include "themes/thmgrid.h"

Flag16 ThmGridSourceRange(const ThemeRec* theme, double* minimum, double* maximum) {
    TableRec* table = ThmGetTable(theme);
    MemHandle expr = ThmExprAt(theme, 0);
    if (!table || !expr || !minimum || !maximum) return 0;
    double ignored = 0;
    const bool ignore = ThmHasIgnoreValue(theme) != 0;
    if (ignore) ignored = ThmIgnoreValue(theme);
    double method = 0;
    char name[65] = {};
    for (int i = 0; i < ThmGridParamCount(theme); ++i) {
        double value = 0;
        if (ThmGridParamAt(theme, i, name, sizeof name, &value) && StrEqualNoCase(name, "Aggregation Method"))
            method = value;
    }
    GridPointSource source;
    GridPointSourceInit(&source, table, expr, ignore ? &ignored : nullptr);
    const bool loaded = source.GridPointsLoad(static_cast<int>(std::trunc(method))) != 0;
    if (loaded) {
        *minimum = source.minimum;
        *maximum = source.maximum;
    }
    source.Release();
    return loaded ? 1 : 0;
}
