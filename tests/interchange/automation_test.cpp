// The automation server driven through the session bus as a client drives it.
#include "interchange/automation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "core/errors.h"
#include "interchange/autobus.h"
#include "interchange/automapgen.h"
#include "interchange/autoobject.h"
#include "interchange/services.h"
#include "tests/interchange/busfixture.h"
#include "tests/support/testsupport.h"

namespace {

// Only the last part of the interface name: BusGet and BusSet put kAutoInterfacePrefix in front of
// it, while BusCall takes the full name.
const char* kApp = "IOrvane";

std::string Text(const BusReply& r) {
    return r.ok && !r.values.empty() ? r.values[0].s : std::string("<none>");
}

// The fallback is far from the counts and codes the tests compare with, so a failed call shows up
// as a mismatch and does not pass for 0.
std::int64_t Number(const BusReply& r) {
    return r.ok && !r.values.empty() ? r.values[0].i : -999999;
}

double Real(const BusReply& r) {
    return r.ok && !r.values.empty() ? r.values[0].d : -999999.0;
}

// A path handed back as a result, or "" on failure.
std::string ResultPath(const BusReply& r) {
    // A null object arrives as the path "/", in a call that succeeded. The tests keep the two
    // apart: "" means the call failed, "/" means it worked and there is no object.
    return r.ok && !r.values.empty() ? r.values[0].s : std::string();
}

std::string MapGen() {
    return ResultPath(BusGet(BusApp(), kApp, "OVMapGen"));
}

// Binary mode keeps the line ends exactly as given, and the stream closes on return, so the file
// is complete before the server is told to load it.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// BusApp() makes the one CreateInstance call that succeeds and keeps its path, so it has to run
// before the direct call below, which is then the second and is refused.
TEST(AutomationBus, ApplicationIsHandedOutOnceThroughTheFactory) {
    REQUIRE_BUS();
    ASSERT_EQ(BusApp(), kAutoAppPath);
    BusReply again = BusCall(kAutoRootPath, "org.orvane.Runtime.ClassFactory", "CreateInstance");
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.errorName, "org.orvane.Runtime.Error.Unexpected");
    // The refusal leaves the first client's object as it was.
    EXPECT_EQ(Text(BusGet(BusApp(), kApp, "Version")), "780");
}

TEST(AutomationBus, FixedPropertiesAnswer) {
    REQUIRE_BUS();
    EXPECT_EQ(Text(BusGet(BusApp(), kApp, "Version")), "780");
    EXPECT_EQ(Number(BusGet(BusApp(), kApp, "ProductLevel")), 200);
    EXPECT_EQ(Text(BusGet(BusApp(), kApp, "Name")), "Orvane");
    EXPECT_NE(Text(BusGet(BusApp(), kApp, "FullName")).find("test_interchange"), std::string::npos);
    EXPECT_EQ(ResultPath(BusGet(BusApp(), kApp, "Application")), kAutoAppPath);
    BusReply unknown = BusGet(BusApp(), kApp, "NoSuchProperty");
    EXPECT_FALSE(unknown.ok);
    // An argument of the wrong type is answered with the bus's standard error name, not with a
    // numbered one under kAutoErrorPrefix.
    BusReply wrongType =
        BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "RunMenuCommand", {DbusValue::Text("x")});
    EXPECT_EQ(wrongType.errorName, "org.freedesktop.DBus.Error.InvalidArgs");
}

TEST(AutomationBus, EvalGivesTheValueAsText) {
    REQUIRE_BUS();
    // Strings come back without their quotes, an empty string is a successful empty result, and
    // 7/2 shows that dividing two whole numbers keeps the fraction.
    struct Case {
        const char* expression;
        const char* text;
    } cases[] = {{"1+1", "2"}, {"\"ab\" + \"cd\"", "abcd"}, {"\"\"", ""}, {"7/2", "3.5"}};
    for (const Case& c : cases) {
        BusReply r = BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "Eval", {DbusValue::Text(c.expression)});
        EXPECT_TRUE(r.ok) << c.expression << ": " << r.errorName << " " << r.errorText;
        EXPECT_EQ(Text(r), c.text) << c.expression;
    }
    EXPECT_EQ(Number(BusGet(BusApp(), kApp, "LastErrorCode")), 0);
}

