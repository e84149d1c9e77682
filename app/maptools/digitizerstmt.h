#pragma once
// Set Digitizer: digitizer mode on or off, or a calibration of control
// points with its coordinate system, units, tablet measures and buttons.
#include "core/types.h"

// Entered on "digitizer" (the Set dispatcher consumed "set").
Flag16 SetDigitizerStmt();
