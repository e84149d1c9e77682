#include "maptools/toolpads.h"

#include "frame/hooks.h"
#include "frame/pads.h"
#include "maptools/tools.h"

namespace {

// A pad's tool button stays the current button: a program's tool reads
// its handler, draw mode and ID from it.
void SelectFromPad(int, int command) {
    const int button = ButtonCurrentTool();
    ToolSelect(command);
    if (button != -1) ButtonCurrentSet(button);
}

Flag16 PadCommandIsTool(int command) {
    return ToolCmdIsTool(command);
}

}  // namespace

void ToolPadsInstall(int on) {
    FrameHooks frame = *FrameGetHooks();
    frame.padToolSelect = on ? SelectFromPad : nullptr;
    frame.padToolIsTool = on ? PadCommandIsTool : nullptr;
    FrameSetHooks(&frame);
}

void ToolPadsClearCurrent() {
    ButtonCurrentSet(-1);
}
