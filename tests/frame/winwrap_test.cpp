// Window wrappers, the scroll mapping of view windows and the list helpers.
#include "frame/winwrap.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/basics.h"
#include "frame/digitizer.h"
#include "frame_support.h"
#include "platform/native/native.h"
#include "platform/native/native_draw.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "tests/frame/dialog_support.h"

namespace {

// Both directions are tested: a visible rectangle gives two scroll positions from 0 to 16384, and
// two positions give back the centre. What counts is the travel, extent minus visible size. With
// an extent of 100 and 25 visible it is 75, so a view starting at 37.5 has covered half and gives
// 8192.
TEST(ViewScroll, PositionsFromTheVisibleArea) {
    struct Case {
        // The first four numbers of a view are the origin and size of the extent, the last four
        // those of the visible part.
        ViewRec view;
        double centre[2];
        int h, v;
    };
    const Case cases[] = {
        // Covers the whole extent: the middle on both axes.
        {{0, 0, 100, 100, -10, -10, 120, 120}, {50, 50}, 8192, 8192},
        // A quarter of the extent at its left and bottom end.
        {{0, 0, 100, 100, 0, 0, 25, 25}, {12.5, 12.5}, 0, 0},
        {{0, 0, 100, 100, 75, 75, 25, 25}, {87.5, 87.5}, 16384, 16384},
        {{0, 0, 100, 100, 37.5, 0, 25, 25}, {50, 12.5}, 8192, 0},
        // Past the end is clamped.
        {{0, 0, 100, 100, 90, 0, 25, 25}, {200, -50}, 16384, 0},
        // As large as the extent, reaching its left end but not its right one.
        {{0, 0, 100, 100, -5, -5, 100, 100}, {45, 45}, 0, 0},
        // The same with the axes turned: the far end.
        {{100, 100, -100, -100, 95, 95, 100, 100}, {45, 45}, 16384, 16384},
    };
    // The centre is printed with a mismatch so that the failing case can be told from the table.
    for (const Case& c : cases) {
        int pos[2];
        ScrollPosFromView(&c.view, pos, c.centre);
        EXPECT_EQ(pos[0], c.h) << c.centre[0];
        EXPECT_EQ(pos[1], c.v) << c.centre[1];
    }
    // Back from the positions to the centre.
    ViewRec v{0, 0, 100, 100, 0, 0, 25, 25};
    // The inverse of the table above: half of the travel is 37.5, plus half the visible width of
    // 12.5 gives 50; the full travel of 75 gives 87.5.
    const int mid[2] = {8192, 16384};
    double point[2];
    ViewPointFromScroll(mid, point, &v);
    EXPECT_DOUBLE_EQ(point[0], 50);
    EXPECT_DOUBLE_EQ(point[1], 87.5);
}

TEST(ViewScroll, ViewRectOrientation) {
    ViewRec v{};
    // Two corners, (10, 20) and (0, 5), the larger one first, so the two orientations below must
    // give different results.
    const double r[4] = {10, 20, 0, 5};
    WinSetViewRect(&v, r, 0);
    EXPECT_DOUBLE_EQ(v.x0, 0);
    EXPECT_DOUBLE_EQ(v.w, 10);
    EXPECT_DOUBLE_EQ(v.y0, 5);
    EXPECT_DOUBLE_EQ(v.h, 15);
    // With 2 the rectangle starts at the first corner and the sizes carry the sign: 0 - 10 = -10
    // and 5 - 20 = -15. With 0 it started at the smaller corner with positive sizes.
    WinSetViewRect(&v, r, 2);
    EXPECT_DOUBLE_EQ(v.x0, 10);
    EXPECT_DOUBLE_EQ(v.w, -10);
    EXPECT_DOUBLE_EQ(v.y0, 20);
    EXPECT_DOUBLE_EQ(v.h, -15);
}

// The lists hold the address of the link inside a node and copy nothing, so the nodes have to
// outlive every list they are in.
struct Node {
    ListNode link;
    int value;
};

TEST(Lists, InsertAtTakeNthAppend) {
    Node n[5];
    for (int i = 0; i < 5; ++i) n[i] = Node{{nullptr}, i};
    ListHeader a;
    ListInit(&a);
    ListInsertAt(&a, &n[0].link, 0);
    ListInsertAt(&a, &n[2].link, 5);  // past the end: at the end
    // Indexes count from 0, so this lands between the two nodes already there and the order
    // becomes 0, 1, 2.
    ListInsertAt(&a, &n[1].link, 1);
    EXPECT_EQ(ListCount(&a), 3);
    EXPECT_EQ(ListIndexOf(&a, &n[1].link), 1);
    EXPECT_EQ(a.last, &n[2].link);
    ListNode* taken = nullptr;
    // Taking the last node must also move the list's end back to the node before it, which the
    // check of a.last covers.
    EXPECT_TRUE(ListTakeNth(&a, &taken, 2));
    EXPECT_EQ(taken, &n[2].link);
    EXPECT_EQ(a.last, &n[1].link);
    EXPECT_FALSE(ListTakeNth(&a, &taken, 7));
    ListHeader b;
    ListInit(&b);
    // With 1 a node goes to the end: b becomes 3, 4, as the later check that node 3 comes first
    // shows.
    ListInsert(&b, &n[3].link, 1);
    ListInsert(&b, &n[4].link, 1);
    ListAppendList(&a, &b, 2);  // another where: nothing
    EXPECT_EQ(ListCount(&a), 2);
    // With 0 the whole of b goes in front, giving 3, 4, 0, 1, so node 0 is now at index 2. That b
    // still had its nodes shows that the refused call before left both lists alone.
    ListAppendList(&a, &b, 0);
    EXPECT_EQ(ListCount(&a), 4);
    EXPECT_EQ(a.first, &n[3].link);
    EXPECT_EQ(ListIndexOf(&a, &n[0].link), 2);
}

TEST(Wrappers, CloseDocumentWindowTellsDependantsAndLeavesTheRegistry) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(1, "Map");
    PwlWindow* legend = FrameRun::window(27, "Legend");
    // Makes the legend a dependant of the map. Closing the map must then tell the legend exactly
    // once.
    WinDependentAdd(1, legend, map, 3);
    // Emptied after the setup, so that only messages caused by the close are counted.
    KindLog::calls().clear();
    CloseDocumentWindow(map);
    EXPECT_EQ(KindLog::notifications(legend, kNotifyWindowClosing), 1);
    EXPECT_FALSE(WinIsRegistered(map));
    EXPECT_FALSE(pwl_win_is_valid(map));
    EXPECT_TRUE(LayerTypeIsDocument(kPwlTypeNoBorder));
    EXPECT_FALSE(LayerTypeIsDocument(kPwlTypeModal));
}

