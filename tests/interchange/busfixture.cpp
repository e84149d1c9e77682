/*
 * Gives the tests a session bus of their own, with the automation server and a client both living
 * in the test process. The environment starts a dbus-daemon, then the server, then the client
 * connection, once before the tests; a step that fails leaves its reason in gWhy and gReady stays
 * false. Calls from the tests end up in OnClient, which does the blocking work on a second thread
 * while the calling thread pumps the server.
 */
#include "tests/interchange/busfixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "interchange/autobus.h"
#include "tests/support/testsupport.h"

namespace {

pid_t gDaemon = 0;
bool gReady = false;
std::string gWhy;
DbusBus* gClient = nullptr;
std::string gAppPath;

bool FindProgram(const char* name) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
        if (access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Starts dbus-daemon on a socket in the private folder; the address it listens on.
bool StartDaemon(std::string* address) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::string socket = OrvTestTempDir() + "/bus";
    std::string listen = "--address=unix:path=" + socket;
    // The child inherits the write end of the pipe under the same number, so the daemon can print
    // its address there after the exec.
    std::string print = "--print-address=" + std::to_string(fds[1]);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The daemon's own notices (resource limits it may not raise) are not the test's.
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 2);
        // With --nofork the daemon keeps the pid that fork returned, so kill and waitpid in
        // TearDown reach it.
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", listen.c_str(),
               print.c_str(), static_cast<char*>(nullptr));
        // Reached only if the exec failed. _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held the write end open, read could not report the end if the daemon quit
    // without printing.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return false;
    }
    gDaemon = pid;
    char buffer[512] = {};
    std::size_t used = 0;
    // The address may arrive in pieces, so reading goes on to the line end, the end of the pipe or
    // a full buffer.
    while (used + 1 < sizeof buffer) {
        ssize_t n = read(fds[0], buffer + used, sizeof buffer - 1 - used);
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
        if (std::memchr(buffer, '\n', used)) break;
    }
    close(fds[0]);
    std::string text(buffer, used);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    *address = text;
    return !text.empty();
}

class BusEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!FindProgram("dbus-daemon")) {
            gWhy = "dbus-daemon is not installed (scripts/install-deps installs it)";
            return;
        }
        std::string address;
        if (!StartDaemon(&address)) {
            gWhy = "the private dbus-daemon did not start";
            return;
        }
        // Has to be set before the server and the client open their connections, since this
        // variable is how they find the private bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        std::string why;
        if (!StartAutomationServer(true, &why)) {
            gWhy = "the automation service did not open: " + why;
            return;
        }
        if (!DbusOpenSession(&gClient, &why)) {
            gWhy = "the client did not connect: " + why;
            return;
        }
        gReady = true;
    }
    // Also runs after a SetUp that stopped half way, hence the checks. The daemon goes last, after
    // both connections to it, and waitpid collects it so that no zombie is left.
    void TearDown() override {
        if (gClient) DbusClose(gClient);
        gClient = nullptr;
        StopAutomationServer();
        if (gDaemon > 0) {
            kill(gDaemon, SIGTERM);
            waitpid(gDaemon, nullptr, 0);
        }
    }
};

// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// deletes it.
[[maybe_unused]] ::testing::Environment* const gEnvironment =
    ::testing::AddGlobalTestEnvironment(new BusEnvironment);

}  // namespace

bool BusReady() {
    return gReady;
}
const std::string& BusSkipReason() {
    return gWhy;
}
DbusBus* BusClient() {
    return gClient;
}

// A blocking call made on the pumping thread would wait for an answer that only this thread can
// produce.
void OnClient(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread client([&] {
        work();
        done = true;
    });
    while (!done) AutomationServicePump(5000);
    client.join();
    AutomationServicePump(0);
}

BusReply BusCall(const std::string& path, const std::string& iface, const std::string& member,
                 const DbusValues& args) {
    BusReply reply;
    OnClient([&] {
        std::string error;
        // An empty interface is sent as none, which D-Bus allows for method calls. On failure the
        // first value is the error text; it is moved out so that no test takes it for a result.
        reply.ok = DbusCallWait(gClient, kAutoBusName, path.c_str(), iface.empty() ? nullptr : iface.c_str(),
                                member.c_str(), args, &reply.values, &error, 10000000) != 0;
        if (!reply.ok) {
            reply.errorName = error;
            if (!reply.values.empty()) reply.errorText = reply.values[0].s;
            reply.values.clear();
        }
    });
    return reply;
}

BusReply BusGet(const std::string& path, const std::string& iface, const std::string& property) {
    return BusCall(path, "org.freedesktop.DBus.Properties", "Get",
                   {DbusValue::Text(std::string(kAutoInterfacePrefix) + iface), DbusValue::Text(property)});
}

BusReply BusSet(const std::string& path, const std::string& iface, const std::string& property,
                const DbusValue& value) {
    return BusCall(path, "org.freedesktop.DBus.Properties", "Set",
                   {DbusValue::Text(std::string(kAutoInterfacePrefix) + iface), DbusValue::Text(property),
                    value.AsVariant()});
}

const std::string& BusApp() {
    // The factory hands the application out only once, so the path is kept. After a failure it
    // stays empty and the next call tries again.
    if (gAppPath.empty() && gReady) {
        BusReply r = BusCall(kAutoRootPath, "org.orvane.Runtime.ClassFactory", "CreateInstance");
        if (r.ok && !r.values.empty()) gAppPath = r.values[0].s;
    }
    return gAppPath;
}
