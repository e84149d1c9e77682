#pragma once
// The function library's calls up to the interpreter (see core/layer.h for
// the pattern). The interpreter fills the table at start-up.
#include "core/hookcheck.h"
#include "core/types.h"

struct ValueCell;

struct KestrelLibHooks {
    // GetCommandInfo: the value of a CommandInfo slot of the last statement.
    // Empty: no slot has a value (0).
    Flag16 (*commandInfo)(ValueCell* cell, int slot);
    // ReadControlValue: the value of a control of the shown script dialog
    // (-1: the control being handled); 0 after reporting. Empty: no dialog is
    // ever shown (the function reports that).
    Flag16 (*readControlValue)(int id, ValueCell* cell);
    // TriggerControl: the id of the control being handled; 0 after reporting
    // when no dialog is shown. Empty: as no dialog.
    Flag16 (*triggerControl)(std::int16_t* id);
    // SystemInfo 12 and 13: whether a digitizer tablet is active, and whether
    // digitizer mode is on. Empty: no tablet (0).
    Flag16 (*digitizerInfo)(int attribute);
};

inline constexpr HookSlot kKestrelLibHookSlots[] = {
    ORV_HOOK_FILLED(KestrelLibHooks, commandInfo, "kestrel"),
    ORV_HOOK_FILLED(KestrelLibHooks, readControlValue, "kestrel"),
    ORV_HOOK_FILLED(KestrelLibHooks, triggerControl, "kestrel"),
    ORV_HOOK_FILLED(KestrelLibHooks, digitizerInfo, "maptools"),
};

// Copies the table; null empties every hook.
void KestrelLibSetHooks(const KestrelLibHooks* hooks);
Flag16 KestrelLibCommandInfo(ValueCell* cell, int slot);
const KestrelLibHooks* KestrelLibGetHooks();
