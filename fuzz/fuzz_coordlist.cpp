// Fuzzes the GML library's coordinate-list parser (and its version numbers):
// the input is read as a GML coordinate list with the separators GML gives,
// with white space added, and as a version text.
#include <cstdlib>
#include <string>

#include "fuzz/gmlfuzz.h"
#include "gmlbridge/base/points.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GmlFuzzStart();
    if (FuzzWantSeeds()) {
        const char* seeds[] = {
            "1,2 3,4", "1,2,9 3,4,9", "  -1.5e3,2.25\n3,4\t5,6 ", "100,200 110,200 110,210 100,200",
            "1.0.2",   "1,x",         ".5,-.5 1D2,3d-1"};
        int i = 0;
        for (const char* s : seeds) FuzzWriteSeed(("list" + std::to_string(i++)).c_str(), s);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    const char* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);
    PointBuffer* buffer = PointBufferCreate(2, 8);
    for (bool white : {false, true}) {
        CoordListParser* parser = CoordListParserCreate(buffer, ",", " ", white);
        if (!parser) continue;
        parser->Parse(text, length, true);
        parser->Parse(text, length / 2, false);
        int n = 0;
        const DPoint* points = buffer->Data(&n);
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += points[i].x + points[i].y;
        (void)sum;
        delete parser;
    }
    delete buffer;
    VersionNumber* v = VersionNumber::FromText(std::string(text, size).c_str());
    delete v;
    return 0;
}
