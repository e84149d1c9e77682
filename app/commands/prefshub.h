#pragma once
// Options > Preferences: a hub of buttons, one for each preference page.
#include <cstdint>

#include "core/types.h"

Flag16 PrefsHubCmd(std::int32_t command);
