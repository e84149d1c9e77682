#pragma once
// Table > Geocode: the choice of the search table and its indexed column,
// the table to geocode and its address and result columns, then the
// automatic run over its rows.
#include "core/types.h"

Flag16 GeocodeCommand();
