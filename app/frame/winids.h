#pragma once
// What the statement language asks of windows that only the frame can do:
// show or hide a special window, find a window by its shown title, and send
// a window an event through the dispatch. The registry's own answers (ids,
// kinds, the last of a kind) are winkinds/registry.h's. No window-layer header
// is included here, so the language's headers can sit beside this one.
#include <cstdint>

#include "core/types.h"
#include "winkinds/registry.h"

struct PwlWindow;

// Open Window and Close Window of a special window (SpecialWindowRequest
// with the window of an id, 0 for the kind's own).
Flag16 WinIdSpecialRequest(int kind, std::int32_t id, int value);
std::int32_t WinIdFindByTitle(const char* title, int* kind);
// Sends the window of an id an event of a kind without data through the
// dispatch, as the window layer sends it (5: its close box was pressed).
void WinIdSendEvent(std::int32_t id, int kind);

// Fills the language's window requests (the event sent through the
// dispatch, the window found by title) with the frame's answers; the
// uninstall empties them again.
void FrameLanguageHooksInstall();
void FrameLanguageHooksRemove();
