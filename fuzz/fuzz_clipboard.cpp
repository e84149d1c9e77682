// Fuzzes what another program may leave on the clipboard for Edit Paste: the
// input is read as map-object entries until the end or the first damaged one,
// as the coordinate-system block and as rows text.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors.h"
#include "fuzz/fuzzsupport.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "interchange/clipformats.h"

namespace {

std::string ClipFuzzSeed() {
    std::vector<unsigned char> bytes;
    MapObject o;
    InitMapObject(&o, kObjNone);
    InitObjectKind(&o, kObjRegion);
    const IntPoint ring[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    ObjInsertNodes(&o, 0, 0, ring, 4);
    ObjRecalc(&o, 0);
    ClipWriteObjectEntry(&bytes, nullptr);
    ClipWriteObjectEntry(&bytes, &o);
    ObjFreeData(&o);
    bytes.push_back(kClipEntryEnd);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("objects.bin", ClipFuzzSeed());
        FuzzWriteSeed("rows.txt", "a\tb\r\nc\td\r\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::size_t pos = 0;
    for (int got = 1; got == 1 || got == 2;) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        got = ClipReadObjectEntry(data, size, &pos, &o);
        ObjFreeData(&o);
    }
    ClipCoordSys cs;
    ClipCoordSysFromBytes(data, size, &cs);
    ClipSplitRowsText(reinterpret_cast<const char*>(data), size);
    ErrClear();
    return 0;
}
