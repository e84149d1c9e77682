#pragma once
// The interaction settings map and layout windows share. Each of the two
// kinds keeps them in its own record (MapWinRec, LayoutRec) and gives the
// registry a pointer to them as its window is made, so that Set Window, the
// workspace writers and the tools reach them alike (WinToolStateOf).
#include <cstdint>

// The window has no snap threshold of its own: the preference holds.
inline constexpr std::int16_t kSnapThresholdPreference = -1;

// Plain, so that the zero-filled map record can hold it.
struct MapLayoutToolState {
    std::int16_t snapMode;       // snapping to nodes is on (Set Window Snap Mode, the S key)
    std::int16_t snapThreshold;  // the window's own snap threshold in pixels, or kSnapThresholdPreference
};

// What a window starts with: snapping off, the preference's threshold.
inline constexpr MapLayoutToolState kMapLayoutToolStateDefault{0, kSnapThresholdPreference};
