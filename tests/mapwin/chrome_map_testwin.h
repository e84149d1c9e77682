#pragma once
// The frame and its event queue for the map window's chrome test.
#include <cstdint>

struct PwlWindow;

// The whole frame (menus, status bar, toolbars) begun and ended.
bool ChromeFrameBegin();
void ChromeFrameEnd();
void ChromePump();
// Input posted to the layer's queue and handled.
void ChromeWheel(PwlWindow* window, int delta, int h, int v);
void ChromeMiddle(PwlWindow* window, int down, int h, int v);
void ChromeMove(PwlWindow* window, int h, int v);
// The status bar shown along the bottom of the frame, the document area above it.
bool ChromeStatusBarAtTheBottom();
void ChromeStatusText(int pane, const char* text);
// A picture of the frame as PNG: the number of its colours.
int ChromeGrabFrame(const char* png);
