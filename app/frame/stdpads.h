#pragma once
// The standard pads the frame starts with.

// The main, drawing and tools pads (ids 1 to 3), docked at the top and shown.
void ButtonPadsCreateStandard();
