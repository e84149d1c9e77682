#pragma once
// The Alter Table statement: a new structure for an open base table.
#include "core/types.h"

// "Alter Table <name> ( [Drop <col> [, ...]] [Add <col> <type> [, ...]]
// [Rename <old> <new> [, ...]] [Modify <col> <type> [, ...]] [Order <col>
// [, ...]] ) [Interactive]"; entered on "Table". Drops and renames name the
// old columns, Modify the renamed ones; added columns come last unless Order
// places them; Order lists columns first in its order, the rest follow.
Flag16 AlterTableStmt();
