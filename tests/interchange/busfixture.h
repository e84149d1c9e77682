#pragma once
// A private session bus for the automation tests: a dbus-daemon of our own on
// a socket in the test's folder, the service opened on it in automation mode,
// and one client connection whose calls run on a second thread while the test
// thread works the service, as the program's loop would.
#include <functional>
#include <string>

#include "platform/dbus/dbusbus.h"

// Whether the private bus and the service are up; `BusSkipReason` says why not.
bool BusReady();
const std::string& BusSkipReason();
// The client's connection (used only inside OnClient).
DbusBus* BusClient();
// Runs `work` on the client thread and serves the bus until it is done.
void OnClient(const std::function<void()>& work);

// Client calls, each run through OnClient. Call gives the results or, on an
// error reply, false with the error's name and text.
struct BusReply {
    bool ok = false;
    std::string errorName;
    std::string errorText;
    DbusValues values;
};
BusReply BusCall(const std::string& path, const std::string& iface, const std::string& member,
                 const DbusValues& args = {});
BusReply BusGet(const std::string& path, const std::string& iface, const std::string& property);
BusReply BusSet(const std::string& path, const std::string& iface, const std::string& property,
                const DbusValue& value);
// The application object's path (made once through the factory).
const std::string& BusApp();

#define REQUIRE_BUS()                                     \
    do {                                                  \
        if (!BusReady()) GTEST_SKIP() << BusSkipReason(); \
    } while (0)
