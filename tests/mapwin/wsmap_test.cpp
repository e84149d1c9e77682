// Workspace statements of map windows: the Map statement over the written
// layers and its continuation lines, the view and layer blocks, the label
// settings, the size limits of window texts, the quoting of titles, and a
// saved workspace whose Map statement reopens the same map.
#include "mapwin/wsmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/utils.h"
#include "frame/winids.h"
#include "frame/winstmts.h"
#include "frame/winwrap.h"
#include "frame/wssave.h"
#include "geometry/mapobject.h"
#include "kestrel/expr.h"
#include "kestrel/filerun.h"
#include "kestrel/runstate.h"
#include "kestrel/variables.h"
#include "kestrel/wsave.h"
#include "mapwin/labelstate.h"
#include "mapwin/mapclip.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "tables/objstore.h"
#include "tables/opentables.h"
#include "tables/tablerec.h"
#include "tests/support/runtext.h"
#include "tests/support/testsupport.h"

namespace {

// The lines of a text that begin with a prefix.
std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    // The prefix must stand at the very start of a line, so indentation counts: "  Layer " finds
    // the two-blank layer lines but not a line such as "Set Map Layer 0 Editable". Lines are
    // returned without their line end, in the order of the text.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without '\n' still counts. Its end is the text's size, so `at` then passes
        // the size and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // compare() takes at most the characters the line has, so a line shorter than the prefix
        // is simply unequal.
        if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Each test gets running map windows, an empty error queue and a folder of its own. MapOf builds a
// session through statements, and Text gives back what the writer makes of its window, so most
// tests are a MapOf, some changes to the record and searches in the Text.
struct WsMapTest : ::testing::Test {
    std::string dir;
    int round = 0;
    void SetUp() override {
        ASSERT_TRUE(MapWinHostEnsure());
        MapWinStart();
        ErrClear();
        // The static count lasts across tests while `round` is a copy for one test. A test may
        // advance its copy for fresh table names; `dir` keeps the number it was made with.
        static int rounds = 0;
        round = ++rounds;
        dir = OrvTestFolder("wsmap" + std::to_string(round));
    }
    void TearDown() override {
        // Tables and their maps are closed while the map window code still runs, and the queue is
        // emptied last so that errors from closing don't reach the next test.
        RunText("Close All\n");
        MapWinStop();
        ErrClear();
    }
    // Tables T<round>_<i> (i from 1) with map objects in metres; the map opens over them in order.
    PwlWindow* MapOf(int tables) {
        // One text holds all the statements and is run in one go. In round 4, MapOf(2) creates
        // T4_1 and T4_2, gives each one row without an object, and ends with "Map From T4_1,
        // T4_2". If running it fails the result is null, which callers must check before using the
        // window.
        std::string text, from;
        for (int i = 1; i <= tables; ++i) {
            std::string name = "T" + std::to_string(round) + "_" + std::to_string(i);
            text += "Create Table " + name + " (N Integer, Name Char(20)) File \"" + dir + "/" + name +
                    ".tab\"\n";
            text += "Create Map For " + name + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n";
            text += "Insert Into " + name + " (N, Name) Values (" + std::to_string(i) + ", \"n\")\n";
            from += (i > 1 ? ", " : "") + name;
        }
        text += "Map From " + from + "\n";
        if (!RunText(text)) return nullptr;
        return MapWinLastWindow();
    }
    std::string Text(PwlWindow* w, int flags = 0) {
        // A failed write is reported with the queued error ids but doesn't end the test; the text
        // so far is still returned for the caller's own checks.
        std::string out;
        EXPECT_TRUE(WsWindowText(w, flags, &out)) << OrvTestQueuedIds();
        return out;
    }
};

// Most searches start at the place where an earlier one matched, so the test checks the order of
// the parts as well as their presence.
TEST_F(WsMapTest, TwoLayersGiveTheirTablesTheMapStatementAndBothBlocks) {
    PwlWindow* w = MapOf(2);
    ASSERT_NE(nullptr, w);
    std::string text = Text(w);
    std::string a = "T" + std::to_string(round) + "_1", b = "T" + std::to_string(round) + "_2";
    // The tables first, with absolute paths, then the window.
    EXPECT_EQ(text.find("Open Table \"" + dir + "/" + a + "\" As " + a + " Interactive\n"), 0u) << text;
    // The second table is only looked for, not placed; the check before it requires the first
    // table's line to open the text.
    EXPECT_NE(text.find("Open Table \"" + dir + "/" + b + "\" As " + b + " Interactive\n"),
              std::string::npos);
    // The writer leaves a blank after the last table name before the line end, and the expected
    // text has to keep it.
    std::size_t map = text.find("Map From " + a + ", " + b + " \n  Position (");
    ASSERT_NE(map, std::string::npos) << text;
    EXPECT_NE(text.find(" Units \"in\"\n  Width ", map), std::string::npos) << text;
    EXPECT_NE(text.find("Set Window FrontWindow() ScrollBars "), std::string::npos) << text;
    // The view block.
    std::size_t view = text.find("Set Map\n  CoordSys NonEarth");
    ASSERT_NE(view, std::string::npos) << text;
    EXPECT_NE(text.find("\n  Center (", view), std::string::npos);
    EXPECT_NE(text.find("\n  Zoom ", view), std::string::npos);
    // The map's own preserve setting and status words.
    MapWinRec* own = MapWinFromWindow(w);
    ASSERT_NE(own, nullptr);
    // The expected words are built from the record, so the test doesn't depend on the defaults of
    // a new map. With resizeKeepsZoom 1 and statusMode 0 they read "Preserve Zoom Display Scale";
    // a statusMode other than 0 or 2 gives "Zoom".
    const std::string words = std::string(" Units \"m\"\n  Preserve ") +
                              (own->resizeKeepsZoom ? "Zoom" : "Scale") + " Display " +
                              (own->statusMode == 0   ? "Scale"
                               : own->statusMode == 2 ? "Position"
                                                      : "Zoom") +
                              "\n";
    EXPECT_NE(text.find(words, view), std::string::npos) << text;
    EXPECT_NE(text.find("  Distance Units \"m\" Area Units \"sq m\" XY Units \"m\"\n", view),
              std::string::npos)
        << text;
    // The layer block: both layers in list order, each with its display and global styles.
    std::size_t layers = text.find("Set Map\n  Layer 1\n    Display Graphic\n    Global Pen (");
    ASSERT_NE(layers, std::string::npos) << text;
    // Searching from the first layer's block makes this fail if layer 2 is written ahead of layer
    // 1.
    std::size_t second = text.find("  Layer 2\n    Display Graphic\n    Global Pen (", layers);
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_EQ(LinesStarting(text, "Map From").size(), 1u);
    // Flag 1 leaves out the position line, flag 4 the tables.
    std::string bare = Text(w, kWsNoPosition | kWsNoTables);
    // With no tables written, the Map statement has to be the first thing in the text.
    EXPECT_EQ(bare.find("Map From "), 0u) << bare;
    EXPECT_EQ(bare.find("  Position ("), std::string::npos) << bare;
}

TEST_F(WsMapTest, LayerSettingsAndLabelsAreWrittenAsTheLayerBlockGivesThem) {
    PwlWindow* w = MapOf(1);
    ASSERT_NE(nullptr, w);
    MapWinRec* rec = MapWinFromWindow(w);
    ASSERT_NE(nullptr, rec);
    // The list counts from 0 while the statements count from 1, so this is the layer written as
    // "Layer 1".
    LayerRec* l = LayerListNth(&rec->content->layers, 0);
    ASSERT_NE(nullptr, l);
    // One flag is cleared and three are set, and each has its own line in the expected block:
    // Selectable Off, Arrows On, Nodes On and the Zoom range.
    l->flags &= ~kLayerSelectable;
    l->flags |= kLayerArrows | kLayerNodes | kLayerZoomLayering;
    l->zoomMin = 5;
    l->zoomMax = 250;
    // The label setters below work on the layer's label state, so one is made if the layer has
    // none yet.
    if (!l->labelState) l->labelState = LabelStateCreate(l);
    ASSERT_NE(nullptr, l->labelState);
    MemHandle code = nullptr;
    std::uint8_t info = 0;
    // The expression is compiled from the column name and set against the layer's own table; the
    // block should give it back as "With Name".
    ASSERT_TRUE(CompileExpressionText("Name", &code, &info));
    ASSERT_TRUE(LayerSetLabelExpr(l, LayerGetTable(l), code));
    // Line kind 2 is expected as "Line Arrow" and position 5 as "Position Right". The other
    // settings all land on the one line that starts with Parallel.
    LayerLabelSetLineKind(l, 2);
    LayerLabelSetPosition(l, 5);
    LayerLabelSetParallel(l, 1);
    LayerLabelSetNoOverlap(l, 1);
    LayerLabelSetOffset(l, 3);
    LayerLabelSetMax(l, 50);
    std::string text = Text(w, kWsNoTables);
    EXPECT_NE(text.find("    Selectable Off\n    Arrows On\n    Nodes On\n    Zoom (5, 250) Units \"m\"\n"),
              std::string::npos)
        << text;
    std::size_t label = text.find("    Label Line Arrow Position Right Font (");
    ASSERT_NE(label, std::string::npos) << text;
    EXPECT_NE(text.find(") Pen (", label), std::string::npos);
    EXPECT_NE(
        text.find("\n      With Name\n      Parallel On Auto Off Overlap Off Duplicates On Offset 3 Max 50\n"
                  "      Visibility On\n",
                  label),
        std::string::npos)
        << text;
    // The largest maximum is no maximum; zoom layering off keeps the range with "Off".
    LayerLabelSetMax(l, 2147483647);
    // Clearing the flag leaves zoomMin and zoomMax at 5 and 250, so the writer still has a range
    // to give before "Off".
    l->flags &= ~kLayerZoomLayering;
    text = Text(w, kWsNoTables);
    EXPECT_EQ(text.find(" Max "), std::string::npos) << text;
    EXPECT_NE(text.find("    Zoom (5, 250) Units \"m\" Off\n"), std::string::npos) << text;
}

TEST_F(WsMapTest, AMapOfNineLayersContinuesAfterTheSixthAndOneOfEightDoesNot) {
    // Both cases have more than six layers, so in both the sixth name is followed by a comma. What
    // differs is the next character: a line end with nine layers, something else with eight.
    struct Case {
        int layers;
        bool continued;
    } cases[] = {{9, true}, {8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        PwlWindow* w = MapOf(c.layers);
        ASSERT_NE(nullptr, w);
        std::string text = Text(w, kWsNoTables);
        // The comma belongs to the search text, so the character looked at below is the first one
        // after it.
        std::string sixth = "T" + std::to_string(round) + "_6,";
        std::size_t at = text.find(sixth);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text[at + sixth.size()] == '\n', c.continued) << text;
        // The first map and its tables go before the next case, so that MapWinLastWindow and the
        // table names can't refer to them.
        RunText("Close All\n");
        ++round;  // fresh table names for the next case
    }
}

// The window is written once without a limit to measure it, then again behind enough filler that
// the 32K limit falls among the layer blocks.
TEST_F(WsMapTest, ASizeLimitDropsWholeLayersNeverHalfOfOne) {
    PwlWindow* w = MapOf(8);
    ASSERT_NE(nullptr, w);
    MapWinRec* rec = MapWinFromWindow(w);
    std::string full;
    // The length of this text and the place of its first layer block decide how much filler the
    // next write gets.
    ASSERT_TRUE(WsWriteMapWindow(rec, &full, 0, nullptr, kWsSingle));
    std::size_t layerBlock = full.find("Set Map\n  Layer 1\n");
    ASSERT_NE(layerBlock, std::string::npos);
    // Text before the window (its tables) leaves room for about half the layers.
    std::size_t room = 32767 - layerBlock - (full.size() - layerBlock) / 2;
    // If the full text were 3000 characters with the layers from 1000 on, room would be 32767 -
    // 1000 - 1000 = 30767. That leaves 2000: the 1000 before the layers and half of the 2000 they
    // take.
    std::string cut(room, '\'');
    // The filler ends its own line, so the window's first statement starts a new one.
    cut.back() = '\n';
    // The writer adds to what the string already holds, and the limit is measured on the whole
    // string, filler included.
    ASSERT_TRUE(WsWriteMapWindow(rec, &cut, 0, nullptr, kWsSingle | kWsLimit32K));
    EXPECT_LT(cut.size(), 32767u);
    std::vector<std::string> kept = LinesStarting(cut, "  Layer ");
    // Some but not all of the eight layers must remain. With none or all of them kept, the check
    // for whole layers would prove little.
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 8u);
    // Each kept layer is whole: its Global line follows it.
    EXPECT_EQ(LinesStarting(cut, "    Global ").size(), kept.size()) << cut.substr(room);
    // Without a limit everything is there.
    std::string all(room, '\'');
    all.back() = '\n';
    // The same filler without kWsLimit32K, which shows that the flag and not the length of the
    // text dropped the layers.
    ASSERT_TRUE(WsWriteMapWindow(rec, &all, 0, nullptr, kWsSingle));
    EXPECT_EQ(LinesStarting(all, "  Layer ").size(), 8u);
}

