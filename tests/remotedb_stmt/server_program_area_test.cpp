// A compiled program that links a server table limited to one of its own
// Object variables: the area is found among the program's variables by name
// (a global, a local of the running procedure, an argument taken by
// reference, a structure's member), without regard to case, and is
// bound as the search geometry; a name the program has not is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestrel_lib/builtins.h"
#include "tests/remotedb/servertest.h"
#include "tests/support/ksxasm.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

std::string Fn(const char* name) {
    return std::to_string(BuiltinLookup(name, 9999));
}

// The catalogue row of PARCELS as the extension on Informix keeps it, and
// its rows' statement answering with no rows.
std::string InformixScript(const std::string& log) {
    return "kind IUS\nlog " + log +
           "\nkey PARCELS ID\n"
           "on SELECT id, geom FROM parcels*\ncolumns ID:integer, GEOM:binary:4000\n"
           "on select 1 from all_users*\n"
           "on select \"SPATIALTYPE\"*\n"
           "columns SPATIALTYPE:float, TABLENAME:char:64, OWNERNAME:char:64, SPATIALCOLUMN:char:64, "
           "DB_X_LL:float, DB_Y_LL:float, DB_X_UR:float, DB_Y_UR:float, COORDINATESYSTEM:char:254, "
           "SYMBOL:char:254, XCOLUMNNAME:char:64, YCOLUMNNAME:char:64\n"
           "row 11.2 | PARCELS | SCOTT | GEOM | -180 | -90 | 180 | 90 | Earth Projection 1, 104 | "
           "Pen (1, 2, 0) Brush (2, 255, 16777215) | NO_COLUMN | NO_COLUMN\n";
}

// A program whose variables each hold a circle round (2, 3), linking
// PARCELS within the one named `area` from its procedure Link, which has a
// local of its own and takes the global Zone by reference.
std::string LinkProgram(const std::string& script, const std::string& area) {
    const std::string circle = "{2 3 1 fn:" + Fn("CreateCircle") + "/3}";
    return "version 780\ncharset WindowsLatin1\n"
           "struct Parcel\n member integer id\n member object shape\nend\n"
           "global integer c\nglobal object Zone\nglobal struct p struct Parcel\n"
           "proc Main\n"
           "  assign g:Zone " +
           circle + "\n  assign g:p[2] " + circle +
           "\n  call Link (object:g:Zone)\n  end_program\nend\n"
           "proc Link\n  local object held byref\n  local object near\n"
           "  assign l:near " +
           circle + "\n  assign g:c {\"SCRIPT\" \"FILE=" + script + "\" fn:" + Fn("Server_Connect") +
           "/2}\n"
           "  stmt Server {g:c} Link Table {\"select id, geom from parcels where obj within " +
           area + "\"} Into {@parcels} File {\"parcels.TAB\"}\nend\n";
}

TEST(ServerProgramArea, AnObjectVariableOfTheRunningProgramIsTheArea) {
    struct AreaCase {
        const char* name;
        const char* area;
        bool linked;
    } const cases[] = {
        {"a global, named in another case", "zone", true},
        {"a local of the running procedure", "NEAR", true},
        {"a member of a structure", "p.shape", true},
        {"an argument taken by reference", "Held", true},
        {"a member the structure has not", "p.area", false},
        {"a name the program has not", "elsewhere", false},
    };
    for (const AreaCase& k : cases) {
        SCOPED_TRACE(k.name);
        RunOptions options;
        PrepareRunFolders(&options);
        const std::string script = options.workDir + "/cond.script";
        const std::string log = options.workDir + "/cond.log";
        ASSERT_TRUE(WriteTextFile(script, InformixScript(log)));
        std::vector<std::uint8_t> bytes;
        std::string why;
        ASSERT_TRUE(ksxasm::Assemble(LinkProgram(script, k.area), &bytes, &why)) << why;
        ASSERT_TRUE(WriteTextFile(options.workDir + "/link.ksx", std::string(bytes.begin(), bytes.end())));
        RunResult r = RunProgram({"link.ksx"}, options);
        const std::string sent = ReadTextFile(log);
        if (!k.linked) {
            EXPECT_TRUE(CleanFailure(r)) << r.Describe();
            EXPECT_EQ(sent.find("FROM parcels WHERE"), std::string::npos) << sent;
            continue;
        }
        EXPECT_TRUE(r.Succeeded()) << r.Describe();
        EXPECT_NE(sent.find("FROM parcels WHERE (ST_CONTAINED_BY(parcels.GEOM, ?::ST_SPATIAL))\n"),
                  std::string::npos)
            << sent << r.Describe();
        EXPECT_NE(sent.find("run ?1=x'"), std::string::npos) << sent;
    }
}

}  // namespace
