#pragma once
// Create Grid: a grid interpolated from the points of a table by a plug-in,
// written by the grid engine and opened as a grid table.
#include "core/types.h"

// The rest of the statement after "create" with "grid" current.
Flag16 CreateGridStatement();
