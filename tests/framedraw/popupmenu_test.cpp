// The popup-menu control: its items as combo-box messages, columns of a long
// menu, a choice reported to the parent, its label cut to fit and its look.
#include "frame/popupmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pwlwin/src/pwl_class.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "tests/support/drawwindow.h"

namespace {

// One message the control sent, kept with its raw parameters so that a test can check the packing
// of wp and lp.
struct Sent {
    PwlNwnd to;
    std::uint32_t msg;
    uintptr_t wp;
    intptr_t lp;
};
// The sender and tracker are plain functions without a context argument, so what they record and
// what they answer has to live in globals. The fixture resets the ones that steer a test.
std::vector<Sent> gSent;
PwlNobj gFace = nullptr;
int gChoose = -1;  // the position the tracker picks, -1 none
PwlNmenu gShown = nullptr;
int gShownX = 0, gShownY = 0;

// Records each message and answers only the colour request, with the brush in gFace. Colour
// requests therefore land in gSent too, and tests that paint or click must look at the message
// number.
intptr_t Capture(PwlNwnd to, std::uint32_t msg, uintptr_t wp, intptr_t lp) {
    gSent.push_back({to, msg, wp, lp});
    return msg == kPopupMsgCtlColorBtn ? reinterpret_cast<intptr_t>(gFace) : 0;
}

// Takes the place of the open menu: it notes where the menu would appear and returns at once. It
// turns the position in gChoose into that item's id, and returns 0, meaning no choice, for -1 or a
// position the menu lacks.
std::uint32_t Track(PwlNmenu menu, PwlNwnd, int x, int y) {
    gShown = menu;
    gShownX = x;
    gShownY = y;
    PwlNativeMenuItem item{};
    if (gChoose < 0 || !pwl_native_driver()->menu_item(menu, gChoose, &item)) return 0;
    return item.id;
}

// Calls the procedure directly, past the window layer. The text pointer travels as lp and also
// serves as the output buffer for CB_GETLBTEXT, which is why Text can pass its own array.
intptr_t Msg(PwlNwnd c, std::uint32_t msg, uintptr_t wp = 0, const char* text = nullptr) {
    return PopupMenuCtlWndProc(c, msg, wp, reinterpret_cast<intptr_t>(text));
}

// The driver's create_control does not run the popup's procedure, so the fixture sends PWLM_CREATE
// and the destroy message itself. The size 120 by 24 and the id 12 are the base of the pixel and
// message numbers in the tests.
struct PopupMenu : ::testing::Test {
    DrawTestWindow win{200, 100};
    PwlNwnd c = nullptr;
    void SetUp() override {
        ASSERT_TRUE(win.ok);
        gSent.clear();
        gFace = nullptr;
        gChoose = -1;
        gShown = nullptr;
        PopupMenuSetSender(&Capture);
        PopupMenuSetTracker(&Track);
        PwlNativeControl nc{"OrvanePopupMenu", "Colour", PWLN_CS_VISIBLE, 10, 20, 120, 24, win.w->native, 12};
        c = pwl_native_driver()->create_control(&nc);
        ASSERT_NE(nullptr, c);
        ASSERT_EQ(0, PopupMenuCtlWndProc(c, PWLM_CREATE, 0, 0));
    }
    void TearDown() override {
        // The control's record has to end while the window still exists, and the sender stays in
        // place until both are gone.
        PopupMenuCtlWndProc(c, kPopupMsgDestroy, 0, 0);
        pwl_native_driver()->destroy_window(c);
        PopupMenuSetSender(nullptr);
        PopupMenuSetTracker(nullptr);
        PopupMenuSetRowsPerColumn(0);
    }
    std::string Text(int at) {
        char buffer[kPopupItemTextMax] = {};
        // A negative answer marks a missing item, which keeps it apart from an item whose text is
        // empty.
        return Msg(c, CB_GETLBTEXT, static_cast<uintptr_t>(at), buffer) < 0 ? "<none>" : buffer;
    }
};

TEST_F(PopupMenu, ItemsAnswerAsAComboBox) {
    EXPECT_EQ(0, Msg(c, CB_GETCOUNT));
    EXPECT_EQ(-1, Msg(c, CB_GETCURSEL));
    EXPECT_EQ(0, Msg(c, CB_ADDSTRING, 0, "Red"));
    EXPECT_EQ(1, Msg(c, CB_ADDSTRING, 0, "Green"));
    EXPECT_EQ(2, Msg(c, CB_ADDSTRING, 0, "Blue"));
    // Inserting at 0 shifts the rest, giving Black, Red, Green, Blue. Index 2 is then Green, with
    // length 5.
    EXPECT_EQ(0, Msg(c, CB_INSERTSTRING, 0, "Black"));
    EXPECT_EQ(-1, Msg(c, CB_INSERTSTRING, 9, "Far"));  // past the end
    EXPECT_EQ(4, Msg(c, CB_GETCOUNT));
    EXPECT_EQ("Black", Text(0));
    EXPECT_EQ("Blue", Text(3));
    EXPECT_EQ("<none>", Text(4));
    EXPECT_EQ(5, Msg(c, CB_GETLBTEXTLEN, 2));
    // A deletion answers with the number of items left, 3 of 4, not with the index.
    EXPECT_EQ(3, Msg(c, CB_DELETESTRING, 0));
    EXPECT_EQ(-1, Msg(c, CB_DELETESTRING, 7));
    EXPECT_EQ("Red", Text(0));
    EXPECT_EQ(1, Msg(c, EM_GETSEL));
    EXPECT_EQ(0, Msg(c, kPopupMsgSetText, 0, "Other"));
    EXPECT_EQ(1, Msg(c, CB_RESETCONTENT));
    EXPECT_EQ(0, Msg(c, CB_GETCOUNT));
    // A long item text is cut to the copy limit, terminated.
    std::string longText(400, 'x');
    // The limit counts the terminator. Text reads into an array of exactly that size, so a longer
    // stored item would run past its end.
    EXPECT_EQ(0, Msg(c, CB_ADDSTRING, 0, longText.c_str()));
    EXPECT_LE(Msg(c, CB_GETLBTEXTLEN, 0), kPopupItemTextMax - 1);
    EXPECT_LE(Text(0).size(), static_cast<std::size_t>(kPopupItemTextMax - 1));
}

TEST_F(PopupMenu, TheItemAfterAFullColumnStartsTheNext) {
    PopupMenuSetRowsPerColumn(24);
    // With 24 rows to a column, 50 items make columns of 24, 24 and 2. The breaks belong to items
    // 24 and 48, counted from 0, and item 0 has none.
    for (int i = 0; i < 50; ++i) ASSERT_EQ(i, Msg(c, CB_ADDSTRING, 0, ("item " + std::to_string(i)).c_str()));
    Msg(c, PWLM_LBUTTONDOWN);
    ASSERT_NE(nullptr, gShown);
    for (int i = 0; i < 50; ++i) {
        PwlNativeMenuItem item{};
        ASSERT_TRUE(pwl_native_driver()->menu_item(gShown, i, &item));
        EXPECT_EQ(i == 24 || i == 48, (item.flags & PWLN_MF_MENUBARBREAK) != 0) << i;
    }
    // Nothing chosen: no selection, nothing reported.
    EXPECT_EQ(-1, Msg(c, CB_GETCURSEL));
    for (const Sent& s : gSent) EXPECT_NE(PWLM_COMMAND, s.msg);
}

TEST_F(PopupMenu, AChoiceBecomesTheSelectionAndGoesToTheParent) {
    Msg(c, CB_ADDSTRING, 0, "Red");
    Msg(c, CB_ADDSTRING, 0, "Green");
    Msg(c, CB_INSERTSTRING, 0, "Black");  // the others move down
    // Green was added second but stands at position 2 after the insertion. The expected selection
    // is its present position, not the order in which it was added.
    gChoose = 2;
    Msg(c, PWLM_LBUTTONDOWN);
    // The menu opens at the control's left edge, two pixels above its bottom.
    int x = 0, y = 0;
    pwl_native_driver()->client_origin(c, &x, &y);
    EXPECT_EQ(x, gShownX);
    EXPECT_EQ(y + 24 - 2, gShownY);
    EXPECT_EQ(2, Msg(c, CB_GETCURSEL));
    EXPECT_EQ("Green", Text(2));
    ASSERT_EQ(1u, gSent.size());
    EXPECT_EQ(win.w->native, gSent[0].to);
    EXPECT_EQ(PWLM_COMMAND, gSent[0].msg);
    // The low word holds the control's id, 12, and the high word the notification code; lp carries
    // the control's handle.
    EXPECT_EQ(12u | (CBN_SELCHANGE << 16), gSent[0].wp);
    EXPECT_EQ(reinterpret_cast<intptr_t>(c), gSent[0].lp);
    // The selection outlives a reset of the items.
    Msg(c, CB_RESETCONTENT);
    EXPECT_EQ(2, Msg(c, CB_GETCURSEL));
}

// Six pixels for each character make the widths easy to follow: "Colour" takes 36 and the three
// dots 18.
int SixEach(const char*, int length, void*) {
    return 6 * length;
}

// At 35 the full 36 no longer fits; the dots leave 17, enough for two letters. At 30 two letters
// fit exactly, at 29 only one. Below 18 even the dots do not fit and nothing is shown.
TEST(PopupMenuLabel, CutWithDotsToWhatFits) {
    struct Case {
        const char* title;
        int width;
        const char* shown;
    } cases[] = {
        {"Colour", 36, "Colour"},
        {"Colour", 35, "Co..."},
        {"Colour", 30, "Co..."},
        {"Colour", 29, "C..."},
        {"Colour", 18, "..."},
        {"Colour", 17, ""},
        {"", 0, ""},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.shown, PopupMenuFitLabel(k.title, k.width, &SixEach, nullptr)) << k.width;
    // At most 99 characters of a title are shown.
    EXPECT_EQ(99u, PopupMenuFitLabel(std::string(150, 'a').c_str(), 100000, &SixEach, nullptr).size());
}

TEST(PopupMenuRows, ScreenLessCaptionsOverTheRowHeight) {
    EXPECT_EQ(24, PopupMenuRowsFor(768, 24, 28, 0));  // (768 - 48) / 30
    // 10 less the two captions is negative, but a column always has at least one row.
    EXPECT_EQ(1, PopupMenuRowsFor(10, 24, 28, 0));
    // A row height of -2 plus the added 2 would make the divisor 0; the answer is again 1.
    EXPECT_EQ(1, PopupMenuRowsFor(768, 0, -2, 0));
}

TEST_F(PopupMenu, PaintsFrameShadowMarkAndLabel) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Green has the same value in either byte order, so the comparison does not depend on how the
    // driver orders red and blue.
    gFace = d->create_brush(PWLN_BS_SOLID, 0, 0x00FF00, nullptr);  // native green
    Msg(c, PWLM_PAINT);
    PwlNdc dc = d->window_dc(c);
    ASSERT_NE(nullptr, dc);
    auto px = [&](int x, int y) { return d->get_pixel(dc, x, y); };
    EXPECT_EQ(0, px(0, 0));          // the frame
    EXPECT_EQ(0, px(117, 21));       // its bottom right corner (right and bottom less 2)
    EXPECT_EQ(0x00FF00, px(60, 3));  // the face the parent chose
    EXPECT_EQ(0, px(119, 23));       // the shadow
    EXPECT_EQ(0, px(2, 23));
    EXPECT_NE(0, px(1, 23));  // the shadow starts two pixels in
    EXPECT_NE(0, px(119, 1));
    // The mark: a first row of 10 pixels from 18 left of the frame's right edge.
    EXPECT_EQ(0, px(100, 9));
    // The frame's right edge is at 118, so the mark's first row runs from 100 to 109. Each row
    // starts one pixel further in, which puts the start at 104 four rows down.
    EXPECT_EQ(0, px(109, 9));
    EXPECT_NE(0, px(110, 9));
    EXPECT_EQ(0, px(104, 13));
    EXPECT_NE(0, px(103, 13));
    // The label lies between 8 at the left and 26 at the right.
    int ink = 0;
    // The scan stays inside the frame and stops at 94, which is 120 less the 26 kept for the mark.
    // Black found there can only come from the label.
    for (int y = 2; y < 20; ++y)
        for (int x = 2; x < 94; ++x) {
            if (x < 8) {
                EXPECT_NE(0, px(x, y)) << x << "," << y;
            }
            ink += px(x, y) == 0;
        }
    EXPECT_GT(ink, 10);
    d->delete_dc(dc);
    d->delete_object(gFace);
    // TearDown still sends messages through Capture, which must not hand out the deleted brush.
    gFace = nullptr;
}

