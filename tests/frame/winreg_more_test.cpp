// Titles the registry gives by kind, legend title formats, held-back repaints
// and the extent test.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/messages.h"
#include "frame/hooks.h"
#include "frame/winstmts.h"
#include "frame/wintoolstate.h"
#include "frame_support.h"
#include "kestrel/runstate.h"
#include "platform/native/native_draw.h"
#include "res/msgids.h"
#include "tests/frame/dialog_support.h"
#include "winkinds/winkind.h"

namespace {

// Expected titles are built from the same resources the program loads, so a changed wording in
// them does not break these tests.
std::string Res(MessageId id) {
    return LoadResString(id);
}

TEST(RegistryTitles, KindTitlesTakeTheKindsWordAndAreNumbered) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* a = FrameRun::window(2, "x");
    PwlWindow* b = FrameRun::window(2, "y");
    // A title borne by one window has no number. Once the second window takes the same one, both
    // are numbered, so the first window's title changes through a call made on the other.
    WinSetKindTitle(a, 2, "Parcels");
    std::string browser = "Parcels " + Res(kStrBrowserTitleWord);
    EXPECT_EQ(WindowTitle(a), browser);
    WinSetKindTitle(b, 2, "Parcels");
    EXPECT_EQ(WindowTitle(a), browser + ":1");
    EXPECT_EQ(WindowTitle(b), browser + ":2");
    // The base title in the record never carries the number.
    EXPECT_EQ(std::string(WinGetRecord(b)->title), browser);
    // An explicit title takes no word; renaming the second frees the first's number.
    WinGetRecord(b)->explicitTitle = 1;
    // The flag must be set before this call, which reads it: the name then stands alone without
    // the kind's word. As the two base titles now differ, the first window loses its ":1".
    WinSetKindTitle(b, 2, "Owners");
    EXPECT_EQ(WindowTitle(b), "Owners");
    EXPECT_EQ(WindowTitle(a), browser);
    // A name is cut at 90 characters before its word.
    WinSetKindTitle(a, 3, std::string(120, 'n').c_str());
    // Of 120 characters 90 are kept, and the space and the word follow uncut: the limit holds for
    // the name, not for the whole title.
    EXPECT_EQ(std::string(WinGetRecord(a)->title), std::string(90, 'n') + " " + Res(kStrLayoutTitleWord));
}

TEST(RegistryTitles, TitlesByKindForToolWindowsAndTheFrame) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    struct Case {
        int kind;
        MessageId title;
    };
    const Case cases[] = {{kWinKindStatement, kStrStatementWindowTitle},
                          {kWinKindMessage, kStrMessageWindowTitle},
                          {kWinKindRuler, kStrRulerTitle},
                          {kWinKindInfo, kStrInfoTitle},
                          {kWinKindStatistics, kStrStatisticsTitle}};
    for (const Case& c : cases) {
        PwlWindow* w = FrameRun::window(c.kind, "untitled");
        // Raised first, so the 0 read below shows that setting the title by kind clears it.
        WinGetRecord(w)->explicitTitle = 1;
        WinSetTitleByKind(w, c.kind);
        EXPECT_EQ(WindowTitle(w), Res(c.title)) << c.kind;
        EXPECT_EQ(WinGetRecord(w)->explicitTitle, 0) << c.kind;
    }
    pwl_win_set_title(FrameRun::frame(), "changed");
    WinSetTitleByKind(FrameRun::frame(), kWinKindFrame);
    EXPECT_EQ(WindowTitle(FrameRun::frame()), Res(kStrFrameTitle));
}

