#pragma once
// A virtual desktop for acceptance tests: Xvfb on a free display, a window
// manager (openbox) on it, programs started under it with private settings,
// windows found by title or class, input through XTest (mouse, wheel, keys,
// text) and screenshots checked in pixels. Everything started here is
// stopped by the destructor, also when a test fails.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/progrun.h"

struct _XDisplay;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
    // Whether every channel lies within `tolerance` of o's.
    bool Near(const Rgb& o, int tolerance) const;
    std::string Hex() const;  // "#rrggbb"
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    int CenterX() const { return x + w / 2; }
    int CenterY() const { return y + h / 2; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    Rect Intersect(const Rect& o) const;
    std::string Describe() const;  // "x,y wxh"
};

// An RGB picture, 3 bytes a pixel, rows top to bottom.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Where it was taken from, in root coordinates.
    int originX = 0, originY = 0;

    bool Empty() const { return width <= 0 || height <= 0; }
    Rect Bounds() const { return Rect{0, 0, width, height}; }
    Rgb At(int x, int y) const;
    void Set(int x, int y, Rgb c);
    // The part inside `r` (in the image's own coordinates).
    Image Crop(const Rect& r) const;
    bool SavePng(const std::string& path) const;
    // Reads an 8-bit RGB or RGBA PNG without interlace (what the program writes); false otherwise.
    bool LoadPng(const std::string& path);
};

// Pixels in `area` (the whole image when empty) within `tolerance` of `colour`.
long CountColour(const Image& image, Rgb colour, const Rect& area = {}, int tolerance = 0);
// Pixels in `area` that differ by more than `tolerance` in some channel
// between two pictures of the same size (-1 when their sizes differ).
long CountDiffering(const Image& a, const Image& b, const Rect& area = {}, int tolerance = 0);
// The most frequent colour in `area`; its share of the area (0..1) in `share`.
Rgb DominantColour(const Image& image, const Rect& area = {}, double* share = nullptr);
// The number of different colours in `area`.
long DistinctColours(const Image& image, const Rect& area = {});
// The smallest rectangle that holds every pixel not of the ground colour
// (a map's picture on its white ground); empty when there is none.
Rect InkBounds(const Image& image, Rgb ground = Rgb{255, 255, 255});
// The rows of `area` (relative to the area's top) in which some pixel is not
// the area's dominant colour: a quick way to find painted bands.
std::vector<int> RowsWithContent(const Image& image, const Rect& area = {}, int tolerance = 8);
// Saves `image` as <ORV_SHOT_DIR>/<name>.png when ORV_SHOT_DIR is set (a look
// by hand, or the CI log of a failure); otherwise does nothing. The path or "".
std::string KeepShot(const Image& image, const std::string& name);

// What the desktop knows of a top-level window.
struct WindowInfo {
    unsigned long id = 0;
    std::string title;      // _NET_WM_NAME, else WM_NAME
    std::string instance;   // WM_CLASS, first part
    std::string className;  // WM_CLASS, second part
    long pid = 0;           // _NET_WM_PID (0 when not given)
    Rect area;              // the client area in root coordinates
    Rect frame;             // with the window manager's decoration (_NET_FRAME_EXTENTS)
    bool viewable = false;
    bool overrideRedirect = false;  // popups and menus the manager does not frame
    unsigned long parent = 0;       // the window it lies in (a manager's frame, or the root)
};

// Modifier keys for Key().
enum KeyMod : unsigned { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4, kModSuper = 8 };

// Whether Xvfb (and the window manager, when asked for) are installed; `why` says what is missing.
bool DeskToolsPresent(std::string* why, bool windowManager = true);

class DeskProgram;

class XDesk {
  public:
    struct Options {
        int width = 1600, height = 1200, depth = 24;
        bool windowManager = true;  // openbox with a private configuration
    };
    XDesk();
    explicit XDesk(const Options& options);
    ~XDesk();
    XDesk(const XDesk&) = delete;
    XDesk& operator=(const XDesk&) = delete;

