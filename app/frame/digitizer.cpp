// The digitizer driver's binding: the driver the settings name, its seven
// calls and their defaults without a tablet.
#include "frame/digitizer.h"

#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "frame/timers.h"
#include "platform/digitizer/tabletdriver.h"
#include "platform/registry/registry.h"
#include "res/msgids.h"

namespace {

// Binds one tablet driver at a time through gTablet and guards its calls with gTabletActive.
// LoadDigitizerDriver looks the driver up by the name in the settings; TabletInitDriver must then
// succeed before the size, button and state calls reach it, and until then they give fixed
// defaults or 0. Deinitialising clears the active flag but keeps the binding, so the driver can be
// started again, while unloading drops both.
constexpr const char* kDigitizerKey = "Software\\Orvane\\Orvane\\Digitizer";

const TabletDriver* gTablet = nullptr;
bool gTabletActive = false;

std::string DigitizerSetting(const char* name) {
    RegValue v;
    // A value that is missing and one that is not text both read as empty.
    if (!RegStoreGet(kDigitizerKey, name, &v) || v.type != kRegText) return std::string();
    return v.data;
}

}  // namespace

Flag16 LoadDigitizerDriver() {
    // Clears the active flag with the old binding; otherwise a newly bound driver would count as
    // active before its own start.
    TabletUnload();
    const std::string name = DigitizerSetting("Driver");
    gTablet = TabletDriverOpen(name, DigitizerSetting("Script"));
    if (!gTablet) {
        ReportError(kSevError, kMsgPlainText,
                    MessageFill(LoadResString(kStrTabletDriverUnknown), {name.c_str()}).c_str());
        return 0;
    }
    // "none" stands for no tablet at all.
    return std::string(gTablet->name) == "none" ? 0 : 1;
}

void TabletUnload() {
    gTablet = nullptr;
    gTabletActive = false;
}

Flag16 TabletIsActive() {
    return gTabletActive ? 1 : 0;
}

Flag16 TabletInitDriver() {
    if (!gTablet) return 0;
    if (!gTablet->initialize(512)) {
        // A script that cannot be played whole is not half played.
        if (std::string(gTablet->name) == "script") {
            const std::string path = DigitizerSetting("Script");
            const std::string line = std::to_string(TabletScriptErrorLine());
            ReportError(
                kSevError, kMsgPlainText,
                MessageFill(LoadResString(kStrTabletScriptUnreadable), {path.c_str(), line.c_str()}).c_str());
        }
        return 0;
    }
    gTabletActive = true;
    return 1;
}

Flag16 TabletDeinitDriver() {
    if (!gTablet) return 0;
    // Cleared before the driver closes, so the tablet counts as inactive whatever deinitialize
    // returns.
    gTabletActive = false;
    DigitizerTimerStop();
    return gTablet->deinitialize() ? 1 : 0;
}

int32_t TabletButtonCount() {
    return gTablet && gTabletActive ? gTablet->getNumButtons() : 0;
}

Flag16 TabletDimensionsGet(int32_t* width, int32_t* height) {
    int32_t w = 1000, h = 1000;
    const Flag16 ok = gTablet && gTabletActive && gTablet->getDimensions(&w, &h) ? 1 : 0;
    if (width) *width = w;
    if (height) *height = h;
    return ok;
}

Flag16 TabletResolutionGet(double* x, double* y) {
    double rx = 500.0, ry = 500.0;
    const Flag16 ok = gTablet && gTabletActive && gTablet->getResolution(&rx, &ry) ? 1 : 0;
    if (x) *x = rx;
    if (y) *y = ry;
    return ok;
}

Flag16 TabletSetEnabled(int enable) {
    // The poll stops even when no driver is active, while its start waits until the driver has
    // accepted the enable.
    if (!enable) DigitizerTimerStop();
    if (!gTablet || !gTabletActive) return 0;
    const Flag16 ok = gTablet->enable(enable ? 1 : 0) ? 1 : 0;
    if (ok && enable) DigitizerTimerStart();
    return ok;
}

Flag16 TabletReadState(int32_t* x, int32_t* y, uint32_t* buttons) {
    if (!gTablet || !gTabletActive) return 0;
    // Read into locals, so a failed read leaves the caller's variables as they were.
    int32_t px = 0, py = 0;
    uint32_t b = 0;
    if (!gTablet->getState(&px, &py, &b)) return 0;
    if (x) *x = px;
    if (y) *y = py;
    if (buttons) *buttons = b;
    return 1;
}
