#include "values/hooks.h"

#include <cstdint>

#include "geometry/mapobject.h"
#include "values/value.h"

namespace {
std::uint32_t ObjectDataSize(const MapObject* o) {
    std::int32_t bytes = 0;
    ObjDataSize(o, &bytes);
    return static_cast<std::uint32_t>(bytes);
}

}  // namespace

void ValuesStart() {
    static ValueObjectHooks hooks{};
    const ValueObjectHooks* current = ValueGetObjectHooks();
    if (current) hooks = *current;
    hooks.freeData = ObjFreeData;
    hooks.copy = ObjCopy;
    hooks.dataSize = ObjectDataSize;
    hooks.recordSize = sizeof(MapObject);
    ValueSetObjectHooks(&hooks);
}
