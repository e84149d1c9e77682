#pragma once
// Dynamic data exchange with other programs, over the user's session bus
// (platform/dde): the program's own service "Orvane", whose topic "System"
// holds the items Topics, SysItems, Formats and Version (and answers any
// other item as an expression), and a topic for each loaded compiled program
// (its globals as items, its RemoteMsgHandler taking the commands); and the
// conversations the language opens as a client, kept per program name.
#include <cstddef>
#include <cstdint>

#include "core/types.h"

struct DbusBus;

// The service that every Orvane process offers.
constexpr const char* kDdeServiceName = "Orvane";
// The name conversations are kept under when no program runs, and that of menu callbacks.
constexpr const char* kDdeInterpretName = "INTERPRET";
constexpr const char* kDdeCallbackName = "INTERNAL_CALLBACK";

// Starts the service once, first in the program's initialisation; with
// noExec set, command texts sent to it are refused. Without a session bus
// the program runs on and no conversation can be opened. 0 (reported) when
// the bus refuses the service.
Flag16 DdeServerStart(int noExec);
// Ends every conversation and leaves the bus (the program's shut-down).
void DdeShutdown();
// Whether the service is offered on a bus now.
Flag16 DdeServing();
// The time-out of every client transaction in milliseconds: the setting
// "DDeTimeout" (default 10000), -1 taken as -2.
std::uint32_t DdeTimeoutMs();

// ---- client side (the language's DDE functions and statements) -----------------
// The conversation's handle, entered under `name`; 0 when it cannot be opened.
std::int32_t DdeClientConnect(const char* name, const char* service, const char* topic);
// Ends one conversation the program opened; 0 when it is none of them.
Flag16 DdeClientDisconnect(std::int32_t conversation);
// Ends every conversation opened under a name.
Flag16 DdeClientDisconnectByName(const char* name);
// 1 when the server took the command.
Flag16 DdeClientExecute(std::int32_t conversation, const char* text, std::size_t length);
// A new block with the item's value (at most 32,767 characters), or null.
MemHandle DdeClientRequest(std::int32_t conversation, const char* item);
Flag16 DdeClientPoke(std::int32_t conversation, const char* item, const char* data, std::size_t length);
// Whether the handle is in the conversation records.
Flag16 DdeConvKnown(std::int32_t conversation);
// A menu item's DDE callback: the text executed on the service's topic in a
// conversation of its own; 0 (reported) when it was not taken.
Flag16 DdeMenuCallback(const char* service, const char* topic, const char* text);
// Why the last client call failed (system character set; "" when nothing was said).
const char* DdeLastFailure();

// ---- the programs' topics ---------------------------------------------------------
// A record for a program name (its topic when it names a loaded program).
Flag16 DdeTopicAdd(const char* name);
// Ends the name's conversations and frees its record; 1 when it had one.
Flag16 DdeTopicRemove(const char* name);
// Global `key` of the program at `path` changed: the clients advising on it hear.
void DdeAdviseTopic(const char* path, int key);
// A compiled program loaded or ended.
void AppDdeTopicAdd(const char* file);
void AppDdeTopicRemove(const char* path);

// ---- serving ---------------------------------------------------------------------------
// Serves what has arrived, waiting at most `waitMicros`. 0 when there is no service.
Flag16 DdePump(std::uint64_t waitMicros);
// Waits at most `waitMicros` for the service's connection or `other`.
void DdeWaitWith(DbusBus* other, std::uint64_t waitMicros);
// A -server run without windows: serves while a loaded program stays (and
// the session was not ended).
void DdeServeWhileProgramsRun();

// The DDEInitiate and DDERequest$ functions (installed at the interpreter's start).
void DdeFunctionsInstall(int on);
