// The DDE state of the process: the service on the session bus, the
// conversation records per program name, the advise records of the items
// that clients watch, and the client transactions with their time-out.
#include "kestrel/dde.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/registry.h"
#include "core/strings.h"
#include "kestrel/ddeserve.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "platform/dbus/dbusbus.h"
#include "platform/dde/ddebus.h"
#include "res/msgids.h"

namespace {

// The longest answer a request gives.
constexpr std::size_t kDdeAnswerMost = 32767;

// One handle under a program name. The side matters later: the client calls end side 1 entries
// alone, while topic removal ends both sides.
struct DdeConvEntry {
    std::int32_t handle;
    std::uint8_t side;  // 1 opened by this program as client, 0 a conversation it serves
};

// Names are matched without regard to case, and a record may stand with no conversations: adding a
// topic creates it empty.
struct DdeConvRec {
    std::string name;
    std::vector<DdeConvEntry> convs;
};

// The records sit in a std::list because callers hold pointers to them: adding or moving a record
// leaves the other records, and those pointers, where they are.
struct DdeState {
    DdeBus* bus = nullptr;
    bool started = false;  // DdeServerStart ran (a late connection then offers the service)
    int noExec = 0;
    std::uint32_t timeoutMs = 10000;
    std::list<DdeConvRec> records;  // most recently used first
    std::string lastFailure;
    std::string description;
    bool descriptionRead = false;
};
DdeState gDde;

// Runs once at server start; until then DdeTimeoutMs calls it anew for each value it hands out.
void ReadTimeout() {
    PrepareRegistryRead(kRegRootLocalMachine, kRegCommonKey, nullptr, 10000, "DDeTimeout", kRegReadNumber);
    std::int32_t n = ReadRegistryValue(nullptr, 0);
    // All ones would mean "do not wait" to the old library: the longest wait instead.
    if (n == -1) n = -2;
    // The signed number is reinterpreted, so -2 becomes 4294967294 ms, one below all ones.
    gDde.timeoutMs = static_cast<std::uint32_t>(n);
}

// The service's description, read when a bus first offers it.
const std::string& Description() {
    if (gDde.descriptionRead) return gDde.description;
    // Set before the file is opened, so a missing file is looked for once and the description then
    // stays empty.
    gDde.descriptionRead = true;
    std::ifstream in(std::string(ProgramFolder()) + "org.orvane.Dde.xml", std::ios::binary);
    if (!in) return gDde.description;
    std::ostringstream text;
    text << in.rdbuf();
    gDde.description = text.str();
    return gDde.description;
}

// Declared early because EnsureBus hands it to the bus as a callback, while its body needs
// ConvForget from further down.
void ClientEnded(void*, std::int32_t conversation);

// Connects when there is no connection yet; once the service was started, a
// late connection offers it too. 0 with the reason.
Flag16 EnsureBus(std::string* why) {
    // gDde.bus is set last, after opening and any registration have succeeded. A refused service
    // name closes the new connection and leaves the pointer null, so the next client call starts
    // over from the beginning.
    if (gDde.bus) return 1;
    DdeBus* bus = nullptr;
    if (!DdeBusOpen(&bus, DdeServeTransaction, ClientEnded, nullptr, why)) return 0;
    if (gDde.started && !DdeBusRegister(bus, kDdeServiceName, why)) {
        DdeBusClose(bus);
        return 0;
    }
    DdeBusSetDescription(bus, Description());
    gDde.bus = bus;
    return 1;
}

// A null name matches no record, so FindRecord(nullptr) gives null.
bool SameName(const std::string& a, const char* b) {
    return b && StrEqualNoCase(a.c_str(), b);
}

DdeConvRec* FindRecord(const char* name) {
    for (DdeConvRec& r : gDde.records)
        if (SameName(r.name, name)) return &r;
    return nullptr;
}

// Puts the record first (the most recently used).
DdeConvRec* MoveFirst(DdeConvRec* r) {
    for (auto it = gDde.records.begin(); it != gDde.records.end(); ++it)
        if (&*it == r) {
            // splice relinks the node without copying it, so a DdeConvRec pointer taken before the
            // move still points at the same record.
            gDde.records.splice(gDde.records.begin(), gDde.records, it);
            return &gDde.records.front();
        }
    return r;
}

// Creates the record on first use. DdeTopicAdd gives just a flag, hence the second lookup; a null
// or empty name gets no record and the handle is then not noted.
void ConvAdd(const char* name, std::int32_t handle, std::uint8_t side) {
    DdeConvRec* r = FindRecord(name);
    if (!r) {
        DdeTopicAdd(name);
        r = FindRecord(name);
        if (!r) return;
    }
    r->convs.push_back({handle, side});
    MoveFirst(r);
}

// Takes a handle out of every record; whether it was there.
bool ConvForget(std::int32_t handle) {
    // Edits the records alone and does not touch the bus. The search goes on after a hit, so a
    // handle noted under several names leaves all of them.
    bool found = false;
    for (DdeConvRec& r : gDde.records)
        for (auto it = r.convs.begin(); it != r.convs.end();) {
            if (it->handle == handle) {
                it = r.convs.erase(it);
                found = true;
            } else {
                ++it;
            }
        }
    return found;
}

// Removes the entries of the first record of the name (side 3: either side),
// ending them unless keepOpen.
Flag16 ConvRemove(const char* name, std::int32_t handle, int side, int keepOpen) {
    // Handle 0 stands for all conversations of the record, and a null name for the most recently
    // used record. Both missing is refused; a name without a record counts as done and gives 1.
    if (!name && !handle) return 0;
    DdeConvRec* r = name ? FindRecord(name) : (gDde.records.empty() ? nullptr : &gDde.records.front());
    if (!r) return 1;
    // Handles are gathered first and disconnected after the loop, so that a ClientEnded call
    // arriving during a disconnect cannot change convs while it is being walked.
    std::vector<std::int32_t> ending;
    for (auto it = r->convs.begin(); it != r->convs.end();) {
        // With handle 0 and side 1, entries (5, side 1), (6, side 0), (7, side 1) give 5 and 7 to
        // end, and 6 stays.
        if ((!handle || it->handle == handle) && (side == 3 || it->side == side)) {
            ending.push_back(it->handle);
            it = r->convs.erase(it);
        } else {
            ++it;
        }
    }
    MoveFirst(r);
    if (!keepOpen && gDde.bus)
        for (std::int32_t h : ending) DdeBusDisconnect(gDde.bus, h);
    return 1;
}

void ClientEnded(void*, std::int32_t conversation) {
    ConvForget(conversation);
}

// Keeps the reason for DdeLastFailure and gives 0, so a caller can write "return Failed(why)"
// whether it returns a flag or a conversation handle.
Flag16 Failed(const std::string& why) {
    // The reason ends a message of our own: its closing stop goes.
    std::string text = DdeFromBus(why);
    // Strips repeatedly from the end: "no answer. \n" loses the newline, the space and the stop,
    // leaving "no answer".
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n'))
        text.pop_back();
    gDde.lastFailure = text;
    return 0;
}

}  // namespace