TEST(AutomationBus, EvalOfAnUnknownNameRaisesAnError) {
    REQUIRE_BUS();
    BusReply r = BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "Eval", {DbusValue::Text("NoSuchThing")});
    ASSERT_FALSE(r.ok);
    // Nothing else was reported: the statement-failed message.
    EXPECT_EQ(Number(BusGet(BusApp(), kApp, "LastErrorCode")), 1812);
    // The error name is the prefix followed by the decimal code, so a client can get the code from
    // the name alone, without a second call for LastErrorCode.
    EXPECT_EQ(r.errorName, std::string(kAutoErrorPrefix) + "1812");
    BusReply zero = BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "Eval", {DbusValue::Text("1/0")});
    // Division by zero reports its own code, so that one is passed on in place of the general
    // 1812.
    EXPECT_EQ(zero.errorName, std::string(kAutoErrorPrefix) + "1309") << zero.errorText;
    EXPECT_EQ(ErrCount(), 0) << "the queue is handed over, not left to show later";
}

TEST(AutomationBus, FailingDoCarriesTheCodeAndTheNextSuccessResetsIt) {
    REQUIRE_BUS();
    BusReply bad = BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "Do",
                           {DbusValue::Text("Open Table \"/no/such/folder/none.tab\"")});
    ASSERT_FALSE(bad.ok);
    // Read before any other statement runs, because the next successful one sets the code back to
    // 0.
    std::int64_t code = Number(BusGet(BusApp(), kApp, "LastErrorCode"));
    // The exact code is left open; what counts is that a real one was set. The check also stops
    // the test if the property could not be read, since Number() then gives -999999.
    ASSERT_GT(code, 1000);
    EXPECT_EQ(bad.errorName, std::string(kAutoErrorPrefix) + std::to_string(code));
    EXPECT_FALSE(bad.errorText.empty());
    EXPECT_EQ(Text(BusGet(BusApp(), kApp, "LastErrorMessage")).empty(), false);

    // RunCommand is the same operation.
    BusReply good = BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "RunCommand",
                            {DbusValue::Text("Dim automationCounter As Integer")});
    EXPECT_TRUE(good.ok) << good.errorName << " " << good.errorText;
    EXPECT_EQ(Number(BusGet(BusApp(), kApp, "LastErrorCode")), 0);
    EXPECT_EQ(Text(BusGet(BusApp(), kApp, "LastErrorMessage")), "");
    // The variable declared through RunCommand is still there for a later Eval. It starts at 0, so
    // the sum is 0 + 4 and the text "4".
    EXPECT_EQ(Text(BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "Eval",
                           {DbusValue::Text("automationCounter + 4")})),
              "4");
}

TEST(AutomationBus, LastErrorCodeCanBeSet) {
    REQUIRE_BUS();
    EXPECT_TRUE(BusSet(BusApp(), kApp, "LastErrorCode", DbusValue::Int32(77)).ok);
    EXPECT_EQ(Number(BusGet(BusApp(), kApp, "LastErrorCode")), 77);
    // The application object is shared by the tests of this process, so the code goes back to 0
    // for those that expect no error.
    EXPECT_TRUE(BusSet(BusApp(), kApp, "LastErrorCode", DbusValue::Int32(0)).ok);
}

TEST(AutomationBus, NoApplicationRunsWithoutTheProgramRunTime) {
    REQUIRE_BUS();
    std::string apps = ResultPath(BusGet(BusApp(), kApp, "KSApplications"));
    ASSERT_FALSE(apps.empty());
    EXPECT_EQ(Number(BusGet(apps, "IKSApplications", "Count")), 0);
    // Item takes a variant, so a number and a name go through the same member. With nothing in the
    // collection both give the null path and no error.
    EXPECT_EQ(ResultPath(BusCall(apps, "", "Item", {DbusValue::Int32(1).AsVariant()})), "/");
    EXPECT_EQ(ResultPath(BusCall(apps, "", "Item", {DbusValue::Text("startup").AsVariant()})), "/");
    EXPECT_TRUE(BusCall(apps, "org.orvane.Runtime.Unknown", "Release").ok);
}

// ---- tables, rows and fields ---------------------------------------------------------