TEST_F(PopupMenu, ALongLabelEndsInDotsBeforeTheMark) {
    // The label is taken from the window title at creation, so the record is ended, the title
    // changed and the control created again on the same window.
    PopupMenuCtlWndProc(c, kPopupMsgDestroy, 0, 0);
    pwl_native_driver()->set_title(c, "A label far too long for this little control to show");
    ASSERT_EQ(0, PopupMenuCtlWndProc(c, PWLM_CREATE, 0, 0));
    // Had this text replaced the label, a single letter would remain and the check for ink beyond
    // 60 would fail.
    Msg(c, kPopupMsgSetText, 0, "x");  // ignored
    Msg(c, PWLM_PAINT);
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = d->window_dc(c);
    int rightmost = -1;
    // The columns go up to 97: beyond the label's limit of 94, so that an overrun is seen, but
    // short of the mark, which starts at 100.
    for (int y = 2; y < 20; ++y)
        for (int x = 3; x < 98; ++x)
            if (d->get_pixel(dc, x, y) == 0) rightmost = std::max(rightmost, x);
    d->delete_dc(dc);
    EXPECT_GT(rightmost, 60);        // the text runs on ...
    EXPECT_LT(rightmost, 120 - 26);  // ... but stops short of the mark's space
}

// Answering PWLM_CREATE with -1 refuses the window. As a second procedure it also serves to show
// that a class name cannot be taken over.
intptr_t RefuseCreation(PwlNwnd, std::uint32_t msg, uintptr_t, intptr_t) {
    return msg == PWLM_CREATE ? -1 : 0;
}

