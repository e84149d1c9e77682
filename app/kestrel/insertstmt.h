#pragma once
// The Insert and Update statements: column assignments compiled against the
// target table and handed to the table engine's row passes.
#include "core/types.h"

Flag16 InsertStatement();
Flag16 UpdateStatement();
Flag16 UpdateWindowStatement();
