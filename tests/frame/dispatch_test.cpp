// The application event handler: which events reach which handler, which are
// dropped, which are handed on; errors shown after input events only.
#include <gtest/gtest.h>

#include "core/errors.h"
#include "frame_support.h"
#include "res/msgids.h"

namespace {

// Hand-built events go into DispatchWindowEvent, and KindLog tells which window's handler saw them
// and with what kind or command. Loaded and ToolEvent play the part of a loaded program through
// FrameAppHooks: gLoaded and gToolAnswer set their answers, gToolCalls counts how often an event
// was offered. These globals outlive a test, so the tests that count offers set them after the
// windows exist and put gLoaded back at the end. Each test makes a FrameRun first and stops if it
// is not ok.
int gToolCalls = 0;
Flag16 gToolAnswer = 0;
Flag16 gLoaded = 0;
Flag16 Loaded() {
    return gLoaded;
}
// A nonzero answer means the program took the event, and the window's own handler must then not
// see it. Zero lets the event go on to that handler.
Flag16 ToolEvent(PwlWindow*, PwlEvent*) {
    ++gToolCalls;
    return gToolAnswer;
}

struct DispatchCase {
    const char* name;
    int32_t windowKind;
    int32_t eventKind;  // PwlEvent kind, or 105 for a command
    int16_t button;     // mouse events
    int32_t command;    // command events
    Flag16 loaded;      // a program is loaded
    Flag16 programTakes;
    int32_t seenKind;  // the kind the handler saw; -1: the handler saw nothing
    // Compared with gToolCalls > 0, so a row fixes whether the program was offered the event, not
    // how many times.
    bool programAsked;
};

// Command 102 is enabled in the test menu, 103 greyed.
const DispatchCase kCases[] = {
    {"left button reaches map", 1, kPwlEvMouseDown, 0, 0, 0, 0, kPwlEvMouseDown, false},
    {"middle button reaches browser", 2, kPwlEvMouseUp, 2, 0, 0, 0, kPwlEvMouseUp, false},
    {"button 3 dropped", 1, kPwlEvMouseDown, 3, 0, 0, 0, -1, false},
    {"enabled command reaches map", 1, kEvCommand, 0, 102, 0, 0, kEvCommand, false},
    {"greyed command dropped", 1, kEvCommand, 0, 103, 0, 0, -1, false},
    {"greyed command dropped before programs", 1, kEvCommand, 0, 103, 1, 1, -1, false},
    {"untracked command enabled", 2, kEvCommand, 0, 32005, 0, 0, kEvCommand, false},
    {"program takes the event", 1, kPwlEvMouseDown, 0, 0, 1, 1, -1, true},
    {"program leaves the event", 1, kPwlEvMouseDown, 0, 0, 1, 0, kPwlEvMouseDown, true},
    {"program asked about commands", 2, kEvCommand, 0, 102, 1, 0, kEvCommand, true},
    {"destroy goes to the default handler", 1, kPwlEvDestroy, 0, 0, 0, 0, -1, false},
    {"kind 6 consumes its events", 6, kPwlEvMouseDown, 0, 0, 0, 0, -1, false},
};

class DispatchTable : public ::testing::TestWithParam<DispatchCase> {};

// One row per run: build the window and menu, set the program's answers, dispatch a single event,
// then compare the log and the offer count with the row.
TEST_P(DispatchTable, HandlerCalledDroppedOrForwarded) {
    const DispatchCase& c = GetParam();
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // The parenthesis before an item greys it, so 102 starts enabled and 103 greyed. The two
    // asserts below confirm this before a row relies on it.
    ASSERT_TRUE(MenuCreateRecord(0, "Bar;Open)102;(Close)103;"));
    ASSERT_TRUE(CommandIsEnabled(102));
    ASSERT_FALSE(CommandIsEnabled(103));
    PwlWindow* w = FrameRun::window(c.windowKind);
    ASSERT_NE(w, nullptr);
    gLoaded = c.loaded;
    gToolAnswer = c.programTakes;
    // The counter and the log are cleared after the window is made, so events from its creation do
    // not count as part of the row.
    gToolCalls = 0;
    FrameAppHooks apps{};
    apps.anyLoaded = Loaded;
    apps.toolEvent = ToolEvent;
    FrameSetAppHooks(&apps);
    KindLog::calls().clear();

    PwlEvent e{};
    // The event maker takes the number by address and the case is const, so a local copy is handed
    // over; it stays in scope through the dispatch.
    int32_t command = c.command;
    if (c.eventKind == kEvCommand) {
        EventMakeInternal(&e, kEvCommand, &command);
    } else {
        e.kind = c.eventKind;
        e.mouse.button = c.button;
    }
    DispatchWindowEvent(w, &e);
    std::vector<KindCall> seen = KindLog::of(w);
    if (c.seenKind < 0) {
        EXPECT_TRUE(seen.empty()) << c.name;
    } else {
        // An assert rather than an expect, because seen[0] is read next and an empty list would
        // make that read invalid.
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0].kind, c.seenKind) << c.name;
        if (c.eventKind == kEvCommand) {
            EXPECT_EQ(seen[0].command, c.command) << c.name;
        }
    }
    EXPECT_EQ(gToolCalls > 0, c.programAsked) << c.name;
    // Put back so that a later call of Loaded says no program is loaded.
    gLoaded = 0;
}

