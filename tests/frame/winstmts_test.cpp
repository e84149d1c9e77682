// The window, status-bar and session statements over registered windows:
// every bad clause reports its message and leaves the window as it was; the
// main paths change what they name.
#include "frame/winstmts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "coordsys/sessioncs.h"
#include "core/apprec.h"
#include "core/basics.h"
#include "core/errors.h"
#include "draw/wingeom.h"
#include "frame/statusbar.h"
#include "frame/winprint.h"
#include "frame/wintoolstate.h"
#include "frame_support.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "kestrel_lib/random.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

Flag16 Stmt(const std::string& text) {
    return RunStatementText(text.c_str(), 0);
}

// Show and Hide are statements of sources older than version 200.
Flag16 OldStmt(const std::string& text) {
    // Set before each statement, so that no call depends on what an earlier one left pending.
    SetPendingSyntaxVersion(100);
    return Stmt(text);
}

// "%d" in the text becomes the window's id.
std::string WithId(const char* text, PwlWindow* w) {
    // Only the first "%d" is replaced, and a text without one passes unchanged. The window is read
    // only when there is one to replace, as its serial is the number statements use.
    std::string s = text;
    std::size_t at = s.find("%d");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(w->serial));
    return s;
}

// What a Set Window statement could alter, taken before and after a refused one. A setting is
// guarded only if it is a field here, is filled in Take and is compared in the operator; missing
// in one of the three, a change to it goes unnoticed.
struct Snapshot {
    std::string title;
    PwlRect client{};
    int16_t snapMode = 0, snapThreshold = 0, readOnly = 0, closeBox = 0;
    WinOptionBlock block2{}, block3{};
    double margin = 0;
    // The margin is compared exactly, which is right here because both values are read from the
    // same store with no arithmetic between them. The option blocks are compared over their eight
    // words.
    bool operator==(const Snapshot& o) const {
        return title == o.title && client.top == o.client.top && client.left == o.client.left &&
               client.bottom == o.client.bottom && client.right == o.client.right && snapMode == o.snapMode &&
               snapThreshold == o.snapThreshold && readOnly == o.readOnly && closeBox == o.closeBox &&
               std::equal(block2.w, block2.w + 8, o.block2.w) &&
               std::equal(block3.w, block3.w + 8, o.block3.w) && margin == o.margin;
    }
};

// A -9 stands for a missing window record or tool state. The message window has no snap settings,
// for instance, so both of its snapshots hold -9 there and still compare equal.
Snapshot Take(PwlWindow* w) {
    Snapshot s;
    WindowRec* r = WinGetRecord(w);
    s.title = r ? r->title : "";
    pwl_win_get_client_rect(w, &s.client);
    const MapLayoutToolState* tools = WinToolStateOf(w);
    s.snapMode = tools ? tools->snapMode : -9;
    s.snapThreshold = tools ? tools->snapThreshold : -9;
    s.readOnly = r ? r->readOnly : -9;
    s.closeBox = WinCloseBoxState(w);
    WinOptionBlockGet(w, 2, &s.block2);
    WinOptionBlockGet(w, 3, &s.block3);
    s.margin = WinOptionDoubleGet(w, 0);
    return s;
}

// Pixels per inch in one direction, or 96 when the attribute is not positive. The tests multiply
// inches by this, so their expected sizes follow the screen they run on.
int Dpi(int vertical) {
    auto d = static_cast<int>(pwl_attr_get(nullptr, vertical ? kPwlAttrDpiY : kPwlAttrDpiX));
    return d > 0 ? d : 96;
}

