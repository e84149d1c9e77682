// Map windows under `orvanepro -Automation`, driven through Do and read back
// through Eval as another program would: the window statements reach the map
// a Map From made, from Do and from a workspace the server runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"

namespace {

// Text that does not start with a number reads as 0. The values expected through it below are all
// nonzero, so such an answer fails the comparison.
double Number(const BusAnswer& a) {
    return std::atof(a.Text().c_str());
}

TEST(AutomationMap, SetMapZoomCenterAndLayerLabelReadBackThroughEval) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    // The tables are copied into the run's own folder, so the session opens the copies and not the
    // example files.
    std::string data = o.folder + "/data";
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), data));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;

    ASSERT_TRUE(s.Do("Open Table \"" + data + "/towns.tab\"").ok) << s.Program().Err();
    BusAnswer map = s.Do("Map From Towns");
    ASSERT_TRUE(map.ok) << map.Describe() << "\n" << s.Program().Err();
    BusAnswer front = s.Eval("FrontWindow()");
    ASSERT_TRUE(front.ok) << front.Describe();
    // The id stays text because it is pasted into the statements and expressions that follow. The
    // atoi check stops the test on 0 as well as on an answer that is no number.
    const std::string id = front.Text();
    ASSERT_NE(std::atoi(id.c_str()), 0) << id;
    EXPECT_EQ(s.Eval("WindowInfo(" + id + ", 3)").Text(), "1") << "the front window is no map";

    // Zoom, in the session's distance units.
    ASSERT_TRUE(s.Do("Set Distance Units \"km\"").ok);
    // The zoom is given with its own unit, but MapperInfo is read as a bare number. With the
    // session's unit set to km first, the 50 written is the 50 read back.
    BusAnswer zoom = s.Do("Set Map Window " + id + " Zoom 50 Units \"km\"");
    ASSERT_TRUE(zoom.ok) << zoom.Describe();
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 1)")), 50, 0.01);

    // Centre, in the map's coordinates.
    BusAnswer centre = s.Do("Set Map Window " + id + " Center (-1.5, 52.25)");
    ASSERT_TRUE(centre.ok) << centre.Describe();
    // Attribute 3 gives back the first number of the centre and attribute 4 the second, so a swap
    // of the two axes would fail here.
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 3)")), -1.5, 1e-6);
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 4)")), 52.25, 1e-6);

    // A layer's labels: the expression and automatic labelling.
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 28)").Text(), "F");
    BusAnswer label = s.Do("Set Map Window " + id + " Layer 1 Label With Name Auto On");
    ASSERT_TRUE(label.ok) << label.Describe();
    // The same question was answered F before the statement, so T shows that the statement turned
    // labelling on and that it was not on already.
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 28)").Text(), "T");
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 15)").Text(), "Name");

    // The window statements of any window kind reach it too.
    BusAnswer size = s.Do("Set Window " + id + " Width 5 Units \"in\"");
    EXPECT_TRUE(size.ok) << size.Describe();

    // Finish ends the session, so it comes after the last Do and Eval; its result also fails the
    // test if the program ended badly.
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

TEST(AutomationMap, AWorkspaceRunByTheServerSetsItsMap) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    std::string data = o.folder + "/data";
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), data));
    std::string ws = o.folder + "/towns.kws";
    // The Set Map statements name no window: inside the workspace they act on the map that Map
    // From has just opened. The other test addresses its window by id instead.
    ASSERT_TRUE(WriteTextFile(ws, std::string(kWorkspaceHeader) + "Open Table \"" + data +
                                      "/towns.tab\"\n"
                                      "Map From Towns\n"
                                      "Set Map Zoom 40 Units \"km\" Distance Units \"km\"\n"
                                      "Set Map Layer 1 Label With Name Auto On\n"));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    // The map is looked up directly afterwards, without waiting, so the answer to Run Application
    // has to come after the workspace's statements have run.
    BusAnswer run = s.Do("Run Application \"" + ws + "\"");
    ASSERT_TRUE(run.ok) << run.Describe() << "\n" << s.Program().Err();
    const std::string id = s.Eval("FrontWindow()").Text();
    ASSERT_NE(std::atoi(id.c_str()), 0) << id;
    // The workspace gives its distance units to the map alone, in Set Map. The session's own unit
    // is set here so that the zoom of 40 is read back in km.
    ASSERT_TRUE(s.Do("Set Distance Units \"km\"").ok);
    EXPECT_NEAR(Number(s.Eval("MapperInfo(" + id + ", 1)")), 40, 0.01);
    EXPECT_EQ(s.Eval("LayerInfo(" + id + ", 1, 28)").Text(), "T");
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

