#pragma once
// A window redrawn now (from its off-screen buffer or by its background
// colour), its pixels scrolled together with the
// buffer, and the corner between its two scroll bars.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlRect;
struct PwlNativeDc_;

enum : int { kRedrawChildren = 0, kRedrawFromBuffer = 1, kRedrawByKind = 2 };
// Mode 1 repaints from the off-screen buffer when it can (then the kind's
// overlayRedraw and redrawExtras put back what lies on top), else draws as
// mode 2; mode 2 fills the background (no kind paints without a picture);
// both then paint the size box. Every mode
// from 0 to 2 ends by updating the window's child windows at once.
void WinRedrawKind(PwlWindow* window, int mode);
// The square between the two scroll bars, in system colour 16, when the
// window shows both bars.
void WinPaintSizeBox(PwlWindow* window);
// Scrolls the pixels of the part of `rect` (null: the client area) inside the
// client area by (dx, dy) together with the off-screen buffer. With repaint
// the strips the scroll uncovered are filled with the background colour and
// marked for the window's next drawing.
void WinScrollRect(PwlWindow* window, const PwlRect* rect, int dx, int dy, int repaint);
// Scrolls the off-screen buffer's contents of `rect` (null: all) by (dx, dy),
// lets the map overlay draw again, and when the window's record asks for it
// erases (background colour) and invalidates what still awaits repaint.
void WinScrollAndUpdate(PwlWindow* window, const PwlRect* rect, int dx, int dy);
// Takes `rect` (null: the whole window) off the area awaiting repaint.
Flag16 WinValidateRect(PwlWindow* window, const PwlRect* rect);
// A new device context of the window's native window clipped to the area
// awaiting repaint; the caller releases it (pwl_gdi_drv()->delete_dc). Null
// when the window has no native window.
PwlNativeDc_* WinClipToUpdate(PwlWindow* window);
// 1 when any part of the window awaits repaint.
Flag16 WinHasUpdateRect(PwlWindow* window);
// The window's background colour as red x 65536 + green x 256 + blue.
std::uint32_t WinBackgroundColour(PwlWindow* window);
