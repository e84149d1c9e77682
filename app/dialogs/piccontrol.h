#pragma once
// Picture controls of dialogs: bitmap push and toggle buttons, drawn
// pictures and picture lists attached to ordinary controls (found by dialog
// and control id), their content and state, and their removal when the
// dialog ends. A picture list is a list of texts drawn into one picture and
// shown through a picker grid.
#include <cstdint>

#include "core/types.h"
#include "platform/native/native_draw.h"

struct PwlWindow;

// A bitmap with its size.
struct BitmapRec {
    PwlNobj bitmap = nullptr;
    int32_t width = 0, height = 0;
};

// Bitmap resource `id` of the resource library; null when missing.
BitmapRec* BitmapRecordLoad(int32_t id);
// A new record around a bitmap object; the object moves into it and *object is cleared.
BitmapRec* GdiObjectToRecord(PwlNobj* object);
void GdiRecordFree(BitmapRec** record);

// The items of a picture list and their drawn picture.
struct PicListRec {
    char** items = nullptr;
    BitmapRec* picture = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;  // grown by 10
    int32_t width = 0;
    int32_t itemHeight = 0;
    int32_t widest = -1;
    int32_t selected = -1;  // the selection while no picker grid shows the list
};

enum : int16_t {
    kPicTypeButton = 4,
    kPicTypeToggle = 8,
    kPicTypePicture = 16,
    kPicTypeList = 128,
    kPicTypeBitmap = 32,
};
enum : int16_t {
    kPicStateNormal = 2,
    kPicStateDisabled = 4,
    kPicStatePressed = 11,
    kPicStatePressedDisabled = 13
};
enum : uint32_t {
    kPicFlagResize = 2,
    kPicFlagButton = 4,
    kPicFlagToggle = 8,
    kPicFlagPicture = 0x10,
    kPicFlagPresses = 0x20,  // a bitmap whose presses its dialog hears
};

struct PicCtlRec {
    PicCtlRec* next = nullptr;
    BitmapRec* content = nullptr;  // the bitmap, the states strip or the picture
    BitmapRec* frames = nullptr;   // the button frames of types 4 and 8
    void* data = nullptr;          // type 128: its PicListRec; otherwise the caller's
    uint32_t flags = 0;
    PwlWindow* dialog = nullptr;
    int32_t dialogSerial = 0;  // tells the dialog from a later one at the same address
    int32_t id = 0;
    int32_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    int16_t reserved = 0;
    int16_t state = kPicStateNormal;
    int16_t type = kPicTypeBitmap;
    int16_t focus = 0;               // set while the control has the keyboard focus
    int16_t pressOrigin = 0;         // 0 button-down or Space, 1 double click
    int16_t keyDown = 0;             // Space is held on a button
    int32_t pressX = 0, pressY = 0;  // the last press on a bitmap that reports them
};

// What a picker grid is made from. A list (isList) is one column of `count`
// lines of `itemHeight` in a picture `width` wide; a grid gives its geometry
// itself: rows and columns of cells, the margin around them, the gap between
// them (also the width of the selection frame).
struct PickerParams {
    PwlWindow* dialog = nullptr;
    int32_t id = 0;
    int16_t isList = 0;
    BitmapRec* picture = nullptr;
    int32_t width = 0, itemHeight = 0, count = 0;
    int32_t columns = 1;
    int32_t cellWidth = 10, cellHeight = 10;
    int32_t visibleRows = 10;
    int32_t lastItem = -1;  // the upper bound of the selection
    uint32_t background = 0xFFFFFF;
    int32_t rows = 1, margin = 0, gap = 1, selected = 0;
    int16_t scrolling = 0;    // a vertical scroll bar, visibleRows shown at once
    int16_t commitOnly = 0;   // the owner hears only of the final choice while the grid shows
    int16_t ownsPicture = 0;  // the grid frees its picture
};
// The layout fields a list's picker takes again when its items change.
constexpr uint32_t kPickerListLayoutBits =
    (1u << 1) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 8) | (1u << 11);

// The shared drop-arrow bitmap and its size plus 6 each way.
void PicCtlSharedInit();
void PicCtlSharedFree();
const BitmapRec* PicCtlSharedArrow();
int32_t PicCtlSharedWidth();
int32_t PicCtlSharedHeight();

PicCtlRec* PicCtlCreate(PwlWindow* dialog, int32_t id, BitmapRec* content, int32_t x, int32_t y,
                        uint32_t flags);
PicCtlRec* PicCtlCreateFromPicture(PwlWindow* dialog, int32_t id, BitmapRec* picture, uint32_t flags,
                                   PickerParams* params);
