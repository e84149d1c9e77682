#pragma once
// The digitizer set-up dialog: control points entered by clicking a place on
// the tablet and typing its map coordinates, the projection and the units
// they are typed in, and the puck's buttons; on OK the calibration goes to
// the digitizer and digitizer mode follows it.
#include <string>

#include "core/types.h"
#include "geometry/rect.h"

struct CoordSysRec;
struct DigitizerControlPoint;
struct PwlWindow;

// Calibrates the tablet for a map of the coordinate system. The result of
// switching digitizer mode, or 0 on Cancel.
Flag16 DigitizerSetupDialog(const CoordSysRec* coordSys);
// A tablet position in the paper unit preference (through the tablet's
// counts per inch).
void DigitizerPointToUnits(const IntPoint* tablet, DPoint* out);
// One row of the control-point list (row -1 appends): the name, x and y
// (longitude and latitude with `degrees`), and the point's distance from
// the fit in tablet units, or "-----" without a fit.
void DlgSetDistanceList(PwlWindow* list, const DigitizerControlPoint* point, int row, int degrees, int fit,
                        int decimals);
// The command: the set-up for the front map's coordinate system.
Flag16 DigitizerSetupCommand();