TEST(RegistryTitles, LegendTitlesFollowTheProgramsSyntaxVersion) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // Puts the title in by hand as the expected text. The format must contain "%s": without it
    // find gives npos and replace throws.
    auto formatted = [](MessageId format, const char* title) {
        std::string f = LoadResString(format);
        f.replace(f.find("%s"), 2, title);
        return f;
    };
    char t[100] = "Roads";
    WinTitleFormat(t, sizeof t);
    EXPECT_EQ(std::string(t), formatted(kStrLegendTitleFormat, "Roads"));
    // The version outlives this block, so it is put back below. While it stands at 450 the older
    // legend format is chosen.
    std::int16_t saved = PendingSyntaxVersion();
    SetPendingSyntaxVersion(450);
    // The formatter works in place and the buffer already holds a finished legend title, so the
    // bare name has to be written again.
    std::snprintf(t, sizeof t, "Roads");
    WinTitleFormat(t, sizeof t);
    EXPECT_EQ(std::string(t), formatted(kStrLegendTitleFormatOld, "Roads"));
    SetPendingSyntaxVersion(saved);
    // A bounded buffer stays terminated.
    char small[6] = "Roads";
    WinTitleFormatOld(small, sizeof small);
    EXPECT_EQ(std::string(small), formatted(kStrLegendTitleFormatOld, "Roads").substr(0, 5));
    // Kind 13 asked of a map window gives the title its legend would bear.
    PwlWindow* map = FrameRun::window(1, "Roads");
    char out[100];
    // The kind passed in picks the form of the title, not the window's own kind: the same map
    // window answers with the legend form, its plain title, or nothing for kind 0.
    WinGetTitle(kWinKindLegend, map, out, sizeof out);
    EXPECT_EQ(std::string(out), formatted(kStrLegendTitleFormat, "Roads"));
    WinGetTitle(kWinKindMap, map, out, sizeof out);
    EXPECT_EQ(std::string(out), "Roads");
    WinGetTitle(0, map, out, sizeof out);
    // The buffer still held "Roads" from the call before, so an empty string shows that kind 0
    // writes to it.
    EXPECT_EQ(std::string(out), "");
}

// The replaced driver function captures nothing and has no data pointer, so it records through
// this static list. The list lasts for the whole process and has to be cleared before use.
std::vector<PwlNwnd>& Invalidated() {
    static std::vector<PwlNwnd> v;
    return v;
}

TEST(RegistryTitles, HeldBackRepaintsAreFlushedOnce) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* a = FrameRun::window(1, "A");
    PwlWindow* b = FrameRun::window(2, "B");
    // The draw driver's invalidation is watched for the two windows.
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    auto saved = d->invalidate_rect;
    d->invalidate_rect = [](PwlNwnd w, int, int, int, int, int) { Invalidated().push_back(w); };
    Invalidated().clear();
    // Only the first window is marked, so the second must not turn up in the list. The first flush
    // clears the bit and the second finds nothing owed: two flushes, one invalidation.
    WinGetRecord(a)->flags |= kWinRecRepaintOwed;
    WinFlushPendingInvalidations();
    WinFlushPendingInvalidations();
    // Restored before the checks, because a failed ASSERT leaves the test at once and the driver
    // would keep the recording function for the tests that follow.
    d->invalidate_rect = saved;
    EXPECT_FALSE(WinGetRecord(a)->flags & kWinRecRepaintOwed);
    ASSERT_EQ(Invalidated().size(), 1u);
    EXPECT_EQ(Invalidated()[0], a->native);
    (void)b;
}

TEST(RegistryTitles, RectHasExtent) {
    // Only four zeros have no extent. The 1e-300 shows that no tolerance is applied, and the other
    // rows that a single negative value or values in the middle are enough.
    const double cases[][4] = {{0, 0, 0, 0}, {0, 0, 0, 1e-300}, {-1, 0, 0, 0}, {0, 2, 3, 0}};
    const Flag16 expected[] = {0, 1, 1, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RectHasExtent(cases[i]), expected[i]) << i;
    EXPECT_EQ(RectHasExtent(nullptr), 0);
}

}  // namespace