// For a maximised window the map text itself says "Preserve Zoom", and a differing setting comes
// back in a separate string for the caller to place later.
TEST_F(WsMapTest, AMaximisedMapHoldsBackItsPreserveStatement) {
    PwlWindow* w = MapOf(1);
    ASSERT_NE(nullptr, w);
    MapWinRec* rec = MapWinFromWindow(w);
    // A map that keeps its scale when resized, its status bar showing the scale.
    rec->resizeKeepsZoom = 0;
    // Status mode 0 is what puts "Display Scale" into the text; it stays the same for both halves
    // of the test.
    rec->statusMode = 0;
    std::string out, preserve;
    // The 2 asks for the maximised form, which shows as "Max" after the size line.
    ASSERT_TRUE(WsWriteMapWindow(rec, &out, 2, &preserve, 0));
    EXPECT_NE(out.find("  Preserve Zoom Display Scale\n"), std::string::npos) << out;
    // The %s is still in the returned string: the window is to be filled in by whoever writes the
    // statement out.
    EXPECT_EQ(preserve, "Set Map Window %s Preserve Scale\n");
    // One that keeps its zoom needs nothing held back.
    rec->resizeKeepsZoom = 1;
    std::string zoomed, none;
    // The map text is the same as before, so the held-back string alone tells the two settings
    // apart.
    ASSERT_TRUE(WsWriteMapWindow(rec, &zoomed, 2, &none, 0));
    EXPECT_NE(zoomed.find("  Preserve Zoom Display Scale\n"), std::string::npos) << zoomed;
    EXPECT_EQ(none, "");
    EXPECT_NE(out.find(" Units \"in\" Max\n"), std::string::npos) << out;
    // A full save's map says which window was maximised; a window text does not.
    EXPECT_NE(out.find("Dim WorkspaceMaximizedWindow As Integer\nWorkspaceMaximizedWindow = Frontwindow()\n"),
              std::string::npos);
    std::string single;
    // A single window's text passes no string for the held-back statement.
    ASSERT_TRUE(WsWriteMapWindow(rec, &single, 2, nullptr, kWsSingle));
    EXPECT_EQ(single.find("WorkspaceMaximizedWindow"), std::string::npos);
}