// The lines the program added to its draw log since the last call.
std::vector<std::string> NewDraws(const std::string& log, std::size_t* seen) {
    // Reads the whole log each time and uses *seen, the number of lines already handed out, to
    // skip the old ones. With *seen at 1 and three lines in the file, the last two are returned
    // and *seen becomes 3.
    std::istringstream in(ReadTextFile(log));
    std::vector<std::string> all, fresh;
    // getline also returns a last line that has no newline yet, so call this once the program has
    // answered and its line is complete.
    for (std::string line; std::getline(in, line);) all.push_back(line);
    for (std::size_t i = *seen; i < all.size(); ++i) fresh.push_back(all[i]);
    *seen = all.size();
    return fresh;
}

// Turns a list into one string so that a single comparison covers the number, order and text of
// the draws and prints them on failure. No lines give [], one gives [1 400 300].
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += (out.empty() ? "" : ", ") + l;
    return "[" + out + "]";
}

// A map set up by a workspace and exported through the map generator is drawn
// once (export kind 1 at the image's size): the window Map From opened draws
// nothing before its view is set, RenderMap draws the picture the export
// writes, and an export of an unchanged map writes the kept picture; any
// change draws again.
TEST(AutomationMap, RenderAndExportDrawOnceAndAnUnchangedMapIsNotDrawnAgain) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    const std::string log = o.folder + "/draws.log";
    // The variable must be in the options before the session is made from them, since a program
    // gets its environment when it starts.
    o.env.push_back({"ORVANE_TEST_DRAW_LOG", log});
    const std::string ws = o.folder + "/parish.kws";
    ASSERT_TRUE(WriteTextFile(
        ws, std::string(kWorkspaceHeader) + "Create Table Parish (Name Char(20)) File \"" + o.folder +
                "/parish.tab\"\n"
                "Create Map For Parish CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                "Dim o As Object\n"
                "Create Region Into Variable o 1 5 (100, 100) (900, 100) (900, 900) (100, 900) (100, 100) "
                "Brush (2, 13434828, 16777215)\n"
                "Insert Into Parish (Name, Obj) Values (\"Shire\", o)\n"
                "Create Point Into Variable o (300, 650) Symbol (34, 16711680, 18)\n"
                "Insert Into Parish (Name, Obj) Values (\"Mitcham\", o)\n"
                "Map From Parish\n"
                "Set Map Center (500, 500) Zoom 1200 Units \"m\"\n"));
    AutomationSession s(o);
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    // The answer is the path of the generator object, and every later property or method call on
    // the generator is sent to it.
    const std::string gen = s.Get(s.App(), "IOrvane", "OVMapGen").Text();
    ASSERT_FALSE(gen.empty());
    // Starts at 0 and is not moved on after the workspace is loaded, so a draw made while the map
    // was opened would show up in the first step and fail it.
    std::size_t seen = 0;
    BusAnswer set = s.Set(gen, "IOVMapGen", "Workspace", DbusValue::Text(ws));
    ASSERT_TRUE(set.ok) << set.Describe() << "\n" << s.Program().Err();
    ASSERT_TRUE(s.Set(gen, "IOVMapGen", "ImageWidth", DbusValue::Int32(400)).ok);
    ASSERT_TRUE(s.Set(gen, "IOVMapGen", "ImageHeight", DbusValue::Int32(300)).ok);
    int n = 0;
    // Returns the file's bytes, so two exports are equal only when the PNG files match byte for
    // byte. It checks with EXPECT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    auto exportTo = [&](const std::string& name) {
        const std::string png = o.folder + "/" + name + ".png";
        BusAnswer a = s.Call(gen, "IOVMapGen", "ExportMap", {DbusValue::Text("PNG"), DbusValue::Text(png)});
        EXPECT_TRUE(a.ok) << name << ": " << a.Describe();
        return ReadTextFile(png);
    };
    std::string first;
    // One action and the draw lines it may add to the log. An empty list means that the export has
    // to be served without drawing.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> draws;
    } steps[] = {
        {"RenderMap then ExportMap",
         [&] {
             // Two calls but one expected line: RenderMap draws, and the export writes that
             // picture. The bytes are kept in first for the next two steps to compare with.
             ASSERT_TRUE(s.Call(gen, "IOVMapGen", "RenderMap").ok);
             first = exportTo("first");
         },
         {"1 400 300"}},
        {"ExportMap again", [&] { EXPECT_EQ(exportTo("again"), first) << "the kept picture"; }, {}},
        {"a statement that changes the view",
         [&] {
             // A failed ASSERT here leaves only this lambda; the loop still checks the log and
             // goes on to the next step.
             ASSERT_TRUE(s.Do("Set Map Zoom 600 Units \"m\"").ok);
             EXPECT_NE(exportTo("zoomed"), first);
         },
         {"1 400 300"}},
        {"a function that only reads",
         [&] {
             // The export after the Eval must add no draw, so evaluating an expression does not
             // count as a change. The 2 rows are Shire and Mitcham from the workspace.
             EXPECT_EQ(s.Eval("TableInfo(Parish, 8)").Text(), "2");
             exportTo("read");
         },
         {}},
        {"a row added to the mapped table",
         [&] {
             ASSERT_TRUE(s.Do("Insert Into Parish (Name, Obj) Values (\"Cross\", CreatePoint(500, 500))").ok);
             exportTo("inserted");
         },
         {"1 400 300"}},
        {"another image size",
         [&] {
             // Only the width changes; the height of 300 carries over, hence 200 300 in this step
             // and the ones after it.
             ASSERT_TRUE(s.Set(gen, "IOVMapGen", "ImageWidth", DbusValue::Int32(200)).ok);
             exportTo("narrow");
         },
         {"1 200 300"}},
        {"ZoomMap, then ExportMap",
         [&] {
             ASSERT_TRUE(s.Call(gen, "IOVMapGen", "ZoomMap", {DbusValue::Double(2)}).ok);
             exportTo("zoommap");
         },
         {"1 200 300"}},
        {"ExportMapEX with a caption, then ExportMap",
         [&] {
             const std::string png = o.folder + "/caption.png";
             // The step makes two exports but allows one draw, so one of them has to use a picture
             // that is already there.
             ASSERT_TRUE(s.Call(gen, "IOVMapGen", "ExportMapEX",
                                {DbusValue::Text("PNG"), DbusValue::Text(png), DbusValue::Text("(c) Parish")})
                             .ok);
             // The plain export has to differ from the captioned file, which shows that the
             // caption is not left in the picture kept for later exports.
             EXPECT_NE(ReadTextFile(png), exportTo("uncaptioned")) << "the caption was kept";
         },
         {"1 200 300"}},
    };
    // The steps run in the order of the table, each on the map, zoom and image size that the one
    // before left, so moving or removing one changes what the others expect.
    for (Step& step : steps) {
        ++n;
        step.act();
        // Called in every step, also where no draw is expected, because it moves seen forward;
        // otherwise an unexpected line would be blamed on a later step too.
        EXPECT_EQ(Joined(NewDraws(log, &seen)), Joined(step.draws)) << n << ": " << step.what;
    }
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

