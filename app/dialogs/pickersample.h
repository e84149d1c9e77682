#pragma once
// The colour pickers' palette entries and their sample pictures: on displays
// of few colours a fixed table of eleven named colours, otherwise the custom
// palette, whose last fifteen slots remember recently chosen colours.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;

constexpr int kPickerFixedColours = 12;  // the twelfth holds the value 1 and is never matched
constexpr int kPickerRecentSlots = 15;

// The display class: below 3 the display has few colours.
void PickerSetDisplayClass(int displayClass);
int PickerDisplayClass();
// The palette size (the custom palette's entries; its last fifteen are the recent slots).
void PickerSetPaletteSize(int size);
int PickerPaletteSize();

// A fixed table entry as a COLORREF value (red in the low byte).
std::uint32_t PickerFixedColour(int index);
// The colour of a palette entry: entries 0..11 of the fixed table on a
// display of few colours; otherwise the custom palette's colour, and the
// index equal to the palette size asks the custom-colour dialog (through the
// hook; 0 without one or when cancelled).
Flag16 PickerColorByIndex(int index, std::uint32_t* colour);
void PickerSetCustomColourDialog(Flag16 (*dialog)(std::uint32_t* colour));
// The fixed colour (0..10) nearest a COLORREF: least sum of the absolute
// differences of red, green and blue; the lower index on a tie.
int NearestPaletteColor(std::uint32_t colour);
// The recent slot to overwrite: the oldest (the first on a tie); every age
// grows by one and the chosen slot's becomes 0. Gives its palette index.
int PickerLargestEntry();
void PickerResetAges();
// A recent slot (0..14) used again: every age grows by one and the slot's becomes 0.
void PickerTouchSlot(int slot);
// The names of the fixed colours (eleven texts), shown in samples on displays
// of few colours.
void PickerSetColourName(int index, const char* name);

// A picture of the rectangle, drawn without outline and with a solid brush:
// on few colours the dialog's background with the nearest colour's name,
// otherwise the colour. Null when the picture cannot be made.
void* PickerSampleImage(PwlWindow* window, const PwlRect* rect, std::uint32_t colour);
// Keeps a sample picture in one of the four slots (the picture of a slot
// before it is freed).
void PickerKeepBitmap(int slot, void* picture);
// Frees the kept sample pictures.
void FreePickerBitmaps();
