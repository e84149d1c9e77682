// The colour file of the colour pickers.
#include "dialogs/colourfile.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/platform.h"
#include "core/strings.h"
#include "core/support.h"
#include "dialogs/prefsfile.h"
#include "res/msgids.h"

namespace {

// Keeps the colour pickers' colours in one shared in-memory table and moves them to and from a
// small binary file. A load replaces the table only after the whole file has been read, and
// built-in colours step in when no valid table exists yet. gMagic marks the table as valid; until
// it is set, a save writes nothing. Loading also remembers the folder the file was found in, and
// the save path starts from that folder.
constexpr FileKind kColourFileKind = 43;
constexpr int kColourFolderSlot = 2;

const std::uint32_t kBuiltInColours[16] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                           0xFF00FF, 0xFFFF00, 0x000080, 0x008000, 0x800000, 0x008080,
                                           0x800080, 0x808000, 0xC0C0C0, 0x808080};

// The last kColourExtra entries start out white and are left out of the saved file.
std::vector<std::uint32_t> gColourTable;
std::uint16_t gMagic = 0;

std::string FolderWithSlash(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ContainsNoCase(const std::string& hay, const std::string& needle) {
    // An empty needle matches nothing, so an unknown program folder never makes ColourFileSavePath
    // turn away from the remembered folder.
    if (needle.empty() || needle.size() > hay.size()) return false;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (StrEqualNoCaseN(hay.c_str() + i, needle.c_str(), needle.size())) return true;
    return false;
}

void UseBuiltIn() {
    gColourTable.assign(kBuiltInColours, kBuiltInColours + 16);
    // 16 built-in colours plus 15 white entries make a table of 31.
    gColourTable.insert(gColourTable.end(), kColourExtra, 0xFFFFFF);
    gMagic = kColourFileMagic;
}

}  // namespace

std::string ColourFileName() {
    std::string name = LoadResString(kStrProgramBaseName);
    for (const char* p = FileKindExtension(kColourFileKind); *p; ++p)
        name += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    return name;
}

