#pragma once
// Automation from outside: `orvanepro -Automation` on a private session bus
// (a dbus-daemon of the test's own, on a socket in a private folder, with no
// service activation), driven by a client connection as another program
// would drive it. Nothing here can reach the user's own bus: the daemon's
// address is handed to the program and to the client explicitly.
#include <string>
#include <vector>

#include "platform/dbus/dbusbus.h"
#include "platform/embed/embedbus.h"
#include "tests/support/progrun.h"

// Whether dbus-daemon is installed; `why` says what is missing.
bool BusToolsPresent(std::string* why);

// A dbus-daemon of our own for the life of the object.
class PrivateBus {
  public:
    // Service activation, for tests of programs that a client's call starts:
    // the daemon starts the services described in `serviceDir` (nothing
    // else), each with `env` as its whole environment (the bus's own address
    // as DBUS_SESSION_BUS_ADDRESS is put in).
    struct Services {
        std::string serviceDir;
        std::vector<std::string> env;
    };
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    bool Start(std::string* why, const Services* services = nullptr);
    void Stop();
    const std::string& Address() const { return address_; }
    // What the daemon, and the services it started, wrote to standard error.
    std::string Log() const;
    // A client connection to this bus, never to another; null with `why`.
    DbusBus* Connect(std::string* why) const;

  private:
    ChildProcess daemon_;
    std::string address_;
    std::string folder_;
};

// The answer of one call: the results, or the error's name and text.
struct BusAnswer {
    bool ok = false;
    std::string errorName;
    std::string errorText;
    DbusValues values;
    // n of "org.orvane.Runtime.Error.Code<n>" (the message number + 1000); -1 otherwise.
    int ErrorCode() const;
    // The first result as text ("" when none; numbers written out).
    std::string Text() const;
    std::string Describe() const;
};

// One automation server and one client.
//   AutomationSession s;                       // headless
//   AutomationSession s(RunOptions{.display = desk.Display()});  // under the virtual desktop
//   ASSERT_TRUE(s.Start(&why)) << why;
//   EXPECT_TRUE(s.Do("Print 1").ok);
class AutomationSession {
  public:
    explicit AutomationSession(RunOptions options = {}, std::vector<std::string> args = {"-Automation"});
    ~AutomationSession();
    AutomationSession(const AutomationSession&) = delete;
    AutomationSession& operator=(const AutomationSession&) = delete;

    // Starts the bus and the program, waits until the program holds its bus
    // name, and connects the client. False with `why` (and the program's
    // standard error) when any of it failed.
    bool Start(std::string* why);
    const std::string& Address() const { return bus_.Address(); }
    RunningProgram& Program() { return program_; }
    const std::string& Folder() const { return program_.Options().folder; }
    // The options the program is to start with (changed before Start).
    RunOptions& StartOptions() { return options_; }

    // A call to the service. `iface` is a full interface name or a short one
    // of the program's ("IOrvane" becomes "org.orvane.Runtime.IOrvane").
    BusAnswer Call(const std::string& path, const std::string& iface, const std::string& member,
                   const DbusValues& args = {}, int timeoutMs = 20000);
    BusAnswer Get(const std::string& path, const std::string& iface, const std::string& property);
    BusAnswer Set(const std::string& path, const std::string& iface, const std::string& property,
                  const DbusValue& value);

    // CreateInstance on /org/orvane/Runtime (once; the later calls give the same path).
    BusAnswer CreateInstance();
    // The application object's path ("" when CreateInstance failed).
    const std::string& App();
    // Do and Eval of the application object.
    BusAnswer Do(const std::string& statement);
    BusAnswer Eval(const std::string& expression);

    // Gives the application object back, leaves the bus and waits (scaled
    // `timeoutMs`) for the program to end; what the run did. The program is
    // killed when it does not end in time (timedOut is then set).
    RunResult Finish(int timeoutMs = 10000);
    // Leaves the bus holding everything it was given, as a client that ends
    // or dies without giving back does, and waits for the program as Finish does.
    RunResult Leave(int timeoutMs = 10000);

  private:
    RunResult End(bool giveBack, int timeoutMs);
    RunOptions options_;
    std::vector<std::string> args_;
    PrivateBus bus_;
    RunningProgram program_;
    DbusBus* client_ = nullptr;
    std::string app_;
    bool finished_ = false;
};

// The bytes of a base64 text, as the data objects hand them over.
inline std::string Unbase64(const std::string& text) {
    return EmbedUnbase64(text);
}

// Skips the test when the bus tools are missing; on CI (CI=true), where
// scripts/install-deps installs them, that is a failure instead.
#define ORV_REQUIRE_BUS_TOOLS()                            \
    do {                                                   \
        std::string orvMissing_;                           \
        if (!BusToolsPresent(&orvMissing_)) {              \
            if (OrvToolsRequired()) FAIL() << orvMissing_; \
            GTEST_SKIP() << orvMissing_;                   \
        }                                                  \
    } while (0)