TEST_F(WsMapTest, ASavedWorkspaceReopensTheSameMap) {
    PwlWindow* w = MapOf(3);
    ASSERT_NE(nullptr, w);
    std::vector<std::string> before;
    MapWinRec* rec = MapWinFromWindow(w);
    // Aliases are copied out in list order now, because the record and its layers go with the
    // window when it closes.
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) before.push_back(LayerGetTable(l)->alias);
    std::string path = dir + "/session.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str())) << OrvTestQueuedIds();
    std::string text = OrvTestReadFile(path);
    ASSERT_NE(text.find("Map From "), std::string::npos) << text;
    // What reads back already: the header, the tables and the Map statement
    // with its position and size lines.
    std::size_t end = text.find("Set Window FrontWindow()");
    ASSERT_NE(end, std::string::npos) << text;
    // The part stops just before the first Set Window statement, so the reopened session is built
    // from the tables and the Map statement alone.
    std::string part = text.substr(0, end);
    // The window goes first and the tables after it, so that the run has to open both again from
    // the file.
    CloseDocumentWindow(w);
    ASSERT_TRUE(RunText("Close All\n")) << OrvTestQueuedIds();
    // The closed window's memory may be reused, so the new window is told
    // apart by there being no map window before the run.
    ASSERT_EQ(nullptr, MapWinLastWindow());
    std::string reopen = dir + "/reopen.kws";
    {
        // Binary mode writes the line ends just as they were read, and the file is closed before
        // it is run.
        FILE* f = std::fopen(reopen.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(part.data(), 1, part.size(), f);
        std::fclose(f);
    }
    ASSERT_TRUE(RunFileByHeader(reopen.c_str(), 0, nullptr, 0)) << part << OrvTestQueuedIds();
    PwlWindow* again = MapWinLastWindow();
    ASSERT_NE(nullptr, again);
    MapWinRec* rec2 = MapWinFromWindow(again);
    std::vector<std::string> after;
    for (LayerRec* l = rec2->content->layers.first; l; l = l->next) after.push_back(LayerGetTable(l)->alias);
    // Comparing the vectors checks the number of layers, their tables and their order at once.
    EXPECT_EQ(after, before);
    // Saved again, the reopened session gives the same Map statement.
    std::string path2 = dir + "/session2.kws";
    ASSERT_TRUE(SaveWorkspace(path2.c_str())) << OrvTestQueuedIds();
    std::string text2 = OrvTestReadFile(path2);
    // Only the Map and Width lines are compared, since the settings after them were not run again.
    EXPECT_EQ(LinesStarting(text2, "Map From "), LinesStarting(text, "Map From "));
    EXPECT_EQ(LinesStarting(text2, "  Width "), LinesStarting(text, "  Width "));
}

