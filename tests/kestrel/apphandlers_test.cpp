// Standard handlers of loaded applications, with stand-in applications.
#include "kestrel/apphandlers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/apprec.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/runstate.h"
#include "kestrel/testhooks.h"

namespace {

struct FakeApp {
    AppRec rec;
    std::int32_t offsets[kHandlerSlots];
    std::uint8_t disposition;  // what its handler does with Event
};
FakeApp gFakes[3];
int gFakeCount = 0;
std::vector<int> gCalls;

AppRec* First() {
    return gFakeCount ? &gFakes[0].rec : nullptr;
}
AppRec* Next(AppRec* app) {
    for (int i = 0; i + 1 < gFakeCount; ++i)
        if (&gFakes[i].rec == app) return &gFakes[i + 1].rec;
    return nullptr;
}
// Works only while rec is the first member of FakeApp, so that both share one address.
FakeApp* Fake(AppRec* app) {
    return reinterpret_cast<FakeApp*>(app);
}
std::int32_t Offset(AppRec* app, int slot) {
    return Fake(app)->offsets[slot];
}
std::int16_t Enabled(AppRec*, int) {
    return 1;
}
Flag16 Call(AppRec* app, std::int32_t) {
    gCalls.push_back(static_cast<int>(Fake(app) - gFakes));
    // Zero sets no disposition, so a freshly reset application merely returns 1.
    if (Fake(app)->disposition) SetHandlerDisposition(Fake(app)->disposition);
    return 1;
}

struct Apps {
    explicit Apps(int count) {
        gFakeCount = count;
        gCalls.clear();
        for (FakeApp& f : gFakes) f = FakeApp{};
        LoadedAppHooks hooks{First, Next, Offset, Enabled, Call};
        SetLoadedAppHooks(&hooks);
    }
    ~Apps() {
        SetLoadedAppHooks(nullptr);
        gFakeCount = 0;
        ClearCommandInfo();
    }
};

}  // namespace

TEST(AppHandlers, ClearStopsTheWalk) {
    Apps apps(3);
    for (FakeApp& f : gFakes) f.offsets[kHandlerSelection] = 100;
    // The second of three applications clears, so the third is not called and the log ends at 0,
    // 1.
    gFakes[1].disposition = kDispositionClear;
    EXPECT_EQ(NotifyAppsSelection(3, 0), 1);
    EXPECT_EQ(gCalls, (std::vector<int>{0, 1}));
}

TEST(AppHandlers, PassGoesOnAndDecidesTheResult) {
    Apps apps(2);
    for (FakeApp& f : gFakes) f.offsets[kHandlerSelection] = 100;
    gFakes[1].disposition = kDispositionPass;
    // The result is 0 although Call returned 1 both times: the pass of the last application
    // decides it.
    EXPECT_EQ(NotifyAppsSelection(1, 42), 0);
    EXPECT_EQ(gCalls, (std::vector<int>{0, 1}));
    ValueCell c;
    ASSERT_TRUE(GetCommandInfo(&c, 2));
    EXPECT_EQ(c.lng, 42);
    FreeValue(&c);
}

TEST(AppHandlers, FrontWindowRunsOncePerWindow) {
    Apps apps(1);
    gFakes[0].offsets[kHandlerFrontWindow] = 8;
    EXPECT_EQ(NotifyAppsFrontWindow(77), 1);
    EXPECT_EQ(NotifyAppsFrontWindow(77), 0);
    EXPECT_EQ(gCalls.size(), 1u);
    NotifyAppsWindowClose(77);
    EXPECT_EQ(NotifyAppsFrontWindow(77), 1);  // forgotten when it closed
}

TEST(AppHandlers, NothingLoadedDoesNothing) {
    SetLoadedAppHooks(nullptr);
    EXPECT_EQ(NotifyAppsSelection(1, 1), 0);
    EXPECT_EQ(NotifyAppsActivation(1), 0);
    EXPECT_EQ(NotifyAppsMessage("x"), 0);
    EXPECT_EQ(RunAppHandlers(kHandlerSelection), 0);
}
