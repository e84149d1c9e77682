#pragma once
// The interpreter's start-up: it fills the hook tables of the layers below it
// (core, coordinate systems, tables, function library) with its own services.
// Its own hook table reaches the layers above it (see core/layer.h for the pattern).
#include "core/types.h"

struct TableRec;

void KestrelStart();

struct KestrelHooks {
    // UserBreakCheck: whether the user pressed Esc since the last check. Empty: never.
    Flag16 (*userBreak)();
    // The rows of a table become the selection. Empty: nothing is selected.
    void (*selectTable)(TableRec* table);
    // The selection is emptied. Empty: nothing to do.
    void (*clearSelection)();
};

// Copies the table; null empties every hook.
void KestrelSetHooks(const KestrelHooks* hooks);
Flag16 KestrelUserBreak();
void KestrelSelectTable(TableRec* table);
void KestrelClearSelection();
