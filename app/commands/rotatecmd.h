#pragma once
// Objects > Rotate: the selected objects turned by an angle about a point,
// which starts at the centre of the selection and may be typed, computed
// again or picked in the map with the rotate tool. The rotation is an Update
// of the selection.
#include <string>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;

// One record for the program: it outlives the dialog while a point is picked.
struct RotateSettings {
    std::int16_t state;  // 0 cancelled, 1 confirmed, 2 picking a point
    double angle;        // degrees
    std::int16_t recompute;
    PwlWindow* window;
    DPoint point;  // longitude and latitude
    DatumRec datum;
    CoordSysRec coordSys;  // the window's
    PwlWindow* dialog;
    int notedTool;
};

Flag16 ObjectsRotateCmd(PwlWindow* window);
void RotateInitSettings(RotateSettings* settings, PwlWindow* window);
// The centre of the window's selected objects (one object: its anchor), as
// longitude and latitude; the point stays without a selection.
void RotateDefaultPoint(PwlWindow* window, DPoint* point, DatumRec* datum);
// The point in the window's coordinates into edits 5 and 6.
void RotateShowPoint(PwlWindow* dialog);
// The statement of an angle about a point in the current coordinate system.
std::string RotateStatement(double angle, double x, double y);
