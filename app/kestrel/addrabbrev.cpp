// The abbreviation file's reading into one block and the normalisation of
// an address with it.
#include "kestrel/addrabbrev.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/support.h"
#include "res/msgids.h"

namespace {

// Parses the lines of a text file into four lists of entries, packs them into one memory block and
// rewrites an address by walking that block from front to back. The block's layout is the order of
// application: cuts, which drop the rest of the address, come before pairs, which exchange text.
// The file handle and the block are shared by the functions here, and AbbrevApply does nothing
// until AbbrevTableLoad has built the block. AbbrevSessionFree clears both, after which the file
// can be looked for and loaded again.
constexpr FileKind kFileKindAbbrev = 14;
constexpr int kAbbrevLineSize = 80;
// Stored as the replacement of a pair line that has just one token. AbbrevApply compares each
// replacement with it and puts a single blank where the entry stood.
constexpr char kAbbrevDeleteMark[] = "\x01";

FileHandle gAbbrevFile = 0;
MemHandle gAbbrevBlock = nullptr;

// Each value is the offset at which a section's keyword has to start in the keyword string, so
// AbbrevReadSections can use a strstr position directly as the section. The numbers and that
// resource string must change together.
enum : int { kAbbrevWordPair = 0, kAbbrevSubPair = 5, kAbbrevWordCut = 12, kAbbrevSubCut = 20 };

struct AbbrevEntry {
    std::string entry;
    std::string replacement;
};

// Whether position i of the line is an unescaped c.
bool AbbrevUnescaped(const std::string& line, std::size_t i, char c) {
    // The first character has nothing before it, so index 0 is accepted without looking back.
    return line[i] == c && (i == 0 || line[i - 1] != '\\');
}

bool AbbrevHasUnescaped(const std::string& line, char c) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (AbbrevUnescaped(line, i, c)) return true;
    return false;
}

void AbbrevCollapseBlanks(std::string* s) {
    std::size_t at;
    while ((at = s->find("  ")) != std::string::npos) s->erase(at, 1);
}

// The tokens of a data line: split at unescaped quotes when it has one, else
// at blanks; backslashes removed.
std::vector<std::string> AbbrevTokens(const std::string& line) {
    // One unescaped quote switches the whole line to splitting at quotes, which lets a token hold
    // blanks: "NORTH WEST" "NW" gives NORTH WEST and NW. The blank between the two quoted parts
    // becomes a token of its own, which finish trims to nothing and drops.
    const char separator = AbbrevHasUnescaped(line, '"') ? '"' : ' ';
    std::vector<std::string> tokens;
    std::string current;
    auto finish = [&]() {
        std::string t;
        for (std::size_t i = 0; i < current.size(); ++i) {
            // A backslash gives way to the character behind it, and one at the very end is
            // dropped. This runs before the blanks are collapsed and trimmed, so an escaped blank
            // at either end of a token is lost too.
            if (current[i] == '\\' && i + 1 < current.size())
                ++i;
            else if (current[i] == '\\')
                continue;
            t += current[i];
        }
        AbbrevCollapseBlanks(&t);
        while (!t.empty() && t.front() == ' ') t.erase(0, 1);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        if (!t.empty()) tokens.push_back(t);
        current.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The backslash and its character are copied together so that an escaped separator does
        // not split the token. The backslash has to stay in until finish, which takes it out.
        if (line[i] == '\\' && i + 1 < line.size()) {
            current += line[i];
            current += line[++i];
        } else if (line[i] == separator) {
            finish();
        } else {
            current += line[i];
        }
    }
    finish();
    return tokens;
}

