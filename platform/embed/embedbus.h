#pragma once
// The conversation of the embedding layer on the session bus, one thread a
// program as a single-threaded apartment has it: calls that arrive are
// queued and run from the program's loop, never inside the bus's own
// dispatch, and a program that waits for the answer to its own call runs
// the calls that arrive meanwhile, so that a server may call back into the
// container that is waiting for it (and the other way round).
#include <functional>
#include <string>
#include <vector>

#include "platform/dbus/dbusbus.h"

// Interfaces of the layer (docs/embedding.md).
constexpr const char* kEmbedObjectIface = "org.orvane.Embed.Object";
constexpr const char* kEmbedSiteIface = "org.orvane.Embed.Site";
constexpr const char* kEmbedFactoryMember = "CreateInstance";

// The answer of a call: the results, or the error's name and text.
struct EmbedAnswer {
    bool ok = false;
    DbusValues values;
    std::string errorName;
    std::string errorText;
    // The first result read as text, number or logical.
    std::string Text(std::size_t i = 0) const;
    long long Int(std::size_t i = 0) const;
};

// One method of a served object: fills `out`, or returns false with the
// error's name and text.
using EmbedMethod = std::function<bool(const DbusValues& args, DbusValues* out, std::string* errorName,
                                       std::string* errorText)>;
struct EmbedMethodDef {
    std::string name;
    std::string inTypes;   // D-Bus letters of the arguments
    std::string outTypes;  // and of the results
    EmbedMethod run;
};

// Opens the one connection of the program (the session bus); 0 with `why`.
int EmbedBusOpen(std::string* why);
void EmbedBusClose();
DbusBus* EmbedBusRaw();
const char* EmbedBusUniqueName();
// Claims a well-known name, or gives it up.
int EmbedBusClaim(const std::string& name, std::string* why);
void EmbedBusRelease(const std::string& name);

// Serves an object at `path` with the methods of `iface`; Introspect is
// answered from the definitions. A second Serve of a path replaces it.
void EmbedServe(const std::string& path, const std::string& iface, std::vector<EmbedMethodDef> methods);
void EmbedUnserve(const std::string& path);
// The unique bus name of the caller while a served method runs.
const char* EmbedCallSender();
// How many calls of this program wait for their answer now (the calls served
// meanwhile run inside those waits).
int EmbedCallsWaiting();

// Calls and waits for the answer (0: no limit but the bus's own of five
// minutes), running the calls that arrive meanwhile.
EmbedAnswer EmbedCall(const std::string& destination, const std::string& path, const std::string& iface,
                      const std::string& member, const DbusValues& args = {}, int timeoutMs = 0);
// Sends a call whose answer nobody waits for.
void EmbedCallNoWait(const std::string& destination, const std::string& path, const std::string& iface,
                     const std::string& member, const DbusValues& args = {});

// Starts the program that serves a well-known name (bus activation) when no
// program holds it, and gives the unique name of the holder ("" with `why`).
// The holder must answer within `timeoutMs` (0: the bus's own limits);
// `timedOut` tells whether it did not.
std::string EmbedActivate(const std::string& name, std::string* why, int timeoutMs = 0,
                          bool* timedOut = nullptr);
// Whether an answer is the bus's word that the callee did not answer in time.
bool EmbedTimedOut(const EmbedAnswer& answer);
// Tells `gone` once, when the connection of `uniqueName` leaves the bus.
void EmbedWatchGone(const std::string& uniqueName, std::function<void()> gone);

// Handles what has arrived and runs the queued calls; the program's loop
// calls it when the connection's descriptor is readable and now and then.
// Returns 0 when the connection is gone.
int EmbedBusPump();
// Whether queued calls wait to run.
bool EmbedBusBusy();

// Bytes as base64 text (pictures cross the bus that way) and back.
std::string EmbedBase64(const std::string& bytes);
std::string EmbedUnbase64(const std::string& text);
