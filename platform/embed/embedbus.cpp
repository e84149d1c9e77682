/*
 * Runs a program's side of the session bus over one process-wide connection, gEmbed. Incoming
 * calls are queued by Arrive and carried out by RunQueued, either from the program's loop through
 * EmbedBusPump or inside the wait loop of EmbedCall, so a served method may make calls of its own
 * and be re-entered. The shared globals have no lock, so all of this belongs on one thread.
 * EmbedBusOpen has to succeed first. Code that touches gEmbed after running a served method must
 * test it again, since the method may have closed the bus.
 */
#include "platform/embed/embedbus.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

namespace {

struct Served {
    std::string iface;
    std::vector<EmbedMethodDef> methods;
};

// `call` is the reference taken by DbusCallKeep. Whoever takes the entry ends it with one
// DbusCallFree: RunOne for a call that is run, EmbedBusClose for those still queued.
struct Arrived {
    DbusCall* call;
    std::string path, iface, member;
    DbusValues args;
};

struct EmbedConnection {
    DbusBus* bus = nullptr;
    std::map<std::string, Served> objects;
    std::deque<Arrived> queue;
    // Keyed by unique name. Several callbacks may share a name, and NameGone takes the whole list
    // out at once.
    std::map<std::string, std::vector<std::function<void()>>> watched;
    bool running = false;
};
EmbedConnection* gEmbed = nullptr;
std::string gSender;
// Depth of the nested waits in EmbedCall: 2 when a method served during one wait makes a call
// itself.
int gCallsWaiting = 0;

const char* kIntrospectIface = "org.freedesktop.DBus.Introspectable";

// The type strings are split letter by letter, "iiii" giving four arguments, so each argument has
// to be a single-letter type.
std::string Describe(const std::string& iface, const std::vector<EmbedMethodDef>& methods) {
    std::string xml =
        "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n"
        " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
        "  <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
        " </interface>\n <interface name=\"" +
        iface + "\">\n";
    for (const EmbedMethodDef& m : methods) {
        xml += "  <method name=\"" + m.name + "\">";
        for (char t : m.inTypes) {
            xml += "<arg type=\"";
            xml += t;
            xml += "\" direction=\"in\"/>";
        }
        for (char t : m.outTypes) {
            xml += "<arg type=\"";
            xml += t;
            xml += "\" direction=\"out\"/>";
        }
        xml += "</method>\n";
    }
    return xml + " </interface>\n</node>\n";
}

// Introspect is answered on the spot because it runs no served method. A path without an object
// still gets a valid description, under a placeholder interface.
int Arrive(void*, DbusCall* call) {
    if (!gEmbed) return 0;
    Arrived a;
    a.path = DbusCallPath(call);
    a.iface = DbusCallInterface(call);
    a.member = DbusCallMember(call);
    if (!DbusCallArgs(call, &a.args))
        return DbusReplyError(call, "org.freedesktop.DBus.Error.InvalidArgs", "Arguments of unknown types.");
    if (a.iface == kIntrospectIface && a.member == "Introspect") {
        auto it = gEmbed->objects.find(a.path);
        std::string xml = it == gEmbed->objects.end() ? Describe("org.orvane.Embed.None", {})
                                                      : Describe(it->second.iface, it->second.methods);
        return DbusReply(call, {DbusValue::Text(xml)});
    }
    // The reply is sent later from RunOne, so the call must outlive this callback.
    a.call = DbusCallKeep(call);
    gEmbed->queue.push_back(std::move(a));
    return 1;
}

void RunOne(Arrived& a) {
    // The object is looked up when the call runs, not when it arrives. A call without an interface
    // matches by member alone, and of two definitions with the same name the last one wins.
    auto it = gEmbed->objects.find(a.path);
    const EmbedMethodDef* def = nullptr;
    if (it != gEmbed->objects.end() && (a.iface.empty() || a.iface == it->second.iface))
        for (const EmbedMethodDef& m : it->second.methods)
            if (m.name == a.member) def = &m;
    if (!def) {
        DbusReplyError(a.call, "org.freedesktop.DBus.Error.UnknownMethod", "No such object or member.");
        DbusCallFree(a.call);
        return;
    }
    DbusValues out;
    std::string errorName, errorText;
    // The definition may go (an object unserved by its own method): run a copy.
    EmbedMethod run = def->run;
    // Served methods can nest through EmbedCall, so the outer caller's name is put back
    // afterwards.
    std::string outer = gSender;
    gSender = DbusCallSender(a.call);
    const bool ok = run(a.args, &out, &errorName, &errorText);
    gSender = outer;
    // The method may have closed the bus, which leaves nothing to reply on. This call had already
    // left the queue, so EmbedBusClose did not free it.
    if (!gEmbed) {
        DbusCallFree(a.call);
        return;
    }
    if (ok)
        DbusReply(a.call, out);
    else
        DbusReplyError(a.call, errorName.empty() ? "org.orvane.Embed.Error.Failed" : errorName.c_str(),
                       errorText.c_str());
    DbusCallFree(a.call);
}

// A nested wait may empty the queue from inside RunOne: if the first of two queued calls makes a
// call itself, the second can be answered before the first.
void RunQueued() {
    // Nested waits run calls too: each call is taken off the queue before it runs.
    while (gEmbed && !gEmbed->queue.empty()) {
        Arrived a = std::move(gEmbed->queue.front());
        gEmbed->queue.pop_front();
        RunOne(a);
    }
}

void NameGone(void*, const char* name) {
    if (!gEmbed || !name) return;
    auto it = gEmbed->watched.find(name);
    if (it == gEmbed->watched.end()) return;
    // The list leaves the map before any callback runs, because a callback may add watches and
    // change the map. It also means a second report of the same name finds nothing.
    std::vector<std::function<void()>> todo = std::move(it->second);
    gEmbed->watched.erase(it);
    for (auto& f : todo) f();
}

const std::string kNoText;

}  // namespace

