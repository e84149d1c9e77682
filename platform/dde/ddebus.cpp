/*
 * Holds conversations on named topics over the session bus, as server and as client on one
 * connection. The bus callbacks only queue what arrives; Drain later works the queues off and puts
 * questions to the program through Ask. A client call runs in Transact, which keeps draining while
 * it waits, so two programs that call each other at the same time do not block one another. The
 * program's callbacks may therefore re-enter these functions and change the conversation maps,
 * which is why handles and texts are copied before a callback and looked up again after it.
 * BusyGuard puts off freeing the record until the outermost guarded call returns.
 */
#include "platform/dde/ddebus.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "platform/dbus/dbusbus.h"

namespace {

constexpr const char* kBusDaemon = "org.freedesktop.DBus";
constexpr const char* kBusDaemonPath = "/org/freedesktop/DBus";
constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";
// The error name a transaction gets when its time-out passed.
constexpr const char* kTimedOut = "local.Error.TimedOut";
// Calls served inside one another (an answer that opens a conversation of its own).
constexpr int kMostNested = 8;

// Compares without regard to case, byte by byte, so texts of different byte length never match.
// The casts matter: std::tolower is undefined for a negative char, which bytes above 127 can be.
bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Spelled out rather than left to std::isalnum, whose answer depends on the locale; client and
// server must derive the same bus names and paths.
bool AsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Writes an underscore and two hex digits, so '-' becomes "_2d". The buffer fits exactly: three
// characters and the terminating zero.
void AppendEscaped(std::string* out, unsigned char c) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "_%02x", c);
    *out += hex;
}

}  // namespace

// A conversation we serve, and one we opened as client.
struct DdeServed {
    // The client's unique bus name, taken from the sender of its Connect.
    std::string peer;
    // The topic as the serve callback spelled it in its answer to Connect, which may differ from
    // what the client asked for.
    std::string topic;
    std::vector<std::string> advised;  // items as the client named them
};

struct DdeTalk {
    std::string peer;  // the server's unique bus name
    std::string path;
    // The server's number for the conversation, sent as the first argument of each transaction. It
    // is unrelated to our own handle, the key in `talks`.
    std::int32_t remote;
};

// The state of one connection. Both maps take their keys from `next`, so a handle belongs to a
// served conversation or to a client one, not to both; counting starts at 1, which leaves 0 to
// mean failure.
struct DdeBus {
    DbusBus* bus = nullptr;
    DdeServe serve = nullptr;
    DdeClientEnded ended = nullptr;
    void* context = nullptr;
    std::string description;
    std::vector<std::string> names;  // the services' bus names we claimed
    std::map<std::int32_t, DdeServed> served;
    std::map<std::int32_t, DdeTalk> talks;
    std::int32_t next = 1;
    // Owned here until Drain takes a call out; FinishClose frees those left over.
    std::deque<DbusCall*> calls;  // taken off the connection, not yet served
    std::deque<std::string> gone;
    std::deque<std::pair<std::string, std::int32_t>> dropped;  // {server, its conversation}
    int busy = 0;                                              // public calls under way
    // Drain levels now on the stack, held to kMostNested.
    int draining = 0;
    // Set once by DdeBusClose and not taken back; from then on the conversation callbacks stay
    // silent.
    bool closing = false;
};

