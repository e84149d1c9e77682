// Small-caption tool windows: the hit tests, the caption's height and menu,
// and the non-client messages as the frame's hook passes them on.
#include "frame/smallcap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/framehook.h"
#include "frame_support.h"

namespace {

TEST(SmallCaption, HitTestsOfBothFrames) {
    // A window at (100, 50) of 200 x 120, caption 15; a sizing frame of 4.
    CaptionFrame thick{100, 50, 300, 170, 1, 4, 4, 15};
    CaptionFrame thin{100, 50, 300, 170, 0, 1, 1, 15};
    struct Case {
        int32_t x, y;
        int32_t thickHit, thinHit;
    };
    const Case cases[] = {
        {100, 50, kHitTopLeft, kHitClient},   // the top-left corner zone
        {299, 50, kHitTopRight, kHitClient},  // the last column is the frame's
        {298, 50, kHitTopRight, kHitCaption},
        {200, 51, kHitTop, kHitCaption},
        {100, 169, kHitBottomLeft, kHitClient},
        {299, 169, kHitBottomRight, kHitClient},
        {200, 168, kHitBottom, kHitClient},
        {101, 60, kHitTopLeft, kHitSysMenu},  // left band within the caption height of the top
        {101, 100, kHitLeft, kHitClient},
        {101, 160, kHitBottomLeft, kHitClient},
        {298, 100, kHitRight, kHitClient},
        {298, 60, kHitTopRight, kHitCaption},
        {106, 56, kHitSysMenu, kHitSysMenu},  // the close box
        {150, 56, kHitCaption, kHitCaption},
        {150, 80, kHitClient, kHitClient},  // below the caption row
        {299, 56, kHitTopRight, kHitClient},
        {99, 56, kHitClient, kHitClient},  // outside the window
        {150, 170, kHitClient, kHitClient},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionHitTestFrame(&thick, c.x, c.y), c.thickHit) << c.x << "," << c.y;
        EXPECT_EQ(CaptionHitTestFrame(&thin, c.x, c.y), c.thinHit) << c.x << "," << c.y;
    }
}

// A window driver that records the caption menu while it is tracked and
// answers with a chosen item.
struct MenuSpy {
    static PwlNativeDriver& driver() {
        static PwlNativeDriver d;
        return d;
    }
    static int& tracked() {
        static int n = 0;
        return n;
    }
    static uint32_t& flagsWhileOpen() {
        static uint32_t f = 0;
        return f;
    }
    static bool& invertedWhileOpen() {
        static bool b = false;
        return b;
    }
    static uint32_t& answer() {
        static uint32_t a = 0;
        return a;
    }
    static uint32_t track(PwlNmenu m, PwlNwnd, int, int, void (*)(uint32_t, void*), void*) {
        ++tracked();
        PwlNativeMenuItem item{};
        if (pwl_native_qt_driver()->menu_item(m, 0, &item)) flagsWhileOpen() = item.flags;
        invertedWhileOpen() = SmallCaptionBoxInverted();
        return answer();
    }
    MenuSpy() {
        driver() = *pwl_native_qt_driver();
        driver().menu_track = track;
        tracked() = 0;
        flagsWhileOpen() = 0;
        answer() = 0;
        pwl_native_use_driver(&driver());
    }
    ~MenuSpy() { pwl_native_use_driver(pwl_native_qt_driver()); }
};

uint32_t CloseItemFlags() {
    // The caption menu is private; its state shows through the next tracking.
    return MenuSpy::flagsWhileOpen();
}

// The frame of the tests stops before its chrome starts: the caption comes up here.
struct CaptionRun : FrameRun {
    CaptionRun() { CaptionInit(); }
    ~CaptionRun() { CaptionFree(); }
};

struct OldShellRun : FrameRun {
    OldShellRun() {
        CaptionFree();
        CaptionSetOldShellForTest(1);
        CaptionInit();
    }
    ~OldShellRun() {
        CaptionFree();
        CaptionSetOldShellForTest(0);
    }
};

// The old shell's tool windows are caption-less pop-ups; the test's window
// is a document window, so the frame's hook does not route it: the
// procedure is called as the hook would.
void Send(PwlWindow* w, uint32_t message, uintptr_t wparam) {
    intptr_t answer = 0;
    EXPECT_TRUE(SmallCaptionWndProc(w->native, message, wparam, 0, &answer));
    FrameRun::pump();
}

