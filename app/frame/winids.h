#pragma once
// Windows as the statement language names them: by a 32-bit window id (the
// layer record's serial number). No window-layer header is included here, so
// the language's headers can sit beside this one.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

Flag16 WinIdIsRegistered(std::int32_t id);
// The registered window of an id, null when it names none.
PwlWindow* WinIdWindow(std::int32_t id);
// The window kind of an id, 0 when it names no registered window.
int WinIdKind(std::int32_t id);
// The last window of a kind (kind 0: the last document window); 0 when none.
std::int32_t WinIdLastOfKind(int kind);
// The special windows by their language numbers (1003 the message window,
// 1007 to 1010 the ruler, Info, legend and statistics windows), shown or
// hidden; 0 when there is none.
std::int32_t WinIdSpecial(int number);
// Open Window and Close Window of a special window (SpecialWindowRequest
// with the window of an id, 0 for the kind's own).
Flag16 WinIdSpecialRequest(int kind, std::int32_t id, int value);
std::int32_t WinIdFindByTitle(const char* title, int* kind);
// Enables or greys the Close command of the window of an id.
void WinIdEnableCloseBox(std::int32_t id, int enable);
// Sends the window of an id an event of a kind without data through the
// dispatch, as the window layer sends it (5: its close box was pressed).
void WinIdSendEvent(std::int32_t id, int kind);

// Fills the language's window questions with the registry's answers; the
// uninstall empties them again.
void FrameLanguageHooksInstall();
void FrameLanguageHooksRemove();
