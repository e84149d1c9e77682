#pragma once
// Entries the frame needs beyond the layer's numbered interface: its own
// accelerator table, and a picture of a top-level window for the checks that
// run without a screen.
#include <cstdint>

// One accelerator as the frame builds it: the platform's flag byte (1 virtual
// key, 4 Shift, 8 Ctrl, 0x10 Alt, 0x80 last entry), the key and the menu tag.
struct PwlFrameAccel {
    uint8_t flags;
    uint16_t key;
    uint16_t tag;
};
// Replaces the layer's accelerator table; a key press that matches posts the
// tag as a menu command of the frame.
void pwl_frame_set_accelerators(const PwlFrameAccel* entries, int count);
int pwl_frame_accelerator_count();

// Saves a picture of the shown top-level window with that title as PNG and
// gives the number of distinct colours in it (0 when there is no such window
// or the picture cannot be saved); `menuItems` receives the number of items of
// its menu bar.
int pwl_frame_grab_window(const char* title, const char* pngPath, int* menuItems);
