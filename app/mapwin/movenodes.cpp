/*
 * Keeps a map's Move Nodes value together with a flag that says whether it is the map's own, and
 * reads the preference when it is not.
 */
#include "mapwin/movenodes.h"

#include "core/basics.h"
#include "mapwin/maprec.h"

namespace {

constexpr int kPrefsToolSection = 4;
constexpr int kPrefsMoveNodesOffset = 18;

std::int16_t PreferredMoveNodes() {
    std::int16_t v = 0;
    PrefsGet(&v, kPrefsToolSection, kPrefsMoveNodesOffset, 2);
    return v;
}

}  // namespace

Flag16 MapWinSetMoveNodes(MapContent* map, int own, int value) {
    if (!map) return 0;
    map->moveNodesOwn = own ? 1 : 0;
    // Without an own value the stored copy is only a snapshot; the getter reads the preference
    // afresh.
    map->moveNodes = own ? static_cast<std::int16_t>(value) : PreferredMoveNodes();
    return 1;
}

Flag16 MapWinGetMoveNodes(const MapContent* map, std::int16_t* value) {
    if (!map) return 0;
    if (value) *value = map->moveNodesOwn ? map->moveNodes : PreferredMoveNodes();
    return 1;
}

Flag16 MapWinMoveNodesSet(const MapContent* map) {
    return map && map->moveNodesOwn ? 1 : 0;
}
