#pragma once
// The program serving automation on a bus of the test's own, its windows on
// a virtual desktop of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/busrun.h"
#include "tests/support/xdesk.h"

// Skips the test when the desktop's tools or the bus's are missing (a
// failure on CI).
#define ORV_REQUIRE_DESK_BUS_TOOLS() \
    ORV_REQUIRE_DESK_TOOLS();        \
    ORV_REQUIRE_BUS_TOOLS()

// The desktop started, and the program of `s` serving on it; false with `why`.
inline bool StartOnDesk(XDesk* desk, AutomationSession* s, std::string* why) {
    if (!desk->Start(why)) return false;
    s->StartOptions().display = desk->Display();
    return s->Start(why);
}

// Started on the desktop, with its frame window shown; the frame, id 0 with
// `why` when any of it failed.
inline WindowInfo ShowOnDesk(XDesk* desk, AutomationSession* s, std::string* why) {
    if (!StartOnDesk(desk, s, why)) return WindowInfo{};
    if (!s->CreateInstance().ok || !s->Set(s->App(), "IOrvane", "Visible", DbusValue::Bool(true)).ok) {
        *why = "the program's frame could not be shown\n" + s->Program().Err();
        return WindowInfo{};
    }
    const WindowInfo frame = desk->WaitForTitle("Orvane", s->Program().Pid());
    if (!frame.id) *why = "no frame window\n" + s->Program().Err();
    return frame;
}