// A rectangle held in a session variable serves twice: first as an object on the cosmetic layer,
// then as the map's clip region.
TEST_F(WsMapTest, CosmeticObjectsAndTheClipRegionAreCreatedAgain) {
    PwlWindow* w = MapOf(1);
    ASSERT_NE(nullptr, w);
    MapWinRec* rec = MapWinFromWindow(w);
    ASSERT_NE(nullptr, rec->content->cosmeticLayer);
    ASSERT_TRUE(
        RunText("Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                "Dim wsObj As Object\n"
                "Create Rect Into Variable wsObj (10, 20) (30, 40)\n"))
        << OrvTestQueuedIds();
    // Stored as a user stores it: the object in the session's coordinates.
    std::string insert = std::string("Insert Into ") + LayerGetTable(rec->content->cosmeticLayer)->alias +
                         " (Obj) Values (wsObj)";
    // The insert may fail here, so its result is kept and chooses between the two expectations
    // below.
    bool stored = RunText(insert);
    // The index is needed again further down to reach the variable's object, so it must be valid
    // whether or not the insert worked.
    int i = InteractiveVarFind("wsObj");
    ASSERT_GE(i, 0);
    // An insert that failed leaves errors in the queue; they are expected and must not mix with
    // later ones.
    ErrClear();
    std::string text = Text(w, kWsNoTables);
    if (stored) {
        std::size_t at = text.find("Set CoordSys NonEarth");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text.find("\nSet Map Layer 0 Editable\nCreate Rect (10,20) (30,40)", at), std::string::npos)
            << text;
        // The layer is made editable for the Create statements and turned back afterwards,
        // followed by the session's return to Earth coordinates.
        EXPECT_NE(text.find("Set Map Layer 0 Editable Off\nSet CoordSys Earth\n", at), std::string::npos)
            << text;
    } else {
        // A cosmetic layer that holds nothing writes nothing.
        EXPECT_EQ(text.find("Set Map Layer 0 Editable"), std::string::npos) << text;
    }
    // The clip region: a region in the session's coordinate system.
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    ASSERT_TRUE(NewMapObject(&h, &o, kObjRect, 0));
    // The clip gets a copy of the variable's object. It goes in as a rectangle, but the saved text
    // creates it as a region.
    ASSERT_TRUE(ObjCopy(static_cast<const MapObject*>(InteractiveVarCells()[i].ptr), o));
    if (!rec->content->clip) {
        ASSERT_TRUE(MapWinClipAlloc(&rec->content->clip));
    }
    // The index names the coordinate system the object's coordinates are in: the NonEarth metres
    // set at the top of the test.
    ASSERT_TRUE(MapWinSetClipObject(rec->content->clip, &h, CurrentCoordSysIndex()));
    ASSERT_TRUE(MapWinSetClipOn(rec->content->clip, 1));
    struct Case {
        int method;
        const char* clause;
    } cases[] = {{0, "Set Map Clipping Object TempClipObject\nUnDim TempClipObject\n"},
                 {2, "Set Map Clipping Object TempClipObject Using Overlay\nUnDim TempClipObject\n"}};
    // The region stays the same and only the method changes. Method 0 adds nothing to the clause,
    // method 2 adds "Using Overlay", and both remove the temporary variable again.
    for (const Case& c : cases) {
        MapWinSetClipMethod(rec->content->clip, static_cast<std::int16_t>(c.method));
        text = Text(w, kWsNoTables);
        std::size_t dim =
            text.find("\nDim TempClipObject As Object\nCreate Region Into Variable TempClipObject ");
        ASSERT_NE(dim, std::string::npos) << text;
        EXPECT_NE(text.find(c.clause, dim), std::string::npos) << text;
    }
    // The variable belongs to the session rather than to the map, so it is removed by name.
    ASSERT_TRUE(RunText("Undim wsObj\n"));
}

