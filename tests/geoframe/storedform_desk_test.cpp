// The stored form of an embedded map read by the server, and the errors it
// reports: documents made here byte by byte hold maps stored by older
// versions (400 and on), with their text in the 2-byte character form or
// ending early, which open as maps; versions outside 400 to 780 and a wrong
// magic number are told in a box and the server ends, as it does when the
// main program cannot be reached or answers with another version.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/geoframe/embeddesk.h"

namespace {

const char* const kMapClassId = "{1D42EC71-7B28-11CE-B83D-00AA002C4F58}";

void PutLittle(std::string* out, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) *out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct StoredCase {
    const char* name;
    std::uint32_t magic;
    std::uint16_t version;
    bool wideText;     // the text in the framework's 2-byte character form
    bool endsEarly;    // the stream ends after the stored-text flag
    const char* told;  // the message the server shows, or null when the map opens
};

// The "Contents" stream as the layout gives it, with a workspace text that
// makes a map of the towns, and then `after`.
std::string Contents(const StoredCase& c, const std::string& maps, const std::string& after = "") {
    const std::string text = "Open Table \"" + maps + "/towns\" As towns Interactive\nMap From towns\n" +
                             "  Width 4 Units \"in\" Height 3 Units \"in\"\n" + after;
    std::string s;
    PutLittle(&s, c.magic, 4);
    PutLittle(&s, c.version, 2);
    PutLittle(&s, static_cast<std::uint32_t>(text.size()), 4);
    if (c.wideText) {
        s += "\xFF\xFE\xFF";
        PutLittle(&s, static_cast<std::uint32_t>(text.size()), 1);
        for (char ch : text) PutLittle(&s, static_cast<unsigned char>(ch), 2);
    } else {
        PutLittle(&s, static_cast<std::uint32_t>(text.size()), 1);
        s += text;
    }
    PutLittle(&s, 1, 2);  // the text is present
    if (c.endsEarly) return s;
    PutLittle(&s, 1, 2);  // the extent is set
    PutLittle(&s, 10160, 4);
    PutLittle(&s, 7620, 4);
    PutLittle(&s, 0, 2);  // no legend
    return s;
}

// A container document with one map object holding `contents`.
bool WriteDocument(const std::string& path, const std::string& contents, std::string* why) {
    EmbedStorage doc;
    doc.streams["Document"] = "Object 1\tOrvane.Map\t40\t40\t384\t288\n";
    EmbedStorage& object = doc.storages["Object 1"];
    object.classId = kMapClassId;
    object.streams["Contents"] = contents;
    return EmbedStorageSave(path, doc, why) != 0;
}

const StoredCase kOpening[] = {
    {"Version400", 0x02100D02, 400, false, false, nullptr},
    {"WideText", 0x02100D02, 780, true, false, nullptr},
    {"EndsAfterTheTextFlag", 0x02100D02, 780, false, true, nullptr},
};
const StoredCase kRefused[] = {
    {"Version399", 0x02100D02, 399, false, false,
     "stored by a version of Orvane Map that this one cannot read"},
    {"Version781", 0x02100D02, 781, false, false,
     "stored by a version of Orvane Map that this one cannot read"},
    {"NotAMap", 0x02100D03, 780, false, false, "The stored object is not an Orvane map."},
};

// The object of a document opened in the container and activated by a double click.
struct OpenedObject {
    ChildProcess container;
    WindowInfo window;
    bool Open(EmbedDesk& e, const std::string& document, const std::string& tag, std::string* why) {
        window = e.OpenContainer(&container, {document}, tag, why);
        if (!window.id) return false;
        Rect area;
        WaitUntil(
            [&] {
                area = e.DocumentArea(window.id);
                return !area.Empty();
            },
            10000);
        if (area.Empty()) {
            *why = "no document area in the container";
            return false;
        }
        // The object lies where the document says, 384 by 288 pixels.
        e.desk.DoubleClick(area.x + 40 + 192, area.y + 40 + 144);
        return true;
    }
    bool Close(EmbedDesk& e) { return e.CloseContainer(&container, window); }
};

// The box the map server shows (titled as the server), answered with Return; whether one came.
bool AnswerServerBox(EmbedDesk& e, long serverPid) {
    WindowInfo box = e.desk.WaitForTitle("Orvane Map", serverPid, 30000);
    if (!box.id) return false;
    e.desk.Activate(box.id);
    WaitUntil([&] { return e.desk.FocusWindow() == box.id; }, 10000);
    e.desk.Key("Return");
    return e.desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == box.id; }, 20000);
}