int Closes(PwlWindow* w) {
    int n = 0;
    for (const KindCall& c : KindLog::of(w))
        if (c.kind == kPwlEvClose) ++n;
    return n;
}

TEST(SmallCaption, HeightsAndToolWindowsByShell) {
    CaptionRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(CaptionReady());
    EXPECT_EQ(CaptionHeight(), CaptionPlatformMetrics().cySmallCaption);
    PwlWindow* info = FrameRun::window(kWinKindInfo);
    PwlWindow* map = FrameRun::window(kWinKindMap);
    ASSERT_TRUE(info && map);
    EXPECT_TRUE(WinIsToolStyleWindow(info));
    EXPECT_FALSE(WinIsToolStyleWindow(map));
    EXPECT_FALSE(WinIsToolStyleWindow(nullptr));
    // New shell: activation is the platform's.
    intptr_t answer = 7;
    EXPECT_TRUE(SmallCaptionWndProc(info->native, kCapMsgNcActivate, 1, 0, &answer));
    EXPECT_EQ(answer, 0);

    CaptionFree();
    CaptionSetOldShellForTest(1);
    ASSERT_TRUE(CaptionInit());
    // The program's caption: the caption font's height and two pixels.
    EXPECT_GT(CaptionHeight(), 2);
    EXPECT_LT(CaptionHeight(), 40);
    EXPECT_TRUE(SmallCaptionWndProc(info->native, kCapMsgNcActivate, 0, 0, &answer));
    EXPECT_EQ(answer, 1);
    CaptionFree();
    CaptionSetOldShellForTest(0);
}

TEST(SmallCaption, WithoutTheCaptionFontEverythingIsTheDefault) {
    CaptionRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* info = FrameRun::window(kWinKindInfo);
    ASSERT_TRUE(info);
    CaptionFree();
    EXPECT_FALSE(CaptionReady());
    const uint32_t messages[] = {kCapMsgSetText,    kCapMsgActivateApp, kCapMsgNcCalcSize,
                                 kCapMsgNcHitTest,  kCapMsgNcPaint,     kCapMsgNcActivate,
                                 kCapMsgSysKeyDown, kCapMsgCommand,     kCapMsgSysCommand};
    for (uint32_t m : messages) {
        intptr_t answer = 0;
        EXPECT_FALSE(SmallCaptionWndProc(info->native, m, 0, 0, &answer)) << m;
    }
    // A close through the queue reaches nobody's caption handling: the window stays.
    pwl_queue_post(info->native, kCapMsgSysCommand, kSysCmdClose, 0, 0);
    FrameRun::pump();
    EXPECT_EQ(Closes(info), 0);
    EXPECT_TRUE(pwl_win_is_valid(info));
    CaptionInit();
}

TEST(SmallCaption, CaptionMenuGreysCloseForADisabledCloseBox) {
    OldShellRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* info = FrameRun::window(kWinKindInfo);
    ASSERT_TRUE(info);
    MenuSpy spy;
    WinEnableCloseBox(info, 0);
    Send(info, kCapMsgSysCommand, kSysCmdMouseMenu);
    FrameRun::pump();
    ASSERT_EQ(MenuSpy::tracked(), 1);
    EXPECT_TRUE(CloseItemFlags() & PWLN_MF_GRAYED);
    EXPECT_TRUE(MenuSpy::invertedWhileOpen());
    EXPECT_FALSE(SmallCaptionBoxInverted());  // restored when the menu closed

    // Enabled again afterwards: the next tracking of an enabled window shows it so.
    WinEnableCloseBox(info, 1);
    Send(info, kCapMsgSysCommand, kSysCmdMouseMenu | 3);
    FrameRun::pump();
    ASSERT_EQ(MenuSpy::tracked(), 2);
    EXPECT_FALSE(CloseItemFlags() & PWLN_MF_GRAYED);
}