class AutomationTables : public ::testing::Test {
  protected:
    // GTEST_SKIP leaves SetUp and the test body is not run, but TearDown still is, which is why it
    // asks BusReady() again.
    void SetUp() override {
        if (!BusReady()) {
            GTEST_SKIP() << BusSkipReason();
        }
        std::string dir = OrvTestFolder("auto_tables");
        // Files left by an earlier test or run would be in the way of Create Table. A file that is
        // not there makes remove fail, which does not matter here.
        for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
            std::remove((dir + "/towns" + ext).c_str());
        // One Do call carries four statements, one to a line. The order of the inserts fixes the
        // row numbers the tests use: 0 is Hull, 1 is York, 2 is Leeds.
        std::string script = "Create Table Towns (Name Char(12), Pop Integer, Area Decimal(8, 2)) File \"" +
                             dir +
                             "/towns\"\n"
                             "Insert Into Towns (Name, Pop, Area) Values (\"Hull\", 256100, 71.45)\n"
                             "Insert Into Towns (Name, Pop, Area) Values (\"York\", 153717, 271.94)\n"
                             "Insert Into Towns (Name, Pop, Area) Values (\"Leeds\", 474632, 551.72)\n";
        BusReply r = BusCall(BusApp(), "org.orvane.Runtime.IOrvane", "Do", {DbusValue::Text(script)});
        ASSERT_TRUE(r.ok) << r.errorName << " " << r.errorText;
        // The table was created as Towns and is asked for as "towns": the lookup does not depend
        // on case.
        table = ResultPath(BusCall(MapGen(), "", "GetTable", {DbusValue::Text("towns")}));
        ASSERT_FALSE(table.empty());
        ASSERT_NE(table, "/");
    }
    // Closing the tables lets the next test's SetUp remove and create the same files again.
    void TearDown() override {
        if (BusReady()) BusCall(BusApp(), "", "Do", {DbusValue::Text("Close All")});
    }
    // Bus path of the table object, fetched anew for each test. It is the starting point for rows,
    // fields and enumerators.
    std::string table;
};