TEST(SetWindow, BadClausesReportAndChangeNothing) {
    // The map kind keeps the snap settings in its own record.
    MapLayoutToolState mapTools = kMapLayoutToolStateDefault;
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors q;
    PwlWindow* map = FrameRun::window(kWinKindMap, "Map");
    // Without this the map would have no snap settings to compare, and the threshold rows could
    // not show that a refused value was kept out.
    WinSetToolState(map, &mapTools);
    PwlWindow* message = FrameRun::window(kWinKindMessage, "Message");
    ASSERT_TRUE(map && message);
    struct Case {
        const char* text;
        PwlWindow* window;
        MessageId message;
    };
    const Case cases[] = {
        {"Set Window %d Table Nothing Rec 1", map, kMsgWindowCannotOpenClose},
        {"Set Window %d Snap Threshold 51", map, kMsgSettingOutOfRange},
        {"Set Window %d Snap Threshold -1", map, kMsgSettingOutOfRange},
        {"Set Window %d Title \"Changed\" Snap Threshold 60", map, kMsgSettingOutOfRange},
        {"Set Window %d Permanent", map, kMsgWindowCannotOpenClose},
        {"Set Window %d Show", map, kMsgWindowCannotOpenClose},
        {"Set Window %d ReadOnly", map, kMsgWindowCannotOpenClose},
        {"Set Window %d Snap Mode On", message, kMsgWindowCannotOpenClose},
        {"Set Window %d SysMenuClose Off", message, kMsgWindowCannotOpenClose},
        {"Set Window %d Printer Copies 3", message, kMsgWindowCannotOpenClose},
        {"Set Window %d Min", message, kMsgWindowNoSizeState},
        {"Set Window %d Width 0 Units \"in\"", map, kMsgValueNotBetween},
        {"Set Window %d Width 2 Height 1000 Units \"in\"", map, kMsgValueNotBetween},
        {"Set Window %d Position (1, 900) Units \"in\"", map, kMsgValueNotBetween},
        {"Set Window %d Width 2 Units \"sq mi\"", map, kMsgUnitNotPaper},
        {"Set Window %d Printer Copies 0", map, kMsgValueNotBetween},
        {"Set Window %d Printer Border On Dither Fancy", map, kMsgExpected},
        {"Set Window %d Printer Margins Left -1 Units \"in\"", map, kMsgValueNotBetween},
        {"Set Window %d Export Default Method Emf", map, kMsgSyntax},
        // Export followed by no export setting starts the Export statement,
        // which this test program does not link.
        {"Set Window %d Export Method Emf", map, kMsgNotAvailable},
        {"Set Window %d Autoscroll", map, kMsgExpected},
        {"Set Window %d Parent 123456789", map, kMsgNoSuchWindow},
        {"Set Window %d Title \"T\" Unheard", map, kMsgSyntax},
        {"Set Window 99999 Title \"T\"", map, kMsgNoSuchWindow},
    };
    // Some rows put a good clause before a bad one: with Title "Changed" and Snap Threshold 60 the
    // title must stay "Map". So no clause may take effect until the whole statement has been
    // accepted.
    for (const Case& c : cases) {
        Snapshot before = Take(c.window);
        // Emptied for each row, since a message left by the row before could otherwise satisfy the
        // check below.
        ErrClear();
        std::string text = WithId(c.text, c.window);
        EXPECT_FALSE(Stmt(text)) << text;
        EXPECT_TRUE(ErrIsQueued(c.message)) << text << " gave " << ErrFirstCode();
        // The row naming window 99999 is compared on the map, which shows that an unknown number
        // does not fall back to another window.
        EXPECT_TRUE(Take(c.window) == before) << text;
    }
    ErrClear();
}

TEST(SetWindow, SnapTitleCloseBoxAndAccess) {
    MapLayoutToolState mapTools = kMapLayoutToolStateDefault;
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap, "Map");
    WinSetToolState(map, &mapTools);
    PwlWindow* browser = FrameRun::window(kWinKindBrowser, "Browser");
    ASSERT_TRUE(
        Stmt(WithId("Set Window %d Snap Mode On Snap Threshold 50 Title \"Roads\" SysMenuClose Off", map)))
        << ErrFirstCode();
    EXPECT_TRUE(MapLayoutSnapMode(map));
    EXPECT_TRUE(MapLayoutHasSnapThreshold(map));
    // 50 is the highest threshold accepted; the table above has 51 refused.
    EXPECT_EQ(MapLayoutGetSnapThreshold(map), 50);
    EXPECT_STREQ(WinGetRecord(map)->title, "Roads");
    // This mark tells a title given by statement from one the registry made up; Title Default
    // below clears it again.
    EXPECT_EQ(WinGetRecord(map)->explicitTitle, 1);
    EXPECT_FALSE(WinCloseBoxState(map));
    // The default threshold is the preference again; the last value of a clause wins.
    ASSERT_TRUE(Stmt(
        WithId("Set Window %d Snap Threshold 7 Snap Threshold Default Snap Mode On Snap Mode Off", map)));
    // Clauses apply from left to right: 7 and then Default ends with no threshold of its own, and
    // On and then Off ends with the mode off.
    EXPECT_FALSE(MapLayoutHasSnapThreshold(map));
    EXPECT_FALSE(MapLayoutSnapMode(map));
    int16_t pref = 0;
    // The preference is read here instead of written as a number, so the test holds whatever value
    // is set.
    PrefsGet(&pref, 4, 20, 2);
    EXPECT_EQ(MapLayoutGetSnapThreshold(map), pref);
    ASSERT_TRUE(Stmt(WithId("Set Window %d ReadOnly", browser)));
    EXPECT_EQ(WinGetRecord(browser)->readOnly, 1);
    ASSERT_TRUE(Stmt(WithId("Set Window %d Default Access", browser)));
    EXPECT_EQ(WinGetRecord(browser)->readOnly, 0);
    ASSERT_TRUE(Stmt(WithId("Set Window %d Title Default", browser)));
    EXPECT_EQ(WinGetRecord(browser)->explicitTitle, 0);
}

