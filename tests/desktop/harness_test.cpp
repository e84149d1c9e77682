// The harness on its own: a plain X window of the test's own on the virtual
// desktop receives what XDesk sends (clicks, drags, the wheel, keys, text),
// and its pictures are read back in pixels. What the program tests rely on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tests/support/xdesk.h"
// After the tests' own headers: Xlib defines short macro names.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window of the test's own: a solid colour, every input event selected.
class Probe {
  public:
    // Builds the window on the desk's own X connection, so the desk must outlive the probe. With
    // popup set, override_redirect keeps the window manager out: it neither frames the window nor
    // manages it.
    Probe(XDesk& desk, const Rect& r, unsigned long pixel, bool popup = false) : desk_(desk), x_(desk.X()) {
        XSetWindowAttributes a{};
        a.background_pixel = pixel;
        a.override_redirect = popup ? True : False;
        a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                       PointerMotionMask | StructureNotifyMask | ExposureMask;
        id_ = XCreateWindow(x_, DefaultRootWindow(x_), r.x, r.y, static_cast<unsigned>(r.w),
                            static_cast<unsigned>(r.h), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
        XStoreName(x_, id_, "harness probe");
        XClassHint hint{const_cast<char*>("probe"), const_cast<char*>("HarnessProbe")};
        XSetClassHint(x_, id_, &hint);
        // Announcing this protocol makes a polite close arrive as a ClientMessage, which Drain
        // turns into closeAsked. Without it a manager may cut the client's connection, and that
        // connection is shared with the desk.
        Atom del = XInternAtom(x_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(x_, id_, &del, 1);
        // Where the test asked for it, not where the manager would like it.
        XSizeHints size{};
        size.flags = USPosition | USSize;
        size.x = r.x;
        size.y = r.y;
        size.width = r.w;
        size.height = r.h;
        XSetWMNormalHints(x_, id_, &size);
        XMapRaised(x_, id_);
        XSync(x_, False);
    }
    ~Probe() {
        XDestroyWindow(x_, id_);
        XSync(x_, False);
    }
    Window Id() const { return id_; }
    // Waits until the probe is on screen and has the focus.
    bool Ready() {
        bool shown = WaitUntil([&] { return desk_.Info(id_).viewable; }, 5000);
        if (!shown) {
            return false;
        }
        // X answers with a BadMatch error when the focus goes to a window that is not viewable,
        // hence the wait above.
        XSetInputFocus(x_, id_, RevertToParent, CurrentTime);
        XSync(x_, False);
        Drain();
        return true;
    }
    // Takes every event that has come, keeping those of interest.
    void Drain() {
        // The round trip brings in the events the server has already produced. Input still on its
        // way needs another call, which is why the tests call Drain inside WaitUntil.
        XSync(x_, False);
        while (XPending(x_)) {
            XEvent e;
            XNextEvent(x_, &e);
            // The queue belongs to the connection, not to this window: events for other windows
            // are taken off it here and dropped, so draining one probe also consumes what was
            // meant for a second one.
            if (e.xany.window != id_) continue;
            if (e.type == KeyPress) {
                // The letter as the keyboard maps it now (the harness may lend a key).
                int level = (e.xkey.state & ShiftMask) ? 1 : 0;
                KeySym s = XkbKeycodeToKeysym(x_, static_cast<KeyCode>(e.xkey.keycode), 0, level);
                keys.push_back(s);
                // Pushed together with the key, so states[i] belongs to keys[i] as long as both
                // are cleared together. X reports the modifiers held just before the event: the
                // press of Shift itself does not yet show ShiftMask.
                states.push_back(e.xkey.state);
            } else if (e.type == ButtonPress || e.type == ButtonRelease) {
                // The sign tells press from release: a right click gives 3, then -3. The position
                // goes into where at the same index, relative to the window's corner.
                buttons.push_back((e.type == ButtonPress ? 1 : -1) * static_cast<int>(e.xbutton.button));
                where.push_back({e.xbutton.x, e.xbutton.y});
            } else if (e.type == MotionNotify) {
                moves.push_back({e.xmotion.x, e.xmotion.y});
            } else if (e.type == ClientMessage) {
                closeAsked = true;
            }
        }
    }
    std::string Text() const {
        std::string out;
        for (KeySym s : keys) {
            // Keysyms in this range equal their ASCII codes. Modifier keys and letters beyond
            // ASCII fall outside it and leave no trace in the text, so those are checked through
            // keys.
            if (s >= 0x20 && s < 0x7f) out += static_cast<char>(s);
            if (s == XK_Return) out += '\n';
        }
        return out;
    }
    std::vector<KeySym> keys;
    std::vector<unsigned> states;
    std::vector<int> buttons;
    std::vector<std::pair<int, int>> where;
    std::vector<std::pair<int, int>> moves;
    bool closeAsked = false;

  private:
    XDesk& desk_;
    Display* x_;
    Window id_ = 0;
};

// Composes the pixel value from the default visual's channel masks. It expects channels eight bits
// wide, since values are masked and not scaled. With masks 0xff0000, 0xff00 and 0xff, teal (0,
// 128, 128) becomes 0x008080.
unsigned long Pixel(Display* x, Rgb c) {
    Visual* v = DefaultVisual(x, DefaultScreen(x));
    auto place = [](unsigned long mask, std::uint8_t value) {
        int shift = 0;
        // Moves the mask down to bit 0 and counts the steps: 0xff00 ends as 0xff with shift 8. The
        // test for a zero mask keeps the loop from running forever.
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return (static_cast<unsigned long>(value) & mask) << shift;
    };
    return place(v->red_mask, c.r) | place(v->green_mask, c.g) | place(v->blue_mask, c.b);
}

class DeskHarness : public ::testing::Test {
  protected:
    void SetUp() override {
        ORV_REQUIRE_DESK_TOOLS();
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
    }
    // Lives in the fixture, so the probes, being locals of a test body, are destroyed while the
    // connection is still open.
    XDesk desk;
};

const Rgb kTeal{0, 128, 128};

TEST_F(DeskHarness, PicturesShowWhatIsOnTheScreen) {
    Rect r{300, 200, 120, 80};
    Probe probe(desk, r, Pixel(desk.X(), kTeal));
    ASSERT_TRUE(probe.Ready());
    WindowInfo w = desk.Info(probe.Id());
    bool held = false;
    // A viewable window may not be painted yet, so this waits until the teal pixels number 120 *
    // 80 = 9600, the whole client area.
    Image shot = desk.WaitForPicture(
        w.area, [&](const Image& i) { return CountColour(i, kTeal) == static_cast<long>(r.w) * r.h; }, 5000,
        &held);
    EXPECT_TRUE(held) << "teal pixels: " << CountColour(shot, kTeal);
    double share = 0;
    EXPECT_EQ(DominantColour(shot, {}, &share), kTeal);
    EXPECT_DOUBLE_EQ(share, 1.0);
    EXPECT_EQ(DistinctColours(shot), 1);
    EXPECT_TRUE(RowsWithContent(shot).empty());

    // The whole screen holds the probe among the desktop's own colours.
    Image screen = desk.Shot();
    EXPECT_EQ(screen.width, desk.Screen().w);
    EXPECT_EQ(CountColour(screen, kTeal, w.area), static_cast<long>(r.w) * r.h);
    Image part = screen.Crop(w.area);
    EXPECT_EQ(CountDiffering(part, shot), 0);
    EXPECT_EQ(part.originX, w.area.x);
    // The two pictures differ in size, for which -1 is expected instead of a count.
    EXPECT_EQ(CountDiffering(part, screen), -1);

    // The picture written as PNG holds the same pixels.
    std::string path = NewRunFolder("png") + "/probe.png";
    ASSERT_TRUE(shot.SavePng(path));
    std::string png = ReadTextFile(path);
    ASSERT_EQ(png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)), 0);
    std::size_t idat = png.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // In a PNG chunk the four bytes before the type hold the data length, highest byte first, and
    // the data follows the type. The first IDAT must hold the entire compressed stream for the
    // call below to succeed.
    auto len = static_cast<std::uint32_t>(
        static_cast<unsigned char>(png[idat - 4]) << 24 | static_cast<unsigned char>(png[idat - 3]) << 16 |
        static_cast<unsigned char>(png[idat - 2]) << 8 | static_cast<unsigned char>(png[idat - 1]));
    // Each row is one filter byte and three bytes per pixel: 80 * (120 * 3 + 1) = 28880 bytes.
    // uncompress takes size as the room available and returns the length written.
    std::vector<unsigned char> raw(static_cast<std::size_t>(r.h) * (r.w * 3 + 1));
    uLongf size = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(png.data() + idat + 4), len),
              Z_OK);
    ASSERT_EQ(size, raw.size());
    EXPECT_EQ(raw[0], 0);  // no filter
    EXPECT_EQ(raw[1], kTeal.r);
    EXPECT_EQ(raw[2], kTeal.g);
    EXPECT_EQ(raw[3], kTeal.b);
}

