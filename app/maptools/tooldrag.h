#pragma once
// What every dragging tool reads of a mouse event, and the clock of the drag
// threshold: a press becomes a drag only once the button has been held longer
// than the threshold (Set Drag Threshold, in hundredths of a second).
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlEvent;

struct ToolMouseFacts {
    int kind;
    IntPoint at;
    int shift, ctrl, button;
};
ToolMouseFacts ToolMouseOf(const PwlEvent* event);

// The time of the window message being handled, in hundredths of a second.
std::uint32_t ToolEventTick();
// Whether a press made at `pressTick` has been held past the drag threshold.
Flag16 ToolHeldPastThreshold(std::uint32_t pressTick);

#if ORV_TEST_HOOKS
// Tests give the tools a clock of their own (null: the frame's message time).
void ToolSetTickSource(std::uint32_t (*source)());
#endif
