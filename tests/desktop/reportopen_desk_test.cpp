// Open Report... in the Tools menu: the report chosen in the open dialog is
// handed to the report designer named in the settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class ReportOpenDesk : public DeskCase {};

TEST_F(ReportOpenDesk, TheChosenReportOpensInTheDesigner) {
    const std::string bin = options.folder + "/designer";
    mkdir(bin.c_str(), 0755);
    const std::string script = bin + "/orvane-reports";
    ASSERT_TRUE(WriteTextFile(script,
                              "#!/bin/sh\nprintf '[%s]\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                              "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n"));
    chmod(script.c_str(), 0755);
    // Path names the folder that holds the script, not the script itself.
    ASSERT_TRUE(WriteTextFile(options.registry,
                              "[HKEY_LOCAL_MACHINE\\Software\\Report Designer\\Reports]\n"
                              "\"Path\"=\"" +
                                  bin + "\"\n"));
    const std::string report = options.workDir + "/sales.rpt";
    ASSERT_TRUE(WriteTextFile(report, "report"));
    // The workspace runs the menu command itself, so the dialog comes up without a key sent to the
    // frame.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/report.kws",
                              std::string(kWorkspaceHeader) + "Run Menu Command 1803\n"));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"report.kws"});
    ASSERT_NE(frame.id, 0u);
    WindowInfo dialog = desk.WaitForTitle("Open Report", app.Pid(), ScaledMs(15000));
    ASSERT_NE(dialog.id, 0u) << "no open dialog\n" << app.Err();
    desk.WaitForStill(desk.Info(dialog.id).area, 200);
    desk.Activate(dialog.id);
    // Typed keys go to the window that has the focus, so the dialog should hold it before the path
    // is typed.
    WaitUntil([&] { return desk.FocusWindow() == dialog.id; }, ScaledMs(3000));
    ASSERT_TRUE(desk.Type(report));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return !ReadTextFile(bin + "/args.txt").empty(); }, ScaledMs(15000)))
        << app.Err();
    // The whole file is compared: a path split at a space would give two bracketed lines, and a
    // start without arguments would give "[]".
    EXPECT_EQ(ReadTextFile(bin + "/args.txt"), "[" + report + "]\n");
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
