#pragma once
// The drag-window tool (28): a press on a map window drags the window out of
// the program as data that another instance of the program (or any drop
// target that reads it) takes: the window's workspace statements.
#include <string>

struct PwlWindow;
struct PwlEvent;

enum : int { kToolIdDragWindow = 28 };

// The tool's handler; only a button press starts a drag.
void WinDragOut(PwlWindow* window, void* data, PwlEvent* event);
// The data a drag of the window carries: the version and the window's
// workspace text with its header (empty when the window has none).
std::string WinDragData(PwlWindow* window);
