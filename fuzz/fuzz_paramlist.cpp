// Fuzzes the GML library's numeric parameter list: the input as a list text
// (with and without bounds) and, read as doubles, as the parser's values;
// each system made converts a point both ways and writes its list back.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/gmlfuzz.h"
#include "gmlbridge/coordsys/paramlist.h"

namespace {

void Exercise(CoordSys* cs) {
    if (!cs) return;
    DPoint p{10, 45};
    cs->LonLatToCoords(&p, &p, 1);
    cs->CoordsToLonLat(&p, &p, 1);
    IntPoint i{123456, -654321};
    cs->IntToLonLat(&i, &p, 1);
    DRect r{-1, -1, 1, 1};
    cs->LonLatRectToCoords(&r, &r);
    char list[1000], scale[128];
    cs->WriteParamText(list, sizeof list, true);
    cs->WriteNumericList(list, sizeof list, scale, sizeof scale);
    delete cs;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GmlFuzzStart();
    if (FuzzWantSeeds()) {
        const char* seeds[] = {
            "1,104",
            "3,74,8,-90,42,42.7333333333,44.0666666667,1968500,0",
            "8, 1001,7,15,0,1,3500000,0",
            "2001,104,10,20,0,5",
            "3001,104,7,1,2,3,4,5,6,1,2,3,4",
            "1001,104,7,1,2,0,2,4,0",
            "0,7",
            "25,1003,7,7.4395833333,46.9524055555,0,0",
            "20,9999,53,1,2,3,4,5,6,7,8,0,0,1,0,0",
            "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31"};
        int i = 0;
        for (const char* s : seeds) FuzzWriteSeed(("list" + std::to_string(i++)).c_str(), s);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Exercise(CoordSysFromNumericList(text.c_str(), false));
    Exercise(CoordSysFromNumericList(text.c_str(), true));
    // The bytes as the parser's values.
    double values[kCoordSysListMaxValues];
    const int count = static_cast<int>(
        size / sizeof(double) < kCoordSysListMaxValues ? size / sizeof(double) : kCoordSysListMaxValues);
    std::memcpy(values, data, count * sizeof(double));
    std::int32_t type = 0;
    CoordSysParamBlock block;
    DRect bounds{0, 0, 0, 0};
    bool hasBounds = false;
    int consumed = 0;
    if (CoordSysParseNumericList(values, count, &type, &block, &bounds, &hasBounds, &consumed))
        Exercise(CoordSysCreateWithBounds(type, &block, &bounds));
    UtilErrorListClear();
    return 0;
}
