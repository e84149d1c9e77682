// Requests from the desktop to a server that accepts and never answers, in
// each place the desktop asks one (the server list's Fetch Name for WMS and
// WFS capabilities, a map's picture, the Info tool's feature information):
// while it runs the windows stay drawn (a dialog's request says in the status
// bar that Esc stops it), Esc ends it at once, the settings' time-out ends it
// without Esc, the box that says so closes with Return, and then the windows
// answer input at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/serverdesk.h"
#include "tests/wfs/wfsfixture.h"
#include "tests/wms/wmsdesk.h"

namespace {

enum class Place { kWmsFetchName, kWfsFetchName, kGetFeature, kGetMap, kGetFeatureInfo };
enum class End { kEscape, kTimeout };

struct WaitCase {
    const char* name;
    Place place;
    End end;
};

const WaitCase kWaitCases[] = {
    {"WmsFetchNameEsc", Place::kWmsFetchName, End::kEscape},
    {"WmsFetchNameTimeout", Place::kWmsFetchName, End::kTimeout},
    {"WfsFetchNameEsc", Place::kWfsFetchName, End::kEscape},
    {"WfsGetFeatureEsc", Place::kGetFeature, End::kEscape},
    {"GetMapEsc", Place::kGetMap, End::kEscape},
    {"GetMapTimeout", Place::kGetMap, End::kTimeout},
    {"GetFeatureInfoEsc", Place::kGetFeatureInfo, End::kEscape},
};

constexpr int kShortTimeout = 3;

class RequestWaitOnDesk : public ServerDeskCase, public ::testing::WithParamInterface<WaitCase> {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-requestwait-"); }

    int SilentRequests() const {
        int n = 0;
        for (const std::string& line : server_.Requests())
            if (TextHas(line, "/silent?")) ++n;
        return n;
    }
    WindowInfo Titled(const char* title) {
        WindowInfo w = desk.WaitForWindow([&](const WindowInfo& w) { return w.viewable && w.title == title; },
                                          ScaledMs(15000));
        if (w.id) desk.WaitForStill(w.area, 200);
        return w.id ? desk.Info(w.id) : w;
    }
    void At(const WindowInfo& w, int x, int y) { desk.Click(w.area.x + 2 * x, w.area.y + 2 * y); }

    // The server list's Fetch Name of a server that keeps silent: the WMS Server
    // (or WFS Server) dialog it runs from.
    WindowInfo FetchName(bool wfs) {
        EXPECT_FALSE(WriteServerList(wfs).empty());
        EXPECT_TRUE(WriteTextFile(
            options.workDir + "/open.kws",
            std::string(kWorkspaceHeader) + (wfs ? "Run Menu Command 119\n" : "Run Menu Command 118\n")));
        frame_ = LaunchFrame(&app_, {options.workDir + "/open.kws"});
        WindowInfo dialog = Titled(wfs ? "Open WFS Table" : "Open WMS Table");
        if (!dialog.id) return dialog;
        desk.Activate(dialog.id);
        At(dialog, 256, 11);  // Servers...
        WindowInfo list = Titled(wfs ? "WFS Servers" : "WMS Servers");
        if (!list.id) return list;
        At(list, 290, 13);  // Add...
        WindowInfo edit = Titled(wfs ? "WFS Server" : "WMS Server");
        if (!edit.id) return edit;
        At(edit, 193, 13);
        desk.Type(server_.Url("silent"));
        At(edit, 290, 35);  // Fetch Name
        return edit;
    }

    // A map of a WMS table whose pictures (or whose feature information,
    // asked with the Info tool at the map's middle) come of the silent route.
    WindowInfo MapOfTable(bool info) {
        EXPECT_TRUE(WriteTextFile(
            options.workDir + "/wms.xml",
            WmsDefinition(server_, info ? "wms" : "silent", false, "1.3.0", info ? "silent" : "")));
        EXPECT_TRUE(WriteTextFile(
            options.workDir + "/map.kws",
            std::string(kWorkspaceHeader) +
                "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into \"web.TAB\"\n"
                "Open Table \"web.TAB\" As Web\nMap From Web\n" +
                (info ? "Run Menu Command 1707\n" : "")));
        frame_ = LaunchFrame(&app_, {options.workDir + "/map.kws"});
        if (!frame_.id) return frame_;
        desk.Activate(frame_.id);
        if (info) {
            // The server's regions drawn, the Info tool clicks in the middle of the upper one.
            Image map = desk.WaitForPicture(
                frame_.area,
                [](const Image& im) {
                    return CountColour(im, Rgb{200, 60, 60}, {}, 40) > 2000;
                },
                ScaledMs(20000));
            int top = -1, x = -1;
            for (int y = 0; y < map.height && top < 0; ++y)
                for (int px = 0; px < map.width; ++px)
                    if (map.At(px, y).Near(Rgb{200, 60, 60}, 40)) {
                        top = y;
                        x = px;
                        break;
                    }
            EXPECT_GE(top, 0) << "no region drawn\n" << app_.Err();
            if (top < 0) return {};
            desk.Click(frame_.area.x + x + 30, frame_.area.y + top + 30);
        }
        return frame_;
    }

    // A workspace that registers a WFS table whose features come of the silent route.
    WindowInfo WfsTable() {
        EXPECT_TRUE(WriteTextFile(options.workDir + "/parcels.xml", ParcelsDescription(server_, "silent")));
        EXPECT_TRUE(WriteTextFile(options.workDir + "/wfs.kws",
                                  std::string(kWorkspaceHeader) +
                                      "Register Table \"parcels.xml\" Type \"WFS\" Into \"parcels.TAB\"\n"));
        frame_ = LaunchFrame(&app_, {options.workDir + "/wfs.kws"});
        if (frame_.id) desk.Activate(frame_.id);
        return frame_;
    }