// ---- texts on the bus -----------------------------------------------------------------

std::string DdeFromBus(const std::string& text) {
    std::string out(text.size() + 1, '\0');
    // Text that cannot be converted is passed on as it came; DdeToBus gives an empty string in
    // that case.
    if (!CsFromUtf8(text.c_str(), SysCharset(), out.data(), out.size())) return text;
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string DdeToBus(const char* text, std::size_t length) {
    // Takes at most `length` bytes and stops earlier at a zero byte, so the data needs no
    // terminator within that length. Null gives an empty string.
    std::string in(text ? text : "", text ? strnlen(text, length) : 0);
    // Room for three UTF-8 bytes per input byte, plus four: 10 bytes in give a buffer of 34. The
    // resize below cuts it to what was written.
    std::string out(3 * in.size() + 4, '\0');
    if (!CsToUtf8(in.c_str(), SysCharset(), out.data(), out.size())) return std::string();
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string DdeToBus(const char* text) {
    return DdeToBus(text, text ? std::strlen(text) : 0);
}

// ---- start and end ------------------------------------------------------------------

Flag16 DdeServerStart(int noExec) {
    // A second start changes nothing, not even noExec, and gives 1.
    if (gDde.started) return 1;
    gDde.noExec = noExec ? 1 : 0;
    ReadTimeout();
    // Set before the bus is tried: if there is none now, EnsureBus sees the flag on a later client
    // call and registers the service then.
    gDde.started = true;
    std::string why;
    DdeBus* bus = nullptr;
    // Without a session bus nobody could talk to us: the program runs on.
    if (!DdeBusOpen(&bus, DdeServeTransaction, ClientEnded, nullptr, &why)) return 1;
    // On refusal the connection is closed and gDde.bus stays as it was, so DdeServing does not
    // report a service on this connection.
    if (!DdeBusRegister(bus, kDdeServiceName, &why)) {
        DdeBusClose(bus);
        std::string text = DdeFromBus(why);
        ReportError(kSevError, kMsgDdeServiceRefused, kDdeServiceName, text.c_str());
        return 0;
    }
    DdeBusSetDescription(bus, Description());
    gDde.bus = bus;
    return 1;
}

// The state is emptied before the connection closes, so a callback during the close finds no
// records and no bus. The pointer is therefore saved first.
void DdeShutdown() {
    DdeBus* bus = gDde.bus;
    gDde = DdeState{};
    DdeServeReset();
    if (bus) DdeBusClose(bus);
}

Flag16 DdeServing() {
    // A connection opened just for client calls does not count as serving; the server must have
    // been started too.
    return gDde.bus && gDde.started ? 1 : 0;
}

std::uint32_t DdeTimeoutMs() {
    if (!gDde.started) ReadTimeout();
    return gDde.timeoutMs;
}

int DdeNoExec() {
    return gDde.noExec;
}

DdeBus* DdeBusOfProcess() {
    return gDde.bus;
}

void DdeRecordServed(const char* name, std::int32_t conversation) {
    ConvAdd(name, conversation, 0);
}

void DdeForgetConversation(std::int32_t conversation) {
    ConvForget(conversation);
}

// ---- client side -------------------------------------------------------------------------

std::int32_t DdeClientConnect(const char* name, const char* service, const char* topic) {
    // Clears the old reason first, so after a success DdeLastFailure is empty. The new
    // conversation is noted as side 1 under the program's name, or under kDdeInterpretName when
    // the name is null; 0 means failure.
    gDde.lastFailure.clear();
    std::string why;
    if (!EnsureBus(&why)) return Failed(why);
    std::int32_t conversation =
        DdeBusConnect(gDde.bus, DdeToBus(service).c_str(), DdeToBus(topic).c_str(), DdeTimeoutMs(), &why);
    if (!conversation) return Failed(why);
    ConvAdd(name ? name : kDdeInterpretName, conversation, 1);
    return conversation;
}

// Ends a conversation this program opened. A served one (side 0) or an unknown handle is left
// alone and gives 0, without a call to the bus.
Flag16 DdeClientDisconnect(std::int32_t conversation) {
    if (!conversation || gDde.records.empty()) return 0;
    bool found = false;
    for (DdeConvRec& r : gDde.records)
        for (auto it = r.convs.begin(); it != r.convs.end();) {
            if (it->handle == conversation && it->side == 1) {
                it = r.convs.erase(it);
                found = true;
            } else {
                ++it;
            }
        }
    if (found && gDde.bus) DdeBusDisconnect(gDde.bus, conversation);
    return found ? 1 : 0;
}

Flag16 DdeClientDisconnectByName(const char* name) {
    // Handle 0 with side 1: all client conversations of the name end and served ones stay. A null
    // name gives 0.
    return ConvRemove(name, 0, 1, 0);
}

// The handle is not checked against the records here; whatever the bus objects to comes back as
// the reason in DdeLastFailure.
Flag16 DdeClientExecute(std::int32_t conversation, const char* text, std::size_t length) {
    gDde.lastFailure.clear();
    std::string why;
    if (!EnsureBus(&why)) return Failed(why);
    if (!DdeBusExecute(gDde.bus, conversation, DdeToBus(text, length).c_str(), DdeTimeoutMs(), &why))
        return Failed(why);
    return 1;
}

// The caller owns the returned handle and must free it; null means the request or the allocation
// failed.
MemHandle DdeClientRequest(std::int32_t conversation, const char* item) {
    gDde.lastFailure.clear();
    std::string why, answer;
    if (!EnsureBus(&why) ||
        !DdeBusRequest(gDde.bus, conversation, DdeToBus(item).c_str(), DdeTimeoutMs(), &answer, &why)) {
        Failed(why);
        return nullptr;
    }
    std::string text = DdeFromBus(answer);
    // The limit applies after conversion to the local charset: an answer of 40000 bytes is cut to
    // 32767, and the block is 32768 with its terminator.
    if (text.size() > kDdeAnswerMost) text.resize(kDdeAnswerMost);
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(text.size() + 1), &h, &p)) return nullptr;
    std::memcpy(p, text.c_str(), text.size() + 1);
    UnlockHandle(h);
    return h;
}

