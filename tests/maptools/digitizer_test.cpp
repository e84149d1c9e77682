// The digitizer tablet above its driver: the mouse events a poll makes of
// the puck's buttons, and whole sessions with the scripted driver that the
// settings name: calibration by Set Digitizer, mode on and the refusals,
// the puck's position in the map, its buttons driving the marquee and the
// polygon tools, and the settings a workspace keeps.
#include "maptools/digitizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "frame/digitizer.h"
#include "geometry/idset.h"
#include "maptools/tools.h"
#include "mapwin/mapevents.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "platform/registry/registry.h"
#include "selection/selection.h"
#include "tests/maptools/mapcase.h"
#include "tests/support/progrun.h"

namespace {

// Checks the tablet at three levels: single button readings turned into event kinds, sessions
// inside the test process, and statement files run by the program. A session writes a script for
// the driver, names it in the registry and restarts the digitizer, then calibrates with a Set
// Digitizer statement. After that each poll plays one script line, and its event goes through the
// map window to the selected tool, so the tool must be chosen before the polls. The results are
// read from the selection, the digitizer's state or the program's output.
TEST(DigitizerButtons, PressesReleasesAndDoubleClicksFollowTheButtonsAndTheTime) {
    // The buttons are a bit mask in which button n is bit n - 1, so 4 is button 3 and 3 is buttons
    // 1 and 2 together. Times are in hundredths of a second. The expected kind is 6 for a press, 7
    // for a release, 9 for a double click and 8 when neither watched button has changed.
    struct Step {
        std::uint16_t buttons;
        std::uint32_t time;
        int kind;
    };
    struct Case {
        const char* what;
        int click, dbl;
        std::vector<Step> steps;
    };
    // With one button for both jobs the time decides: a press 20 after the release is a double
    // click within the limit of 50, one 150 after is a plain press. With a separate button time
    // plays no part: its press gives 9 at once, even while button 1 is held, and its release gives
    // 7 although button 1 stays down. In the last case button 1 is not watched, so its changes
    // give 8.
    const Case cases[] = {
        {"one button for both",
         1,
         1,
         {{0, 100, 8},
          {1, 110, 6},
          {0, 120, 7},
          {1, 140, 9},  // 0.2 s after the release: within the double-click time
          {0, 150, 7},
          {1, 300, 6},  // 1.5 s after: a press
          {1, 310, 8},
          {0, 320, 7}}},
        {"a button of its own",
         1,
         2,
         {{2, 100, 9}, {0, 110, 7}, {1, 120, 6}, {3, 125, 9}, {1, 126, 7}, {0, 130, 7}}},
        {"the third button", 3, 3, {{1, 100, 8}, {4, 110, 6}, {5, 120, 8}, {1, 130, 7}, {4, 135, 9}}},
    };
    for (const Case& c : cases) {
        DigitizerState s;
        s.clickButton = static_cast<std::int16_t>(c.click);
        s.doubleButton = static_cast<std::int16_t>(c.dbl);
        // The reset comes after the button numbers are set, because it brings them into range and
        // derives the masks from them.
        DigitizerResetState(&s, 4);
        for (const Step& step : c.steps)
            EXPECT_EQ(DigitizerButtonEvent(&s, step.buttons, step.time, 50), step.kind)
                << c.what << " at " << step.time;
    }
    // Button numbers the tablet has not are brought into its range.
    DigitizerState s;
    // On a tablet of three buttons, 7 falls back to button 1 and 9 to button 2, whose mask is 2.
    // With a single button, the double click has to share it.
    s.clickButton = 7;
    s.doubleButton = 9;
    DigitizerResetState(&s, 3);
    EXPECT_EQ(s.clickButton, 1);
    EXPECT_EQ(s.doubleButton, 2);
    EXPECT_EQ(s.doubleMask, 2);
    DigitizerResetState(&s, 1);
    EXPECT_EQ(s.doubleButton, 1);
}

// Reads the selected row ids in the order the set yields them, which the expected lists rely on. A
// second argument of 1 starts the walk, 0 continues it, and an id of 0 or less ends it. No
// selection gives an empty list.
std::vector<std::int32_t> DigSelected() {
    std::vector<std::int32_t> out;
    const IdSet* ids = SelectionIds();
    if (!ids || !*ids) return out;
    IdSetIter it{};
    for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it)) out.push_back(id);
    return out;
}

constexpr const char* kDigKey = "Software\\Orvane\\Orvane\\Digitizer";

