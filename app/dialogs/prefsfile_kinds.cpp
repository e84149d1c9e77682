// The folders remembered per file kind for the run, first taken from the
// preferences' folder section.
#include <cstring>
#include <string>

#include "core/basics.h"
#include "core/strings.h"
#include "dialogs/prefsfile.h"

namespace {

// Keeps one folder path per table slot, filled from preferences section 11 when either accessor
// first runs. Both map a file kind to its slot through SlotOf. PrefsKindFoldersReset only clears
// the filled flag, so the next access loads the table again and discards folders set before.
constexpr int kSlots = 14;
constexpr int kSlotSize = 260;
constexpr FileKind kKinds[kSlots - 1] = {3, 16, 22, 60, 66, 67, 69, 70, 71, 75, 76, 82, 83};

char gFolders[kSlots][kSlotSize];
bool gFilled = false;

int SlotOf(FileKind kind) {
    for (int i = 0; i < kSlots - 1; ++i)
        if (kKinds[i] == kind) return i + 1;
    // Kinds not listed share slot 0; kind 22, third in the list, gets slot 3 and so offset 5122.
    return 0;
}

void Fill() {
    if (gFilled) return;
    gFilled = true;
    for (int slot = 0; slot < kSlots; ++slot) {
        // Slots 0 to 2 at 0, 256 and 512; the others from 5122 in steps of 256.
        int offset = slot < 3 ? slot * 256 : 5122 + (slot - 3) * 256;
        std::memset(gFolders[slot], 0, kSlotSize);
        PrefsGet(gFolders[slot], 11, offset, kSlotSize - 1);
        gFolders[slot][kSlotSize - 1] = '\0';
    }
}

}  // namespace

void PrefsGetKindFolder(FileKind kind, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    Fill();
    StrCopyBounded(buffer, gFolders[SlotOf(kind)], static_cast<std::size_t>(size));
}

void PrefsSetKindFolder(FileKind kind, const char* path) {
    if (!path) return;
    // Filled first, because a later fill would overwrite the folder set here.
    Fill();
    std::string folder = path;
    std::size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    StrCopyBounded(gFolders[SlotOf(kind)], folder.c_str(), kSlotSize);
}

void PrefsKindFoldersReset() {
    gFilled = false;
}
