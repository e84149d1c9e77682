// Fuzzes the world-file reader: six numbers that place a picture's pixels,
// read from the input and turned into the corner control points of a
// picture.
#include <cstdlib>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "platform/raster/worldfile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("plain", "2.0\n0.0\n0.0\n-2.0\n500001.0\n4999999.0\n");
        FuzzWriteSeed("rotated", "0.5\r\n0.25\r\n0.25\r\n-0.5\r\n-12.5\r\n51.25\r\n");
        FuzzWriteSeed("exponents", "1e-3 0 0 -1e-3 1.5E+2 -3.25e1 trailing words\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double c[6];
    if (!WorldFileParse(reinterpret_cast<const char*>(data), size, c)) return 0;
    OvControlPoint corners[4];
    WorldFileControlPoints(c, 1 + static_cast<int>(size % 4096), 1 + static_cast<int>(size % 977), corners);
    return 0;
}
