/*
 * Keeps one program-wide table of colours that starts as a copy of fixed defaults and can be read,
 * changed or reset by index. Negative codes -3 to -1 are turned into entries of that table. Apart
 * from this, and sharing no state with it, a check of two button image strips makes sure that both
 * describe the same number of cells.
 */
#include "frame/bitmap.h"

#include "core/errors.h"
#include "res/msgids.h"

namespace {

const std::uint32_t kDefaults[kSysColourCount] = {0xC0C0C0, 0xFFFFFF, 0x808080, 0x000000, 0x808080, 0xFFFFFF,
                                                  0x000000, 0x808080, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080,
                                                  0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080, 0x808080,
                                                  0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000};
std::uint32_t gColours[kSysColourCount] = {0xC0C0C0, 0xFFFFFF, 0x808080, 0x000000, 0x808080, 0xFFFFFF,
                                           0x000000, 0x808080, 0xFF0000, 0xFFFFFF, 0x000000, 0x808080,
                                           0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080, 0x808080,
                                           0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000};

}  // namespace

// Drops whatever SysColourSet changed and brings back the defaults.
void SysColoursLoad() {
    // The window layer paints with these colours; a platform theme is not read.
    for (int i = 0; i < kSysColourCount; ++i) gColours[i] = kDefaults[i];
}

std::uint32_t SysColourGet(int index) {
    return index >= 0 && index < kSysColourCount ? gColours[index] : 0;
}

void SysColourSet(int index, std::uint32_t colour) {
    // The top byte is cut off, so 0xFF123456 is stored as 0x123456; an index outside the table
    // changes nothing.
    if (index >= 0 && index < kSysColourCount) gColours[index] = colour & 0xFFFFFF;
}

std::uint32_t SysColourResolve(std::int32_t colour) {
    switch (colour) {
        case -3:
            return gColours[0];
        case -2:
            return gColours[5];
        case -1:
            return gColours[18];
        default:
            return static_cast<std::uint32_t>(colour);
    }
}

std::int32_t ButtonStripsCheck(int fromFiles, const char* first, int sw, int sh, const char* second, int lw,
                               int lh) {
    if (sh != 16 || lh != 24) {
        ReportError(4, fromFiles ? kMsgButtonFileHeight : kMsgButtonResourceHeight, sh != 16 ? first : second,
                    nullptr);
        return 0;
    }
    // The test for more than 0 is needed because 0 % 18 is 0 too.
    bool smallOk = sw > 0 && sw % 18 == 0, largeOk = lw > 0 && lw % 26 == 0;
    // Widths 54 and 78 pass with 3 cells each; 36 and 78 give 2 against 3, and the second strip is
    // the one named.
    if (!smallOk || !largeOk || sw / 18 != lw / 26) {
        ReportError(4, fromFiles ? kMsgButtonFileWidth : kMsgButtonResourceWidth, !smallOk ? first : second,
                    nullptr);
        return 0;
    }
    return sw / 18;
}