Flag16 DdeClientPoke(std::int32_t conversation, const char* item, const char* data, std::size_t length) {
    gDde.lastFailure.clear();
    std::string why;
    if (!EnsureBus(&why)) return Failed(why);
    if (!DdeBusPoke(gDde.bus, conversation, DdeToBus(item).c_str(), DdeToBus(data, length).c_str(),
                    DdeTimeoutMs(), &why))
        return Failed(why);
    return 1;
}

// Counts both sides, opened and served; handle 0 is never known, as it stands for a failed
// connect.
Flag16 DdeConvKnown(std::int32_t conversation) {
    if (!conversation) return 0;
    for (const DdeConvRec& r : gDde.records)
        for (const DdeConvEntry& e : r.convs)
            if (e.handle == conversation) return 1;
    return 0;
}

// A whole conversation for one command: connect, execute, disconnect. Unlike the client calls it
// uses, it reports failures to the user itself.
Flag16 DdeMenuCallback(const char* service, const char* topic, const char* text) {
    std::int32_t conversation = DdeClientConnect(kDdeCallbackName, service, topic);
    if (!conversation) {
        std::string where = std::string(service ? service : "") + " (" + (topic ? topic : "") + ")";
        ReportError(kSevError, kMsgDdeInitiateFailed, where.c_str(), DdeLastFailure());
        return 0;
    }
    Flag16 ok = DdeClientExecute(conversation, text, text ? std::strlen(text) : 0);
    if (!ok) {
        char channel[16];
        std::snprintf(channel, sizeof channel, "%ld", static_cast<long>(conversation));
        ReportError(kSevError, kMsgDdeExecuteRefused, channel, DdeLastFailure());
    }
    // Runs after a refused execute as well, so the channel does not stay open; the result given
    // back is that of the execute.
    DdeClientDisconnect(conversation);
    return ok;
}

