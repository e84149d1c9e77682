// Hotlinks of map layers: the settings wrappers, targets evaluated per row
// and taken from the table's folder, the click of the hotlink tool, and the
// targets from table data that are refused before anything runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/messages.h"
#include "frame/shellpolicy.h"
#include "frame/winids.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/runstate.h"
#include "mapwin/maphost.h"
#include "mapwin/maphotlink.h"
#include "mapwin/maphotlinkwin.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "tests/support/runtext.h"
#include "values/value.h"

bool HotlinkTestLineText(PwlWindow* popup, int index, char* text, int size);
void HotlinkTestKeyDown(PwlWindow* popup);
void HotlinkTestClickLine(PwlWindow* popup, int index);
void HotlinkTestListOrigin(PwlWindow* popup, int* x, int* y);

namespace {

std::string Cwd() {
    char buf[4096] = {};
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// One region (100,100)-(300,300) whose Link column names a target.
struct HotlinkTest : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    LayerRec* layer = nullptr;
    std::string name;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        static int round = 0;
        name = "Hot" + std::to_string(++round);
        std::string o = "o" + name;
        ASSERT_TRUE(RunText("Create Table " + name + " (Link Char(200)) File \"" + name + ".tab\"\n" +
                            "Create Map For " + name +
                            " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
                            "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" + "Dim " + o +
                            " As Object\n" + "Create Region Into Variable " + o +
                            " 1 4 (100, 100) (300, 100) (300, 300) (100, 300)\n" + "Insert Into " + name +
                            " (Link, Obj) Values (\"notes.txt\", " + o + ")\n" + "Map From " + name + "\n"));
        w = MapWinLastWindow();
        ASSERT_NE(nullptr, w);
        rec = MapWinFromWindow(w);
        ASSERT_NE(nullptr, rec);
        layer = rec->content->layers.first;
        ASSERT_NE(nullptr, layer);
        DRect v{0, 0, 400, 400};
        ASSERT_TRUE(MapWinSetView(rec, &v, 0, 1));
    }
    void TearDown() override {
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // The row's target through an expression of the text (the column when it is "Link").
    void SetLink(const std::string& value) {
        if (value == "Link") {
            ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
            return;
        }
        std::string quoted = "\"";
        for (char c : value) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        ASSERT_TRUE(LayerSetHotlinkExpr(layer, (quoted + "\"").c_str()));
    }
    IntPoint Centre() const {
        DPoint d{200, 200};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        return IntPoint{static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)};
    }
};

TEST_F(HotlinkTest, SettingsOfALayer) {
    char text[300];
    EXPECT_EQ(0, LayerHotlinkExprText(layer, text, sizeof text));
    EXPECT_STREQ("", text);
    EXPECT_FALSE(MapWinHasHotlinkLayer(rec));
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
    EXPECT_EQ(4, LayerHotlinkExprText(layer, text, sizeof text));
    EXPECT_STREQ("Link", text);
    EXPECT_TRUE(MapWinHasHotlinkLayer(rec));
    // Mode 3 is refused and changes nothing.
    ASSERT_TRUE(LayerSetHotlinkMode(layer, kHotlinkObjects));
    EXPECT_FALSE(LayerSetHotlinkMode(layer, 3));
    EXPECT_EQ(kHotlinkObjects, LayerGetHotlink(layer));
    // A text that does not compile leaves the old expression.
    ErrClear();
    EXPECT_FALSE(LayerSetHotlinkExpr(layer, "NoSuchColumn +"));
    ErrClear();
    EXPECT_EQ(4, LayerHotlinkExprText(layer, text, sizeof text));
    // "" clears it; a layer that is not selectable has no hotlink at the zoom.
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "\"\""));
    EXPECT_EQ(0, LayerHotlinkExprText(layer, text, sizeof text));
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
    layer->flags &= ~(kLayerSelectable | kLayerEditable);
    EXPECT_FALSE(LayerHasHotlinkAtZoom(layer, rec));
    EXPECT_FALSE(MapWinHasHotlinkLayer(rec));
}

