// The projection chooser in the shown program, asked for by a script through
// ChooseProjection$: it opens on the projection list with the script's system
// chosen, OK gives that system's CoordSys clause and Esc an empty text.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class ProjChooserOnDesk : public DeskCase {};

TEST_F(ProjChooserOnDesk, AScriptGetsTheChosenSystemOrNothingOnCancel) {
    if (DeskNotReady()) return;
    ASSERT_TRUE(
        WriteTextFile(options.workDir + "/choose.kws",
                      std::string(kWorkspaceHeader) +
                          "Create Table Chosen (N SmallInt, Clause Char (250)) File \"chosen.tab\"\n"
                          "Insert Into Chosen (N, Clause) Values (1, ChooseProjection$(\"CoordSys Earth "
                          "Projection 1, 104\", 1 = 1))\n"
                          "Insert Into Chosen (N, Clause) Values (2, ChooseProjection$(\"\", 1 = 1))\n"
                          "Commit Table Chosen\nClose Table Chosen\n"));
    DeskProgram app;
    std::string why;
    ASSERT_TRUE(desk.Launch(&app, {"choose.kws"}, options, &why)) << why;
    // The first dialog: the system given is chosen, so OK is ready for Return.
    for (const char* key : {"Return", "Escape"}) {
        WindowInfo dialog = app.WaitForTitle("Choose Projection");
        ASSERT_NE(dialog.id, 0u) << "no chooser\n" << app.Err();
        desk.Activate(dialog.id);
        desk.WaitForStill(dialog.area);
        KeepShot(desk.Shot(), std::string("projchooser-") + key);
        desk.Key(key);
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }))
            << "the chooser stayed\n"
            << app.Err();
    }
    std::string out;
    ASSERT_TRUE(WaitUntil(
        [&] {
            RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                            "Open Table \"chosen.tab\" As C\nFetch First From C\n"
                                            "Print C.N + \":\" + C.Clause\nFetch Next From C\n"
                                            "Print C.N + \":\" + C.Clause\n",
                                        options);
            out = r.out;
            return r.Succeeded() && out.find("2:") != std::string::npos;
        },
        ScaledMs(15000)))
        << out << "\n"
        << app.Err();
    EXPECT_NE(out.find("1:CoordSys Earth Projection 1, 104"), std::string::npos) << out;
    EXPECT_NE(out.find("2:\n"), std::string::npos) << out;
}

}  // namespace
