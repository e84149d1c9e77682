#pragma once
// Tiling, cascading and the default placement of document windows when the
// window layer runs without a document area of its own, and the size states
// that statements ask for.
#include <cstdint>

#include "core/types.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;

constexpr int kTileMax = 6;

// The tiles of n windows (1 to 6) in an area; out gets n rectangles.
void WinTileRects(int n, const PwlRect& area, PwlRect* out);
// The i-th cascade position (0-based) in an area, with the offsets (h, v).
PwlRect WinCascadeRect(int i, const PwlRect& area, int offsetH, int offsetV);

// The document windows in registry order (kinds 1 to 7, 27, 28); the count.
int WinTileDocuments(PwlWindow** out, int max);
// The area the document windows share, in their parent's coordinates: the
// document area, or the frame's client area less the status bar and the
// docked toolbars.
void FrameGetClientArea(PwlRect* area);
// The document area less room for a window's border and title on its right
// and bottom: where DlgFitOnScreen places the floating windows so that they
// show whole.
PwlRect WinFloatPlacementArea();

int32_t WinTile();
// Raises document window n (from 0) in the registry's order; 0 when there are fewer.
Flag16 WindowListCommand(int n);
int32_t WinCascade();
int32_t WinArrangeIcons();

// Completes the rectangle of a new document window.
void WinDefaultPlacement(PwlRect* rect, int extraWidth);
// The default placement of a new document window, as the window is made (by
// its client area): a cascade step names the outer corner, so the client
// corner lies one frame and caption further in; a given or requested corner
// stays as it is.
void WinDefaultDocumentPlacement(PwlRect* rect);
// The same for a window given no place at all, at a height and width, as
// {top, left, bottom, right}.
void WinDefaultDocumentRect(std::int16_t rect[4], int height, int width);
// A drop on the frame asks the next new window to open at a point (frame coordinates).
void WinRequestPlacement(int16_t h, int16_t v);
void WinPlacementReset();
// Keeps a window rectangle on the screen, size kept.
void RectFitScreen(PwlRect* rect);

// 0 restores, 1 minimises, 2 maximises; gives the state before (0, 1, 2).
int WinSetSizeState(PwlWindow* window, int state);
// Shows the native window normal (0), minimised (1) or maximised (2); other modes do nothing.
void WinShowNative(PwlWindow* window, int mode);
