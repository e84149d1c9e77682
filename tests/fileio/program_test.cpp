// Import, Export and shapefile tables in every way the program starts:
// statement files, -server, automation clients on the session bus and the
// desktop (its start-up program); and a map of an imported drawing over a
// shapefile, exported as PNG through automation and checked in pixels.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/fileio/fileio_support.h"
#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"

namespace fs = std::filesystem;

namespace {

// The program's own libraries beside a copy of the program in `top`/bin: the
// resources it reads at start, the access helper that answers the write
// checks of the files it makes, and the toolkit a desktop run opens.
void LinkProgramLibraries(const std::string& program, const std::string& top) {
    const std::string lib = fs::path(program).parent_path().parent_path().string() + "/lib/";
    for (const char* name : {"libOVRES780.so", "libovsecutil.so", "libOVNATIVE780.so"}) {
        std::error_code ec;
        fs::create_symlink(lib + name, top + "/lib/" + name, ec);
        ASSERT_FALSE(ec) << name << ": " << ec.message();
    }
}

// The statements each mode runs: a drawing imported and exported again, a
// shapefile registered and opened; what they made is printed by the caller.
std::string Interchange(const std::string& fx, const std::string& dir) {
    return "Import " + Quote(fx + "/all_R12_asc.dxf") + " Type \"DXF\" Into " + Quote(dir + "/drawn.tab") +
           " Overwrite Warnings Off" + kPlane + "\n" + "Open Table " + Quote(dir + "/drawn.tab") +
           " As Drawn\n" + "Export Drawn Into " + Quote(dir + "/again.dxf") + " Type \"DXF\" Overwrite\n" +
           "Register Table " + Quote(fx + "/polygons.shp") + " Type SHAPEFILE" + kPlane + " Into " +
           Quote(dir + "/poly.tab") + "\n" + "Open Table " + Quote(dir + "/poly.tab") + " As Poly\n";
}

const char* const kReport = "Print \"drawn \" + TableInfo(Drawn, 8) + \" poly \" + TableInfo(Poly, 8)\n";

void ExpectMade(const std::string& dir, const std::string& what) {
    EXPECT_TRUE(FileThere(dir + "/drawn.map")) << what;
    EXPECT_TRUE(FileThere(dir + "/again.dxf")) << what;
    EXPECT_TRUE(FileThere(dir + "/poly.tab")) << what;
    std::string dxf = ReadTextFile(dir + "/again.dxf");
    EXPECT_TRUE(Has(dxf, "ENTITIES")) << what;
    EXPECT_TRUE(Has(dxf, "L_CIRCLE")) << what;
}

TEST(StartModes, StatementFilesAndServerRuns) {
    ORV_REQUIRE_FIXTURES(fx);
    for (const char* mode : {"file", "server"}) {
        RunOptions o;
        PrepareRunFolders(&o);
        std::string dir = o.workDir;
        ASSERT_TRUE(
            WriteTextFile(dir + "/run.kws", std::string(kWorkspaceHeader) + Interchange(fx, dir) + kReport));
        std::vector<std::string> args = {dir + "/run.kws"};
        if (std::string(mode) == "server") args.insert(args.begin(), "-server");
        RunResult r = RunProgram(args, o);
        ASSERT_TRUE(r.Succeeded()) << mode << "\n" << r.Describe();
        EXPECT_TRUE(Has(r.out, "drawn 26 poly 4\n")) << mode << "\n" << r.Describe();
        ExpectMade(dir, mode);
    }
}

TEST(StartModes, AutomationClients) {
    ORV_REQUIRE_FIXTURES(fx);
    ORV_REQUIRE_BUS_TOOLS();
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    std::string dir = NewRunFolder("automation");
    std::string statements = Interchange(fx, dir);
    std::size_t at = 0;
    while (at < statements.size()) {
        std::size_t nl = statements.find('\n', at);
        std::string one = statements.substr(at, nl - at);
        at = nl + 1;
        BusAnswer a = s.Do(one);
        ASSERT_TRUE(a.ok) << one << "\n" << a.Describe();
    }
    EXPECT_EQ(s.Eval("TableInfo(Drawn, 8)").Text(), "26");
    EXPECT_EQ(s.Eval("TableInfo(Poly, 8)").Text(), "4");
    // A file the GML reader does not take is refused through automation too.
    BusAnswer refused = s.Do("Import \"roads.gml\" Type \"GML\" Into " + Quote(dir + "/roads.tab"));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(Has(refused.errorText, "GML")) << refused.Describe();
    RunResult r = s.Finish();
    EXPECT_FALSE(r.timedOut) << r.Describe();
    ExpectMade(dir, "automation");
}

// The desktop runs its start-up program (previewdlg.ksx beside the program)
// once the frame is up: a link to the built program in a folder of its own,
// with the resource library where the program looks for it.
TEST(StartModes, TheDesktopsStartUpProgram) {
    ORV_REQUIRE_FIXTURES(fx);
    ORV_REQUIRE_DESK_TOOLS();
    std::string top = std::string(ORV_FILEIO_BINARY_DIR) + "/desk-" + std::to_string(getpid());
    std::error_code ec;
    fs::remove_all(top, ec);
    fs::create_directories(top + "/bin");
    fs::create_directories(top + "/lib");
    std::string program = OrvProgramPath();
    // A hard link: the program finds its folder through the path it was started by.
    ASSERT_EQ(link(program.c_str(), (top + "/bin/orvanepro").c_str()), 0) << "cannot link " << program;
    LinkProgramLibraries(program, top);
    std::string dir = NewRunFolder("desktop");
    ASSERT_TRUE(
        WriteTextFile(top + "/bin/previewdlg.ksx", std::string(kWorkspaceHeader) + Interchange(fx, dir)));
    XDesk desk;
    std::string why;
    ASSERT_TRUE(desk.Start(&why)) << why;
    RunOptions o;
    o.display = desk.Display();
    PrepareRunFolders(&o);
    ChildSpec spec;
    spec.argv = {top + "/bin/orvanepro"};
    spec.env = ProgramEnvironment(o);
    spec.dir = o.workDir;
    spec.outFile = o.folder + "/out.txt";
    spec.errFile = o.folder + "/err.txt";
    ChildProcess child;
    ASSERT_TRUE(child.Start(spec, &why)) << why;
    // The frame comes up, then the start-up program has made its files.
    WindowInfo frame = desk.WaitForTitle("Orvane", static_cast<long>(child.Pid()));
    EXPECT_NE(frame.id, 0u) << ReadTextFile(spec.errFile);
    bool made =
        WaitUntil([&] { return FileThere(dir + "/poly.tab") && FileThere(dir + "/again.dxf"); }, 30000);
    child.Stop(5000);
    fs::remove_all(top, ec);
    ASSERT_TRUE(made) << ReadTextFile(spec.errFile);
    ExpectMade(dir, "desktop");
}

// The per-user set-up: when the machine's set-up number is newer than the
// user's, the first start makes the user's edition folder, records the
// number and runs "AddUser" beside the program; later starts do not.
TEST(StartModes, TheFirstStartAfterASetUpRunsThePerUserStepOnce) {
    std::string top = std::string(ORV_FILEIO_BINARY_DIR) + "/peruser-" + std::to_string(getpid());
    std::error_code ec;
    fs::remove_all(top, ec);
    fs::create_directories(top + "/bin");
    fs::create_directories(top + "/lib");
    std::string program = OrvProgramPath();
    ASSERT_EQ(link(program.c_str(), (top + "/bin/orvanepro").c_str()), 0) << "cannot link " << program;
    LinkProgramLibraries(program, top);
    ASSERT_TRUE(
        WriteTextFile(top + "/bin/AddUser.kws", std::string(kWorkspaceHeader) + "Print \"user set up\"\n"));
    struct Case {
        int machine, user;  // 0: no value
        bool runs;
    };
    const Case cases[] = {{0, 0, false}, {0, 4, false}, {2, 2, false},
                          {2, 5, false}, {3, 2, true},  {3, 0, true}};
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        const std::string key = "Software\\Orvane\\Orvane\\Glasswing\\780]\n\"Registered\"=dword:0000000";
        std::string settings;
        if (c.machine) settings += "[HKEY_LOCAL_MACHINE\\" + key + std::to_string(c.machine) + "\n";
        if (c.user) settings += "[HKEY_CURRENT_USER\\" + key + std::to_string(c.user) + "\n";
        ASSERT_TRUE(WriteTextFile(o.registry, settings));
        ASSERT_TRUE(WriteTextFile(o.workDir + "/run.kws", std::string(kWorkspaceHeader) + "Print \"ran\"\n"));
        const std::string what = "machine " + std::to_string(c.machine) + " user " + std::to_string(c.user);
        for (int start = 1; start <= 2; ++start) {
            ChildSpec spec;
            spec.argv = {top + "/bin/orvanepro", o.workDir + "/run.kws"};
            spec.env = ProgramEnvironment(o);
            spec.dir = o.workDir;
            spec.outFile = o.folder + "/out" + std::to_string(start) + ".txt";
            spec.errFile = o.folder + "/err" + std::to_string(start) + ".txt";
            ChildProcess child;
            std::string why;
            ASSERT_TRUE(child.Start(spec, &why)) << why;
            ASSERT_TRUE(child.WaitExit(ScaledMs(20000))) << what;
            const std::string out = ReadTextFile(spec.outFile);
            EXPECT_EQ(child.ExitCode(), 0) << what << "\n" << out << ReadTextFile(spec.errFile);
            // Set up before the files named run, on the first start only.
            const bool expect = c.runs && start == 1;
            EXPECT_EQ(out, std::string(expect ? "user set up\n" : "") + "ran\n")
                << what << " start " << start;
            EXPECT_EQ(FileThere(o.configHome + "/orvane/Glasswing/780"), c.runs) << what;
        }
    }
    fs::remove_all(top, ec);
}