TEST_F(HotlinkTest, TargetsComeFromTheRowAndTheTablesFolder) {
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
    char target[260];
    struct Case {
        const char* link;
        int relative;
        std::string want;
    } cases[] = {
        {"Link", 1, Cwd() + "/notes.txt"},
        {"sub\\doc.pdf", 1, Cwd() + "/sub/doc.pdf"},
        {"notes.txt", 0, "notes.txt"},
        {"/abs/file.txt", 1, "/abs/file.txt"},
        {"https://example.org/a?b=1", 1, "https://example.org/a?b=1"},
        {" ", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        SetLink(c.link);
        LayerSetHotlinkRelative(layer, c.relative);
        int n = LayerHotlinkTargetForRow(layer, layer->table, 1, target, sizeof target);
        EXPECT_EQ(c.want, std::string(target));
        EXPECT_EQ(static_cast<int>(c.want.size()), n);
        EXPECT_EQ(!c.want.empty(), LayerHasHotlinkTarget(layer, layer->table, 1) != 0);
    }
    // The tool finds the target under the click, and nothing beside the object.
    SetLink("notes.txt");
    LayerSetHotlinkRelative(layer, 0);
    IntPoint at = Centre();
    ASSERT_TRUE(HotlinkTargetAt(w, &at, target, sizeof target));
    EXPECT_STREQ("notes.txt", target);
    DPoint away{380, 380};
    double h = 0, v = 0;
    MapWinMapToPixel(rec->content, &away, &h, &v);
    IntPoint off{static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)};
    EXPECT_FALSE(HotlinkTargetAt(w, &off, target, sizeof target));
}

