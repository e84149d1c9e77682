#pragma once
// The window registry's core: every registered window with its id (the
// number the statement language names it by), its kind and its kind's own
// record, in the order the windows were registered; the front window, the
// last document window and the last window of each kind; the special windows
// by their language numbers. The frame registers the windows it makes (its
// WindowRec, frame/winreg.h, extends the entry with what only the frame keeps)
// and the interpreter asks here directly. Nothing here looks inside a window.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

struct WinEntry {
    PwlWindow* window = nullptr;
    // The window layer's serial number of the window: its language id.
    std::int32_t id = 0;
    std::int32_t kind = 0;
    void* kindData = nullptr;
    // Whether the window's Close command is enabled (Close Window enables it first).
    std::int16_t closeBox = 1;
};

// Enters an entry at the end of the order (the entry stays the caller's), and
// takes it out again (the message window is special window 1003 from its
// entry on); a window that leaves is no longer the front window nor
// the last of its kind.
void WinEntryAdd(WinEntry* entry);
void WinEntryRemove(WinEntry* entry);
// The front window, the last document window, the last of each kind and the
// window made over the front one forget the window (it is going).
void WinEntryForget(PwlWindow* window);
// The entry of a window, of an id; null when it names none.
WinEntry* WinEntryOf(PwlWindow* window);
WinEntry* WinEntryOfId(std::int32_t id);
// The entries in registration order (null past the end).
int WinEntryCount();
WinEntry* WinEntryAt(int index);
// Forgets every entry (their owner frees them) and every window it kept.
void WinEntriesClear();

// A window came to the front or was registered: a document-like window
// becomes the front window (and, of the document kinds, the last document
// window) and the last of its kind; the floating Info, legend, statistics,
// and ruler windows become the last of their kind. 1 when the front
// window changed.
Flag16 WinEntryNoteFront(PwlWindow* window, int kind);
// No window is in front any more.
void WinEntryNoFront();

PwlWindow* GetFrontWindow();
PwlWindow* GetLastDocumentWindow();
// The most recent window of a kind (null above 28).
PwlWindow* WinLastOfKind(int kind);
// A window a statement made over the front one without taking the front (a
// theme legend window): WindowID(0) names it while that front window stays
// in front, so that the statements after Create Legend reach the legend.
void WinSetMadeOverFront(PwlWindow* window);
PwlWindow* WinMadeOverFront();

Flag16 WinIsRegistered(PwlWindow* window);
Flag16 WinKindExists(int kind);
Flag16 AnyDocumentWindow();
// Enables or greys a window's Close command, and whether it is enabled (1
// for a window the registry does not know).
void WinEnableCloseBox(PwlWindow* window, int enable);
Flag16 WinCloseBoxState(PwlWindow* window);

// ---- Windows as the statement language names them ----
Flag16 WinIdIsRegistered(std::int32_t id);
// The registered window of an id, null when it names none.
PwlWindow* WinIdWindow(std::int32_t id);
// The id of a registered window, 0 for any other.
std::int32_t WinIdOf(PwlWindow* window);
// The window kind of an id (the frame's own record answers as the frame), 0
// when it names no registered window.
int WinIdKind(std::int32_t id);
// The last window of a kind (kind 0: the last document window); 0 when none.
std::int32_t WinIdLastOfKind(int kind);
// The special windows by their language numbers (1003 the message window,
// 1007 to 1010 the ruler, Info, legend and statistics windows), shown or
// hidden; 0 when there is none.
std::int32_t WinIdSpecial(int number);
// Enables or greys the Close command of the window of an id.
void WinIdEnableCloseBox(std::int32_t id, int enable);
