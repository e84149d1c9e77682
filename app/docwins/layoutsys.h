#pragma once
// The window-layer and registry services the layout window uses, in plain
// terms.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct LayoutRec;
struct TableRec;

constexpr int kLayoutMenu = 10;

void LayoutSysClientSize(PwlWindow* window, int* width, int* height);
PwlWindow* LayoutSysFront();
void LayoutSysStatus(int pane, const char* text);
// A pixel rectangle to repaint (null: the whole client).
void LayoutSysInvalidate(PwlWindow* window, const IntRect* rect);
void LayoutSysFrameArea(int* width, int* height);
// A registered layout window (top, left, bottom, right); with defaultPlace
// the frame's next placement. Null when it cannot be made.
PwlWindow* LayoutSysCreate(const std::int16_t rect[4], LayoutRec* layout, int defaultPlace);
void LayoutSysDestroy(PwlWindow* window);
// One of the window's own bars (0 horizontal, 1 vertical): range 0 disables it.
void LayoutSysSetScrollBar(PwlWindow* window, int bar, int range, int position);
void LayoutSysShow(PwlWindow* window);
void LayoutSysMenusFront();
// The ruler bands from the ruler font.
void LayoutSysRulerMetrics(PwlWindow* window, LayoutRec* layout);
void LayoutSysShowTable(PwlWindow* window, TableRec* table);
void LayoutSysSetTitle(PwlWindow* window);
void LayoutSysWindowClosing(PwlWindow* window);
void LayoutSysSetRecord(PwlWindow* window, LayoutRec* layout);
// Another layout window than this one is open.
Flag16 LayoutSysAnyOther(PwlWindow* window);
std::vector<PwlWindow*> LayoutSysWindows();
PwlWindow* LayoutSysFromId(std::int32_t id);
std::int32_t LayoutSysIdOf(PwlWindow* window);
int LayoutSysKindOf(PwlWindow* window);
// The title of a window (empty without one).
void LayoutSysTitle(PwlWindow* window, char* out, int size);
// The document windows in registry order.
std::vector<PwlWindow*> LayoutSysDocumentWindows();
// A window's client extent in inches: its client origin in the frame and its size.
void LayoutSysClientExtent(PwlWindow* window, DRect* inches);
Flag16 LayoutSysIsValid(PwlWindow* window);
// What a layout window frees closed without its close event.
void LayoutSysRelease(PwlWindow* window);
