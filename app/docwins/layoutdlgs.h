#pragma once
// The layout's dialogs: New Layout, the zoom, the display options, aligning
// objects and drop shadows. Each works on a record of its values and says
// whether it ended with OK.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct LayoutRec;

// New Layout: choice 4 a frame for one window, 5 frames for all windows, 6 no frames.
struct NewLayoutChoice {
    std::int16_t ok = 0;
    std::int16_t choice = 6;
    std::int32_t kind = 0;
    PwlWindow* window = nullptr;
};
Flag16 NewLayoutDialog(NewLayoutChoice* choice);

// The zoom in percent, clamped to 6.25 .. 800 on OK.
Flag16 LayoutZoomDialog(double* percent);

struct LayoutOptionsValues {
    std::int16_t ruler = 1, pageBreaks = 1, frameContents = 1, autoscroll = 1;
    std::int32_t pagesAcross = 1, pagesDown = 1;
    std::int32_t paperWidth = 0, paperHeight = 0, printableWidth = 0, printableHeight = 0;
    std::int16_t unit = 2;
};
Flag16 LayoutOptionsDialog(LayoutOptionsValues* values);
// The total size text of a page count (the dialog's label), in the paper unit.
void LayoutDlgSizeText(char* out, int size, std::int32_t width, std::int32_t height, int unit);
// A page count typed into the dialog: a whole number within 1 .. limit.
Flag16 LayoutDlgReadCount(const char* text, std::int32_t limit, std::int32_t* out);

struct LayoutAlignValues {
    std::int16_t hType = 0, hRef = 0, vType = 0, vRef = 0;
};
Flag16 LayoutAlignDialog(LayoutAlignValues* values);

// The offsets in twips; shown and read in the paper unit (0 .. 5 inches).
Flag16 LayoutShadowDialog(std::int32_t* dx, std::int32_t* dy, int unit);
