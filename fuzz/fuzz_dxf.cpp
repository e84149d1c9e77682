// Fuzzes DXF drawings: the input is imported by the Import statement twice
// (into a plane of fixed bounds, and with blocks, attributes, handles and
// the default plane made from the shapes), each table walked; the first is
// exported again (ASCII release 12, or binary in the later form) and that
// file imported, so the writer meets every shape the reader can make.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "fuzz/fuzzsupport.h"
#include "interchange/filestmts.h"
#include "kestrel/runstate.h"

namespace {

const char* const kPlane = " CoordSys NonEarth Units \"m\" Bounds (-100000, -100000) (100000, 100000)";

bool Run(const std::string& text) {
    bool ok = RunStatements(text.c_str(), 0, 0, nullptr) != 0;
    ErrClear();
    return ok;
}

// A drawing of every kind the program writes, made by its own export.
void WriteSeeds() {
    std::string dir = FuzzFreshFolder("seeds");
    std::string s =
        "Set CoordSys" + std::string(kPlane) + "\n" + "Create Table S (Layer Char(10), N Integer) File \"" +
        dir + "/s.tab\"\nCreate Map For S" + kPlane +
        "\n"
        "Dim o As Object\n"
        "Create Point Into Variable o (1, 2)\nInsert Into S (Layer, N, Obj) Values (\"PTS\", 1, o)\n"
        "Create Line Into Variable o (0, 0) (30, 40)\nInsert Into S (Layer, N, Obj) Values (\"LN\", 2, o)\n"
        "Create Pline Into Variable o 3 (0, 0) (5, 5) (10, 0)\n"
        "Insert Into S (Layer, N, Obj) Values (\"PL\", 3, o)\n"
        "Create Region Into Variable o 2 4 (0, 0) (10, 0) (10, 10) (0, 10) 4 (3, 3) (6, 3) (6, 6) (3, 6)\n"
        "Insert Into S (Layer, N, Obj) Values (\"RG\", 4, o)\n"
        "Create Ellipse Into Variable o (20, 20) (30, 26)\n"
        "Insert Into S (Layer, N, Obj) Values (\"EL\", 5, o)\n"
        "Create Arc Into Variable o (40, 40) (50, 50) 0 90\n"
        "Insert Into S (Layer, N, Obj) Values (\"AR\", 6, o)\n"
        "Create Text Into Variable o \"Note\" (60, 60) (70, 62)\n"
        "Insert Into S (Layer, N, Obj) Values (\"TX\", 7, o)\n"
        "Commit Table S\n";
    if (!Run(s)) return;
    const char* forms[][2] = {
        {"r12.dxf", " ASCII Version 12"},
        {"r12b.dxf", " Binary Version 12"},
        {"r2000.dxf", " ASCII Version 13"},
        {"r2000b.dxf", " Binary Version 13"},
        {"attrs.dxf", " Preserve AttributeData Preserve MultiPolygonRgns As Blocks Version 13"}};
    for (const auto& f : forms) {
        std::string path = dir + "/" + f[0];
        if (Run("Export S Into \"" + path + "\" Type \"DXF\" Overwrite" + f[1] + "\n"))
            FuzzWriteSeed(f[0], FuzzReadFile(path));
    }
    Run("Close All\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    InterchangeStatementsInstall(1);
    if (FuzzWantSeeds()) {
        WriteSeeds();
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string run = FuzzFreshFolder("run");
    std::string in = run + "/in.dxf";
    FuzzWriteFile(in, data, size);
    if (Run("Import \"" + in + "\" Type \"DXF\" Into \"" + run + "/a.tab\" Warnings Off" + kPlane +
            "\nOpen Table \"" + run + "/a.tab\" As A\n")) {
        FuzzWalkTable("A", 2000);
        std::string out = run + "/out.dxf";
        std::string form = size % 2 ? " Binary Version 13" : " ASCII Version 12";
        if (Run("Open Table \"" + run + "/a.tab\" As A\nExport A Into \"" + out + "\" Type \"DXF\"" + form +
                "\n")) {
            FuzzCloseTables();
            if (Run("Import \"" + out + "\" Type \"DXF\" Into \"" + run + "/c.tab\" Warnings Off" + kPlane +
                    "\nOpen Table \"" + run + "/c.tab\" As C\n"))
                FuzzWalkTable("C", 2000);
        }
    }
    FuzzCloseTables();
    if (Run("Import \"" + in + "\" Type \"DXF\" Into \"" + run +
            "/b.tab\" Warnings Off Preserve MultiPolygonRgns As Blocks Preserve AttributeData Store Handles "
            "Elevation VisibleOnly Autoflip\nOpen Table \"" +
            run + "/b.tab\" As B\n"))
        FuzzWalkTable("B", 2000);
    return 0;
}