TEST_F(AutomationTables, RowsAndFieldsReadThroughTheBus) {
    EXPECT_EQ(Text(BusGet(table, "IOVTable", "TableName")), "towns");
    std::string rows = ResultPath(BusGet(table, "IOVTable", "Rows"));
    ASSERT_NE(rows, "/");
    EXPECT_EQ(Number(BusGet(rows, "IOVRows", "Count")), 3);

    // Rows are counted from 0, so this is Hull.
    std::string first = ResultPath(BusCall(rows, "", "Item", {DbusValue::Int32(0).AsVariant()}));
    ASSERT_NE(first, "/");
    struct Case {
        DbusValue index;
        const char* text;
    } cases[] = {
        {DbusValue::Text("Name"), "Hull"}, {DbusValue::Text("pop"), "256100"}, {DbusValue::Int32(2), "71.45"},
        {DbusValue::Text("COL1"), "Hull"}, {DbusValue::Int16(3), ""},          {DbusValue::Int32(-1), ""},
        {DbusValue::Text("RowID"), ""},    {DbusValue::Text("NoColumn"), ""},  {DbusValue::Double(1.0), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(BusCall(first, "org.orvane.Runtime.IOVRow", "Value", {c.index.AsVariant()})), c.text)
            << c.index.s << c.index.i;
    std::string third = ResultPath(BusCall(rows, "", "Item", {DbusValue::Int32(2).AsVariant()}));
    EXPECT_EQ(Text(BusCall(third, "", "Value", {DbusValue::Text("Name").AsVariant()})), "Leeds");
    // 3 is the first number after the last row. Numbers outside the table give the null path and
    // not an error.
    for (std::int32_t outside : {3, -1, -7})
        EXPECT_EQ(ResultPath(BusCall(rows, "", "Item", {DbusValue::Int32(outside).AsVariant()})), "/")
            << outside;
    // Parent answers with the path the client already has for the collection, not with a second
    // one for the same rows.
    EXPECT_EQ(ResultPath(BusGet(first, "IOVRow", "Parent")), rows);

    std::string fields = ResultPath(BusGet(table, "IOVTable", "Fields"));
    ASSERT_NE(fields, "/");
    EXPECT_EQ(Number(BusGet(fields, "IOVFields", "Count")), 3);
    // Fields also count from 0, so 2 is the Area column, declared Decimal(8, 2): width 8 with 2
    // decimal places. Name, Width and DecimalPlaces are called as methods here, not read as
    // properties.
    std::string area = ResultPath(BusCall(fields, "", "Item", {DbusValue::Int32(2).AsVariant()}));
    EXPECT_EQ(Text(BusCall(area, "", "Name")), "Area");
    EXPECT_EQ(Number(BusCall(area, "", "Width")), 8);
    EXPECT_EQ(Number(BusCall(area, "", "DecimalPlaces")), 2);
}

TEST_F(AutomationTables, EnumeratorGivesWhatThereIsAndSaysWhenItRanShort) {
    std::string fields = ResultPath(BusGet(table, "IOVTable", "Fields"));
    std::string e = ResultPath(BusGet(fields, "IOVFields", "_NewEnum"));
    ASSERT_NE(e, "/");
    // Next returns two values: the array of objects and a status. Asking for 5 of 3 fields gives
    // all three with status 1.
    BusReply next = BusCall(e, "org.orvane.Runtime.IEnumVARIANT", "Next", {DbusValue::Int32(5)});
    ASSERT_TRUE(next.ok) << next.errorName;
    ASSERT_EQ(next.values.size(), 2u);
    ASSERT_EQ(next.values[0].items.size(), 3u);
    EXPECT_EQ(next.values[1].i, 1) << "fewer than asked: S_FALSE";
    EXPECT_EQ(Text(BusCall(next.values[0].items[1], "", "Name")), "Pop");
    // The first call used up the fields, so this one gets an empty array, still as a normal reply.
    BusReply after = BusCall(e, "", "Next", {DbusValue::Int32(1)});
    EXPECT_TRUE(after.values[0].items.empty());
    // Reset puts the enumerator back at the first field; without it the next call would find
    // nothing left. Asking for 2 of the 3 then gives a full answer with status 0.
    BusCall(e, "", "Reset");
    BusReply two = BusCall(e, "", "Next", {DbusValue::Int32(2)});
    EXPECT_EQ(two.values[0].items.size(), 2u);
    EXPECT_EQ(two.values[1].i, 0) << "all asked for: S_OK";
}

TEST_F(AutomationTables, ObjectsOfAClosedTableGiveNullAndNeverReadIt) {
    std::string rows = ResultPath(BusGet(table, "IOVTable", "Rows"));
    std::string first = ResultPath(BusCall(rows, "", "Item", {DbusValue::Int32(0).AsVariant()}));
    ASSERT_TRUE(BusCall(BusApp(), "", "Do", {DbusValue::Text("Close Table Towns")}).ok);
    EXPECT_EQ(Text(BusCall(first, "", "Value", {DbusValue::Text("Name").AsVariant()})), "");
    EXPECT_EQ(ResultPath(BusGet(table, "IOVTable", "Fields")), "/");
    EXPECT_EQ(ResultPath(BusGet(table, "IOVTable", "Rows")), "/");
    // Opened again under the same alias, the old objects still do not read
    // the new record, also when it is made where the old one was: each round
    // takes a table object while it is open, closes and opens it again (the
    // record often comes back to the same place) and asks the old one.
    std::string dir = OrvTestFolder("auto_tables");
    // Same folder and name as in SetUp, so the table comes back under the alias the old objects
    // were made for.
    const DbusValue open = DbusValue::Text("Open Table \"" + dir + "/towns\"");
    ASSERT_TRUE(BusCall(BusApp(), "", "Do", {open}).ok);
    EXPECT_EQ(ResultPath(BusGet(table, "IOVTable", "Fields")), "/");
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const std::string held = ResultPath(BusCall(MapGen(), "", "GetTable", {DbusValue::Text("towns")}));
        ASSERT_NE(held, "/");
        // The object must give fields while its table is open; otherwise the null path after
        // closing would prove nothing.
        ASSERT_NE(ResultPath(BusGet(held, "IOVTable", "Fields")), "/");
        ASSERT_TRUE(BusCall(BusApp(), "", "Do", {DbusValue::Text("Close Table Towns")}).ok);
        ASSERT_TRUE(BusCall(BusApp(), "", "Do", {open}).ok);
        EXPECT_EQ(ResultPath(BusGet(held, "IOVTable", "Fields")), "/");
    }
    // Null answers from old objects are not errors: the code is still 0 after all the rounds.
    EXPECT_EQ(Number(BusGet(BusApp(), kApp, "LastErrorCode")), 0);
}