TEST(Wrappers, FitOnScreenFillsCornersOfTheFreeArea) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // Starts zeroed and goes to all three calls. The first two ask for the same size and corner,
    // so a different top shows that the second call took account of the first.
    PwlRect area{};
    PwlRect first{}, second{};
    DlgFitOnScreen(&first, &area, 200, 100, 2);
    EXPECT_EQ(first.right - first.left, 200);
    EXPECT_EQ(first.bottom - first.top, 100);
    // Corner 2 is on the left and corner 1 on the right, each with a margin of 4 pixels from the
    // screen edge.
    EXPECT_EQ(first.left, 4);
    DlgFitOnScreen(&second, &area, 200, 100, 2);
    EXPECT_GT(second.top, first.top);  // the next one below the first
    PwlRect right{};
    DlgFitOnScreen(&right, &area, 150, 80, 1);
    EXPECT_EQ(right.right, static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenWidth) - 4));
}

}  // namespace

namespace {

// Holds only where no driver can be loaded. The out values start at 0, so finding 1000 and 500
// proves that the getters write their defaults instead of leaving the arguments untouched.
TEST(Digitizer, WithoutADriverEveryRoutineGivesItsDefault) {
    EXPECT_FALSE(LoadDigitizerDriver());
    EXPECT_FALSE(TabletInitDriver());
    EXPECT_FALSE(TabletIsActive());
    int32_t w = 0, h = 0;
    TabletDimensionsGet(&w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 1000);
    double x = 0, y = 0;
    TabletResolutionGet(&x, &y);
    EXPECT_DOUBLE_EQ(x, 500.0);
    EXPECT_DOUBLE_EQ(y, 500.0);
    EXPECT_FALSE(TabletSetEnabled(1));
    EXPECT_FALSE(DigitizerTimerOn());
    EXPECT_EQ(TabletButtonCount(), 0);
}

}  // namespace