TEST_F(DeskHarness, FindsWindowsByTitleClassAndKind) {
    Probe probe(desk, Rect{200, 150, 100, 60}, Pixel(desk.X(), kTeal));
    ASSERT_TRUE(probe.Ready());
    WindowInfo byTitle = desk.WaitForTitle("harness probe");
    EXPECT_EQ(byTitle.id, probe.Id());
    EXPECT_EQ(desk.FindWindowByClass("HarnessProbe").id, probe.Id());
    EXPECT_EQ(desk.FindWindowByClass("probe").id, probe.Id());
    // An id of 0 stands for no window found.
    EXPECT_EQ(desk.FindWindow("no such title").id, 0u);
    EXPECT_EQ(byTitle.area.w, 100);
    EXPECT_EQ(byTitle.area.h, 60);
    // The manager frames it: the frame holds the client area.
    EXPECT_GT(byTitle.frame.h, byTitle.area.h);
    EXPECT_EQ(byTitle.frame.Intersect(byTitle.area).w, byTitle.area.w);

    Probe menu(desk, Rect{500, 400, 80, 120}, Pixel(desk.X(), Rgb{200, 0, 0}), true);
    ASSERT_TRUE(WaitUntil([&] { return desk.Info(menu.Id()).viewable; }, 5000));
    std::vector<WindowInfo> popups = desk.Popups();
    bool seen = false;
    for (const WindowInfo& p : popups) seen = seen || p.id == menu.Id();
    EXPECT_TRUE(seen);
    for (const WindowInfo& w : desk.Windows()) EXPECT_NE(w.id, menu.Id()) << "a popup is no managed window";

    // The probe merely notes the request and stays open; its destructor removes the window later.
    desk.CloseWindow(probe.Id());
    EXPECT_TRUE(WaitUntil(
        [&] {
            probe.Drain();
            return probe.closeAsked;
        },
        5000));
}

