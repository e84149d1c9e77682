#pragma once
// Normalisation tables: the sort weight of each byte of the system set,
// compiled at start from resource texts and named by their CRC-16.
#include <string>

#include "core/types.h"

// Compiles the table text starting at resource `id` into the main, second or
// third slot; the table, or null when the resource is missing or the text is
// bad (a warning box says why).
const unsigned char* NormTableLoad(MessageId id);
const unsigned char* NormTableLoad2(MessageId id);
const unsigned char* NormTableLoad3(MessageId id);
// A source of numbered texts: copies text `id` into buffer (at most size
// characters and a NUL); 0 when it has none.
using NormTextSource = Flag16 (*)(MessageId id, char* buffer, int size);
// The table text that starts at text `id`: the texts id, id + 1, ... joined
// up to the first that begins with a blank or is missing; 0 without text `id`.
Flag16 NormTableText(MessageId id, NormTextSource source, std::string* out);
// Compiles one table text (for tests and the loaders); 1 on success, else 0
// with the reason in `why` (may be null).
Flag16 NormTableCompile(const char* text, unsigned char* table, char* why, std::size_t whySize);
// Enters one token; `weight` is the weight to give and is advanced.
Flag16 NormTableSetEntry(const char* token, unsigned char* table, int size, int* weight, int groupOpen,
                         char* why, std::size_t whySize);

// Loads the main table from another source of texts (the GML library's),
// quietly: null when the text is missing or bad. NormTablesFree frees all three.
const unsigned char* NormTableLoadFrom(MessageId id, NormTextSource source);
void NormTablesFree();
// Loads the tables of a system set and computes their signatures (start-up).
Flag16 NormTablesInit(int charset);
const unsigned char* NormTableMain();
const unsigned char* NormTableSecond();
const unsigned char* NormTableThird();
std::uint16_t NormSignatureMain();
std::uint16_t NormSignaturePrintable();
std::uint16_t NormSignatureSecond();
std::uint16_t NormSignatureThird();
// The table an index built with `signature` is read with (the main one when unknown).
const unsigned char* NormTableForSignature(std::uint16_t signature);

void StrMapBytes(char* text, const unsigned char* table);
int StrCompareMapped(const char* a, const char* b);
std::uint16_t Crc16(const void* data, std::size_t length);
