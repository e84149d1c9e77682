#include "maptools/toolpads.h"

#include "frame/hooks.h"
#include "frame/pads.h"
#include "maptools/tools.h"

namespace {

void SelectFromPad(int, int command) {
    ToolSelect(command);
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