TEST(SmallCaption, CloseFromTheMenuOrTheCommandFollowsTheCloseBox) {
    OldShellRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* info = FrameRun::window(kWinKindInfo);
    ASSERT_TRUE(info);
    MenuSpy spy;
    MenuSpy::answer() = kSysCmdClose;
    WinEnableCloseBox(info, 0);
    Send(info, kCapMsgSysCommand, kSysCmdMouseMenu);
    Send(info, kCapMsgCommand, kSysCmdClose);
    FrameRun::pump();
    EXPECT_EQ(Closes(info), 0);
    EXPECT_FALSE(SmallCaptionBoxInverted());

    WinEnableCloseBox(info, 1);
    Send(info, kCapMsgSysCommand, kSysCmdMouseMenu);
    FrameRun::pump();
    EXPECT_EQ(Closes(info), 1);
    EXPECT_FALSE(SmallCaptionBoxInverted());
    // The caption menu's command as the menu sends it.
    Send(info, kCapMsgCommand, kSysCmdClose);
    FrameRun::pump();
    EXPECT_EQ(Closes(info), 2);
    // Other commands of the window are not the caption's.
    intptr_t answer = 0;
    EXPECT_FALSE(SmallCaptionWndProc(info->native, kCapMsgCommand, 1001, 0, &answer));
}

TEST(SmallCaption, TitlesHitTestsAndTheKeyboardMenu) {
    CaptionRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* info = FrameRun::window(kWinKindInfo);
    ASSERT_TRUE(info);
    static const char kTitle[] = "Info Tool";
    pwl_queue_post(info->native, kCapMsgSetText, 0, reinterpret_cast<intptr_t>(kTitle), 0);
    FrameRun::pump();
    char title[64];
    pwl_win_get_title(info, title, sizeof title);
    EXPECT_STREQ(title, kTitle);

    // The window's own outer rectangle: its top-left corner and a point well inside.
    int x = 0, y = 0, w = 0, h = 0;
    pwl_native_driver()->get_outer_rect(info->native, &x, &y, &w, &h);
    ASSERT_GT(w, 40);
    ASSERT_GT(h, 40);
    intptr_t answer = 0;
    auto at = [](int px, int py) {
        return static_cast<intptr_t>(static_cast<uint16_t>(px)) | (static_cast<intptr_t>(py) << 16);
    };
    EXPECT_TRUE(SmallCaptionWndProc(info->native, kCapMsgNcHitTest, 0, at(x + w / 2, y + h / 2), &answer));
    EXPECT_EQ(answer, kHitClient);
    SmallCaptionWndProc(info->native, kCapMsgNcHitTest, 0, at(x, y), &answer);
    EXPECT_EQ(answer, CaptionFrameSize(info->native) > 1 ? kHitTopLeft : kHitClient);

    // The keyboard menu of a floating window goes to the frame.
    pwl_native_driver()->set_focus(info->native);
    EXPECT_TRUE(SmallCaptionWndProc(info->native, kCapMsgSysCommand, kSysCmdKeyMenu, 0, &answer));
    EXPECT_EQ(pwl_native_driver()->get_focus(), FrameRun::frame()->native);

    // The frame's hook hands a tool window's close to the caption: a
    // disabled close box keeps the window, an enabled one asks it to close.
    WinEnableCloseBox(info, 0);
    pwl_queue_post(info->native, kCapMsgSysCommand, kSysCmdClose, 0, 0);
    FrameRun::pump();
    EXPECT_EQ(Closes(info), 0);
    WinEnableCloseBox(info, 1);
    pwl_queue_post(info->native, kCapMsgSysCommand, kSysCmdClose | 2, 0, 0);
    FrameRun::pump();
    EXPECT_EQ(Closes(info), 1);
}

TEST(SmallCaption, CalcSizeShrinksByCaptionAndFrame) {
    CaptionRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* info = FrameRun::window(kWinKindInfo);
    ASSERT_TRUE(info);
    int fx = CaptionFrameSize(info->native) > 1 ? CaptionPlatformMetrics().cxFrame : 1;
    int fy = CaptionFrameSize(info->native);
    CaptionCalcRect r{10, 20, 210, 170};
    intptr_t answer = 5;
    EXPECT_TRUE(
        SmallCaptionWndProc(info->native, kCapMsgNcCalcSize, 1, reinterpret_cast<intptr_t>(&r), &answer));
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(r.left, 10 + fx);
    EXPECT_EQ(r.right, 210 - fx);
    EXPECT_EQ(r.top, 20 + fy + CaptionHeight());
    EXPECT_EQ(r.bottom, 170 - fy);
}

}  // namespace