PicCtlRec* PicCtlFind(PwlWindow* dialog, int32_t id);
// A record of a control keeps its dialog's serial (0 for no live dialog): a
// dialog that ended may leave records behind, and a later dialog may take its
// address. True while `dialog` is still the one the record was made for.
int32_t PicDialogSerial(PwlWindow* dialog);
bool PicDialogIsStill(PwlWindow* dialog, int32_t serial);
Flag16 PicCtlSetContent(PwlWindow* dialog, int32_t id, BitmapRec* content);
// The picture shown in control `id`: the control's content when it stands,
// else a new control made for it. The control owns the picture, which is
// freed when no control could be made; a null picture changes nothing.
void PicCtlPut(PwlWindow* dialog, int32_t id, BitmapRec* picture);
// The same as a push button whose face is the picture: a click on it is the
// control's command to the dialog (a style sample that opens its editor).
void PicCtlPutButton(PwlWindow* dialog, int32_t id, BitmapRec* picture);
// A bitmap whose presses reach its dialog as control events of its id (other
// bitmaps let them through to the window beneath); the last press's point,
// in the control's pixels.
void PicCtlReportPresses(PwlWindow* dialog, int32_t id, int on);
Flag16 PicCtlLastPress(PwlWindow* dialog, int32_t id, int32_t* x, int32_t* y);
void PicCtlSetState(PwlWindow* dialog, int32_t id, int pressed);
void PicCtlSetEnabled(PwlWindow* dialog, int32_t id, int enabled);
Flag16 PicCtlInvalidate(PicCtlRec* record);
void PicCtlRemove(PwlWindow* dialog, int32_t id);
void PicCtlRemoveDialog(PwlWindow* dialog);
// The drawing variant of a bitmap button for a state: frame index, image row
// and whether the image is drawn pushed in by a pixel.
void PicCtlBitmapStyle(int state, int pressed, int* image, int* frame, int* pushed);
void PicCtlSetData(PwlWindow* dialog, int32_t id, void* data);
void* PicCtlGetData(PwlWindow* dialog, int32_t id);
void CtlShow(PwlWindow* dialog, int32_t id, int show);
// The display's bits per pixel as the bitmap styles see it (measured at start).
void PicCtlSetScreenBits(int bits);
int PicCtlScreenBits();

struct PwlRect;
void RectShrinkBy6(PwlRect* rect);
void RectShrinkForPicText(PwlRect* rect);
Flag16 PicCtlSetText(PwlWindow* dialog, int32_t id, const char* text);
BitmapRec* PicTextRender(PwlWindow* dialog, int32_t id, const char* text);

// Picture lists.
PicCtlRec* PicListCreate(PwlWindow* dialog, int32_t id, const char* text);
// A picture list control around a picture already drawn (it owns the picture from then on).
PicCtlRec* PicListCreateFromPicture(PwlWindow* dialog, int32_t id, BitmapRec* picture);
int32_t PicListSetItems(PwlWindow* dialog, int32_t id, const char* text, int replace);
Flag16 PicListSetArray(PwlWindow* dialog, int32_t id, char*** items, int32_t count, int32_t capacity);
int32_t PicListCount(PwlWindow* dialog, int32_t id);
void PicListSelect(PwlWindow* dialog, int32_t id, int32_t index);
void PicListGetText(PwlWindow* dialog, int32_t id, int32_t index, char* out, int32_t size);
Flag16 PicListRender(PwlWindow* dialog, int32_t id, PicListRec* list);
Flag16 PicListRefresh(PwlWindow* dialog, int32_t id, PicListRec* list);
void PicListParamsInit(PickerParams* params, PwlWindow* dialog, int32_t id);
void PicListFree(PicListRec** list);

// ---- Drawing and input of the controls (piccontrol_paint.cpp) ----

// The record whose dialog and control id name a native window, or null.
PicCtlRec* BitmapCtlFind(PwlNwnd native);
// One-pixel bevel lines: top and left in `first`, then, when asked, right and
// bottom in `second` (colours in the program's RGB order).
void DrawBevelLines(PwlNdc dc, const PwlRect& rect, uint32_t first, uint32_t second, int drawSecond);
// Paints a control of `width` x `height` client pixels; `pressed` is its pressed look.
void BitmapCtlPaint(PwlNdc dc, const PicCtlRec* record, int width, int height, int pressed);
// Whether the control shows pressed now (captured with the pointer inside, Space held, or latched).
Flag16 BitmapCtlShowsPressed(const PicCtlRec* record);
// The window procedure of a picture control's native window. *handled is 0
// for the messages the window's own procedure then handles as usual.
intptr_t BitmapCtlWndProc(PwlNwnd native, uint32_t msg, uintptr_t wparam, intptr_t lparam, Flag16* handled);
// The layer's key code of a navigation key for a picker's grid (Page Up 305,
// Page Down 306, End 310, Home 309, Left 304, Up 301, Right 303, Down 302), else 0.
int32_t PickerKeyCode(int virtualKey);
// Drops the tracking state of a record that goes.
void BitmapCtlForget(const PicCtlRec* record);
// The key-up message the procedure takes for Space (the native queue of this
// platform has none; toolkits that report key releases send it).
enum : uint32_t { kBitmapCtlKeyUp = 257 };
