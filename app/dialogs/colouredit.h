#pragma once
// The colour editor: one colour edited as red, green and blue (0..255) and
// as hue (0..239), saturation and brightness (0..240), each with a field and
// a scroll bar, and a sample of the colour.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlEvent;

// Runs the dialog on `colour` (0xRRGGBB); 1 when it came back changed (and
// is stored), 0 when cancelled or unchanged.
Flag16 DlgRun1750(std::uint32_t* colour);
std::int32_t ColourEditDlgProc(PwlWindow* dialog, PwlEvent* event);

// The dialog's fields, bars and sample from a colour or a packed
// hue-saturation-value triple (hue in bits 16..23, saturation 8..15, value
// 0..7); both become current.
void ColourDialogSetRgb(std::uint32_t rgb, PwlWindow* dialog);
void ColourDialogSetHsv(std::uint32_t hsv, PwlWindow* dialog);
std::uint32_t ColourDialogCurrentRgb();
std::uint32_t ColourDialogCurrentHsv();

// The sample: the rectangle outlined with the shared grey pen and filled
// solid in the colour on white.
void ColourSampleDraw(PwlWindow* window, int top, int left, int bottom, int right, std::uint32_t rgb);
