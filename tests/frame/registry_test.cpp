// The window registry: kinds, the front window, numbered titles and walks
// that survive a window leaving.
#include <gtest/gtest.h>

#include <string>

#include "frame_support.h"
#include "tests/frame/dialog_support.h"

namespace {

TEST(Registry, EqualTitlesAreNumberedInRegistryOrder) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // A title that only one window has is shown without a number; the second window with it gives
    // both of them one.
    PwlWindow* a = FrameRun::window(1, "Parcels Map");
    EXPECT_EQ(WindowTitle(a), "Parcels Map");
    PwlWindow* b = FrameRun::window(1, "Parcels Map");
    EXPECT_EQ(WindowTitle(a), "Parcels Map:1");
    EXPECT_EQ(WindowTitle(b), "Parcels Map:2");
    // Titles are compared without regard to case, so this one joins the same numbering but keeps
    // its own spelling.
    PwlWindow* c = FrameRun::window(1, "parcels map");
    EXPECT_EQ(WindowTitle(c), "parcels map:3");
    // Closing the second renumbers the two that remain.
    WinUnregister(b);
    pwl_win_destroy(b);
    EXPECT_EQ(WindowTitle(a), "Parcels Map:1");
    EXPECT_EQ(WindowTitle(c), "parcels map:2");
    WinUnregister(c);
    pwl_win_destroy(c);
    EXPECT_EQ(WindowTitle(a), "Parcels Map");
    // A new title nobody else has stays plain.
    WinSetBaseTitle(a, "Roads Map");
    EXPECT_EQ(WindowTitle(a), "Roads Map");
}

TEST(Registry, KindsFrontWindowAndLastOfKind) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // Its address serves as the window's data, which GetWindowKind must hand back unchanged.
    int marker = 0;
    PwlWindow* map = FrameRun::window(1, "M", &marker);
    PwlWindow* browser = FrameRun::window(2, "B");
    int32_t kind = -1;
    void* data = nullptr;
    GetWindowKind(map, &kind, &data);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(data, &marker);
    GetWindowKind(FrameRun::frame(), &kind, &data);
    EXPECT_EQ(kind, kWinKindFrame);
    EXPECT_EQ(data, nullptr);
    GetWindowKind(nullptr, &kind, &data);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(GetFrontWindow(), browser);
    EXPECT_EQ(GetLastDocumentWindow(), browser);
    EXPECT_EQ(WinLastOfKind(1), map);
    EXPECT_EQ(WinLastOfKind(2), browser);
    EXPECT_EQ(WinLastOfKind(29), nullptr);
    // The frame answers to its kind in GetWindowKind, yet it is not found by a search for the last
    // window of a kind.
    EXPECT_EQ(WinLastOfKind(kWinKindFrame), nullptr);
    // The browser was made last and is in front; an active focus event is what brings the map
    // forward.
    PwlEvent focus{};
    focus.kind = kPwlEvFocus;
    focus.focus.active = 1;
    DispatchWindowEvent(map, &focus);
    EXPECT_EQ(GetFrontWindow(), map);
    WinUnregister(map);
    // The browser is still registered, but removing the front window does not promote another one.
    EXPECT_EQ(GetFrontWindow(), nullptr);
    EXPECT_EQ(WinLastOfKind(1), nullptr);
    // A second removal reports failure. The window itself still exists and has to be destroyed
    // separately.
    EXPECT_FALSE(WinUnregister(map));
    pwl_win_destroy(map);
}

TEST(Registry, WalkSurvivesTheRemovalOfTheWindowJustReturned) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    std::vector<PwlWindow*> made;
    for (const char* t : {"A", "B", "C", "D"}) made.push_back(FrameRun::window(2, t));
    std::vector<PwlWindow*> seen;
    WinCursor cursor;
    // The first argument is 1 to start the walk and 0 to go on from the place kept in the cursor.
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
        seen.push_back(w);
        // B and C are removed right after being returned. The walk must still reach D, so the
        // cursor cannot depend on the window it gave last.
        if (w == made[1] || w == made[2]) {
            WinUnregister(w);
            pwl_win_destroy(w);
        }
    }
    // Two of these pointers are to destroyed windows, so only the addresses are compared.
    EXPECT_EQ(seen, made);
    EXPECT_EQ(WinRegistryCount(), 2);
}

TEST(Registry, AWindowTheLayerDestroysLeavesTheRegistry) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* a = FrameRun::window(2, "A");
    PwlWindow* b = FrameRun::window(2, "A");
    ASSERT_EQ(WinRegistryCount(), 2);
    // Destroyed without WinUnregister first: the registry must drop the window by itself, which
    // also takes the number off the remaining title.
    pwl_win_destroy(b);
    EXPECT_FALSE(WinIsRegistered(b));
    EXPECT_EQ(WinRegistryCount(), 1);
    EXPECT_EQ(WindowTitle(a), "A");
    EXPECT_EQ(GetFrontWindow(), nullptr);
}

TEST(Registry, CloseBoxAndClosingGuard) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(3, "L");
    EXPECT_TRUE(WinCloseBoxState(w));
    WinEnableCloseBox(w, 0);
    EXPECT_FALSE(WinCloseBoxState(w));
    EXPECT_TRUE(WinCloseBoxState(nullptr));
    // The call returns the state before it. Setting 0, 1, 0 therefore answers false, false, true,
    // and a null window answers false.
    EXPECT_FALSE(WinTestSetClosing(w, 0));
    EXPECT_FALSE(WinTestSetClosing(w, 1));
    EXPECT_TRUE(WinTestSetClosing(w, 0));
    EXPECT_FALSE(WinTestSetClosing(nullptr, 1));
}

TEST(Registry, FindByTitleWithAndWithoutNumbers) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* a = FrameRun::window(1, "Towns Map");
    PwlWindow* b = FrameRun::window(1, "Towns Map");
    int32_t kind = 0;
    PwlWindow* found = nullptr;
    // A number in the search text picks that window, in any case of letters.
    EXPECT_TRUE(WinFindByTitle("towns map:2", &kind, &found));
    EXPECT_EQ(found, b);
    // Without a number the first window of that title is found, although its shown title is now
    // numbered.
    EXPECT_TRUE(WinFindByTitle("Towns Map", &kind, &found));
    EXPECT_EQ(found, a);
    EXPECT_EQ(kind, 1);
    EXPECT_FALSE(WinFindByTitle("Rivers", &kind, &found));
    // The number is cut out where it stands, even with more text after it.
    char title[32] = "Map:12 of x";
    WinStripTitleNumber(title);
    EXPECT_STREQ(title, "Map of x");
}

}  // namespace