// A workspace whose map window shows a region, a line and a point of a table
// of its own; its path, or "" when it cannot be written.
std::string WriteHeldWorkspace(const std::string& folder) {
    const std::string ws = folder + "/held.kws";
    const bool written = WriteTextFile(
        ws, std::string(kWorkspaceHeader) + "Create Table Held (Name Char(20)) File \"" + folder +
                "/held.tab\"\n"
                "Create Map For Held CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                "Dim o As Object\n"
                "Create Region Into Variable o 1 5 (100, 100) (900, 100) (900, 900) (100, 900) (100, 100) "
                "Pen (3, 2, 32768) Brush (2, 13434828, 16777215)\n"
                "Insert Into Held (Name, Obj) Values (\"Shire\", o)\n"
                "Create Line Into Variable o (50, 80) (950, 950) Pen (3, 2, 16711680)\n"
                "Insert Into Held (Name, Obj) Values (\"Road\", o)\n"
                "Create Point Into Variable o (300, 650) Symbol (34, 255, 18)\n"
                "Insert Into Held (Name, Obj) Values (\"Mill\", o)\n"
                "Map From Held\n"
                "Set Map Center (500, 500) Zoom 1200 Units \"m\"\n");
    return written ? ws : std::string();
}

// Starts the session of `o` and gives its map generator on the workspace of
// WriteHeldWorkspace, in the workspace's own units.
void StartHeldGenerator(AutomationSession& s, const RunOptions& o, std::string* gen) {
    const std::string ws = WriteHeldWorkspace(o.folder);
    ASSERT_FALSE(ws.empty());
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    ASSERT_TRUE(s.CreateInstance().ok);
    *gen = s.Get(s.App(), "IOrvane", "OVMapGen").Text();
    ASSERT_FALSE(gen->empty());
    BusAnswer set = s.Set(*gen, "IOVMapGen", "Workspace", DbusValue::Text(ws));
    ASSERT_TRUE(set.ok) << set.Describe() << "\n" << s.Program().Err();
    ASSERT_TRUE(s.Set(*gen, "IOVMapGen", "LongLat", DbusValue::Bool(false)).ok);
}