// An index past the end gives "". Logicals become "T" or "F", and a double is written with six
// decimals, 1.5 as "1.500000".
std::string EmbedAnswer::Text(std::size_t i) const {
    if (i >= values.size()) return std::string();
    const DbusValue& v = values[i];
    switch (v.Held()) {
        case 's':
        case 'o':
            return v.s;
        case 'd':
            return std::to_string(v.d);
        case 'b':
            return v.i ? "T" : "F";
        default:
            return std::to_string(v.i);
    }
}

// Text is read up to its first non-digit ("12ab" gives 12) and doubles are cut toward zero. A
// missing result also gives 0, so test `ok` where that matters.
long long EmbedAnswer::Int(std::size_t i) const {
    if (i >= values.size()) return 0;
    const DbusValue& v = values[i];
    if (v.Held() == 's') return std::atoll(v.s.c_str());
    if (v.Held() == 'd') return static_cast<long long>(v.d);
    return v.i;
}

int EmbedBusOpen(std::string* why) {
    if (gEmbed) return 1;
    auto* c = new EmbedConnection;
    if (!DbusOpenSession(&c->bus, why)) {
        delete c;
        return 0;
    }
    if (!DbusAddFallback(c->bus, "/", Arrive, nullptr) || !DbusWatchNamesGone(c->bus, NameGone, nullptr)) {
        if (why) *why = "cannot serve objects on the bus";
        DbusClose(c->bus);
        delete c;
        return 0;
    }
    // Set only once both handlers are registered; until then Arrive and NameGone ignore what
    // comes. After a failure it stays null and opening can be tried again.
    gEmbed = c;
    return 1;
}

void EmbedBusClose() {
    if (!gEmbed) return;
    // Queued callers get an error now instead of waiting for their time limit, and it has to go
    // out before the connection closes. Watch callbacks are dropped without being called.
    for (Arrived& a : gEmbed->queue) {
        DbusReplyError(a.call, "org.orvane.Embed.Error.Gone", "The program has ended.");
        DbusCallFree(a.call);
    }
    DbusClose(gEmbed->bus);
    delete gEmbed;
    gEmbed = nullptr;
}

DbusBus* EmbedBusRaw() {
    return gEmbed ? gEmbed->bus : nullptr;
}

const char* EmbedBusUniqueName() {
    return gEmbed ? DbusUniqueName(gEmbed->bus) : "";
}

int EmbedBusClaim(const std::string& name, std::string* why) {
    return gEmbed ? DbusRequestName(gEmbed->bus, name.c_str(), why) : 0;
}

void EmbedBusRelease(const std::string& name) {
    if (gEmbed) DbusReleaseName(gEmbed->bus, name.c_str());
}

void EmbedServe(const std::string& path, const std::string& iface, std::vector<EmbedMethodDef> methods) {
    if (gEmbed) gEmbed->objects[path] = Served{iface, std::move(methods)};
}

// Calls already queued for this path are then answered with UnknownMethod.
void EmbedUnserve(const std::string& path) {
    if (gEmbed) gEmbed->objects.erase(path);
}

EmbedAnswer EmbedCall(const std::string& destination, const std::string& path, const std::string& iface,
                      const std::string& member, const DbusValues& args, int timeoutMs) {
    EmbedAnswer answer;
    if (!gEmbed) {
        answer.errorName = "org.orvane.Embed.Error.NoBus";
        answer.errorText = "The program is not on the bus.";
        return answer;
    }
    // Milliseconds become microseconds: 2000 gives 2000000, and zero or less gives five minutes.
    // The cast comes before the product so that long limits don't overflow an int.
    const std::uint64_t limit = static_cast<std::uint64_t>(timeoutMs > 0 ? timeoutMs : 300000) * 1000;
    DbusPending* p = DbusCallStart(gEmbed->bus, destination.c_str(), path.c_str(),
                                   iface.empty() ? nullptr : iface.c_str(), member.c_str(), args, limit);
    if (!p) {
        answer.errorName = "org.orvane.Embed.Error.NotSent";
        answer.errorText = "The call could not be sent.";
        return answer;
    }
    DbusBus* bus = gEmbed->bus;
    ++gCallsWaiting;
    while (DbusPendingState(p) == 0) {
        if (!DbusProcess(bus, 0)) break;
        RunQueued();
        if (!gEmbed) break;
        // A nested wait inside RunQueued may have taken in this answer already; without the second
        // test the loop would sleep for nothing.
        if (DbusPendingState(p) != 0) break;
        DbusBus* one[1] = {bus};
        DbusWaitAny(one, 1, 50000);
    }
    --gCallsWaiting;
    // 1 means results, a negative state an error from the bus, and 0 that the loop was left
    // because the connection went.
    int state = DbusPendingState(p);
    if (state == 1) {
        answer.ok = true;
        answer.values = DbusPendingResults(p);
    } else {
        answer.errorName = state < 0 ? DbusPendingErrorName(p) : "org.orvane.Embed.Error.Gone";
        answer.errorText = state < 0 ? DbusPendingErrorText(p) : "The connection has gone.";
    }
    DbusPendingFree(p);
    return answer;
}

