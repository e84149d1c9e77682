// The running compiled programs as the automation objects see them: the
// interpreter's loaded applications, their globals and handlers.
#include <cstring>

#include "frame/hooks.h"
#include "interchange/automapwin.h"
#include "interchange/automation.h"
#include "interchange/services.h"
#include "kestrel/hooks.h"
#include "kestrel/menustmt.h"
#include "kestrel/program.h"
#include "values/value.h"

namespace {

KsxApp* Ksx(void* app) {
    return static_cast<KsxApp*>(app);
}

void* First() {
    return FirstLoadedApp();
}

void* Next(void* app) {
    return app ? Ksx(app)->next : nullptr;
}

Flag16 StillRuns(void* app) {
    return app && AppIsLoaded(Ksx(app)) ? 1 : 0;
}

const char* Path(void* app) {
    return app ? Ksx(app)->programPath : "";
}

Flag16 NameMatches(void* app, const char* name) {
    return app ? AppNameMatches(name, Ksx(app)->programPath) : 0;
}

int GlobalCount(void* app) {
    return StillRuns(app) ? Ksx(app)->globalCount : 0;
}

const char* GlobalName(void* app, int index) {
    // Names are read into one buffer; each caller copies before asking again.
    static char name[256];
    if (!StillRuns(app) || !AppGlobalName(Ksx(app), index, name, sizeof name)) return nullptr;
    return name;
}

int GlobalType(void* app, int index) {
    return StillRuns(app) ? AppGlobalType(Ksx(app), index) : 0;
}

Flag16 GlobalText(void* app, int index, char* out, std::size_t size) {
    if (!out || !size) return 0;
    out[0] = '\0';
    if (!StillRuns(app) || AppGlobalValueText(Ksx(app), index, nullptr, 0) <= 0) return 0;
    return AppGlobalValueText(Ksx(app), index, out, size) ? 1 : 0;
}

Flag16 GlobalSetText(void* app, int index, const char* text) {
    return StillRuns(app) ? AppGlobalSetText(Ksx(app), index, text) : 0;
}

Flag16 RunHandler(void* app, int slot, const char* text, char* result, std::size_t size) {
    if (result && size) result[0] = '\0';
    if (!StillRuns(app)) return 0;
    // A notification gives no result.
    if (slot == 12) return AppAutomationNotify(Ksx(app)->programPath, text);
    ValueCell value{};
    Flag16 ok = AppRunHandlerText(Ksx(app), slot, text, &value);
    if (ok && result && size) ok = ValueToText(&value, result, size, -1, 0);
    FreeValue(&value);
    return ok;
}

void QueueDeferred(void* app, const char* text) {
    if (StillRuns(app)) QueueDeferredStatement(Ksx(app)->programPath, text);
}

void End(void* app) {
    if (StillRuns(app)) EndApplication(Ksx(app), 1);
}

// A click of a program's tool in a map window: the point in the map's coordinates.
const AutoAppRunTime kRunTime = {First,       Next,          StillRuns,  Path,       NameMatches,
                                 GlobalCount, GlobalName,    GlobalType, GlobalText, GlobalSetText,
                                 RunHandler,  QueueDeferred, End};

Flag16 NotifyWindow(std::int32_t window) {
    AutomationNotifyWindow(window);
    return 1;
}

}  // namespace

const AutoAppRunTime& InterchangeProgramRunTime() {
    return kRunTime;
}

void InterchangeProgramHooks(int on) {
    FrameHooks f = *FrameGetHooks();
    // The client hears of the status bar's texts and of changed windows, at the heartbeat.
    f.statusText = on ? AutomationSetStatusText : nullptr;
    f.automationFlush = on ? AutomationFlushCallbacks : nullptr;
    FrameSetHooks(&f);
    // Menu items with an OLE callback call the automation client.
    KestrelHooks k = *KestrelGetHooks();
    k.automationCallText = on ? AutomationCallText : nullptr;
    k.automationNotifyWindow = on ? NotifyWindow : nullptr;
    KestrelSetHooks(&k);
}
