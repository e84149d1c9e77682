#pragma once
// The font style dialog (3200) and the font sample pictures. The dialog's
// entry, FontStyleDialog, is declared with the other style dialogs
// (dialogs/styledlg.h).
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

struct PwlWindow;
struct PwlEvent;
struct PwlRect;
struct BitmapRec;

// The dialog's record: its window data.
struct FontStyleDlgRec {
    FontStyle font{};
    std::uint32_t changed = 0;
    std::uint32_t enabled = 0;
    std::uint32_t mixed = 0;
    std::int32_t dialogId = 3200;
    std::int16_t result = 0;
};

std::int32_t FontStyleDialogProc(PwlWindow* dialog, PwlEvent* event);
// The text in the font (its size clamped to 1..999 points), wrapped and
// centred in the rectangle over the background colour; null when no
// picture could be made.
BitmapRec* FontSamplePicture(const char* text, const FontStyle* font, const PwlRect* rect,
                             std::uint32_t background);
// The mixed-value text in the dialog font over the window colour.
BitmapRec* FontSampleDefault(const PwlRect* rect);
// A control's text: a 16-bit integer with "%d".
void CtlSetIntText(PwlWindow* control, std::int16_t value);
