#pragma once
// The window-layer services the browser uses, in plain terms: the browser's
// own files keep the program's point and rectangle types, which the window
// layer's headers define differently.
#include <cstdint>

#include "core/types.h"
#include "dialogs/cursorzone.h"
#include "winkinds/winkind.h"

struct PwlWindow;
struct PwlEvent;
struct ProgEditCtl;
struct NotifyEvent;
struct TableRec;

constexpr int kBrowserKind = kWinKindBrowser;

// A window event as the browser reads it.
struct BrowserEvent {
    int kind;  // the window layer's event kinds (0 create ... 15 control)
    int h, v, shift, control;
    int button;           // mouse events: 0 the left button, 1 the right, 2 another
    int active;           // focus events: 1 gained
    int width, height;    // size events
    int code, position;   // scroll events
    int key;              // key events
    int command;          // a menu command, or 0
    NotifyEvent* notify;  // a notification, or null
};
enum : int {
    kBrEvCreate = 0,
    kBrEvFocus = 2,
    kBrEvSize = 3,
    kBrEvUpdate = 4,
    kBrEvClose = 5,
    kBrEvMouseDown = 6,
    kBrEvMouseUp = 7,
    kBrEvMouseMove = 8,
    kBrEvMouseDouble = 9,
    kBrEvChar = 10,
    kBrEvVScroll = 11,
    kBrEvHScroll = 12,
    kBrEvEditorChanged = 15,  // the cell editor's text changed
};

// The browser's side of its events: 1 when it handled the event.
int BrowserEventHandler(PwlWindow* window, const BrowserEvent* event, void* record);
// A Set Window option of the window (the frame's option numbers): 1 when the browser keeps it.
int BrowserOnOption(PwlWindow* window, int option, int value, void* record);
// The open cell editor of a browser's record, or null.
ProgEditCtl* BrowserEditorOf(void* record);
// Installs (or removes) the kind's handler, which decodes events for BrowserEventHandler.
// Every event of a browser window, through the browser's own handler.
void BrowserSysEventHandler(PwlWindow* window, PwlEvent* event, void* record);

// A registered document window of kind 2 (top, left, bottom, right), shown
// later; null when it cannot be made.
// Its client area reads as a table of the record's rows to assistive
// technology, until BrowserSysForgetGrid (before the record goes).
PwlWindow* BrowserSysCreate(const std::int16_t rect[4], void* record);
void BrowserSysForgetGrid(PwlWindow* window);
void BrowserSysSetTitle(PwlWindow* window, const char* alias);
// 1 when the window was already being closed (else it is marked so now).
Flag16 BrowserSysClosing(PwlWindow* window);
PwlWindow* BrowserSysFront();
void BrowserSysStatus(const char* text);
void BrowserSysBeep();
// The menu bar shows the browser's own menu (the front window changed).
void BrowserSysMenusFront();
void BrowserSysEnable(int command, int enable);
void BrowserSysMenuText(int command, const char* text);
void BrowserSysCheck(int command, int checked);
// The window's shortcut menu at a client point.
void BrowserSysShortcut(PwlWindow* window, int h, int v);
void BrowserSysCapture(PwlWindow* window, int on);
// Whether the Info tool is the current tool; shows a row of a table in the
// Info window (none: the window is emptied).
Flag16 BrowserSysInfoToolCurrent();
void BrowserSysInfoRow(TableRec* table, std::int32_t row);
// The cursor of the zone under a client point (the alternative ones while
// the Info or hotlink tool is current), the arrow outside every zone.
void BrowserSysZoneCursor(PwlWindow* window, const CursorZoneList* zones, int h, int v);
// The area new document windows share (width, height), and the height of a
// horizontal scroll bar and the width of a vertical one.
void BrowserSysFrameArea(int* width, int* height);
void BrowserSysScrollBarSizes(int* horizontalHeight, int* verticalWidth);
// Gives a window a client size at a place (top, left) in the document area,
// or its own place when origin is null.
void BrowserSysPlace(PwlWindow* window, const int* origin, int width, int height);
// The client width at which the window's title shows whole (0 when unknown).
int BrowserSysTitleWidth(PwlWindow* window);
// The window's Set Window options (read-only) reach the browser's record: the
// kind table's entry.
std::int16_t BrowserWindowOption(PwlWindow* window, int option, int value);

// Drawing and update regions of the window's client area.
Flag16 BrowserSysNeedsUpdate(PwlWindow* window, int l, int t, int r, int b);
void BrowserSysInvalidate(PwlWindow* window, int l, int t, int r, int b);
void BrowserSysInvalidateAll(PwlWindow* window);
void BrowserSysScrollPixels(PwlWindow* window, int l, int t, int r, int b, int dh, int dv);
void BrowserSysClip(PwlWindow* window, int l, int t, int r, int b);
void BrowserSysUnclip(PwlWindow* window);
// The drawing mode (0 copy, 2 invert under black figures).
void BrowserSysMode(PwlWindow* window, int mode);
void BrowserSysUpdateNow(PwlWindow* window);

// The cell editor: a single-line edit control over a rectangle, with the
// focus, taking at most `limit` characters (at least one).
ProgEditCtl* BrowserSysEditorOpen(PwlWindow* window, int l, int t, int r, int b, int limit);
void BrowserSysEditorSelectAll(ProgEditCtl* editor);
void BrowserSysEditorText(ProgEditCtl* editor, char* out, int size);
void BrowserSysEditorSetText(ProgEditCtl* editor, const char* text);
// Shows the editor at a rectangle, with the focus when asked.
void BrowserSysEditorMove(ProgEditCtl* editor, int l, int t, int r, int b, int focus);
void BrowserSysEditorHide(ProgEditCtl* editor);
void BrowserSysEditorClose(ProgEditCtl** editor);
