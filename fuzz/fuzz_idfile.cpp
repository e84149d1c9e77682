// Fuzzes the row-to-object file (.ID) of a mappable table: the table is opened
// from its definition, every row and object read, the indexes walked.
#include <cstdlib>

#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    FuzzMakeTableTemplates(FuzzDir() + "/tmpl");
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("t.id", FuzzReadFile(FuzzTemplateFile("t", "id")));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    FuzzTableInput(FuzzFreshFolder("run"), "t", "id", data, size);
    return 0;
}
