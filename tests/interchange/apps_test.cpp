// The running applications and their globals as automation objects, over a
// run time of two applications made for the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings.h"
#include "interchange/autoapps.h"
#include "interchange/hooks.h"
#include "interchange/services.h"
#include "tests/interchange/busfixture.h"

namespace {

// Tests the bus objects that present running applications and their globals, with callbacks over a
// plain vector standing for the run time. An application handle is the address of an element of
// gApps, so the vector must not grow or shrink while objects refer to it. SetUp fills it and
// installs the callbacks, the tests then work through object paths, and TearDown frees the objects
// before it withdraws the run time. The path "/" stands for no object. The type name test calls
// its function directly and needs no bus.
struct FakeGlobal {
    std::string name;
    int type;
    std::string value;
};
struct FakeApp {
    std::string path;
    std::vector<FakeGlobal> globals;
    // False hides the application from first and next but leaves it in place, so the addresses of
    // the others stay valid.
    bool runs = true;
};
std::vector<FakeApp> gApps;

FakeApp* AppOf(void* a) {
    return static_cast<FakeApp*>(a);
}

// The first running application at or after an index, or null when none is left.
void* Next(std::size_t from) {
    for (std::size_t i = from; i < gApps.size(); ++i)
        if (gApps[i].runs) return &gApps[i];
    return nullptr;
}

AutoAppRunTime FakeRunTime() {
    AutoAppRunTime rt{};
    rt.first = [] { return Next(0); };
    // The distance from the start of the vector is the handle's index; the search goes on one past
    // it.
    rt.next = [](void* a) { return Next(static_cast<std::size_t>(AppOf(a) - gApps.data()) + 1); };
    rt.path = [](void* a) { return AppOf(a)->path.c_str(); };
    // Accepts the path, the file name or the name without extension, in any case:
    // "/progs/First.ksx" also answers to "First.ksx" and "first".
    rt.nameMatches = [](void* a, const char* name) -> Flag16 {
        std::string path = AppOf(a)->path;
        std::string file = path.substr(path.find_last_of('/') + 1);
        std::string stem = file.substr(0, file.find('.'));
        return StrEqualNoCase(name, path.c_str()) || StrEqualNoCase(name, file.c_str()) ||
               StrEqualNoCase(name, stem.c_str());
    };
    // Indexes in these callbacks count from 0, while Item on the bus counts from 1, so Item 1 is
    // globals[0].
    rt.globalCount = [](void* a) { return static_cast<int>(AppOf(a)->globals.size()); };
    rt.globalName = [](void* a, int i) {
        return AppOf(a)->globals[static_cast<std::size_t>(i)].name.c_str();
    };
    rt.globalType = [](void* a, int i) { return AppOf(a)->globals[static_cast<std::size_t>(i)].type; };
    rt.globalText = [](void* a, int i, char* out, std::size_t size) -> Flag16 {
        StrCopyBounded(out, AppOf(a)->globals[static_cast<std::size_t>(i)].value.c_str(), size);
        return 1;
    };
    rt.globalSetText = [](void* a, int i, const char* text) -> Flag16 {
        AppOf(a)->globals[static_cast<std::size_t>(i)].value = text;
        return 1;
    };
    return rt;
}

// A failed call gives a text other than "/", so it cannot pass for a proper answer of no object.
std::string ObjectPath(const BusReply& r) {
    return r.ok && !r.values.empty() ? r.values[0].s : std::string("<failed>");
}
std::string ReplyText(const BusReply& r) {
    return r.ok && !r.values.empty() ? r.values[0].s : std::string("<failed>");
}

class AutomationApps : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!BusReady()) {
            GTEST_SKIP() << BusSkipReason();
        }
        // The second application has no globals. The types 3, 11 and 28 are the ones reported
        // below as Integer, Pen and Array.
        gApps = {{"/progs/First.ksx",
                  {{"Counter", 3, "12"}, {"OutlinePen", 11, "Pen (1, 2, 0)"}, {"Names", 28, ""}}},
                 {"/progs/second.ksx", {}}};
        AutoAppRunTime rt = FakeRunTime();
        InterchangeSetAppRunTime(&rt);
        apps = ObjectPath(BusGet(BusApp(), "IOrvane", "KSApplications"));
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, when no run time was installed.
        if (!BusReady()) return;
        // Ended applications are included, so no object keeps an address into gApps when the next
        // test fills it anew.
        for (FakeApp& a : gApps) AppFreeAutomationObjects(&a);
        InterchangeSetAppRunTime(nullptr);
    }
    BusReply Item(const std::string& path, const DbusValue& index) {
        // The interface is left empty, so the one helper serves both applications and globals.
        return BusCall(path, "", "Item", {index.AsVariant()});
    }
    std::string apps;
};

