// Edit > Copy and Edit > Paste between two programs on one X display: rows
// and map objects copied in one process arrive in another in order, their
// objects carried into the target's coordinate system; a map window copied
// whole opens again in the second process; the window's data object hands
// out its picture and its workspace text through automation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "tests/desktop/deskpaste.h"
#include "tests/desktop/mappixels.h"
#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"

namespace {

const char* kApp = "IOrvane";

TEST(ClipboardDesk, RowsObjectsAndWindowsTravelBetweenTwoPrograms) {
    ORV_REQUIRE_DESK_TOOLS();
    ORV_REQUIRE_BUS_TOOLS();
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;

    RunOptions oa = DeskRunOptions(desk), ob = DeskRunOptions(desk);
    AutomationSession a(oa), b(ob);
    ASSERT_TRUE(a.Start(&why)) << why;
    ASSERT_TRUE(b.Start(&why)) << why;

    // The source: longitude/latitude points, one row without an object.
    const std::string pts = oa.folder + "/pts.tab";
    MustDo(a, "Create Table Pts (Name Char (10), Pop Integer) File \"" + pts + "\"");
    MustDo(a, "Create Map For Pts CoordSys Earth Projection 1, 104");
    MustDo(a, "Insert Into Pts (Name, Pop, Obj) Values (\"west\", 20, CreatePoint(-3.5, 52.25))");
    MustDo(a, "Insert Into Pts (Name, Pop) Values (\"bare\", 30)");
    MustDo(a, "Insert Into Pts (Name, Pop, Obj) Values (\"small\", 5, CreatePoint(1, 50))");
    MustDo(a, "Insert Into Pts (Name, Pop, Obj) Values (\"east\", 40, CreatePoint(-2.75, 53.5))");
    MustDo(a, "Commit Table Pts");
    MustDo(a, "Map From Pts");
    MustDo(a, "Select * From Pts Where Pop > 10");
    MustDo(a, "Run Menu Command 203");

    // Another program (a spreadsheet, say) reads the rows as tab-separated text.
    const std::string reader = oa.folder + "/reader.py";
    ASSERT_TRUE(WriteTextFile(reader,
                              "import sys, tkinter\n"
                              "root = tkinter.Tk()\n"
                              "root.withdraw()\n"
                              "tsv = root.clipboard_get(type='text/tab-separated-values')\n"
                              "if tsv.startswith('0x'):\n"
                              "    tsv = bytes(int(b, 16) for b in tsv.split()).decode()\n"
                              "sys.stdout.write(repr(tsv) + '\\n')\n"
                              "sys.stdout.write(repr(root.clipboard_get()) + '\\n')\n"));
    ChildSpec readSpec;
    readSpec.argv = {"python3", reader};
    readSpec.env = {"DISPLAY=" + desk.Display(), "PATH=/usr/bin:/bin", "HOME=" + oa.folder};
    readSpec.outFile = oa.folder + "/reader.out";
    ChildProcess readerRun;
    ASSERT_TRUE(readerRun.Start(readSpec, &why)) << why;
    ASSERT_TRUE(readerRun.WaitExit(20000));
    const std::string rowsText = "'west\\t20\\r\\nbare\\t30\\r\\neast\\t40\\r\\n'\n";
    EXPECT_EQ(ReadTextFile(readSpec.outFile), rowsText + rowsText);

    // The target: a table in UTM zone 30 shown in a browser.
    const std::string dest = ob.folder + "/dest.tab";
    MustDo(b, "Create Table Dest (Name Char (10), Pop Integer) File \"" + dest + "\"");
    MustDo(b, "Create Map For Dest CoordSys Earth Projection 8, 104, \"m\", -3, 0, 0.9996, 500000, 0");
    MustDo(b, "Browse * From Dest");
    MustDo(b, "Run Menu Command 204");
    ASSERT_EQ(b.Eval("TableInfo(Dest, 8)").Text(), "3") << b.Program().Err();
    EXPECT_EQ(b.Eval("SelectionInfo(3)").Text(), "3") << "the pasted rows are the selection";
    const char* names[] = {"west", "bare", "east"};
    const char* pops[] = {"20", "30", "40"};
    const double lon[] = {-3.5, 0, -2.75}, lat[] = {52.25, 0, 53.5};
    MustDo(b, "Set CoordSys Earth Projection 1, 104");
    for (int r = 0; r < 3; ++r) {
        MustDo(b, "Fetch Rec " + std::to_string(r + 1) + " From Dest");
        EXPECT_EQ(b.Eval("Dest.Name").Text(), names[r]);
        EXPECT_EQ(b.Eval("Dest.Pop").Text(), pops[r]);
        if (r == 1) {
            EXPECT_EQ(b.Eval("Str$(Dest.Obj)").Text(), "") << "the row without an object stays without";
            continue;
        }
        EXPECT_NEAR(std::atof(b.Eval("CentroidX(Dest.Obj)").Text().c_str()), lon[r], 1e-5);
        EXPECT_NEAR(std::atof(b.Eval("CentroidY(Dest.Obj)").Text().c_str()), lat[r], 1e-5);
    }
    // Stored in the target's own system: UTM metres near the zone's centre.
    MustDo(b, "Set CoordSys Earth Projection 8, 104, \"m\", -3, 0, 0.9996, 500000, 0");
    MustDo(b, "Fetch Rec 1 From Dest");
    EXPECT_NEAR(std::atof(b.Eval("CentroidX(Dest.Obj)").Text().c_str()), 465800, 1000);

    // A map window without a selection goes whole: it opens again in the
    // second program, its table with it.
    MustDo(a, "Run Menu Command 304");
    const std::string mapId = a.Eval("FrontWindow()").Text();
    MustDo(a, "Run Menu Command 203");
    const std::string before = b.Eval("NumWindows()").Text();
    MustDo(b, "Run Menu Command 204");
    EXPECT_EQ(std::atoi(b.Eval("NumWindows()").Text().c_str()), std::atoi(before.c_str()) + 1);
    EXPECT_EQ(b.Eval("WindowInfo(FrontWindow(), 3)").Text(), "1") << "the pasted window is a map";
    EXPECT_EQ(b.Eval("LayerInfo(FrontWindow(), 1, 1)").Text(), "Pts");

    // The data object of the map window through automation.
    BusAnswer obj = a.Call(a.App(), kApp, "DataObject", {DbusValue::Int32(std::atoi(mapId.c_str()))});
    ASSERT_TRUE(obj.ok) << obj.Describe();
    const std::string path = obj.Text();
    ASSERT_NE(path, "/");
    EXPECT_EQ(a.Call(path, "IDataObject", "EnumFormatEtc").Text(),
              "image/emf\nimage/png\nOrvane Window Workspace");
    const std::string ws =
        Unbase64(a.Call(path, "IDataObject", "GetData", {DbusValue::Text("Orvane Window Workspace")}).Text());
    ASSERT_GT(ws.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(ws[0]) | (static_cast<unsigned char>(ws[1]) << 8), 450);
    EXPECT_EQ(ws.back(), '\0');
    EXPECT_NE(ws.find("Map From"), std::string::npos) << ws;
    const std::string png =
        Unbase64(a.Call(path, "IDataObject", "GetData", {DbusValue::Text("image/png")}).Text());
    EXPECT_EQ(png.substr(0, 4), "\x89PNG");
    const std::string emf =
        Unbase64(a.Call(path, "IDataObject", "GetData", {DbusValue::Text("image/emf")}).Text());
    ASSERT_GT(emf.size(), 44u);
    EXPECT_EQ(emf.substr(40, 4), " EMF");
    EXPECT_FALSE(a.Call(path, "IDataObject", "GetData", {DbusValue::Text("text/plain")}).ok);
    EXPECT_EQ(a.Call(a.App(), kApp, "DataObject", {DbusValue::Int32(987654)}).Text(), "/");
    a.Call(path, "org.orvane.Runtime.Unknown", "Release");

    // Rows go only into a table that takes edits: a query result takes
    // nothing, and the box says so.
    MustDo(b, "Browse * From Dest");
    MustDo(b, "Select * From Dest Where Pop > 25");
    MustDo(b, "Run Menu Command 203");
    MustDo(b, "Select Name, Pop From Dest Into Names");
    MustDo(b, "Browse * From Names");
    bool shown = false;
    PasteAnsweringTheBox(desk, b, &shown);
    EXPECT_TRUE(shown) << "no message box came";
    EXPECT_EQ(b.Eval("TableInfo(Dest, 8)").Text(), "3");

    // Damaged objects from another program: reported, and nothing is inserted
    // (not even the rows that came with them).
    const std::string owner = ob.folder + "/owner.py";
    ASSERT_TRUE(WriteTextFile(owner,
                              "import tkinter\n"
                              "root = tkinter.Tk()\n"
                              "root.withdraw()\n"
                              "root.clipboard_clear()\n"
                              "root.clipboard_append('\\x07\\x01', type='application/x-orvane-OVma')\n"
                              "root.clipboard_append('a\\t1\\r\\n', type='application/x-orvane-OVte')\n"
                              "root.update()\n"
                              "print('owned', flush=True)\n"
                              "root.mainloop()\n"));
    ChildSpec spec;
    spec.argv = {"python3", owner};
    spec.env = {"DISPLAY=" + desk.Display(), "PATH=/usr/bin:/bin", "HOME=" + ob.folder};
    spec.outFile = ob.folder + "/owner.out";
    ChildProcess tk;
    ASSERT_TRUE(tk.Start(spec, &why)) << why;
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextFile(spec.outFile).find("owned") != std::string::npos; }, 10000))
        << "the clipboard owner did not start";
    MustDo(b, "Browse * From Dest");
    shown = false;
    PasteAnsweringTheBox(desk, b, &shown);
    EXPECT_TRUE(shown) << "no message box came";
    EXPECT_EQ(b.Eval("TableInfo(Dest, 8)").Text(), "3") << "no row went in";
    tk.Stop(2000);

    // Window statements of a newer program are not run: the box names the
    // version, and no window opens.
    ASSERT_TRUE(WriteTextFile(owner,
                              "import tkinter\n"
                              "root = tkinter.Tk()\n"
                              "root.withdraw()\n"
                              "root.clipboard_clear()\n"
                              "root.clipboard_append('\\x0d\\x03Browse * From Dest\\n',\n"
                              "    type='application/x-orvane-Orvane Window Workspace')\n"
                              "root.update()\n"
                              "print('owned', flush=True)\n"
                              "root.mainloop()\n"));
    ASSERT_TRUE(WriteTextFile(spec.outFile, ""));
    ChildProcess newer;
    ASSERT_TRUE(newer.Start(spec, &why)) << why;
    ASSERT_TRUE(
        WaitUntil([&] { return ReadTextFile(spec.outFile).find("owned") != std::string::npos; }, 10000))
        << "the clipboard owner did not start";
    const std::string windows = b.Eval("NumWindows()").Text();
    shown = false;
    PasteAnsweringTheBox(desk, b, &shown);
    EXPECT_TRUE(shown) << "no message box came";
    EXPECT_EQ(b.Eval("NumWindows()").Text(), windows) << "statements of version 781 ran";
    newer.Stop(2000);

    // The pasted rows are pending edits until committed.
    MustDo(b, "Commit Table Dest");
    RunResult endB = b.Finish();
    EXPECT_TRUE(endB.Succeeded()) << endB.Describe();
    RunResult endA = a.Finish();
    EXPECT_TRUE(endA.Succeeded()) << endA.Describe();
}