TEST(GeoframeStoredForm, OlderVersionsAndOtherFormsOfTheTextOpenAsMaps) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    for (const StoredCase& c : kOpening) {
        SCOPED_TRACE(c.name);
        const std::string document = e.Folder() + "/" + c.name + ".stg";
        ASSERT_TRUE(WriteDocument(document, Contents(c, maps), &why)) << why;
        OpenedObject o;
        ASSERT_TRUE(o.Open(e, document, c.name, &why)) << why;
        const Rect frame = e.WaitForObjectFrame(o.window.id);
        ASSERT_FALSE(frame.Empty()) << e.bus.Log();
        ASSERT_TRUE(WaitUntil([&] { return !e.MapWindow(o.window.id).Intersect(frame).Empty(); }, 40000))
            << e.bus.Log();
        const Image shot = e.desk.WaitForPicture(
            frame, [](const Image& i) { return DarkDots(i) >= 3; }, 30000);
        EXPECT_GE(DarkDots(shot), 3) << e.bus.Log();
        EXPECT_TRUE(o.Close(e)) << e.bus.Log();
    }
}

TEST(GeoframeStoredForm, AnotherVersionOrAnotherObjectIsToldAndTheServerEnds) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why;
    ASSERT_TRUE(e.Start(&why)) << why;
    for (const StoredCase& c : kRefused) {
        SCOPED_TRACE(c.name);
        const std::string document = e.Folder() + "/" + c.name + ".stg";
        ASSERT_TRUE(WriteDocument(document, Contents(c, e.Folder()), &why)) << why;
        // The server runs before the container asks for it: its end can be seen.
        ChildProcess server;
        const std::string tag = std::string(c.name) + "_server";
        ASSERT_TRUE(e.StartMapServer(&server, tag, &why)) << why;
        OpenedObject o;
        ASSERT_TRUE(o.Open(e, document, c.name, &why)) << why;
        ASSERT_TRUE(AnswerServerBox(e, server.Pid())) << e.Errors(tag);
        EXPECT_TRUE(TextHas(e.Errors(tag), c.told)) << e.Errors(tag);
        ASSERT_TRUE(server.WaitExit(ScaledMs(20000))) << e.Errors(tag);
        EXPECT_EQ(server.ExitCode(), 0) << e.Errors(tag);
        // The main program was never needed.
        EXPECT_TRUE(e.MainPrograms().empty());
        EXPECT_TRUE(o.container.Running());
        EXPECT_TRUE(o.Close(e)) << e.bus.Log();
    }
}

// Anybody may have written a document: its map's text runs as a window's
// text only, and a statement no window's text holds stops all of it.
TEST(GeoframeStoredForm, AStoredTextThatHoldsOtherStatementsRunsNothing) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why, maps;
    ASSERT_TRUE(e.StartWithMaps(&maps, &why)) << why;
    const std::string victim = e.Folder() + "/victim.txt";
    ASSERT_TRUE(WriteTextFile(victim, "kept\n"));
    const StoredCase c{"Hostile", 0x02100D02, 780, false, false, nullptr};
    const std::string document = e.Folder() + "/hostile.stg";
    ASSERT_TRUE(WriteDocument(document, Contents(c, maps, "Kill \"" + victim + "\"\n"), &why)) << why;
    ChildProcess server;
    ASSERT_TRUE(e.StartMapServer(&server, "server", &why)) << why;
    OpenedObject o;
    ASSERT_TRUE(o.Open(e, document, "hostile", &why)) << why;
    ASSERT_TRUE(AnswerServerBox(e, server.Pid())) << e.Errors("server");
    EXPECT_TRUE(TextHas(e.Errors("server"), "holds the statement Kill")) << e.Errors("server");
    EXPECT_EQ(ReadTextFile(victim), "kept\n");
    // Nothing of the text ran: no map was made in the object.
    EXPECT_TRUE(e.MapWindow(o.window.id).Empty());
    EXPECT_TRUE(o.Close(e)) << e.bus.Log();
}

