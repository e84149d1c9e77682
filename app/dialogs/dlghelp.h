#pragma once
// Helpers of the dialogs' controls: names typed into expression boxes with
// sensible separators, lists filled from ";"-separated texts, and cursor
// zones of a window.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "dialogs/cursorzone.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;

// The text with `insert` put in place of [selStart, selEnd) and the caret
// after it; 0 (nothing changed) when the result would reach maxLength or 512.
Flag16 EditInsertTextCompute(const char* text, int selStart, int selEnd, const char* insert, int caretOffset,
                             int withCommas, int withBlanks, int maxLength, char* out, int size, int* caret);
// The selection of an edit control of a dialog; 0 when it has none to give.
Flag16 CtlEditGetSel(PwlWindow* dialog, int32_t id, int* start, int* end);
// The same on an edit control of a dialog (at the end of its text when it
// has not the focus).
Flag16 CtlEditInsertText(PwlWindow* dialog, int32_t id, int maxLength, const char* text, int caretOffset,
                         int withCommas, int withBlanks);

// Fills a list control from ";"-separated items ("(-" is skipped); with show
// the list is emptied first. Gives the item count.
int CtlComboFill(PwlWindow* dialog, int32_t id, const char* items, int show);
// The drop-down height of a list of n items of a height: (min(n, 10) + 2) rows.
int CtlComboDropHeight(int items, int itemHeight);

// An edit control's selection removed; the caret stays where it is.
void CtlEditSelectEnd(PwlWindow* dialog, int32_t id);

// Lists of a dialog by control id (a list box, drop-down list or editable
// drop-down). Without such a control: 0, -1 or an empty text.
PwlWindow* CtlGetNative(PwlWindow* dialog, int32_t id);
Flag16 CtlComboSetSel(PwlWindow* dialog, int32_t id, int32_t index);
int32_t CtlComboCount(PwlWindow* dialog, int32_t id);
// Item `index` (at most 255 characters), bounded into out.
Flag16 CtlComboGetItem(PwlWindow* dialog, int32_t id, int32_t index, char* out, int32_t size);
// The selected item; with none, the last one (count - 1).
int32_t CtlComboGetSel(PwlWindow* dialog, int32_t id);
// An editable drop-down's typed text, else the selected item's text.
Flag16 CtlComboGetText(PwlWindow* dialog, int32_t id, char* out, int32_t size);
// The first item equal to text (exact: byte for byte, else ignoring case):
// 1 and its index, or 0 and -1.
Flag16 CtlComboFind(PwlWindow* dialog, int32_t id, int32_t* index, const char* text, int exact);

// The drop-down list whose choice the user changed last, as the frame's
// native hook sees the notifications go by (an edit of a list's text forgets it).
void CtlComboNoteSelChange(int32_t id);
void CtlComboNoteEditChange();
// 1 for a layer list; else whether id (0: the dialog's own) is the list whose
// choice changed last. The note is cleared either way, so one change is acted on once.
Flag16 CtlComboChanged(PwlWindow* dialog, int32_t id);

// Lists that may carry an entry of their own for a value that none of their
// items stands for. A dialog's entries go when the dialog ends.
void CtlComboTrack(PwlWindow* dialog, int32_t id);
// The index of the list's own entry, or -1.
int32_t CtlComboExtraEntry(PwlWindow* dialog, int32_t id);
void CtlComboSetExtraEntry(PwlWindow* dialog, int32_t id, int32_t index);
Flag16 CtlComboUntrackAll(PwlWindow* dialog);
// Whether an index is the list's own entry.
Flag16 CtlComboIsLast(PwlWindow* dialog, int32_t id, int32_t index);
// A list's items become the texts given (its own entry goes); item `select`
// is chosen when there is one.
Flag16 CtlComboSetItems(PwlWindow* dialog, int32_t id, const std::vector<std::string>& items, int32_t select);
// Puts a typed value among a list's items. `other` is the position the list's
// own entry stands before (the count: at the end); an index other than it is
// only chosen. The own entry is replaced by the text, or inserted and marked,
// and chosen.
Flag16 CtlComboSetItemText(PwlWindow* dialog, int32_t id, int32_t index, int32_t other, const char* text);