TEST_F(AutomationTables, ReleasedObjectsLeaveTheBus) {
    // Taken after SetUp, so the table object and the ones before it are already counted. Only the
    // row collection and the row come on top, which makes before + 2.
    int before = AutomationExportedCount();
    std::string rows = ResultPath(BusGet(table, "IOVTable", "Rows"));
    std::string row = ResultPath(BusCall(rows, "", "Item", {DbusValue::Int32(1).AsVariant()}));
    EXPECT_EQ(AutomationExportedCount(), before + 2);
    // Each object was handed out once, so one Release each is enough to take it off the bus.
    // Calling its old path afterwards gives the bus's own unknown-object error.
    EXPECT_TRUE(BusCall(row, "org.orvane.Runtime.Unknown", "Release").ok);
    EXPECT_TRUE(BusCall(rows, "org.orvane.Runtime.Unknown", "Release").ok);
    EXPECT_EQ(AutomationExportedCount(), before);
    BusReply gone = BusCall(row, "", "Value", {DbusValue::Int32(0).AsVariant()});
    EXPECT_EQ(gone.errorName, "org.freedesktop.DBus.Error.UnknownObject");
}

// With nothing selected, "Selection" is answered like an alias that is not open: the null path in
// a successful call.
TEST_F(AutomationTables, GetTableOfSelectionWithoutOneIsNull) {
    EXPECT_EQ(ResultPath(BusCall(MapGen(), "", "GetTable", {DbusValue::Text("Selection")})), "/");
    EXPECT_EQ(ResultPath(BusCall(MapGen(), "", "GetTable", {DbusValue::Text("NotOpen")})), "/");
}

// ---- the map generator -----------------------------------------------------------------

struct FakeMap {
    // The starting view, with zoom 100, is what the zoom tests calculate from.
    double x = 0, y = 0, zoom = 100;
    std::int32_t width = 640, height = 480;
    // Goes up by one for each call of the redraw hook. Tests compare it with an earlier reading,
    // since loading a workspace may redraw too.
    int redraws = 0;
    int exportFormat = 0;
    std::string exportPath;
};
// The hooks below capture nothing, so what they share with the tests has to be a global. SetUp
// puts it back to the defaults before each map generator test.
FakeMap gMap;

InterchangeServices FakeMapHooks() {
    // Hooks that are not assigned below, such as mapSearch, stay empty; a test that needs one adds
    // it to its own copy.
    InterchangeServices h{};
    // Window 7 is the front window and the only one with a map: for other numbers windowKind gives
    // 2 and mapHold gives null.
    h.frontWindow = [] { return std::int32_t{7}; };
    h.windowKind = [](std::int32_t w) { return w == 7 ? 1 : 2; };
    // The map of window 7 stands for the content it shows; nothing is held.
    h.mapHold = [](std::int32_t w) { return w == 7 ? reinterpret_cast<MapContent*>(&gMap) : nullptr; };
    h.mapLetGo = [](MapContent*) {};
    h.mapResize = [](const AutoMapRef&, std::int32_t* w, std::int32_t* hh) -> Flag16 {
        gMap.width = *w;
        gMap.height = *hh;
        return 1;
    };
    h.mapGetView = [](const AutoMapRef&, double* x, double* y, double* z, std::int32_t* w,
                      std::int32_t* hh) -> Flag16 {
        *x = gMap.x;
        *y = gMap.y;
        *z = gMap.zoom;
        *w = gMap.width;
        *hh = gMap.height;
        return 1;
    };
    h.mapCenterAt = [](const AutoMapRef&, double x, double y) -> Flag16 {
        gMap.x = x;
        gMap.y = y;
        return 1;
    };
    h.mapSetZoom = [](const AutoMapRef&, double z) -> Flag16 {
        gMap.zoom = z;
        return 1;
    };
    h.mapRedraw = [](const AutoMapRef&, std::int32_t, std::int32_t) -> Flag16 {
        ++gMap.redraws;
        return 1;
    };
    // Only notes the format and the path. No file is written, so the tests look at gMap and not at
    // the disk.
    h.mapExport = [](const AutoMapRef&, const char* path, int format, std::int32_t, std::int32_t,
                     const char*) -> Flag16 {
        gMap.exportFormat = format;
        gMap.exportPath = path;
        return 1;
    };
    return h;
}

