#pragma once
// Window placement: the remembered position and size of each window (the
// frame's own and each registered window's), the extents the window
// functions report in inches, document windows made as separate top-level
// windows outside the document-area mode, and the frame's outside-owner state.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;

// Remembers where a window is: the frame (unless minimised) its outer and
// client rectangles in screen coordinates; another registered window (unless
// minimised or maximised) the top and left of its client area (in the
// document area's coordinates, or the screen's for a top-level window) and
// its height and width.
void WinSavePlacement(PwlWindow* window);
// Whether the window is minimised.
Flag16 WinIsIconic(PwlWindow* window);
// The remembered placement {top, left, height, width}; 0 when there is none.
Flag16 WinGetPlacement(PwlWindow* window, std::int16_t placement[4]);
// (0, 0, height, width) of the remembered placement as {top, left, bottom, right}.
void WinGetPlacementRect(PwlWindow* window, std::int16_t rect[4]);
// The remembered frame rectangles (screen), {top, left, bottom, right}; 0 before the first save.
Flag16 FramePlacementGet(std::int16_t outer[4], std::int16_t client[4]);

// The frame's first placement, set before the frame is made: the frame's own
// rectangle (the window manager's decoration left out) kept in the settings
// store when the screen can show it, else nine tenths of the screen, centred.
// FramePlaceAsChosen gives the made frame that rectangle exactly, before it
// is first shown. The store keeps the frame's own rectangle when the program
// ends (not while it is minimised).
void FrameChooseFirstPlacement();
void FramePlaceAsChosen();
void FrameStorePlacement();

// In inches: the outer top-left corner (x, y) and the client width and
// height, from the remembered placement (a minimised or maximised window
// reports its last normal placement). Any output may be null.
void WinGetFrameExtent(PwlWindow* window, double origin[2], double* width, double* height);
// The same from the window's present state (a minimised window from its
// remembered placement), without its own scroll bars.
void WinGetClientExtent(PwlWindow* window, double origin[2], double* width, double* height);
// The conversion both use: a client placement {top, left, height, width} in
// pixels to inches, the corner moved to the outer corner.
void PlacementToInches(const std::int16_t placement[4], int toolStyle, double origin[2], double* width,
                       double* height);

// A window's Position names the outer corner of its frame; the window layer
// places client areas. The frame offsets come from the document windows' real
// frame (FrameMetricsMeasure, at start-up). Both work in place on a corner
// {top, left} in pixels.
void FrameMetricsMeasure();
// The client width at which a document window's title bar shows its title
// whole; 0 when the toolkit cannot tell.
int WinTitleClientWidth(PwlWindow* window);
void WinPositionToClient(std::int16_t corner[2], int toolStyle);
void WinClientToPosition(std::int16_t corner[2], int toolStyle);
// A document window's rectangle {top, left, bottom, right} whose corner is
// its Position, moved (size kept, saturating) to where its client area goes.
void WinPositionRectToClient(std::int16_t rect[4]);
// The Position of a placed window {x, y} in inches at `perInch` pixels an
// inch: its client corner in its parent moved to the outer corner.
void WinPositionInches(PwlWindow* window, double perInchX, double perInchY, double position[2]);

// The resolution text and symbols are sized at: a print job's or a printed
// layout's vertical resolution, else the output scale times the screen's.
double ViewZoomFactor();
// A window's position and extents in inches for the window-information
// functions: document kinds from their remembered placement, tool windows
// with their frame and caption, the frame from its outer rectangle (the
// extents are its width and height). Other kinds give 0; null outputs are skipped.
void WinGetPaperSize(PwlWindow* window, int kind, double origin[2], double* extent1, double* extent2);

// Kinds 8 to 13, 15, 19 and 25: the tool windows, which float beside the
// document windows.
Flag16 WinKindIsToolWindow(int kind);
// Tool windows answer whether their floating window is shown; every other
// kind gives 1.
Flag16 WinKindHasFloat(PwlWindow* window, int kind);

// The frame's outside-owner flag follows the modal-owner attribute; a change
// rebuilds the menu accelerators.
void FrameSyncBusy();
Flag16 FrameOwnerFlag();

// The two stored creation values of the window layer: the native parent of
// the next window, and the document-window mode (1 and 4: the document-area
// modes; low 14 bits 2: document windows without a maximise box).
std::intptr_t GetLayerAttr10051();
void SetLayerAttr10051(std::intptr_t value);
std::intptr_t GetLayerAttr10052();
void SetLayerAttr10052(std::intptr_t value);
