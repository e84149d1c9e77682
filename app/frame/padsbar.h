#pragma once
// The bar that docked button pads sit in, in rows at the top of the frame.
// The toolbar manager may take it over by filling the operations; until then
// the rows are kept here.
#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct ButtonPadRec;
struct PwlWindow;

enum : int {
    kPadBarShow = 2,
    kPadBarInsert = 3,
    kPadBarHide = 4,
    kPadBarTakeOut = 5,
    kPadBarMove = 32,
};
constexpr int kPadBarMaxRows = 6;
constexpr int kPadBarMaxCols = 96;

struct PadBarOps {
    // op 2 show at the stored row and column, 3 insert at a point, 4 hide,
    // 5 take out, 32 move to the stored row and column. 0 when refused.
    Flag16 (*op)(int op, ButtonPadRec* pad, PwlPoint at);
    // The bar's rectangle in the frame's client coordinates.
    PwlRect (*rect)();
    int (*rows)();
    int (*rowHeight)();
    // The parent of the docked windows (null: the frame).
    PwlWindow* (*window)();
};
// Null gives the bar kept here back.
void PadBarSetOps(const PadBarOps* ops);
Flag16 PadBarOp(int op, ButtonPadRec* pad, PwlPoint at);
PwlRect PadBarRect();
int PadBarRows();
int PadBarRowHeight();
PwlWindow* PadBarWindow();
// Whether the bar holds the pad.
Flag16 PadBarHolds(const ButtonPadRec* pad);
void PadBarReset();
