#pragma once
// Merging chosen attributes of one style into another: a style change made
// for several objects at once (or for several labels) takes only the parts
// the user changed and keeps each object's other attributes.
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

// Attribute bits of a pen merge.
enum : std::uint32_t {
    kMergePenWidth = 0x1,
    kMergePenPattern = 0x2,  // the pattern's low seven bits
    kMergePenColour = 0x4,
    kMergePenPatternHigh = 0x4000,  // the pattern's top bit (0x80)
    kMergePenAll = 0x4007,
};

// Attribute bits of a font merge.
enum : std::uint32_t {
    kMergeFontName = 0x200,
    kMergeFontSize = 0x400,
    kMergeFontBold = 0x800,
    kMergeFontItalic = 0x1000,
    kMergeFontUnderline = 0x2000,
    kMergeFontStrikeOut = 0x8000,
    kMergeFontHalo = 0x10000,  // the halo with the background colour
    kMergeFontShadow = 0x20000,
    kMergeFontCaps = 0x40000,  // all capitals and expanded spacing
    kMergeFontForeColour = 0x80000,
    kMergeFontBox = 0x100000,  // the opaque box with the background colour
    kMergeFontAll = 0x1FBE00,
};

// Copies the attributes of source named by flags into target; 1 when target changed.
Flag16 PenMergeAttrs(PenStyle* target, const PenStyle* source, std::uint32_t flags);
Flag16 FontMergeAttrs(FontStyle* target, const FontStyle* source, std::uint32_t flags);