    // Starts Xvfb and the window manager and connects. False with `why`.
    bool Start(std::string* why);
    void Stop();
    bool Ready() const { return x_ != nullptr; }
    // The desktop's private folder: xvfb.log and wm.log are kept there.
    const std::string& Folder() const { return folder_; }
    // ":N", for RunOptions::display.
    const std::string& Display() const { return display_; }
    _XDisplay* X() const { return x_; }
    Rect Screen() const { return Rect{0, 0, options_.width, options_.height}; }
    // The processes of the server and the manager (-1 when not running).
    long ServerPid() const { return xvfb_.Started() && !xvfb_.Ended() ? xvfb_.Pid() : -1; }
    long ManagerPid() const { return wm_.Started() && !wm_.Ended() ? wm_.Pid() : -1; }

    // Starts `orvanepro args...` under this desktop (options.display is set here).
    bool Launch(DeskProgram* program, const std::vector<std::string>& args, RunOptions options,
                std::string* why);

    // ---- windows ----
    // The managed top-level windows (_NET_CLIENT_LIST; without a manager the
    // mapped children of the root), plus the viewable override-redirect ones
    // (popup menus) when `withPopups`.
    std::vector<WindowInfo> Windows(bool withPopups = false);
    // Viewable override-redirect windows on the screen (menus, tool tips),
    // top-most last.
    std::vector<WindowInfo> Popups();
    // The first viewable top-level window whose title contains `title`
    // (and, when pid > 0, that belongs to it); id 0 when none.
    WindowInfo FindWindow(const std::string& title, long pid = 0);
    WindowInfo FindWindowByClass(const std::string& instanceOrClass, long pid = 0);
    // Waits (scaled) for a window that `match` accepts; id 0 when none came.
    WindowInfo WaitForWindow(const std::function<bool(const WindowInfo&)>& match, int timeoutMs = 15000);
    WindowInfo WaitForTitle(const std::string& title, long pid = 0, int timeoutMs = 15000);
    // Waits until no window that `match` accepts is viewable.
    bool WaitForNoWindow(const std::function<bool(const WindowInfo&)>& match, int timeoutMs = 10000);
    // The window as it stands now (its area moves as the manager places it).
    WindowInfo Info(unsigned long id);
    // The windows inside a window, depth first (those of other programs
    // embedded in it too), each as Info gives it.
    std::vector<WindowInfo> Descendants(unsigned long id);
    // A 32-bit property of a window (CARDINAL and the like); empty when absent.
    std::vector<unsigned long> Property32(unsigned long id, const std::string& name);
    // The names of the atoms an ATOM property holds ("_NET_WM_WINDOW_TYPE":
    // "_NET_WM_WINDOW_TYPE_NORMAL" ...); empty when absent.
    std::vector<std::string> AtomNames(unsigned long id, const std::string& name);
    // The window that has the input focus (0 when none).
    unsigned long FocusWindow();
    // Asks the window to close as the manager's close button does (WM_DELETE_WINDOW).
    void CloseWindow(unsigned long id);
    // Raises and focuses the window through the manager (_NET_ACTIVE_WINDOW).
    void Activate(unsigned long id);
    // Maximises the window (or restores it) as the manager's maximise button does (_NET_WM_STATE).
    void Maximize(unsigned long id, bool on = true);

    // ---- input (XTest), in root coordinates ----
    void MouseMove(int x, int y);
    void ButtonDown(int button = 1);
    void ButtonUp(int button = 1);
    void Click(int x, int y, int button = 1);
    void DoubleClick(int x, int y, int button = 1);
    // Positive clicks turn the wheel up (button 4), negative down (button 5).
    void Wheel(int x, int y, int clicks);
    // Presses at `from`, moves in `steps` and releases at `to`.
    void Drag(int fromX, int fromY, int toX, int toY, int button = 1, int steps = 8);
    // One key by its X name ("Escape", "Return", "F1", "a", "Down") with
    // modifiers, or a chord written "ctrl+shift+s", "alt+F4".
    bool Key(const std::string& key, unsigned mods = kModNone);
    bool KeyDown(const std::string& key);
    bool KeyUp(const std::string& key);
    // Types `text` (UTF-8) key by key, shifting where the letter needs it.
    bool Type(const std::string& text);
    // Waits until the server has handled every request sent so far.
    void Sync();
    // A fingerprint of the pointer's picture as the server shows it now (its
    // size, hot spot and pixels); 0 when the server cannot tell.
    unsigned long PointerPicture();