namespace {

TEST(RegistryTools, SharedSettingsOfMapAndLayoutWindowsOnly) {
    // The settings live in the kinds' own records, which outlive the windows here.
    MapLayoutToolState mapTools = kMapLayoutToolStateDefault, layoutTools = kMapLayoutToolStateDefault,
                       browserTools = kMapLayoutToolStateDefault;
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap, "M");
    PwlWindow* layout = FrameRun::window(kWinKindLayout, "L");
    PwlWindow* browser = FrameRun::window(kWinKindBrowser, "B");
    WinSetToolState(map, &mapTools);
    WinSetToolState(layout, &layoutTools);
    WinSetToolState(browser, &browserTools);
    for (auto [w, tools] : {std::pair{map, &mapTools}, std::pair{layout, &layoutTools}}) {
        // Compared by address: the registry hands back the kind's own record and not a copy, which
        // is why the writes below can be read straight from it.
        EXPECT_EQ(WinToolStateOf(w), tools);
        EXPECT_FALSE(MapLayoutSnapMode(w));
        EXPECT_FALSE(MapLayoutHasSnapThreshold(w));
        // The second argument lands in snapMode and the third in snapThreshold.
        MapLayoutSetSnapThreshold(w, 1, 9);
        EXPECT_EQ(tools->snapMode, 1);
        EXPECT_EQ(tools->snapThreshold, 9);
        EXPECT_EQ(MapLayoutGetSnapThreshold(w), 9);
        // The preference again: the mode stays.
        MapLayoutSetSnapThreshold(w, -1, -1);
        // The -1 in the mode's place left the 1 from before alone, while the -1 as threshold means
        // that the window has none of its own.
        EXPECT_TRUE(MapLayoutSnapMode(w));
        EXPECT_FALSE(MapLayoutHasSnapThreshold(w));
    }
    // Another kind answers 0 and keeps nothing.
    EXPECT_EQ(WinToolStateOf(browser), nullptr);
    MapLayoutSetSnapThreshold(browser, 1, 9);
    EXPECT_FALSE(MapLayoutSnapMode(browser));
    // The browser was given a record above, yet the setter left it alone: the kind decides, not
    // whether a record was handed over.
    EXPECT_EQ(browserTools.snapMode, 0);
    // A kind record that goes takes its settings along.
    WinSetToolState(map, nullptr);
    EXPECT_EQ(WinToolStateOf(map), nullptr);
    EXPECT_FALSE(MapLayoutSnapMode(map));
}

TEST(RegistryTools, MapsOfAWindowAndGraphLegends) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // The callback stores only the addresses of these numbers, so their identity is what the first
    // checks compare. The graph's value is also read, by the legend function registered further
    // down.
    int mapRecord = 1, legendRecord = 2, graphRecord = 3;
    PwlWindow* map = FrameRun::window(kWinKindMap, "M", &mapRecord);
    PwlWindow* legend = FrameRun::window(kWinKindCartLegend, "C", &legendRecord);
    PwlWindow* layout = FrameRun::window(kWinKindLayout, "L");
    FrameRun::window(kWinKindGraph, "G", &graphRecord);
    std::vector<void*> seen;
    auto each = [](void* record, void* data) -> int32_t {
        static_cast<std::vector<void*>*>(data)->push_back(record);
        return 0;
    };
    ForEachMapOfWindow(map, each, &seen);
    ForEachMapOfWindow(legend, each, &seen);
    ForEachMapOfWindow2(legend, each, &seen);
    // Three calls leave two entries: the map window gives its own record, and the two calls on the
    // legend window add its record once between them.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], &mapRecord);
    EXPECT_EQ(seen[1], &legendRecord);
    // A layout's maps come from its owner, which stops at the first nonzero.
    EXPECT_EQ(ForEachMapOfWindow(layout, each, &seen), 0);
    // Static, like the graph table below, so the pointer handed to WinKindRegister stays valid for
    // as long as it is registered.
    static const WinKindOps kLayoutMaps = [] {
        WinKindOps ops{};
        ops.forEachMap = [](PwlWindow*, int legends, int32_t (*cb)(void*, void*), void* data) -> int32_t {
            static int a = 10, b = 20;
            // A nonzero answer ends the walk and becomes its result. The second record is offered
            // only when legends is nonzero, so the two entries counted below show that
            // ForEachMapOfWindow2 asks for legends too.
            if (int32_t r = cb(&a, data)) return r;
            return legends ? cb(&b, data) : 0;
        };
        return ops;
    }();
    static const WinKindOps kGraphLegend = [] {
        WinKindOps ops{};
        ops.showsLegend = [](void* graph) -> std::int16_t { return *static_cast<int*>(graph) == 3; };
        return ops;
    }();
    WinKindRegister(kWinKindLayout, &kLayoutMaps);
    WinKindRegister(kWinKindGraph, &kGraphLegend);
    seen.clear();
    ForEachMapOfWindow2(layout, each, &seen);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(AnyGraphWithLegend());
    // Changing the record is enough to change the answer, with no new registration: the graph is
    // asked again on each call.
    graphRecord = 4;
    EXPECT_FALSE(AnyGraphWithLegend());
    // The registrations belong to the process and not to this run, so null takes them out again
    // before other tests open windows of these kinds.
    WinKindRegister(kWinKindLayout, nullptr);
    WinKindRegister(kWinKindGraph, nullptr);
    EXPECT_FALSE(AnyGraphWithLegend());
}

}  // namespace
