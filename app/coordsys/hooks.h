#pragma once
// The coordinate systems' start-up and their calls up to the statement
// language (see core/layer.h for the pattern).
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"

struct ProjParams;
struct DRect;

struct CoordSysHooks {
    // Reads the whole of `text` as a CoordSys clause (the leading word is
    // optional): projection type, parameters and, when asked, bounds. 1 when
    // it is one. Empty: no text reads as a clause (0).
    Flag16 (*parseClause)(const char* text, std::int16_t* type, ProjParams* params, DRect* bounds);
};

inline constexpr HookSlot kCoordSysHookSlots[] = {
    ORV_HOOK_FILLED(CoordSysHooks, parseClause, "kestrel"),
};

// Copies the table; null empties every hook.
void CoordSysSetHooks(const CoordSysHooks* hooks);
Flag16 CoordSysParseClauseText(const char* text, std::int16_t* type, ProjParams* params, DRect* bounds);

// Opens the datum grids that are installed and switched on in the settings
// (a missing grid is simply not used) and makes the session's coordinate
// system table.
void CoordSysStart();
void CoordSysStop();
