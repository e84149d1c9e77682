#pragma once
// The rotate tool (46): the Rotate command makes it current to let the user
// click the rotation point in a map. The click (or Esc, which keeps the old
// point) makes the tool that was current before current again and hands the
// Rotate command back to the dispatcher, which opens its dialog again.
#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;

enum : int { kToolIdRotate = 46 };
constexpr std::int32_t kCmdObjectsRotate = 1625;

// The pick begins: the tool to go back to afterwards.
void RotatePickStart(int notedTool);
// Whether a pick was begun and not ended.
Flag16 RotatePickActive();
// After the pick: 1 and the clicked point (longitude and latitude, with its
// datum), 0 when it was left with Esc. The pick is forgotten.
Flag16 RotatePickResult(DPoint* point, DatumRec* datum);
// The tool's handler: a button press takes the point, Esc leaves the pick.
void RotateToolEvent(PwlWindow* window, PwlEvent* event);
