#pragma once
// The Select statement: select list, From tables, Where, Group By, Order By,
// Into and Noselect, evaluated into a query table that is registered as an
// open table.
#include "core/types.h"

Flag16 SelectStatement();
