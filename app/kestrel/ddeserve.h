#pragma once
// The answers of the program's own DDE service (the topics and their items)
// and its advise records, between the two files of the DDE code.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dde/ddebus.h"

// The bus layer's server callback.
void DdeServeTransaction(void* context, const DdeServerEvent& event, DdeServerAnswer* answer);
// Forgets every advise record (shut-down).
void DdeServeReset();
// Frees the advise records of a program's topic.
void DdeAdviseRelease(const char* path);
// Global `key` of the program at `path` changed.
void DdeAdviseGlobal(const char* path, int key);
// The list of topics changed (a program loaded or ended).
void DdeTopicsChanged();

// Program text (the system character set) to and from the bus's UTF-8; the
// first `length` bytes of `text`.
std::string DdeFromBus(const std::string& text);
std::string DdeToBus(const char* text, std::size_t length);
std::string DdeToBus(const char* text);

// Of the DDE state (dde.cpp).
int DdeNoExec();
DdeBus* DdeBusOfProcess();
void DdeRecordServed(const char* name, std::int32_t conversation);
void DdeForgetConversation(std::int32_t conversation);
