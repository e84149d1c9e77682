#pragma once
// Free-standing edit controls of the program's windows (a browser cell, an
// Info window value): created, shown, hidden and fed the keys a cell editor
// wants (Tab and Enter type their characters instead of moving the focus).
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;

struct ProgEditCtl {
    PwlWindow* control = nullptr;
    PwlWindow* parent = nullptr;
    int16_t shown = 0;
    void* font = nullptr;  // the font object made for the control, or none
};

ProgEditCtl* CtlCreate(const PwlRect* rect, PwlWindow* parent, int32_t id, int multiLine);
ProgEditCtl* CtlCreateFocused(const PwlRect* rect, PwlWindow* parent, int32_t id);
void CtlDestroy(ProgEditCtl** control);
void CtlHide(ProgEditCtl* control);
void CtlShowAt(ProgEditCtl* control, const PwlRect* rect, int repaint);
void CtlSetFocus(ProgEditCtl* control, int doIt);
Flag16 CtlIsVisible(const ProgEditCtl* control);
// The edit-text limit: on this platform always the largest one.
void EditLimitText(ProgEditCtl* control, int32_t maximum);
// A text of any length (no 64 KB step is needed here).
void EditSetLongText(ProgEditCtl* control, const char* text);
void CtlGetText(ProgEditCtl* control, char* buffer, int size);

// The selection of an edit control, in characters; 0..0 without a control.
void EditSetSel(ProgEditCtl* control, int32_t start, int32_t end);
void EditGetSel(ProgEditCtl* control, int32_t* start, int32_t* end);

// The Edit menu's commands on the control. Cut, copy and paste go through the
// window layer's clipboard as text; cut and clear change a read-only control
// in no way. Undo answers 1 when the control could undo and did.
Flag16 EditCtlUndo(ProgEditCtl* control);
void EditCtlCut(ProgEditCtl* control);
void EditCtlCopy(ProgEditCtl* control);
void EditCtlClear(ProgEditCtl* control);
void EditCtlPaste(ProgEditCtl* control);
// The undo/redo word the Edit menu reads: flips with every undo of a control.
int16_t EditUndoRedoState();

// The character a key types into the control (Tab 9, Enter a line feed) and
// its key data; 0 when the key is not the control's.
Flag16 EditCtlKeyChar(int32_t key, int ctrl, int32_t* character, uint32_t* keyData);
// Key events of the owner for the control, and the Edit menu's commands
// 201 (undo: its answer) and 202..205 (cut, copy, paste, clear: 1).
Flag16 EditCtlEventHandler(PwlWindow* owner, ProgEditCtl* control, PwlEvent* event);

int EditMarginLeftGet();
int EditMarginRightGet();
void EditMarginsSet(int left, int right);
