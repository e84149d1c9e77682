#pragma once
// The colour pickers' table of colours, kept in the colour file (magic
// 0xCACD, a signed 16-bit count, then the 32-bit colours, little-endian).
// The table holds the file's colours and 15 more entries of white.
#include <cstdint>
#include <string>

#include "core/types.h"

constexpr std::uint16_t kColourFileMagic = 0xCACD;
constexpr int kColourExtra = 15;

void ColourFileLoad();
// Loads one file; 0 when nothing was loaded (reported when it was damaged).
Flag16 ColourFileLoadFrom(const char* path);
std::uint32_t CustomColourGet(int index);
// One entry (a custom slot taken by a colour chosen outside the table); out of range: nothing.
void CustomColourSet(int index, std::uint32_t colour);
int CustomColourTotal();
// A copy of every entry (the caller frees it with delete[]); null when none.
std::uint32_t* CustomColoursCopy();
// The first `count` entries become `colours`; the 15 white entries follow.
void CustomColoursReplace(const std::uint32_t* colours, int count);
Flag16 ColourFileSave();
Flag16 ColourFileSaveTo(const char* path);
// Where the table is saved: the remembered folder, or the user's folder when
// none is, it cannot be written or it lies inside the program folder.
std::string ColourFileSavePath();
// The file's name: string 6000 with the kind's extension.
std::string ColourFileName();
void ColourFileReset();
