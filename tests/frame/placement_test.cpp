// Window placement, document windows outside the document area, the
// outside-owner state, and the busy state's services from the window side.
#include "frame/placement.h"

#include <gtest/gtest.h>

#include "dialogs/dlgrun.h"
#include "draw/drawbusy.h"
#include "frame/hooks.h"
#include "frame/winwrap.h"
#include "frame_support.h"
#include "platform/native/native.h"

namespace {

// A shown browser window that the user can resize and close, without
// scroll bars.
WinCreateRequest BrowserRequest(const PwlRect* rect, const char* title) {
    // The request starts as a scrolling document, so both bars are cleared again and the window is
    // made visible before a caller passes it to WinCreate or WinCreateDocument.
    WinCreateRequest request = WinScrollingDocument(rect, title, kWinKindBrowser, nullptr);
    request.vBar = request.hBar = 0;
    request.visible = 1;
    return request;
}

TEST(Placement, CreationRemembersTheClientPlacementAndMovesUpdateIt) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(2, "B");
    ASSERT_TRUE(w);
    std::int16_t p[4];
    ASSERT_TRUE(WinGetPlacement(w, p));
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    // The last two entries of a placement are sizes, the height before the width, not a bottom
    // right corner.
    EXPECT_EQ(p[2], client.bottom - client.top);
    EXPECT_EQ(p[3], client.right - client.left);
    std::int16_t rect[4];
    WinGetPlacementRect(w, rect);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 0);
    EXPECT_EQ(rect[2], p[2]);
    EXPECT_EQ(rect[3], p[3]);
    // A window of another size remembers its own size.
    TestKindHandler(kWinKindBrowser, &KindLog::handler);
    // The sides are 240 and 400, chosen to give a client area wider than that of the first window,
    // which the last check on p2 relies on.
    PwlRect larger{10, 10, 250, 410};
    PwlWindow* w2 = WinCreate(BrowserRequest(&larger, "B2"));
    ASSERT_TRUE(w2);
    std::int16_t p2[4];
    ASSERT_TRUE(WinGetPlacement(w2, p2));
    pwl_win_get_client_rect(w2, &client);
    EXPECT_EQ(p2[2], client.bottom - client.top);
    EXPECT_EQ(p2[3], client.right - client.left);
    EXPECT_GT(p2[3], p[3]);
    // The extents in inches come from the same placement.
    double o[2] = {}, width = 0, height = 0;
    WinGetFrameExtent(w, o, &width, &height);
    EXPECT_GT(width, 0.0);
    // Dividing the two extents cancels the pixels per inch, so the ratio can be compared with the
    // pixel sizes directly as long as both axes have the same resolution.
    EXPECT_NEAR(width / height, static_cast<double>(p[3]) / p[2], 1e-9);
    double cw = 0, ch = 0;
    WinGetClientExtent(w, nullptr, &cw, &ch);
    EXPECT_DOUBLE_EQ(cw, width);
    EXPECT_DOUBLE_EQ(ch, height);
    // A window without record has no placement.
    EXPECT_FALSE(WinGetPlacement(nullptr, p));
    // p still held the height of w, so the zero shows that a failed call clears the output instead
    // of leaving old values in it.
    EXPECT_EQ(p[2], 0);
}

TEST(Placement, TheFramesRectanglesAreRemembered) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    WinSavePlacement(FrameRun::frame());
    std::int16_t outer[4], client[4];
    ASSERT_TRUE(FramePlacementGet(outer, client));
    // The entries run top, left, bottom, right. A client area inside the outer rectangle therefore
    // has its first two entries no smaller and its last two no larger.
    EXPECT_LE(outer[0], client[0]);
    EXPECT_LE(outer[1], client[1]);
    EXPECT_GE(outer[2], client[2]);
    EXPECT_GE(outer[3], client[3]);
    std::int16_t rect[4];
    WinGetPlacementRect(FrameRun::frame(), rect);
    // The frame too is reported by its client area moved to the origin: a client area from 40 to
    // 640 down the screen would give a rect[2] of 600.
    EXPECT_EQ(rect[2], client[2] - client[0]);
    EXPECT_EQ(rect[3], client[3] - client[1]);
}

