#pragma once
// The docking area at the top of the frame: up to 6 rows of up to 96 docked
// button pads, laid out left to right, growing and shrinking with its rows.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;

constexpr int kToolbarRows = 6;
constexpr int kToolbarSlots = 96;

// What the area keeps of each pad: docked flag, whether it may dock, its
// docked rectangle and its remembered row (-1 none) and slot.
struct ToolbarPadState {
    int16_t docked = 0;
    int16_t dockable = 1;
    PwlRect dockedRect{};
    int16_t row = -1;
    int16_t slot = 0;
};

struct ToolbarMgrRec {
    int32_t shown = 0;
    int32_t initialHeight = 0;
    int32_t rowCount = 0;
    PwlWindow* slots[kToolbarRows][kToolbarSlots] = {};
};

Flag16 ToolbarMgrCreate();
void ToolbarMgrDestroy();
PwlWindow* ToolbarMgrWindow();
ToolbarMgrRec* ToolbarMgrRecord();
void ToolbarManagerEventHandler(PwlWindow* window, PwlEvent* event, void* record);

int32_t ToolbarManagerRowCount();
// The pads' button height and margin (small buttons 22 and 3, large 30 and 5).
void ToolbarSetButtonSize(int buttonHeight, int margin);
int32_t ToolbarRowHeight();
int32_t ToolbarHeightFor(int rows);
Flag16 WinIsButtonPad(PwlWindow* window);
// The Select tool becomes the current tool and the other tools' commands are
// greyed: no window is there to take them.
void ToolsResetToSelect();

// The state the area keeps for a pad (made on first ask; null for null).
ToolbarPadState* ToolbarPadStateOf(PwlWindow* pad);
void ToolbarPadForget(PwlWindow* pad);

enum : int32_t {
    kDockDock = 2,
    kDockDockShow = 3,
    kDockUndock = 4,
    kDockUndockShow = 5,
    kDockMoveDock = 18,
    kDockMoveUndock = 20,
    kDockMove = 32,
};
// Docks, undocks or moves a pad; the point is in screen coordinates (null:
// the pad's remembered place). Gives the row count after, or 0 when nothing
// was done.
int32_t ToolbarDock(PwlWindow* pad, int32_t mode, const PwlPoint* point);
// The frame's size message: the area follows the frame's width.
void ToolbarMgrFrameSized(PwlWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam);
void ToolbarMgrFollowFrame(PwlWindow* window, int sizeType, int width, int height);
// Lays a row out from a slot on.
void ToolbarRowLayout(ToolbarMgrRec* record, int row, int firstSlot, int show);