// Neither a failure to send nor an error answer is reported.
void EmbedCallNoWait(const std::string& destination, const std::string& path, const std::string& iface,
                     const std::string& member, const DbusValues& args) {
    if (!gEmbed) return;
    DbusCallAsync(gEmbed->bus, destination.c_str(), path.c_str(), iface.empty() ? nullptr : iface.c_str(),
                  member.c_str(), args, nullptr, nullptr);
}

bool EmbedTimedOut(const EmbedAnswer& answer) {
    return !answer.ok && (answer.errorName == "org.freedesktop.DBus.Error.NoReply" ||
                          answer.errorName == "org.freedesktop.DBus.Error.Timeout" ||
                          answer.errorName == "org.freedesktop.DBus.Error.TimedOut");
}

// `timeoutMs` and `timedOut` concern only the Ping; when the name already has an owner, no Ping is
// sent.
std::string EmbedActivate(const std::string& name, std::string* why, int timeoutMs, bool* timedOut) {
    if (timedOut) *timedOut = false;
    if (!gEmbed) {
        if (why) *why = "not on the bus";
        return std::string();
    }
    const char* dbus = "org.freedesktop.DBus";
    EmbedAnswer owner =
        EmbedCall(dbus, "/org/freedesktop/DBus", dbus, "GetNameOwner", {DbusValue::Text(name)});
    if (owner.ok) return owner.Text();
    // A call to the name starts its program (bus activation) and is
    // answered once that program holds the name.
    EmbedAnswer start = EmbedCall(name, "/", "org.freedesktop.DBus.Peer", "Ping", {}, timeoutMs);
    if (!start.ok) {
        if (why) *why = start.errorText.empty() ? start.errorName : start.errorText;
        if (timedOut) *timedOut = EmbedTimedOut(start);
        return std::string();
    }
    // Asked again because the program may have given the name up since the Ping.
    owner = EmbedCall(dbus, "/org/freedesktop/DBus", dbus, "GetNameOwner", {DbusValue::Text(name)});
    if (!owner.ok && why) *why = owner.errorText;
    return owner.ok ? owner.Text() : std::string();
}

void EmbedWatchGone(const std::string& uniqueName, std::function<void()> gone) {
    if (!gEmbed || uniqueName.empty()) return;
    // Registered before asking: a name that leaves between the two steps would otherwise be
    // missed. The callback may therefore run before this function returns, and so may queued
    // calls.
    gEmbed->watched[uniqueName].push_back(std::move(gone));
    // A name already gone is told at once.
    const char* dbus = "org.freedesktop.DBus";
    EmbedAnswer has =
        EmbedCall(dbus, "/org/freedesktop/DBus", dbus, "NameHasOwner", {DbusValue::Text(uniqueName)});
    if (has.ok && has.Int() == 0) NameGone(nullptr, uniqueName.c_str());
}

// The pointer is into gSender, which changes when another served method runs, so copy the text
// before making calls.
const char* EmbedCallSender() {
    return gSender.c_str();
}

int EmbedCallsWaiting() {
    return gCallsWaiting;
}

int EmbedBusPump() {
    if (!gEmbed) return 0;
    if (!DbusProcess(gEmbed->bus, 0)) return 0;
    RunQueued();
    return gEmbed ? 1 : 0;
}

bool EmbedBusBusy() {
    return gEmbed && !gEmbed->queue.empty();
}

// Three bytes make 24 bits, cut into four digits: "Man" gives 19, 22, 5, 46, which is "TWFu". One
// byte left over gives two digits and "==", two give three digits and "=".
std::string EmbedBase64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                     (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                     static_cast<unsigned char>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += digits[(v >> (6 * k)) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string EmbedUnbase64(const std::string& text) {
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        return c == '+' ? 62 : c == '/' ? 63 : -1;
    };
    std::string out;
    int bits = 0, value = 0;
    for (char c : text) {
        const int d = digit(c);
        // Decoding ends at the first character that is no digit, be it padding or a line break,
        // and keeps what it has so far.
        if (d < 0) break;
        // At most 12 bits are ever pending; the mask keeps `value` from overflowing on long text.
        value = ((value << 6) | d) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}
