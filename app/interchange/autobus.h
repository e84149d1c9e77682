#pragma once
// The automation server on the user's session bus: the service name
// "org.orvane.Runtime", one object path per automation object, the members
// as methods and properties of "org.orvane.Runtime.<interface>", errors as
// bus errors that carry the code. Clients give back what they were handed
// with Release, and whatever a client still holds is given back when it
// leaves the bus.
#include <cstdint>
#include <string>

#include "core/types.h"

constexpr const char* kAutoBusName = "org.orvane.Runtime";
constexpr const char* kAutoRootPath = "/org/orvane/Runtime";
constexpr const char* kAutoAppPath = "/org/orvane/Runtime/Application";
constexpr const char* kAutoInterfacePrefix = "org.orvane.Runtime.";
// The error of a member that raised errors: this prefix and the code (message + 1000).
constexpr const char* kAutoErrorPrefix = "org.orvane.Runtime.Error.Code";

// Connects to the session bus, claims the name and makes the application
// object. In automation mode the object is handed out once through the
// factory at the root path; otherwise it stands at its path from the start
// (the running program's object). 0 with the reason in `why`.
Flag16 StartAutomationServer(bool automationMode, std::string* why);
// Handles what has arrived and waits at most `waitMicros`; delivers the
// callbacks once a second. 0 when the bus connection is gone.
Flag16 AutomationServicePump(std::uint64_t waitMicros);
void StopAutomationServer();
// The number of object paths exported now (tests).
int AutomationExportedCount();

// The service loop of an "-Automation" run (also "/Automation",
// "-Embedding"), once the program has started as every mode starts: serves
// until no client holds an object, then gives the exit status.
int AutomationServe();
