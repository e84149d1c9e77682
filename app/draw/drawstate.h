#pragma once
// What the drawing primitives keep between and during their calls, one record
// per window or surface drawn on, so that two drawings (a window's repaint and
// an export's picture, or two threads) never share a pen, a buffer or a limit.
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/draw.h"
#include "draw/drawdev.h"
#include "draw/drawsurface.h"

struct PenPatternWalker;
struct PenPatternWalkerFree {
    void operator()(PenPatternWalker* walker) const;
};

// Element 0 and the largest shape a primitive builds (an oval's 65 points).
constexpr std::int32_t kDrawShapePoints = 1 + 65;

struct DrawState {
    // The shapes built here; element 0 is the pen position DrawMoveTo left.
    PwlPoint shape[kDrawShapePoints] = {};
    // The clipped outline of a subdivided fill, grown on its first use.
    std::vector<PwlPoint> fill;
    // The primitive in progress: the window's pen and brush as it found them,
    // the pen it draws with, and the device of the window.
    DrawDevPen savedPen{};
    DrawDevBrush savedBrush{};
    DrawDevPen realised{};
    DrawSurfaceInfo device = DrawScreenSurface();
    // The fill limit on the screen, lifted while a path is traced.
    std::int32_t screenFillLimit = kDrawFillLimitScreen;
    std::int32_t savedScreenLimit = kDrawFillLimitScreen;
    bool stateSaved = false;
    // The one sub-line of an interleaved pen pattern drawn (-1: all of them).
    std::int32_t patternPhase = -1;
    // The pattern walk of the last patterned line drawn here, made at the first.
    std::unique_ptr<PenPatternWalker, PenPatternWalkerFree> walker;
    // The memory context that pictures are stretched from onto the window,
    // holding a 1 x 1 bitmap of its own while no picture is selected.
    void* memoryDc = nullptr;
    void* memoryResting = nullptr;
    // Records of the drawing code above kept with the window (DrawStateExtraOf).
    struct Extra {
        const void* key;
        void* data;
        void (*release)(void* data);
    };
    std::vector<Extra> extras;

    DrawState() = default;
    ~DrawState();
    DrawState(const DrawState&) = delete;
    DrawState& operator=(const DrawState&) = delete;
};

// The record of w, made at its first drawing and freed with the window. A
// drawing with no window (a recording device's) uses its thread's own.
DrawState& DrawStateOf(PwlWindow* w);
// The state's memory context, made at its first use; null when it cannot be.
void* DrawStateMemoryDc(DrawState& s);

// A record of type T that the drawing code above the primitives keeps with
// w (its point buffers, what it last selected there), made value-initialised
// at the first use and freed with the window, so that it never outlives the
// window nor serves another.
template <class T>
T& DrawStateExtraOf(PwlWindow* w) {
    static const char key = 0;
    DrawState& s = DrawStateOf(w);
    for (const DrawState::Extra& e : s.extras)
        if (e.key == &key) return *static_cast<T*>(e.data);
    T* made = new T();
    s.extras.push_back(DrawState::Extra{&key, made, [](void* p) { delete static_cast<T*>(p); }});
    return *made;
}
