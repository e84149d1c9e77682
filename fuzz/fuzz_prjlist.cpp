// Fuzzes the projection list file: every entry's name, code and parameters
// are read, and each system found is turned back into clause text.
#include <cstdlib>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "coordsys/projection.h"
#include "fuzz/fuzzsupport.h"
#include "geometry/rect.h"

// Writes the input to a list file in a fresh folder, opens it and goes through its entries by
// index. Name and code are asked for on each entry, whether or not its parameters can be read. An
// entry that does read is made into a coordinate system record, which is then written out as text.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed(
            "list.prj",
            "\"--- Longitude / Latitude ---\"\n"
            "\"Longitude / Latitude (WGS 84)\", 1, 104\n"
            "\"UTM Zone 31, Northern Hemisphere (WGS 84) \\p32631\", 8, 104, 7, 3, 0, 0.9996, 500000, 0\n"
            "\"British National Grid\", 8, 79, 7, -2, 49, 0.9996012717, 400000, -100000\n"
            "\"Lambert conformal\", 3, 33, 7, -96, 23, 29.5, 45.5, 0, 0 Bounds (-1e7, -1e7) (1e7, 1e7)\n"
            "\"Custom datum\", 1, 999, 0, 1.5, -2, 3\n"
            "\"NonEarth metres\", 0, 7\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string path = FuzzFreshFolder("run") + "/list.prj";
    FuzzWriteFile(path, data, size);
    CSysList* list = nullptr;
    if (CSysListOpenFile(path.c_str(), &list)) {
        int count = CSysListCount(list);
        // The cap bounds the time spent on an input that yields a huge number of entries.
        for (int n = 0; n < count && n < 4000; ++n) {
            char name[kCSysListNameSize];
            CSysListEntryName(list, n, name, sizeof name);
            std::int32_t code = 0;
            CSysListEntryCode(list, n, &code);
            std::int16_t type = 0;
            ProjParams params;
            // Parameters are cleared afresh for each entry, so values from the one before cannot
            // show through.
            CSysParamsClear(&params);
            DRect bounds{};
            Flag16 hasBounds = 0;
            if (CSysListReadEntry(list, n, &type, &params, &bounds, &hasBounds)) {
                CoordSysRec rec;
                // The record is built from type and parameters alone; the entry's bounds are read
                // but not applied.
                CSysInit(&rec, type, &params);
                char text[1024];
                CoordSysToClause(&rec, text, sizeof text, 1);
            }
        }
        CSysListClose(list);
    }
    return 0;
}
