#pragma once
// Table > Create Points: the table, its x and y columns and their factors,
// then the run that gives the rows their points.
#include "core/types.h"

Flag16 CreatePointsCommand();
