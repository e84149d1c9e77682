#pragma once
// Windows as the statement language names them: by a 32-bit window id (the
// layer record's serial number). No window-layer type appears here, so the
// language's headers can sit beside this one.
#include <cstdint>

#include "core/types.h"

Flag16 WinIdIsRegistered(std::int32_t id);
// The window kind of an id, 0 when it names no registered window.
int WinIdKind(std::int32_t id);
// The last window of a kind (kind 0: the last document window); 0 when none.
std::int32_t WinIdLastOfKind(int kind);
// The special windows by their language numbers (1003 the message window); 0 when closed.
std::int32_t WinIdSpecial(int number);
std::int32_t WinIdFindByTitle(const char* title, int* kind);

// Fills the language's window questions with the registry's answers; the
// uninstall empties them again.
void FrameLanguageHooksInstall();
void FrameLanguageHooksRemove();
