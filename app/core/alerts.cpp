/*
 * Holds one process-wide flag in memory; setting it replaces the previous value.
 */
#include "core/alerts.h"

namespace {
std::int16_t gSuppressAlerts = 0;
}

std::int16_t GetSuppressAlerts() {
    return gSuppressAlerts;
}
void SetSuppressAlerts(std::int16_t flag) {
    gSuppressAlerts = flag;
}
