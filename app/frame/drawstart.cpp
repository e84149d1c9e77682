#include "frame/drawstart.h"

#include "draw/scratchdc.h"
#include "frame/font.h"
#include "frame/popupmenu.h"

Flag16 FrameDrawingStart() {
    DialogFontInit();
    PopupMenuClassRegister();
    return ScratchDcsCreate();
}

void FrameDrawingStop() {
    ScratchDcsDelete();
}