// Reads the file into the four sections (in file order within each).
bool AbbrevReadSections(FileHandle file, std::vector<AbbrevEntry> sections[4]) {
    const char* keywords = LoadResString(kStrAbbrevSections);
    // Data lines before the first heading count as whole-word pairs.
    int section = kAbbrevWordPair;
    char buffer[kAbbrevLineSize + 2];
    while (FileStreamReadLine(buffer, kAbbrevLineSize + 1, file)) {
        std::string line(buffer);
        bool blank = true;
        // Tabs and line ends become blanks so that the tokeniser has one kind of space to handle.
        // The upper case is required, because AbbrevApply searches an upper-cased copy of the
        // address.
        for (char& c : line) {
            if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            if (c != ' ') blank = false;
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        if (blank) continue;
        std::size_t bang = std::string::npos;
        for (std::size_t i = 0; i < line.size() && bang == std::string::npos; ++i)
            if (AbbrevUnescaped(line, i, '!')) bang = i;
        // A line with an unescaped exclamation mark is a heading wherever the mark stands, and
        // never data. Its word runs up to the next mark or blank.
        if (bang != std::string::npos) {
            std::size_t end = bang + 1;
            while (end < line.size() && line[end] != '!' && line[end] != ' ') ++end;
            std::string word = line.substr(bang + 1, end - bang - 1);
            const char* at = word.empty() || !keywords ? nullptr : std::strstr(keywords, word.c_str());
            // A word found at some other offset sets the section to -1, and the data lines below
            // are skipped until a known heading comes. A word not found in the keywords at all
            // leaves the current section in force.
            if (at) {
                auto p = static_cast<int>(at - keywords);
                section =
                    p == kAbbrevWordPair || p == kAbbrevSubPair || p == kAbbrevWordCut || p == kAbbrevSubCut
                        ? p
                        : -1;
            }
            continue;
        }
        if (section < 0) continue;
        std::vector<std::string> tokens = AbbrevTokens(line);
        if (tokens.empty()) continue;
        AbbrevEntry e;
        const bool word = section == kAbbrevWordPair || section == kAbbrevWordCut;
        // The blanks around a whole-word entry keep it from matching inside a longer word: " ST "
        // is found in " MAIN ST " but not in " STONE RD ". AbbrevApply pads the address with a
        // blank at both ends so that the first and last words match too.
        e.entry = word ? " " + tokens[0] + " " : tokens[0];
        if (section == kAbbrevWordPair || section == kAbbrevSubPair) {
            if (tokens.size() > 1)
                e.replacement = word ? " " + tokens[1] + " " : tokens[1];
            else
                e.replacement = kAbbrevDeleteMark;
        }
        // The slots follow the order of application, not the order of the section values.
        // AbbrevTableLoad relies on slots 0 and 1 being cuts without a replacement and on 2 and 3
        // being pairs.
        int slot = section == kAbbrevSubCut    ? 0
                   : section == kAbbrevWordCut ? 1
                   : section == kAbbrevSubPair ? 2
                                               : 3;
        sections[slot].push_back(e);
    }
    return !FileStreamHasError(file);
}

// Reads the low byte first, as AbbrevPut32 writes it, so the header depends neither on the
// machine's byte order nor on alignment.
std::uint32_t AbbrevGet32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void AbbrevPut32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Writes the text with the case of the replaced word: a capital then a
// small letter gives a capitalised word, a small second letter a small one.
std::string AbbrevCased(const std::string& replacement, const std::string& replaced, bool word) {
    // For a whole word the letters start behind the leading blank. " Street " replaced by " ST "
    // gives " St ", while " STREET " leaves " ST " as it is because its second letter is not
    // small.
    std::size_t first = word && !replaced.empty() && replaced[0] == ' ' ? 1 : 0;
    if (first + 1 >= replaced.size()) return replacement;
    auto a = static_cast<unsigned char>(replaced[first]);
    auto b = static_cast<unsigned char>(replaced[first + 1]);
    if (!std::islower(b)) return replacement;
    std::string out = replacement;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t lead = word && !out.empty() && out[0] == ' ' ? 1 : 0;
    if (std::isupper(a) && lead < out.size())
        out[lead] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[lead])));
    return out;
}

}  // namespace

FileHandle AbbrevFileOpen() {
    char name[kPathSize];
    const char* base = LoadResString(kStrProgramBaseName);
    // The name comes from the resource library: only a bare name is looked for.
    if (!base || !*base || std::strchr(base, '/') || std::strstr(base, "..")) return 0;
    StrCopyBounded(name, base, sizeof name);
    PathSetKindExtension(name, kFileKindAbbrev);
    if (!FindSupportFile(name, kFileKindAbbrev, 0)) return 0;
    char folder[kPathSize];
    StrCopyBounded(folder, name, sizeof folder);
    // The cut falls one byte behind the last slash, so the slash stays part of the folder.
    if (char* slash = std::strrchr(folder, '/')) slash[1] = 0;
    FolderSetForSlot(5, folder);
    gAbbrevFile = FileNewHandleChecked(name, kFileKindAbbrev);
    // A negative result becomes 0, so callers have a single value to test for no file.
    if (gAbbrevFile < 0) gAbbrevFile = 0;
    return gAbbrevFile;
}

FileHandle AbbrevFileHandle() {
    return gAbbrevFile;
}

Flag16 AbbrevTableLoaded() {
    return gAbbrevBlock != nullptr;
}