class AutomationMapGen : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!BusReady()) {
            GTEST_SKIP() << BusSkipReason();
        }
        gMap = FakeMap{};
        // The hooks go in before the workspace is set, so that loading it finds window 7 in front.
        InterchangeServices h = FakeMapHooks();
        InterchangeTestSetServices(&h);
        gen = MapGen();
        ASSERT_FALSE(gen.empty());
        workspace = OrvTestFolder("auto_mapgen") + "/view.kws";
        // The script undoes its own Dim, so the same workspace can be loaded again, as one test
        // does, without meeting a variable that already exists.
        WriteFile(workspace,
                  "!Workspace\n!Version 780\n!Charset WindowsLatin1\nDim mapGenLoaded As Integer\nUndim "
                  "mapGenLoaded\n");
        BusReply r = BusSet(gen, "IOVMapGen", "Workspace", DbusValue::Text(workspace));
        ASSERT_TRUE(r.ok) << r.errorName << " " << r.errorText;
        BusSet(gen, "IOVMapGen", "LongLat", DbusValue::Bool(false));
    }
    // The workspace is emptied while the fake hooks are still in place, and only then are they
    // taken out. After a skipped SetUp there is nothing to undo.
    void TearDown() override {
        if (!BusReady()) return;
        BusSet(gen, "IOVMapGen", "Workspace", DbusValue::Text(""));
        InterchangeTestSetServices(nullptr);
    }
    std::string gen;
    std::string workspace;
};

// From zoom 100, factor 2 gives 100 / 2 = 50 and factor -2 gives 100 * 2 = 200. From -1 to 1, both
// ends included, the zoom stays as it is, so a factor of 0 is never divided by.
TEST(MapGenZoom, FactorsAboveOneDivideBelowMinusOneMultiplyOthersKeep) {
    struct Case {
        double factor, zoom;
    } cases[] = {{2, 50}, {-2, 200}, {0.5, 100}, {-0.5, 100}, {1, 100}, {-1, 100}, {4, 25}, {0, 100}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(MapGenZoomAfter(100, c.factor), c.zoom) << c.factor;
}

// An unknown or empty type gives 0, which is therefore not a format. ExportMap answers such a type
// with error 1610.
TEST(MapGenExport, FileTypesAreComparedWithoutCase) {
    EXPECT_EQ(MapGenExportFormat("png"), 64);
    EXPECT_EQ(MapGenExportFormat("Jpeg"), 54);
    EXPECT_EQ(MapGenExportFormat("TIFFCMYK"), 73);
    EXPECT_EQ(MapGenExportFormat("gif"), 0);
    EXPECT_EQ(MapGenExportFormat(""), 0);
}

TEST_F(AutomationMapGen, ZoomMapThroughTheBus) {
    EXPECT_DOUBLE_EQ(Real(BusGet(gen, "IOVMapGen", "Zoom")), 100);
    // Each case starts from the zoom the one before it left: 100 / 2 = 50, then 50 * 2 = 100, and
    // the last two factors leave 100 alone. Changing the order changes the expected values.
    struct Case {
        double factor, zoom;
    } cases[] = {{2, 50}, {-2, 100}, {0.5, 100}, {-0.5, 100}};
    for (const Case& c : cases) {
        int before = gMap.redraws;
        BusReply r = BusCall(gen, "", "ZoomMap", {DbusValue::Double(c.factor)});
        ASSERT_TRUE(r.ok) << r.errorName << " " << r.errorText;
        EXPECT_DOUBLE_EQ(Real(BusGet(gen, "IOVMapGen", "Zoom")), c.zoom) << c.factor;
        EXPECT_DOUBLE_EQ(gMap.zoom, c.zoom) << c.factor;
        EXPECT_GT(gMap.redraws, before) << "ZoomMap always redraws";
    }
}

TEST_F(AutomationMapGen, ZoomCenterMapRedrawsOnlyWhatChanged) {
    ASSERT_TRUE(BusCall(gen, "", "ZoomCenterMap").ok);
    // How often the first call redraws is left open, so the later counts are measured from here.
    int once = gMap.redraws;
    ASSERT_TRUE(BusCall(gen, "", "ZoomCenterMap").ok);
    EXPECT_EQ(gMap.redraws, once);
    // RenderMap redraws although nothing has changed, where the second ZoomCenterMap did not.
    ASSERT_TRUE(BusCall(gen, "", "RenderMap").ok);
    EXPECT_EQ(gMap.redraws, once + 1);
    // Setting the centre and the ZoomCenterMap after it cost one redraw between them, which brings
    // the count to once + 2.
    BusSet(gen, "IOVMapGen", "CenterX", DbusValue::Double(12.5));
    ASSERT_TRUE(BusCall(gen, "", "ZoomCenterMap").ok);
    EXPECT_EQ(gMap.redraws, once + 2);
    EXPECT_DOUBLE_EQ(gMap.x, 12.5);
}

TEST_F(AutomationMapGen, ExportTakesLowerCaseTypesAndRefusesUnknownOnes) {
    std::string file = OrvTestFolder("auto_mapgen") + "/out.png";
    BusReply ok = BusCall(gen, "", "ExportMap", {DbusValue::Text("png"), DbusValue::Text(file)});
    EXPECT_TRUE(ok.ok) << ok.errorName << " " << ok.errorText;
    EXPECT_EQ(gMap.exportFormat, 64);
    EXPECT_EQ(gMap.exportPath, file);

    // Clears the 64 left by the successful export, so a value of 0 at the end shows that the hook
    // was not called again.
    gMap.exportFormat = 0;
    BusReply bad = BusCall(gen, "", "ExportMap", {DbusValue::Text("gif"), DbusValue::Text(file)});
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.errorName, std::string(kAutoErrorPrefix) + "1610");
    EXPECT_EQ(gMap.exportFormat, 0) << "nothing is written";
    // The map generator's own error fields, not the application's.
    EXPECT_EQ(Number(BusGet(BusApp(), kApp, "LastErrorCode")), 0);
}