TEST_F(WsMapTest, AFullSaveWritesEveryMapInTheOrderOfTheWindows) {
    PwlWindow* first = MapOf(1);
    ASSERT_NE(nullptr, first);
    // Both maps are open together, so the second needs table names of its own. From round 9 they
    // are T9_1, then T10_1 and T10_2.
    ++round;
    PwlWindow* second = MapOf(2);
    ASSERT_NE(nullptr, second);
    std::string path = dir + "/two.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str())) << OrvTestQueuedIds();
    std::string text = OrvTestReadFile(path);
    std::vector<std::string> maps = LinesStarting(text, "Map From ");
    ASSERT_EQ(maps.size(), 2u) << text;
    // `round` was advanced after the first map, so its tables carry round - 1. The blank at the
    // end is part of the written line.
    EXPECT_EQ(maps[0], "Map From T" + std::to_string(round - 1) + "_1 ");
    EXPECT_EQ(maps[1], "Map From T" + std::to_string(round) + "_1, T" + std::to_string(round) + "_2 ");
    // Neither window is maximised, so a full save names none.
    EXPECT_EQ(text.find("WorkspaceMaximizedWindow"), std::string::npos);
    // Every table before the first window.
    EXPECT_LT(text.rfind("Open Table "), text.find("Map From "));
}

