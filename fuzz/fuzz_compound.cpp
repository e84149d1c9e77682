// Fuzzes the compound-file (structured storage) reader: the input is opened as
// a compound file and its streams are read by name, whole and after seeks.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/file.h"
#include "fuzz/fuzzsupport.h"

namespace {

// Feeds arbitrary bytes to the compound-file reader and builds valid files for it to start from.
// BuildCompound lays out a complete file in a zero-filled string, with Put16 and Put32 writing the
// little-endian numbers in place; neither grows the string, so it must have its full size first.
// LLVMFuzzerTestOneInput writes its input to a file and, through a single handle, opens, reads,
// seeks and closes one stream name after another.
void Put16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// Lowest byte first: 0xFFFFFFFE is stored as FE FF FF FF.
void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A small version-3 compound file: header, one FAT sector, the directory, the
// mini FAT, then the mini stream (holding `small`) and the stream `big`.
std::string BuildCompound(const std::string& bigName, const std::string& big, const std::string& smallName,
                          const std::string& small) {
    const std::uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF;
    // Sizes are rounded up to whole 512-byte sectors: the 80-byte text takes 1 and the 1500-byte
    // stream 3. With the three fixed sectors that makes 7, and a file of 4096 bytes with the
    // header.
    std::size_t miniSectors = (small.size() + 511) / 512;
    std::size_t bigSectors = (big.size() + 511) / 512;
    std::uint32_t miniStart = 3, bigStart = static_cast<std::uint32_t>(3 + miniSectors);
    std::size_t total = 3 + miniSectors + bigSectors;
    std::string f(512 + total * 512, '\0');
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), sig, 8);
    Put16(f, 0x18, 0x3E);
    Put16(f, 0x1A, 3);
    Put16(f, 0x1C, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 means 512 bytes, and the 6 below means mini
    // sectors of 64.
    Put16(f, 0x1E, 9);
    Put16(f, 0x20, 6);
    Put32(f, 0x2C, 1);
    // The directory starts at sector 1, and the mini FAT, set below, at sector 2. The FAT itself
    // is sector 0, the first entry of the list at 0x4C.
    Put32(f, 0x30, 1);
    Put32(f, 0x38, 4096);
    Put32(f, 0x3C, 2);
    Put32(f, 0x40, 1);
    Put32(f, 0x44, kEnd);
    Put32(f, 0x48, 0);
    for (int i = 0; i < 109; ++i) Put32(f, 0x4C + 4 * i, i == 0 ? 0 : kFree);
    // Sector n begins at 512 + n * 512, as the header takes the first 512 bytes. One FAT sector
    // has 128 entries, so the file must not exceed 128 sectors or the chains would run into the
    // directory.
    std::size_t fat = 512;
    for (std::size_t i = 0; i < 128; ++i) Put32(f, fat + 4 * i, kFree);
    // Entry 0 marks the FAT's own sector; the directory and the mini FAT are chains of one sector
    // each.
    Put32(f, fat + 0, 0xFFFFFFFD);
    Put32(f, fat + 4, kEnd);
    Put32(f, fat + 8, kEnd);
    for (std::size_t i = 0; i < miniSectors; ++i)
        Put32(f, fat + 4 * (miniStart + i),
              i + 1 < miniSectors ? miniStart + static_cast<std::uint32_t>(i) + 1 : kEnd);
    // Each entry names the next sector of the stream. With one mini-stream sector, the 1500-byte
    // stream runs 4, 5, 6, end.
    for (std::size_t i = 0; i < bigSectors; ++i)
        Put32(f, fat + 4 * (bigStart + i),
              i + 1 < bigSectors ? bigStart + static_cast<std::uint32_t>(i) + 1 : kEnd);
    std::size_t dirAt = 512 + 512;
    // Writes one 128-byte directory entry; the sector has room for four. Names are widened to 16
    // bits, and the stored length counts bytes with the terminator: "Workbook" gives (8 + 1) * 2 =
    // 18. A name over 31 characters would run into the length field.
    auto entry = [&](int index, const std::string& name, int type, std::uint32_t start, std::uint32_t size,
                     std::uint32_t left, std::uint32_t right, std::uint32_t child) {
        std::size_t e = dirAt + static_cast<std::size_t>(index) * 128;
        for (std::size_t i = 0; i < name.size(); ++i)
            Put16(f, e + 2 * i, static_cast<unsigned char>(name[i]));
        Put16(f, e + 0x40, static_cast<unsigned>((name.size() + 1) * 2));
        f[e + 0x42] = static_cast<char>(type);
        Put32(f, e + 0x44, left);
        Put32(f, e + 0x48, right);
        Put32(f, e + 0x4C, child);
        Put32(f, e + 0x74, start);
        Put32(f, e + 0x78, size);
    };
    // The root entry's start and size describe the mini stream, and its child link leads to entry
    // 1.
    entry(0, "Root Entry", 5, small.empty() ? kEnd : miniStart, static_cast<std::uint32_t>(miniSectors * 512),
          kFree, kFree, 1);
    entry(1, bigName, 2, bigStart, static_cast<std::uint32_t>(big.size()), kFree, small.empty() ? kFree : 2,
          kFree);
    // The start of 0 is a mini sector, counted within the mini stream and not in the file.
    if (!small.empty())
        entry(2, smallName, 2, 0, static_cast<std::uint32_t>(small.size()), kFree, kFree, kFree);
    std::size_t miniFat = 512 + 2 * 512;
    for (std::size_t i = 0; i < 128; ++i) Put32(f, miniFat + 4 * i, kFree);
    std::size_t miniCount = (small.size() + 63) / 64;
    // The mini FAT chains 64-byte sectors in the same way: 80 bytes take two, 0 then 1, then end.
    for (std::size_t i = 0; i < miniCount; ++i)
        Put32(f, miniFat + 4 * i, i + 1 < miniCount ? static_cast<std::uint32_t>(i + 1) : kEnd);
    std::memcpy(f.data() + 512 + miniStart * 512, small.data(), small.size());
    std::memcpy(f.data() + 512 + bigStart * 512, big.data(), big.size());
    return f;
}

}  // namespace

// The two seeds cover a file with a mini stream and one without.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        std::string big(1500, '\0');
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
        std::string small =
            "a small stream of text, in the mini stream, longer than one 64-byte mini sector.";
        FuzzWriteSeed("book.xls", BuildCompound("Workbook", big, "Summary", small));
        FuzzWriteSeed("bigonly.xls", BuildCompound("Book", big, "", ""));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string path = FuzzFreshFolder("run") + "/c.xls";
    FuzzWriteFile(path, data, size);
    FileHandle h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
    if (h <= 0) return 0;
    char buffer[4096];
    // The names cover the streams of both seeds and the root entry. A name that does not open is
    // skipped.
    for (const char* name : {"Book", "Workbook", "Summary", "Root Entry"}) {
        if (FileOpenCompound(h, kFileAccessRead, nullptr, name) != h) continue;
        std::int64_t total = 0;
        // At most 1024 reads of 4096 bytes, 4 MiB a stream, so a sector chain that loops cannot
        // hold up the run.
        for (int n = 0; n < 1024; ++n) {
            std::int32_t got = FileReadCompound(h, buffer, sizeof buffer);
            if (got <= 0) break;
            total += got;
        }
        FileSeekCompound(h, total / 2, 0);
        FileReadCompound(h, buffer, 100);
        FileSeekCompound(h, -10, 2);
        FileReadCompound(h, buffer, 100);
        FileCloseCompound(h);
    }
    // Released once, after the last name, because all the opens share this handle.
    FileRelease(h);
    return 0;
}