// The outer rectangle in the parent's coordinates less the frame the window
// had before: the client size and place the statement asked for.
struct OuterSize {
    PwlWindow* w;
    PwlRect first{}, client{};
    // Has to be built before the statement that sizes the window, as both rectangles are kept as
    // the reference for later calls.
    explicit OuterSize(PwlWindow* window) : w(window) {
        pwl_win_get_outer_rect(w, &first);
        pwl_win_get_client_rect(w, &client);
    }
    // The change in outer width is added to the client width at the start. With an outer width of
    // 200 and a client width of 190 at first, an outer width of 298 now gives 298 - 200 + 190 =
    // 288, three inches at 96 per inch. This holds as long as the frame keeps its thickness.
    int width() const {
        PwlRect o{};
        pwl_win_get_outer_rect(w, &o);
        return (o.right - o.left) - (first.right - first.left) + (client.right - client.left);
    }
    // The same sum from top to bottom, where the caption cancels out along with the frame.
    int height() const {
        PwlRect o{};
        pwl_win_get_outer_rect(w, &o);
        return (o.bottom - o.top) - (first.bottom - first.top) + (client.bottom - client.top);
    }
};

TEST(SetWindow, SizePositionAndFont) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap, "Map");
    OuterSize outer(map);
    ASSERT_TRUE(Stmt(WithId("Set Window %d Width 3 Height 1 Units \"in\"", map))) << ErrFirstCode();
    EXPECT_EQ(outer.width(), 3 * Dpi(0));
    EXPECT_EQ(outer.height(), Dpi(1));
    // Centimetres convert to inches; the size stays.
    ASSERT_TRUE(Stmt(WithId("Set Window %d Position (2.54, 5.08) Units \"cm\"", map)));
    // A Position without Width or Height must leave the three inches set before as they were.
    EXPECT_EQ(outer.width(), 3 * Dpi(0));
    PwlRect o{};
    pwl_win_get_outer_rect(map, &o);
    // The window was made with its client corner at (10, 10); the position names
    // the outer corner, so the client corner lands a frame (and caption) further in.
    const FrameMetrics* m = FrameMetricsGet();
    // 2.54 cm is one inch. With 96 pixels to the inch and a frame of 4, the outer left edge starts
    // at 10 - 4 = 6 and ends at 96, a move of 90, which is 96 + 4 - 10.
    EXPECT_EQ(o.left - outer.first.left, Dpi(0) + m->cxFrame - 10);
    // The second number of the position is the vertical one: 5.08 cm make two inches, and the
    // caption lies between the outer and the client top as well.
    EXPECT_EQ(o.top - outer.first.top, 2 * Dpi(1) + m->cyFrame + m->cyCaption - 10);
    // Sizing and moving have already sent calls to the window. They are dropped so that only those
    // caused by the Font clause can satisfy the search, which accepts either of two kinds.
    KindLog::calls().clear();
    ASSERT_TRUE(Stmt(WithId("Set Window %d Font (\"Arial\", 1, 12, 255)", map)));
    bool sawFont = false;
    for (const KindCall& c : KindLog::of(map)) sawFont = sawFont || c.kind == 102 || c.kind == 18;
    EXPECT_TRUE(sawFont);
}

