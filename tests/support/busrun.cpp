/*
 * Runs a program under a dbus-daemon of its own and talks to it as a client. PrivateBus writes the
 * daemon's configuration, starts it and learns its address from a pipe; AutomationSession starts
 * that bus, then the program with the bus address, then opens the client connection and waits
 * until the service name has an owner. Calls, property reads and writes and statements then pass
 * through CallOn, which turns each reply into a BusAnswer. Shutting down goes the other way:
 * client, program, bus.
 */
#include "tests/support/busrun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

const char* const kService = "org.orvane.Runtime";
const char* const kRootPath = "/org/orvane/Runtime";
const char* const kPrefix = "org.orvane.Runtime.";
const char* const kErrorPrefix = "org.orvane.Runtime.Error.Code";
const char* const kProperties = "org.freedesktop.DBus.Properties";

// Completes a short interface name: "IOrvane" becomes "org.orvane.Runtime.IOrvane". A name with a
// dot counts as complete, and an empty one stays empty, which CallOn passes on as a null
// interface.
std::string FullInterface(const std::string& iface) {
    if (iface.empty() || iface.find('.') != std::string::npos) return iface;
    return kPrefix + iface;
}

// Reads what dbus-daemon prints on `fd` up to the first new line, for at most `timeoutMs`.
std::string ReadLine(int fd, int timeoutMs) {
    std::string text;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A blocking read would hold the loop past its deadline while the daemon is silent, so the
    // descriptor is made non-blocking and polled every 2 ms.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            // End of file: every write end is closed, as when the daemon exits before it prints an
            // address.
            break;
        } else if (errno == EAGAIN || errno == EINTR) {
            usleep(2000);
        } else {
            break;
        }
    }
    std::size_t nl = text.find('\n');
    // A line cut short by the deadline or by end of file is dropped whole, so the caller gets
    // either a complete address or an empty string.
    return nl == std::string::npos ? std::string() : text.substr(0, nl);
}

BusAnswer CallOn(DbusBus* bus, const std::string& path, const std::string& iface, const std::string& member,
                 const DbusValues& args, int timeoutMs) {
    BusAnswer a;
    if (!bus) {
        a.errorName = "harness.NotConnected";
        a.errorText = "the client is not connected";
        return a;
    }
    std::string error;
    std::string full = FullInterface(iface);
    // The scaled milliseconds become microseconds, 5000 giving 5000000 at a scale of one; the cast
    // comes before the multiplication so that a long timeout cannot overflow an int.
    a.ok = DbusCallWait(bus, kService, path.c_str(), full.empty() ? nullptr : full.c_str(), member.c_str(),
                        args, &a.values, &error, static_cast<std::uint64_t>(ScaledMs(timeoutMs)) * 1000) != 0;
    if (!a.ok) {
        // On failure the first returned value carries the error's message. It is moved to
        // errorText and the values are cleared, so values are only ever filled in an answer that
        // is ok.
        a.errorName = error;
        if (!a.values.empty()) a.errorText = a.values[0].s;
        a.values.clear();
    }
    return a;
}

}  // namespace

bool BusToolsPresent(std::string* why) {
    if (ToolPresent("dbus-daemon")) return true;
    if (why) *why = "dbus-daemon is not installed (scripts/install-deps installs it)";
    return false;
}

// ---- PrivateBus -------------------------------------------------------------------------

PrivateBus::~PrivateBus() {
    Stop();
}