namespace {

TEST(Placement, MoveKeepsWhatIsNotGivenAndKeysMap) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(2, "B");
    int16_t before[2], beforeSize[2];
    WinGetOriginSize(w, before, beforeSize);
    const int16_t size[2] = {200, 300};
    // A null origin means that the window stays where it is; only the size is applied.
    WinMoveTo(w, 1, nullptr, size);
    // Lets pending messages run before the placement is read back.
    FrameRun::pump();
    int16_t origin[2], got[2];
    WinGetOriginSize(w, origin, got);
    EXPECT_EQ(origin[0], before[0]);
    EXPECT_EQ(origin[1], before[1]);
    EXPECT_EQ(got[0], 200);
    EXPECT_EQ(got[1], 300);
    EXPECT_EQ(KeyFromVirtualKey(0x21), 305);
    EXPECT_EQ(KeyFromVirtualKey(0x28), 302);
    // The codes 0x21 and 0x28 are translated, while 0x29, one past the latter, comes back
    // unchanged.
    EXPECT_EQ(KeyFromVirtualKey(0x29), 0x29);
    EXPECT_FALSE(WinIsBusyKind(w));
    EXPECT_FALSE(WinIsBusyKind(nullptr));
}

}  // namespace

namespace {

// For each bar 1 creates it shown, -1 creates it hidden and 0 leaves it out. The logging handler
// is installed before the window is created, so it is in place from the first event on.
PwlWindow* BarsWindow(int vBar, int hBar) {
    TestKindHandler(kWinKindBrowser, &KindLog::handler);
    PwlRect r{10, 10, 210, 310};
    return WinCreate({.rect = &r,
                      .title = "Bars",
                      .layerType = kPwlTypeDocument,
                      .resizable = 1,
                      .vBar = vBar,
                      .hBar = hBar,
                      .closeBox = 1,
                      .visible = 1,
                      .kind = 2});
}

// Client points go to where the window's client area stands in its parent;
// sums past the 16-bit range stop at its ends.
TEST(ScrollBars, ClientPointsGoToTheParentAndStopAtTheEnds) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = BarsWindow(0, 0);
    ASSERT_NE(w, nullptr);
    PwlRect placed{};
    pwl_win_get_placed_client_rect(w, &placed);
    // With an offset of 0 the points would come back unchanged and the test would prove nothing.
    ASSERT_GT(placed.left, 0);
    ASSERT_GT(placed.top, 0);
    // 32760 is 7 below the 16-bit maximum: an offset of 10 would make 32770, which is held at
    // 32767. The lowest value only moves up, so it needs no limit.
    PwlPoint p[3] = {pwl_point_make(5, 7), pwl_point_make(32760, 32760), pwl_point_make(-32768, -32768)};
    WinClientToFrame(w, p, 3);
    EXPECT_EQ(pwl_point_h(p[0]), placed.left + 5);
    EXPECT_EQ(pwl_point_v(p[0]), placed.top + 7);
    EXPECT_EQ(pwl_point_h(p[1]), 32767);
    EXPECT_EQ(pwl_point_v(p[1]), 32767);
    EXPECT_EQ(pwl_point_h(p[2]), -32768 + placed.left);
    const PwlRect in = WinPlaceInParent(w);
    EXPECT_EQ(in.top, placed.top);
    EXPECT_EQ(in.left, placed.left);
    EXPECT_EQ(in.bottom, placed.bottom);
    EXPECT_EQ(in.right, placed.right);
}