// A map of points 1 to 4 at (100, 100) ... (700, 700), with the scripted
// tablet the settings name; tablet counts are ten times the map's metres.
struct DigitizerSession : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string name;
    // Puts a new tablet script in force. The file and the registry values must be in place before
    // the restart, since that is when the new driver and script are taken up. The file is named
    // after the test's table, so SetUp has to run first.
    void Script(const std::string& text) {
        const std::string path = std::string(::testing::TempDir()) + "/tablet-" + name + ".txt";
        std::ofstream(path) << text;
        RegStoreSet(kDigKey, "Driver", RegValue{kRegText, "script"});
        RegStoreSet(kDigKey, "Script", RegValue{kRegText, path});
        DigitizerStop();
        DigitizerStart();
    }
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        // The tablet's events reach the tools through the map window's handler.
        MapUiStart();
        SelectionClear(nullptr);
        // The counter gives each test's table a name of its own, such as Dig1 and then Dig2, so
        // the tables and script files of different tests do not collide.
        static int round = 0;
        name = "Dig" + std::to_string(++round);
        std::string text =
            SquareTableAndMap(name) + "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
        for (int i = 1; i <= 4; ++i) {
            const std::string c = std::to_string(i * 200 - 100);
            text += "Insert Into " + name + " (A, Obj) Values (" + std::to_string(i) + ", CreatePoint(" + c +
                    ", " + c + "))\n";
        }
        text += "Map From " + name + "\n";
        ASSERT_TRUE(RunMapText(text));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
    }
    // The key is deleted before the restart, so the digitizer comes up with no driver named and
    // later tests do not inherit this script. The tool is changed and the selection cleared while
    // the tables are still open.
    void TearDown() override {
        RegStoreDeleteKey(kDigKey);
        DigitizerStop();
        DigitizerStart();
        ToolSelect(1701);
        SelectionClear(nullptr);
        RunMapText("Close All\n");
        MapUiStop();
        StopMapTools();
    }
    // Three control points tie map to tablet: map (1000, 0) lies at tablet (10000, 0), so a puck
    // at 2000 counts stands at 200 metres. Callers append the clauses that differ, such as
    // buttons, sizes and the mode.
    static std::string Calibration(const std::string& more) {
        return "Set Digitizer (0, 0) (0, 0) Label \"origin\", (1000, 0) (10000, 0), (0, 1000) (0, 10000) "
               "CoordSys NonEarth Units \"m\" Units \"m\" " +
               more + "\n";
    }
    void Polls(int n) {
        for (int i = 0; i < n; ++i) DigitizerPoll(0, 0);
    }
};

// The puck goes down at (200, 200) and up at (600, 600), which encloses points 2 and 3 at 300 and
// 500 but not those at 100 and 700.
TEST_F(DigitizerSession, ThePuckDragsAMarqueeInExactMapCoordinates) {
    Script(
        "buttons 3\ndimensions 2000 2000\nresolution 1000 1000\n"
        "2000 2000 0\n2000 2000 1\n4000 4000 1\n6000 6000 1\n6000 6000 0\n");
    ASSERT_TRUE(TabletIsActive());
    EXPECT_EQ(TabletButtonCount(), 3);
    ASSERT_TRUE(RunMapText(Calibration("Width 1000 Height 1000 Resolution 2000, 2000 Button 1, 2 Mode On")));
    ASSERT_TRUE(DigitizerModeIsOn());
    ASSERT_EQ(DigitizerWindow(), w);
    const DigitizerState* s = DigitizerStateGet();
    EXPECT_TRUE(s->flags & kDigCalibrated);
    // Three points that are not on one line determine the plane fit exactly, so what remains is
    // rounding error.
    for (const DigitizerControlPoint& p : s->points) EXPECT_LT(p.residual, 1e-6);
    ToolSelect(1722);
    Polls(1);
    // The puck stands at (200, 200) of the map, to the pixel's fraction.
    DPoint at{};
    ASSERT_TRUE(DigitizerPointDouble(w, &at, 1));
    DPoint expect{200, 200};
    double h = 0, v = 0;
    MapWinMapToPixel(rec->content, &expect, &h, &v);
    EXPECT_NEAR(at.x, h, 1e-6);
    EXPECT_NEAR(at.y, v, 1e-6);
    // Without the tablet's event the mouse answers.
    EXPECT_FALSE(DigitizerPointDouble(w, &at, 0));
    // These four polls are the press, two moves with the button held and the release that
    // completes the marquee.
    Polls(4);
    EXPECT_EQ(DigSelected(), (std::vector<std::int32_t>{2, 3}));
    EXPECT_FALSE(DigitizerIsActive());
    // Mode off lets the window go.
    ASSERT_TRUE(RunMapText("Set Digitizer Mode Off\n"));
    EXPECT_FALSE(DigitizerModeIsOn());
    EXPECT_EQ(DigitizerWindow(), nullptr);
}

