#pragma once
// The tools' side of the button pads (kept apart: the pads' header speaks
// the window layer's types).

// Fills (1) or empties (0) the pads' tool hooks.
void ToolPadsInstall(int on);
// The current button record is cleared: a tool chosen by command has none.
void ToolPadsClearCurrent();
