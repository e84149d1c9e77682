// Fuzzes table definition files (.TAB): the input takes the place of the
// definition of a native table whose data, map, row and index files lie
// beside it (the dBASE and text tables' files too), and is opened and walked.
#include <cstdlib>

#include "fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    FuzzMakeTableTemplates(FuzzDir() + "/tmpl");
    if (FuzzWantSeeds()) {
        for (const char* t : {"t", "d", "x"})
            FuzzWriteSeed((std::string(t) + ".tab").c_str(), FuzzReadFile(FuzzTemplateFile(t, "tab")));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    // A definition names its data file: only names inside the run folder.
    if (!FuzzLocalOnly(data, size)) return -1;
    FuzzTableInput(FuzzFreshFolder("run"), "t", "tab", data, size);
    return 0;
}