namespace {

// The kept calls are freed unanswered, before the connection they came from is closed. The record
// does not exist after this.
void FinishClose(DdeBus* b) {
    for (DbusCall* c : b->calls) DbusCallFree(c);
    b->calls.clear();
    DbusClose(b->bus);
    delete b;
}

// Keeps the record while a public call runs; a close asked for meanwhile
// happens when the outermost call returns.
struct BusyGuard {
    // Nothing may use the record once the outermost guard is gone. If a callback closes the bus
    // during DdeBusPump, `busy` is 1, so DdeBusClose only marks the record, and this destructor
    // brings the count to 0 and frees it.
    DdeBus* b;
    explicit BusyGuard(DdeBus* bus) : b(bus) { ++b->busy; }
    ~BusyGuard() {
        if (--b->busy == 0 && b->closing) FinishClose(b);
    }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;
};

// Only keeps the call. Serving it here could start a nested Transact inside sd-bus's own dispatch,
// and sd_bus_process may not be called recursively. Returning 1 tells the layer that the answer is
// taken care of; Drain gives it later.
int TakeCall(void* context, DbusCall* call) {
    auto* b = static_cast<DdeBus*>(context);
    b->calls.push_back(DbusCallKeep(call));
    return 1;
}

void NameGone(void* context, const char* name) {
    static_cast<DdeBus*>(context)->gone.emplace_back(name ? name : "");
}

// Keeps the sender with the number, because two servers may use the same number for different
// conversations. A signal whose first argument is not a 32-bit number is ignored.
void ServerDropped(void* context, const char* sender, const char*, const DbusValues& args) {
    if (args.empty() || args[0].Held() != 'i') return;
    static_cast<DdeBus*>(context)->dropped.emplace_back(sender ? sender : "",
                                                        static_cast<std::int32_t>(args[0].i));
}

// Every question to the program goes through here. The callback may open or end conversations or
// close the bus, so iterators into `served` must not be used after it. Without a callback the
// answer keeps its default values.
DdeServerAnswer Ask(DdeBus* b, int kind, std::int32_t conversation, const std::string& topic,
                    const std::string& item = std::string(), const std::string& data = std::string()) {
    DdeServerEvent e;
    e.kind = kind;
    e.conversation = conversation;
    e.topic = topic;
    e.item = item;
    e.data = data;
    DdeServerAnswer a;
    if (b->serve) b->serve(b->context, e, &a);
    return a;
}

// Ends a served conversation. The entry is copied and erased before any callback runs, so a
// callback that ends the same handle again finds nothing to do. The program first hears a stop for
// each advised item, then the disconnect; while closing it hears neither. `tellPeer` is false when
// the client asked for the end itself or has left the bus.
void EndServed(DdeBus* b, std::int32_t handle, bool tellPeer) {
    auto it = b->served.find(handle);
    if (it == b->served.end()) return;
    DdeServed s = it->second;
    b->served.erase(it);
    if (tellPeer)
        DbusEmitSignal(b->bus, s.peer.c_str(), DdeBusTopicPath(s.topic.c_str()).c_str(), kDdeTopicIface,
                       "Disconnected", {DbusValue::Int32(handle)});
    if (b->closing) return;
    for (const std::string& item : s.advised) Ask(b, kDdeAdviseStop, handle, s.topic, item);
    Ask(b, kDdeDisconnect, handle, s.topic);
}

// The erase decides whether there is anything to report, so `ended` hears of a conversation at
// most once. DdeBusDisconnect erases its entry directly, so the program is not told of an end it
// asked for.
void EndTalk(DdeBus* b, std::int32_t handle) {
    if (!b->talks.erase(handle)) return;
    if (b->ended && !b->closing) b->ended(b->context, handle);
}

// Handles are gathered first, because EndServed and EndTalk erase from the maps and run callbacks
// that may change them further.
void PeerGone(DdeBus* b, const std::string& name) {
    std::vector<std::int32_t> ours, theirs;
    for (const auto& [h, s] : b->served)
        if (s.peer == name) ours.push_back(h);
    for (const auto& [h, t] : b->talks)
        if (t.peer == name) theirs.push_back(h);
    for (std::int32_t h : ours) EndServed(b, h, false);
    for (std::int32_t h : theirs) EndTalk(b, h);
}

// D-Bus carries only valid UTF-8 in its strings. When the reply cannot be made, the client gets a
// refusal at once instead of waiting for its time-out.
int ReplyText(DbusCall* call, const std::string& text) {
    if (DbusReply(call, {DbusValue::Text(text)})) return 1;
    return DbusReplyError(call, kDdeErrorRefused, "The answer is not valid UTF-8 text.");
}

// A positive code travels in the error name: code 5 gives the prefix followed by "5". Zero or less
// gives the plain refusal. TalkCall knows both forms and keeps the conversation after either.
int Refuse(DbusCall* call, const DdeServerAnswer& a) {
    std::string name =
        a.code > 0 ? std::string(kDdeErrorCodePrefix) + std::to_string(a.code) : kDdeErrorRefused;
    return DbusReplyError(call, name.c_str(), a.why.empty() ? "Not processed." : a.why.c_str());
}

std::vector<std::string>::iterator FindItem(std::vector<std::string>& items, const std::string& item) {
    for (auto it = items.begin(); it != items.end(); ++it)
        if (SameText(*it, item)) return it;
    return items.end();
}

// Serves one transaction of an existing conversation. Checks go from member to number to ownership
// to argument types, and each failure answers with its own error before the program is asked
// anything.
void ServeTopic(DdeBus* b, DbusCall* call, const std::string& member, const DbusValues& args) {
    // Gives the text at a position, or null when it is absent or of another type. The pointer
    // leads into `args`, which the caller keeps alive for the whole call.
    auto text = [&](std::size_t i) -> const std::string* {
        return i < args.size() && args[i].Held() == 's' ? &args[i].s : nullptr;
    };
    static const char* const kMembers[] = {"Execute", "Request", "Poke", "Advise", "Unadvise", "Disconnect"};
    bool known = false;
    for (const char* m : kMembers) known = known || member == m;
    if (!known) {
        DbusReplyError(call, "org.freedesktop.DBus.Error.UnknownMethod", "No such member.");
        return;
    }
    if (args.empty() || args[0].Held() != 'i') {
        DbusReplyError(call, "org.freedesktop.DBus.Error.InvalidArgs",
                       "The conversation number comes first.");
        return;
    }
    std::int32_t h = static_cast<std::int32_t>(args[0].i);
    auto it = b->served.find(h);
    // The number alone is not enough: the sender must be the client that opened the conversation,
    // and the path must be the one its topic gives.
    if (it == b->served.end() || it->second.peer != DbusCallSender(call) ||
        DdeBusTopicPath(it->second.topic.c_str()) != DbusCallPath(call)) {
        DbusReplyError(call, kDdeErrorNoConversation, "The caller has no such conversation on this topic.");
        return;
    }
    // A copy, since the entry may be erased by a callback while the topic is still needed.
    const std::string topic = it->second.topic;
    // The counts include the conversation number: 1 for Disconnect, 3 for Poke (number, item,
    // data), and 2 for the others.
    std::size_t want = member == "Disconnect" ? 1 : member == "Poke" ? 3 : 2;
    if (args.size() != want || (want > 1 && !text(1)) || (want > 2 && !text(2))) {
        DbusReplyError(call, "org.freedesktop.DBus.Error.InvalidArgs",
                       "The arguments do not suit the member.");
        return;
    }
    if (member == "Disconnect") {
        EndServed(b, h, false);
        DbusReply(call, {});
    } else if (member == "Execute") {
        DdeServerAnswer a = Ask(b, kDdeExecute, h, topic, std::string(), *text(1));
        if (a.ok)
            DbusReply(call, {});
        else
            Refuse(call, a);
    } else if (member == "Request") {
        DdeServerAnswer a = Ask(b, kDdeRequest, h, topic, *text(1));
        if (a.ok)
            ReplyText(call, a.text);
        else
            Refuse(call, a);
    } else if (member == "Poke") {
        DdeServerAnswer a = Ask(b, kDdePoke, h, topic, *text(1), *text(2));
        if (a.ok)
            DbusReply(call, {});
        else
            Refuse(call, a);
    } else if (member == "Advise") {
        // A second Advise on an item keeps its one loop.
        if (FindItem(it->second.advised, *text(1)) != it->second.advised.end()) {
            DbusReply(call, {});
            return;
        }
        DdeServerAnswer a = Ask(b, kDdeAdviseStart, h, topic, *text(1));
        // The callback may have ended this very conversation, so `it` can no longer be relied on.
        // If the entry is gone, the client is refused even when the program agreed.
        auto again = b->served.find(h);
        if (a.ok && again != b->served.end()) {
            again->second.advised.push_back(*text(1));
            DbusReply(call, {});
        } else {
            Refuse(call, a);
        }
    } else {
        auto item = FindItem(it->second.advised, *text(1));
        if (item == it->second.advised.end()) {
            DbusReplyError(call, kDdeErrorRefused, "There is no advise loop on that item.");
            return;
        }
        // The name is saved in the spelling the client first used, and the item is removed before
        // the callback runs. A DdeBusPostAdvise made from that callback then no longer finds the
        // loop.
        std::string name = *item;
        it->second.advised.erase(item);
        Ask(b, kDdeAdviseStop, h, topic, name);
        DbusReply(call, {});
    }
}

// Sends a call to introspection, to Connect on the root path, or to ServeTopic for any other path.
// D-Bus lets a caller leave the interface out, so an empty one is accepted wherever the member
// fits.
void ServeCall(DdeBus* b, DbusCall* call) {
    const std::string path = DbusCallPath(call);
    const std::string iface = DbusCallInterface(call);
    const std::string member = DbusCallMember(call);
    DbusValues args;
    if (!DbusCallArgs(call, &args)) {
        DbusReplyError(call, "org.freedesktop.DBus.Error.InvalidArgs",
                       "The arguments do not suit the member.");
        return;
    }
    // The same description is given for every path under the root.
    if (iface == kIntrospectable && member == "Introspect") {
        DbusReply(call, {DbusValue::Text(b->description.empty() ? "<node/>\n" : b->description)});
        return;
    }
    if (path == kDdeRootPath) {
        if ((!iface.empty() && iface != kDdeServiceIface) || member != "Connect") {
            DbusReplyError(call, "org.freedesktop.DBus.Error.UnknownMethod", "No such member.");
            return;
        }
        if (args.size() != 1 || args[0].Held() != 's') {
            DbusReplyError(call, "org.freedesktop.DBus.Error.InvalidArgs", "Connect takes the topic's name.");
            return;
        }
        // The number is the owner's to record; a refused one is never used again.
        std::int32_t h = b->next++;
        // The conversation is not yet in `served` while the program decides, so
        // DdeBusConversationSide gives 0 for this handle during the callback.
        DdeServerAnswer a = Ask(b, kDdeConnect, h, args[0].s);
        if (!a.ok || b->closing) {
            Refuse(call, a);
            return;
        }
        // The text of the answer becomes the topic, and the path sent back is built from it;
        // ServeTopic later compares calls with that same path.
        b->served[h] = DdeServed{DbusCallSender(call), a.text, {}};
        DbusReply(call, {DbusValue::Path(DdeBusTopicPath(a.text.c_str())), DbusValue::Int32(h)});
        return;
    }
    if (!iface.empty() && iface != kDdeTopicIface) {
        DbusReplyError(call, "org.freedesktop.DBus.Error.UnknownInterface",
                       "The object has no such interface.");
        return;
    }
    ServeTopic(b, call, member, args);
}

// The served call is freed, and the nesting counted down, however its serving ends.
struct ServingGuard {
    // The destructor writes to the record, so this guard must end before the BusyGuard of the
    // public call around it, which may free the record.
    DdeBus* b;
    DbusCall* call = nullptr;
    explicit ServingGuard(DdeBus* bus) : b(bus) { ++b->draining; }
    ~ServingGuard() {
        DbusCallFree(call);
        --b->draining;
    }
    ServingGuard(const ServingGuard&) = delete;
    ServingGuard& operator=(const ServingGuard&) = delete;
};

// Serves what was taken off the connection; false when the bus is closing.
bool Drain(DdeBus* b) {
    // Beyond the limit nothing is served and the queues stay as they are: with 8 levels active, a
    // ninth returns at once and the outer levels take up the work when they resume.
    if (b->draining >= kMostNested) return !b->closing;
    ServingGuard serving(b);
    while (!b->closing) {
        // Departures are handled before the next call, so a call still queued from a client that
        // left finds its conversation already ended.
        if (!b->gone.empty()) {
            std::string name = b->gone.front();
            b->gone.pop_front();
            PeerGone(b, name);
            continue;
        }
        if (!b->dropped.empty()) {
            auto [server, remote] = b->dropped.front();
            b->dropped.pop_front();
            for (const auto& [h, t] : b->talks)
                if (t.peer == server && t.remote == remote) {
                    EndTalk(b, h);
                    // The erase inside EndTalk invalidates the loop's position, so the loop must
                    // stop here.
                    break;
                }
            continue;
        }
        if (b->calls.empty()) break;
        serving.call = b->calls.front();
        b->calls.pop_front();
        ServeCall(b, serving.call);
        DbusCallFree(serving.call);
        serving.call = nullptr;
        // Tells the program that one call is finished, whether it was granted or refused. The call
        // has been freed by then, and the handle 0 shows that no particular conversation is meant.
        if (!b->closing) Ask(b, kDdeAnswered, 0, std::string());
    }
    return !b->closing;
}

bool ProcessAndDrain(DdeBus* b) {
    if (!DbusProcess(b->bus, 0)) return false;
    return Drain(b);
}

// One call, served around while it waits: 1 with its results; 0 with the reason.
int Transact(DdeBus* b, const std::string& destination, const std::string& path, const char* iface,
             const char* member, const DbusValues& args, std::uint64_t timeoutMs, DbusValues* out,
             std::string* why, std::string* errorName = nullptr) {
    // sd-bus takes a time-out of zero as a request for its own default, so zero is raised to the
    // shortest wait, one millisecond.
    if (timeoutMs == 0) timeoutMs = 1;
    DbusPending* p =
        DbusCallStart(b->bus, destination.c_str(), path.c_str(), iface, member, args, timeoutMs * 1000u);
    if (!p) {
        if (why) *why = "the call cannot be sent on the session bus";
        return 0;
    }
    auto start = std::chrono::steady_clock::now();
    bool broken = false;
    while (DbusPendingState(p) == 0) {
        if (!ProcessAndDrain(b)) {
            broken = true;
            break;
        }
        // Processing may just have brought the answer; without this second look the loop could
        // sleep up to 200 ms for nothing.
        if (DbusPendingState(p) != 0) break;
        DbusBus* one = b->bus;
        if (!DbusWaitAny(&one, 1, 200000)) {
            broken = true;
            break;
        }
    }
    int state = DbusPendingState(p);
    int ok = 0;
    // The name stays empty when the connection ended before any answer; TalkCall reads that as no
    // verdict on the conversation.
    std::string name = state == -1 ? DbusPendingErrorName(p) : std::string();
    std::string text;
    if (state == 1) {
        *out = DbusPendingResults(p);
        ok = 1;
    } else {
        auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (broken || b->closing) {
            // The bus also uses NoReply when a server leaves without answering, so the elapsed
            // time tells the two apart, with 5 ms of slack. For a time-out of 1000 ms, NoReply
            // after 996 ms counts as timed out (1001 >= 1000), while after 300 ms the bus's own
            // error is kept.
            text = "the session bus connection ended";
        } else if (static_cast<std::uint64_t>(waited.count()) + 5 >= timeoutMs &&
                   name == "org.freedesktop.DBus.Error.NoReply") {
            name = kTimedOut;
            text = "no answer within " + std::to_string(timeoutMs) + " ms";
        } else {
            text = DbusPendingErrorText(p);
        }
    }
    if (why && !ok) *why = text;
    if (errorName) *errorName = name;
    DbusPendingFree(p);
    return ok;
}

// A transaction of a client conversation; a server that forgot it ends it here too.
int TalkCall(DdeBus* b, std::int32_t conversation, const char* member, DbusValues args,
             std::uint64_t timeoutMs, DbusValues* out, std::string* why) {
    auto it = b->talks.find(conversation);
    if (it == b->talks.end()) {
        if (why) *why = "no such conversation";
        return 0;
    }
    // Copied because Transact serves other events while it waits, and one of them may erase this
    // conversation.
    DdeTalk t = it->second;
    args.insert(args.begin(), DbusValue::Int32(t.remote));
    std::string error;
    int ok = Transact(b, t.peer, t.path, kDdeTopicIface, member, args, timeoutMs, out, why, &error);
    if (ok || b->closing || error.empty()) return ok;
    bool over = error == kDdeErrorNoConversation;
    // A refusal or a late answer leaves the conversation as it was.
    if (!over && error != kDdeErrorRefused && error != kTimedOut &&
        error.compare(0, std::strlen(kDdeErrorCodePrefix), kDdeErrorCodePrefix) != 0) {
        // The server may have left meanwhile (its answer then never comes): ask the bus.
        DbusValues has;
        std::string ignored;
        // Only a clear "no owner" from the bus ends the conversation. If this question fails or
        // its answer has another type, the conversation is kept.
        over = Transact(b, kBusDaemon, kBusDaemonPath, kBusDaemon, "NameHasOwner", {DbusValue::Text(t.peer)},
                        2000, &has, &ignored) &&
               !has.empty() && has[0].Held() == 'b' && !has[0].i;
    }
    if (over && !b->closing) EndTalk(b, conversation);
    return ok;
}

}  // namespace