TEST(ScrollBars, ShownBarsLieAlongTheEdgesAndTakeTheirSpace) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = BarsWindow(1, 1);
    ASSERT_NE(w, nullptr);
    WindowRec* r = WinGetRecord(w);
    ASSERT_TRUE(pwl_win_is_valid(r->hScroll));
    ASSERT_TRUE(pwl_win_is_valid(r->vScroll));
    // The bars are found as controls of the window, 1 for the horizontal and 2 for the vertical
    // one.
    EXPECT_EQ(pwl_ctl_get(w, 1), r->hScroll);
    EXPECT_EQ(pwl_ctl_get(w, 2), r->vScroll);
    // One pixel less than the system metric, because the bar reaches one pixel over the client
    // edge. For a metric of 17 the client area loses 16.
    EXPECT_EQ(r->hBarHeight, pwl_sys_metric(kPwlSmHScrollHeight) - 1);
    EXPECT_EQ(r->vBarWidth, pwl_sys_metric(kPwlSmVScrollWidth) - 1);
    PwlRect raw{}, client{};
    WinGetRawClientRect(w, &raw);
    WinGetClientRect(w, &client);
    EXPECT_EQ(client.bottom, raw.bottom - r->hBarHeight);
    EXPECT_EQ(client.right, raw.right - r->vBarWidth);
    // One pixel past the client edges, the horizontal bar ending at the vertical one.
    PwlRect h = WinPlaceInParent(r->hScroll), v = WinPlaceInParent(r->vScroll);
    EXPECT_EQ(h.left, raw.left - 1);
    EXPECT_EQ(h.bottom, raw.bottom + 1);
    EXPECT_EQ(h.right, raw.right - r->vBarWidth);
    EXPECT_EQ(v.top, raw.top - 1);
    EXPECT_EQ(v.right, raw.right + 1);
    // The vertical bar stops above the horizontal one too, so the corner between them belongs to
    // neither.
    EXPECT_EQ(v.bottom, raw.bottom - r->hBarHeight);
    EXPECT_TRUE(WindowShown(r->hScroll));
    // A size event reaches the handler with what the bars leave.
    KindLog::calls().clear();
    // Static, so that the hook can write to it without capturing anything.
    static int seen[2];
    KindLog::hook() = [](PwlWindow*, PwlEvent* e) {
        if (e->kind == kPwlEvSize) seen[0] = e->size.height, seen[1] = e->size.width;
    };
    PwlEvent size{};
    size.kind = kPwlEvSize;
    // The event carries the full client size, bars included; the dispatcher has to take off their
    // space before the handler sees it.
    size.size.height = static_cast<int16_t>(raw.bottom - raw.top);
    size.size.width = static_cast<int16_t>(raw.right - raw.left);
    DispatchWindowEvent(w, &size);
    ASSERT_EQ(KindLog::of(w).size(), 1u);
    EXPECT_EQ(seen[0], client.bottom - client.top);
    EXPECT_EQ(seen[1], client.right - client.left);
    // The hook is shared between tests and would otherwise go on running in later ones.
    KindLog::hook() = nullptr;
    // The range enables the control only while it is not empty; positions go to the control.
    WinSetScrollRange(w, 0, 0, 0);
    EXPECT_FALSE(pwl_native_driver()->is_enabled(r->hScroll->native));
    WinSetScrollRange(w, 0, 0, kScrollRange);
    EXPECT_TRUE(pwl_native_driver()->is_enabled(r->hScroll->native));
    WinSetScrollPos(w, 0, 4096);
    // The 2 is passed for either bar, so it stands for the control itself and not for an axis. The
    // axis is the second argument of the setters, 0 for horizontal and 1 for vertical.
    EXPECT_EQ(pwl_scroll_get_pos(r->hScroll, 2), 4096);
    WinSetScrollRange(w, 1, 0, kScrollRange);
    WinSetScrollPos(w, 1, 12000);
    EXPECT_EQ(pwl_scroll_get_pos(r->vScroll, 2), 12000);
    CloseDocumentWindow(w);
}

