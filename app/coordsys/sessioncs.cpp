// Session coordinate systems and current units.
#include "coordsys/sessioncs.h"

#include <cstring>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/apprec.h"
#include "core/memory.h"

namespace {

// One block of records packed end to end, null until the first intern. Only the first gCount
// records are valid, and Entries() must be called again after a resize because the block may move.
MemHandle gTable = nullptr;
std::uint8_t gCount = 0;
std::uint8_t gCurrent = 0;
std::int16_t gUnits[3] = {kUnitInch, kUnitMile, kUnitSquareMile};

CoordSysRec* Entries() {
    return static_cast<CoordSysRec*>(gTable);
}

}  // namespace

Flag16 CoordSysTableIntern(const CoordSysRec* csys, std::uint8_t* index) {
    if (!csys) return 0;
    CoordSysRec* e = Entries();
    // Equality is byte for byte, padding included. A csys that points into the table always
    // matches here, so it never reaches the resize below.
    for (int i = 0; i < gCount; ++i)
        if (std::memcmp(&e[i], csys, sizeof(CoordSysRec)) == 0) {
            if (index) *index = static_cast<std::uint8_t>(i);
            return 1;
        }
    // 255 is the "current" marker, so the count stops at 255 entries.
    if (gCount >= kCoordSysTableMax) return 0;
    std::uint32_t size = static_cast<std::uint32_t>(sizeof(CoordSysRec)) * (gCount + 1u);
    void* p = nullptr;
    Flag16 ok = gTable ? ResizeHandle(size, &gTable, &p) : AllocHandle(size, &gTable, &p);
    if (!ok) return 0;
    std::memcpy(&static_cast<CoordSysRec*>(gTable)[gCount], csys, sizeof(CoordSysRec));
    if (index) *index = gCount;
    // Raised only once the copy is in place, so a failed allocation leaves the count as it was.
    ++gCount;
    return 1;
}

Flag16 CoordSysTableGet(std::uint8_t index, CoordSysRec* out) {
    if (!gTable || index >= gCount || !out) return 0;
    std::memcpy(out, &Entries()[index], sizeof(CoordSysRec));
    return 1;
}

int CoordSysTableCount() {
    return gCount;
}

Flag16 InitSessionCoordSys() {
    CoordSysRec lonLat;
    CSysDefaultLonLat(&lonLat);
    std::uint8_t index = 0;
    if (!CoordSysTableIntern(&lonLat, &index)) return 0;
    gCurrent = index;
    return 1;
}

// Indexes handed out earlier mean nothing after this. The units in gUnits keep their values.
void FreeSessionCoordSys() {
    if (gTable) FreeHandle(&gTable);
    gTable = nullptr;
    gCount = 0;
    gCurrent = 0;
}

// A running application's own index takes the place of the session's, here and in the setter.
std::uint8_t CurrentCoordSysIndex() {
    AppRec* app = RunningApp();
    return app ? app->csysIndex : gCurrent;
}

Flag16 SetCurrentCoordSysIndex(std::uint8_t index) {
    // Also refuses the marker 255, since gCount never exceeds 255.
    if (index >= gCount) return 0;
    AppRec* app = RunningApp();
    if (app)
        app->csysIndex = index;
    else
        gCurrent = index;
    return 1;
}

Flag16 GetCurrentCoordSys(CoordSysRec* out) {
    // The session always has a current system: the default one until a
    // CoordSys statement sets another.
    if (gCount == 0 && !InitSessionCoordSys()) return 0;
    return CoordSysTableGet(CurrentCoordSysIndex(), out);
}

std::int16_t GetCurrentUnits(int kind) {
    // An unknown kind comes back as itself (5 gives 5), while the setter ignores it.
    if (kind < 0 || kind > 2) return static_cast<std::int16_t>(kind);
    AppRec* app = RunningApp();
    return app ? app->units[kind] : gUnits[kind];
}

void SetCurrentUnits(int kind, std::int16_t unit) {
    if (kind < 0 || kind > 2) return;
    AppRec* app = RunningApp();
    if (app)
        app->units[kind] = unit;
    else
        gUnits[kind] = unit;
}

void AppInheritSessionCoordSys(AppRec* app) {
    if (!app) return;
    // Read straight from the session variables, not through the getters, which would return a
    // running application's values.
    app->csysIndex = gCurrent;
    for (int k = 0; k < 3; ++k) app->units[k] = gUnits[k];
}
