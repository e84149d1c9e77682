// What the program's DDE service answers. Topic "System": the items Topics
// (System and every loaded program's topic, tab-separated), SysItems,
// Formats ("TEXT") and Version ("780"); any other item is evaluated as an
// expression; a command text runs as statements, as automation's Do runs it.
// A loaded program's topic (its file's path): its globals are the items,
// read, poked and advised on; a command text goes to its RemoteMsgHandler.
#include "kestrel/ddeserve.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/program.h"
#include "kestrel/runtext.h"

namespace {

// Topic names are compared without regard to case, so "SYSTEM" from a client matches; this
// spelling is the one sent back.
constexpr const char* kSystemTopic = "System";
constexpr const char* kSystemItems[] = {"Topics", "SysItems", "Formats", "Version"};
// The standard handler that takes a program's command texts.
constexpr int kRemoteMsgSlot = 2;

// One advised pair: a program's global that clients watch.
struct DdeAdviseRec {
    std::string app;   // the program's path (its topic)
    std::string item;  // the global's name
    // How many advise starts are still open on the pair. A second start raises it to 2, and the
    // record goes when the stops bring it to zero.
    std::int16_t count;
    // Kept beside the name so that DdeAdviseGlobal, which is told an index, finds the watchers
    // without looking up names.
    std::int16_t key;  // the global's index
};

// Holds at most one record per program and global: a start first looks for the pair with
// FindAdvise and adds a record if there is none.
std::vector<DdeAdviseRec> gAdvises;
int gTopicsAdvised = 0;  // advise loops on System's Topics item
// Set when Execute queues a command for a program, and taken down at the next kDdeAnswered event,
// which runs the queue.
bool gQueuedCommands = false;

bool IsSystem(const std::string& topic) {
    return StrEqualNoCase(topic.c_str(), kSystemTopic) != 0;
}

// The whole path has to match, apart from case. A program that has ended is no longer in the list
// and gives null, which callers turn into a refusal.
KsxApp* AppFindByPath(const std::string& path) {
    for (KsxApp* a = FirstLoadedApp(); a; a = a->next)
        if (StrEqualNoCase(a->programPath, path.c_str())) return a;
    return nullptr;
}

bool GlobalText(KsxApp* app, int index, std::string* out) {
    // The first call, without a buffer, asks for the width alone; the second fills a buffer of
    // that width plus one byte for the terminator. A width of zero or less counts as no readable
    // value.
    int width = AppGlobalValueText(app, index, nullptr, 0);
    if (width <= 0) return false;
    std::string buffer(static_cast<std::size_t>(width) + 1, '\0');
    if (!AppGlobalValueText(app, index, buffer.data(), buffer.size())) return false;
    // Cuts the string at its terminator; otherwise the unused zero bytes at the end would count as
    // part of the text.
    buffer.resize(std::strlen(buffer.c_str()));
    *out = buffer;
    return true;
}

std::string TopicsText() {
    std::string text = kSystemTopic;
    // With programs /p/a and /p/b loaded the text is "System", "/p/a" and "/p/b" with a tab
    // between neighbours and none at the end.
    for (KsxApp* a = FirstLoadedApp(); a; a = a->next) text += std::string("\t") + a->programPath;
    return text;
}

void Refuse(DdeServerAnswer* a, const std::string& why) {
    a->ok = 0;
    a->why = DdeToBus(why.c_str());
}

void Give(DdeServerAnswer* a, const std::string& text) {
    a->ok = 1;
    a->text = DdeToBus(text.c_str());
}

// The queued errors become the refusal, as automation's Do hands them back.
void TakeOverErrors(DdeServerAnswer* a) {
    char text[1024];
    // The code and the text are both read before ErrClear empties the queue. A first error code of
    // 42 is handed to the client as 1042.
    int code = ErrFirstCode() + 1000;
    ErrCollectText(1, text, sizeof text);
    ErrClear();
    Refuse(a, text);
    a->code = code;
}

void SystemRequest(const std::string& item, DdeServerAnswer* a) {
    // The four fixed names are tested before evaluation, so an expression that is just the word
    // Version gives the fixed answer and never reaches the interpreter.
    if (StrEqualNoCase(item.c_str(), "Topics")) return Give(a, TopicsText());
    if (StrEqualNoCase(item.c_str(), "SysItems")) {
        std::string text;
        for (const char* name : kSystemItems) text += (text.empty() ? "" : "\t") + std::string(name);
        return Give(a, text);
    }
    if (StrEqualNoCase(item.c_str(), "Formats")) return Give(a, "TEXT");
    if (StrEqualNoCase(item.c_str(), "Version")) return Give(a, "780");
    std::string value;
    if (EvaluateTextQuietly(item.c_str(), &value)) {
        // Errors still queued after a successful evaluation are dropped, so they do not turn up
        // later as the result of some other work.
        ErrClear();
        return Give(a, value);
    }
    // An expression that fails says why; a word that names nothing is no item.
    char text[1024] = "";
    if (ErrCount() > 0) ErrCollectText(1, text, sizeof text);
    ErrClear();
    Refuse(a, text[0] ? std::string(text) : "There is no item " + item + " on topic System.");
}

void Execute(const DdeServerEvent& e, const std::string& topic, DdeServerAnswer* a) {
    // The refusal stands before the topic is looked at, so it covers statements sent to System as
    // well as commands for a program.
    if (DdeNoExec()) return Refuse(a, "This program takes no commands (it was started with -noexec).");
    std::string text = DdeFromBus(e.data);
    if (IsSystem(topic)) {
        // Starts with an empty queue, so the ErrCount test below sees errors of this text and not
        // older ones.
        ErrClear();
        ExecStatementText(text.c_str(), 0);
        if (ErrCount() > 0) return TakeOverErrors(a);
        a->ok = 1;
        return;
    }
    KsxApp* app = AppFindByPath(topic);
    // The program must have the handler, shown by a non-zero offset, and must have it enabled at
    // this moment.
    if (!app || !app->handlerEnabled[kRemoteMsgSlot] || !app->handlerOffset[kRemoteMsgSlot])
        return Refuse(a, "The program " + topic + " takes no commands.");
    // It runs once the answer is given, as the handlers of the heartbeat run.
    if (!QueueDeferredStatement(app->programPath, text.c_str())) return Refuse(a, "The program has ended.");
    gQueuedCommands = true;
    // For a program's topic, success means that the command was queued. Errors raised when the
    // handler runs later cannot reach this answer, unlike those of a System command.
    a->ok = 1;
}

DdeAdviseRec* FindAdvise(const std::string& app, const std::string& item) {
    for (DdeAdviseRec& r : gAdvises)
        if (StrEqualNoCase(r.app.c_str(), app.c_str()) && StrEqualNoCase(r.item.c_str(), item.c_str()))
            return &r;
    return nullptr;
}

void AppTransaction(const DdeServerEvent& e, const std::string& topic, DdeServerAnswer* a) {
    KsxApp* app = AppFindByPath(topic);
    if (!app) return Refuse(a, "The program " + topic + " has ended.");
    std::string item = DdeFromBus(e.item);
    int index = AppGlobalIndexByName(app, item);
    std::string value;
    // The value is read before the kind of transaction is looked at, so a global that cannot be
    // given as text is refused for poke and advise start too.
    if (index < 0 || !GlobalText(app, index, &value))
        return Refuse(a, "There is no item " + item + " on topic " + topic + ".");
    switch (e.kind) {
        case kDdeRequest:
        case kDdeAdviseData:
            return Give(a, value);
        case kDdePoke:
            if (!AppGlobalSetText(app, index, DdeFromBus(e.data).c_str()))
                return Refuse(a, "The value does not suit the item " + item + ".");
            a->ok = 1;
            // A poke changes the global from outside, so the clients watching it are told, just as
            // for a change the program makes.
            DdeAdviseGlobal(app->programPath, index);
            return;
        case kDdeAdviseStart:
            if (DdeAdviseRec* r = FindAdvise(topic, item)) {
                ++r->count;
            } else {
                char name[64];
                // The record takes the program's own spelling of the name, not the client's.
                // FindAdvise ignores case, so later starts and stops still match it.
                AppGlobalName(app, index, name, sizeof name);
                gAdvises.push_back({app->programPath, name, 1, static_cast<std::int16_t>(index)});
            }
            a->ok = 1;
            return;
        default:
            return;
    }
}

}  // namespace

