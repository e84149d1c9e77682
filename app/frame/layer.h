#pragma once
// Calls of the frame up into the map window layer. A hook left empty has the
// quiet behaviour written beside it, so the frame runs alone in its tests.
#include <cstdint>

struct PwlWindow;
struct TableRec;

struct FrameHooks {
    // Text with the effects of the window's font (shadow, halo, capitals,
    // expanded). Empty: the window layer's plain text, width and metrics.
    void (*textDraw)(PwlWindow* w, int h, int v, const char* text, std::int32_t length);
    std::int32_t (*textWidth)(PwlWindow* w, const char* text, std::int32_t length);
    void (*textMetrics)(PwlWindow* w, std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent);
    // What a map window would lose that only a workspace keeps: for the
    // layers of `table` (null: every layer and the cosmetic objects), the
    // kinds asked about. Empty: nothing.
    int (*mapSaveNeeds)(PwlWindow* map, TableRec* table, int themes, int labels, int cosmetic);
};

// Copies the table; null empties every hook.
void FrameSetHooks(const FrameHooks* hooks);
const FrameHooks* FrameGetHooks();
