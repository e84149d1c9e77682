#include "interchange/layer.h"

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

void InterchangeStart() {}

void InterchangeStop() {
    InterchangeSetHooks(nullptr);
    InterchangeSetAppRunTime(nullptr);
}
