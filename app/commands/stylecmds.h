#pragma once
// The Options menu's style commands: Line Style (501), Region Style (502),
// Symbol Style (503) and Text Style (504). Each gathers the current styles
// and those of the selected objects (marking the attributes in which the
// objects differ), runs its style dialog, makes the result the current style
// with a Set Style statement (recorded like a typed one) and gives the
// changed attributes to the selected objects.
#include <cstdint>

#include "core/types.h"
#include "geometry/mapobject.h"

struct PwlWindow;

// The parts a command gathers, and the attributes its dialog may edit.
enum : std::uint32_t {
    kStylePartsLine = 0x00000007,
    kStylePartsLineInMap = 0x00004007,
    kStylePartsRegion = 0x00E00038,
    kStylePartsSymbol = 0xFF0001C1,
    kStylePartsText = 0x001FBE00,
};

Flag16 LineStyleCommand();
Flag16 RegionStyleCommand();
Flag16 SymbolStyleCommand();
Flag16 TextStyleCommand();

// The current styles, then the styles of the selected objects for the parts
// asked for: the first object's values, and the mixed bits of every part in
// which a later object differs.
void StyleGatherFromSelection(CurrentStylesRec* styles, std::uint32_t* mixed, std::uint32_t parts);
// The window whose font the text style command edits (the front document
// window; null for the frame) and its font.
PwlWindow* TextStyleTarget(std::uint32_t* parts, FontStyle* font);