TEST(PopupMenuClass, AControlMadeByClassNameAnswersAsThePopupMenu) {
    DrawTestWindow win{200, 100};
    ASSERT_TRUE(win.ok);
    ASSERT_TRUE(PopupMenuClassRegister());
    // The name is the class's in any case; another procedure cannot take it.
    EXPECT_TRUE(pwl_class_register("orvanepopupmenu", &PopupMenuCtlWndProc));
    EXPECT_FALSE(pwl_class_register("OrvanePopupMenu", &RefuseCreation));
    gSent.clear();
    gChoose = 1;
    PopupMenuSetSender(&Capture);
    PopupMenuSetTracker(&Track);
    PwlNativeControl nc{"OrvanePopupMenu", "Colour", PWLN_CS_VISIBLE, 10, 20, 120, 24, win.w->native, 12};
    // Unlike in the fixture, no PWLM_CREATE is sent by hand here: creating by class name runs the
    // procedure.
    PwlNwnd c = pwl_class_create_control(&nc);
    ASSERT_NE(nullptr, c);
    // Messages reach the control through the layer's window procedure, the
    // way the native side delivers them.
    auto send = [&](std::uint32_t msg, uintptr_t wp = 0, const char* text = nullptr) {
        return pwl_win_proc(c, msg, wp, reinterpret_cast<intptr_t>(text));
    };
    EXPECT_EQ(-1, send(CB_GETCURSEL));  // its record was made at creation
    EXPECT_EQ(0, send(CB_ADDSTRING, 0, "Red"));
    EXPECT_EQ(1, send(CB_ADDSTRING, 0, "Green"));
    EXPECT_EQ(2, send(CB_GETCOUNT));
    EXPECT_EQ(0, send(kPopupMsgSetText, 0, "ignored"));
    send(PWLM_LBUTTONDOWN);
    EXPECT_NE(nullptr, gShown);
    EXPECT_EQ(1, send(CB_GETCURSEL));
    // The whole list is searched, since other messages may have been captured before the
    // notification.
    bool told = false;
    for (const Sent& s : gSent)
        told = told || (s.msg == PWLM_COMMAND && s.to == win.w->native &&
                        s.wp == ((std::uintptr_t{CBN_SELCHANGE} << 16) | 12u));
    EXPECT_TRUE(told);
    // A plain control of any other name is not routed there.
    PwlNativeControl other{"SomePlainChild", "x", PWLN_CS_VISIBLE, 0, 0, 20, 20, win.w->native, 13};
    PwlNwnd plain = pwl_class_create_control(&other);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(nullptr, pwl_class_window_proc(plain));
    // With no class procedure the message falls through and gets 0, the same number a popup menu
    // gives for its first item. The null procedure checked above is what tells the two apart.
    EXPECT_EQ(0, pwl_win_proc(plain, CB_ADDSTRING, 0, reinterpret_cast<intptr_t>("Red")));
    pwl_native_driver()->destroy_window(plain);
    // Destroying the window ends the control: its record and menu go with it.
    pwl_native_driver()->destroy_window(c);
    // The old handle now serves only as a key: the class lookup finds nothing, and the procedure
    // answers 0 for a control without a record.
    EXPECT_EQ(nullptr, pwl_class_window_proc(c));
    EXPECT_EQ(0, PopupMenuCtlWndProc(c, CB_GETCOUNT, 0, 0));
    PopupMenuSetSender(nullptr);
    PopupMenuSetTracker(nullptr);
    gChoose = -1;
}

