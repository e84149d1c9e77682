/*
 * Finds or makes the drawing record of a window and manages the memory context kept in it. The
 * record is stored on the window together with DrawStateFree, whose delete runs the destructor:
 * extras go first, then the context and its bitmap.
 */
#include "draw/drawstate.h"

#include "pwlwin/src/pwl_draw.h"

DrawState::~DrawState() {
    for (const Extra& e : extras) e.release(e.data);
    if (memoryDc || memoryResting) {
        PwlNativeDrawDriver* d = pwl_gdi_drv();
        // The context goes before the bitmap selected into it; is_dc skips a handle the driver no
        // longer recognises.
        if (memoryDc && d->is_dc(static_cast<PwlNdc>(memoryDc))) d->delete_dc(static_cast<PwlNdc>(memoryDc));
        if (memoryResting) d->delete_object(static_cast<PwlNobj>(memoryResting));
    }
}

void* DrawStateMemoryDc(DrawState& s) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    if (s.memoryDc && d->is_dc(static_cast<PwlNdc>(s.memoryDc))) return s.memoryDc;
    if (s.memoryResting) d->delete_object(static_cast<PwlNobj>(s.memoryResting));
    s.memoryDc = d->memory_dc(nullptr);
    s.memoryResting = d->create_bitmap(1, 1, 1, nullptr, 0);
    // Both handles end up valid and selected, or both null, so a later call can try again.
    if (!s.memoryDc || !s.memoryResting ||
        !d->select(static_cast<PwlNdc>(s.memoryDc), static_cast<PwlNobj>(s.memoryResting))) {
        if (s.memoryDc) d->delete_dc(static_cast<PwlNdc>(s.memoryDc));
        if (s.memoryResting) d->delete_object(static_cast<PwlNobj>(s.memoryResting));
        s.memoryDc = s.memoryResting = nullptr;
    }
    return s.memoryDc;
}

namespace {

void DrawStateFree(void* state) {
    delete static_cast<DrawState*>(state);
}

}  // namespace

DrawState& DrawStateOf(PwlWindow* w) {
    if (void* state = w ? pwl_win_draw_state(w) : nullptr) return *static_cast<DrawState*>(state);
    if (w) {
        auto* made = new DrawState;
        if (pwl_win_set_draw_state(w, made, DrawStateFree)) return *made;
        delete made;
    }
    // Also serves a window that would not take its record.
    thread_local DrawState windowless;
    return windowless;
}