const char* DdeLastFailure() {
    // Points into the shared state, so the text must be used or copied before the next client call
    // or shutdown changes it.
    return gDde.lastFailure.c_str();
}

// ---- the programs' topics ---------------------------------------------------------------

Flag16 DdeTopicAdd(const char* name) {
    if (!name || !*name) return 0;
    // An existing topic is a success and keeps its conversations and its place in the order.
    if (FindRecord(name)) return 1;
    gDde.records.push_front(DdeConvRec{std::string(name).substr(0, 260), {}});
    return 1;
}

Flag16 DdeTopicRemove(const char* name) {
    if (!name) return 0;
    // Conversations of both sides end while the record still exists, since ConvRemove finds them
    // through it. It empties the record but leaves it in the list; the loop below erases it.
    ConvRemove(name, 0, 3, 0);
    DdeAdviseRelease(name);
    for (auto it = gDde.records.begin(); it != gDde.records.end(); ++it)
        if (SameName(it->name, name)) {
            gDde.records.erase(it);
            // Returns at once because the erase has invalidated the iterator.
            return 1;
        }
    return 0;
}

void DdeAdviseTopic(const char* path, int key) {
    DdeAdviseGlobal(path, key);
}

void AppDdeTopicAdd(const char* file) {
    // DdeTopicsChanged follows even when the topic was already there.
    DdeTopicAdd(file);
    DdeTopicsChanged();
}

void AppDdeTopicRemove(const char* path) {
    DdeTopicRemove(path);
    DdeTopicsChanged();
}

// ---- serving ---------------------------------------------------------------------------------

Flag16 DdePump(std::uint64_t waitMicros) {
    if (!gDde.bus) return 0;
    return DdeBusPump(gDde.bus, waitMicros) ? 1 : 0;
}

void DdeWaitWith(DbusBus* other, std::uint64_t waitMicros) {
    // Waits on the caller's connection and the DDE one together, so traffic on either can end the
    // wait; without a DDE connection its place is null.
    DbusBus* buses[2] = {other, gDde.bus ? DdeBusConnection(gDde.bus) : nullptr};
    DbusWaitAny(buses, 2, waitMicros);
}

void DdeServeWhileProgramsRun() {
    // All three conditions are tested again after each pump, so losing the bus, unloading the last
    // program or an exit request ends the loop.
    while (DdeServing() && FirstLoadedApp() && !AppExitRequested()) {
        // The wait is one second (1000000 microseconds), which lets an idle loop come back to its
        // conditions; a pump that gives 0 ends the serving.
        if (!DdePump(1000000)) break;
        // What else was queued for the programs runs as the heartbeat would run it.
        if (DeferredStatementCount()) RunDeferredStatements();
    }
}
