// The object column of a table's current row as an argument of the object
// functions, while the rows are pending and after they were saved and reopened.
#include <gtest/gtest.h>

#include <string>

#include "core/path.h"
#include "kestrel/runstate.h"
#include "tests/kestrel/kestrel_test_util.h"

namespace {

Flag16 RunProgram(const std::string& text) {
    return RunStatements(text.c_str(), 0, 0, nullptr);
}

}  // namespace

// Each function gets Sites.Obj as its argument, so the result has to follow the row that the last
// Fetch chose. The first Print works on rows not yet committed, the other two on the same rows
// read back from disk.
TEST(ObjectColumn, ObjectFunctionsReadTheCurrentRowsObject) {
    QueuedErrors q;
    const std::string dir = OrvTestTempDir() + "/objcolumn";
    // The folder must exist before Create Table writes its files there.
    FolderCreateTree(dir.c_str());
    PrintCapture out;
    // Session and map use the same coordinate system, so coordinates come back as they were typed.
    ASSERT_EQ(RunProgram("Set CoordSys Earth Projection 1, 104\n"
                         "Create Table Sites (Name Char(10)) File \"" +
                         dir +
                         "/sites.tab\"\n"
                         "Create Map For Sites CoordSys Earth Projection 1, 104\n"
                         "Dim o As Object\n"
                         "Create Point Into Variable o (3, 4)\n"
                         "Insert Into Sites (Name, Obj) Values (\"well\", o)\n"
                         "Create Line Into Variable o (1, 1) (5, 2)\n"
                         "Insert Into Sites (Name, Obj) Values (\"wall\", o)\n"
                         "Fetch Last From Sites\n"
                         "Print ObjectInfo(Sites.Obj, 1) & \" \" & ObjectGeography(Sites.Obj, 3)\n"
                         "Commit Table Sites\n"
                         "Close Table Sites\n"
                         "Open Table \"" +
                         dir +
                         "/sites.tab\"\n"
                         "Fetch First From Sites\n"
                         "Print Sites.Name & \" \" & ObjectInfo(Sites.Obj, 1) & \" \" & CentroidX(Sites.Obj) "
                         "& \" \" & CentroidY(Sites.Obj)\n"
                         "Fetch Next From Sites\n"
                         "Print Sites.Name & \" \" & ObjectInfo(Sites.Obj, 1) & \" \" & "
                         "ObjectGeography(MBR(Sites.Obj), 3)\n"
                         "Close Table Sites\n"),
              1)
        << OrvTestQueuedIds();
    ASSERT_EQ(out.Lines().size(), 3u);
    EXPECT_EQ(out.Lines()[0], "3 5");  // pending: the line, its end x
    // Kind 5 is the point, and the centroid of a point is the point itself, 3 and 4.
    EXPECT_EQ(out.Lines()[1], "well 5 3 4");
    // Kind 3 is the line. MBR makes a rectangle from (1, 1) to (5, 2) out of it, and attribute 3
    // is its larger x, 5.
    EXPECT_EQ(out.Lines()[2], "wall 3 5");
}