TEST_F(AutomationApps, ByNumberAndByNameTheSameObject) {
    EXPECT_EQ(BusGet(apps, "IKSApplications", "Count").values.at(0).i, 2);
    std::string first = ObjectPath(Item(apps, DbusValue::Int32(1)));
    // Without this the comparisons below would hold even if every lookup gave "/".
    ASSERT_NE(first, "/");
    for (const char* name : {"First.ksx", "first", "/progs/First.ksx", "FIRST"})
        EXPECT_EQ(ObjectPath(Item(apps, DbusValue::Text(name))), first) << name;
    EXPECT_EQ(ReplyText(BusGet(first, "IKestrelApplication", "Name")), "First.ksx");
    EXPECT_EQ(ReplyText(BusGet(first, "IKestrelApplication", "FullName")), "/progs/First.ksx");
    EXPECT_NE(ObjectPath(Item(apps, DbusValue::Int16(2))), first);
    for (std::int32_t outside : {0, 3, -1})
        EXPECT_EQ(ObjectPath(Item(apps, DbusValue::Int32(outside))), "/") << outside;
    EXPECT_EQ(ObjectPath(Item(apps, DbusValue::Text("third"))), "/");
    // The number 1 would be in range, so it is the type that is refused.
    EXPECT_EQ(ObjectPath(Item(apps, DbusValue::Double(1))), "/");
}

TEST_F(AutomationApps, GlobalsByNameKeepTheClientsSpellingAndTellTheirType) {
    std::string first = ObjectPath(Item(apps, DbusValue::Int32(1)));
    std::string globals = ObjectPath(BusGet(first, "IKestrelApplication", "KSGlobals"));
    EXPECT_EQ(BusGet(globals, "IKSGlobals", "Count").values.at(0).i, 3);
    std::string counter = ObjectPath(Item(globals, DbusValue::Text("counter")));
    ASSERT_NE(counter, "/");
    // The object keeps the spelling it was first asked for, though the global is called "Counter".
    EXPECT_EQ(ReplyText(BusGet(counter, "IKSGlobal", "Name")), "counter");
    EXPECT_EQ(ReplyText(BusGet(counter, "IKSGlobal", "Type")), "Integer");
    EXPECT_EQ(ReplyText(BusGet(counter, "IKSGlobal", "Value")), "12");
    EXPECT_TRUE(BusSet(counter, "IKSGlobal", "Value", DbusValue::Text("13")).ok);
    // The new value has gone through globalSetText into the vector, so it was not merely kept in
    // the bus object.
    EXPECT_EQ(gApps[0].globals[0].value, "13");
    EXPECT_EQ(ObjectPath(Item(globals, DbusValue::Int32(1))), counter) << "the cached object";
    EXPECT_EQ(ReplyText(BusGet(ObjectPath(Item(globals, DbusValue::Int32(2))), "IKSGlobal", "Type")), "Pen");
    EXPECT_EQ(ReplyText(BusGet(ObjectPath(Item(globals, DbusValue::Int32(3))), "IKSGlobal", "Type")),
              "Array");
    EXPECT_EQ(ObjectPath(Item(globals, DbusValue::Int32(4))), "/");
    EXPECT_EQ(ObjectPath(Item(globals, DbusValue::Text("NoSuchGlobal"))), "/");

    std::string e = ObjectPath(BusGet(globals, "IKSGlobals", "_NewEnum"));
    BusReply all = BusCall(e, "", "Next", {DbusValue::Int32(3)});
    // The reply holds the array of objects and then a status, 0 here as three were asked for and
    // three exist.
    ASSERT_EQ(all.values.at(0).items.size(), 3u);
    EXPECT_EQ(all.values[0].items[0], counter);
    EXPECT_EQ(all.values[1].i, 0);
}

TEST_F(AutomationApps, ObjectsOfAnEndedApplicationAreDetached) {
    std::string first = ObjectPath(Item(apps, DbusValue::Int32(1)));
    std::string globals = ObjectPath(BusGet(first, "IKestrelApplication", "KSGlobals"));
    std::string counter = ObjectPath(Item(globals, DbusValue::Int32(1)));
    // Marked as ended before its objects are freed, so the collection stops counting it; the paths
    // the client still holds must go on answering, with empty values.
    gApps[0].runs = false;
    AppFreeAutomationObjects(&gApps[0]);
    EXPECT_EQ(ReplyText(BusGet(first, "IKestrelApplication", "Name")), "");
    EXPECT_EQ(BusGet(globals, "IKSGlobals", "Count").values.at(0).i, 0);
    EXPECT_EQ(ReplyText(BusGet(counter, "IKSGlobal", "Value")), "");
    // The write reports success all the same; the next check shows that it reached nothing.
    EXPECT_TRUE(BusSet(counter, "IKSGlobal", "Value", DbusValue::Text("99")).ok);
    EXPECT_EQ(gApps[0].globals[0].value, "12") << "a detached global writes nothing";
    EXPECT_EQ(BusGet(apps, "IKSApplications", "Count").values.at(0).i, 1);
}

TEST(GlobalTypeText, EveryTypeByteHasItsName) {
    struct Case {
        int type;
        const char* text;
    } cases[] = {{1, "String"},     {16, "String"}, {2, "Float"},   {8, "Float"},   {3, "Integer"},
                 {4, "SmallInt"},   {5, "Date"},    {6, "Logical"}, {13, "Object"}, {11, "Pen"},
                 {12, "Brush"},     {14, "Symbol"}, {15, "Font"},   {24, "Alias"},  {28, "Array"},
                 {29, "Structure"}, {0, "unknown"}, {99, "unknown"}};
    // Several numbers share a name, such as 1 and 16 for String, and numbers outside the table
    // give "unknown" rather than null.
    for (const Case& c : cases) EXPECT_STREQ(AutoGlobalTypeText(c.type), c.text) << c.type;
}

}  // namespace
