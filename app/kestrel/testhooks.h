#pragma once
// Seams inside the interpreter that only tests replace; they exist only with
// ORV_TEST_HOOKS. The program never sets them: each stands for a plain call.
#include <cstdint>

#include "core/types.h"

struct AppRec;

// The loaded applications the notification runners walk (the program loader's own).
struct LoadedAppHooks {
    AppRec* (*first)();
    AppRec* (*next)(AppRec* app);
    std::int32_t (*handlerOffset)(AppRec* app, int slot);
    std::int16_t (*handlerEnabled)(AppRec* app, int slot);
    Flag16 (*callProcedure)(AppRec* app, std::int32_t codeOffset);
};

#if ORV_TEST_HOOKS
// Fakes the loaded applications; null gives the program loader's back.
void SetLoadedAppHooks(const LoadedAppHooks* hooks);
#endif
