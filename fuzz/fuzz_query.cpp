// Fuzzes query files (.QRY): the clause texts are read and built back into a
// Select statement.
#include <cstdlib>

#include "core/memory.h"
#include "fuzz/fuzzsupport.h"
#include "kestrel/queryfile.h"
#include "tables/querydef.h"

// Each input becomes a query file in a fresh folder, is loaded into a definition and, if that
// succeeds, built into statement text that is then freed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("q1.qry",
                      "Fields {Name , Population }\nTables {Cities }\nWhere {Population > 100000 }\n"
                      "Into {Big}\nBrowse\n");
        FuzzWriteSeed("q2.qry",
                      "Where {Population\n >\n 100000}  Tables{Cities} Fields { Name, Population }\n"
                      "Group {County} Order {County Desc}\n");
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string path = FuzzFreshFolder("run") + "/q.QRY";
    FuzzWriteFile(path, data, size);
    // Zeroed because QueryDefFree below also runs when loading fails, perhaps with some fields
    // never set.
    QueryDef def{};
    if (LoadQueryFile(&def, path.c_str())) {
        MemHandle text = nullptr;
        QueryDefBuild(&text, &def, nullptr);
        // The handle starts as null, so a build that makes no text leaves nothing to free.
        if (text) FreeHandle(&text);
    }
    QueryDefFree(&def);
    return 0;
}