// The map generator holds the map its workspace's map window shows: with
// the window closed (no window left to export, count or ask) it still exports
// that map, pixel for pixel as the window exported it, and its view
// operations, properties and searches go on working on it.
TEST(AutomationMap, TheGeneratorExportsItsMapWhenNoWindowShowsItAnyMore) {
    ORV_REQUIRE_BUS_TOOLS();
    RunOptions o;
    PrepareRunFolders(&o);
    AutomationSession s(o);
    std::string gen;
    ASSERT_NO_FATAL_FAILURE(StartHeldGenerator(s, o, &gen));
    ASSERT_TRUE(s.Set(gen, "IOVMapGen", "ImageWidth", DbusValue::Int32(400)).ok);
    ASSERT_TRUE(s.Set(gen, "IOVMapGen", "ImageHeight", DbusValue::Int32(300)).ok);
    auto exportTo = [&](const std::string& name, Image* image) {
        const std::string png = o.folder + "/" + name + ".png";
        BusAnswer a = s.Call(gen, "IOVMapGen", "ExportMap", {DbusValue::Text("PNG"), DbusValue::Text(png)});
        EXPECT_TRUE(a.ok) << name << ": " << a.Describe() << "\n" << s.Program().Err();
        EXPECT_TRUE(image->LoadPng(png)) << name;
    };
    ASSERT_TRUE(s.Call(gen, "IOVMapGen", "RenderMap").ok);
    Image shown;
    exportTo("shown", &shown);
    ASSERT_EQ(shown.width, 400);
    ASSERT_EQ(shown.height, 300);
    const long shire = CountColour(shown, Rgb{204, 255, 204});
    EXPECT_GT(shire, 400 * 300 / 5) << "the region's brush";
    EXPECT_GT(CountColour(shown, Rgb{255, 0, 0}), 50) << "the road";

    // The window goes: no window is left that shows the map.
    const std::string id = s.Eval("FrontWindow()").Text();
    ASSERT_NE(std::atoi(id.c_str()), 0) << id;
    BusAnswer close = s.Do("Close Window " + id);
    ASSERT_TRUE(close.ok) << close.Describe();
    EXPECT_EQ(s.Eval("NumWindows()").Text(), "0");
    EXPECT_FALSE(s.Eval("WindowInfo(" + id + ", 3)").ok) << "the map window is gone";

    // The generator's map as the window exported it.
    Image held;
    exportTo("held", &held);
    ASSERT_EQ(held.width, 400);
    ASSERT_EQ(held.height, 300);
    EXPECT_EQ(CountDiffering(shown, held), 0) << "the map drawn without its window";
    EXPECT_NEAR(Number(s.Get(gen, "IOVMapGen", "Zoom")), 1200, 1e-6);

    // Its view goes on changing: ZoomMap halves the width; the centre stays.
    ASSERT_TRUE(s.Call(gen, "IOVMapGen", "ZoomMap", {DbusValue::Double(2)}).ok);
    ASSERT_TRUE(s.Call(gen, "IOVMapGen", "RefreshProperties").ok);
    EXPECT_NEAR(Number(s.Get(gen, "IOVMapGen", "Zoom")), 600, 1e-6);
    EXPECT_NEAR(Number(s.Get(gen, "IOVMapGen", "CenterX")), 500, 1e-6);
    Image zoomed;
    exportTo("zoomed", &zoomed);
    EXPECT_GT(CountDiffering(held, zoomed), 1000) << "the zoomed map";
    EXPECT_GT(CountColour(zoomed, Rgb{204, 255, 204}), shire)
        << "nearer, the region fills more of the picture";
    // Its searches still find the map's objects: the region under the centre.
    BusAnswer hit = s.Call(gen, "IOVMapGen", "SearchPoint", {DbusValue::Double(500), DbusValue::Double(500)});
    ASSERT_TRUE(hit.ok) << hit.Describe();
    const std::string info = hit.Text();
    ASSERT_NE(info, "/");
    EXPECT_EQ(s.Get(info, "IOVSearchInfo", "TableName").Text(), "Held");
    EXPECT_TRUE(s.Call(info, "org.orvane.Runtime.Unknown", "Release").ok);
    RunResult end = s.Finish();
    EXPECT_TRUE(end.Succeeded()) << end.Describe();
}

