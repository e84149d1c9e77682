#pragma once
// What the OGC services reach above themselves: the wait of the GML
// library's requests, which keeps the desktop drawn and lets Esc stop them,
// and the measure of a text laid out in a font, which the text features of
// WFS tables and GML imports are sized by. The slots stand in the list below
// the table; empty, they answer as written there.
#include <cstdint>

#include "core/hookcheck.h"

struct FontStyle;

struct OgcHooks {
    // A request of the GML library's clients: its begin (phase 0), one turn
    // of its wait (phase 1, about every 100 ms: true when the user stopped
    // it) and its end (phase 2), as gmlbridge.h numbers them. Empty: nothing
    // waits for the user; the time-outs end a dead server (false).
    bool (*requestWait)(int phase);
    // The block a text takes in the font on the program's measuring window
    // (its width and height in pixels) and the font's leading, ascent and
    // descent; false when it cannot be measured.
    bool (*textExtent)(const FontStyle* font, const char* text, double* width, double* height,
                       std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent);
};

inline constexpr HookSlot kOgcHookSlots[] = {
    ORV_HOOK_FILLED(OgcHooks, requestWait, "interchange"),
    ORV_HOOK_FILLED(OgcHooks, textExtent, "interchange"),
};

// Copied; null empties every hook.
void OgcSetHooks(const OgcHooks* hooks);
const OgcHooks* OgcGetHooks();