TEST_F(DeskHarness, MouseClicksDragsAndTheWheelArrive) {
    Probe probe(desk, Rect{100, 100, 300, 200}, Pixel(desk.X(), kTeal));
    ASSERT_TRUE(probe.Ready());
    WindowInfo w = desk.Info(probe.Id());
    desk.Click(w.area.x + 10, w.area.y + 20);
    desk.Click(w.area.x + 30, w.area.y + 40, 3);
    desk.Wheel(w.area.x + 50, w.area.y + 50, 2);
    desk.Wheel(w.area.x + 50, w.area.y + 50, -1);
    ASSERT_TRUE(WaitUntil(
        [&] {
            probe.Drain();
            return probe.buttons.size() >= 10;
        },
        5000));
    // The left click gives 1, -1 and the right click 3, -3. Wheel steps arrive as button clicks: 2
    // becomes two clicks of button 4, and -1 one click of button 5, ten entries in total.
    EXPECT_EQ(probe.buttons, (std::vector<int>{1, -1, 3, -3, 4, -4, 4, -4, 5, -5}));
    EXPECT_EQ(probe.where[0], (std::pair<int, int>{10, 20}));
    EXPECT_EQ(probe.where[3], (std::pair<int, int>{30, 40}));

    // buttons and where share their indexes, so they are cleared together before the drag.
    probe.buttons.clear();
    probe.where.clear();
    probe.moves.clear();
    desk.Drag(w.area.x + 20, w.area.y + 20, w.area.x + 220, w.area.y + 120, 1, 4);
    ASSERT_TRUE(WaitUntil(
        [&] {
            probe.Drain();
            return probe.buttons.size() >= 2;
        },
        5000));
    EXPECT_EQ(probe.buttons, (std::vector<int>{1, -1}));
    EXPECT_EQ(probe.where[0], (std::pair<int, int>{20, 20}));
    EXPECT_EQ(probe.where[1], (std::pair<int, int>{220, 120}));
    // A lower bound, because the number of motion events on the way is not fixed.
    EXPECT_GE(probe.moves.size(), 3u);
}

