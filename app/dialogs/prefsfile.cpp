// The preferences file.
#include "dialogs/prefsfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/basics.h"
#include "core/byteorder.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/support.h"
#include "res/msgids.h"

namespace {

// Indexed by section number: how many bytes of each section go from the record into the file. A 0
// means the record supplies nothing, and BuildImage then keeps what the old file held for that
// section, except for section 10.
constexpr int kSavedSize[15] = {3804, 1190, 0, 2, 1054, 515, 14, 256, 0, 0, 0, 7938, 968, 32, 266};
// Section 10 is taken in by loading, up to this many bytes, but its size in the table is 0 and
// BuildImage leaves it out, so the next save drops it from the file.
constexpr int kSection10Max = 126;
constexpr bool SectionsFit() {
    for (int n : kSavedSize)
        if (n > kPrefsSectionSize) return false;
    return true;
}
// A section longer than the record could hold would be written as zeros.
static_assert(SectionsFit(), "a saved preferences section is longer than the record's section");

// Set by ReportDamaged and cleared only by PrefsCreate; a later load that succeeds leaves it set.
bool gDamaged = false;
std::string gDamagedPath;

// Appends a little-endian 16-bit word.
void PrefsAppendU16(std::vector<uint8_t>& out, uint16_t v) {
    out.resize(out.size() + 2);
    PutU16(&out[out.size() - 2], v);
}

bool ReadWhole(const char* path, std::vector<uint8_t>* out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Loading the same damaged path again sets the flag but reports no second error. The remembered
// path is also what PrefsSaveTo compares with before it writes.
void ReportDamaged(const char* path) {
    gDamaged = true;
    if (gDamagedPath == path) return;
    gDamagedPath = path;
    ReportError(kSevError, kMsgPrefsDamaged, path);
}

struct OldEntry {
    int id;
    std::size_t offset;  // of its bytes
    std::size_t length;
};

// The entries of an old image, walked from offset 4 to the end.
bool WalkEntries(const std::vector<uint8_t>& image, std::vector<OldEntry>* out) {
    // The image starts with the magic word and an entry count. Each entry is a 16-bit id, a 16-bit
    // length and that many bytes. The count is not checked here, PrefsLoadFrom does that.
    if (image.size() < 4 || GetU16(image.data()) != kPrefsMagic) return false;
    std::size_t p = 4;
    while (p + 4 <= image.size()) {
        auto id = static_cast<int16_t>(GetU16(&image[p]));
        std::size_t n = GetU16(&image[p + 2]);
        if (p + 4 + n > image.size()) return false;
        out->push_back({id, p + 4, n});
        p += 4 + n;
    }
    // The last entry must end exactly at the end of the image: a 10-byte image with one entry of 2
    // bytes goes from 4 to 10 and passes, while one stray byte more fails.
    return p == image.size();
}

// Merges the record with the old image, in ascending id order. The walk's result can be ignored
// because PrefsSaveTo passes only an image that has already passed it.
std::vector<uint8_t> BuildImage(const std::vector<uint8_t>* old) {
    std::vector<OldEntry> entries;
    int highest = 14;
    if (old) {
        WalkEntries(*old, &entries);
        for (const OldEntry& e : entries)
            if (e.id > highest) highest = e.id;
    }
    std::vector<uint8_t> out;
    PrefsAppendU16(out, static_cast<uint16_t>(kPrefsMagic));
    // Holds the place of the entry count, which is written over once the entries are known.
    PrefsAppendU16(out, 15);
    int written = 0;
    for (int id = 0; id <= highest; ++id) {
        std::vector<uint8_t> bytes;
        int saved = id < 15 ? kSavedSize[id] : 0;
        if (saved > 0) {
            bytes.resize(static_cast<std::size_t>(saved));
            PrefsGet(bytes.data(), id, 0, saved);
        }
        const OldEntry* oldEntry = nullptr;
        // With duplicate ids the last entry wins, as it does when loading sets them one after
        // another.
        for (const OldEntry& e : entries)
            if (e.id == id) oldEntry = &e;
        if (oldEntry) {
            // Bytes beyond the size known here survive a save: if section 3 has 6 bytes in the old
            // file, 2 come from the record and the last 4 from the file.
            if (saved > 0 && oldEntry->length > static_cast<std::size_t>(saved))
                bytes.insert(bytes.end(),
                             old->begin() + static_cast<std::ptrdiff_t>(oldEntry->offset + saved),
                             old->begin() + static_cast<std::ptrdiff_t>(oldEntry->offset + oldEntry->length));
            else if (saved == 0 && id != 10)
                bytes.assign(old->begin() + static_cast<std::ptrdiff_t>(oldEntry->offset),
                             old->begin() + static_cast<std::ptrdiff_t>(oldEntry->offset + oldEntry->length));
        }
        if (bytes.empty() || bytes.size() > 0xffff) continue;
        PrefsAppendU16(out, static_cast<uint16_t>(id));
        PrefsAppendU16(out, static_cast<uint16_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
        ++written;
    }
    PutU16(&out[2], static_cast<uint16_t>(written));
    return out;
}

}  // namespace

// The temporary file lies beside the target, so the rename stays on one file system and swaps the
// file in one step. Until then the old file is untouched, and a failure at any step removes the
// temporary.
bool FileWriteReplacing(const char* path, const std::vector<uint8_t>& image) {
    std::string temp = std::string(path) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < image.size()) {
        ssize_t n = ::write(fd, image.data() + done, image.size() - done);
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (ok && fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = std::rename(name.data(), path) == 0;
    if (!ok) ::unlink(name.data());
    return ok;
}

int PrefsSavedSize(int section) {
    return section >= 0 && section < 15 ? kSavedSize[section] : 0;
}

std::string PrefsFilePath() {
    char folder[kPathSize] = {};
    FolderGetText(SupportFolderGet(kFolderUserProduct), folder);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += LoadResString(kStrProgramBaseName);
    for (const char* p = FileKindExtension(11); *p; ++p)
        path += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    return path;
}

// The whole image is checked before the first PrefsSet, so a damaged file changes nothing in the
// record. A path that stat cannot find counts as missing and reports no error.
PrefsLoadResult PrefsLoadFrom(const char* path) {
    std::vector<uint8_t> image;
    struct stat st {};
    if (!path || stat(path, &st) != 0) return kPrefsFileMissing;
    if (!ReadWhole(path, &image)) {
        ReportDamaged(path);
        return kPrefsFileDamaged;
    }
    std::vector<OldEntry> entries;
    bool sound = WalkEntries(image, &entries);
    int count = image.size() >= 4 ? static_cast<int16_t>(GetU16(&image[2])) : 0;
    if (!sound || count <= 0 || count > static_cast<int>(entries.size())) {
        ReportDamaged(path);
        return kPrefsFileDamaged;
    }
    // Entries past the header's count are ignored: a count of 3 with 5 entries loads the first
    // three.
    entries.resize(static_cast<std::size_t>(count));
    for (const OldEntry& e : entries) {
        int saved = e.id >= 0 && e.id < 15 ? kSavedSize[e.id] : 0;
        if (e.id == 10) saved = kSection10Max;
        if (saved <= 0) continue;
        // A shorter entry sets only its own bytes and leaves the rest of the section as it was.
        std::size_t n =
            e.length < static_cast<std::size_t>(saved) ? e.length : static_cast<std::size_t>(saved);
        PrefsSet(&image[e.offset], e.id, 0, static_cast<int>(n));
        if (e.id == 0) {
            // 104 is the end of the word at 102; once the entry reaches that far, the word at 100
            // replaces it.
            if (e.length >= 104) {
                int16_t word = 0;
                PrefsGet(&word, 0, 100, 2);
                PrefsSet(&word, 0, 102, 2);
            }
            int16_t units = 0;
            PrefsGet(&units, 0, 30, 2);
            if (units == 0) {
                units = 2;
                PrefsSet(&units, 0, 30, 2);
            }
        }
    }
    return kPrefsFileLoaded;
}

PrefsLoadResult PrefsLoadFile() {
    const std::string path = PrefsFilePath();
    return PrefsLoadFrom(path.c_str());
}

Flag16 PrefsSaveTo(const char* path) {
    if (!path || !path[0]) return 0;
    // A file we could not read is the user's to look at: never written over.
    if (gDamaged && gDamagedPath == path) return 0;
    std::vector<uint8_t> old;
    // The file is read again at save time so that entries and tails the record does not hold are
    // carried over. Without a readable, well-formed image the new file comes from the record
    // alone.
    bool merge = ReadWhole(path, &old);
    std::vector<OldEntry> entries;
    if (merge && !WalkEntries(old, &entries)) merge = false;
    std::vector<uint8_t> image = BuildImage(merge ? &old : nullptr);
    if (!FileWriteReplacing(path, image)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgPrefsWriteFailed, path);
        return 0;
    }
    return 1;
}

// The reset comes before the load, since the file may set only some sections, and the damage state
// is cleared first because the load may set it. Marking as saved comes last, after the load's own
// corrections to section 0.
void PrefsCreate() {
    PrefsReset();
    PrefsKindFoldersReset();
    gDamaged = false;
    gDamagedPath.clear();
    PrefsLoadFile();
    // The stored two-digit year window is the one in force.
    std::int16_t yearWindow = -1;
    PrefsGet(&yearWindow, 0, 1174, 2);
    DateWindowSet(yearWindow);
    PrefsMarkSaved();
}

// The record is marked as saved only after the write succeeded.
Flag16 PrefsSaveFile() {
    std::string path = PrefsFilePath();
    if (!PrefsSaveTo(path.c_str())) return 0;
    PrefsMarkSaved();
    return 1;
}

Flag16 PrefsChanged() {
    return PrefsRecordChanged();
}

void PrefsMarkSaved() {
    PrefsMarkRecord();
}

Flag16 PrefsFileWasDamaged() {
    return gDamaged ? 1 : 0;
}