// The generated tests are numbered from 0 to 11 in table order, which is why the checks print
// c.name to tell the rows apart.
INSTANTIATE_TEST_SUITE_P(Frame, DispatchTable, ::testing::ValuesIn(kCases));

TEST(Dispatch, MenuTagBecomesCommandAndGreyedTagIsDropped) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    ASSERT_TRUE(MenuCreateRecord(0, "Bar;Open)102;(Close)103;"));
    PwlWindow* w = FrameRun::window(1);
    KindLog::calls().clear();
    PwlEvent e{};
    e.kind = kPwlEvMenu;
    e.menu.id = 1 * 0 + 1;  // the bar's first item
    DispatchWindowEvent(w, &e);
    // Menu id 1 comes out as command 102, the tag of the first item, so the handler sees a command
    // and not a menu number.
    ASSERT_EQ(KindLog::of(w).size(), 1u);
    EXPECT_EQ(KindLog::of(w)[0].command, 102);
    PwlEvent greyed{};
    greyed.kind = kPwlEvMenu;
    // Id 2 is the item tagged 103, which is greyed. The log is not cleared in between, so a size
    // still at 1 shows that nothing was added.
    greyed.menu.id = 2;
    DispatchWindowEvent(w, &greyed);
    EXPECT_EQ(KindLog::of(w).size(), 1u);
}

TEST(Dispatch, OwnScrollBarsBecomeScrollEvents) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* map = FrameRun::window(1);
    PwlWindow* picker = FrameRun::window(kWinKindGridPicker);
    KindLog::calls().clear();
    PwlEvent drag{};
    drag.kind = kPwlEvControl;
    drag.control.id = 1;
    // With this action the map gets nothing while the grid picker gets a horizontal scroll event,
    // so the outcome depends on the window's kind as well as on the control.
    drag.control.a = 6;
    DispatchWindowEvent(map, &drag);
    EXPECT_TRUE(KindLog::of(map).empty());
    DispatchWindowEvent(picker, &drag);
    ASSERT_EQ(KindLog::of(picker).size(), 1u);
    EXPECT_EQ(KindLog::of(picker)[0].kind, kPwlEvHScroll);
    PwlEvent line{};
    line.kind = kPwlEvControl;
    // Control id 2 gives the vertical event, as id 1 gave the horizontal one. Action 1 does reach
    // the map, unlike the 6 above.
    line.control.id = 2;
    line.control.a = 1;
    DispatchWindowEvent(map, &line);
    ASSERT_EQ(KindLog::of(map).size(), 1u);
    EXPECT_EQ(KindLog::of(map)[0].kind, kPwlEvVScroll);
}

TEST(Dispatch, SecondCloseOfAClosingWindowIsDropped) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(2);
    // The handler marks the window as closing but does not destroy it, so the second close still
    // finds a live window and is stopped by the mark alone.
    KindLog::hook() = [](PwlWindow* win, PwlEvent* e) {
        if (e->kind == kPwlEvClose) WinTestSetClosing(win, 1);
    };
    KindLog::calls().clear();
    PwlEvent close{};
    close.kind = kPwlEvClose;
    DispatchWindowEvent(w, &close);
    DispatchWindowEvent(w, &close);
    EXPECT_EQ(KindLog::of(w).size(), 1u);
}

TEST(Dispatch, PaintWhileSuppressedOnlyOwesARepaint) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PwlWindow* w = FrameRun::window(1);
    KindLog::calls().clear();
    FrameSetPaintSuppressed(1);
    PwlEvent paint{};
    paint.kind = kPwlEvUpdate;
    DispatchWindowEvent(w, &paint);
    EXPECT_TRUE(KindLog::of(w).empty());
    // The skipped paint leaves its trace in the window's record, so the need to repaint is not
    // lost while painting is suppressed.
    EXPECT_TRUE(WinGetRecord(w)->flags & kWinRecRepaintOwed);
    FrameSetPaintSuppressed(0);
    DispatchWindowEvent(w, &paint);
    EXPECT_EQ(KindLog::of(w).size(), 1u);
    // The nesting count must be back at zero after one suppressed and one handled paint.
    EXPECT_EQ(FramePaintNesting(), 0);
}