// Stops a daemon left from an earlier Start, then brings up a new one in a fresh folder. Both
// pointers may be null: without `services` the configuration names no service folder and the
// child's environment is not touched here.
bool PrivateBus::Start(std::string* why, const Services* services) {
    Stop();
    if (!BusToolsPresent(why)) return false;
    std::string folder = NewRunFolder("bus");
    folder_ = folder;
    std::string socket = folder + "/bus";
    // Our own configuration: one local socket, and no service activation
    // beyond the test's own services, so nothing outside the test can be
    // started or reached through this bus.
    std::string config = folder + "/bus.conf";
    const std::string serviceDir =
        services ? "  <servicedir>" + services->serviceDir + "</servicedir>\n" : std::string();
    WriteTextFile(config,
                  "<busconfig>\n"
                  "  <type>session</type>\n"
                  "  <listen>unix:path=" +
                      socket +
                      "</listen>\n"
                      "  <auth>EXTERNAL</auth>\n" +
                      serviceDir +
                      "  <policy context=\"default\">\n"
                      "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                      "    <allow eavesdrop=\"true\"/>\n"
                      "    <allow own=\"*\"/>\n"
                      "  </policy>\n"
                      "</busconfig>\n");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        if (why) *why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    ChildSpec spec;
    spec.argv = {"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                 "--print-address=" + std::to_string(fds[1])};
    // The pipe is close-on-exec, so its write end has to be listed here to reach the daemon, which
    // is told the descriptor's number by --print-address.
    spec.keepFds = {fds[1]};
    spec.errFile = folder + "/daemon.err";
    spec.dir = folder;
    if (services) {
        // The services reach the bus that started them.
        spec.env = services->env;
        // An address already in the services' environment is overwritten in place and otherwise
        // one is appended, so a service does not end up on the bus of the surrounding session.
        const std::string address = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + socket;
        bool set = false;
        for (std::string& e : spec.env)
            if (e.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0) e = address, set = true;
        if (!set) spec.env.push_back(address);
    }
    bool started = daemon_.Start(spec, why);
    // Our copy of the write end must go before reading: while it is open, a daemon that dies gives
    // no end of file and ReadLine would wait out its whole timeout.
    close(fds[1]);
    if (!started) {
        close(fds[0]);
        return false;
    }
    address_ = ReadLine(fds[0], ScaledMs(10000));
    close(fds[0]);
    if (address_.empty() || address_.find("unix:") != 0) {
        if (why)
            *why = "the private dbus-daemon gave no local address: " + address_ + " " +
                   ReadTextFile(folder + "/daemon.err");
        Stop();
        return false;
    }
    return true;
}

// Keeps folder_, so that Log can still read the daemon's error output after the stop.
void PrivateBus::Stop() {
    daemon_.Stop(ScaledMs(2000));
    address_.clear();
}

std::string PrivateBus::Log() const {
    return folder_.empty() ? std::string() : ReadTextFile(folder_ + "/daemon.err");
}

// The connection belongs to the caller, who must close it; the bus keeps no record of it. The
// environment is shared by the whole process, so no other thread may use it during this call.
DbusBus* PrivateBus::Connect(std::string* why) const {
    if (address_.empty()) {
        if (why) *why = "the private bus is not running";
        return nullptr;
    }
    // The bus layer connects to the address in the environment: it names
    // ours for the moment of the connection only.
    const char* before = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards `before` is only
    // tested for null, which tells a variable that was unset from one that was empty.
    std::string saved = before ? before : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    DbusBus* bus = nullptr;
    std::string reason;
    int ok = DbusOpenSession(&bus, &reason);
    if (before)
        setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!ok) {
        if (why) *why = reason;
        return nullptr;
    }
    return bus;
}

// ---- BusAnswer ----------------------------------------------------------------------------

int BusAnswer::ErrorCode() const {
    // "org.orvane.Runtime.Error.Code12" gives 12; success and errors with other names, such as
    // harness.NotConnected, give -1.
    std::size_t n = std::strlen(kErrorPrefix);
    if (ok || errorName.compare(0, n, kErrorPrefix) != 0) return -1;
    return std::atoi(errorName.c_str() + n);
}

// Shows the first value only. Integers and booleans share the field i; a double is printed with
// the stream's default six significant digits, so 3.14159265 reads "3.14159".
std::string BusAnswer::Text() const {
    if (values.empty()) return std::string();
    const DbusValue& v = values[0];
    switch (v.Held()) {
        case 'i':
        case 'n':
        case 'b':
            return std::to_string(v.i);
        case 'd': {
            std::ostringstream s;
            s << v.d;
            return s.str();
        }
        default:
            return v.s;
    }
}

std::string BusAnswer::Describe() const {
    if (ok) return "ok: " + Text();
    return "error " + errorName + ": " + errorText;
}

// ---- AutomationSession ----------------------------------------------------------------------

AutomationSession::AutomationSession(RunOptions options, std::vector<std::string> args)
    : options_(std::move(options)), args_(std::move(args)) {}

// Ends the session if the test did not, which also cleans up after a Start that failed halfway.
AutomationSession::~AutomationSession() {
    if (!finished_) Finish(2000);
}

