#include "frame/drawstart.h"

#include "draw/drawdither.h"
#include "frame/font.h"
#include "frame/popupmenu.h"

void FrameDrawingStart() {
    DialogFontInit();
    PopupMenuClassRegister();
}

void FrameDrawingStop() {
    DitherBrushFree();
}