TEST_F(WsMapTest, TheWindowTextFileHoldsTheWindowsStatements) {
    PwlWindow* w = MapOf(2);
    ASSERT_NE(nullptr, w);
    // Text gives the reference: the file must hold the same characters as the string written with
    // the same flags.
    std::string expected = Text(w, kWsNoTables);
    FileHandle file = WindowToWorkspaceText(w, kWsNoTables);
    ASSERT_GT(file, 0) << OrvTestQueuedIds();
    std::int32_t length = FileGetLength(file);
    ASSERT_EQ(length, static_cast<std::int32_t>(expected.size()));
    std::string got(static_cast<std::size_t>(length), '\0');
    // Reading starts from the beginning, wherever the file's position was left.
    FileSeek(file, 0, SEEK_SET);
    EXPECT_EQ(FileRead(file, got.data(), length), length);
    EXPECT_EQ(got, expected);
    // The handle is still needed to delete the closed file, so it is released last.
    FileClose(file);
    FileDelete(file);
    FileRelease(file);
    // No window, no file.
    EXPECT_EQ(WindowToWorkspaceText(nullptr, 0), 0);
}

// The whole round trip: a session saved, everything closed, the workspace run
// again and saved again gives the same file.
TEST_F(WsMapTest, AWorkspaceRunAgainSavesTheSameFile) {
    PwlWindow* w = MapOf(2);
    ASSERT_NE(nullptr, w);
    // The frame's window statements, and its answers to which window a statement names.
    FrameLanguageHooksInstall();
    WinStmtsInstall(1);
    // These settings give the map its own zoom, centre, pen, label and activation clauses, so the
    // comparison covers more than a newly opened map.
    ASSERT_TRUE(
        RunText("Set Map Zoom 700 Units \"m\" Center (400, 450)\n"
                "Set Map Layer 1 Display Global Pen (2, 2, 255) Label With N Auto On\n"
                "Set Map Layer 2 Activate Using Name On Objects Relative Path On\n"))
        << OrvTestQueuedIds();
    std::string first = dir + "/round1.kws", second = dir + "/round2.kws";
    ASSERT_TRUE(SaveWorkspace(first.c_str())) << OrvTestQueuedIds();
    CloseDocumentWindow(w);
    ASSERT_TRUE(RunText("Close All\n")) << OrvTestQueuedIds();
    ASSERT_TRUE(RunFileByHeader(first.c_str(), 0, nullptr, 0)) << OrvTestQueuedIds();
    ASSERT_TRUE(SaveWorkspace(second.c_str())) << OrvTestQueuedIds();
    std::string a = OrvTestReadFile(first), b = OrvTestReadFile(second);
    // Two files that had both lost a setting would still be equal, so the first is checked for the
    // settings before the two are compared.
    EXPECT_NE(a.find("Zoom 700 Units \"m\""), std::string::npos) << a;
    EXPECT_NE(a.find("Global Pen (2,2,255)"), std::string::npos) << a;
    EXPECT_NE(a.find("    Activate Using Name On Objects Relative Path On\n"), std::string::npos) << a;
    EXPECT_EQ(a, b);
    // The window opened by the workspace is a new one; `w` was closed before the run and must not
    // be used here.
    if (PwlWindow* again = MapWinLastWindow()) CloseDocumentWindow(again);
    // The fixture doesn't install these, so the test removes them itself, the last installed
    // first.
    WinStmtsInstall(0);
    FrameLanguageHooksRemove();
}

}  // namespace

