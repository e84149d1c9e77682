#pragma once
// The frame's part of a workspace: the lines every window shares (position,
// size, title, print settings), those of the frame's own windows (the special
// tool windows, the status bar and the statement window), and the save
// dialog. The walk over the windows is the workspace writer's
// (kestrel/wsave.h), which hands each window to its kind's writer
// (winkinds/winkind.h: WsKindWriter).
#include <cstdint>
#include <string>

#include "core/types.h"

struct PwlWindow;
struct FontStyle;
struct WsWindowWrite;

// A kind's own statements of a window: sizeState 1 minimised, 2 maximised,
// else 0; a maximised map window gives its preserve statement in *preserve
// (when not null) instead of writing it.
using WsKindStatements = Flag16 (*)(PwlWindow* window, void* record, std::string* out, int sizeState,
                                    std::string* preserve, int flags);
// A kind's writer entry (WsKindWriter::write) over its own statements: the
// window's size state (the one asked for, else the window's own; given back),
// the kind's statements, and after them the title the user gave the window
// and its print settings, unless the kind writes those itself (ownLines: maps
// and cartographic legends).
Flag16 WsWriteKindWindow(PwlWindow* window, void* record, WsWindowWrite* write, WsKindStatements statements,
                         int ownLines);
// The same as a kind's writer entry: WsKindWriter{&WsKindWrite<&Statements>, ...}.
template <WsKindStatements statements, int ownLines = 0>
Flag16 WsKindWrite(PwlWindow* window, void* record, WsWindowWrite* write) {
    return WsWriteKindWindow(window, record, write, statements, ownLines);
}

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
// The writers of the frame's own kinds: the statement window, a special tool
// window of the frame's lines alone (the message window, the ruler; its kind
// from the registry) and the status bar.
struct WsKindWriter;
const WsKindWriter* WsStatementWindowWriter();
const WsKindWriter* WsToolWindowWriter();
const WsKindWriter* WsStatusBarWriter();

// The save dialog: the last workspace's name (or string 3177) in the folder
// of workspaces; 0 when cancelled. A chosen path is recorded by
// WsRecordSavePath (preferences section 7 and the recent files).
Flag16 WsChooseSavePath(char* path, std::size_t size);
void WsRecordSavePath(const char* path);
// Save Workspace as the user asks for it: the save dialog, then the save
// (SaveWorkspace) at the path chosen, which is recorded; 0 when cancelled or
// not saved. A chosen ".ovw" name is the XML workspace document's, which
// its own dialog writes.
Flag16 WsSaveAsked();
