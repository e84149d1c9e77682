// Map3DInfo: the attributes of a 3D or prism map window, from its record and
// its scene's camera and lights.
#include <cstdint>
#include <string>

#include "coordsys/units.h"
#include "docwins/view3d.h"
#include "kestrel_lib/fnargs.h"
#include "mapwin/hooks.h"
#include "mapwin/mapsys.h"

namespace {

// Answers an attribute query for a 3D map window by number, from the record or live from the
// scene, and hangs the function into the map window's hooks. It gives 0 when the id has no such
// window, 1 with the value set, 2 when the cell could not take it, and -1 for an attribute this
// kind of map lacks.
int View3DInfoValue(std::int32_t id, std::int32_t attribute, ValueCell* cell) {
    PwlWindow* window = MapSysFromId(id);
    View3DRec* rec = window ? View3DFromWindow(window) : nullptr;
    if (!rec) return 0;
    const bool prism = rec->variant == 2;
    if (attribute == 1) return FnSetDouble(cell, rec->scale) ? 1 : 2;
    if ((attribute == 2 || attribute == 3) && !prism)
        return FnSetInt(cell, attribute == 2 ? rec->resolutionX : rec->resolutionY) ? 1 : 2;
    if (attribute == 4) return FnSetInt(cell, static_cast<std::int32_t>(View3DBackground(rec))) ? 1 : 2;
    if (attribute == 5) {
        const std::string unit = rec->heightUnits >= 0 ? UnitShortNameText(rec->heightUnits) : std::string();
        return FnSetText(cell, unit.empty() ? "None" : unit.c_str()) ? 1 : 2;
    }
    if (attribute >= 6 && attribute <= 9) {
        double light[6] = {};
        View3DLight(rec, light);
        if (attribute < 9) return FnSetDouble(cell, light[attribute - 6]) ? 1 : 2;
        // Components are clamped to 0..1 and cut to whole numbers: (1, 0.5, 0) becomes 255, 127,
        // 0, packed as 16744192.
        auto byte = [](double v) { return static_cast<std::int32_t>((v < 0 ? 0 : v > 1 ? 1 : v) * 255); };
        return FnSetInt(cell, byte(light[3]) * 65536 + byte(light[4]) * 256 + byte(light[5])) ? 1 : 2;
    }
    if (attribute >= 10 && attribute <= 23) {
        double camera[14] = {};
        View3DCamera(rec, camera);
        return FnSetDouble(cell, camera[attribute - 10]) ? 1 : 2;
    }
    if (attribute == 24 && prism) return FnSetText(cell, rec->expressionText.c_str()) ? 1 : 2;
    return -1;
}

}  // namespace

void View3DInfoInstall(int on) {
    // The table is copied and one entry changed, so hooks set by others survive.
    MapWinHooks hooks = *MapWinGetHooks();
    hooks.map3DInfo = on ? &View3DInfoValue : nullptr;
    MapWinSetHooks(&hooks);
}
