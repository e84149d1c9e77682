#pragma once
// What the DDE tests share: a private session bus, the built program started
// on it as a server of a compiled program or run as a client of statement
// files, and the test itself as another program on the bus (a plain D-Bus
// client of the service, as any program with a D-Bus binding would be).
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kestrel_lib/builtins.h"
#include "platform/dbus/dbusbus.h"
#include "tests/support/busrun.h"
#include "tests/support/ksxasm.h"
#include "tests/support/progrun.h"

inline constexpr const char* kDdeService = "org.orvane.Dde.Orvane";
inline constexpr const char* kDdeRoot = "/org/orvane/Dde";
inline constexpr const char* kDdeTopic = "org.orvane.Dde.Topic";

// The id of a built-in function for a listing (fn:ID/COUNT).
inline std::string DdeFn(const char* name) {
    return std::to_string(BuiltinLookup(name, 9999));
}

// The server's program: two globals for the items, and a RemoteMsgHandler
// that counts the command texts it is sent and keeps the last one (the text
// "quit" ends the program).
inline std::string DdeServerListing() {
    const std::string ci = DdeFn("CommandInfo");
    return "version 780\n"
           "global string greeting\n"
           "global integer count\n"
           "proc Main\n"
           "  assign g:greeting {\"hello\"}\n"
           "  assign g:count {0}\n"
           "end\n"
           "proc RemoteMsgHandler\n"
           "  cond {1000 fn:" +
           ci +
           "/1 \"quit\" =}\n"
           "  jf go\n"
           "  end_program\n"
           "go:\n"
           "  assign g:count {g:count 1 +}\n"
           "  assign g:greeting {1000 fn:" +
           ci +
           "/1}\n"
           "end\n";
}

// A program that stays busy (it never looks at the bus) until the file "go" appears.
inline std::string DdeBusyListing() {
    return "version 780\n"
           "proc Main\n"
           "  stmt Print {\"busy\"}\n"
           "wait:\n"
           "  cond {\"go\" fn:" +
           DdeFn("FileExists") +
           "/1}\n"
           "  jf wait\n"
           "end\n";
}