TEST_F(AutomationMapGen, WithoutAMapWindowEveryWindowOperationSaysSo) {
    // The workspace is emptied and set again after the hooks are gone, because the one loaded in
    // SetUp already had window 7. The new load has no map window, which the error text shows as
    // hwnd=0.
    InterchangeTestSetServices(nullptr);
    BusSet(gen, "IOVMapGen", "Workspace", DbusValue::Text(""));
    ASSERT_TRUE(BusSet(gen, "IOVMapGen", "Workspace", DbusValue::Text(workspace)).ok);
    std::string file = OrvTestFolder("auto_mapgen") + "/none.png";
    BusReply png = BusCall(gen, "", "ExportMap", {DbusValue::Text("PNG"), DbusValue::Text(file)});
    EXPECT_EQ(png.errorName, std::string(kAutoErrorPrefix) + "1590");
    EXPECT_NE(png.errorText.find("hwnd=0"), std::string::npos) << png.errorText;
    // There is no window here either, yet the answer is 1610 and not 1590: the file type is
    // checked before the window.
    BusReply unknown = BusCall(gen, "", "ExportMapEX",
                               {DbusValue::Text("xyz"), DbusValue::Text(file), DbusValue::Text("(c)")});
    EXPECT_EQ(unknown.errorName, std::string(kAutoErrorPrefix) + "1610");
    EXPECT_FALSE(OrvTestFileExists(file));
    EXPECT_EQ(BusCall(gen, "", "SearchPoint", {DbusValue::Double(1), DbusValue::Double(2)}).errorName,
              std::string(kAutoErrorPrefix) + "1590");
    EXPECT_EQ(BusCall(gen, "", "ZoomMap", {DbusValue::Double(2)}).errorName,
              std::string(kAutoErrorPrefix) + "1590");
    EXPECT_EQ(BusCall(gen, "", "ScreenToMap", {DbusValue::Int32(1), DbusValue::Int32(2)}).errorName,
              std::string(kAutoErrorPrefix) + "1590");
}

// Unlike a workspace without a map window, which gives error 1590, having no workspace at all
// makes these calls succeed without effect. Zoom stays at 100 where factor 2 would have made it
// 50, and nothing is redrawn.
TEST_F(AutomationMapGen, ViewOperationsBeforeAWorkspaceDoNothing) {
    BusSet(gen, "IOVMapGen", "Workspace", DbusValue::Text(""));
    BusSet(gen, "IOVMapGen", "Zoom", DbusValue::Double(100));
    int before = gMap.redraws;
    EXPECT_TRUE(BusCall(gen, "", "ZoomMap", {DbusValue::Double(2)}).ok);
    EXPECT_TRUE(BusCall(gen, "", "RenderMap").ok);
    EXPECT_EQ(gMap.redraws, before);
    EXPECT_DOUBLE_EQ(Real(BusGet(gen, "IOVMapGen", "Zoom")), 100);
}