TEST(SetWindow, PrinterAndExportSettings) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(kWinKindMap, "Map");
    WinOptionBlock defaults2{}, defaults3{};
    // Both blocks are read before any statement runs, as the values that the two Default clauses
    // must bring back.
    WinOptionBlockGet(map, 2, &defaults2);
    WinOptionBlockGet(map, 3, &defaults3);
    ASSERT_TRUE(
        Stmt(WithId("Set Window %d Printer Border On Dither ErrorDiffusion Method EMF TrueColor On "
                    "Transparency Raster ROP Vector Internal Scale Patterns On "
                    "Margins Left 2.54 Right 5.08 Top 0 Bottom 1.27 Units \"cm\"",
                    map)))
        << ErrFirstCode();
    WinOptionBlock b{};
    WinOptionBlockGet(map, 2, &b);
    EXPECT_EQ(b.w[0], 1);  // true colour
    EXPECT_EQ(b.w[1], 2);  // error diffusion
    EXPECT_EQ(b.w[2], 2);  // through a metafile
    EXPECT_EQ(b.w[3], 1);  // border
    EXPECT_EQ(b.w[4], 0);
    EXPECT_EQ(b.w[5], 1);  // raster transparency by raster operations
    EXPECT_EQ(b.w[6], 1);  // vector transparency drawn by the program
    EXPECT_EQ(b.w[7], 1);  // scaled patterns
    // Margins are kept in inches in the order left, right, top, bottom: 2.54 cm is 1.0, 5.08 is
    // 2.0, 0 stays 0 and 1.27 is 0.5.
    EXPECT_DOUBLE_EQ(WinOptionDoubleGet(map, 0), 1.0);
    EXPECT_DOUBLE_EQ(WinOptionDoubleGet(map, 1), 2.0);
    EXPECT_DOUBLE_EQ(WinOptionDoubleGet(map, 2), 0.0);
    EXPECT_DOUBLE_EQ(WinOptionDoubleGet(map, 3), 0.5);
    EXPECT_TRUE(WinOptionsDirty(map));
    // Printer Default first drops the window's own settings, then applies the clauses after it.
    ASSERT_TRUE(Stmt(WithId("Set Window %d Printer Default Dither Halftone", map)));
    WinOptionBlockGet(map, 2, &b);
    // Word 1 is the dither: it was 2 and is now 1 for Halftone. The other seven must be back at
    // their defaults, which proves that Default acts before the clause that follows it and does
    // not wipe it.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.w[i], i == 1 ? 1 : defaults2.w[i]) << i;
    // The margins lie outside the block of words, so this checks apart that the left one fell from
    // 1.0 back to 0.
    EXPECT_DOUBLE_EQ(WinOptionDoubleGet(map, 0), 0.0);
    ASSERT_TRUE(Stmt(WithId(
        "Set Window %d Export Border Off TrueColor On Dither Halftone Transparency Vector Internal", map)));
    // Export settings have a block of their own, number 3, with the same word for the same setting
    // as the printer's block 2.
    WinOptionBlockGet(map, 3, &b);
    EXPECT_EQ(b.w[0], 1);  // true colour
    EXPECT_EQ(b.w[1], 1);
    EXPECT_EQ(b.w[3], 0);  // border, the word the drawing of the file reads
    EXPECT_EQ(b.w[6], 1);
    ASSERT_TRUE(Stmt(WithId("Set Window %d Export Default", map)));
    WinOptionBlockGet(map, 3, &b);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.w[i], defaults3.w[i]) << i;
}

TEST(SetWindow, SpecialWindowsWithoutWindows) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors q;
    // The statement window and the pickers have nothing to change; the help window takes its own clauses
    // only.
    EXPECT_TRUE(Stmt("Set Window Kestrel Width 3 Units \"in\""));
    EXPECT_FALSE(Stmt("Set Window Help Width 3"));
    EXPECT_TRUE(ErrIsQueued(kMsgWindowCannotOpenClose));
    ErrClear();
    // The tool windows have no place in a run without windows: nothing to
    // change, but their clauses are still checked, and a number that names no
    // window is no window.
    EXPECT_TRUE(Stmt("Set Window Info Front Position (1, 1) Units \"in\""));
    EXPECT_FALSE(Stmt("Set Window Info Title \"T\""));
    EXPECT_TRUE(ErrIsQueued(kMsgWindowCannotOpenClose));
    ErrClear();
    EXPECT_FALSE(Stmt("Set Window 99999 Front"));
    EXPECT_TRUE(ErrIsQueued(kMsgNoSuchWindow));
    ErrClear();
    ASSERT_TRUE(Stmt("Set Window Orvane Title \"Frame title\""));
    char title[100];
    pwl_win_get_title(FrameRun::frame(), title, sizeof title);
    EXPECT_STREQ(title, "Frame title");
}

