#pragma once
// The tools of programs that draw (draw modes 30 circle, 31 ellipse, 32
// rectangle, 33 line, 34 point, 35 polygon, 36 polyline): the shape is
// entered as with the drawing tools, and the program's handler reads what
// was drawn through CommandInfo: one or two points, or the object.
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;
struct MapObject;

// Tool 27: modes 30 to 34 here, 35 and 36 through ScriptPolyToolEvent.
Flag16 ScriptToolEvent(PwlWindow* window, PwlEvent* event);
Flag16 ScriptPolyToolEvent(PwlWindow* window, PwlEvent* event, int objectKind);
// The object kind a draw mode draws (0 for other modes).
int ScriptDrawModeKind(int drawMode);

// The handler of the current button with one or two points (map
// coordinates of the window) or with the drawn object; Shift and Ctrl as
// they were.
Flag16 ScriptToolCallPoints(PwlWindow* window, int count, const DPoint* p1, const DPoint* p2, int shift,
                            int ctrl);
Flag16 ScriptToolCallShape(PwlWindow* window, const MapObject* shape, int shift, int ctrl);