inline bool DdeAssemble(const std::string& listing, const std::string& path, std::string* why) {
    std::vector<std::uint8_t> bytes;
    if (!ksxasm::Assemble(listing, &bytes, why)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The DDeTimeout setting of a run's settings file.
inline bool DdeSetTimeout(const RunOptions& o, std::uint32_t ms) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", ms);
    return WriteTextFile(o.registry, std::string("[HKEY_LOCAL_MACHINE\\Software\\Orvane\\Orvane\\Common]\n"
                                                 "\"DDeTimeout\"=dword:") +
                                         hex + "\n");
}

// The test as a program on the bus: it opens conversations, calls the
// topic's members and hears the Changed signals sent to it.
class DdePeer {
  public:
    struct Heard {
        std::int32_t conversation;
        std::string item, value;
    };
    ~DdePeer() { Close(); }
    bool Open(const PrivateBus& bus, std::string* why) {
        bus_ = bus.Connect(why);
        if (!bus_) return false;
        return DbusWatchSignal(bus_, kDdeTopic, "Changed", HeardEntry, this) != 0;
    }
    // Leaves the bus, as a program that ends or is killed does.
    void Close() {
        if (bus_) DbusClose(bus_);
        bus_ = nullptr;
    }
    BusAnswer Call(const std::string& path, const std::string& iface, const std::string& member,
                   const DbusValues& args, int timeoutMs = 10000) {
        BusAnswer a;
        std::string error;
        a.ok = DbusCallWait(bus_, kDdeService, path.c_str(), iface.c_str(), member.c_str(), args, &a.values,
                            &error, static_cast<std::uint64_t>(ScaledMs(timeoutMs)) * 1000) != 0;
        if (!a.ok) {
            a.errorName = error;
            if (!a.values.empty()) a.errorText = a.values[0].s;
            a.values.clear();
        }
        return a;
    }
    // Opens a conversation: its topic's path and number (false when refused).
    bool Connect(const std::string& topic, std::string* path, std::int32_t* conversation,
                 BusAnswer* answer = nullptr) {
        BusAnswer a = Call(kDdeRoot, "org.orvane.Dde.Service", "Connect", {DbusValue::Text(topic)});
        if (answer) *answer = a;
        if (!a.ok || a.values.size() != 2) return false;
        *path = a.values[0].s;
        *conversation = static_cast<std::int32_t>(a.values[1].i);
        return true;
    }
    BusAnswer Topic(const std::string& path, const std::string& member, std::int32_t conversation,
                    const std::vector<std::string>& texts = {}) {
        DbusValues args{DbusValue::Int32(conversation)};
        for (const std::string& t : texts) args.push_back(DbusValue::Text(t));
        return Call(path, kDdeTopic, member, args);
    }
    // Waits (scaled) until a Changed signal of the item whose value holds `part` came.
    bool WaitHeard(const std::string& item, const std::string& part, int timeoutMs = 10000) {
        return WaitUntil(
            [&] {
                DbusProcess(bus_, 20000);
                for (const Heard& h : heard_)
                    if (h.item == item && h.value.find(part) != std::string::npos) return true;
                return false;
            },
            timeoutMs);
    }
    const std::vector<Heard>& HeardSoFar() const { return heard_; }
    // Whether the service's name has an owner on the bus.
    bool ServiceOwned() {
        DbusValues r;
        std::string e;
        return DbusCallWait(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "NameHasOwner", {DbusValue::Text(kDdeService)}, &r, &e, 2000000) &&
               !r.empty() && r[0].i;
    }

  private:
    static void HeardEntry(void* context, const char*, const char*, const DbusValues& args) {
        if (args.size() != 3 || args[0].Held() != 'i') return;
        static_cast<DdePeer*>(context)->heard_.push_back(
            {static_cast<std::int32_t>(args[0].i), args[1].s, args[2].s});
    }
    DbusBus* bus_ = nullptr;
    std::vector<Heard> heard_;
};

// Another program's DDE server, as any program with a D-Bus binding may offer
// one: its service answers Connect on any topic, and every Request with
// `answer`; with `silent` set it never answers a Request. It serves on a
// thread of its own while the client runs.
class DdeFakeServer {
  public:
    ~DdeFakeServer() { Stop(); }
    bool Start(const PrivateBus& bus, const std::string& busName, std::string answer, bool silent,
               std::string* why) {
        bus_ = bus.Connect(why);
        if (!bus_) return false;
        answer_ = std::move(answer);
        silent_ = silent;
        if (!DbusRequestName(bus_, busName.c_str(), why) || !DbusAddFallback(bus_, kDdeRoot, Handle, this))
            return false;
        thread_ = std::thread([this] {
            while (!stop_) DbusProcess(bus_, 20000);
        });
        return true;
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (DbusCall* c : kept_) DbusCallFree(c);
        kept_.clear();
        if (bus_) DbusClose(bus_);
        bus_ = nullptr;
    }

  private:
    static int Handle(void* context, DbusCall* call) {
        auto* self = static_cast<DdeFakeServer*>(context);
        std::string member = DbusCallMember(call);
        if (member == "Connect")
            return DbusReply(call, {DbusValue::Path("/org/orvane/Dde/Sheet"), DbusValue::Int32(1)});
        if (member == "Request") {
            if (!self->silent_) return DbusReply(call, {DbusValue::Text(self->answer_)});
            // Kept unanswered: the client waits for its time-out.
            self->kept_.push_back(DbusCallKeep(call));
            return 1;
        }
        return DbusReply(call, {});
    }
    DbusBus* bus_ = nullptr;
    std::string answer_;
    bool silent_ = false;
    std::vector<DbusCall*> kept_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A private bus, the built program serving a compiled program on it, and the test's peer.
class DdeCase : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!BusToolsPresent(&why)) {
            if (OrvToolsRequired()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        ASSERT_TRUE(bus_.Start(&why)) << why;
        ASSERT_TRUE(peer_.Open(bus_, &why)) << why;
        folder_ = NewRunFolder("dde");
    }
    void TearDown() override {
        peer_.Close();
        if (server_.Pid() > 0) server_.Finish(2000);
        bus_.Stop();
    }
    // Options of a run on the private bus, in a folder of its own.
    RunOptions OnBus(const std::string& tag) {
        RunOptions o;
        o.folder = folder_ + "/" + tag;
        o.busAddress = bus_.Address();
        PrepareRunFolders(&o);
        return o;
    }
    // Starts `orvanepro -server server.ksx` (with `extra` switches first) and
    // waits until its program's topic is offered.
    bool StartServer(std::string* why, const std::vector<std::string>& extra = {},
                     const std::string& listing = DdeServerListing()) {
        RunOptions o = OnBus("server");
        o.timeoutMs = 120000;
        serverPath_ = o.workDir + "/server.ksx";
        if (!DdeAssemble(listing, serverPath_, why) ||
            !DdeAssemble(DdeBusyListing(), o.workDir + "/busy.ksx", why))
            return false;
        std::vector<std::string> args = extra;
        args.push_back("-server");
        args.push_back(serverPath_);
        if (!server_.Start(args, o, why)) return false;
        bool up = WaitUntil(
            [&] {
                if (!server_.Running()) return true;
                std::string path;
                std::int32_t conversation = 0;
                if (!peer_.Connect("System", &path, &conversation)) return false;
                BusAnswer topics = peer_.Topic(path, "Request", conversation, {"Topics"});
                peer_.Topic(path, "Disconnect", conversation);
                return topics.ok && topics.Text().find("server.ksx") != std::string::npos;
            },
            20000);
        if (!up || !server_.Running()) {
            if (why) *why = "the server did not offer its program's topic\n--- stderr ---\n" + server_.Err();
            return false;
        }
        return true;
    }
    // Runs a statement file on the bus (headless); `timeoutMs` unscaled.
    RunResult Client(const std::string& body, const std::string& tag, std::uint32_t ddeTimeoutMs = 0,
                     int timeoutMs = 30000) {
        RunOptions o = OnBus(tag);
        o.timeoutMs = timeoutMs;
        if (ddeTimeoutMs) DdeSetTimeout(o, ddeTimeoutMs);
        return RunStatements(std::string(kWorkspaceHeader) + body, o, "client.kws");
    }

    PrivateBus bus_;
    DdePeer peer_;
    RunningProgram server_;
    std::string folder_;
    std::string serverPath_;
};
