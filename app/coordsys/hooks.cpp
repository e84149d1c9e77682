/*
 * Keeps a table of calls filled in from outside and runs the life of the datum grids.
 * CoordSysStart opens the grids the settings allow, then sets up the session's coordinate systems;
 * CoordSysStop closes the grids. The grid pointers kept here serve only for closing, and clause
 * parsing gives 0 while its hook is empty.
 */
#include "coordsys/hooks.h"

#include "coordsys/datumgrid.h"
#include "coordsys/frgrid.h"
#include "coordsys/jgdgrid.h"
#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/registry.h"

namespace {
CoordSysHooks gHooks{};
ORV_HOOK_TABLE(CoordSysHooks, gHooks, kCoordSysHookSlots);

NadconSet* gNadcon = nullptr;
JgdGridState* gJgd = nullptr;
FrenchGrid* gFrenchGrid = nullptr;

std::int32_t CommonSettingNumber(const char* name, std::int32_t deflt) {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, deflt, name, kRegReadNumber);
    return ReadRegistryValue(nullptr, 0);
}

// The datum grids are opened once; a grid whose files are not installed is
// simply not used.
void OpenDatumGrids() {
    if (CommonSettingNumber("NADCON", 1)) CheckDatumShiftFiles(&gNadcon);
    if (CommonSettingNumber("JGD2000", 1)) JgdGridOpen(&gJgd);
    DatumGridLoad(&gFrenchGrid);
    // Drops errors left by the opening attempts, so a missing grid does not surface later as a
    // failure.
    ErrClear();
}

void CloseDatumGrids() {
    JgdGridClose(gJgd);
    gJgd = nullptr;
    NadconFree(gNadcon);
    gNadcon = nullptr;
    DatumGridFree(gFrenchGrid);
    gFrenchGrid = nullptr;
}

}  // namespace

void CoordSysSetHooks(const CoordSysHooks* hooks) {
    gHooks = hooks ? *hooks : CoordSysHooks{};
}

Flag16 CoordSysParseClauseText(const char* text, std::int16_t* type, ProjParams* params, DRect* bounds) {
    return gHooks.parseClause ? gHooks.parseClause(text, type, params, bounds) : 0;
}

void CoordSysStart() {
    OpenDatumGrids();
    InitSessionCoordSys();
}

void CoordSysStop() {
    CloseDatumGrids();
}