TEST(GeoframeErrors, AMissingMainProgramIsToldAndTheServerEnds) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why;
    // Only the map server is registered.
    ASSERT_TRUE(e.Start(&why, false)) << why;
    ChildProcess server;
    ASSERT_TRUE(e.StartMapServer(&server, "server", &why)) << why;
    ChildProcess container;
    const WindowInfo window =
        e.OpenContainer(&container, {e.Folder() + "/doc.stg", "--insert", "Orvane.Map"}, "host", &why);
    ASSERT_NE(window.id, 0u) << why;
    // "Orvane cannot be started", then "Orvane could not be reached" as the server ends.
    ASSERT_TRUE(AnswerServerBox(e, server.Pid())) << e.Errors("server");
    ASSERT_TRUE(WaitUntil([&] { return TextHas(e.Errors("server"), "Orvane cannot be started"); }, 10000))
        << e.Errors("server");
    ASSERT_TRUE(AnswerServerBox(e, server.Pid())) << e.Errors("server");
    EXPECT_TRUE(TextHas(e.Errors("server"), "Orvane could not be reached.")) << e.Errors("server");
    ASSERT_TRUE(server.WaitExit(ScaledMs(20000))) << e.Errors("server");
    EXPECT_EQ(server.ExitCode(), 0) << e.Errors("server");
    EXPECT_TRUE(container.Running());
    EXPECT_TRUE(e.CloseContainer(&container, window));
}

// A main program of another version: answers the few members the server
// asks before it gives up, on the test's own connection to the bus.
class OtherVersionMainProgram {
  public:
    bool Start(EmbedDesk& e, std::string* why) {
        bus_ = e.bus.Connect(why);
        if (!bus_) return false;
        if (!DbusAddFallback(bus_, "/org/orvane/Runtime", Handle, this) ||
            !DbusRequestName(bus_, "org.orvane.Runtime", why))
            return false;
        thread_ = std::thread([this]() {
            while (!stop_) DbusProcess(bus_, 20000);
        });
        return true;
    }
    ~OtherVersionMainProgram() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (bus_) DbusClose(bus_);
    }
    std::atomic<int> versionAsked{0};

  private:
    static int Handle(void* context, DbusCall* call) {
        auto* self = static_cast<OtherVersionMainProgram*>(context);
        const std::string path = DbusCallPath(call), member = DbusCallMember(call);
        if (path == "/org/orvane/Runtime" && member == "CreateInstance")
            return DbusReply(call, {DbusValue::Path("/org/orvane/Runtime/Application")});
        if (member == "Introspect")
            return DbusReply(
                call,
                {DbusValue::Text("<node><interface name=\"org.orvane.Runtime.IOrvane\">"
                                 "<property name=\"Version\" type=\"s\" access=\"read\"><annotation "
                                 "name=\"org.orvane.Runtime.DispId\" value=\"1610678276\"/></property>"
                                 "<property name=\"Visible\" type=\"b\" access=\"readwrite\"><annotation "
                                 "name=\"org.orvane.Runtime.DispId\" value=\"1610678277\"/></property>"
                                 "</interface></node>")});
        if (member == "Get") {
            ++self->versionAsked;
            return DbusReply(call, {DbusValue::Text("650").AsVariant()});
        }
        return DbusReply(call, {});
    }
    DbusBus* bus_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

TEST(GeoframeErrors, AMainProgramOfAnotherVersionIsToldAndTheServerEnds) {
    ORV_REQUIRE_DESK_BUS_TOOLS();
    EmbedDesk e;
    std::string why;
    ASSERT_TRUE(e.Start(&why)) << why;
    OtherVersionMainProgram other;
    ASSERT_TRUE(other.Start(e, &why)) << why;
    ChildProcess server;
    ASSERT_TRUE(e.StartMapServer(&server, "server", &why)) << why;
    ChildProcess container;
    const WindowInfo window =
        e.OpenContainer(&container, {e.Folder() + "/doc.stg", "--insert", "Orvane.Map"}, "host", &why);
    ASSERT_NE(window.id, 0u) << why;
    ASSERT_TRUE(AnswerServerBox(e, server.Pid())) << e.Errors("server");
    EXPECT_GT(other.versionAsked.load(), 0);
    EXPECT_TRUE(TextHas(e.Errors("server"), "another version answered")) << e.Errors("server");
    ASSERT_TRUE(server.WaitExit(ScaledMs(20000))) << e.Errors("server");
    EXPECT_EQ(server.ExitCode(), 0) << e.Errors("server");
    EXPECT_TRUE(e.MainPrograms().empty());
    EXPECT_TRUE(e.CloseContainer(&container, window));
}

}  // namespace