void DdeServeTransaction(void*, const DdeServerEvent& e, DdeServerAnswer* a) {
    std::string topic = DdeFromBus(e.topic);
    switch (e.kind) {
        case kDdeConnect: {
            // A connection without a topic gets System. The answer carries the topic's proper
            // name, here "System" and below the program's full path, and it is this path that
            // AppFindByPath needs in later transactions.
            if (topic.empty() || IsSystem(topic)) return Give(a, kSystemTopic);
            char path[kPathSize];
            if (!FindAppByName(topic.c_str(), path, sizeof path))
                return Refuse(a, "There is no topic " + topic + " on this service.");
            // The program's conversations end with it.
            DdeRecordServed(path, e.conversation);
            return Give(a, path);
        }
        case kDdeDisconnect:
            DdeForgetConversation(e.conversation);
            return;
        case kDdeAnswered:
            // A program's commands run as soon as their senders have the answer.
            if (gQueuedCommands) {
                // Cleared before the statements run, so a command queued while they run sets the
                // flag again and is not lost.
                gQueuedCommands = false;
                RunDeferredStatements();
            }
            return;
        case kDdeExecute:
            return Execute(e, topic, a);
        case kDdeRequest:
        case kDdeAdviseData:
            if (IsSystem(topic)) return SystemRequest(DdeFromBus(e.item), a);
            return AppTransaction(e, topic, a);
        case kDdePoke:
            if (IsSystem(topic)) return Refuse(a, "The items of topic System cannot be poked.");
            return AppTransaction(e, topic, a);
        case kDdeAdviseStart:
            if (IsSystem(topic)) {
                // Topics is the one System item with a change notice, sent by DdeTopicsChanged; a
                // loop on another item would never hear anything.
                if (!StrEqualNoCase(DdeFromBus(e.item).c_str(), "Topics"))
                    return Refuse(a, "Only the item Topics of topic System is advised on.");
                ++gTopicsAdvised;
                a->ok = 1;
                return;
            }
            return AppTransaction(e, topic, a);
        case kDdeAdviseStop: {
            // Stopping succeeds even when no such loop is recorded, for example after
            // DdeAdviseRelease has dropped the program's records.
            a->ok = 1;
            std::string item = DdeFromBus(e.item);
            if (IsSystem(topic)) {
                // A stop without a matching start must not take the count below zero, or the next
                // real start would leave it at 0 and DdeTopicsChanged would stay silent.
                if (gTopicsAdvised > 0) --gTopicsAdvised;
                return;
            }
            for (auto it = gAdvises.begin(); it != gAdvises.end(); ++it)
                if (StrEqualNoCase(it->app.c_str(), topic.c_str()) &&
                    StrEqualNoCase(it->item.c_str(), item.c_str())) {
                    // Erasing makes the iterator invalid, so the function has to return straight
                    // after and not go on with the loop.
                    if (--it->count <= 0) gAdvises.erase(it);
                    return;
                }
            return;
        }
        default:
            return;
    }
}