TEST_F(HotlinkTest, UnsafeTargetsAreRefusedBeforeAnythingRuns) {
    // A file that would run rather than open.
    {
        std::ofstream f("tool.sh");
        f << "#!/bin/sh\ntouch ran.flag\n";
    }
    chmod("tool.sh", 0755);
    {
        std::ofstream f("launcher.desktop");
        f << "[Desktop Entry]\nExec=touch ran.flag\n";
    }
    {
        std::ofstream f("plain.dat");
        f << "data";
    }
    chmod("plain.dat", 0755);
    struct Case {
        std::string target;
        std::int32_t refusal;
    } cases[] = {
        {"-x", 11},
        {"--help", 11},
        {"javascript:alert(1)", 11},
        {"file:///etc/passwd", 11},
        {"smb://server/share", 11},
        {"notes.txt\nrm -rf /", 11},
        {"tool.sh", 11},
        {"launcher.desktop", 11},
        {"plain.dat", 11},
        {"no_such_file.pdf; touch ran.flag", 2},
        {"$(touch ran.flag)", 2},
        {"https://example.org/x", 0},
        {"mailto:someone@example.org", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(c.refusal, ShellOpenRefusal(c.target.c_str()));
        if (c.refusal == 0) continue;
        ErrClear();
        EXPECT_FALSE(HotlinkOpenTarget(c.target.c_str()));
        EXPECT_GT(ErrCount(), 0);  // reported, not silently dropped
        ErrClear();
    }
    struct stat st {};
    EXPECT_NE(0, stat("ran.flag", &st));
    // The same targets reached through a click of the tool.
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
    LayerSetHotlinkRelative(layer, 0);
    SetLink("tool.sh");
    IntPoint at = Centre();
    ErrClear();
    EXPECT_FALSE(HotlinkToolClick(w, &at));
    EXPECT_GT(ErrCount(), 0);
    ErrClear();
    EXPECT_NE(0, stat("ran.flag", &st));
}

TEST_F(HotlinkTest, WorkspaceTargetRunsWithItsPathQuoted) {
    // A name with a quote cannot end the statement's string early.
    const std::string ws = "odd\"name.kws";
    {
        std::ofstream f(ws);
        f << "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
             "Create Table HotRan (N Integer) File \"hotran.tab\"\n";
    }
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
    LayerSetHotlinkRelative(layer, 1);
    SetLink(ws);
    IntPoint at = Centre();
    ErrClear();
    EXPECT_TRUE(HotlinkToolClick(w, &at));
    struct stat st {};
    EXPECT_EQ(0, stat("hotran.tab", &st));
    ErrClear();
}

TEST_F(HotlinkTest, MetadataSettingsAreReadWhenTheLayerIsMade) {
    ASSERT_TRUE(RunText(
        "Metadata Table " + name + " SetKey \"\\ActiveObject\\Expr\" To \"Link\"\n" + "Metadata Table " +
        name + " SetKey \"\\ActiveObject\\Mode\" To \"HOTLINK_MODE_OBJ\"\n" + "Metadata Table " + name +
        " SetKey \"\\ActiveObject\\Relative\" To \"FALSE\"\n" + "Map From " + name + "\n"));
    MapWinRec* second = MapWinFromWindow(MapWinLastWindow());
    ASSERT_NE(nullptr, second);
    ASSERT_NE(second, rec);
    LayerRec* l = second->content->layers.first;
    char text[300];
    EXPECT_EQ(4, LayerHotlinkExprText(l, text, sizeof text));
    EXPECT_EQ(kHotlinkObjects, LayerGetHotlink(l));
    EXPECT_EQ(0, LayerHotlinkRelative(l));
}

// A second region over the middle of the first, with a target of its own.
TEST_F(HotlinkTest, SeveralTargetsUnderAClickAreOfferedInAList) {
    const std::string ws = "chosen.kws";
    {
        std::ofstream f(ws);
        f << "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
             "Create Table HotChosen (N Integer) File \"hotchosen.tab\"\n";
    }
    std::string o = "p" + name;
    ASSERT_TRUE(RunText("Dim " + o + " As Object\n" + "Create Region Into Variable " + o +
                        " 1 4 (150, 150) (250, 150) (250, 250) (150, 250)\n" + "Insert Into " + name +
                        " (Link, Obj) Values (\"" + ws + "\", " + o + ")\n"));
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
    LayerSetHotlinkRelative(layer, 0);
    IntPoint at = Centre();
    std::vector<HotlinkTarget> found;
    ASSERT_EQ(2, HotlinkCollectTargets(w, &at, &found));
    EXPECT_STREQ("notes.txt", found[0].path);
    EXPECT_STREQ("chosen.kws", found[1].path);
    for (const HotlinkTarget& t : found) {
        EXPECT_EQ(layer, t.layer);
        EXPECT_EQ(1, t.position);
        EXPECT_EQ(w, t.window);
    }
    EXPECT_NE(found[0].row, found[1].row);
    // The pointer over both: the status text says there is a choice.
    char target[260];
    ASSERT_TRUE(HotlinkTargetAt(w, &at, target, sizeof target));
    EXPECT_STREQ(LoadResString(kStrHotlinkSeveral), target);
    // Over the outer region alone: its own target.
    DPoint edge{120, 120};
    double h = 0, v = 0;
    MapWinMapToPixel(rec->content, &edge, &h, &v);
    IntPoint outer{static_cast<std::int32_t>(h), static_cast<std::int32_t>(v)};
    ASSERT_EQ(1, HotlinkCollectTargets(w, &outer, &found));
    ASSERT_TRUE(HotlinkTargetAt(w, &outer, target, sizeof target));
    EXPECT_STREQ("notes.txt", target);
    // A click offers both; Esc (a close) takes the list away and opens nothing.
    ASSERT_TRUE(HotlinkToolClick(w, &at));
    ASSERT_NE(nullptr, FileListPopupWindow());
    EXPECT_EQ(2, FileListPopupCount());
    FileListPopupClose();
    EXPECT_EQ(nullptr, FileListPopupWindow());
    struct stat st {};
    EXPECT_NE(0, stat("hotchosen.tab", &st));
    // Choosing the second line opens its target and closes the list.
    ASSERT_TRUE(HotlinkToolClick(w, &at));
    EXPECT_TRUE(FileListPopupChoose(1));
    EXPECT_EQ(nullptr, FileListPopupWindow());
    EXPECT_EQ(0, stat("hotchosen.tab", &st));
    // A line that is not there opens nothing.
    EXPECT_FALSE(FileListPopupChoose(0));
    ErrClear();
}

// The chooser's lines show the layer's text for each row; an arrow key moves
// the selection without opening, a click on a line opens it and publishes it
// for programs, and the pointer leaving closes the list.
TEST_F(HotlinkTest, ChooserLinesKeysClicksAndThePointer) {
    // Windows named by id in statements.
    FrameLanguageHooksInstall();
    const std::string ws = "clicked.kws";
    {
        std::ofstream f(ws);
        f << "!Workspace\n!Version 780\n!Charset WindowsLatin1\n"
             "Create Table HotClicked (N Integer) File \"hotclicked.tab\"\n";
    }
    std::string o = "q" + name;
    ASSERT_TRUE(RunText("Dim " + o + " As Object\n" + "Create Region Into Variable " + o +
                        " 1 4 (150, 150) (250, 150) (250, 250) (150, 250)\n" + "Insert Into " + name +
                        " (Link, Obj) Values (\"" + ws + "\", " + o + ")\n" + "Create Region Into Variable " +
                        o + " 1 4 (180, 180) (220, 180) (220, 220) (180, 220)\n" + "Insert Into " + name +
                        " (Link, Obj) Values (\"other.txt\", " + o + ")\n" + "Set Map Window " +
                        std::to_string(MapWinIdOf(w)) + " Layer 1 Label With \"Note \" + Link\n"))
        << "label";
    ASSERT_TRUE(LayerSetHotlinkExpr(layer, "Link"));
    LayerSetHotlinkRelative(layer, 0);
    IntPoint at = Centre();
    ASSERT_TRUE(HotlinkToolClick(w, &at));
    PwlWindow* popup = FileListPopupWindow();
    ASSERT_NE(nullptr, popup);
    ASSERT_EQ(3, FileListPopupCount());
    int wsLine = -1;
    for (int i = 0; i < 3; ++i) {
        char text[300] = {};
        ASSERT_TRUE(HotlinkTestLineText(popup, i, text, sizeof text));
        EXPECT_EQ(0, std::string(text).rfind("Note ", 0)) << text;
        if (std::string(text) == "Note " + ws) wsLine = i;
    }
    ASSERT_GE(wsLine, 0);
    // Nothing starts selected, so a first click on any line is a change.
    EXPECT_EQ(-1, HotlinkListSelected(popup));
    // An arrow key moves the selection; the list stays and nothing opens.
    HotlinkTestKeyDown(popup);
    ASSERT_EQ(popup, FileListPopupWindow());
    const int selected = HotlinkListSelected(popup);
    EXPECT_GE(selected, 0);
    ASSERT_NE(wsLine, selected);
    // The pointer over the list keeps it.
    int lx = 0, ly = 0;
    HotlinkTestListOrigin(popup, &lx, &ly);
    HotlinkListTick(lx + 5, ly + 2);
    ASSERT_EQ(popup, FileListPopupWindow());
    struct stat st {};
    EXPECT_NE(0, stat("hotclicked.tab", &st));
    // A click on the workspace's line (the list box changes its selection as
    // for a click) opens it and tells programs what was followed.
    HotlinkTestClickLine(popup, wsLine);
    EXPECT_EQ(nullptr, FileListPopupWindow());
    EXPECT_EQ(0, stat("hotclicked.tab", &st));
    ValueCell v{};
    ASSERT_TRUE(GetCommandInfo(&v, 21));
    ASSERT_NE(nullptr, ValueText(&v));
    EXPECT_STREQ(ws.c_str(), ValueText(&v));
    FreeValue(&v);
    ASSERT_TRUE(GetCommandInfo(&v, 20));
    EXPECT_EQ(1, v.lng);
    FreeValue(&v);
    ASSERT_TRUE(GetCommandInfo(&v, 18));
    EXPECT_STREQ(name.c_str(), ValueText(&v));
    FreeValue(&v);
    // Opened again by the tool's button release (a press does nothing), the
    // pointer far away closes it and opens nothing.
    RunText("Close Table HotClicked\n");
    std::remove("hotclicked.tab");
    alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
    auto* event = reinterpret_cast<PwlEvent*>(bytes);
    MapUiMakeMouseEvent(event, 6, at.x, at.y);
    EXPECT_FALSE(HotlinkToolEvent(w, event));
    EXPECT_EQ(nullptr, FileListPopupWindow());
    MapUiMakeMouseEvent(event, 7, at.x, at.y);
    ASSERT_TRUE(HotlinkToolEvent(w, event));
    ASSERT_NE(nullptr, FileListPopupWindow());
    // Over several targets the tool's status names the choice.
    EXPECT_TRUE(HotlinkToolStatus(w, &at));
    HotlinkListTick(-30000, -30000);
    EXPECT_EQ(nullptr, FileListPopupWindow());
    EXPECT_NE(0, stat("hotclicked.tab", &st));
    FrameLanguageHooksRemove();
    ErrClear();
}

TEST(HotlinkChooser, LineUnderThePointer) {
    struct Case {
        int y, top, count, line;
    } cases[] = {
        {0, 0, 3, 0},   {15, 0, 3, 0}, {16, 0, 3, 1}, {40, 0, 3, 2}, {48, 0, 3, -1},  // below the last line
        {5, 2, 6, 2},                                                                 // scrolled down
        {-1, 0, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(c.line, HotlinkListLineAt(c.y, 16, c.top, c.count));
    }
}

TEST(HotlinkChooser, SizeShowsAtMostFourLines) {
    struct Case {
        int lines, widest;
        int width, height;
    } cases[] = {
        {3, 120, 120, 48},  // three lines, no scroll bar
        {4, 120, 120, 64},  // four still fit
        {5, 120, 136, 64},  // five: four shown and a scroll bar
        {2, 20, 50, 32},    // never narrower than 50
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        int width = 0, height = 0;
        FileListPopupSize(c.lines, c.widest, 16, 16, &width, &height);
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
    }
}

TEST(HotlinkChooser, PlacedBesideThePointerAndTurnedAtTheScreensEdges) {
    struct Case {
        int x, y;
        int left, top;
    } cases[] = {
        {100, 100, 90, 95},    // room to the right and below
        {950, 100, 860, 95},   // at the right edge: to the left of the pointer
        {100, 740, 90, 685},   // at the bottom: above the pointer
        {950, 740, 860, 685},  // in the corner
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 10000 + c.y);
        int r[4];
        FileListPopupPlace(c.x, c.y, 100, 60, 1024, 768, r);
        EXPECT_EQ(c.left, r[0]);
        EXPECT_EQ(c.top, r[1]);
        EXPECT_EQ(c.left + 100, r[2]);
        EXPECT_EQ(c.top + 60, r[3]);
    }
}

}  // namespace
