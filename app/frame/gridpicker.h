#pragma once
// The grid picker: a grid of small pictures that drops down below a dialog's
// picture control, much like a combo box. Records are kept by (dialog,
// control id); each owns one popup window from its first showing. The caller
// draws the picture of all cells; the picker positions, scrolls, frames the
// selected cell and tells the owning dialog (a control event of its control
// id) when the chosen cell changes. The toolbar manager's button grids use
// the same records.
#include <cstdint>

#include "core/types.h"
#include "platform/native/native.h"

struct PwlWindow;
struct PwlEvent;
struct PwlRect;
struct BitmapRec;
struct PickerParams;

struct PickerRec {
    PickerRec* next = nullptr;
    PwlWindow* dialog = nullptr;    // the first key
    std::int32_t dialogSerial = 0;  // tells the dialog from a later one at the same address
    PwlWindow* popup = nullptr;     // null until first shown
    BitmapRec* picture = nullptr;
    std::uint32_t background = 0xFFFFFF;
    std::int32_t id = 0;  // the second key
    std::int32_t rows = 1, columns = 1;
    std::int32_t cellWidth = 10, cellHeight = 10;
    std::int32_t margin = 0;
    std::int32_t lastIndex = 0;
    std::int32_t gap = 1;
    std::int32_t selected = 0;
    std::int32_t visibleRows = 1;
    std::int32_t topRow = 0;
    std::int16_t scrolling = 0;
    std::int16_t tracking = 0;
    std::int16_t removing = 0;
    std::int16_t shown = 0;
    std::int16_t ownsPicture = 0;
    std::int16_t commitOnly = 0;
    // The popup's scroll bar and timer, and the cell whose frame is drawn.
    PwlWindow* scrollBar = nullptr;
    std::int32_t timer = 0;
    std::int32_t framed = -1;
};

// Flag bits of PickerLayout: which fields of the update are taken.
enum : std::uint32_t {
    kPickerSetBackground = 1u << 0,
    kPickerSetPicture = 1u << 1,
    kPickerSetRows = 1u << 3,
    kPickerSetColumns = 1u << 4,
    kPickerSetCellWidth = 1u << 5,
    kPickerSetCellHeight = 1u << 6,
    kPickerSetMargin = 1u << 7,
    kPickerSetLastIndex = 1u << 8,
    kPickerSetGap = 1u << 9,
    kPickerSetSelected = 1u << 10,
    kPickerSetVisibleRows = 1u << 11,
};

// Registers a copy of the definition unless a record of the same key exists (0 then).
Flag16 PickerCreateFromPicture(const PickerParams* definition);
// Changes the chosen fields of a registered record; 0 without one.
Flag16 PickerLayout(const PickerParams* update, std::uint32_t bits);
void PickerRemove(PwlWindow* dialog, std::int32_t id);
// The selected index, or -1 without a record.
std::int32_t PickerGetSelection(PwlWindow* dialog, std::int32_t id);
// Selects a cell as the keys do (ignored outside 0..last index), without telling the owner.
void PickerSelect(PwlWindow* dialog, std::int32_t id, std::int32_t index);
Flag16 PickerIsShown(PwlWindow* dialog, std::int32_t id);
PickerRec* ToolbarFindButton(PwlWindow* dialog, std::int32_t id);
// Hides a shown popup, otherwise shows it below (or above) its control.
Flag16 PickerShowPopup(PwlWindow* dialog, std::int32_t id);
void PickerRelease(PwlWindow* dialog, std::int32_t id);
void PickerReleaseCurrent();
void PickerReleaseForHwnd(PwlNwnd native);
// Every record showing `old` gets `picture`, and the selection its control stands for.
void PickerReplacePicture(BitmapRec* picture, BitmapRec* old);
std::int32_t MatrixPickerEventHandler(PwlWindow* window, PwlEvent* event);
// The press of the picture control dragged outside it, and its release, in
// the control's client coordinates.
void PickerForwardMouseMove(PwlWindow* dialog, std::int32_t id, int x, int y);
void PickerForwardMouseUp(PwlWindow* dialog, std::int32_t id, int x, int y);
// A key of the popup: 13, 27, 301-306, 309, 310 (ctrl: a modifier is held).
void PickerForwardKey(PwlWindow* dialog, std::int32_t id, std::int32_t key, int ctrl);

// ---- The rules, on a record alone ----

// The validation of a registration (registering 1) or of a layout change.
void PickerValidate(PickerRec* record, int registering);
// The frame box of cell i in popup client coordinates.
PwlRect PickerCellFrame(const PickerRec& record, std::int32_t index);
// The cell under a client point, or -1.
std::int32_t PickerCellAt(const PickerRec& record, int x, int y);
// The popup's outer rectangle in screen coordinates for a control's screen
// rectangle; scrollBarWidth is the screen's metric.
PwlRect PickerPopupRect(const PickerRec& record, const PwlRect& control, int screenHeight,
                        int scrollBarWidth);
// What a key does to the record's selection and top row: 1 when the owner
// is told, 0 when nothing changed, -1 a beep, 2 hide and tell, 3 hide only.
int PickerKeyApply(PickerRec* record, std::int32_t key);

// Fills the dialogs' picker slots (on) or empties them.
void GridPickerInstall(int on);

// ---- Between the records and their popup window (gridpicker_win.cpp) ----

// Shows the popup at its place (made the first time), hides it, closes it for good.
Flag16 PickerPopupShow(PickerRec* record);
void PickerPopupHide(PickerRec* record);
void PickerPopupClose(PickerRec* record);
// A shown popup moved to its rectangle after a layout change.
void PickerPopupPlaced(PickerRec* record);
// The selection frame and scroll position drawn again.
void PickerPopupRefresh(PickerRec* record);
// A point of the record's control in the popup's client coordinates.
Flag16 PickerFieldToPopup(const PickerRec* record, int x, int y, int* px, int* py);
// A press, move or release at a popup point (event kinds 6, 8, 7).
void PickerPointerAt(PickerRec* record, int x, int y, int kind);