TEST_F(DigitizerSession, ADoubleClickButtonOfItsOwnEndsAPolygon) {
    // Clicks at (150, 50), (950, 50) and (950, 850), then button 2: the
    // triangle below the diagonal holds none of the points; then a square of
    // four clicks round them all.
    Script(
        "buttons 2\n"
        "1500 500 0\n1500 500 1\n1500 500 0\n"
        "9500 500 0\n9500 500 1\n9500 500 0\n"
        "9500 8500 0\n9500 8500 1\n9500 8500 0\n9500 8500 2\n9500 8500 0\n"
        "500 500 0\n500 500 1\n500 500 0\n"
        "9500 500 0\n9500 500 1\n9500 500 0\n"
        "9500 9500 0\n9500 9500 1\n9500 9500 0\n"
        "500 9500 0\n500 9500 1\n500 9500 0\n500 9500 2\n500 9500 0\n");
    ASSERT_TRUE(RunMapText(Calibration("Button 1, 2 Mode On")));
    ASSERT_TRUE(DigitizerModeIsOn());
    ToolSelect(1733);
    // Eleven lines make the triangle: three clicks of three lines each, then button 2 down and up.
    // Its long side runs along y = x - 100, so the points on y = x stay outside.
    Polls(11);
    EXPECT_TRUE(DigSelected().empty());
    // Four clicks of three lines and the closing button 2 make fourteen. The corners at 50 and 950
    // enclose all four points.
    Polls(14);
    EXPECT_EQ(DigSelected(), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

// A refusal is not a statement error: RunMapText succeeds in every case and only the mode tells
// the outcome. The sizes in the accepted case agree with the script: Resolution 2000 with its
// dimensions line and Width and Height 1000 with its resolution line.
TEST_F(DigitizerSession, ModeOnIsRefusedForAnotherTabletTooFewPointsOrNoFit) {
    Script("dimensions 2000 2000\nresolution 1000 1000\n100 100 0\n");
    struct Case {
        std::string statement;
        bool on;
    };
    const Case cases[] = {
        {Calibration("Resolution 1000, 1000 Mode On"), false},  // calibrated on another tablet
        {Calibration("Width 500 Height 500 Mode On"), false},
        {"Set Digitizer (0, 0) (0, 0), (1000, 0) (10000, 0) CoordSys NonEarth Units \"m\" Mode On\n", false},
        {"Set Digitizer (0, 0) (0, 0), (500, 500) (5000, 5000), (1000, 1000) (10000, 10000) "
         "CoordSys NonEarth Units \"m\" Mode On\n",
         false},  // on one line: no plane
        {Calibration("Resolution 2000, 2000 Width 1000 Height 1000 Mode On"), true},
    };
    for (const Case& c : cases) {
        // The mode is switched off first, so an earlier case cannot make a refused one look
        // accepted.
        ASSERT_TRUE(RunMapText("Set Digitizer Mode Off\n" + c.statement)) << c.statement;
        EXPECT_EQ(DigitizerModeIsOn() != 0, c.on) << c.statement;
    }
}

TEST_F(DigitizerSession, TheWorkspaceKeepsTheCalibrationWhileTheModeIsOn) {
    Script("resolution 1000 1000\n100 100 0\n");
    ASSERT_TRUE(RunMapText(Calibration("Width 1000 Height 1000 Resolution 1000, 1000 Button 2, 3")));
    std::string text;
    ASSERT_TRUE(DigitizerWriteSettings(&text));
    EXPECT_EQ(text, "");  // mode off: nothing
    // No points are given here, so the mode comes on with the calibration of the earlier
    // statement.
    ASSERT_TRUE(RunMapText("Set Digitizer Mode On\n"));
    ASSERT_TRUE(DigitizerWriteSettings(&text));
    // Points without a label are written with one made from their position, so the second becomes
    // Point 2.
    EXPECT_EQ(text,
              "Set Digitizer\n"
              "  (0,0) (0,0) Label \"origin\",\n"
              "  (1000,0) (10000,0) Label \"Point 2\",\n"
              "  (0,1000) (0,10000) Label \"Point 3\"\n"
              "  CoordSys NonEarth Units \"m\"\n"
              "  Units \"m\"\n"
              "  Width 1000 Height 1000\n"
              "  Resolution 1000, 1000\n"
              "  Button 2, 3\n"
              "  Mode On\n");
    // Read back, the text makes the same calibration.
    ASSERT_TRUE(RunMapText("Set Digitizer Mode Off\n" + text));
    EXPECT_TRUE(DigitizerModeIsOn());
    EXPECT_EQ(DigitizerStateGet()->clickButton, 2);
    std::string again;
    // Writing again must give the same text, although the labels that were made up the first time
    // now come from the statement.
    ASSERT_TRUE(DigitizerWriteSettings(&again));
    EXPECT_EQ(again, text);
}

}  // namespace

namespace {

// Statement files through the program, with the tablet the settings name.
RunResult RunWithTablet(const std::string& driver, const std::string& script, const std::string& statements) {
    // Runs the statements in run folders of their own, with the registry given as a settings file.
    // An empty driver name leaves that file empty, so the program finds no tablet. Both files are
    // closed before the program starts.
    RunOptions o;
    PrepareRunFolders(&o);
    std::string settings;
    if (!driver.empty()) {
        const std::string path = o.workDir + "/tablet.txt";
        std::ofstream(path) << script;
        settings = "[Software\\Orvane\\Orvane\\Digitizer]\n\"Driver\"=\"" + driver + "\"\n\"Script\"=\"" +
                   path + "\"\n";
    }
    std::ofstream(o.registry) << settings;
    return RunStatements(std::string(kWorkspaceHeader) + statements, o);
}

const char* const kDigitizerMap =
    "Create Table Pts (A Integer) File \"pts.tab\"\n"
    "Create Map For Pts CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
    "Map From Pts\n";

// A calibration that fits no plane is reported on the error output but the run goes on, so the
// collinear line is still printed. A Set Digitizer without control points ends the run: the last
// Print never happens and the exit code is not 0.
TEST(DigitizerStatements, SetDigitizerCalibratesAndSwitchesTheModeOfTheScriptedTablet) {
    RunResult r = RunWithTablet(
        "script", "dimensions 2000 2000\n100 100 0\n",
        std::string("Print \"active \" & SystemInfo(12) & \" mode \" & SystemInfo(13)\n") + kDigitizerMap +
            "Set Digitizer (0, 0) (0, 0) Label \"origin\", (1000, 0) (10000, 0), (0, 1000) (0, 10000) "
            "CoordSys NonEarth Units \"m\" Units \"m\" Resolution 2000, 2000 Button 1, 2 Mode On\n"
            "Print \"on \" & SystemInfo(13)\n"
            "Set Digitizer Mode Off\n"
            "Print \"off \" & SystemInfo(13)\n"
            "Set Digitizer (0, 0) (0, 0), (500, 500) (5000, 5000), (1000, 1000) (10000, 10000) "
            "CoordSys NonEarth Units \"m\" Mode On\n"
            "Print \"collinear \" & SystemInfo(13)\n"
            "Set Digitizer CoordSys NonEarth Units \"m\"\n"
            "Print \"not reached\"\n");
    EXPECT_NE(r.out.find("active T mode F"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("on T"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("off F"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("collinear F"), std::string::npos) << r.Describe();
    EXPECT_NE(r.err.find("do not fix a plane"), std::string::npos) << r.Describe();
    EXPECT_NE(r.err.find("test.kws:14) Set Digitizer needs at least one control point"), std::string::npos)
        << r.Describe();
    EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    EXPECT_NE(r.exitCode, 0);
}

// Having no tablet is no error: Mode On is passed over, the run succeeds and the error output
// stays empty. A broken script or an unknown driver leaves the tablet just as inactive, but with a
// message.
TEST(DigitizerStatements, WithoutATabletTheModeStaysOffAndAFaultyDriverIsReported) {
    const std::string calibrate = std::string(kDigitizerMap) +
                                  "Set Digitizer (0, 0) (0, 0), (1000, 0) (10000, 0), (0, 1000) (0, 10000) "
                                  "CoordSys NonEarth Units \"m\" Mode On\n"
                                  "Print \"active \" & SystemInfo(12) & \" mode \" & SystemInfo(13)\n";
    RunResult none = RunWithTablet("", "", calibrate);
    ASSERT_TRUE(none.Succeeded()) << none.Describe();
    EXPECT_NE(none.out.find("active F mode F"), std::string::npos) << none.Describe();
    EXPECT_EQ(none.err, "") << none.Describe();
    // A script that cannot be read whole is not played in part.
    RunResult bad = RunWithTablet("script", "100 100 0\nbuttons many\n", calibrate);
    EXPECT_NE(bad.out.find("active F mode F"), std::string::npos) << bad.Describe();
    // The first line of this script is valid, yet the tablet stays inactive because the second
    // cannot be read; the message gives that line's number.
    EXPECT_NE(bad.err.find("tablet.txt cannot be read (line 2)"), std::string::npos) << bad.Describe();
    RunResult unknown = RunWithTablet("wacom", "", calibrate);
    EXPECT_NE(unknown.out.find("active F mode F"), std::string::npos) << unknown.Describe();
    EXPECT_NE(unknown.err.find("no tablet driver named \"wacom\""), std::string::npos) << unknown.Describe();
}

}  // namespace