// A pen pattern file: records 0 to 2 solid, 3 a dash of 10 and a gap of 5.
std::string PenPatternBytes() {
    const std::vector<std::vector<std::uint8_t>> records = {
        {1, 0, 0, 2, 1, 0}, {1, 0, 0, 2, 1, 0}, {1, 0, 0, 2, 1, 0}, {1, 0, 0, 7, 5, 2, 10, 3, 5, 0}};
    std::vector<std::uint8_t> bytes(8 + 2 * records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::size_t off = bytes.size();
        bytes[8 + 2 * i] = static_cast<std::uint8_t>(off & 0xFF);
        bytes[9 + 2 * i] = static_cast<std::uint8_t>(off >> 8);
        bytes.insert(bytes.end(), records[i].begin(), records[i].end());
    }
    bytes[4] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[5] = static_cast<std::uint8_t>(bytes.size() >> 8);
    bytes[6] = static_cast<std::uint8_t>(records.size());
    return std::string(bytes.begin(), bytes.end());
}

// The start reads the pen pattern file of the user's folder, so a patterned
// pen draws its dashes, and "ThinNodes" of the common settings, so such a
// line leaves out segments shorter than twice its width.
TEST(StartModes, PenPatternsAndThinNodesAreReadAtStart) {
    std::string points;
    for (int i = 0; i <= 60; ++i)
        points += " (" + std::to_string(20 + i) + ", " + std::to_string(i % 2 ? 51 : 50) + ")";
    struct Case {
        const char* name;
        bool patterns;
        int thin;  // -1: no setting
    };
    const Case cases[] = {
        {"no file", false, -1}, {"patterns", true, -1}, {"thin off", true, 0}, {"thin on", true, 1}};
    std::map<std::string, std::string> pictures;
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        if (c.patterns) {
            fs::create_directories(o.configHome + "/orvane");
            ASSERT_TRUE(WriteTextFile(o.configHome + "/orvane/orvane.pen", PenPatternBytes()));
        }
        if (c.thin >= 0) {
            ASSERT_TRUE(WriteTextFile(o.registry,
                                      "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n"
                                      "\"ThinNodes\"=dword:0000000" +
                                          std::to_string(c.thin) + "\n"));
        }
        const std::string dir = o.workDir;
        RunResult r = RunStatements(
            std::string(kWorkspaceHeader) +
                "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\nCreate Table Zig (N Char(5)) "
                "File " +
                Quote(dir + "/zig.tab") +
                "\nCreate Map For Zig CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                "Dim o As Object\nCreate Pline Into Variable o 61" +
                points +
                " Pen (9, 3, 255)\nInsert Into Zig (N, Obj) Values (\"z\", o)\nCommit Table Zig\nMap From "
                "Zig\n"
                "Save Window FrontWindow() As " +
                Quote(dir + "/zig.png") + " Type \"PNG\" Width 6 Height 6 Units \"in\" Resolution 96\n",
            o);
        ASSERT_TRUE(r.Succeeded()) << c.name << "\n" << r.Describe();
        pictures[c.name] = ReadTextFile(dir + "/zig.png");
        ASSERT_GT(pictures[c.name].size(), 100u) << c.name;
    }
    EXPECT_TRUE(pictures["no file"] != pictures["patterns"]) << "the pattern file changed nothing";
    EXPECT_TRUE(pictures["patterns"] == pictures["thin off"]) << "the default is not to thin";
    EXPECT_TRUE(pictures["thin off"] != pictures["thin on"]) << "the zigzag was drawn the same when thinned";
}