// Builds the bus name of a service: first letter upper case, the rest lower, other bytes escaped,
// so "my-App" gives the prefix and "My_2dapp". Spellings that differ only in ASCII case share one
// name. A leading digit is escaped too ("9to5" gives "_39to5"), since a part of a well-known name
// may not begin with one. The result is empty for a null or empty service, or beyond the 255
// characters D-Bus allows.
std::string DdeBusNameOf(const char* service) {
    if (!service || !*service) return std::string();
    std::string out = kDdeBusPrefix;
    for (const char* p = service; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (AsciiAlnum(c) && !(p == service && c >= '0' && c <= '9'))
            out += static_cast<char>(p == service ? std::toupper(c) : std::tolower(c));
        else
            AppendEscaped(&out, c);
    }
    return out.size() > 255 ? std::string() : out;
}

// Case is kept here: "My File" gives the root path and "/My_20File". The underscore is itself
// escaped, as "_5f", so different topics get different paths. An empty topic gives a bare "_",
// because a path element may not be empty and no escape is that short.
std::string DdeBusTopicPath(const char* topic) {
    std::string out = kDdeRootPath;
    out += '/';
    if (!topic || !*topic) return out + "_";
    for (const char* p = topic; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (AsciiAlnum(c))
            out += static_cast<char>(c);
        else
            AppendEscaped(&out, c);
    }
    return out;
}

