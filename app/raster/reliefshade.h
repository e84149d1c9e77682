#pragma once
// Relief Shade: the hillshade of a grid table from a light direction,
// stored in the grid file by the grid engine.
#include "core/types.h"

// The statement, with "relief" the current token.
Flag16 ReliefShadeStatement();
