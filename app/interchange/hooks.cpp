#include "interchange/hooks.h"

#include "interchange/autoapps.h"
#include "interchange/automapwin.h"
#include "interchange/gmlbind.h"
#include "interchange/services.h"
#include "interchange/wmslayers.h"
#include "kestrel/hooks.h"
#include "mapwin/mapfns.h"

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
    WmsServicesInstall(1);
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
    WmsServicesInstall(0);
    // The end of the run: the GML library, if it was bound, ends and goes.
    GmlBridgeRelease();
}
