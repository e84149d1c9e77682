#pragma once
// The program's fonts on its own edit controls (kept apart from editctl.h:
// the font code's rectangles and the window layer's share a name).
#include "geometry/styles.h"

struct PwlWindow;
struct ProgEditCtl;
struct PwlNativeLogFont;

// Gives the control the program's font as the window would draw it: a
// RichEdit control as the character format of all its text (the selection
// kept), any other edit control as a font object of its own with the
// program's edit margins.
void CtlApplyFont(PwlWindow* window, ProgEditCtl* control, const FontStyle* font);
void EditCtlSetLogFont(ProgEditCtl* control, const PwlNativeLogFont* font);
