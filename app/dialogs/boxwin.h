#pragma once
// The core's message boxes shown as the window layer's boxes once the frame
// runs with windows.

// Installs (1) or removes (0) the frame's boxes.
void FrameBoxesInstall(int on);
