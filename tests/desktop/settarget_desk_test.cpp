// Objects > Set Target in the shown program: from a map without an editable
// layer it sets no target (the selection stays as it was); once the layer is
// editable the selection becomes the target and is cleared.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The selection's row count kept in the table `name`, for reading after the run.
std::string SetTargetSelectionCount(const std::string& name) {
    return "Dim n" + name + " As Integer\nn" + name + " = SelectionInfo(3)\nCreate Table " + name +
           " (N Integer) File \"" + name + ".tab\"\nInsert Into " + name + " (N) Values (n" + name +
           ")\nCommit Table " + name + "\nClose Table " + name + "\n";
}

class SetTargetOnDesk : public DeskCase {
  protected:
    // What stands on the screen, for a run that did not finish.
    std::string WindowTitles() {
        std::string titles = "windows:";
        for (const WindowInfo& w : desk.Windows(true)) titles += " \"" + w.title + "\" " + w.area.Describe();
        return titles;
    }
};

TEST_F(SetTargetOnDesk, SetTargetNeedsAMapWithAnEditableLayer) {
    const std::string body =
        "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Create Table Parcels (Name Char(10)) File \"parcels.tab\"\n"
        "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
        "Dim o As Object\n"
        "Create Region Into Variable o 1 4 (0, 0) (10, 0) (10, 10) (0, 10)\n"
        "Insert Into Parcels (Name, Obj) Values (\"a\", o)\n"
        "Create Region Into Variable o 1 4 (10, 0) (20, 0) (20, 10) (10, 10)\n"
        "Insert Into Parcels (Name, Obj) Values (\"b\", o)\n"
        "Commit Table Parcels\n"
        "Map From Parcels\n"
        "Select * From Parcels\n"
        "Run Menu Command 1610\n" +
        SetTargetSelectionCount("Plain") +
        "Set Map Layer 1 Editable On\n"
        "Run Menu Command 1610\n" +
        SetTargetSelectionCount("Editable");
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws", std::string(kWorkspaceHeader) + body));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"start.kws"});
    ASSERT_NE(frame.id, 0u);
    std::string seen, box;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // A box the run put up is answered as a person would, and kept
            // for a look: the workspace goes on after it.
            for (const WindowInfo& w : desk.Windows())
                if (w.pid == app.Pid() && w.id != frame.id && w.viewable && !w.overrideRedirect) {
                    if (box.empty()) KeepShot(desk.Shot(), "settarget-box");
                    box = " a box \"" + w.title + "\" " + w.area.Describe() + " came up;";
                    desk.Activate(w.id);
                    desk.Key("Return");
                }
            RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                            "Open Table \"Plain.tab\" As P\nFetch First From P\n"
                                            "Open Table \"Editable.tab\" As E\nFetch First From E\n"
                                            "Print P.N + \" \" + E.N\n",
                                        options);
            seen = r.out;
            return r.Succeeded();
        },
        ScaledMs(15000)))
        << (app.Running() ? "" : "the program ended\n") << box << app.Err() << WindowTitles();
    EXPECT_EQ(seen, "2 0\n") << "selected rows after Set Target without and with an editable layer";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
