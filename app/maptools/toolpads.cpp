#include "maptools/toolpads.h"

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
    PadToolHooks pads = *ButtonPadToolHooks();
    pads.toolSelect = on ? SelectFromPad : nullptr;
    pads.toolIsTool = on ? PadCommandIsTool : nullptr;
    ButtonPadSetToolHooks(&pads);
}

void ToolPadsClearCurrent() {
    ButtonCurrentSet(-1);
}