TEST(ChromeStatements, StatusBarShowHideAndModes) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors q;
    ASSERT_TRUE(CreateStatusBar());
    ASSERT_TRUE(Stmt("StatusBar Show"));
    EXPECT_TRUE(StatusBarIsShown());
    ASSERT_TRUE(Stmt("StatusBar Hide"));
    EXPECT_FALSE(StatusBarIsShown());
    // Told apart from merely not being shown: a bar hidden by statement remembers it, and Show
    // below clears the mark.
    EXPECT_TRUE(StatusBarHiddenByStatement());
    // A message while hidden is kept; the bar stays hidden.
    ASSERT_TRUE(Stmt("StatusBar Message \"x\" EditLayerPopup On ViewDisplayPopup Off"));
    EXPECT_STREQ(StatusBarMessage(), "x");
    EXPECT_FALSE(StatusBarIsShown());
    EXPECT_FALSE(Stmt("StatusBar Message \"y\" EditLayerPopup"));
    EXPECT_TRUE(ErrIsQueued(kMsgExpected));
    // The message "y" came first and was well formed, but the popup clause lacks its On or Off.
    // The old "x" shows that nothing is applied before the whole statement has been read.
    EXPECT_STREQ(StatusBarMessage(), "x");
    ErrClear();
    ASSERT_TRUE(Stmt("StatusBar Show"));
    EXPECT_FALSE(StatusBarHiddenByStatement());
    // The bar was created by this test and not by the run, so the test takes it down itself.
    StatusBarDestroy();
}

TEST(ChromeStatements, ShowHideToolWindows) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors q;
    EXPECT_TRUE(OldStmt("Hide Info Palette"));  // no Info window: nothing to do
    EXPECT_TRUE(OldStmt("Show Pen Palette"));
    EXPECT_FALSE(OldStmt("Show Nonsense"));
    EXPECT_TRUE(ErrIsQueued(kMsgShowHideWord));
    ErrClear();
    // Handed over as the window's record, this number goes to 1 on Show and back to 0 on Hide,
    // which lets the test see both without a visible window.
    int16_t shown = 0;
    PwlWindow* info = FrameRun::window(kWinKindInfo, "Info", &shown);
    ASSERT_TRUE(info);
    OuterSize outer(info);
    // No Units clause is given, and the numbers are taken as inches: Width 3 is expected as three
    // times the horizontal pixels per inch.
    ASSERT_TRUE(OldStmt("Show Info Palette Position (1, 0.5) Width 3 Height 1")) << ErrFirstCode();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(outer.width(), 3 * Dpi(0));
    EXPECT_EQ(outer.height(), Dpi(1));
    ASSERT_TRUE(OldStmt("Hide Info"));
    EXPECT_EQ(shown, 0);
}

TEST(ChromeStatements, ApplicationWindowAndNextDocument) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors q;
    PwlWindow* map = FrameRun::window(kWinKindMap, "Map");
    ASSERT_TRUE(Stmt(WithId("Set Application Window %d", map)));
    // The owner is kept as a native handle in an attribute of no window, so it holds for the whole
    // library and stays until a statement changes it.
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrModalOwner),
              reinterpret_cast<PwlAttrValue>(pwl_win_native_of(map)));
    // Not a window: reported, and the embedding window stays.
    EXPECT_FALSE(Stmt("Set Application Window 77777"));
    EXPECT_TRUE(ErrIsQueued(kMsgNoSuchWindow));
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrModalOwner),
              reinterpret_cast<PwlAttrValue>(pwl_win_native_of(map)));
    ErrClear();
    ASSERT_TRUE(Stmt("Set Application Window 0"));
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrModalOwner), 0);
    EXPECT_FALSE(Stmt("Set Next Document Parent 77777 Style 5"));
    EXPECT_TRUE(ErrIsQueued(kMsgOperationNotSupported));
    // The unknown parent is refused before anything is stored, so no later document can be made
    // under it.
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrNativeParent), 0);
    ErrClear();
    ASSERT_TRUE(Stmt(WithId("Set Next Document Parent %d Style 2", map)));
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrNativeParent),
              reinterpret_cast<PwlAttrValue>(pwl_win_native_of(map)));
    // The Style number is stored as given and read back under attribute 10052.
    EXPECT_EQ(pwl_attr_get(nullptr, 10052), 2);
    // Zero takes the parent away again. Left in place, it would still be the parent for windows
    // made afterwards.
    ASSERT_TRUE(Stmt("Set Next Document Parent 0 Style 0"));
    EXPECT_EQ(pwl_attr_get(nullptr, kPwlAttrNativeParent), 0);
}

