/*
 * Keeps copies of the hook table and the application run time for automation, and connects and
 * disconnects the end of an application as automation starts and stops.
 */
#include "interchange/layer.h"

#include "interchange/autoapps.h"
#include "kestrel/layer.h"

namespace {
InterchangeHooks gHooks{};
AutoAppRunTime gRunTime{};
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
    up.appEnded = AppFreeAutomationObjects;
    KestrelSetHooks(&up);
}

void InterchangeStop() {
    // Edits a copy of the current table, so the other Kestrel hooks stay as set.
    KestrelHooks up = *KestrelGetHooks();
    up.appEnded = nullptr;
    // Disconnected before the tables below are emptied.
    KestrelSetHooks(&up);
    InterchangeSetHooks(nullptr);
    InterchangeSetAppRunTime(nullptr);
}