    // Whether the window answers input now: a dialog closes on Esc, the frame
    // opens its File menu.
    ::testing::AssertionResult Answers(const WindowInfo& w) {
        if (w.id != frame_.id) {
            desk.Activate(w.id);
            desk.Key("Escape");
            if (desk.WaitForNoWindow([&](const WindowInfo& v) { return v.id == w.id; }, ScaledMs(5000)))
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "the dialog " << w.title << " does not close on Esc";
        }
        desk.Activate(frame_.id);
        desk.Key("alt+f");
        if (!WaitUntil([&] { return !desk.Popups().empty(); }, ScaledMs(5000)))
            return ::testing::AssertionFailure() << "the frame's File menu does not open";
        desk.Key("Escape");
        return ::testing::AssertionSuccess();
    }

    DeskProgram app_;
    WindowInfo frame_;
};

TEST_P(RequestWaitOnDesk, AServerThatNeverAnswersIsLeftAtOnceAndTheWindowsAnswerInput) {
    const WaitCase& c = GetParam();
    if (c.end == End::kTimeout) {
        char value[32];
        std::snprintf(value, sizeof value, "dword:%08x", kShortTimeout);
        std::string text = "[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n";
        for (const char* service : {"WMS", "WFS"})
            for (const char* kind : {"Connect", "Send", "Receive"})
                text += std::string("\"") + service + kind + "Timeout\"=" + value + "\n";
        ASSERT_TRUE(WriteTextFile(options.registry, text));
    }
    WindowInfo asked;
    switch (c.place) {
        case Place::kWmsFetchName:
        case Place::kWfsFetchName:
            asked = FetchName(c.place == Place::kWfsFetchName);
            break;
        case Place::kGetFeature:
            asked = WfsTable();
            break;
        case Place::kGetMap:
        case Place::kGetFeatureInfo:
            asked = MapOfTable(c.place == Place::kGetFeatureInfo);
            break;
    }
    ASSERT_NE(asked.id, 0u) << app_.Err();
    ASSERT_TRUE(WaitUntil([&] { return SilentRequests() > 0; }, ScaledMs(20000))) << "nothing asked\n"
                                                                                  << app_.Err();
    const auto start = std::chrono::steady_clock::now();
    // A request from a dialog that keeps waiting says in the status bar how to stop it.
    if (c.end == End::kEscape && (c.place == Place::kWmsFetchName || c.place == Place::kWfsFetchName)) {
        const Rect bar{frame_.area.x, frame_.area.Bottom() - 40, frame_.area.w, 40};
        bool told = false;
        desk.WaitForPicture(
            bar,
            [](const Image& im) {
                return CountColour(im, Rgb{0, 0, 0}, {}, 100) > 50;
            },
            ScaledMs(5000), &told);
        EXPECT_TRUE(told) << "the status bar does not say how to stop the request";
    }
    // While the request runs the windows stay drawn: the screen holds still.
    const Image waiting = desk.WaitForStill(desk.Screen(), 300);
    KeepShot(waiting, std::string("requestwait_") + c.name + "_waiting");
    if (c.end == End::kEscape) desk.Key("Escape");
    const auto since = [&] {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
                .count());
    };
    // The request ends at once on Esc, else within the time-out of the
    // settings (not the five minutes of the default).
    const int limit = ScaledMs(c.end == End::kEscape ? 10000 : 30000);
    if (c.place == Place::kGetFeatureInfo) {
        // The Info window shows what the service said: that it was cancelled.
        bool shown = false;
        KeepShot(
            desk.WaitForPicture(
                frame_.area,
                [&](const Image& im) { return CountDiffering(im, waiting.Crop(frame_.area), {}, 40) > 300; },
                limit, &shown),
            std::string("requestwait_") + c.name + "_info");
        EXPECT_TRUE(shown) << "no Info window after " << since() << " s\n" << app_.Err();
    } else {
        // A box of the program says so, and Return closes it.
        const auto boxShown = [&](const WindowInfo& w) {
            return w.viewable && w.pid == app_.Pid() && w.title == "Orvane" && w.id != frame_.id;
        };
        WindowInfo box = desk.WaitForWindow(boxShown, limit);
        ASSERT_NE(box.id, 0u) << "no box after " << since() << " s\n" << app_.Err();
        EXPECT_LT(since(), 60);
        // Every box the failure raises closes on Return (a workspace that
        // stops says so in a box of its own after the request's).
        for (int shown = 0; box.id && shown < 3; ++shown) {
            KeepShot(desk.WaitForStill(box.area, 200),
                     std::string("requestwait_") + c.name + "_box" + std::to_string(shown));
            desk.Activate(box.id);
            desk.Key("Return");
            EXPECT_TRUE(
                desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, ScaledMs(5000)))
                << "the box does not close on Return";
            box = desk.WaitForWindow(boxShown, ScaledMs(2000));
        }
        EXPECT_EQ(box.id, 0u) << "boxes without end";
    }
    EXPECT_TRUE(Answers(asked)) << app_.Err();
    EXPECT_TRUE(app_.Running()) << app_.Err();
}

INSTANTIATE_TEST_SUITE_P(Places, RequestWaitOnDesk, ::testing::ValuesIn(kWaitCases),
                         [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

}  // namespace