namespace {

// One of two labels is moved and given other words by statement. The saved line must hold the
// edit, and running it again must not change it.
TEST_F(WsMapTest, LabelsEditedOneAtATimeAreKeptAndReadBack) {
    // The tables need point objects to label, which MapOf doesn't insert, so the test creates its
    // own under a different letter.
    const std::string name = "L" + std::to_string(round);
    ASSERT_TRUE(RunText(
        "Create Table " + name + " (Name Char(20)) File \"" + dir + "/" + name + ".tab\"\n" +
        "Create Map For " + name + " CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
        "Insert Into " + name + " (Name, Obj) Values (\"ash\", CreatePoint(300, 400))\n" + "Insert Into " +
        name + " (Name, Obj) Values (\"elm\", CreatePoint(600, 700))\n" + "Map From " + name + "\n"))
        << OrvTestQueuedIds();
    PwlWindow* w = MapWinLastWindow();
    ASSERT_NE(nullptr, w);
    FrameLanguageHooksInstall();
    WinStmtsInstall(1);
    // The anchor (100, 200) and the text "moved" differ from the object's point (300, 400) and its
    // name "ash", so the saved line can't get them from the table.
    ASSERT_TRUE(
        RunText("Set Map Center (500, 500) Zoom 1200 Units \"m\"\n"
                "Set Map Layer 1 Label With Name Auto Off\n"
                "Set Map Layer 1 Label Object 1 Anchor (100, 200) Text \"moved\"\n"))
        << OrvTestQueuedIds();
    std::string path = dir + "/labels.kws";
    ASSERT_TRUE(SaveWorkspace(path.c_str())) << OrvTestQueuedIds();
    std::string text = OrvTestReadFile(path);
    std::vector<std::string> lines = LinesStarting(text, "Set Map Layer 1 Label Object 1 ");
    // A label edited once must be written once; a second line for object 1 would fail here.
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_NE(lines[0].find(" Anchor (100, 200)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" Text \"moved\""), std::string::npos) << lines[0];
    // The line reads back: run again, it finds the label and leaves it where it is.
    ASSERT_TRUE(RunText(text.substr(text.find("Set CoordSys NonEarth"), std::string::npos)))
        << OrvTestQueuedIds();
    std::string again = dir + "/labels2.kws";
    ASSERT_TRUE(SaveWorkspace(again.c_str())) << OrvTestQueuedIds();
    // The whole line is compared, so a shifted anchor, a changed text or a duplicate label would
    // each show.
    EXPECT_EQ(LinesStarting(OrvTestReadFile(again), "Set Map Layer 1 Label Object 1 "), lines);
    CloseDocumentWindow(w);
    WinStmtsInstall(0);
    FrameLanguageHooksRemove();
}

}  // namespace
