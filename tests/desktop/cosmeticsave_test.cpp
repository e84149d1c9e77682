// Save Cosmetic Objects into a new table: with no open table that could take
// them the file of a new table is asked at once; the table is made mappable
// in the map's coordinate system, takes the cosmetic objects and is
// committed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

using CosmeticSaveOnDesk = DeskCase;

TEST_F(CosmeticSaveOnDesk, ANewTableTakesTheCosmeticObjects) {
    if (DeskNotReady()) return;
    const RunResult made =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Create Table Sites (Name Char(10)) File \"sites.tab\"\n"
                          "Create Map For Sites CoordSys Earth Projection 1, 0\n"
                          "Insert Into Sites (Name, Obj) Values (\"a\", CreatePoint(2, 2))\n"
                          "Commit Table Sites\n",
                      options);
    ASSERT_TRUE(made.Succeeded()) << made.Describe();
    // The map's only table is read-only: the new table is the one choice.
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws",
                              std::string(kWorkspaceHeader) +
                                  "Open Table \"sites.tab\" As Sites ReadOnly\n"
                                  "Map From Sites\n"
                                  "Set Map Center (3, 3) Zoom 1500 Units \"km\"\n"
                                  "Dim cosmetic As String\n"
                                  "cosmetic = LayerInfo(FrontWindow(), 0, 1)\n"
                                  "Insert Into cosmetic (Obj) Values (CreatePoint(3, 3))\n"
                                  "Insert Into cosmetic (Obj) Values (CreatePoint(4, 4))\n"
                                  "Run Menu Command 809\n"));
    DeskProgram app;
    std::string why;
    ASSERT_TRUE(desk.Launch(&app, {"start.kws"}, options, &why)) << why;
    const long pid = app.Pid();
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u) << app.Err();
    WindowInfo save = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && w.id != frame.id && !w.overrideRedirect && w.viewable && w.area.w > 200;
        },
        ScaledMs(15000));
    ASSERT_NE(save.id, 0u) << "no file question for the new table\n" << app.Err();
    desk.WaitForStill(save.area, 250);
    desk.Activate(save.id);
    const std::string path = options.workDir + "/kept.tab";
    desk.Key("a", kModCtrl);
    desk.Type(path);
    desk.Key("Return");
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == save.id; }, ScaledMs(10000)))
        << app.Err();
    // The program commits the new table after the dialog. Another program
    // opening its files meanwhile would hold them shared and stop the commit
    // (the files are locked as the desktop's file sharing has it): read them
    // once the data file's header counts the rows and the files hold still.
    const std::string stem = options.workDir + "/kept.";
    auto fileSize = [](const std::string& path) {
        std::error_code ec;
        const auto n = std::filesystem::file_size(path, ec);
        return ec ? -1LL : static_cast<long long>(n);
    };
    auto headerRows = [&] {
        std::ifstream in(stem + "dat", std::ios::binary);
        unsigned char h[8] = {};
        if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return -1L;
        return static_cast<long>(h[4] | h[5] << 8 | h[6] << 16 | static_cast<unsigned long>(h[7]) << 24);
    };
    std::string sizes;
    auto lastChange = std::chrono::steady_clock::now();
    WaitUntil(
        [&] {
            const std::string now = std::to_string(fileSize(stem + "dat")) + " " +
                                    std::to_string(fileSize(stem + "map")) + " " +
                                    std::to_string(fileSize(stem + "id"));
            const auto t = std::chrono::steady_clock::now();
            if (now != sizes) sizes = now, lastChange = t;
            return headerRows() == 2 && t - lastChange >= std::chrono::milliseconds(ScaledMs(500));
        },
        ScaledMs(15000));
    // Committed: another run reads both points from the file.
    std::string counted;
    EXPECT_TRUE(WaitUntil(
        [&] {
            RunResult r = RunStatements(std::string(kWorkspaceHeader) +
                                            "Open Table \"kept.tab\" As K ReadOnly\n"
                                            "Print \"rows \" & TableInfo(K, 8)\n"
                                            "Fetch First From K\n"
                                            "Print \"x \" & CentroidX(K.Obj)\n",
                                        options);
            counted = r.out + r.err;
            return r.Succeeded() && TextHas(r.out, "rows 2\n");
        },
        ScaledMs(15000)))
        << counted << "\n"
        << app.Err();
    // Stored as points where they were drawn.
    EXPECT_TRUE(TextHas(counted, "x 3\n")) << counted;
    KeepShotOfFailure("cosmeticsave-");
}

}  // namespace
