// The operations of 3D map windows, as the frame and the
// interpreter call them.
#include "docwins/printoptsdlg.h"
#include "docwins/view3d.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kView3DKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &View3DEventHandler;
    ops.release = &View3DReleaseRecord;
    ops.wheel = [](PwlWindow* window, void*, std::int32_t notch, int, int) {
        View3DWheelZoom(window, notch);
    };
    ops.moveCamera = &View3DPan;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = View3DWsWriter();

    // ---- Printing and export ----
    ops.print = View3DPrintKindOps();
    ops.printOptionsDialog = View3DPrintOptionsDialog;
    ops.printWindowOptions = 1;

    return ops;
}();
}  // namespace

void View3DKindInstall(int on) {
    WinKindRegister(kWinKind3D, on ? &kView3DKindOps : nullptr);
}
