#pragma once
// Process-wide state of the automation interface that other subsystems read.
#include "core/types.h"

// While set, every box and dialog becomes a queued report instead.
std::int16_t GetSuppressAlerts();
void SetSuppressAlerts(std::int16_t flag);