// One program under automation on a desktop of its own.
class ClipboardInOneProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        ORV_REQUIRE_BUS_TOOLS();
        ASSERT_TRUE(desk.Start(&why)) << why;
        o = DeskRunOptions(desk);
        session = std::make_unique<AutomationSession>(o);
        ASSERT_TRUE(session->Start(&why)) << why;
    }
    XDesk desk;
    std::string why;
    RunOptions o;
    std::unique_ptr<AutomationSession> session;
};

// Plain text of another program pasted into a map becomes a text object of
// the map's cosmetic layer, its line ends made line feeds; pasted into a
// layout, a text of the page.
TEST_F(ClipboardInOneProgram, PlainTextPastedIntoAMapBecomesAText) {
    AutomationSession& s = *session;
    MustDo(s, "Create Table Spots (Name Char (10)) File \"" + o.folder + "/spots.tab\"");
    MustDo(s, "Create Map For Spots CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)");
    MustDo(s, "Map From Spots");
    MustDo(s, "Set Map Layer 0 Editable On");
    ClipboardOwner owner;
    ASSERT_TRUE(owner.Start(desk, o.folder, "UTF8_STRING", "North\r\nGate\x01", &why)) << why;
    MustDo(s, "Run Menu Command 204");
    owner.Stop();
    const std::string cosmetic = s.Eval("LayerInfo(FrontWindow(), 0, 1)").Text();
    ASSERT_FALSE(cosmetic.empty()) << s.Program().Err();
    EXPECT_EQ(s.Eval("TableInfo(" + cosmetic + ", 8)").Text(), "1") << s.Program().Err();
    MustDo(s, "Fetch First From " + cosmetic);
    EXPECT_EQ(s.Eval("ObjectInfo(" + cosmetic + ".Obj, 1)").Text(), "10");
    EXPECT_EQ(s.Eval("ObjectInfo(" + cosmetic + ".Obj, 3)").Text(), "North\nGate") << s.Program().Err();
    // Into a layout: a text of the page.
    MustDo(s, "Layout");
    ClipboardOwner again;
    ASSERT_TRUE(again.Start(desk, o.folder, "UTF8_STRING", "Site plan", &why)) << why;
    MustDo(s, "Run Menu Command 204");
    again.Stop();
    // The layout's own workspace text.
    const std::string ws = s.Eval("WindowInfo(FrontWindow(), 15)").Text();
    const std::size_t text = ws.find("Create Text");
    ASSERT_NE(text, std::string::npos) << ws;
    EXPECT_NE(ws.find("\"Site plan\"", text), std::string::npos) << ws;
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

// Map objects copied from a map go onto a layout's page, as big as they
// showed on the map, in the middle of the layout's view; they are the
// selection then. The map's system and the page's do not meet, whether the
// map is of the earth or not.
TEST_F(ClipboardInOneProgram, MapObjectsPastedIntoALayoutStandOnItsPage) {
    AutomationSession& s = *session;
    const char* systems[] = {"NonEarth Units \"m\" Bounds (0, 0) (100, 100)", "Earth Projection 1, 104"};
    const char* shapes[] = {"(10, 10) (40, 10) (40, 30) (10, 30)", "(-3, 51) (0, 51) (0, 53) (-3, 53)"};
    MustDo(s, "Dim o As Object");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(systems[i]);
        const std::string t = "Sq" + std::to_string(i);
        MustDo(s, "Create Table " + t + " (Name Char (10)) File \"" + o.folder + "/" + t + ".tab\"");
        MustDo(s, "Create Map For " + t + " CoordSys " + systems[i]);
        MustDo(s, std::string("Set CoordSys ") + systems[i]);
        MustDo(s, std::string("Create Region Into Variable o 1 4 ") + shapes[i]);
        MustDo(s, "Insert Into " + t + " (Name, Obj) Values (\"a\", o)");
        MustDo(s, "Commit Table " + t);
        MustDo(s, "Map From " + t);
        MustDo(s, "Set Map Zoom Entire");
        MustDo(s, "Select * From " + t);
        MustDo(s, "Run Menu Command 203");
        MustDo(s, "Layout");
        MustDo(s, "Run Menu Command 204");
        ASSERT_EQ(s.Eval("SelectionInfo(3)").Text(), "1") << s.Program().Err();
        MustDo(s, "Fetch First From Selection");
        EXPECT_EQ(s.Eval("ObjectInfo(Selection.Obj, 1)").Text(), "7") << "a region";
        // On the page, in its inches, as wide as the map showed it.
        MustDo(s, "Set CoordSys Layout Units \"in\"");
        const double x1 = std::atof(s.Eval("ObjectGeography(Selection.Obj, 1)").Text().c_str());
        const double y1 = std::atof(s.Eval("ObjectGeography(Selection.Obj, 2)").Text().c_str());
        const double x2 = std::atof(s.Eval("ObjectGeography(Selection.Obj, 3)").Text().c_str());
        const double y2 = std::atof(s.Eval("ObjectGeography(Selection.Obj, 4)").Text().c_str());
        EXPECT_GT(x1, -0.01) << "left of the page";
        EXPECT_GT(y1, -0.01) << "above the page";
        EXPECT_GT(x2 - x1, 0.2);
        EXPECT_GT(y2 - y1, 0.2);
        const std::string ws = s.Eval("WindowInfo(FrontWindow(), 15)").Text();
        EXPECT_NE(ws.find("Create Region"), std::string::npos) << ws;
        EXPECT_EQ(ws.find("Create Text"), std::string::npos) << "the rows' text was pasted instead\n" << ws;
        MustDo(s, "Close All Interactive");
    }
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

// In reshape mode the selected node of the square is what Edit > Copy
// copies: pasted into another table it is a point where the node was.
TEST_F(ClipboardInOneProgram, TheSelectedNodeOfAReshapedObjectIsCopiedAsAPoint) {
    AutomationSession& s = *session;
    MustDo(s, "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)");
    MustDo(s, "Create Table Parcels (Name Char (10)) File \"" + o.folder + "/parcels.tab\"");
    MustDo(s, "Create Map For Parcels CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)");
    MustDo(s, "Dim o As Object");
    MustDo(s, "Create Region Into Variable o 1 4 (300, 300) (600, 300) (600, 600) (300, 600)");
    MustDo(s, "Insert Into Parcels (Name, Obj) Values (\"a\", o)");
    MustDo(s, "Commit Table Parcels");
    MustDo(s, "Create Table Dest (Name Char (10)) File \"" + o.folder + "/dest.tab\"");
    MustDo(s, "Create Map For Dest CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)");
    MustDo(s, "Map From Parcels");
    MustDo(s, "Set Map Center (450, 450) Zoom 1100 Units \"m\"");
    MustDo(s, "Set Map Layer 1 Editable On");
    MustDo(s, "Set Map Layer 1 Display Global Global Brush (2, 16711935, 16711935)");
    ASSERT_TRUE(s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok);
    const long pid = s.Program().Pid();
    WindowInfo frame = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.pid == pid && w.viewable && w.area.w > 300; }, ScaledMs(15000));
    ASSERT_NE(frame.id, 0u) << s.Program().Err();
    desk.Activate(frame.id);
    bool shown = false;
    Image shot = desk.WaitForPicture(
        frame.area, [](const Image& i) { return BoxOf(i, kMagenta, {}, 40).w > 60; }, ScaledMs(15000),
        &shown);
    ASSERT_TRUE(shown) << "no square\n" << s.Program().Err();
    shot = desk.WaitForStill(frame.area, 300);
    const Rect square = BoxOf(shot, kMagenta, {}, 40);
    // Select the square, reshape mode, then a click on its lower left node.
    desk.Click(frame.area.x + square.CenterX(), frame.area.y + square.CenterY());
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("ctrl+r"));
    desk.WaitForStill(frame.area, 300);
    desk.Click(frame.area.x + square.x, frame.area.y + square.Bottom() - 1);
    desk.WaitForStill(frame.area, 300);
    MustDo(s, "Run Menu Command 203");
    MustDo(s, "Browse * From Dest");
    MustDo(s, "Run Menu Command 204");
    ASSERT_EQ(s.Eval("TableInfo(Dest, 8)").Text(), "1") << s.Program().Err();
    MustDo(s, "Fetch First From Dest");
    EXPECT_EQ(s.Eval("ObjectInfo(Dest.Obj, 1)").Text(), "5") << "a point";
    EXPECT_NEAR(std::atof(s.Eval("CentroidX(Dest.Obj)").Text().c_str()), 300, 1e-6);
    EXPECT_NEAR(std::atof(s.Eval("CentroidY(Dest.Obj)").Text().c_str()), 300, 1e-6);
    MustDo(s, "Rollback Table Dest");
    s.Set(s.App(), "IOrvane", "Visible", DbusValue::Bool(false));
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

}  // namespace
