#pragma once
// Commit Table <alias> [Interactive] and Rollback Table <alias>: the pending
// edits of a table are written into its files or thrown away.
#include "core/types.h"

Flag16 CommitStatement();
Flag16 RollbackStatement();
