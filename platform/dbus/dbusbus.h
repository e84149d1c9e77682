#pragma once
// A small layer over sd-bus for the automation server: one connection to the
// user's own session bus (never a TCP address), a handler for every call under
// an object-path prefix, typed argument lists, and calls to other programs'
// objects whose answers are never waited for. Uses nothing of the program's.
#include <cstdint>
#include <string>
#include <vector>

struct DbusBus;
struct DbusCall;

// One argument or result. Type letters as D-Bus writes them: 's' text, 'o'
// object path, 'i' 32-bit, 'n' 16-bit, 'd' double, 'b' logical, 'v' a variant
// holding one of the others (its letter in `inner`), 'a' an array of texts or
// paths (`inner` 's' or 'o', the elements in `items`).
struct DbusValue {
    char type = 's';
    char inner = 0;
    std::int64_t i = 0;
    double d = 0;
    std::string s;
    std::vector<std::string> items;

    static DbusValue Text(std::string text);
    static DbusValue Path(std::string path);
    static DbusValue Int32(std::int32_t n);
    static DbusValue Int16(std::int16_t n);
    static DbusValue Double(double x);
    static DbusValue Bool(bool b);
    // The value wrapped as a variant.
    DbusValue AsVariant() const;
    // The letter of what it holds (the inner one for a variant).
    char Held() const { return type == 'v' ? inner : type; }
};
using DbusValues = std::vector<DbusValue>;

// Connects to the session bus named by DBUS_SESSION_BUS_ADDRESS (or the
// user's default one). Addresses that reach the bus over TCP are refused.
// 1 on success; otherwise `why` says what failed.
int DbusOpenSession(DbusBus** bus, std::string* why);
void DbusClose(DbusBus* bus);
// Claims a well-known name; 0 when another program holds it.
int DbusRequestName(DbusBus* bus, const char* name, std::string* why);
// Claims a name or waits in line for it: 1 owned, 2 queued behind another
// program (ours when that one leaves), 0 refused.
int DbusRequestNameQueued(DbusBus* bus, const char* name, std::string* why);
void DbusReleaseName(DbusBus* bus, const char* name);
const char* DbusUniqueName(DbusBus* bus);

// Handles one method call; returns 1 when a reply or an error was given
// (DbusReply / DbusReplyError), 0 to let the bus answer "unknown method".
using DbusHandler = int (*)(void* context, DbusCall* call);
// Every call to `prefix` or any path below it goes to the handler.
int DbusAddFallback(DbusBus* bus, const char* prefix, DbusHandler handler, void* context);

// The parts of a call.
const char* DbusCallPath(DbusCall* call);
const char* DbusCallInterface(DbusCall* call);  // "" when the caller gave none
const char* DbusCallMember(DbusCall* call);
const char* DbusCallSender(DbusCall* call);
// Reads every argument; 0 when one is of a type this layer does not carry.
int DbusCallArgs(DbusCall* call, DbusValues* args);
int DbusReply(DbusCall* call, const DbusValues& results);
int DbusReplyError(DbusCall* call, const char* name, const char* text);
// Keeps a call beyond its handler, to answer it later (the handler then
// returns 1 without answering); the kept call is freed with DbusCallFree.
DbusCall* DbusCallKeep(DbusCall* call);
void DbusCallFree(DbusCall* call);

// The descriptor to watch for input of the connection (a loop of a toolkit
// waits on it and then calls DbusProcess); -1 when there is none.
int DbusFd(DbusBus* bus);

// Works through what has arrived, then waits at most `waitMicros` for more.
// 0 when the connection is gone.
int DbusProcess(DbusBus* bus, std::uint64_t waitMicros);

// Calls a method of another program's object and returns at once; the answer,
// when it comes, goes to `done` (null: dropped). `ok` is 0 for an error reply,
// and `results` then holds the error text.
using DbusDone = void (*)(void* context, int ok, const DbusValues& results);
int DbusCallAsync(DbusBus* bus, const char* destination, const char* path, const char* interface,
                  const char* member, const DbusValues& args, DbusDone done, void* context);
// Calls and waits for the answer (clients and tests). 0 with the error's name
// in `errorName` and its text in results[0] on an error reply.
int DbusCallWait(DbusBus* bus, const char* destination, const char* path, const char* interface,
                 const char* member, const DbusValues& args, DbusValues* results, std::string* errorName,
                 std::uint64_t timeoutMicros = 0);

// A call whose answer is collected later: sent at once, answered (or failed
// by the bus, also when `timeoutMicros` passes) while the connection is
// processed. Null when it could not be sent.
struct DbusPending;
DbusPending* DbusCallStart(DbusBus* bus, const char* destination, const char* path, const char* interface,
                           const char* member, const DbusValues& args, std::uint64_t timeoutMicros);
// 0 while waiting, 1 answered, -1 failed (the error's name and text given).
int DbusPendingState(const DbusPending* pending);
const DbusValues& DbusPendingResults(const DbusPending* pending);
const std::string& DbusPendingErrorName(const DbusPending* pending);
const std::string& DbusPendingErrorText(const DbusPending* pending);
// Forgets the call (an answer still to come is dropped).
void DbusPendingFree(DbusPending* pending);

// Sends a signal; with a destination only that connection receives it.
int DbusEmitSignal(DbusBus* bus, const char* destination, const char* path, const char* interface,
                   const char* member, const DbusValues& args);
// Tells `heard` of every signal of `interface` and `member` sent to this connection.
using DbusSignalHeard = void (*)(void* context, const char* sender, const char* path, const DbusValues& args);
int DbusWatchSignal(DbusBus* bus, const char* interface, const char* member, DbusSignalHeard heard,
                    void* context);
// Waits at most `waitMicros` until one of the connections has something to
// process (or a call of one times out); 0 when one cannot be waited on.
int DbusWaitAny(DbusBus* const* buses, int count, std::uint64_t waitMicros);

// Tells `done` when a bus name loses its owner (a client went away).
using DbusNameGone = void (*)(void* context, const char* name);
int DbusWatchNamesGone(DbusBus* bus, DbusNameGone gone, void* context);
