// The tool of the last window closed does not stay for the next one: with
// the zoom-in tool chosen in a map, a click zooms; once the map is closed
// the Select tool is current again, so a click in a new map leaves its zoom.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/busrun.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

class ToolResetDesk : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        PrepareRunFolders(&files);
        RunOptions o = files;
        o.display = desk.Display();
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
        ASSERT_TRUE(session->CreateInstance().ok);
        ASSERT_TRUE(session->Set(session->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
        frame = desk.WaitForTitle("Orvane", session->Program().Pid());
        ASSERT_NE(frame.id, 0u) << session->Program().Err();
        const char* const setup[] = {
            "Create Table Parcels (Name Char(10)) File \"parcels.tab\"",
            "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)",
            "Set CoordSys NonEarth Units \"m\" Bounds (-1000, -1000) (1000, 1000)",
            "Dim o As Object",
            "Create Region Into Variable o 1 4 (0, 0) (100, 0) (100, 100) (0, 100)",
            "Insert Into Parcels (Name, Obj) Values (\"a\", o)",
            "Commit Table Parcels",
        };
        for (const char* s : setup) ASSERT_TRUE(session->Do(s).ok) << s << "\n" << session->Program().Err();
    }
    void TearDown() override {
        if (session) session->Finish();
    }
    void Do(const std::string& statement) {
        BusAnswer a = session->Do(statement);
        ASSERT_TRUE(a.ok) << statement << "\n" << a.Describe() << "\n" << session->Program().Err();
    }
    double Zoom() {
        BusAnswer a = session->Eval("MapperInfo(FrontWindow(), 1)");
        return a.ok ? std::atof(a.Text().c_str()) : NAN;
    }
    // A click inside the map's white area: the first run of 200 white pixels
    // below the bar and the pads.
    bool ClickInMap() {
        desk.Activate(frame.id);
        WaitUntil([&] { return desk.FocusWindow() == frame.id; }, ScaledMs(3000));
        const Image shot = desk.WaitForStill(frame.area, 150);
        for (int y = 60; y < shot.height / 2; ++y) {
            int run = 0;
            for (int x = 0; x < shot.width; ++x) {
                run = shot.At(x, y).Near(Rgb{255, 255, 255}, 2) ? run + 1 : 0;
                if (run < 200) continue;
                desk.Click(frame.area.x + x - run / 2, frame.area.y + y + 40);
                return true;
            }
        }
        return false;
    }
    XDesk desk;
    WindowInfo frame;
    RunOptions files;
    std::unique_ptr<AutomationSession> session;
};

TEST_F(ToolResetDesk, ClosingTheLastWindowMakesSelectTheToolAgain) {
    if (IsSkipped() || HasFatalFailure()) return;
    Do("Map From Parcels");
    // The zoom-in tool, as its menu item chooses it; a click zooms in.
    Do("Run Menu Command 1705");
    const double opened = Zoom();
    ASSERT_TRUE(ClickInMap()) << "no map window on the screen";
    EXPECT_TRUE(WaitUntil([&] { return Zoom() < opened * 0.9; }, ScaledMs(5000)))
        << "the zoom-in tool did not zoom (" << Zoom() << " after " << opened << ")";

    Do("Close Window FrontWindow()");
    Do("Map From Parcels");
    const double again = Zoom();
    ASSERT_TRUE(ClickInMap()) << "no map window on the screen";
    // A click that the map takes: the next statement is answered after it.
    desk.WaitForStill(frame.area, 300);
    EXPECT_NEAR(Zoom(), again, again * 1e-6) << "the zoom-in tool outlived its window";
    EXPECT_TRUE(session->Program().Running()) << session->Program().Err();
}

}  // namespace