// ---- a map as a person sees it ------------------------------------------------------

constexpr std::uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(MapExport, AnImportedDrawingOverAShapefileExportsAsPng) {
    ORV_REQUIRE_FIXTURES(fx);
    ORV_REQUIRE_BUS_TOOLS();
    std::string dir = NewRunFolder("mappng");
    // The shapefile's squares (one with a hole) in red; the drawing's hatch
    // (a square with a hole) moved 60 m east, in blue; 5 pixels to the metre.
    std::string workspace = dir + "/map.kws";
    ASSERT_TRUE(WriteTextFile(
        workspace, std::string(kWorkspaceHeader) + "Register Table " + Quote(fx + "/polygons.shp") +
                       " Type SHAPEFILE" + kPlane + " Into " + Quote(dir + "/poly.tab") + "\nOpen Table " +
                       Quote(dir + "/poly.tab") + " As Poly\n" + "Import " +
                       Quote(fx + "/all_R2018_bin.dxf") + " Type \"DXF\" Into " + Quote(dir + "/drawn.tab") +
                       " Warnings Off Transform (0, 0) (1, 1) (60, 0) (61, 1)" + kPlane + "\nOpen Table " +
                       Quote(dir + "/drawn.tab") +
                       " As Drawn\n"
                       "Select * From Drawn Where Layer = \"L_HATCH\" Into Hatch\n" +
                       "Set" + std::string(kPlane) +
                       "\nMap From Hatch, Poly\n"
                       "Set Map Center (37.5, 5) Zoom 80 Units \"m\"\n"
                       "Set Map Layer \"Poly\" Display Global Brush (2, 16711680, 16777215) Pen (1, 1, 0)\n"
                       "Set Map Layer \"Hatch\" Display Global Brush (2, 255, 16777215) Pen (1, 1, 0)\n"));
    AutomationSession s;
    std::string why;
    ASSERT_TRUE(s.Start(&why)) << why;
    BusAnswer gen = s.Get(s.App(), "IOrvane", "OVMapGen");
    ASSERT_TRUE(gen.ok) << gen.Describe();
    std::string path = gen.Text();
    BusAnswer loaded = s.Set(path, "IOVMapGen", "Workspace", DbusValue::Text(workspace));
    ASSERT_TRUE(loaded.ok) << loaded.Describe() << "\n" << s.Program().Err() << ReadTextFile(workspace);
    ASSERT_TRUE(s.Set(path, "IOVMapGen", "ImageWidth", DbusValue::Int32(400)).ok);
    ASSERT_TRUE(s.Set(path, "IOVMapGen", "ImageHeight", DbusValue::Int32(300)).ok);
    std::string png = dir + "/map.png";
    BusAnswer exported =
        s.Call(path, "IOVMapGen", "ExportMap", {DbusValue::Text("PNG"), DbusValue::Text(png)}, 60000);
    ASSERT_TRUE(exported.ok) << exported.Describe();
    RunResult r = s.Finish();
    EXPECT_FALSE(r.timedOut) << r.Describe();
    PngImage image;
    ASSERT_TRUE(ReadPng(png, &image, &why)) << why;
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 300);
    // The map's point (x, y) in metres is the pixel (200 + 5 (x - 37.5), 150 - 5 (y - 5)).
    auto px = [](double x) { return static_cast<int>(200 + 5 * (x - 37.5)); };
    auto py = [](double y) { return static_cast<int>(150 - 5 * (y - 5)); };
    EXPECT_EQ(image.CountNear(px(5), py(5), 3, kRed), 49) << "the plain square";
    EXPECT_EQ(image.CountNear(px(21), py(5), 2, kRed), 25) << "the holed square's edge";
    EXPECT_EQ(image.CountNear(px(25), py(5), 3, kWhite), 49) << "its hole";
    EXPECT_EQ(image.CountNear(px(42.5), py(2.5), 3, kRed), 49) << "the first of two";
    EXPECT_EQ(image.CountNear(px(47.5), py(2.5), 3, kWhite), 49) << "between the two";
    EXPECT_EQ(image.CountNear(px(62), py(5), 3, kBlue), 49) << "the hatch";
    EXPECT_EQ(image.CountNear(px(65), py(5), 2, kWhite), 25) << "the hatch's hole";
    // 214 square metres of red at 25 pixels each, edges give or take.
    EXPECT_NEAR(static_cast<double>(image.Count(kRed)), 214 * 25, 400);
    EXPECT_NEAR(static_cast<double>(image.Count(kBlue)), 96 * 25, 250);
}

}  // namespace