TEST(Placement, DocumentWindowsOutsideTheDocumentAreaModesAreTopLevel) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    TestKindHandler(kWinKindBrowser, &KindLog::handler);
    PwlRect r{10, 10, 110, 210};
    struct Case {
        // The value given to SetLayerAttr10052 before the creation; topLevel tells whether the
        // window must then carry kPwlKindDetDoc.
        std::intptr_t mode;
        bool topLevel;
    };
    const Case cases[] = {{1, false}, {4, false}, {0, true}, {2, true}};
    for (const Case& c : cases) {
        // The mode has to be set in each pass, because a creation puts it back to 0, as the last
        // check of the loop shows.
        SetLayerAttr10052(c.mode);
        // Read before the creation, since WinCreateDocument may change the hook only for as long
        // as it runs.
        PwlAttrValue hookBefore = pwl_attr_get(nullptr, kPwlAttrCreateHook);
        PwlWindow* w = WinCreateDocument(BrowserRequest(&r, "Doc"));
        ASSERT_TRUE(w) << c.mode;
        EXPECT_EQ((w->kind & kPwlKindDetDoc) != 0, c.topLevel) << c.mode;
        EXPECT_TRUE(WinIsRegistered(w)) << c.mode;
        EXPECT_EQ(WinCloseBoxState(w), 1) << c.mode;
        // The creation values are the layer's again afterwards.
        EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrCreateHook), hookBefore) << c.mode;
        EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrMdiAsPopups), 0) << c.mode;
        EXPECT_EQ(GetLayerAttr10052(), 0) << c.mode;
    }
    // WinCreate itself hands modes 2 and 3 on.
    SetLayerAttr10052(3);
    PwlWindow* w = WinCreate(BrowserRequest(&r, "Doc"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->kind & kPwlKindDetDoc);
    EXPECT_EQ(GetLayerAttr10052(), 0);
}

TEST(Placement, FloatKindsOwnerFlagAndCreationValues) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    EXPECT_EQ(WinKindHasFloat(nullptr, 14), 1);
    EXPECT_EQ(WinKindHasFloat(nullptr, 1), 1);
    SetLayerAttr10051(1234);
    EXPECT_EQ(GetLayerAttr10051(), 1234);
    SetLayerAttr10051(0);
    EXPECT_EQ(FrameOwnerFlag(), 0);
    // The attribute alone is not enough: FrameSyncBusy has to run before FrameOwnerFlag follows
    // it. The flag is 1 for the owner value 77, so it tells that there is an owner, not which one.
    pwl_attr_set(nullptr, kPwlAttrModalOwner, 77);
    FrameSyncBusy();
    EXPECT_EQ(FrameOwnerFlag(), 1);
    EXPECT_EQ(WinIsBusyKind(nullptr), 1);
    // Clearing takes the same two steps, and it keeps the owner, which is set without a window,
    // from reaching later tests.
    pwl_attr_set(nullptr, kPwlAttrModalOwner, 0);
    FrameSyncBusy();
    EXPECT_EQ(FrameOwnerFlag(), 0);
}

// ---- the busy state's services ----

struct Services {
    // The services are installed for one scope. Tests declare this object after their FrameRun, so
    // it is destroyed first and the services go while the frame still exists.
    Services() { BusyServicesInstall(1); }
    ~Services() { BusyServicesInstall(0); }
};

TEST(BusyServices, EscInTheQueueIsABreakOnceAndTheKeysGo) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Services services;
    PwlWindow* w = FrameRun::window(1, "M");
    ASSERT_TRUE(w);
    PwlNativeDriver* d = pwl_native_driver();
    // The break check only counts keys while the program has the focus. The pump comes before the
    // keys are posted, because pumping later would take them out of the queue.
    d->set_focus(w->native);
    FrameRun::pump();
    ASSERT_TRUE(AppIsForeground());
    pwl_queue_post(w->native, PWLM_KEYDOWN, PWLK_ESCAPE, 1, 0);
    pwl_queue_post(w->native, PWLM_CHAR, 27, 1, 0);
    EXPECT_EQ(KeyPressedWhileForeground(1), 0);  // Esc is no Ctrl+Break
    // Asking for the other kind of break must not use up the key, or the next call would have
    // nothing to find.
    EXPECT_TRUE(pwl_queue_holds(w->native, PWLM_KEYDOWN));
    EXPECT_EQ(KeyPressedWhileForeground(0), 1);
    EXPECT_FALSE(pwl_queue_holds(w->native, PWLM_KEYDOWN));
    EXPECT_FALSE(pwl_queue_holds(w->native, PWLM_CHAR));
    // The call before removed both the key press and its character, so one Esc cannot break twice.
    EXPECT_EQ(KeyPressedWhileForeground(0), 0);
    // Ctrl+Pause is the break of which 1; Pause alone is not.
    pwl_queue_post(w->native, PWLM_KEYDOWN, PWLK_PAUSE, 1, 0);
    EXPECT_EQ(KeyPressedWhileForeground(1), 0);
    pwl_queue_post(w->native, PWLM_KEYDOWN, PWLK_PAUSE, 1, PWLN_MOD_CONTROL);
    EXPECT_EQ(KeyPressedWhileForeground(1), 1);
    // Nothing holds the focus: not the foreground, and the key stays queued.
    d->set_focus(nullptr);
    pwl_queue_post(w->native, PWLM_KEYDOWN, PWLK_ESCAPE, 1, 0);
    EXPECT_EQ(KeyPressedWhileForeground(0), 0);
    EXPECT_TRUE(pwl_queue_holds(w->native, PWLM_KEYDOWN));
}