TEST(Dispatch, CommandsOfTheFrameAndTheMessageWindowGoToTheFrontWindow) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    MenuCreateRecord(0, "Bar;Open)102;");
    PwlWindow* map = FrameRun::window(1);
    // The map has to be in front before the message window is made; it is the window expected to
    // receive both commands.
    ASSERT_EQ(GetFrontWindow(), map);
    PwlWindow* messages = CreateWindow1003(nullptr);
    ASSERT_NE(messages, nullptr);
    KindLog::calls().clear();
    int32_t command = 102;
    PwlEvent e{};
    EventMakeInternal(&e, kEvCommand, &command);
    DispatchWindowEvent(FrameRun::frame(), &e);
    // Built afresh for the second target, so nothing the first dispatch may have changed in the
    // event carries over.
    EventMakeInternal(&e, kEvCommand, &command);
    DispatchWindowEvent(messages, &e);
    std::vector<KindCall> seen = KindLog::of(map);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].command, 102);
    EXPECT_EQ(seen[1].command, 102);
    MessageWinDestroy();
}

TEST(Dispatch, AProgramsCommandReachesItWithNoDocumentWindow) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    MenuCreateRecord(0, "Bar;Open)102;");
    // With no front window there is no document handler to fall back on, so the offer to the
    // program is what is tested.
    ASSERT_EQ(GetFrontWindow(), nullptr);
    FrameAppHooks apps{};
    apps.anyLoaded = Loaded;
    apps.toolEvent = ToolEvent;
    FrameSetAppHooks(&apps);
    gLoaded = 1;
    gToolAnswer = 1;
    gToolCalls = 0;
    int32_t command = 32005;
    PwlEvent e{};
    EventMakeInternal(&e, kEvCommand, &command);
    DispatchWindowEvent(FrameRun::frame(), &e);
    EXPECT_EQ(gToolCalls, 1);
    // The frame's own commands are not offered.
    command = 102;
    EventMakeInternal(&e, kEvCommand, &command);
    DispatchWindowEvent(FrameRun::frame(), &e);
    EXPECT_EQ(gToolCalls, 1);
    gLoaded = 0;
    FrameSetAppHooks(nullptr);
}

// What a handler queues is shown after mouse, key, control and command
// events, and stays queued after the others.
TEST(Dispatch, ErrorsAreFlushedOnlyAfterInputEvents) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    MenuCreateRecord(0, "Bar;Open)102;");
    PwlWindow* w = FrameRun::window(1);
    // Each handler call queues one error, so an empty queue after the dispatch means it was shown
    // and a filled one means it was left waiting.
    KindLog::hook() = [](PwlWindow*, PwlEvent*) { ReportError(kSevError, kMsgOutOfMemory); };
    struct Case {
        int32_t kind;
        bool flushed;
    };
    const Case cases[] = {{kPwlEvMouseDown, true},   {kPwlEvMouseUp, true}, {kPwlEvMouseMove, true},
                          {kPwlEvMouseDouble, true}, {kPwlEvChar, true},    {kPwlEvControl, true},
                          {kEvCommand, true},        {kPwlEvUpdate, false}, {kPwlEvSize, false},
                          {kPwlEvFocus, false},      {kPwlEvTimer, false},  {kEvNotify, false}};
    for (const Case& c : cases) {
        // A case that does not flush leaves its error queued; without this the next case would
        // start with a count above zero.
        ErrClear();
        PwlEvent e{};
        int32_t command = 102;
        NotifyEvent n{};
        if (c.kind == kEvCommand)
            EventMakeInternal(&e, kEvCommand, &command);
        else if (c.kind == kEvNotify)
            EventMakeInternal(&e, kEvNotify, &n);
        else
            e.kind = c.kind;
        // Ids 1 and 2 are taken as the window's own scroll bars, so another id is used to keep
        // this a plain control event.
        if (c.kind == kPwlEvControl) e.control.id = 50;
        DispatchWindowEvent(w, &e);
        EXPECT_EQ(ErrCount() == 0, c.flushed) << "event kind " << c.kind;
    }
    // The last case, a notification, leaves its error queued, and it must not reach the next test.
    ErrClear();
}

}  // namespace
