// The operations of the raster image style window, as the frame calls them.
#include "mapwin/rasterstyle.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kImageStyleKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &ImageStyleWindowEventHandler;
    ops.release = &ImageStyleWindowRelease;

    // ---- Layers, coordinate systems, objects and saving ----

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void ImageStyleKindInstall(int on) {
    WinKindRegister(kWinKindImageStyle, on ? &kImageStyleKindOps : nullptr);
}
