#pragma once
// What the drawing layer's busy sections call above themselves: the frame
// shell, while it shows windows. Every slot stands in the list below the
// table; an empty one has the quiet behaviour written there.
#include "core/hookcheck.h"

struct BusyServices {
    // Enables (1) or disables (0) the frame window.
    void (*enableFrame)(int enable);
    // The asynchronous key test (0 Escape, else Ctrl+Break).
    int (*keyPressed)(int which);
    // The number of open modal dialogs.
    int (*modalDialogs)();
};

inline constexpr HookSlot kBusyServicesSlots[] = {
    ORV_HOOK_WINDOWS(BusyServices, enableFrame, "frame", "no frame window to enable"),
    ORV_HOOK_WINDOWS(BusyServices, keyPressed, "frame", "no key is pressed"),
    ORV_HOOK_WINDOWS(BusyServices, modalDialogs, "frame", "no dialog is open"),
};

// Copies the table; null empties every slot.
void BusySetServices(const BusyServices* services);
