#pragma once
// Seams inside the frame that only tests replace; they exist only with
// ORV_TEST_HOOKS. The program never sets them: each stands for a plain call.
#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

// The loaded programs as the dispatcher sees them (the program run time's own:
// FrameAppsAnyLoaded, FrameAppsCommandsRegistered, FrameProgramToolEvent,
// FrameAppsFrontWindow of frame/appruntime.h).
struct FrameAppHooks {
    Flag16 (*anyLoaded)();
    Flag16 (*commandsRegistered)();
    // 1 when a program handled the event (a custom tool, a command above 31999).
    Flag16 (*toolEvent)(PwlWindow* window, PwlEvent* event);
    void (*frontWindow)(PwlWindow* window);
};

#if ORV_TEST_HOOKS
// Fakes the loaded programs; null gives the program run time's back.
void FrameSetAppHooks(const FrameAppHooks* hooks);
#endif