// A search result holds the generator that made it: a client that keeps its
// result while it gives the application back, or that leaves holding it, or
// whose session the program ends, leaves the program to end cleanly.
TEST(AutomationMap, ASearchResultKeptToTheEndLetsTheProgramEndCleanly) {
    ORV_REQUIRE_BUS_TOOLS();
    struct Case {
        const char* what;
        bool desktop;  // End Orvane ends a session that shows windows
        std::function<RunResult(AutomationSession&, const std::string& info)> end;
    };
    const Case cases[] = {
        {"the application given back, the result kept", false,
         [](AutomationSession& s, const std::string& info) {
             EXPECT_TRUE(s.Call(s.App(), "Unknown", "Release").ok);
             // What the result holds is its own: it still answers.
             EXPECT_EQ(s.Get(info, "IOVSearchInfo", "TableName").Text(), "Held");
             const std::string rows = s.Get(info, "IOVSearchInfo", "Rows").Text();
             EXPECT_EQ(s.Get(rows, "IOVRows", "Count").Text(), "1");
             return s.Leave();
         }},
        {"the client leaves holding everything", false,
         [](AutomationSession& s, const std::string&) { return s.Leave(); }},
        {"the program ends its session", true,
         [](AutomationSession& s, const std::string&) {
             EXPECT_TRUE(s.Do("Commit Table Held").ok);
             // The program ends inside the call: it gives no answer.
             s.Do("End Orvane");
             return s.Leave();
         }},
    };
    for (const Case& c : cases) {
        XDesk desk;
        RunOptions o;
        if (c.desktop) {
            ORV_REQUIRE_DESK_TOOLS();
            std::string why;
            ASSERT_TRUE(desk.Start(&why)) << why;
            o.display = desk.Display();
        }
        PrepareRunFolders(&o);
        AutomationSession s(o);
        std::string gen;
        ASSERT_NO_FATAL_FAILURE(StartHeldGenerator(s, o, &gen)) << c.what;
        BusAnswer hit =
            s.Call(gen, "IOVMapGen", "SearchPoint", {DbusValue::Double(500), DbusValue::Double(500)});
        ASSERT_TRUE(hit.ok) << c.what << ": " << hit.Describe();
        ASSERT_NE(hit.Text(), "/") << c.what;
        RunResult end = c.end(s, hit.Text());
        EXPECT_TRUE(end.Succeeded()) << c.what << ": " << end.Describe();
    }
}

}  // namespace
