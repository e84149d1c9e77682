// The calls back to an object of the client's own: which methods it answers is
// read from its description, and the heartbeat delivers the status text once
// per change and each changed window once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "interchange/autobus.h"
#include "interchange/automation.h"
#include "tests/interchange/busfixture.h"

namespace {

// The two flags choose which methods the object lists in its description, and the two vectors keep
// the first argument of each recorded call in order of arrival. Calls arrive while OnClient runs,
// and the tests read the vectors between such runs.
struct ClientObject {
    bool answersText = false;
    bool answersWindow = false;
    std::vector<std::string> texts;
    std::vector<std::int64_t> windows;
};

int ClientHandler(void* context, DbusCall* call) {
    auto* object = static_cast<ClientObject*>(context);
    std::string member = DbusCallMember(call);
    // The description is built from the flags at the moment it is asked for, so a test must set
    // them before it passes the object to SetCallback.
    if (member == "Introspect") {
        std::string xml = "<node><interface name=\"org.example.Watcher\">";
        if (object->answersText) xml += "<method name=\"SetStatusText\"><arg type=\"s\"/></method>";
        if (object->answersWindow) xml += "<method name=\"WindowContentsChanged\"><arg type=\"i\"/></method>";
        xml += "</interface></node>";
        return DbusReply(call, {DbusValue::Text(xml)});
    }
    // These calls are recorded whatever the flags say. A call to a method the description leaves
    // out would therefore still show up in the vectors, which is what the second test relies on.
    DbusValues args;
    DbusCallArgs(call, &args);
    if (member == "SetStatusText" && !args.empty()) object->texts.push_back(args[0].s);
    if (member == "WindowContentsChanged" && !args.empty()) object->windows.push_back(args[0].i);
    return DbusReply(call, {});
}

// Both sides handle what arrives for a while.
void Exchange(int millis) {
    // The client thread processes its connection while OnClient serves the bus, so calls can
    // travel both ways. The loop runs for the whole time even when nothing arrives, which gives an
    // unwanted call the chance to appear.
    OnClient([&] {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
        while (std::chrono::steady_clock::now() < end) DbusProcess(BusClient(), 5000);
    });
}

void Register(const std::string& path, ClientObject* object) {
    OnClient([&] { DbusAddFallback(BusClient(), path.c_str(), ClientHandler, object); });
}

}  // namespace

TEST(AutomationCallbacks, HeartbeatDeliversChangedTextOnceAndAtMostTwentyWindows) {
    REQUIRE_BUS();
    // Static, because the handler registered with this pointer is not removed when the test body
    // ends.
    static ClientObject object;
    object.answersText = object.answersWindow = true;
    Register("/org/example/Watcher1", &object);
    ASSERT_TRUE(BusCall(BusApp(), "", "SetCallback", {DbusValue::Path("/org/example/Watcher1")}).ok);
    Exchange(200);

    AutomationSetStatusText("Ready");
    AutomationSetStatusText("Ready");
    // Windows 1 to 21 are one more than a heartbeat delivers, so 21 is missing from this round.
    // The repeated 3 adds no second entry, and the order stays that of the first notice: front 1,
    // back 20.
    for (std::int32_t w = 1; w <= 21; ++w) AutomationNotifyWindow(w);
    AutomationNotifyWindow(3);
    AutomationFlushCallbacks();
    Exchange(300);
    EXPECT_EQ(object.texts, std::vector<std::string>{"Ready"});
    ASSERT_EQ(object.windows.size(), 20u);
    EXPECT_EQ(object.windows.front(), 1);
    EXPECT_EQ(object.windows.back(), 20);

    // Nothing new: the next heartbeat calls nothing.
    AutomationSetStatusText("Ready");
    AutomationFlushCallbacks();
    Exchange(100);
    EXPECT_EQ(object.texts.size(), 1u);
    EXPECT_TRUE(BusCall(BusApp(), "", "SetCallback", {DbusValue::Path("/")}).ok);
}

TEST(AutomationCallbacks, AMethodTheClientLacksIsNeverCalled) {
    REQUIRE_BUS();
    static ClientObject object;
    object.answersWindow = true;
    Register("/org/example/Watcher2", &object);
    ASSERT_TRUE(BusCall(BusApp(), "", "SetCallback", {DbusValue::Path("/org/example/Watcher2")}).ok);
    Exchange(200);
    AutomationSetStatusText("Busy");
    AutomationNotifyWindow(9);
    AutomationFlushCallbacks();
    Exchange(300);
    EXPECT_TRUE(object.texts.empty());
    EXPECT_EQ(object.windows, std::vector<std::int64_t>{9});

    // A null object switches the calls off.
    ASSERT_TRUE(BusCall(BusApp(), "", "SetCallback", {DbusValue::Path("/")}).ok);
    // Window 10 has not been announced before, so its absence comes from the null object and not
    // from the rule against repeats.
    AutomationNotifyWindow(10);
    AutomationFlushCallbacks();
    Exchange(100);
    EXPECT_EQ(object.windows.size(), 1u);
}

TEST(AutomationCallbacks, IntrospectionDescribesEachObject) {
    REQUIRE_BUS();
    BusReply app = BusCall(BusApp(), "org.freedesktop.DBus.Introspectable", "Introspect");
    ASSERT_TRUE(app.ok);
    const std::string& xml = app.values[0].s;
    EXPECT_NE(xml.find("<interface name=\"org.orvane.Runtime.IOrvane\""), std::string::npos);
    EXPECT_NE(xml.find("<method name=\"Eval\""), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"LastErrorCode\" type=\"i\" access=\"readwrite\""),
              std::string::npos);
    EXPECT_EQ(xml.find("IOVMapGen"), std::string::npos);
    BusReply factory = BusCall(kAutoRootPath, "org.freedesktop.DBus.Introspectable", "Introspect");
    // at throws on an empty reply, so a failed call ends the test here instead of reading past the
    // values.
    EXPECT_NE(factory.values.at(0).s.find("CreateInstance"), std::string::npos);
}
