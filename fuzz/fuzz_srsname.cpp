// Fuzzes the GML library's srsName parsing: the input is an srsName as a
// server sends it, read with and without bounds through the shared EPSG and
// SRID registry, and as a clause text; each system made is written back.
#include <cstdlib>
#include <string>

#include "fuzz/gmlfuzz.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "gmlbridge/coordsys/paramlist.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    GmlFuzzStart();
    EpsgRegistryAddRef();
    if (FuzzWantSeeds()) {
        const char* seeds[] = {"EPSG:4326",
                               "urn:ogc:def:crs:EPSG::27700",
                               "urn:ogc:def:crs:EPSG:6.6:32631",
                               "http://www.opengis.net/gml/srs/epsg.xml#28992",
                               "SRID:8307",
                               "orvane:coordsys 8,104,7,-177,0,0.9996,500000,0",
                               "ORVANE:CoordSys\t3003,74,7,-96,23,33,45,0,0,7,1,0,0,0,1,0,0,0,100,100",
                               "::EPSG:0",
                               "coordsys 1,9999,28,0,0,0,0,0,0,0,0"};
        int i = 0;
        for (const char* s : seeds) FuzzWriteSeed(("srs" + std::to_string(i++)).c_str(), s);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool withBounds : {false, true}) {
        for (CoordSys* cs :
             {ParseSrsName(text.c_str(), withBounds), CoordSysFromClauseText(text.c_str(), withBounds)}) {
            if (!cs) continue;
            char back[600];
            cs->WriteSrsText(back, sizeof back, withBounds);
            DPoint p{1, 2};
            cs->LonLatToCoords(&p, &p, 1);
            delete cs;
        }
    }
    UtilErrorListClear();
    return 0;
}