// A file that cannot be opened or has another magic fails without a message; one with the right
// magic but a cut-off body or a negative count is reported. The table in use stays untouched on
// each of these failures.
Flag16 ColourFileLoadFrom(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    unsigned char head[4];
    std::size_t got = std::fread(head, 1, 2, f);
    if (got != 2 || (head[0] | head[1] << 8) != kColourFileMagic) {
        std::fclose(f);
        return 0;
    }
    if (std::fread(head + 2, 1, 2, f) != 2) {
        std::fclose(f);
        ReportError(kSevError, kMsgColourFileRead, path);
        return 0;
    }
    // The count is signed: bytes FF FF give -1 and are refused, so 32767 is the largest count
    // accepted.
    int count = static_cast<std::int16_t>(head[2] | head[3] << 8);
    if (count < 0) {
        std::fclose(f);
        ReportError(kSevError, kMsgColourFileRead, path);
        return 0;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(count) * 4);
    // A count of 0 is valid and skips the read, leaving a table of just the 15 white entries.
    got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    if (got != bytes.size()) {
        ReportError(kSevError, kMsgColourFileRead, path);
        return 0;
    }
    std::vector<std::uint32_t> table(static_cast<std::size_t>(count) + kColourExtra, 0xFFFFFF);
    for (int i = 0; i < count; ++i) {
        const unsigned char* b = &bytes[static_cast<std::size_t>(i) * 4];
        table[static_cast<std::size_t>(i)] =
            static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    // Swapped in only now, when nothing can fail any more.
    gColourTable.swap(table);
    gMagic = kColourFileMagic;
    return 1;
}

void ColourFileLoad() {
    char name[kPathSize];
    StrCopyBounded(name, ColourFileName().c_str(), sizeof name);
    bool loaded = false;
    if (FindSupportFile(name, kColourFileKind, 0)) {
        FolderSetForSlot(kColourFolderSlot, FolderWithSlash(name).c_str());
        loaded = ColourFileLoadFrom(name) != 0;
    }
    // A failed load keeps a table that is already valid; the built-in colours are only for the
    // first time or after a reset.
    if (!loaded && gMagic != kColourFileMagic) UseBuiltIn();
}

// Out of range gives 0, which a caller cannot tell from black.
std::uint32_t CustomColourGet(int index) {
    return index >= 0 && index < static_cast<int>(gColourTable.size())
               ? gColourTable[static_cast<std::size_t>(index)]
               : 0;
}

// The top byte is dropped, so 0xFF123456 is stored as 0x123456.
void CustomColourSet(int index, std::uint32_t colour) {
    if (index >= 0 && index < static_cast<int>(gColourTable.size()))
        gColourTable[static_cast<std::size_t>(index)] = colour & 0xFFFFFF;
}

void CustomColoursReplace(const std::uint32_t* colours, int count) {
    if (!colours || count < 0) return;
    // Copied before the swap, so `colours` may point into the current table.
    std::vector<std::uint32_t> table(colours, colours + count);
    table.resize(static_cast<std::size_t>(count) + kColourExtra, 0xFFFFFF);
    gColourTable.swap(table);
    gMagic = kColourFileMagic;
}

int CustomColourTotal() {
    return static_cast<int>(gColourTable.size());
}

std::uint32_t* CustomColoursCopy() {
    if (gColourTable.empty()) return nullptr;
    auto* out = new (std::nothrow) std::uint32_t[gColourTable.size()];
    if (out) std::memcpy(out, gColourTable.data(), gColourTable.size() * sizeof *out);
    return out;
}

std::string ColourFileSavePath() {
    char folder[kPathSize] = {};
    FolderGetForSlot(kColourFolderSlot, folder, sizeof folder);
    std::string f = folder;
    std::string program = ProgramFolder() ? ProgramFolder() : "";
    while (program.size() > 1 && program.back() == '/') program.pop_back();
    if (f.empty() || PathAccess(f.c_str(), W_OK) != 0 || ContainsNoCase(f, program)) {
        char user[kPathSize] = {};
        FolderGetText(SupportFolderGet(kFolderUserProduct), user);
        f = user;
        if (!f.empty() && f.back() != '/') f += '/';
        // The fallback folder is remembered too, so the next save starts from it.
        FolderSetForSlot(kColourFolderSlot, f.c_str());
    }
    if (!f.empty() && f.back() != '/') f += '/';
    return f + ColourFileName();
}

Flag16 ColourFileSaveTo(const char* path) {
    // Having nothing valid to save counts as success. The size test also keeps the count below
    // from going negative.
    if (gMagic != kColourFileMagic || gColourTable.size() < static_cast<std::size_t>(kColourExtra)) return 1;
    int count = static_cast<int>(gColourTable.size()) - kColourExtra;
    std::vector<unsigned char> image;
    image.push_back(kColourFileMagic & 0xFF);
    image.push_back(kColourFileMagic >> 8);
    image.push_back(static_cast<unsigned char>(count & 0xFF));
    image.push_back(static_cast<unsigned char>((count >> 8) & 0xFF));
    // Low byte first: 0x00FF8040 is written as 40 80 FF 00, the order ColourFileLoadFrom puts
    // together again.
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 4; ++k)
            image.push_back(static_cast<unsigned char>(gColourTable[static_cast<std::size_t>(i)] >> (8 * k)));
    bool ok = FileWriteReplacing(path, image);
    if (!ok) {
        ReportError(kSevError, kMsgFileCopyFailed, path);
        return 0;
    }
    return 1;
}

Flag16 ColourFileSave() {
    return ColourFileSaveTo(ColourFileSavePath().c_str());
}

void ColourFileReset() {
    gColourTable.clear();
    // Without the mark a save writes nothing, and the next ColourFileLoad can fall back on the
    // built-in colours.
    gMagic = 0;
}
