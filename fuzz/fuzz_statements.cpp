// Fuzzes statement files: the input is run as a .kws file (header, includes,
// defines, every statement this build runs) in a folder holding a mappable
// native table "towns", the fuzz
// templates and a small include file.
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"

namespace {
std::string gTemplate;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    FuzzMakeTableTemplates(FuzzDir() + "/tmpl");
    gTemplate = FuzzFreshFolder("statements");
    std::string t = FuzzTemplateFile("t", "tab");
    FuzzCopyFolder(t.substr(0, t.rfind('/')), gTemplate);
    // The examples' table, which their statement files (the seeds) open.
    FuzzCopyFolder(std::string(ORV_SOURCE_DIR) + "/examples/data", gTemplate);
    const char* include = "Print \"included\"\nDim shared As Integer\n";
    FuzzWriteFile(gTemplate + "/inc.kst", include, std::strlen(include));
    if (FuzzWantSeeds()) std::exit(0);  // the seeds are the statement files of the tree
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    // Statements name files: only names inside the run folder, never a path.
    if (!FuzzLocalOnly(data, size)) return -1;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (strcasestr(text.c_str(), "chr")) return -1;  // Chr$(47) would make a separator
    std::string run = FuzzFreshFolder("run");
    FuzzCopyFolder(gTemplate, run);
    std::string path = run + "/f.kws";
    FuzzWriteFile(path, data, size);
    if (chdir(run.c_str()) != 0) std::abort();
    RunFileByHeader(path.c_str(), 0, nullptr, 0);
    ClearAppExitRequest();
    if (chdir((FuzzDir() + "/work").c_str()) != 0) std::abort();
    return 0;
}