int DdeBusOpen(DdeBus** out, DdeServe serve, DdeClientEnded ended, void* context, std::string* why) {
    *out = nullptr;
    // The record must exist before the connection is set up, because its address is the context of
    // the three callbacks registered below.
    auto* b = new DdeBus;
    b->serve = serve;
    b->ended = ended;
    b->context = context;
    if (!DbusOpenSession(&b->bus, why)) {
        delete b;
        return 0;
    }
    if (!DbusAddFallback(b->bus, kDdeRootPath, TakeCall, b) || !DbusWatchNamesGone(b->bus, NameGone, b) ||
        !DbusWatchSignal(b->bus, kDdeTopicIface, "Disconnected", ServerDropped, b)) {
        if (why) *why = "cannot set up the conversations on the session bus";
        DbusClose(b->bus);
        delete b;
        return 0;
    }
    *out = b;
    return 1;
}

// `closing` is set first, so that ending the conversations does not call back into the program,
// though the peers are still told. A second close does nothing. When a guarded call is still
// running, its BusyGuard frees the record; otherwise that happens here.
void DdeBusClose(DdeBus* b) {
    if (!b || b->closing) return;
    b->closing = true;
    std::vector<std::int32_t> ours, theirs;
    for (const auto& [h, s] : b->served) ours.push_back(h);
    for (const auto& [h, t] : b->talks) theirs.push_back(h);
    for (std::int32_t h : ours) EndServed(b, h, true);
    for (std::int32_t h : theirs) DdeBusDisconnect(b, h);
    for (const std::string& name : b->names) DbusReleaseName(b->bus, name.c_str());
    b->names.clear();
    if (b->busy == 0) FinishClose(b);
}

