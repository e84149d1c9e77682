#pragma once
// Normalisation tables: the sort weight of each byte of the system set,
// compiled at start from resource texts and named by their CRC-16.
#include "core/types.h"

// Compiles the table text starting at resource `id` into the main, second or
// third slot; the table, or null when the resource is missing or the text is
// bad (a warning box says why).
const unsigned char* NormTableLoad(MessageId id);
const unsigned char* NormTableLoad2(MessageId id);
const unsigned char* NormTableLoad3(MessageId id);
// Compiles one table text (for tests and the loaders); 1 on success, else 0
// with the reason in `why` (may be null).
Flag16 NormTableCompile(const char* text, unsigned char* table, char* why, std::size_t whySize);
// Enters one token; `weight` is the weight to give and is advanced.
Flag16 NormTableSetEntry(const char* token, unsigned char* table, int size, int* weight, int groupOpen,
                         char* why, std::size_t whySize);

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
