#pragma once
// The one current mouse tool of the program: the table of tools and their
// Tools commands, choosing a tool (from a pad, a menu or a program), and the
// entry points to which the windows with tools hand their mouse and key
// events.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

enum : int {
    kToolIdSelect = 0,
    kToolIdNone = 12,          // the end row: no handler serves it
    kToolIdScript = 27,        // a program's tool with a draw mode
    kToolIdControlPoint = 24,  // a map position for the raster image window
    kToolIdHotlink = 45,
    kToolIdReshape = 1000  // not a row: the select tool in a map in reshape mode
};

// The stored current tool.
int ToolGetCurrent();
// Stores the tool without side effects (to run a handler as another tool
// for one event); gives the tool stored before.
int ToolSetCurrent(int tool);
// The command of a tool, 0 without a row; the tool of a command, 12 without one.
std::int32_t ToolCommandOf(int tool);
int ToolOfCommand(std::int32_t command);
Flag16 ToolCmdIsTool(std::int32_t command);
// Makes the tool of a command current: the checked Tools command and pad
// button follow it.
void ToolSelect(std::int32_t command);
// The tool that really applies in a window (a map refuses the tools it
// cannot serve: the select tool acts in their place).
int ToolAllowedInWindow(PwlWindow* window, int tool);

// Sets the window's cursor for a tool (variant 1: the select tool moving
// objects, the hotlink tool over a hotlink); restore 1 also holds the mouse
// for the window, 0 lets it go, -1 leaves it.
Flag16 ToolSetCursor(PwlWindow* window, int tool, int variant, int restore);
// Runs the tool's handler on an event with that tool current for it.
void ToolReplayEvent(int tool, PwlWindow* window, PwlEvent* event);
// Whether the tool has an unfinished entry or drag on the window, and its
// drawing part alone.
Flag16 ToolInProgressOn(PwlWindow* window, int tool);
Flag16 ToolEntryInProgressOn(PwlWindow* window, int tool);
// The plus (zoom tool 10) and minus (11) keys: the view halves or doubles
// its width about its centre, or about the pointer when asked.
void ToolZoomKey(int zoomTool, PwlWindow* window, PwlEvent* event, int atPointer);
// The tool's entry ends and the window closes.
void ToolAbortAndCloseWindow(PwlWindow* window);

// The windows' entry points: mouse events (down, up, move, double click and
// the abort pseudo event), keys (1 when taken), and the abort of an
// unfinished entry when a window loses the focus or closes.
void ToolMouseEvent(PwlWindow* window, PwlEvent* event);
Flag16 ToolKeyEvent(PwlWindow* window, PwlEvent* event);
void ToolAbort(PwlWindow* window);

// Fills the map window's and the pads' tool hooks (the stop empties them).
void MapToolsStart();
void MapToolsStop();
