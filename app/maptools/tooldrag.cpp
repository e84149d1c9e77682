/*
 * Condenses a window event into the few mouse facts the dragging tools read, and measures how long
 * a button has been down against the drag threshold.
 */
#include "maptools/tooldrag.h"

#include "frame/framehook.h"
#include "kestrel/sessionstmts.h"
#include "mapwin/mapuisys.h"

namespace {

std::uint32_t (*gTickSource)() = nullptr;

}  // namespace

ToolMouseFacts ToolMouseOf(const PwlEvent* event) {
    ToolMouseFacts f{};
    if (!event) return f;
    f.kind = MapUiEventKind(event);
    if (f.kind >= kMapUiMouseDown && f.kind <= kMapUiMouseDouble) {
        MapUiEventMouse(event, &f.at.x, &f.at.y);
        MapUiEventButtons(event, &f.shift, &f.ctrl, &f.button);
    }
    return f;
}

std::uint32_t ToolEventTick() {
    return gTickSource ? gTickSource() : FrameMessageTime();
}

Flag16 ToolHeldPastThreshold(std::uint32_t pressTick) {
    const std::uint32_t held = ToolEventTick() - pressTick;
    // The comparison is strict: with a threshold of 20, a press at 100 is no drag at 120 and
    // becomes one at 121.
    return held > static_cast<std::uint32_t>(DragThreshold()) ? 1 : 0;
}

#if ORV_TEST_HOOKS
void ToolSetTickSource(std::uint32_t (*source)()) {
    gTickSource = source;
}
#endif