void DdeBusSetDescription(DdeBus* b, const std::string& xml) {
    if (b) b->description = xml;
}

// Success does not mean the name is ours yet: it may be queued behind another program that holds
// it. The comparison uses the converted name, so registering the same service in another case
// claims nothing new.
int DdeBusRegister(DdeBus* b, const char* service, std::string* why) {
    std::string name = DdeBusNameOf(service);
    if (name.empty()) {
        if (why) *why = "the service name cannot be a bus name";
        return 0;
    }
    for (const std::string& n : b->names)
        if (n == name) return 1;
    if (!DbusRequestNameQueued(b->bus, name.c_str(), why)) return 0;
    b->names.push_back(name);
    return 1;
}

void DdeBusUnregister(DdeBus* b, const char* service) {
    std::string name = DdeBusNameOf(service);
    for (auto it = b->names.begin(); it != b->names.end(); ++it)
        if (*it == name) {
            DbusReleaseName(b->bus, name.c_str());
            b->names.erase(it);
            return;
        }
}

std::int32_t DdeBusConnect(DdeBus* b, const char* service, const char* topic, std::uint64_t timeoutMs,
                           std::string* why) {
    if (!b || b->closing) return 0;
    BusyGuard guard(b);
    std::string name = DdeBusNameOf(service);
    if (name.empty()) {
        if (why) *why = "the service name cannot be a bus name";
        return 0;
    }
    // The conversation stays with the program that answered, whoever holds the name later.
    DbusValues owner;
    std::string error;
    // The time-out applies to this question and again to the Connect below, so 1000 ms can mean a
    // wait of up to about two seconds.
    if (!Transact(b, kBusDaemon, kBusDaemonPath, kBusDaemon, "GetNameOwner", {DbusValue::Text(name)},
                  timeoutMs, &owner, why, &error)) {
        if (why && error == "org.freedesktop.DBus.Error.NameHasNoOwner")
            *why = "no program offers the service " + name;
        return 0;
    }
    if (owner.empty() || owner[0].Held() != 's') return 0;
    DbusValues answer;
    if (!Transact(b, owner[0].s, kDdeRootPath, kDdeServiceIface, "Connect",
                  {DbusValue::Text(topic ? topic : "")}, timeoutMs, &answer, why))
        return 0;
    // The bus may have been closed while Connect was served around. Otherwise the answer must be a
    // path and a number, which are stored as they came.
    if (b->closing || answer.size() != 2 || answer[0].Held() != 'o' || answer[1].Held() != 'i') {
        if (why && !b->closing) *why = "the server's answer does not suit Connect";
        return 0;
    }
    std::int32_t h = b->next++;
    b->talks[h] = DdeTalk{owner[0].s, answer[0].s, static_cast<std::int32_t>(answer[1].i)};
    return h;
}