TEST(BusyServices, BusySectionsDisableTheFrameAndAModalDialogKeepsItDisabled) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Services services;
    PwlNativeDriver* d = pwl_native_driver();
    PwlNwnd frame = FrameRun::frame()->native;
    ASSERT_TRUE(d->is_enabled(frame));
    // Sections nest: the depth goes 1, 2, 1, 0 here, and the frame is enabled again only when it
    // is back at 0.
    FrameBusy(1);
    FrameBusy(1);
    EXPECT_FALSE(d->is_enabled(frame));
    FrameBusy(0);
    EXPECT_FALSE(d->is_enabled(frame));
    FrameBusy(0);
    EXPECT_TRUE(d->is_enabled(frame));
    // The outermost section ends while a modal dialog is open: the frame stays
    // disabled for the dialog.
    FrameBusy(1);
    DlgBeginModal(nullptr, 1);
    FrameBusy(0);
    EXPECT_FALSE(d->is_enabled(frame));
    DlgEndModal(nullptr, 1);
    // The section ended while the dialog was open and left the frame disabled, so the test enables
    // it by hand at the end.
    d->enable_window(frame, 1);
}

TEST(BusyServices, IdleCheckLetsEventsThroughOnlyWhileBusyAndUnhindered) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    Services services;
    PwlWindow* w = FrameRun::window(1, "M");
    ASSERT_TRUE(w);
    FrameRun::pump();
    EXPECT_FALSE(BusyIdleCheck());  // not busy
    FrameBusy(1);
    // The key is the witness: it must be gone from the queue after a check that lets events
    // through.
    pwl_queue_post(w->native, PWLM_KEYDOWN, 'A', 1, 0);
    EXPECT_TRUE(BusyIdleCheck());
    EXPECT_FALSE(pwl_queue_holds(w->native, PWLM_KEYDOWN));
    // A suppressed section or an open dialog keeps the queue as it is.
    BusySuppressAdjust(1);
    EXPECT_FALSE(BusyIdleCheck());
    // The suppression is lifted before the dialog begins, so that each of the two hindrances is
    // tested alone.
    BusySuppressAdjust(0);
    DlgBeginModal(nullptr, 1);
    EXPECT_FALSE(BusyIdleCheck());
    DlgEndModal(nullptr, 1);
    FrameBusy(0);
    pwl_native_driver()->enable_window(FrameRun::frame()->native, 1);
}

}  // namespace

namespace {

TEST(PaperSize, DocumentKindsFromTheirPlacementAndOtherKindsZero) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(2, "B");
    ASSERT_TRUE(w);
    double expectO[2], expectW = 0, expectH = 0;
    WinGetFrameExtent(w, expectO, &expectW, &expectH);
    // The outputs start at -1, which no extent can be, so a value that was not written would show.
    double o[2] = {-1, -1}, a = -1, b = -1;
    WinGetPaperSize(w, 2, o, &a, &b);
    EXPECT_DOUBLE_EQ(o[0], expectO[0]);
    EXPECT_DOUBLE_EQ(a, expectW);
    EXPECT_DOUBLE_EQ(b, expectH);
    EXPECT_GT(a, 0);
    // A kind without paper size answers 0; outputs not given are skipped.
    WinGetPaperSize(w, 14, o, &a, nullptr);
    // The window is still the one of kind 2 and a was above zero before, so the 0 comes from the
    // kind 14 passed in the call.
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(a, 0);
    // The frame's extents are the sides of its outer rectangle.
    WinSavePlacement(FrameRun::frame());
    std::int16_t outer[4];
    ASSERT_TRUE(FramePlacementGet(outer, nullptr));
    WinGetPaperSize(FrameRun::frame(), 17, nullptr, &a, &b);
    // Inches times pixels per inch give pixels again: a side of 800 pixels at 96 per inch is 8.33
    // inches and comes back as 800. One pixel is allowed for rounding.
    EXPECT_NEAR(a * FrameScreenMetrics()->ppiX, outer[3] - outer[1], 1.0);
    EXPECT_NEAR(b * FrameScreenMetrics()->ppiY, outer[2] - outer[0], 1.0);
}

TEST(PaperSize, ZoomFactorFollowsTheOutputScale) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // The factor under the hooks already in place serves as the unit, so the comparison below
    // holds only if their output scale is 1.
    const double base = ViewZoomFactor();
    EXPECT_GT(base, 0);
    // The hooks are copied by value, since the table behind the pointer may change when others are
    // set. The second copy replaces just outputScale and keeps the other entries.
    FrameHooks saved = *FrameGetHooks();
    FrameHooks h = saved;
    h.outputScale = [] { return 2.5; };
    FrameSetHooks(&h);
    EXPECT_DOUBLE_EQ(ViewZoomFactor(), 2.5 * base);
    // The hooks outlive this test, so the saved ones are put back for those that follow.
    FrameSetHooks(&saved);
}

}  // namespace
