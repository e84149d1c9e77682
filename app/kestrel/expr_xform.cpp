/*
 * Reprojects a map object in place. Both table indexes are resolved first, then the two records
 * are fetched and joined into a transform; an unknown entry and a failed reprojection end in the
 * same error.
 */
#include "kestrel/expr_xform.h"

#include <cstdio>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "core/errors.h"
#include "kestrel_lib/sessioncs.h"
#include "res/msgids.h"

namespace {

int Resolve(int index) {
    return index == kCoordSysCurrentIndex ? CurrentCoordSysIndex() : index;
}

}  // namespace

Flag16 ExprTransformObject(MapObject* object, int from, int to) {
    if (!object) return 1;
    from = Resolve(from);
    to = Resolve(to);
    // Compared after resolving, so 255 on one side and the current system's own number on the
    // other count as equal.
    if (from == to) return 1;
    CoordSysRec source, target;
    // The range test must precede the one-byte casts: 256 would become 0 and fetch another entry.
    const bool known = from >= 0 && from < kCoordSysCurrentIndex && to >= 0 && to < kCoordSysCurrentIndex &&
                       CoordSysTableGet(static_cast<std::uint8_t>(from), &source) &&
                       CoordSysTableGet(static_cast<std::uint8_t>(to), &target);
    // MakeTransform's first-to-second slots run from its first argument to its second.
    CoordTransform t;
    if (known) MakeTransform(&t, &source, &target);
    if (!known || !XformObject(object, &t)) {
        char a[8], b[8];
        std::snprintf(a, sizeof a, "%d", from);
        std::snprintf(b, sizeof b, "%d", to);
        ReportError(kSevError, kMsgCannotConvertCoordSys, a, b);
        return 0;
    }
    return 1;
}
