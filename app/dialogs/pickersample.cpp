// Palette entries, nearest named colours, the recent-slot ages and the sample
// pictures of the colour pickers.
#include "dialogs/pickersample.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/strings.h"
#include "dialogs/colourfile.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

// Red goes in the low byte, so Rgb(255, 0, 0) is 0x0000FF. The parts are not masked, so each must
// be 0..255.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(b) << 16;
}

// The positions matter: NearestPaletteColor returns an index into this table, and the sample
// drawing uses the same index for gNames. The closing 1 has no name and is left out of the search.
const std::uint32_t kFixed[kPickerFixedColours] = {
    Rgb(0, 0, 0),       Rgb(64, 64, 64),  Rgb(128, 128, 128), Rgb(192, 192, 192),
    Rgb(255, 255, 255), Rgb(0, 0, 255),   Rgb(0, 255, 0),     Rgb(255, 0, 0),
    Rgb(255, 255, 0),   Rgb(255, 0, 255), Rgb(0, 255, 255),   1,
};

int gDisplayClass = 8;
// 0 means that no size was set; PickerPaletteSize then falls back to the custom palette's own
// total.
int gPaletteSize = 0;
// The number of picks and touches since a slot was last used, held at 255. Slot i stands for
// palette index PickerPaletteSize() - 15 + i.
std::uint8_t gAges[kPickerRecentSlots] = {};
std::string gNames[kPickerFixedColours - 1];
Flag16 (*gDialog)(std::uint32_t*) = nullptr;
void* gKeptSamples[4] = {};

// COLORREF (red low) to the layer's colour (red in bits 16-23).
PwlColor LayerColour(std::uint32_t c) {
    // Swaps the outer bytes and leaves green in place: 0x0000FF becomes 0xFF0000.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

}  // namespace

void PickerSetDisplayClass(int displayClass) {
    gDisplayClass = displayClass;
}

int PickerDisplayClass() {
    return gDisplayClass;
}

void PickerSetPaletteSize(int size) {
    gPaletteSize = size < 0 ? 0 : size;
}

int PickerPaletteSize() {
    return gPaletteSize > 0 ? gPaletteSize : CustomColourTotal();
}

std::uint32_t PickerFixedColour(int index) {
    return index >= 0 && index < kPickerFixedColours ? kFixed[index] : 0;
}

void PickerSetCustomColourDialog(Flag16 (*dialog)(std::uint32_t* colour)) {
    gDialog = dialog;
}

Flag16 PickerColorByIndex(int index, std::uint32_t* colour) {
    if (!colour) return 0;
    if (gDisplayClass < 3) {
        if (index < 0 || index >= kPickerFixedColours) return 0;
        *colour = kFixed[index];
        return 1;
    }
    // This index lies one past the last entry, so it has to be handled before the palette is read.
    if (index == PickerPaletteSize()) return gDialog ? gDialog(colour) : 0;
    if (index < 0 || index > PickerPaletteSize()) return 0;
    *colour = CustomColourGet(index);
    return 1;
}

int NearestPaletteColor(std::uint32_t colour) {
    int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    int best = 0, bestDistance = -1;
    // Stops before the twelfth entry, so the result is also a valid index into gNames.
    for (int i = 0; i < kPickerFixedColours - 1; ++i) {
        std::uint32_t f = kFixed[i];
        int d = std::abs(r - static_cast<int>(f & 0xFF)) + std::abs(g - static_cast<int>((f >> 8) & 0xFF)) +
                std::abs(b - static_cast<int>((f >> 16) & 0xFF));
        // The strict comparison keeps the lower index: Rgb(32, 32, 32) is 96 away from both entry
        // 0 and entry 1 and gives 0.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// With all ages at 0 the first call picks slot 0, the next slot 1 and so on, since each pick
// leaves the others older. For a palette of 100 entries slot 0 gives index 85.
int PickerLargestEntry() {
    int chosen = 0;
    for (int i = 1; i < kPickerRecentSlots; ++i)
        if (gAges[i] > gAges[chosen]) chosen = i;
    // Ages stop at 255; wrapping to 0 would make the oldest slot look like the newest.
    for (std::uint8_t& age : gAges)
        if (age < 255) ++age;
    gAges[chosen] = 0;
    return PickerPaletteSize() - kPickerRecentSlots + chosen;
}

void PickerTouchSlot(int slot) {
    if (slot < 0 || slot >= kPickerRecentSlots) return;
    for (std::uint8_t& age : gAges)
        if (age < 255) ++age;
    gAges[slot] = 0;
}

void PickerResetAges() {
    std::memset(gAges, 0, sizeof gAges);
}

// A null name clears the entry, and an index outside 0..10 is ignored.
void PickerSetColourName(int index, const char* name) {
    if (index >= 0 && index < kPickerFixedColours - 1) gNames[index] = name ? name : "";
}

// Everything drawn between the open and close calls goes into the picture. The caller holds the
// result and can hand it to PickerKeepBitmap, which destroys it later.
void* PickerSampleImage(PwlWindow* window, const PwlRect* rect, std::uint32_t colour) {
    if (!window || !rect) return nullptr;
    if (!pwl_pict_open(window, rect)) return nullptr;
    PwlPen pen{};
    pen.width = 1;
    pen.pattern = 1;  // no outline
    pwl_dctx_set_pen(window, &pen);
    PwlBrush brush{};
    brush.pattern = 2;
    // The rectangle grown by one pixel right and down, so that the outline's
    // place is filled too.
    PwlRect r = *rect;
    r.right = static_cast<std::int16_t>(r.right + 1);
    r.bottom = static_cast<std::int16_t>(r.bottom + 1);
    if (gDisplayClass < 3) {
        PwlDrawContext dc{};
        pwl_dctx_get(window, &dc);
        brush.color = dc.back;
        pwl_dctx_set_brush(window, &brush);
        PwlRect inner = *rect;
        pwl_draw_rect(window, &inner);
        const std::string& name = gNames[NearestPaletteColor(colour)];
        // Without a name the sample is the plain background.
        if (!name.empty())
            pwl_draw_text(window, r.left + 1, r.bottom - 2, name.c_str(),
                          static_cast<std::int32_t>(name.size()));
    } else {
        brush.color = LayerColour(colour);
        pwl_dctx_set_brush(window, &brush);
        pwl_draw_rect(window, &r);
    }
    return pwl_pict_close(window);
}

void PickerKeepBitmap(int slot, void* picture) {
    if (slot < 0 || slot >= 4) return;
    // Storing the picture a slot already holds must not destroy it, as the slot goes on using it.
    if (gKeptSamples[slot] && gKeptSamples[slot] != picture) pwl_pict_destroy(gKeptSamples[slot]);
    gKeptSamples[slot] = picture;
}

void FreePickerBitmaps() {
    for (void*& p : gKeptSamples) {
        if (p) pwl_pict_destroy(p);
        // Clearing the slot keeps a later call from destroying the same picture twice.
        p = nullptr;
    }
}
