#pragma once
// Off-screen drawing and progressive redraw: a window that asks for it draws
// into a buffer of its client size, and the screen is refreshed from the
// buffer on paint, at the end of a redraw and at fixed intervals while a long
// redraw runs. The buffer keeps the area that still has to be drawn.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

// The "OffscreenBitmap" setting (on unless the start-up reading turns it off).
void OffscreenSetEnabled(int on);

Flag16 WinOffscreenMark(PwlWindow* w);
// 1 when the buffer has the client size; else the buffer is made again and the answer is 0.
Flag16 WinOffscreenFit(PwlWindow* w);
Flag16 WinOffscreenHasBuffer(PwlWindow* w);
// Forgets the window's buffer (when the window goes).
void OffscreenRelease(PwlWindow* w);
// Adds a rectangle {top, left, bottom, right} to the area to redraw; null: the whole client area.
void WinOffscreenAddDirty(PwlWindow* w, const std::int16_t* rect);
Flag16 WinOffscreenHasDirty(PwlWindow* w);
// Scrolls the buffer's contents and marks the uncovered strips.
void WinOffscreenScroll(PwlWindow* w, const std::int16_t* rect, int dx, int dy);
void WinOffscreenAddOffset(PwlWindow* w, int dx, int dy);
// Repaints the screen from the buffer; 0 when the window must be drawn.
Flag16 WinOffscreenPaint(PwlWindow* w);
// The client size the buffer was made for; 0 without a buffer.
Flag16 WinOffscreenSize(PwlWindow* w, int* width, int* height);
// Copies the client part {left, top, right, bottom} of the window's picture to
// (toX, toY) of another window's drawing. 0, with nothing copied, when there
// is no whole picture: no buffer, areas still to draw, a drawing under way, or
// a part outside the buffer.
Flag16 WinOffscreenCopyTo(PwlWindow* w, const std::int32_t* part, PwlWindow* to, int toX, int toY);

// The redraw protocol. A window without a buffer draws to the screen.
Flag16 WinDrawBegin(PwlWindow* w, int progressive);
Flag16 WinDrawEnd(PwlWindow* w, int show);
// 1 when the dirty area must be drawn (its bounds grow `rect`); 0 when the
// buffer was only copied to the screen.
Flag16 WinDrawDirtyBegin(PwlWindow* w, std::int16_t* rect);
void WinDrawDirtyEnd(PwlWindow* w);
std::uint32_t WinDrawTick();
Flag16 WinIsBeingDrawn(PwlWindow* w);
void DrawTimingGet(std::int32_t* lead, std::int32_t* interval);
void DrawTimingSet(std::int32_t lead, std::int32_t interval);
