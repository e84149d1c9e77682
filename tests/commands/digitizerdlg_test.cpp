// The digitizer set-up dialog driven as a user would, with the scripted
// tablet: three points taken on the tablet and typed in, their list rows
// with the fit's residuals, OK storing the calibration and switching the
// mode on; the buttons learned from the puck; Clear leaving nothing and the
// mode off; and the tablet's positions in inches.
#include "commands/digitizerdlg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "dialogs/dlgrun.h"
#include "frame/digitizer.h"
#include "maptools/digitizer.h"
#include "maptools/tools.h"
#include "platform/registry/registry.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"

namespace {

std::function<void(PwlWindow*, int)> gDigSetupAct;
void DigSetupDriver(PwlWindow* dialog, void*) {
    if (gDigSetupAct) gDigSetupAct(dialog, DlgCurrentId());
}

constexpr const char* kSetupKey = "Software\\Orvane\\Orvane\\Digitizer";

struct DigitizerSetup : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        pwl_dlg_set_test_driver(DigSetupDriver, nullptr);
        ErrClear();
    }
    void Tablet(const std::string& script) {
        const std::string path = std::string(::testing::TempDir()) + "/setup-tablet.txt";
        std::ofstream(path) << script;
        RegStoreSet(kSetupKey, "Driver", RegValue{kRegText, "script"});
        RegStoreSet(kSetupKey, "Script", RegValue{kRegText, path});
        DigitizerStop();
        DigitizerStart();
        ASSERT_TRUE(TabletIsActive());
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gDigSetupAct = nullptr;
        RegStoreDeleteKey(kSetupKey);
        DigitizerStop();
        CommandsStop();
        ErrClear();
        delete run;
    }
    // A plane in metres, the map's system of the tests.
    static CoordSysRec MetrePlane() {
        CoordSysRec plane;
        ProjParams params{};
        CSysParamsClear(&params);
        CSysParamsSetNonEarth(&params, 0, 0, 7, 0);  // metres
        CSysInit(&plane, 0, &params);
        return plane;
    }
    // Types the map coordinates of a point into the point dialog and takes them.
    static void TypePoint(PwlWindow* d, const int (&xy)[2]) {
        DlgDriveType(d, 5, std::to_string(xy[0]).c_str());
        DlgDriveType(d, 6, std::to_string(xy[1]).c_str());
        DlgDrivePress(d, 1);
    }
    // Polls the tablet dialog until it closes itself (at most n polls).
    static void Poll(PwlWindow* d, int n) {
        for (int i = 0; i < n && pwl_win_is_valid(d); ++i) DlgDriveEvent(d, 8999, 0);
    }
};

