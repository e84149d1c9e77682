#pragma once
// The Move Nodes setting of a map window: whether a node moved or deleted in
// reshape mode takes the coincident nodes of other objects along. 0 none;
// 1 and 2 the objects of the edited layer; any other value every layer's.
// A window without a value of its own follows the preference.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

// Set Map Move Nodes Default (the preference again).
constexpr int kMoveNodesDefault = -2;

// With own nonzero the value becomes the window's own; with own 0 the window
// follows the preference again. 0 for windows that are no map.
Flag16 MapWinSetMoveNodes(PwlWindow* window, int own, int value);
// The window's own value, or the preference's.
Flag16 MapWinGetMoveNodes(PwlWindow* window, std::int16_t* value);
// Whether the window has a value of its own.
Flag16 MapWinMoveNodesSet(PwlWindow* window);
