// The library's transforms against the shipped program: orvanepro converts
// points between two coordinate systems (a point made in one session system
// and read in another), and the library's transform between the same two
// systems, from the same stored integers, gives the same coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "gmlbridge/coordsys/transform.h"
#include "tests/gmlbridge/coordsystest.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

using CsProgramTest = GmlCoordSysTest;

struct ProgramPair {
    const char* fromClause;
    const char* fromList;
    const char* toClause;
    const char* toList;
    double x, y;
    double tolerance;  // in the target's units
};

// OSGB 36 to WGS 84 (a datum shift of three parameters), Pulkovo (seven)
// and Swiss (seven, oblique Mercator) to WGS 84, a Lambert conic on NAD 83
// to a transverse Mercator on WGS 84, longitude/latitude to a UTM zone.
const ProgramPair kProgramPairs[] = {
    {"Earth Projection 8, 79, \"m\", -2, 49, 0.9996012717, 400000, -100000",
     "8,79,7,-2,49,0.9996012717,400000,-100000", "Earth Projection 1, 104", "1,104", 400000.25, 200000.75,
     1e-9},
    {"Earth Projection 8, 1001, \"m\", 39, 0, 1, 7500000, 0", "8,1001,7,39,0,1,7500000,0",
     "Earth Projection 1, 104", "1,104", 7412345.5, 6183456.25, 1e-9},
    {"Earth Projection 25, 1003, \"m\", 7.4395833333, 46.9524055555, 600000, 200000",
     "25,1003,7,7.4395833333,46.9524055555,600000,200000", "Earth Projection 1, 104", "1,104", 612345.5,
     187654.5, 1e-9},
    {"Earth Projection 3, 74, \"m\", -96, 23, 33, 45, 0, 0", "3,74,7,-96,23,33,45,0,0",
     "Earth Projection 8, 104, \"m\", -93, 0, 0.9996, 500000, 0", "8,104,7,-93,0,0.9996,500000,0", 250000.5,
     1500000.25, 1e-4},
    {"Earth Projection 1, 104", "1,104", "Earth Projection 8, 104, \"m\", 9, 0, 0.9996, 500000, 0",
     "8,104,7,9,0,0.9996,500000,0", 10.123456, 52.654321, 1e-4},
};

TEST_F(CsProgramTest, TransformsAgreeWithTheProgramsConversions) {
    std::string text = kWorkspaceHeader;
    text += "Dim p As Object\n";
    for (const ProgramPair& pair : kProgramPairs) {
        char make[200];
        std::snprintf(make, sizeof make, "Create Point Into Variable p (%.9f, %.9f)\n", pair.x, pair.y);
        text += std::string("Set CoordSys ") + pair.fromClause + "\n" + make;
        text +=
            "Print Format$(CentroidX(p), \"0.000000000\") & \" \" & Format$(CentroidY(p), \"0.000000000\")\n";
        text += std::string("Set CoordSys ") + pair.toClause + "\n";
        text +=
            "Print Format$(CentroidX(p), \"0.000000000\") & \" \" & Format$(CentroidY(p), \"0.000000000\")\n";
    }
    const RunResult r = RunStatements(text);
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    std::istringstream lines(r.out);
    for (const ProgramPair& pair : kProgramPairs) {
        DPoint stored{}, converted{};
        ASSERT_TRUE(lines >> stored.x >> stored.y >> converted.x >> converted.y) << r.out;
        // The session systems of the program: the lists with their default bounds.
        CoordSysPtr from = CsList(pair.fromList, true);
        CoordSysPtr to = CsList(pair.toList, true);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        std::unique_ptr<CoordSysTransform> t(CoordSysCreateTransform(from.get(), to.get(), nullptr));
        ASSERT_NE(t, nullptr);
        // The point the program stored, as the integer it keeps, through the transform.
        IntPoint i;
        from->CoordsToInt(&stored, &i, 1);
        DPoint internal, ours;
        t->ForwardIntToDoubles(&i, &internal, 1);
        to->InternalToCoords(&internal, &ours, 1);
        EXPECT_NEAR(ours.x, converted.x, pair.tolerance) << pair.fromList << " to " << pair.toList;
        EXPECT_NEAR(ours.y, converted.y, pair.tolerance) << pair.fromList << " to " << pair.toList;
        // And the made point is the one asked for, within the source's integer step.
        EXPECT_NEAR(stored.x, pair.x, 0.1);
    }
}

}  // namespace
