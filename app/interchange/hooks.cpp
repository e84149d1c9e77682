#include "interchange/hooks.h"

#include <cstdint>
#include <string>

#include "core/messages.h"
#include "core/utils.h"
#include "draw/drawbusy.h"
#include "draw/text.h"
#include "frame/dispatch.h"
#include "frame/statusbar.h"
#include "frame/timers.h"
#include "frame/winwrap.h"
#include "interchange/autoapps.h"
#include "interchange/automapwin.h"
#include "interchange/services.h"
#include "kestrel/hooks.h"
#include "mapwin/mapfns.h"
#include "mapwin/textlayout.h"
#include "ogc/gmlbind.h"
#include "ogc/hooks.h"
#include "ogc/wmslayers.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "res/msgids.h"

namespace {
InterchangeHooks gHooks{};
ORV_HOOK_TABLE(InterchangeHooks, gHooks, kInterchangeHookSlots);

#if ORV_TEST_HOOKS
const InterchangeServices* gTestServices = nullptr;
const AutoAppRunTime* gTestRunTime = nullptr;
InterchangeServices gTestServicesCopy{};
AutoAppRunTime gTestRunTimeCopy{};
#endif

// What an ending application leaves: its automation objects and its map searches.
void AppEnded(void* app) {
    AppFreeAutomationObjects(app);
    SearchResultsFree(static_cast<AppRec*>(app), 0);
}

// A request's wait on the desktop: the holds of the user's input it took,
// when it began, and the status bar's message it put aside.
struct OgcWaitState {
    int holds = 0;
    std::uint32_t begun = 0;
    bool told = false;
    std::string kept;
};
OgcWaitState gOgcWait;
// A request that waits this long (hundredths) says in the status bar how to stop it.
constexpr std::uint32_t kOgcWaitTellAfter = 50;

// The wait of the GML library's requests. From a request's begin to its end
// the user's input is held: no window acts on it while the request runs
// from inside one of them (a dialog's button, a map's paint), so none is
// closed under its own feet. The windows stay drawn, the wait cursor shows,
// and Esc stops the request at once; what else was typed or clicked reaches
// its window after the request.
bool OgcRequestWait(int phase) {
    // Without windows nothing waits for the user: the time-outs end a dead server.
    if (pwl_app_is_headless() || !pwl_app_get_instance()) return false;
    PwlNativeDriver* d = pwl_native_driver();
    if (phase == kGmlWaitBegin) {
        if (d->hold_input) {
            d->hold_input(1);
            ++gOgcWait.holds;
        }
        gOgcWait.begun = TickCount100();
        CursorBeginWait();
        return false;
    }
    if (phase == kGmlWaitEnd) {
        if (gOgcWait.holds > 0 && d->hold_input) {
            --gOgcWait.holds;
            d->hold_input(0);
        }
        if (gOgcWait.told) StatusBarSetMessage(gOgcWait.kept.c_str());
        gOgcWait.told = false;
        return false;
    }
    CursorBeginWait();
    // A request that does not answer soon says how to stop it.
    if (!gOgcWait.told && TickCount100() - gOgcWait.begun >= kOgcWaitTellAfter) {
        gOgcWait.kept = StatusBarMessage();
        gOgcWait.told = true;
        StatusBarSetMessage(LoadResString(kMsgOgcRequestWaiting));
    }
    // What the toolkit has for the windows is taken in: paints of the
    // documents wait for the answer (their drawing may be the one waiting).
    const Flag16 held = FramePaintSuppressed();
    FrameSetPaintSuppressed(1);
    d->process_input();
    FrameSetPaintSuppressed(held);
    const bool escape = d->take_held_key && d->take_held_key(PWLK_ESCAPE);
    return escape || KeyPressedWhileForeground(0) != 0;
}

// A text's block in a font as the text layout measures it, on the program's
// hidden window (without windows, on a small drawing surface of its own).
bool OgcTextExtent(const FontStyle* font, const char* text, double* width, double* height,
                   std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent) {
    if (!font || !text) return false;
    PwlWindow* w = HiddenOwnerWindow();
    PwlWindow* surface = w ? nullptr : pwl_surface_create(8, 8);
    if (!w) w = surface;
    if (!w) return false;
    DRect block{};
    TextMeasureBlockSimple(w, font, text, -1, nullptr, 0, 0, 0, &block);
    *width = block.x2 - block.x1;
    *height = block.y2 - block.y1;
    FontSelect(w, font);
    DrawFontMetrics(w, leading, ascent, descent);
    if (surface) {
        FontWindowGone(surface);
        pwl_surface_destroy(surface);
    }
    return *height > 0;
}
}  // namespace

void InterchangeSetHooks(const InterchangeHooks* hooks) {
    gHooks = hooks ? *hooks : InterchangeHooks{};
}

const InterchangeHooks& InterchangeGetHooks() {
    return gHooks;
}

const InterchangeServices& InterchangeGetServices() {
#if ORV_TEST_HOOKS
    if (gTestServices) return *gTestServices;
#endif
    return InterchangeProgramServices();
}

const AutoAppRunTime& InterchangeAppRunTime() {
#if ORV_TEST_HOOKS
    if (gTestRunTime) return *gTestRunTime;
#endif
    return InterchangeProgramRunTime();
}

#if ORV_TEST_HOOKS
void InterchangeTestSetServices(const InterchangeServices* services) {
    if (services) gTestServicesCopy = *services;
    gTestServices = services ? &gTestServicesCopy : nullptr;
}

void InterchangeSetAppRunTime(const AutoAppRunTime* runtime) {
    if (runtime) gTestRunTimeCopy = *runtime;
    gTestRunTime = runtime ? &gTestRunTimeCopy : nullptr;
}
#endif

void InterchangeStart() {
    InterchangeProgramHooks(1);
    OgcHooks ogc = *OgcGetHooks();
    ogc.requestWait = OgcRequestWait;
    ogc.textExtent = OgcTextExtent;
    OgcSetHooks(&ogc);
    // Automation objects of an application that ends point at nothing from then on.
    KestrelHooks up = *KestrelGetHooks();
    up.appEnded = AppEnded;
    KestrelSetHooks(&up);
}

void InterchangeStop() {
    KestrelHooks up = *KestrelGetHooks();
    up.appEnded = nullptr;
    KestrelSetHooks(&up);
    InterchangeProgramHooks(0);
    OgcHooks ogc = *OgcGetHooks();
    ogc.requestWait = nullptr;
    ogc.textExtent = nullptr;
    OgcSetHooks(&ogc);
    // The end of the run: the Info tool's kept answer goes, and the GML
    // library, if it was bound, ends and goes.
    WmsFeatureInfoFree();
    GmlBridgeRelease();
}
