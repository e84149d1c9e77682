#include "frame/drawstart.h"

#include "frame/drawdither.h"
#include "frame/font.h"

void FrameDrawingStart() {
    DialogFontInit();
}

void FrameDrawingStop() {
    DitherBrushFree();
}
