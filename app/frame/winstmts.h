#pragma once
// Statements of windows, the status bar and the session that the frame
// carries out: Set Window; Show and Hide of the tool windows; StatusBar;
// Set Application Window and Set Next Document; Beep, PrintWin, Set
// ProgressBars, Randomize, the Set units statements, the DDE statements,
// Stop, Continue, Reproject and the debugging statement. Installed into the
// interpreter by WinStmtsInstall, with and without windows.
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;

// Installs (1) or restores (0) the statements' handlers.
void WinStmtsInstall(int on);

// The Set Window settings a window kind keeps in its own record, passed to
// the kind's table (WinKindOps::windowOption, value 1 on, 0 off).
enum FrameWindowOption : int {
    kWinOptScrollBars = 1,
    kWinOptAutoscroll = 2,
    kWinOptSmartPan = 3,
    kWinOptSnapMode = 4,      // the owner ends a pending tool action first
    kWinOptTitleDefault = 5,  // the title of the window's kind, from its contents
    kWinOptReadOnly = 6,      // 1 read-only, 0 editable again
};

// The snap mode and snap threshold (pixels) of a map or layout window, which
// its tools read. mode -1 keeps the mode; pixels -1 drops the window's own
// threshold, so that the preference (section 4) holds again.
void MapLayoutSetSnapThreshold(PwlWindow* window, int mode, int pixels);
// The window's own threshold, else the preference.
std::int16_t MapLayoutGetSnapThreshold(PwlWindow* window);
Flag16 MapLayoutHasSnapThreshold(PwlWindow* window);
Flag16 MapLayoutSnapMode(PwlWindow* window);

// The style-picker word: 1 after Reload Symbols, until a style picker has
// read the new symbols and set it back.
std::int16_t GetStylePickerWord();
void SetStylePickerWord(std::int16_t value);

// Whether a StatusBar Hide statement hid the status bar (cleared by Show).
Flag16 StatusBarHiddenByStatement();

// The window a script names by a native window number: a registered window
// (or the frame) whose id, or whose native handle's low 32 bits, equal it;
// null for anything else. The number is never used as an address.
PwlWindow* WinFromNativeNumber(std::int32_t number);
// The native window number of a window as scripts see it (0 for none).
std::int32_t WinNativeNumber(PwlWindow* window);
// A window of another program by its native number, as a parent or owner
// for windows of ours; null when the display has no such window.
struct PwlNativeWindow_;
PwlNativeWindow_* WinForeignNative(std::int32_t number);
// The base name of the program file of the process that owns a native window.
Flag16 WinProcessName(std::uint32_t nativeWindow, std::string* out);
// Whether a native window belongs to this program or to its companion map
// server (the process that owns it runs a program file of either name).
Flag16 WinIsSameProgram(std::uint32_t nativeWindow);

// Whether the current statement has ended: no token, or a word that starts
// the next statement.
Flag16 WinStmtAtEnd();

// Parts of the installation (one file each).
void WinStmtsSetWindowInstall(int on);
void WinStmtsChromeInstall(int on);
void WinStmtsSessionInstall(int on);