TEST_F(DeskHarness, KeysAndTextArrive) {
    Probe probe(desk, Rect{100, 100, 200, 100}, Pixel(desk.X(), kTeal));
    ASSERT_TRUE(probe.Ready());
    ASSERT_TRUE(desk.Type("Hello, World! 1+2=3 ~_\"\n"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            probe.Drain();
            // The typed string has 24 characters, the final newline included, which comes back
            // from the Return key. Shift presses are in keys but do not count here.
            return probe.Text().size() >= 24;
        },
        5000))
        << probe.Text();
    EXPECT_EQ(probe.Text(), "Hello, World! 1+2=3 ~_\"\n");

    // A letter the keyboard lacks comes through a lent key.
    probe.keys.clear();
    ASSERT_TRUE(desk.Type("\xc3\xa4"));  // a with diaeresis
    ASSERT_TRUE(WaitUntil(
        [&] {
            probe.Drain();
            return !probe.keys.empty();
        },
        5000));
    // Looks at the last key, so a modifier pressed before the letter would not matter.
    EXPECT_EQ(probe.keys.back(), static_cast<KeySym>(XK_adiaeresis));

    probe.keys.clear();
    probe.states.clear();
    ASSERT_TRUE(desk.Key("ctrl+shift+s"));
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.Key("F4", kModAlt));
    EXPECT_FALSE(desk.Key("NoSuchKeyName"));
    EXPECT_FALSE(desk.Key("hyper+a"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            probe.Drain();
            return probe.keys.size() >= 6;
        },
        5000));
    // Presses alone are recorded: three for the chord, one for Escape, two for Alt and F4. The s
    // appears as XK_S because Shift is down when it is pressed.
    std::vector<KeySym> want = {XK_Control_L, XK_Shift_L, XK_S, XK_Escape, XK_Alt_L, XK_F4};
    ASSERT_EQ(probe.keys.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(probe.keys[i], want[i]) << i;
    EXPECT_EQ(probe.states[2] & (ControlMask | ShiftMask), static_cast<unsigned>(ControlMask | ShiftMask));
    // Escape must arrive with no modifier left over from the chord before it.
    EXPECT_EQ(probe.states[3] & (ControlMask | ShiftMask | Mod1Mask), 0u);
    EXPECT_EQ(probe.states[5] & Mod1Mask, static_cast<unsigned>(Mod1Mask));
}

// Gone, or a zombie that only waits for whoever reaps orphans.
bool Gone(long pid) {
    // kill treats 0 and negative numbers as process groups or broadcasts, and a failed parse gives
    // 0, so such values count as not gone.
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and just checks for existence. An error other than ESRCH, such as
    // a lack of permission, still means that the process is there.
    if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    std::string stat = ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    // The name in parentheses may itself hold spaces or parentheses, so the last one is sought. In
    // "812 (Xvfb) Z 1" it is at index 9 and the state letter at 11.
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

// Stopping ends the server and the manager; a test process that dies takes them along.
TEST(DeskLifetime, NothingOutlivesTheDesktopOrTheTest) {
    ORV_REQUIRE_DESK_TOOLS();
    long server = -1, manager = -1;
    {
        XDesk desk;
        std::string why;
        ASSERT_TRUE(desk.Start(&why)) << why;
        server = desk.ServerPid();
        manager = desk.ManagerPid();
        ASSERT_GT(server, 0);
        ASSERT_GT(manager, 0);
    }
    // Checked without waiting: both processes must have ended by the time the desk's destructor
    // returns.
    EXPECT_TRUE(Gone(server));
    EXPECT_TRUE(Gone(manager));

    // The child's memory is separate after fork, so it reports the two process ids as one line
    // through this pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        XDesk desk;
        std::string why;
        std::string said = desk.Start(&why)
                               ? std::to_string(desk.ServerPid()) + " " + std::to_string(desk.ManagerPid())
                               : std::string();
        // After a failed start the line is empty, which the parent recognises by said being empty.
        said += "\n";
        ssize_t n = write(fds[1], said.data(), said.size());
        (void)n;
        pause();  // killed below, as a crashed or hung test would be
        _exit(0);
    }
    // With the parent's copy of the write end closed, read reports the end of the pipe if the
    // child dies early, instead of blocking.
    close(fds[1]);
    std::string said;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') said += c;
    close(fds[0]);
    ASSERT_FALSE(said.empty()) << "the desktop did not start in the child";
    // SIGKILL cannot be caught, so no destructor in the child runs and the desktop has to end
    // without its help.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    long childServer = std::atol(said.c_str());
    // atol skips the leading space: "812 815" gives 812 above and 815 here.
    long childManager = std::atol(said.c_str() + said.find(' '));
    // Polled, unlike the first half, because the two processes end on their own some time after
    // the child's death.
    EXPECT_TRUE(WaitUntil([&] { return Gone(childServer) && Gone(childManager); }, 5000))
        << "Xvfb " << childServer << " or openbox " << childManager << " outlived the test process";
}

}  // namespace
