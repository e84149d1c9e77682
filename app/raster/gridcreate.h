#pragma once
// Create Grid: a grid interpolated from the points of a table by a plug-in,
// written by the grid engine and opened as a grid table.
#include "core/types.h"

class InterpolatorPlugin;

// The rest of the statement after "create" with "grid" current.
Flag16 CreateGridStatement();

// An interpolator plug-in of the program's library folder, found by name
// without regard to case (its library stays loaded); null when none is.
// The caller releases it.
InterpolatorPlugin* InterpolatorFind(const char* name);
