// Fuzzes the map file (.MAP: header, style tables, R-tree, object and coordinate blocks) of a native table:
// the table is opened from its definition, every row and object read, the indexes walked.
#include <cstdlib>

#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    FuzzMakeTableTemplates(FuzzDir() + "/tmpl");
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("t.map", FuzzReadFile(FuzzTemplateFile("t", "map")));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    FuzzTableInput(FuzzFreshFolder("run"), "t", "map", data, size);
    return 0;
}