bool AutomationSession::Start(std::string* why) {
    std::string reason;
    if (!bus_.Start(&reason)) {
        if (why) *why = reason;
        return false;
    }
    RunOptions o = options_;
    o.busAddress = bus_.Address();
    if (!program_.Start(args_, o, &reason)) {
        if (why) *why = reason;
        return false;
    }
    client_ = bus_.Connect(&reason);
    if (!client_) {
        if (why) *why = "the client did not connect to the private bus: " + reason;
        return false;
    }
    // The program is up once it holds its name; it may also end at once.
    bool owned = WaitUntil(
        [&] {
            // Ends the wait early when the program has exited; the check after the wait tells this
            // case from a claimed name.
            if (!program_.Running()) return true;
            DbusValues r;
            std::string e;
            return DbusCallWait(client_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "NameHasOwner", {DbusValue::Text(kService)}, &r, &e,
                                2000000) &&
                   !r.empty() && r[0].i;
        },
        options_.timeoutMs);
    if (!owned || !program_.Running()) {
        if (why) {
            *why = !program_.Running() ? "the program ended before it served the bus"
                                       : "the program did not claim org.orvane.Runtime in time";
            *why += "\n--- stderr ---\n" + program_.Err();
        }
        return false;
    }
    return true;
}

BusAnswer AutomationSession::Call(const std::string& path, const std::string& iface,
                                  const std::string& member, const DbusValues& args, int timeoutMs) {
    return CallOn(client_, path, iface, member, args, timeoutMs);
}

// The interface travels here as a text argument, which CallOn does not complete, so it is
// completed before the call.
BusAnswer AutomationSession::Get(const std::string& path, const std::string& iface,
                                 const std::string& property) {
    return Call(path, kProperties, "Get", {DbusValue::Text(FullInterface(iface)), DbusValue::Text(property)});
}

// The value is wrapped as a variant because the standard Set method takes one, whatever the
// property's type.
BusAnswer AutomationSession::Set(const std::string& path, const std::string& iface,
                                 const std::string& property, const DbusValue& value) {
    return Call(path, kProperties, "Set",
                {DbusValue::Text(FullInterface(iface)), DbusValue::Text(property), value.AsVariant()});
}

// The first success is remembered in app_, and later calls answer with that path without using the
// bus. A failure is not remembered, so the next call asks again.
BusAnswer AutomationSession::CreateInstance() {
    if (!app_.empty()) {
        BusAnswer a;
        a.ok = true;
        a.values.push_back(DbusValue::Path(app_));
        return a;
    }
    BusAnswer a = Call(kRootPath, "ClassFactory", "CreateInstance");
    if (a.ok && !a.values.empty()) app_ = a.values[0].s;
    return a;
}

const std::string& AutomationSession::App() {
    if (app_.empty()) CreateInstance();
    return app_;
}

// Creates the instance on first use. If there is still no path, the answer comes from
// CreateInstance and carries its error.
BusAnswer AutomationSession::Do(const std::string& statement) {
    const std::string& app = App();
    if (app.empty()) return CreateInstance();
    return Call(app, "IOrvane", "Do", {DbusValue::Text(statement)});
}

BusAnswer AutomationSession::Eval(const std::string& expression) {
    const std::string& app = App();
    if (app.empty()) return CreateInstance();
    return Call(app, "IOrvane", "Eval", {DbusValue::Text(expression)});
}

RunResult AutomationSession::Finish(int timeoutMs) {
    return End(true, timeoutMs);
}

RunResult AutomationSession::Leave(int timeoutMs) {
    return End(false, timeoutMs);
}

// Finish releases the instance first; Leave closes the connection with the instance still held, as
// a client that just goes away.
RunResult AutomationSession::End(bool giveBack, int timeoutMs) {
    // Set before anything else, so that the destructor does not end the session a second time.
    finished_ = true;
    if (client_) {
        // The answer is ignored, and a program that has already ended is not called.
        if (giveBack && !app_.empty() && program_.Running()) Call(app_, "Unknown", "Release", {}, 5000);
        DbusClose(client_);
        // Later calls on this session now answer harness.NotConnected instead of using a closed
        // connection.
        client_ = nullptr;
    }
    // The bus is stopped only after the program has finished, so the program does not lose its bus
    // while it is still ending.
    RunResult r = program_.Finish(timeoutMs);
    bus_.Stop();
    return r;
}
