#pragma once
// The window part of a workspace: the walk over the registered windows in the
// order a workspace rebuilds them, the dispatch by window kind to each kind's
// writer, and the lines every window shares (position, size, title, the
// special tool windows, the status bar and the statement window).
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct FontStyle;

// A window kind's writer (its kind table's workspace entry, winkinds/winkind.h):
// the window's statements into out. sizeState is 1
// minimised, 2 maximised, else 0; a maximised map window gives its preserve
// statement in *preserve (when not null) instead of writing it.
struct WsKindWriter {
    Flag16 (*write)(PwlWindow* window, void* record, std::string* out, int sizeState, std::string* preserve,
                    int flags);
    // Marks the tables the window shows (WsMarkTable); null marks nothing.
    void (*markTables)(PwlWindow* window, void* record);
    // Whether the window shows labels with partial segments.
    Flag16 (*partialSegments)(PwlWindow* window, void* record);
    // The window writes its own title line (maps, cartographic legends).
    int ownTitle;
};

// Installs the frame's workspace hooks into the workspace writer (the window
// walk, single-window texts, the save dialog); off removes them.
void WsFrameInstall(int on);

// The size state of a window: 1 minimised, 2 maximised, else 0.
int WinGetSizeState(PwlWindow* window);
// The name "Set Window" uses for a window of the kind ("FrontWindow()" for
// document windows).
const char* WsWindowName(int kind);
// The position line and the size line of a window (its outer rectangle in
// inches); the size line's state word is "Min", "Max" or nothing.
std::string WsPositionLine(PwlWindow* window);
// The same rectangle as numbers (inches).
void WsWindowPlacement(PwlWindow* window, double* left, double* top, double* width, double* height);
std::string WsSizeLine(PwlWindow* window, int sizeState);
std::string WsPositionLineAt(double left, double top);
std::string WsSizeLineOf(double width, double height, int sizeState);
std::string WsSizeLineWith(double width, double height, const char* stateWord);

// One window's statements by its kind, with its title line when the user set
// the title. Kinds without a writer are passed over (1).
Flag16 WsWriteWindow(PwlWindow* window, std::string* out, int sizeState, std::string* preserve, int flags);
// Every window of the session (two passes: layouts last), the maximised
// window's lines at the end.
Flag16 WsWriteAllWindows(std::string* out);

// Marks the tables a window needs in a workspace, by its kind's writer.
void WsMarkWindowTables(PwlWindow* window, int kind, void* record);
// Whether any map window has written labels that allow partial segments.
Flag16 WsAnyPartialSegments();
// The title a workspace names a window by (a layout frame's window): a map's
// automatic title keeps only the tables the workspace reopens.
Flag16 WsWindowTitleText(PwlWindow* window, int kind, char* buffer, int size);

// The title the user gave a window (1), or 0 for an automatic title.
Flag16 WsWindowUserTitle(PwlWindow* window, std::string* title);
// The title the window shows now, whoever set it: how a report names it.
std::string WsWindowShownTitle(PwlWindow* window);

// The shared lines of the smaller windows.
Flag16 WsWriteTitle(PwlWindow* window, int kind, std::string* out);
// A special window's lines; `font` (kinds 8, 12 and 15) adds the line of its
// Font clause. The owners of kinds 12, 13 and 15 give their kind table a writer that
// calls this with their font (and writes only the program's own legend window).
Flag16 WsWriteSpecialWindow(PwlWindow* window, int kind, std::string* out, int force,
                            const FontStyle* font = nullptr);
Flag16 WsWriteStatusBar(std::string* out, int hidden);
Flag16 WsWriteStatementWindow(PwlWindow* window, std::string* out, int sizeState);

// The save dialog: the last workspace's name (or string 3177) in the folder
// of workspaces; 0 when cancelled. A chosen path is recorded by
// WsRecordSavePath (preferences section 7 and the recent files).
Flag16 WsChooseSavePath(char* path, std::size_t size);
void WsRecordSavePath(const char* path);