    // ---- pictures ----
    // The screen, or a part of it in root coordinates (clipped to the screen).
    Image Shot(const Rect& area = {});
    // What is seen of a window's client area (other windows over it included).
    Image ShotWindow(unsigned long id);
    // The pointer's picture as the server shows it now (see-through pixels
    // black), with its hot spot; empty without the XFixes extension.
    Image CursorShot(int* hotX = nullptr, int* hotY = nullptr);
    // Waits until two pictures of `area` taken `quietMs` (scaled) apart are
    // equal (the program has finished painting); the last picture. Wait for
    // what the test expects to see first (WaitForPicture): a program that has
    // not begun to paint holds still too.
    Image WaitForStill(const Rect& area, int quietMs = 150, int timeoutMs = 10000);
    // Waits until the picture of `area` holds for `test`; the last picture.
    Image WaitForPicture(const Rect& area, const std::function<bool(const Image&)>& test,
                         int timeoutMs = 10000, bool* held = nullptr);

  private:
    friend class DeskProgram;
    void Forget(DeskProgram* program);
    bool ManagerServes();
    std::vector<unsigned long> ClientList();
    int KeycodeFor(unsigned long keysym, bool* shift);
    bool KeyEvent(unsigned long keysym, bool press);
    void Fake(const std::function<void()>& send);

    Options options_;
    std::string folder_;
    std::string display_;
    ChildProcess xvfb_;
    ChildProcess wm_;
    _XDisplay* x_ = nullptr;
    // Keys lent to symbols the keyboard lacks, oldest first; a lent key keeps
    // its symbol so that typing it again needs no new mapping.
    std::vector<int> lentKeycodes_;
    std::vector<DeskProgram*> programs_;
};

// A program on the virtual desktop. The destructor closes its windows, then
// kills it when it does not end.
class DeskProgram {
  public:
    DeskProgram() = default;
    ~DeskProgram();
    DeskProgram(const DeskProgram&) = delete;
    DeskProgram& operator=(const DeskProgram&) = delete;

    RunningProgram& Program() { return program_; }
    long Pid() const { return static_cast<long>(program_.Pid()); }
    bool Running() { return program_.Running(); }
    std::string Out() const { return program_.Out(); }
    std::string Err() const { return program_.Err(); }
    long CpuTimeMs() const { return program_.Pid() > 0 ? ProcessCpuTimeMs(program_.Pid()) : -1; }

    // Waits for its first viewable top-level window (any title).
    WindowInfo WaitForWindow(int timeoutMs = 15000);
    WindowInfo WaitForTitle(const std::string& title, int timeoutMs = 15000);
    // Its top-level windows now.
    std::vector<WindowInfo> Windows();

    // Closes its windows as a user would (WM_DELETE_WINDOW), waits (scaled)
    // for it to end, kills it otherwise (timedOut is then set); what it did.
    RunResult Close(int timeoutMs = 10000);
    // Waits for it to end by itself, killing it after the time.
    RunResult Finish(int timeoutMs = 10000);

  private:
    friend class XDesk;
    XDesk* desk_ = nullptr;
    RunningProgram program_;
    bool finished_ = false;
};

// Skips the test when Xvfb or the window manager is missing; on CI
// (CI=true) that is a failure instead.
#define ORV_REQUIRE_DESK_TOOLS()                           \
    do {                                                   \
        std::string orvMissing_;                           \
        if (!DeskToolsPresent(&orvMissing_)) {             \
            if (OrvToolsRequired()) FAIL() << orvMissing_; \
            GTEST_SKIP() << orvMissing_;                   \
        }                                                  \
    } while (0)
