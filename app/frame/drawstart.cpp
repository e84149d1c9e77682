/*
 * Starts and stops the drawing resources in opposite order; only the scratch contexts decide
 * success.
 */
#include "frame/drawstart.h"

#include "dialogs/font_dialog.h"
#include "draw/scratchdc.h"
#include "frame/popupmenu.h"

Flag16 FrameDrawingStart() {
    DialogFontInit();
    PopupMenuClassRegister();
    return ScratchDcsCreate();
}

void FrameDrawingStop() {
    ScratchDcsDelete();
    DialogFontsFree();
}