TEST(PopupMenuClass, ACreationTheProcedureRefusesLeavesNoWindow) {
    DrawTestWindow win{100, 100};
    ASSERT_TRUE(win.ok);
    ASSERT_TRUE(pwl_class_register("OrvaneRefusing", &RefuseCreation));
    PwlNativeControl nc{"OrvaneRefusing", "", PWLN_CS_VISIBLE, 0, 0, 20, 20, win.w->native, 14};
    EXPECT_EQ(nullptr, pwl_class_create_control(&nc));
    PwlNwnd kids[4];
    // The null result alone would not show a window left behind, so the parent's children are
    // counted as well.
    EXPECT_EQ(0, pwl_native_driver()->children(win.w->native, kids, 4));
    EXPECT_TRUE(pwl_class_unregister("OrvaneRefusing"));
    EXPECT_EQ(nullptr, pwl_class_find("OrvaneRefusing"));
}

int gProbePaints = 0;
intptr_t PaintProbe(PwlNwnd, std::uint32_t msg, uintptr_t, intptr_t) {
    if (msg == PWLM_PAINT) ++gProbePaints;
    return 0;
}

TEST(PopupMenuClass, AClassControlIsPaintedByItsProcedure) {
    DrawTestWindow win{100, 100};
    ASSERT_TRUE(win.ok);
    ASSERT_TRUE(pwl_class_register("OrvanePaintProbe", &PaintProbe));
    PwlNativeControl nc{"OrvanePaintProbe", "", PWLN_CS_VISIBLE, 5, 5, 40, 20, win.w->native, 15};
    PwlNwnd c = pwl_class_create_control(&nc);
    ASSERT_NE(nullptr, c);
    // Cleared after the creation, so that a paint during it does not count.
    gProbePaints = 0;
    PwlNativeDriver* d = pwl_native_driver();
    d->invalidate(c);
    // Invalidating only asks for a paint; it arrives while input is processed. The loop ends at
    // the first paint and gives up after 20 rounds, so a missing paint fails the test instead of
    // hanging it.
    for (int i = 0; i < 20 && gProbePaints == 0; ++i) {
        d->process_input();
        d->wait_input(5);
    }
    EXPECT_GT(gProbePaints, 0);
    // The control goes before its class, so the procedure is still registered while the window is
    // destroyed.
    d->destroy_window(c);
    pwl_class_unregister("OrvanePaintProbe");
}

}  // namespace
