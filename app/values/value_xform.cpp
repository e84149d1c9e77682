// Object values moved between the entries of the session's coordinate-system table.
#include "coordsys/xformobject.h"
#include "geometry/mapobject.h"
#include "values/value.h"

Flag16 TransformObjectValue(ValueCell* target, const ValueCell* other) {
    if (!target->ptr) return 1;
    int from = target->extra & 0xff, to = other->extra & 0xff;
    if (from == to) return 1;
    if (!XformObjectBetween(static_cast<MapObject*>(target->ptr), from, to)) return 0;
    target->extra = to;
    return 1;
}
