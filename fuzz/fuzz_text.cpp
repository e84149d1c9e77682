// Fuzzes the delimited text file of a text table: the table is opened
// from its definition, every row and object read, the indexes walked.
#include <cstdlib>

#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    FuzzMakeTableTemplates(FuzzDir() + "/tmpl");
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("x.txt", FuzzReadFile(FuzzTemplateFile("x", "txt")));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    FuzzTableInput(FuzzFreshFolder("run"), "x", "txt", data, size);
    return 0;
}
