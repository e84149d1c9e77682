#pragma once
// The program's own layer over the window layer's window calls: document
// windows keep their state in their registry record, a minimised frame keeps
// the wishes of its windows, and windows close through the registry.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlRect;
struct PwlPoint;
struct ListHeader;
struct ListNode;

Flag16 LayerTypeIsDocument(int32_t type);
void WinInvalidateRect(PwlWindow* window, const PwlRect* rect);
void WinInvalidateRectRaw(PwlWindow* window, const PwlRect* rect);
// Fills a rectangle in one colour without an outline, keeping the window's
// drawing state; an empty rectangle draws nothing.
void WinFillRectSolid(PwlWindow* window, const PwlRect* rect, uint32_t colour);
PwlWindow* WinGetFocus();
// Brings a window to the front, restoring it when minimised.
void WinRaise(PwlWindow* window);
// True when the outer rectangles of the two windows share any part.
bool WinOverlap(PwlWindow* a, PwlWindow* b);
// Closes a window: a document window tells its dependants, leaves the
// registry and is destroyed; any other window is destroyed at once.
void CloseDocumentWindow(PwlWindow* window);
void MouseCaptureSet(PwlWindow* window);
void MouseCaptureRelease();
PwlWindow* MouseCaptureWindow();
void CursorBeginWait();
void WinGetRawClientRect(PwlWindow* window, PwlRect* rect);
// The client rectangle less the space of the window's own shown scroll bars.
void WinGetClientRect(PwlWindow* window, PwlRect* rect);
Flag16 WinUpdateInProgress();
void WinUpdateNow(PwlWindow* window);
// While the frame is minimised a window of the frame only records the wish.
void WinShow(PwlWindow* window, int show);
// After a window was shown or hidden: the Window menu's list follows.
void WinListShownChanged(PwlWindow* window);
void WinEnable(PwlWindow* window, int enable);
void WinSetScrollBarsShown(PwlWindow* window, int show);
// Places a document window's own scroll-bar controls along the bottom and
// right edges of the rectangle (null: its raw client rectangle); hidden bars
// take no space.
void WinLayoutScrollBars(PwlWindow* window, const PwlRect* rect);
// Bars 0 (horizontal) and 1 (vertical) of a document window are its own
// scroll-bar controls (none: nothing happens); other bars are the window's.
void WinSetScrollPos(PwlWindow* window, int bar, int32_t position);
void WinSetScrollProportion(PwlWindow* window, int bar, int32_t proportion);
// A control bar is enabled only while minimum < maximum.
void WinSetScrollRange(PwlWindow* window, int bar, int32_t minimum, int32_t maximum);

// Places a tool window of the given size in a corner of a free area (2 top
// left, 3 bottom left, 4 bottom right, other top right) and shrinks the area.
void DlgFitOnScreen(PwlRect* rect, PwlRect* area, int width, int height, int corner);

// Scroll bars of view windows run from 0 to 16,384.
constexpr int kScrollRange = 16384;
struct ViewRec {
    double x0, y0, w, h;    // the full extent: origin and signed size
    double x1, y1, w1, h1;  // the visible area
};
void ScrollPosFromView(const ViewRec* view, int positions[2], const double centre[2]);
void ViewPointFromScroll(const int positions[2], double point[2], const ViewRec* view);
// The orientation swaps x corners (2, 3) and y corners (1, 2).
void WinSetViewRect(ViewRec* view, const double rect[4], int orientation);

// Lists beyond the core's own: a node's first word is its link.
void ListInsertAt(ListHeader* list, ListNode* node, int index);
Flag16 ListTakeNth(ListHeader* list, ListNode** node, int index);
int ListCount(const ListHeader* list);
int ListIndexOf(const ListHeader* list, const ListNode* node);
void ListAppendList(ListHeader* list, const ListHeader* other, int where);

// Window placement: the client area's top-left corner in screen coordinates
// and its size (height, width).
void WinGetOriginSize(PwlWindow* window, int16_t origin[2], int16_t size[2]);
// Points of a window's client area in its parent's coordinates (the
// document area's for a document, the screen's for a window without a
// parent), as the layer moves windows; sums stop at the 16-bit ends.
void WinClientToFrame(PwlWindow* window, PwlPoint* points, int count);
// The window's client rectangle so converted.
PwlRect WinPlaceInParent(PwlWindow* window);
// Moves a top-level or child window to an origin (v, h) and size (height,
// width), either of them null to keep it, then shows or hides it.
void WinMoveTo(PwlWindow* window, int show, const int16_t* origin, const int16_t* size);
// Moves a window's client area to origin (v, h; null keeps it) in its
// parent's coordinates and sizes it (0 keeps a side); a side that would pass
// 32767 keeps its length and the window moves back. 0 for no window.
Flag16 WinMoveResize(PwlWindow* window, const int16_t* origin, int16_t width, int16_t height);
// The platform's cursor-key codes as the window layer's key codes.
int32_t KeyFromVirtualKey(int32_t code);
// Whether a window is busy: a document window's busy flag, or the frame's owner flag.
Flag16 WinIsBusyKind(PwlWindow* window);

// Pictures: recording a window's drawing into a picture of a rectangle.
Flag16 PictureOpen(PwlWindow* window, const PwlRect* rect);
// The window when recording began, else null.
PwlWindow* PictureOpenOn(PwlWindow* window, const PwlRect* rect);
// Ends the recording on the window PictureOpenOn gave; null gives null.
void* PictureClose(PwlWindow* window);
Flag16 PictureDraw(PwlWindow* window, void* picture, const PwlRect* rect);
// Copies the part of a bitmap from (x, y) to the rectangle's top-left
// corner, cut to the rectangle and to what remains of the bitmap; no scaling.
void DrawBitmapClipped(PwlWindow* window, void* bitmap, int x, int y, const PwlRect* rect);
