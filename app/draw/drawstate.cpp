#include "draw/drawstate.h"

#include "pwlwin/src/pwl_draw.h"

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
    thread_local DrawState windowless;
    return windowless;
}