TEST(ScrollBars, HiddenBarsTakeNoSpaceUntilShown) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = BarsWindow(-1, -1);
    ASSERT_NE(w, nullptr);
    WindowRec* r = WinGetRecord(w);
    // A hidden bar is still a real control; only its reserved height stays 0, so the client area
    // equals the raw one.
    ASSERT_TRUE(pwl_win_is_valid(r->hScroll));
    EXPECT_FALSE(WindowShown(r->hScroll));
    EXPECT_FALSE(WindowShown(r->vScroll));
    EXPECT_EQ(r->hBarHeight, 0);
    PwlRect raw{}, client{};
    WinGetRawClientRect(w, &raw);
    WinGetClientRect(w, &client);
    EXPECT_EQ(client.bottom, raw.bottom);
    EXPECT_EQ(client.right, raw.right);
    // Showing them lays the window out again through its size event.
    KindLog::calls().clear();
    WinSetScrollBarsShown(w, 1);
    EXPECT_TRUE(WindowShown(r->hScroll));
    EXPECT_TRUE(WindowShown(r->vScroll));
    ASSERT_FALSE(KindLog::of(w).empty());
    // Showing the bars may send several events; the last one must be the size event.
    const KindCall c = KindLog::of(w).back();
    EXPECT_EQ(c.kind, kPwlEvSize);
    WinGetClientRect(w, &client);
    EXPECT_EQ(client.bottom, raw.bottom - r->hBarHeight);
    CloseDocumentWindow(w);
}

TEST(ScrollBars, AWindowWithoutBarsIgnoresTheirPositions) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = BarsWindow(0, 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WinGetRecord(w)->hScroll, nullptr);
    EXPECT_EQ(pwl_ctl_get(w, 1), nullptr);
    // The range comes first so that a position of 50 would lie within it. Reading 0 afterwards
    // shows that the calls did not fall back to a bar of the window itself.
    WinSetScrollRange(w, 0, 0, 100);
    WinSetScrollPos(w, 0, 50);
    WinSetScrollProportion(w, 1, 10);
    EXPECT_EQ(pwl_scroll_get_pos(w, 0), 0);
    CloseDocumentWindow(w);
}

}  // namespace

namespace {

TEST(Pictures, ClippedBitmapCopiesWhatRemainsFromItsCorner) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(2, "Pict");
    ASSERT_TRUE(w);
    PwlNativeDrawDriver* g = pwl_gdi_drv();
    // 8 x 8: the left half red, the right half blue.
    std::vector<uint32_t> bits(64);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) bits[static_cast<size_t>(y * 8 + x)] = x < 4 ? 0xFFFF0000u : 0xFF0000FFu;
    // One row is 8 pixels of 4 bytes, which makes 32 bytes.
    PwlNobj bmp = g->create_bitmap(8, 8, 32, bits.data(), 32);
    ASSERT_TRUE(bmp);
    PwlRect all{0, 0, 60, 60};
    WinFillRectSolid(w, &all, 0xFFFFFF);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    // Colours are compared as the driver reads them back, not with the constants used for filling,
    // whose form may differ.
    const int64_t white = g->get_pixel(dc, 40, 40);
    PwlRect to{10, 10, 30, 30};
    // From column 4 only 4 x 8 pixels remain, although the target is 20 x 20. Columns 10 to 13 and
    // rows 10 to 17 turn blue; 14 and 18 are the first ones left white.
    DrawBitmapClipped(w, bmp, 4, 0, &to);
    PwlNdc src = g->memory_dc(dc);
    PwlNobj old = g->select(src, bmp);
    const int64_t blue = g->get_pixel(src, 5, 0);
    // The old bitmap goes back in before the context is deleted, so that bmp is no longer selected
    // when it is deleted at the end.
    g->select(src, old);
    g->delete_dc(src);
    EXPECT_NE(blue, white);
    EXPECT_EQ(g->get_pixel(dc, 10, 10), blue);
    EXPECT_EQ(g->get_pixel(dc, 13, 17), blue);
    // No wider than what remains of the bitmap past x, no higher than it.
    EXPECT_EQ(g->get_pixel(dc, 14, 10), white);
    EXPECT_EQ(g->get_pixel(dc, 10, 18), white);
    // A start past the bitmap draws nothing; the picture wrappers pass null through.
    DrawBitmapClipped(w, bmp, 8, 0, &all);
    EXPECT_EQ(g->get_pixel(dc, 0, 0), white);
    EXPECT_EQ(PictureClose(nullptr), nullptr);
    EXPECT_FALSE(PictureDraw(w, nullptr, &to));
    g->delete_object(bmp);
}

}  // namespace
