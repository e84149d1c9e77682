#pragma once
// Conversations between programs over the user's session bus, with the roles
// of dynamic data exchange: a server offers a service (a well-known bus name)
// whose topics hold items; a client opens a conversation with a service on a
// topic, then executes command texts, requests and pokes items, and ends it.
//
// On the bus a service "Name" is "org.orvane.Dde.Name" (the name's first
// letter upper case, the rest lower case, so services are found without
// regard to case; other bytes than letters and digits as _xx in hex). Its
// root object /org/orvane/Dde answers org.orvane.Dde.Service.Connect(topic)
// with the topic's object path and a conversation number; the topic's object
// answers org.orvane.Dde.Topic (Execute, Request, Poke, Advise, Unadvise,
// Disconnect) and sends the signals Changed (advise data) and Disconnected to
// the conversation's client only. The texts on the bus are UTF-8.
//
// Nothing is served inside the bus library's own dispatch: calls are taken
// off the connection and handed to the owner afterwards, so the owner may
// open conversations of its own (even with itself) while it answers one.
// Uses nothing of the program's but the bus layer.
#include <cstdint>
#include <string>

struct DdeBus;
struct DbusBus;

constexpr const char* kDdeBusPrefix = "org.orvane.Dde.";
constexpr const char* kDdeRootPath = "/org/orvane/Dde";
constexpr const char* kDdeServiceIface = "org.orvane.Dde.Service";
constexpr const char* kDdeTopicIface = "org.orvane.Dde.Topic";
// Errors: a refused transaction (unknown topic or item, no commands taken),
// a conversation that is not the caller's, and a command that failed (the
// code is the program's message number plus 1000, the text its message).
constexpr const char* kDdeErrorRefused = "org.orvane.Dde.Error.Refused";
constexpr const char* kDdeErrorNoConversation = "org.orvane.Dde.Error.NoConversation";
constexpr const char* kDdeErrorCodePrefix = "org.orvane.Dde.Error.Code";

// What the server side hands its owner, one transaction at a time.
enum DdeTransaction : int {
    kDdeConnect,     // topic: accept it (answer's text: the topic's own name) or refuse
    kDdeDisconnect,  // the conversation ended (the client's end, its leaving the bus, or ours)
    kDdeExecute,     // data: the command text
    kDdeRequest,     // item; the answer's text is the value
    kDdePoke,        // item, data
    kDdeAdviseStart,
    kDdeAdviseStop,
    kDdeAdviseData,  // item: the value for a Changed signal (a refusal sends none)
    kDdeAnswered,    // a transaction was answered: the owner may do what it deferred
};

struct DdeServerEvent {
    int kind = 0;
    std::int32_t conversation = 0;  // our handle of the conversation (the one it gets, at a connect)
    std::string topic;              // the topic as the owner named it at the connect
    std::string item;
    std::string data;
};

// ok 1 accepts; 0 refuses with `why` (and `code`, a message number plus 1000, when a command failed).
struct DdeServerAnswer {
    int ok = 0;
    std::string text;
    std::string why;
    int code = 0;
};

using DdeServe = void (*)(void* context, const DdeServerEvent& event, DdeServerAnswer* answer);
// A client conversation that ended without the owner asking (the server ended
// it or left the bus).
using DdeClientEnded = void (*)(void* context, std::int32_t conversation);

// Connects to the session bus (a local one only). 0 with the reason.
int DdeBusOpen(DdeBus** out, DdeServe serve, DdeClientEnded ended, void* context, std::string* why);
// Ends every conversation (the peers are told) and leaves the bus.
void DdeBusClose(DdeBus* bus);
// The answer to Introspect on the service's objects.
void DdeBusSetDescription(DdeBus* bus, const std::string& xml);
// Offers a service. A second program of the same service waits in line for
// the name and serves when the first one leaves. 0 with the reason.
int DdeBusRegister(DdeBus* bus, const char* service, std::string* why);
void DdeBusUnregister(DdeBus* bus, const char* service);
// The bus name of a service ("" for a name that cannot be one).
std::string DdeBusNameOf(const char* service);
// The object path of a topic.
std::string DdeBusTopicPath(const char* topic);

// ---- client side: each waits at most `timeoutMs` for the answer ----------------
// Our handle of the new conversation (above 0), or 0 with the reason.
std::int32_t DdeBusConnect(DdeBus* bus, const char* service, const char* topic, std::uint64_t timeoutMs,
                           std::string* why);
int DdeBusExecute(DdeBus* bus, std::int32_t conversation, const char* command, std::uint64_t timeoutMs,
                  std::string* why);
int DdeBusRequest(DdeBus* bus, std::int32_t conversation, const char* item, std::uint64_t timeoutMs,
                  std::string* text, std::string* why);
int DdeBusPoke(DdeBus* bus, std::int32_t conversation, const char* item, const char* data,
               std::uint64_t timeoutMs, std::string* why);
// Ends a conversation of either side (the peer is told); 0 when it is unknown.
int DdeBusDisconnect(DdeBus* bus, std::int32_t conversation);
// 1 client conversation, 2 server conversation, 0 none.
int DdeBusConversationSide(DdeBus* bus, std::int32_t conversation);

// ---- server side -------------------------------------------------------------------
// Sends the item's new value to every conversation on the topic that advises
// on it (the owner is asked for the value once per conversation).
void DdeBusPostAdvise(DdeBus* bus, const char* topic, const char* item);

// Handles what has arrived, waiting at most `waitMicros` for it; 0 when the
// connection is gone.
int DdeBusPump(DdeBus* bus, std::uint64_t waitMicros);
// The connection, to wait on it beside another one (DbusWaitAny).
DbusBus* DdeBusConnection(DdeBus* bus);