void DdeServeReset() {
    gAdvises.clear();
    gTopicsAdvised = 0;
    gQueuedCommands = false;
}

void DdeAdviseRelease(const char* path) {
    // The loop has no step of its own: erase already returns the next record, and stepping again
    // would pass over it. A null path matches nothing and leaves the list as it is.
    for (auto it = gAdvises.begin(); it != gAdvises.end();)
        if (path && StrEqualNoCase(it->app.c_str(), path))
            it = gAdvises.erase(it);
        else
            ++it;
}

void DdeAdviseGlobal(const char* path, int key) {
    DdeBus* bus = DdeBusOfProcess();
    if (!bus || gAdvises.empty() || !path) return;
    // The names are copied out first and posted afterwards, so a change to gAdvises during posting
    // cannot upset the walk over it.
    std::vector<std::string> items;
    for (const DdeAdviseRec& r : gAdvises)
        if (r.key == key && StrEqualNoCase(r.app.c_str(), path)) items.push_back(r.item);
    std::string topic = DdeToBus(path);
    for (const std::string& item : items)
        DdeBusPostAdvise(bus, topic.c_str(), DdeToBus(item.c_str()).c_str());
}

void DdeTopicsChanged() {
    DdeBus* bus = DdeBusOfProcess();
    // Both strings are plain ASCII, which is the same in UTF-8, so they need no DdeToBus.
    if (bus && gTopicsAdvised > 0) DdeBusPostAdvise(bus, kSystemTopic, "Topics");
}
