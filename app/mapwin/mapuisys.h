#pragma once
// The window-layer and registry services the map window's interactive code
// uses, in plain terms (the window layer's headers define the point and
// rectangle types differently from the program's).
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"

struct PwlWindow;
struct PwlEvent;

int MapUiWindowKind(PwlWindow* window);
PwlWindow* MapUiFrontWindow();
// A pane of the frame's status bar (0 to 5).
void MapUiStatusPane(int pane, const char* text);
Flag16 MapUiIsValid(PwlWindow* window);

// Event fields.
int MapUiEventKind(const PwlEvent* event);
int MapUiEventFocusGained(const PwlEvent* event);
void MapUiEventMouse(const PwlEvent* event, int* h, int* v);
// The mouse event's Shift and Ctrl flags and its button (0 left, 1 right, 2 middle).
void MapUiEventButtons(const PwlEvent* event, int* shift, int* control, int* button);
void MapUiSetEventButtons(PwlEvent* event, int shift, int control, int button);
int MapUiEventKey(const PwlEvent* event);
// The id of the cursor the window shows.
int MapUiCursorId(PwlWindow* window);
// The mouse held for the window while a drag lasts (on), or let go.
void MapUiCaptureMouse(PwlWindow* window, int on);
// A key event's Shift and Ctrl flags.
void MapUiEventKeyMods(const PwlEvent* event, int* shift, int* control);
// A scroll-bar event's code (1 line up or left, 2 line down or right, 3 and
// 4 pages, 5 the thumb) and thumb position; kinds 11 vertical, 12 horizontal.
void MapUiEventScroll(const PwlEvent* event, int* code, int* position);
void MapUiMakeScrollEvent(PwlEvent* event, int kind, int code, int position);
void MapUiMakeEvent(PwlEvent* event, int kind);
void MapUiMakeMouseEvent(PwlEvent* event, int kind, int h, int v);
// Event kinds of the mouse.
enum : int { kMapUiMouseDown = 6, kMapUiMouseUp = 7, kMapUiMouseMove = 8, kMapUiMouseDouble = 9 };
void MapUiMakeKeyEvent(PwlEvent* event, int key);
void MapUiSetKeyMods(PwlEvent* event, int shift, int control);
void MapUiMakeFocusEvent(PwlEvent* event, int gained);
// The size of the window layer's event record (to hold one on the stack).
constexpr int kMapUiEventBytes = 128;

// The client area of a window in pixels.
void MapUiClientSize(PwlWindow* window, int* width, int* height);
// Repaint of the whole client area or of a pixel rectangle (l, t, r, b).
void MapUiInvalidate(PwlWindow* window);
void MapUiInvalidateRect(PwlWindow* window, int l, int t, int r, int b, int raw);

// A registered document window of a kind with its record; null on failure.
PwlWindow* MapUiCreateWindow(int kind, int top, int left, int bottom, int right, const char* title,
                             void* record);
void MapUiShow(PwlWindow* window, int show);

// The window's drawing clipped to a pixel rectangle (top, left, bottom, right
// as the window layer orders them); null removes the clip.
void MapUiSetClip(DrawSurface* window, const std::int16_t* topLeftBottomRight);

// Drawing into the window's current target.
void MapUiFillRect(DrawSurface* window, int l, int t, int r, int b, std::uint32_t rgb);
void MapUiInvertRect(DrawSurface* window, int l, int t, int r, int b);
void MapUiText(DrawSurface* window, int h, int v, const char* text, std::uint32_t rgb);
int MapUiTextWidth(DrawSurface* window, const char* text);
int MapUiLineHeight(DrawSurface* window);
void MapUiDestroyWindow(PwlWindow* window);
// Whether a window of the kind other than `except` is registered.
Flag16 MapUiKindExists(int kind, PwlWindow* except);
