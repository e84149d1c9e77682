#include "interchange/hooks.h"

#include "interchange/autoapps.h"
#include "kestrel/hooks.h"
#include "mapwin/mapfns.h"

namespace {
InterchangeHooks gHooks{};
AutoAppRunTime gRunTime{};

// What an ending application leaves: its automation objects and its map searches.
void AppEnded(void* app) {
    AppFreeAutomationObjects(app);
    SearchResultsFree(static_cast<AppRec*>(app), 0);
}
}  // namespace

void InterchangeSetHooks(const InterchangeHooks* hooks) {
    gHooks = hooks ? *hooks : InterchangeHooks{};
}

const InterchangeHooks& InterchangeGetHooks() {
    return gHooks;
}

void InterchangeSetAppRunTime(const AutoAppRunTime* runtime) {
    gRunTime = runtime ? *runtime : AutoAppRunTime{};
}

const AutoAppRunTime& InterchangeAppRunTime() {
    return gRunTime;
}

void InterchangeStart() {
    InterchangeUseProgramRunTime();
    // Automation objects of an application that ends point at nothing from then on.
    KestrelHooks up = *KestrelGetHooks();
    up.appEnded = AppEnded;
    KestrelSetHooks(&up);
}

void InterchangeStop() {
    KestrelHooks up = *KestrelGetHooks();
    up.appEnded = nullptr;
    KestrelSetHooks(&up);
    InterchangeSetHooks(nullptr);
    InterchangeSetAppRunTime(nullptr);
}
