#pragma once
// Helpers of the dialogs' controls: names typed into expression boxes with
// sensible separators, lists filled from ";"-separated texts, and cursor
// zones of a window.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;

// The text with `insert` put in place of [selStart, selEnd) and the caret
// after it; 0 (nothing changed) when the result would reach maxLength or 512.
Flag16 EditInsertTextCompute(const char* text, int selStart, int selEnd, const char* insert, int caretOffset,
                             int withCommas, int withBlanks, int maxLength, char* out, int size, int* caret);
// The same on an edit control of a dialog (at the end of its text when it
// has not the focus).
Flag16 CtlEditInsertText(PwlWindow* dialog, int32_t id, int maxLength, const char* text, int caretOffset,
                         int withCommas, int withBlanks);

// Fills a list control from ";"-separated items ("(-" is skipped); with show
// the list is emptied first. Gives the item count.
int CtlComboFill(PwlWindow* dialog, int32_t id, const char* items, int show);
// The drop-down height of a list of n items of a height: (min(n, 10) + 2) rows.
int CtlComboDropHeight(int items, int itemHeight);

struct CursorZone {
    int16_t zone;
    int16_t cursor;
    PwlRect rect;
    int32_t alternative;
};
using CursorZoneList = std::vector<CursorZone>;
// Smaller zones first (by the smaller of width and height).
Flag16 CursorZoneAdd(CursorZoneList* list, int16_t zone, int16_t cursor, int32_t alternative,
                     const PwlRect& rect);
int CursorZoneCompare(const CursorZone& a, const CursorZone& b);
// The first zone holding the point whose id is not 0; 0 when none.
int16_t CursorZoneHit(const CursorZoneList* list, int16_t h, int16_t v, const CursorZone** zone);
Flag16 CursorZoneFind(const CursorZoneList* list, int16_t zone, const CursorZone** out);
// The cursor a point gives: the zone's (or its alternative), else the default.
int32_t CursorZoneCursorAt(const CursorZoneList* list, int16_t h, int16_t v, int32_t defaultCursor,
                           int alternative);
