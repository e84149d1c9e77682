#pragma once
// The native message hook: the layer hands every native message of its
// windows here before its own processing; the hook does what the portable
// event model cannot say (timers, Esc as a cancel event) and answers whether
// the message was handled.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

int32_t FrameMessageHook(intptr_t native, intptr_t message, intptr_t wparam, intptr_t lparam,
                         intptr_t result);
// Asks for word when the pointer leaves the window's client area; the tools'
// marks over it are then taken away (once per request).
void TrackMouseLeave(PwlWindow* window);
// The time of the message being handled, in hundredths of a second.
uint32_t FrameMessageTime();
// Whether an Esc press waits to be seen; reading it clears it.
Flag16 FrameTakeEscape();
