#pragma once
// How the frame answers the system's appearance and settings changes, and
// the smallest sizes of document windows.
#include <cstdint>

#include "core/types.h"

// System sizes the minimum sizes are made of.
struct WinMinMetrics {
    int16_t caption, frame, hScroll, vScroll, smallCaption;
};
// The minimum tracking size of a document window by kind; rowHeight is a
// browser's own row height (0 for others).
void WinMinTrackSize(int32_t kind, const WinMinMetrics& m, double rowHeight, int16_t* width, int16_t* height);

// What a settings change asks for: the print set-up dropped, the font list
// rebuilt (only when the default printer changed), notification 13 sent.
struct SettingsChange {
    Flag16 dropPrintSetup;
    Flag16 checkPrinter;
    Flag16 broadcast;
};
SettingsChange SettingsChangeFor(const char* section);
