#pragma once
// The function library's calls up to the interpreter (see core/layer.h for
// the pattern). The interpreter fills the table at start-up.
#include "core/types.h"

struct ValueCell;

struct KestrelLibHooks {
    // GetCommandInfo: the value of a CommandInfo slot of the last statement.
    // Empty: no slot has a value (0).
    Flag16 (*commandInfo)(ValueCell* cell, int slot);
};

// Copies the table; null empties every hook.
void KestrelLibSetHooks(const KestrelLibHooks* hooks);
Flag16 KestrelLibCommandInfo(ValueCell* cell, int slot);
