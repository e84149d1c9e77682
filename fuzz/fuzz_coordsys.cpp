// Fuzzes the CoordSys clause: the text is read into a coordinate system, which
// is written back as a clause and read again.
#include <cstdlib>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/prjlist.h"
#include "fuzz/fuzzsupport.h"

// Turns arbitrary text into a CoordSysRec and pushes whatever was accepted through both writers,
// so text the parser refuses costs one call, and a seed run writes cs0 to cs6 and exits before any
// input is tried.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        const char* seeds[] = {
            "CoordSys Earth Projection 1, 104",
            "CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0 Bounds (0, 0) (9e5, 9e6)",
            "CoordSys Earth Projection 3, 74, \"m\", -96, 23, 29.5, 45.5, 0, 0",
            "CoordSys Earth Projection 1, 999, 0, 1.5, -2.25, 3 Affine Units \"m\", 1, 0, 0, 0, 1, 0",
            "CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)",
            "CoordSys Earth Projection 9999, 9999, \"m\", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13",
            "CoordSys Earth Projection 20, 28, \"m\", 4.9, 52.15, 0.9999079, 155000, 463000",
        };
        int i = 0;
        for (const char* s : seeds) FuzzWriteSeed(("cs" + std::to_string(i++)).c_str(), s);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    // The input carries no final zero, so it is copied into a string; a zero byte inside it ends
    // the text early for the parser.
    std::string text(reinterpret_cast<const char*>(data), size);
    CoordSysRec rec;
    if (ClauseToCoordSys(&rec, text.c_str(), 1)) {
        char clause[2048];
        if (CoordSysToClause(&rec, clause, sizeof clause, 1)) {
            CoordSysRec again;
            ClauseToCoordSys(&again, clause, 1);
        }
        // Reuses the clause buffer, so it must come after the second parse; it runs even when no
        // clause could be written.
        CoordSysToParamList(&rec, clause, sizeof clause, 1);
    }
    return 0;
}
