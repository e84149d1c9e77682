#pragma once
// A window drawn at its own size into a picture file of an export kind (PNG,
// EMF, ...), for those that hand pictures of windows on: the clipboard and
// the data object of a window. Kept apart from winexport.h, whose options
// record the window layer's callers need not see.
#include "core/types.h"

struct PwlWindow;

// 1 when the whole file was written; failures are reported.
Flag16 WinRenderPictureFile(PwlWindow* window, const char* path, int kind);
