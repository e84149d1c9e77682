#pragma once
// The commands' dialog helpers: placing, showing and focusing controls, tab
// stops, typed values and column names. How a dialog shows and reads
// numbers and texts is below, in the frame (frame/dlgtext.h, included here),
// for the dialogs of every window layer.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "frame/dlgtext.h"

struct PwlWindow;
struct ValueCell;

void WinSetNativeText(PwlWindow* window, const char* text);
void DlgLimitText(PwlWindow* dialog, int id, int maximum);
// Hidden controls are disabled too.
void DlgShowControl(PwlWindow* dialog, int id, int show);
void DlgFocusControl(PwlWindow* dialog, int id);
Flag16 DlgCenter(PwlWindow* dialog);
// Shows (expanded) or hides the controls firstId .. lastId and ends the
// dialog 10 pixels below the lowest of them, or at the top of the highest,
// kept on the screen (centred over its parent when asked); the button's
// caption says what a press does next. A dialog being made is shown first.
void DlgToggleExpanded(PwlWindow* dialog, int firstId, int lastId, int buttonId, int expanded, int centre);
// Over the parent (the screen when null): centred across, two fifths of the
// free height above; kept on the screen. Pure arithmetic in WinCenterPlace.
Flag16 WinCenterOver(PwlWindow* window, PwlWindow* parent);
struct DlgPlaceRect {
    int left, top, width, height;
};
void WinCenterPlace(const DlgPlaceRect& window, const DlgPlaceRect& parent, int screenWidth, int screenHeight,
                    int* left, int* top);
// The numbers of a ";" list (at most 20), as the tab stops of lists read them.
int DlgTabStopNumbers(const char* text, int* numbers, int max);
void DlgSetTabStops(PwlWindow* dialog, int id, MessageId stops);

// Reads the control's text as a value of `type` (1 text, 2 and 8 numbers,
// 3 integer, 4 small integer, 5 date, 6 logical) into the caller's cell.
Flag16 DlgGetTypedValue(PwlWindow* dialog, int id, int type, ValueCell* cell);
Flag16 DlgTextToTypedValue(const char* text, int type, ValueCell* cell);
// A valid new column name; reported, and the control's text selected (id not 0), when not.
Flag16 DlgCheckColumnName(PwlWindow* dialog, int id, const char* name);
// Bitmap resources first bitmap .. + count - 1 as toggle pictures on controls
// first id .. + count - 1, each control sized to its picture (pressed with
// PicCtlSetState); 1 when every one was attached.
Flag16 DlgAttachBitmaps(PwlWindow* dialog, int firstId, int firstBitmap, int count);

// The texts of a list's selected entries, top to bottom, empty ones left out;
// their count.
int ListCollectSelectedTexts(PwlWindow* list, std::vector<std::string>* texts);