TEST_F(AutomationMapGen, SearchesGiveResultsOverTheHits) {
    InterchangeServices h = FakeMapHooks();
    // A search that succeeds with no hits: null list, count 0. The client must still get a result
    // object with an empty table name and empty rows and fields, not the null path.
    h.mapSearch = [](const AutoMapRef&, int, double, double, double, double, AutoSearchHit** hits,
                     std::int32_t* count) -> Flag16 {
        *hits = nullptr;
        *count = 0;
        return 1;
    };
    InterchangeTestSetServices(&h);
    std::string info =
        ResultPath(BusCall(gen, "", "SearchPoint", {DbusValue::Double(1), DbusValue::Double(2)}));
    ASSERT_NE(info, "/");
    EXPECT_EQ(Text(BusGet(info, "IOVSearchInfo", "TableName")), "");
    std::string rows = ResultPath(BusGet(info, "IOVSearchInfo", "Rows"));
    EXPECT_EQ(Number(BusGet(rows, "IOVRows", "Count")), 0);
    EXPECT_EQ(ResultPath(BusCall(rows, "", "Item", {DbusValue::Int32(0).AsVariant()})), "/");
    std::string fields = ResultPath(BusGet(info, "IOVSearchInfo", "Fields"));
    EXPECT_EQ(Number(BusGet(fields, "IOVFields", "Count")), 0);
}

TEST(AutomationBus, AClientThatLeavesGivesBackWhatItHeld) {
    REQUIRE_BUS();
    // Both counts are taken before the second client connects. They are compared as differences,
    // because the first client's objects are alive the whole time.
    int before = AutomationExportedCount();
    std::int32_t live = AutoObjectsCreated() - AutoObjectsDestroyed();
    DbusBus* other = nullptr;
    std::string path;
    // A failing ASSERT inside the lambda leaves only the lambda, so the checks after it still run.
    OnClient([&] {
        std::string why;
        ASSERT_TRUE(DbusOpenSession(&other, &why)) << why;
        DbusValues out;
        std::string error;
        ASSERT_TRUE(DbusCallWait(other, kAutoBusName, kAutoAppPath, "org.freedesktop.DBus.Properties", "Get",
                                 {DbusValue::Text("org.orvane.Runtime.IOrvane"), DbusValue::Text("OVMapGen")},
                                 &out, &error, 5000000))
            << error;
        path = out.at(0).s;
        // An enumerator of the running applications: an object of its own.
        std::string apps;
        ASSERT_TRUE(
            DbusCallWait(other, kAutoBusName, kAutoAppPath, "org.freedesktop.DBus.Properties", "Get",
                         {DbusValue::Text("org.orvane.Runtime.IOrvane"), DbusValue::Text("KSApplications")},
                         &out, &error, 5000000));
        apps = out.at(0).s;
        ASSERT_TRUE(
            DbusCallWait(other, kAutoBusName, apps.c_str(), "org.freedesktop.DBus.Properties", "Get",
                         {DbusValue::Text("org.orvane.Runtime.IKSApplications"), DbusValue::Text("_NewEnum")},
                         &out, &error, 5000000));
    });
    EXPECT_GT(AutomationExportedCount(), before);
    EXPECT_GT(AutoObjectsCreated() - AutoObjectsDestroyed(), live);
    OnClient([&] { DbusClose(other); });
    // The server learns that the client has gone only while it is pumped, and that can take
    // several rounds. The loop ends as soon as the count is back, or after 100 rounds, when the
    // check below fails.
    for (int i = 0; i < 100 && AutomationExportedCount() > before; ++i) AutomationServicePump(10000);
    EXPECT_EQ(AutomationExportedCount(), before);
    EXPECT_EQ(AutoObjectsCreated() - AutoObjectsDestroyed(), live) << "the enumerator went with its client";
    EXPECT_EQ(Text(BusGet(BusApp(), kApp, "Version")), "780") << "the first client's object stays";
}

}  // namespace