int DdeBusExecute(DdeBus* b, std::int32_t conversation, const char* command, std::uint64_t timeoutMs,
                  std::string* why) {
    if (!b || b->closing) return 0;
    BusyGuard guard(b);
    DbusValues out;
    return TalkCall(b, conversation, "Execute", {DbusValue::Text(command ? command : "")}, timeoutMs, &out,
                    why);
}

int DdeBusRequest(DdeBus* b, std::int32_t conversation, const char* item, std::uint64_t timeoutMs,
                  std::string* text, std::string* why) {
    if (!b || b->closing) return 0;
    BusyGuard guard(b);
    DbusValues out;
    if (!TalkCall(b, conversation, "Request", {DbusValue::Text(item ? item : "")}, timeoutMs, &out, why))
        return 0;
    if (out.size() != 1 || out[0].Held() != 's') {
        if (why) *why = "the server's answer is not a text";
        return 0;
    }
    *text = out[0].s;
    return 1;
}

int DdeBusPoke(DdeBus* b, std::int32_t conversation, const char* item, const char* data,
               std::uint64_t timeoutMs, std::string* why) {
    if (!b || b->closing) return 0;
    BusyGuard guard(b);
    DbusValues out;
    return TalkCall(b, conversation, "Poke",
                    {DbusValue::Text(item ? item : ""), DbusValue::Text(data ? data : "")}, timeoutMs, &out,
                    why);
}

