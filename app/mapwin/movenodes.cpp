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

Flag16 MapWinSetMoveNodes(PwlWindow* window, int own, int value) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec) return 0;
    rec->content->moveNodesOwn = own ? 1 : 0;
    rec->content->moveNodes = own ? static_cast<std::int16_t>(value) : PreferredMoveNodes();
    return 1;
}

Flag16 MapWinGetMoveNodes(PwlWindow* window, std::int16_t* value) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec) return 0;
    if (value) *value = rec->content->moveNodesOwn ? rec->content->moveNodes : PreferredMoveNodes();
    return 1;
}

Flag16 MapWinMoveNodesSet(PwlWindow* window) {
    MapWinRec* rec = MapWinFromWindow(window);
    return rec && rec->content->moveNodesOwn ? 1 : 0;
}
