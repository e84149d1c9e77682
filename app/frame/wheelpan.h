#pragma once
// The middle-button pan of map, browser and 3D windows and the mouse wheel.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

struct PanState {
    int16_t buttonDown = 0;
    int16_t sticky = 0;
    int16_t dragged = 0;
    int16_t stopRequested = 0;
    PwlWindow* window = nullptr;
    int32_t kind = 0;
    void* record = nullptr;
    int16_t originH = 0, originV = 0;  // client coordinates
    double slow = 0, fast = 0;
    int32_t cursor = 0;  // the direction cursor of the last step
};

// Middle button down at a client point of a window.
void PanStart(PwlWindow* window, int16_t h, int16_t v);
void PanMouseMove(int16_t h, int16_t v);
void PanEnd();
Flag16 PanCancelIfActive();
// One step with the cursor at a client point of the panned window.
void AutoScrollStepAt(int16_t h, int16_t v);
// One step on the timer: the cursor is read from the system.
void AutoScrollStep();
const PanState* PanGetState();
void PanReset();

// The amounts of one step for offsets (dx, dy) from the marker: vertical and
// horizontal distances, and the direction cursor (148 to 156).
void PanStepAmounts(int dx, int dy, double slow, double fast, double* vertical, double* horizontal,
                    int32_t* cursor);
// Scrolls the panned browser by whole lines.
void BrowserScrollLines(double vertical, double horizontal);

// A wheel delta over a window (the frame stands for its front window); ctrl
// scrolls by lines. Gives 1 when the message is handled.
Flag16 HookMouseWheel(int32_t delta, PwlWindow* window, int ctrl, int16_t h, int16_t v);
int32_t WheelAccumulator();
