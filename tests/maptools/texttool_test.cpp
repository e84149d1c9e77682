// The text tool's typing machine and the info tool on a map window: lines,
// Backspace over characters and line breaks, the 2,048-byte limit, the text
// stored in the editable layer when typing ends (without a trailing line
// feed, in the shipped program's test), and the rows the info tool shows in the Info window.
#include "maptools/texttool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/dispatch.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/runstate.h"
#include "kestrel/statements.h"
#include "maptools/infowin.h"
#include "maptools/tools.h"
#include "mapwin/maphost.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "tests/maptools/mapcase.h"

namespace {

std::vector<std::string> gTypedLines;
void KeepTypedLine(const char* text) {
    gTypedLines.push_back(text);
}

// A square row as statements.
std::string TypedSquare(const std::string& table, int row, int x, int y, int side) {
    auto n = [](int v) { return std::to_string(v); };
    return "Create Region Into Variable oTyped 1 4 (" + n(x) + ", " + n(y) + ") (" + n(x + side) + ", " +
           n(y) + ") (" + n(x + side) + ", " + n(y + side) + ") (" + n(x) + ", " + n(y + side) +
           ")\nInsert Into " + table + " (A, Obj) Values (" + n(row) + ", oTyped)\n";
}

// Rows 1 to 2: overlapping squares around (250, 250); row 3: a square alone.
struct TypingOnMap : ::testing::Test {
    PwlWindow* w = nullptr;
    MapWinRec* rec = nullptr;
    std::string name;
    void SetUp() override {
        ASSERT_TRUE(StartMapTools());
        gTypedLines.clear();
        SetPrintOutput(KeepTypedLine);
        static int round = 0;
        name = "Typed" + std::to_string(++round);
        std::string text = SquareTableAndMap(name) +
                           "Set CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n" +
                           "Dim oTyped As Object\n" + TypedSquare(name, 1, 100, 100, 200) +
                           TypedSquare(name, 2, 200, 200, 200) + TypedSquare(name, 3, 600, 600, 200) +
                           "Map From " + name + "\n";
        ASSERT_TRUE(RunMapText(text));
        ASSERT_TRUE(LastMapWindow(&w, &rec));
        ASSERT_TRUE(ViewSquare(rec, 1000));
    }
    void TearDown() override {
        ToolSelect(1701);
        TextTypingEnd(nullptr);
        SetPrintOutput(nullptr);
        RunMapText("Close All\n");
        StopMapTools();
    }
    // The test host's windows have no statement identifiers: the layer is
    // made editable in the record, as Set Map does.
    void Editable() {
        LayerRec* layer = LayerListNth(&rec->content->layers, 0);
        ASSERT_NE(nullptr, layer);
        layer->flags |= kLayerEditable;
        rec->content->editableLayer = layer;
    }
    void ClickAt(double x, double y) {
        DPoint d{x, y};
        double h = 0, v = 0;
        MapWinMapToPixel(rec->content, &d, &h, &v);
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        MapUiMakeMouseEvent(e, kMapUiMouseDown, static_cast<int>(h), static_cast<int>(v));
        MapUiSetEventButtons(e, 0, 0, 0);
        ToolMouseEvent(w, e);
        MapUiMakeMouseEvent(e, kMapUiMouseUp, static_cast<int>(h), static_cast<int>(v));
        MapUiSetEventButtons(e, 0, 0, 0);
        ToolMouseEvent(w, e);
    }
    void Keys(const std::string& keys) {
        alignas(8) unsigned char bytes[kMapUiEventBytes];
        auto* e = reinterpret_cast<PwlEvent*>(bytes);
        for (unsigned char c : keys) {
            MapUiMakeKeyEvent(e, c);
            EXPECT_EQ(ToolKeyEvent(w, e), 1) << int(c);
        }
    }
};

TEST_F(TypingOnMap, LinesAndBackspace) {
    Editable();
    ToolSelect(1709);
    ClickAt(500, 500);
    ASSERT_EQ(TextTypingActive(), 1);
    Keys("ab\r");
    EXPECT_EQ(std::string(TextTypingText()), "ab\n");
    Keys("\b\b");  // the line break, then the b
    EXPECT_EQ(std::string(TextTypingText()), "a");
    Keys("\r\rcd\b");
    EXPECT_EQ(std::string(TextTypingText()), "a\n\nc");
    EXPECT_EQ(TextTypingLength(), 4);
    // Latin-1 keys are stored as UTF-8 and go back whole.
    TextTypingKey(w, 0xE9, nullptr);
    EXPECT_EQ(TextTypingLength(), 6);
    Keys("\b\b\b\b\b");
    EXPECT_EQ(TextTypingLength(), 0);
    // Backspace with nothing typed changes nothing.
    EXPECT_EQ(TextTypingKey(w, 8, nullptr), 1);
    EXPECT_EQ(TextTypingLength(), 0);
    EXPECT_EQ(TextTypingActive(), 1);
}

TEST_F(TypingOnMap, TheBufferHoldsAtMost2048Characters) {
    Editable();
    ToolSelect(1709);
    ClickAt(500, 500);
    for (int i = 0; i < kTypingMax + 10; ++i) TextTypingKey(w, 'x', nullptr);
    EXPECT_EQ(TextTypingLength(), kTypingMax);
    TextTypingKey(w, 13, nullptr);
    TextTypingKey(w, 0xE9, nullptr);
    EXPECT_EQ(TextTypingLength(), kTypingMax);
    TextTypingKey(w, 8, nullptr);
    TextTypingKey(w, 0xE9, nullptr);  // two bytes no longer fit
    EXPECT_EQ(TextTypingLength(), kTypingMax - 1);
    TextTypingKey(w, 'y', nullptr);
    EXPECT_EQ(TextTypingLength(), kTypingMax);
}

TEST_F(TypingOnMap, EscASecondClickOrAnotherToolEndTheTyping) {
    Editable();
    ToolSelect(1709);
    ClickAt(500, 900);
    Keys("one");
    Keys("\x1b");
    EXPECT_EQ(TextTypingActive(), 0);
    ClickAt(500, 900);
    Keys("two");
    ClickAt(500, 700);  // a new text at the new point
    EXPECT_EQ(TextTypingActive(), 1);
    EXPECT_EQ(TextTypingLength(), 0);
    Keys("three");
    ToolSelect(1701);
    EXPECT_EQ(TextTypingActive(), 0);
    EXPECT_EQ(TextTypingLength(), 0);
}

TEST_F(TypingOnMap, WithoutAnEditableLayerTheToolDoesNotType) {
    ToolSelect(1709);
    // The map refuses a drawing tool without an editable layer: the select tool acts.
    ClickAt(500, 500);
    EXPECT_EQ(TextTypingActive(), 0);
    // Called directly, the tool says why.
    ErrClear();
    DPoint d{500, 500};
    double h = 0, v = 0;
    MapWinMapToPixel(rec->content, &d, &h, &v);
    alignas(8) unsigned char bytes[kMapUiEventBytes];
    auto* e = reinterpret_cast<PwlEvent*>(bytes);
    MapUiMakeMouseEvent(e, kMapUiMouseDown, static_cast<int>(h), static_cast<int>(v));
    TextToolEvent(w, e);
    EXPECT_EQ(TextTypingActive(), 0);
    EXPECT_GT(ErrCount(), 0);
}

TEST_F(TypingOnMap, TheInfoToolShowsTheRowsUnderTheClickInTheInfoWindow) {
    // The Info window's events reach its handler through the kind's table.
    static const WinKindOps kInfoOps = [] {
        WinKindOps ops{};
        ops.handler = &InfoWindowEventHandler;
        return ops;
    }();
    const WinKindOps* before = WinKindGetOps(kWinKindInfo);
    WinKindRegister(kWinKindInfo, &kInfoOps);
    ASSERT_NE(InfoWinCreate(nullptr), nullptr);
    InfoWinRec* info = InfoWinRecord();
    ToolSelect(1707);
    // One square: its row, shown at once; nothing goes where Print writes.
    ClickAt(700, 700);
    EXPECT_TRUE(gTypedLines.empty());
    EXPECT_TRUE(info->shown);
    EXPECT_FALSE(info->listMode);
    ASSERT_NE(info->source, nullptr);
    EXPECT_STREQ(info->source->alias, name.c_str());
    EXPECT_EQ(info->row, 3);
    char value[32];
    ASSERT_TRUE(InfoWinValueText(info, 0, value, sizeof value));
    EXPECT_STREQ(value, "3");
    // Two overlapping squares: a line for each, of one layer.
    ClickAt(250, 250);
    EXPECT_TRUE(info->listMode);
    ASSERT_EQ(info->hits.size(), 2u);
    EXPECT_EQ(info->hitLayers, 1);
    EXPECT_NE(info->hits[0].row, info->hits[1].row);
    // Empty ground: the window is emptied.
    ClickAt(950, 50);
    EXPECT_FALSE(info->listMode);
    EXPECT_TRUE(info->hits.empty());
    EXPECT_EQ(info->source, nullptr);
    CloseDocumentWindow(InfoWindow());
    InfoWinFree();
    WinKindRegister(kWinKindInfo, before);
}

}  // namespace