int DdeBusDisconnect(DdeBus* b, std::int32_t conversation) {
    // There is no check of `closing`, because DdeBusClose ends the client conversations through
    // this function after setting it.
    if (!b) return 0;
    auto t = b->talks.find(conversation);
    if (t != b->talks.end()) {
        DdeTalk talk = t->second;
        b->talks.erase(t);
        // The server hears of it; nothing waits for its answer.
        DbusCallAsync(b->bus, talk.peer.c_str(), talk.path.c_str(), kDdeTopicIface, "Disconnect",
                      {DbusValue::Int32(talk.remote)}, nullptr, nullptr);
        return 1;
    }
    if (b->served.count(conversation)) {
        EndServed(b, conversation, true);
        return 1;
    }
    return 0;
}

// 1 when we are the client of the conversation, 2 when we serve it, 0 when the handle is unknown
// or has ended.
int DdeBusConversationSide(DdeBus* b, std::int32_t conversation) {
    if (!b) return 0;
    if (b->talks.count(conversation)) return 1;
    if (b->served.count(conversation)) return 2;
    return 0;
}

void DdeBusPostAdvise(DdeBus* b, const char* topic, const char* item) {
    if (!b || b->closing || !topic || !item) return;
    BusyGuard guard(b);
    // The links are listed before the program is asked for data, since its callback may change
    // `served` during the walk. Each handle is then looked up again, and one that has ended is
    // skipped.
    std::vector<std::pair<std::int32_t, std::string>> links;
    for (auto& [h, s] : b->served) {
        if (!SameText(s.topic, topic)) continue;
        auto it = FindItem(s.advised, item);
        if (it != s.advised.end()) links.emplace_back(h, *it);
    }
    for (const auto& [h, name] : links) {
        auto it = b->served.find(h);
        if (it == b->served.end() || b->closing) continue;
        std::string peer = it->second.peer, own = it->second.topic;
        // The data is asked for once per client, under the item name that client used. A refusal
        // skips that client only.
        DdeServerAnswer a = Ask(b, kDdeAdviseData, h, own, name);
        if (!a.ok || b->closing) continue;
        DbusEmitSignal(b->bus, peer.c_str(), DdeBusTopicPath(own.c_str()).c_str(), kDdeTopicIface, "Changed",
                       {DbusValue::Int32(h), DbusValue::Text(name), DbusValue::Text(a.text)});
    }
}

// Works through what is there, then waits once and works through what came. With 50000 it returns
// after the first arrival or about 50 ms, plus the time spent serving. The result is 0 when the
// connection is gone or a callback closed the bus; after such a close the record is freed as the
// outermost call returns.
int DdeBusPump(DdeBus* b, std::uint64_t waitMicros) {
    if (!b || b->closing) return 0;
    BusyGuard guard(b);
    if (!ProcessAndDrain(b)) return 0;
    if (waitMicros == 0) return 1;
    DbusBus* one = b->bus;
    if (!DbusWaitAny(&one, 1, waitMicros)) return 0;
    return ProcessAndDrain(b) ? 1 : 0;
}

DbusBus* DdeBusConnection(DdeBus* b) {
    // Null while closing, so that nobody starts new work on a connection about to end.
    return b && !b->closing ? b->bus : nullptr;
}