// Once a block exists the file argument is ignored and 1 is returned. A failed read or allocation
// leaves the block null, so a later call can try again. A file without usable entries still gives
// a block of just the header, which counts as loaded.
Flag16 AbbrevTableLoad(FileHandle file) {
    if (gAbbrevBlock) return 1;
    if (file <= 0 || FileOpenStream(file, kFileAccessRead, nullptr) <= 0) return 0;
    std::vector<AbbrevEntry> sections[4];
    bool ok = AbbrevReadSections(file, sections);
    FileClose(file);
    if (!ok) return 0;
    // Cuts (substring, then whole word), then pairs (substring, then whole word).
    std::uint32_t size = 12, pairs = 12;
    // The count starts at 12 for the three header numbers: start of the cuts, start of the pairs,
    // end. With one cut "APT" (4 bytes with its zero) and one pair " STREET " to " ST " (9 and 5
    // bytes), pairs is 16 and size is 30.
    for (int s = 0; s < 4; ++s)
        for (const AbbrevEntry& e : sections[s]) {
            size += static_cast<std::uint32_t>(e.entry.size() + 1);
            if (s >= 2) size += static_cast<std::uint32_t>(e.replacement.size() + 1);
            if (s < 2) pairs += static_cast<std::uint32_t>(e.entry.size() + 1);
        }
    std::uint8_t* p = nullptr;
    if (!AllocHandle(size, &gAbbrevBlock, &p)) {
        gAbbrevBlock = nullptr;
        return 0;
    }
    AbbrevPut32(p, 12);
    AbbrevPut32(p + 4, pairs);
    AbbrevPut32(p + 8, size);
    std::uint32_t at = 12;
    // This walk must take the same strings under the same conditions as the counting loop above,
    // or it would write past the block. The terminating zeros are copied because AbbrevApply steps
    // from string to string by their length.
    for (int s = 0; s < 4; ++s)
        for (const AbbrevEntry& e : sections[s]) {
            std::memcpy(p + at, e.entry.c_str(), e.entry.size() + 1);
            at += static_cast<std::uint32_t>(e.entry.size() + 1);
            if (s >= 2) {
                std::memcpy(p + at, e.replacement.c_str(), e.replacement.size() + 1);
                at += static_cast<std::uint32_t>(e.replacement.size() + 1);
            }
        }
    UnlockHandle(gAbbrevBlock);
    return 1;
}

Flag16 AbbrevApply(char* text, int size) {
    if (!text || size <= 0 || !gAbbrevBlock) return 0;
    std::string t = text;
    t += ' ';
    if (t[0] != ' ') t.insert(0, 1, ' ');
    AbbrevCollapseBlanks(&t);
    std::string up = t;
    // The search runs on this copy and the edits are made to both strings. They must keep the same
    // length and the same blanks, since a position found in one is used in the other.
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto* p = static_cast<const std::uint8_t*>(LockHandle(gAbbrevBlock));
    const std::uint32_t pairs = AbbrevGet32(p + 4), end = AbbrevGet32(p + 8);
    bool changed = false;
    for (std::uint32_t at = AbbrevGet32(p); at < pairs;) {
        const char* entry = reinterpret_cast<const char*>(p + at);
        at += static_cast<std::uint32_t>(std::strlen(entry) + 1);
        std::size_t hit = up.find(entry);
        if (hit == std::string::npos) continue;
        // A cut drops everything from its first occurrence on: " APT " turns " 12 MAIN ST APT 4 "
        // into " 12 MAIN ST ". The blank put back lets whole-word entries still match the last
        // word.
        t = t.substr(0, hit) + " ";
        up = up.substr(0, hit) + " ";
        changed = true;
    }
    for (std::uint32_t at = pairs; at < end;) {
        const char* entry = reinterpret_cast<const char*>(p + at);
        at += static_cast<std::uint32_t>(std::strlen(entry) + 1);
        const char* replacement = reinterpret_cast<const char*>(p + at);
        at += static_cast<std::uint32_t>(std::strlen(replacement) + 1);
        const std::size_t length = std::strlen(entry);
        if (!length) continue;
        // The block stores no flag for whole words; the blanks at both ends of the entry tell.
        const bool word = entry[0] == ' ' && length > 1 && entry[length - 1] == ' ';
        const bool remove = std::strcmp(replacement, kAbbrevDeleteMark) == 0;
        // Searching on behind each replacement keeps a replacement that holds
        // its own entry from repeating without end.
        std::size_t from = 0, hit;
        while ((hit = up.find(entry, from)) != std::string::npos) {
            std::string tailUp = up.substr(hit + length), tail = t.substr(hit + length);
            std::string replaced = t.substr(hit, length);
            std::string put = remove ? std::string(" ") : std::string(replacement);
            std::string cased = remove ? put : AbbrevCased(put, replaced, word);
            up = up.substr(0, hit) + put;
            t = t.substr(0, hit) + cased;
            // With " N " replaced by " NORTH ", the text " N N " becomes " NORTH N " and the
            // search goes on from the blank at index 6. Starting one further on would miss the
            // second N.
            from = up.size();
            if (word && from > 0 && up[from - 1] == ' ') --from;  // the blank starts the next word
            up += tailUp;
            t += tail;
            AbbrevCollapseBlanks(&up);
            AbbrevCollapseBlanks(&t);
            changed = true;
            // Ends the work on this entry once the address has grown past 4096 characters; the
            // entries after it are still tried.
            if (t.size() > 4096) break;
        }
    }
    UnlockHandle(gAbbrevBlock);
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    AbbrevCollapseBlanks(&t);
    // The text is written back trimmed and with single blanks even when no entry applied, so the
    // return value tells about entries and not about every change.
    StrCopyBounded(text, t.c_str(), static_cast<std::size_t>(size));
    return changed;
}

void AbbrevSessionFree() {
    if (gAbbrevBlock) FreeHandle(&gAbbrevBlock);
    gAbbrevBlock = nullptr;
    gAbbrevFile = 0;
}