TEST(SessionStatements, UnitsDdeAndSmallStatements) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors q;
    // Index 0 is the paper unit, 1 distance and 2 area. The units belong to the session and not to
    // a window, so they are kept here and put back at the end.
    int16_t distance = GetCurrentUnits(1), area = GetCurrentUnits(2);
    ASSERT_TRUE(Stmt("Set Distance Units \"km\""));
    EXPECT_EQ(GetCurrentUnits(1), 1);
    ASSERT_TRUE(Stmt("Set Area Units \"sq mi\""));
    EXPECT_EQ(GetCurrentUnits(2), 14);
    ASSERT_TRUE(Stmt("Set Paper Units \"cm\""));
    EXPECT_EQ(GetCurrentUnits(0), 6);
    struct Case {
        const char* text;
        MessageId message;
    };
    const Case cases[] = {
        {"Set Area Units \"km\"", kMsgUnitNotArea},
        {"Set Distance Units \"sq km\"", kMsgUnitNotDistance},
        {"Set Distance \"km\"", kMsgExpected},
        {"DDEExecute 3, \"[Open]\"", kMsgDdeNoConversation},
        {"DDEPoke 3, \"item\", \"data\"", kMsgDdeNoConversation},
        {"DDETerminate 3", kMsgDdeNoConversation},
        {"DDEPoke 3, \"item\"", kMsgExpected},
        {"Continue", kMsgContinueNothing},
        {"ovdebug Styles", kMsgExpected},
        {"PrintWin Window 99999", kMsgNoSuchWindow},
    };
    for (const Case& c : cases) {
        ErrClear();
        EXPECT_FALSE(Stmt(c.text)) << c.text;
        // The queue is searched for the message, and the first code is printed only to help when a
        // row fails.
        EXPECT_TRUE(ErrIsQueued(c.message)) << c.text << " gave " << ErrFirstCode();
    }
    ErrClear();
    // The table tried an area unit for distance and a distance unit for area; both settings must
    // still hold what the good statements gave them.
    EXPECT_EQ(GetCurrentUnits(1), 1);
    EXPECT_EQ(GetCurrentUnits(2), 14);
    EXPECT_TRUE(Stmt("DDETerminateAll"));
    EXPECT_TRUE(Stmt("Stop"));
    EXPECT_TRUE(Stmt("Beep"));
    EXPECT_TRUE(Stmt("ovdebug Map Statistics"));
    EXPECT_TRUE(Stmt("Set ProgressBars"));
    EXPECT_TRUE(Stmt("Randomize With 1234"));
    // A given seed can be read back. The plain Randomize that follows names none, so only its
    // success is checked.
    EXPECT_EQ(RandomSeed(), 1234);
    EXPECT_TRUE(Stmt("Randomize"));
    SetCurrentUnits(1, distance);
    SetCurrentUnits(2, area);
    SetCurrentUnits(0, 2);
}

TEST(SessionStatements, PrintWinChecksKindAndFile) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    QueuedErrors q;
    PwlWindow* message = FrameRun::window(kWinKindMessage, "Message");
    PwlWindow* map = FrameRun::window(kWinKindMap, "Map");
    // The kind is checked first: a message window cannot be printed, whereas the map below gets as
    // far as its file.
    EXPECT_FALSE(Stmt(WithId("PrintWin Window %d", message)));
    EXPECT_TRUE(ErrIsQueued(kMsgWindowCannotOpenClose));
    ErrClear();
    // The folder does not exist, so the file cannot be opened, and the statement must report that
    // and fail.
    EXPECT_FALSE(Stmt(WithId("PrintWin Window %d File \"no/such/folder/out.pdf\"", map)));
    EXPECT_TRUE(ErrIsQueued(kMsgFileOpenError));
    ErrClear();
    // An existing file is replaced only with Overwrite.
    std::string path = OrvTestTempDir() + "/kept.pdf";
    // The file is given known contents, so reading "kept" back later proves that the refused
    // statement neither emptied nor replaced it.
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("kept", f);
    std::fclose(f);
    // The joined text is a temporary that lives to the end of this statement, long enough for
    // WithId to copy it.
    EXPECT_FALSE(Stmt(WithId(("PrintWin Window %d File \"" + path + "\"").c_str(), map)));
    EXPECT_TRUE(ErrIsQueued(kMsgFileOpenError));
    EXPECT_EQ(OrvTestReadFile(path), "kept");
    ErrClear();
}

}  // namespace