TEST_F(DigitizerSetup, ThreePointsTakenAndTypedCalibrateTheTabletAndSwitchTheModeOn) {
    // Each point: the puck moves there, a button goes down and up.
    Tablet(
        "buttons 4\nresolution 1000 1000\n"
        "0 0 0 2\n0 0 1\n0 0 0\n"
        "10000 0 0 2\n10000 0 1\n10000 0 0\n"
        "0 10000 0 2\n0 10000 1\n0 10000 0\n"
        // then the two buttons to learn: the third, then the second
        "0 0 4\n0 0 0\n0 0 2\n0 0 0\n");
    const int coords[3][2] = {{100, 200}, {1100, 200}, {100, 1200}};
    int taken = 0, typed = 0;
    std::vector<std::string> rows;
    std::string heads, edited;
    gDigSetupAct = [&](PwlWindow* d, int id) {
        if (id == 3740) {
            heads = DlgDriveTitle(pwl_ctl_get(d, 12));
            for (int i = 0; i < 3; ++i) DlgDrivePress(d, 5);
            rows = DlgDriveListTexts(d, 4);
            // Edit shows the second point's pair with its unit beside each number.
            pwl_list_select(pwl_ctl_get(d, 4), 1, 1);
            DlgDrivePress(d, 7);
            DlgDrivePress(d, 1);
        } else if (id == 3750) {
            ++taken;
            Poll(d, 20);
        } else if (id == 3770) {
            for (int c = 5; c <= 8; ++c) edited += DlgDriveTitle(pwl_ctl_get(d, c)) + ";";
            DlgDrivePress(d, 2);
        } else if (id == 3760) {
            TypePoint(d, coords[typed++]);
        }
    };
    CoordSysRec plane = MetrePlane();
    DigitizerSetupDialog(&plane);
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(typed, 3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Point 1\t100.00\t200.00\t0.000");
    EXPECT_EQ(rows[2], "Point 3\t100.00\t1200.00\t0.000");
    EXPECT_EQ(heads.rfind("X (", 0), 0u) << heads;
    EXPECT_EQ(edited, "1100.00;200.00;m;m;");
    const DigitizerState* s = DigitizerStateGet();
    ASSERT_EQ(s->points.size(), 3u);
    EXPECT_EQ(s->points[1].tabletX, 10000);
    EXPECT_DOUBLE_EQ(s->points[1].x, 1100);
    EXPECT_TRUE(s->flags & kDigCalibrated);
    EXPECT_EQ(s->calSizeX, 1000);
    EXPECT_EQ(s->calResolutionX, 1000);
    // No map is in front, but the mode is on for the next map that comes there.
    EXPECT_TRUE(DigitizerModeIsOn());
    // The registration reads the tablet's middle as the middle of the points.
    const DPoint middle{5000, 5000};
    DPoint at{};
    CSysApplyRegAffine(&middle, &at, &s->coordSys, 1);
    EXPECT_NEAR(at.x, 600, 1e-6);
    EXPECT_NEAR(at.y, 700, 1e-6);

    // A calibration made on another tablet (another resolution) is not offered.
    DigitizerState* stored = DigitizerStateGet();
    stored->calResolutionX = 4000;
    std::vector<std::string> other{"not opened"};
    gDigSetupAct = [&](PwlWindow* d, int id) {
        if (id == 3740) other = DlgDriveListTexts(d, 4);
        DlgDrivePress(d, 2);
    };
    DigitizerSetupDialog(&plane);
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(s->points.size(), 3u);  // cancelled: the calibration stays
    stored->calResolutionX = 1000;

    // Opened again, the dialog offers the same points; the buttons are
    // learned from the puck, and Clear leaves nothing: the mode goes off.
    std::vector<std::string> again;
    PwlWindow* list = nullptr;
    gDigSetupAct = [&](PwlWindow* d, int id) {
        // The question of Clear comes while the list is current: it answers
        // with its first button, Discard.
        if (id == 3740 && !list) {
            list = d;
            again = DlgDriveListTexts(d, 4);
            DlgDrivePress(d, 11);
            DlgDrivePress(d, 8);
            EXPECT_TRUE(DlgDriveListTexts(d, 4).empty());
            DlgDrivePress(d, 1);
        } else if (id == 3780) {
            Poll(d, 10);
        }
    };
    EXPECT_FALSE(DigitizerSetupDialog(&plane));
    EXPECT_EQ(again.size(), 3u);
    EXPECT_EQ(s->clickButton, 3);
    EXPECT_EQ(s->doubleButton, 2);
    EXPECT_TRUE(s->points.empty());
    EXPECT_FALSE(DigitizerModeIsOn());
}

// A tablet of 1000 counts an inch across and 2000 down, four points that no
// affine fit takes exactly: the fourth lies 400 counts too far down, so each
// point misses by 100 counts down, which is 0.05 inch on this tablet.
TEST_F(DigitizerSetup, ResidualsAreShownInPaperUnitsAtTheTabletsScaleDown) {
    Tablet(
        "buttons 4\nresolution 1000 2000\n"
        "0 0 0 2\n0 0 1\n0 0 0\n"
        "10000 0 0 2\n10000 0 1\n10000 0 0\n"
        "0 10000 0 2\n0 10000 1\n0 10000 0\n"
        "10000 10400 0 2\n10000 10400 1\n10000 10400 0\n");
    const int coords[4][2] = {{0, 0}, {100, 0}, {0, 100}, {100, 100}};
    int typed = 0;
    std::vector<std::string> rows;
    gDigSetupAct = [&](PwlWindow* d, int id) {
        if (id == 3740) {
            for (int i = 0; i < 4; ++i) DlgDrivePress(d, 5);
            rows = DlgDriveListTexts(d, 4);
            DlgDrivePress(d, 2);
        } else if (id == 3750) {
            Poll(d, 20);
        } else if (id == 3760) {
            TypePoint(d, coords[typed++]);
        }
    };
    CoordSysRec plane = MetrePlane();
    DigitizerSetupDialog(&plane);
    ASSERT_EQ(typed, 4);
    ASSERT_EQ(rows.size(), 4u);
    for (const std::string& row : rows) EXPECT_EQ(row.substr(row.rfind('\t') + 1), "0.050") << row;
}

TEST_F(DigitizerSetup, CancelKeepsTheCalibrationAndOnlyThePucksButtonTakesAPoint) {
    Tablet("resolution 1000 1000\n1500 250 0\n");
    std::string shown;
    gDigSetupAct = [&](PwlWindow* d, int id) {
        if (id == 3740) {
            DlgDrivePress(d, 5);
            EXPECT_TRUE(DlgDriveListTexts(d, 4).empty());
            DlgDrivePress(d, 2);
        } else if (id == 3750) {
            // A tablet of 1000 counts per inch shows its positions in inches to three places.
            Poll(d, 3);
            shown = DlgDriveTitle(pwl_ctl_get(d, 4));
            // OK closes without a point.
            DlgDrivePress(d, 1);
        } else {
            ADD_FAILURE() << "dialog " << id;
        }
    };
    EXPECT_FALSE(DigitizerSetupDialog(nullptr));
    EXPECT_EQ(shown, "1.500, 0.250");
    EXPECT_TRUE(DigitizerStateGet()->points.empty());
    const IntPoint p{3000, 500};
    DPoint u{};
    DigitizerPointToUnits(&p, &u);
    EXPECT_DOUBLE_EQ(u.x, 3.0);
    EXPECT_DOUBLE_EQ(u.y, 0.5);
}

}  // namespace
