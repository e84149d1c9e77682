/*
 * Keeps settings as keys holding named, typed values, stored in one text file and mirrored in
 * memory by gStore. Each lookup first calls Load, which rereads the file when its path, time or
 * size differs from what was remembered. Each edit goes through Change, which loads, alters the
 * memory copy and has Save replace the whole file. A file that cannot be read or parsed leaves the
 * memory copy empty and blocks edits, so its contents are not overwritten. The shared state has no
 * lock, so calls must not overlap between threads.
 */
#include "platform/registry/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/fileos.h"

namespace {
// An empty name marks the key's unnamed value, written as @ in the file.
struct RegEntry {
    std::string name;
    RegValue value;
};
// The path is held in the form NormalKey gives, which FindKey and KeyIsOrUnder rely on when they
// compare.
struct RegKey {
    std::string path;
    std::vector<RegEntry> values;
};

// mtime is in nanoseconds, and a size of -1 records that the file was missing. A damagedLine other
// than 0 makes Change and Save refuse to work.
struct Store {
    bool loaded = false;
    std::string path;
    std::int64_t mtime = 0;
    std::int64_t size = -1;
    int damagedLine = 0;
    std::vector<RegKey> keys;
};

Store gStore;
int gFailWrites = 0;
void (*gReporter)(const char*, int) = nullptr;

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Slashes become backslashes, and leading, repeated and trailing ones are dropped: "/Soft//App/"
// becomes "Soft\App". Letter case is kept, so comparisons must ignore it themselves.
std::string NormalKey(const std::string& key) {
    std::string k;
    for (char c : key) {
        if (c == '/') c = '\\';
        if (c == '\\' && (k.empty() || k.back() == '\\')) continue;
        k.push_back(c);
    }
    while (!k.empty() && k.back() == '\\') k.pop_back();
    return k;
}

// A key and everything below it.
bool KeyIsOrUnder(const std::string& key, const std::string& top) {
    if (key.size() < top.size() || strncasecmp(key.data(), top.data(), top.size()) != 0) return false;
    // The character after the shared prefix must be a separator, so "Soft\App" covers "Soft\App\X"
    // but not "Soft\Apple".
    return key.size() == top.size() || key[top.size()] == '\\';
}

// On failure the outputs stay untouched; Load depends on this to keep its starting values as the
// mark of a missing file.
bool FileIdentity(const std::string& path, std::int64_t* mtime, std::int64_t* size) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    *mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    *size = st.st_size;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted text starting at s[i] == '"'; i ends after the closing quote.
bool ParseQuoted(const std::string& s, std::size_t& i, std::string* out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    out->clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"') return true;
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        if (i >= s.size()) return false;
        char e = s[i++];
        switch (e) {
            case '\\':
                out->push_back('\\');
                break;
            case '"':
                out->push_back('"');
                break;
            case 'n':
                out->push_back('\n');
                break;
            case 'r':
                out->push_back('\r');
                break;
            case 't':
                out->push_back('\t');
                break;
            case 'x': {
                // Exactly two hex digits must follow, so "\x41" gives one byte and a cut-off
                // escape makes the text bad.
                if (i + 1 >= s.size()) return false;
                int h = HexDigit(s[i]), l = HexDigit(s[i + 1]);
                if (h < 0 || l < 0) return false;
                out->push_back(static_cast<char>(h * 16 + l));
                i += 2;
                break;
            }
            // An unknown escape fails the whole text instead of being kept as written.
            default:
                return false;
        }
    }
    return false;
}

// The inverse of ParseQuoted. Line breaks must be escaped because Parse splits the file at them
// before it looks at quotes. Going through unsigned char keeps bytes of 128 and above out of the
// control range, so UTF-8 text passes unchanged.
void Quote(const std::string& s, std::string* out) {
    out->push_back('"');
    for (unsigned char c : s) {
        switch (c) {
            case '\\':
                *out += "\\\\";
                break;
            case '"':
                *out += "\\\"";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\r':
                *out += "\\r";
                break;
            case '\t':
                *out += "\\t";
                break;
            default:
                if (c < 32 || c == 127) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    *out += buf;
                } else {
                    out->push_back(static_cast<char>(c));
                }
        }
    }
    out->push_back('"');
}

// i may be at most s.size(), as compare throws beyond that; Parse ensures it by passing the
// position just after an '=' it has found.
bool ParseValue(const std::string& s, std::size_t i, RegValue* v) {
    if (i < s.size() && s[i] == '"') {
        v->type = kRegText;
        if (!ParseQuoted(s, i, &v->data)) return false;
        // Nothing may follow the closing quote, not even a space.
        return i == s.size();
    }
    if (s.compare(i, 6, "dword:") == 0) {
        std::string digits = s.substr(i + 6);
        // At most eight hex digits fit in 32 bits, so the sum below cannot overflow.
        if (digits.empty() || digits.size() > 8) return false;
        std::uint32_t n = 0;
        for (char c : digits) {
            int h = HexDigit(c);
            if (h < 0) return false;
            n = n * 16 + static_cast<std::uint32_t>(h);
        }
        v->type = kRegDword;
        v->data.assign(4, '\0');
        // The low byte goes first whatever the machine's own order: "dword:1f" is stored as 1f 00
        // 00 00. Serialise rebuilds the number from the same order.
        for (int b = 0; b < 4; ++b) v->data[b] = static_cast<char>((n >> (8 * b)) & 0xFF);
        return true;
    }
    if (s.compare(i, 4, "hex:") == 0) {
        v->type = kRegBinary;
        v->data.clear();
        std::size_t j = i + 4;
        // An empty list is valid and gives empty data; "hex:0a,ff" gives two bytes.
        while (j < s.size()) {
            if (j + 1 >= s.size()) return false;
            int h = HexDigit(s[j]), l = HexDigit(s[j + 1]);
            if (h < 0 || l < 0) return false;
            v->data.push_back(static_cast<char>(h * 16 + l));
            j += 2;
            if (j < s.size()) {
                if (s[j] != ',') return false;
                ++j;
            }
        }
        return true;
    }
    return false;
}

// 0 when sound, else the number of the first bad line.
int Parse(const std::string& text, std::vector<RegKey>* keys) {
    keys->clear();
    std::size_t start = 0;
    int line = 0;
    RegKey* current = nullptr;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string s = text.substr(start, end - start);
        start = end + 1;
        ++line;
        if (!s.empty() && s.back() == '\r') s.pop_back();
        std::size_t b = s.find_first_not_of(" \t");
        if (b == std::string::npos || s[b] == '#' || s[b] == ';') continue;
        s = s.substr(b);
        if (s[0] == '[') {
            // The size test refuses "[]", which has no name between its brackets.
            if (s.back() != ']' || s.size() < 3) return line;
            keys->push_back(RegKey{NormalKey(s.substr(1, s.size() - 2)), {}});
            // Adding a key may move the vector's elements, so the pointer is taken afresh after
            // each push_back.
            current = &keys->back();
            continue;
        }
        // A value ahead of the first key header has no owner and counts as damage.
        if (!current) return line;
        RegEntry entry;
        std::size_t i = 0;
        if (s[0] == '@') {
            i = 1;
        } else if (!ParseQuoted(s, i, &entry.name)) {
            return line;
        }
        if (i >= s.size() || s[i] != '=') return line;
        if (!ParseValue(s, i + 1, &entry.value)) return line;
        current->values.push_back(entry);
    }
    return 0;
}

// Writes the form that Parse reads. Comments and blank lines were dropped on reading, so a save
// does not bring them back.
std::string Serialise(const std::vector<RegKey>& keys) {
    std::string out = "# Orvane settings\n";
    for (const RegKey& k : keys) {
        out += "\n[" + k.path + "]\n";
        for (const RegEntry& e : k.values) {
            if (e.name.empty())
                out += "@";
            else
                Quote(e.name, &out);
            out += "=";
            if (e.value.type == kRegDword) {
                std::uint32_t n = 0;
                // Reads bytes 3 down to 0, so a dword value must carry at least four bytes of
                // data.
                for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(e.value.data[b]);
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", n);
                out += buf;
            } else if (e.value.type == kRegBinary) {
                out += "hex:";
                for (std::size_t i = 0; i < e.value.data.size(); ++i) {
                    char buf[4];
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x",
                                  static_cast<unsigned char>(e.value.data[i]));
                    out += buf;
                }
            } else {
                Quote(e.value.data, &out);
            }
            out += "\n";
        }
    }
    return out;
}

// Creates missing parents first by calling itself on the shorter path, ending at a bare name, the
// root or a folder that exists. New folders are open to their owner only.
bool MakeFolders(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string dir = path.substr(0, slash);
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (!MakeFolders(dir)) return false;
    // EEXIST is accepted because another process may create the folder between the stat and the
    // mkdir.
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

void Load() {
    std::string path = RegStorePath();
    std::int64_t mt = 0, sz = -1;
    bool exists = FileIdentity(path, &mt, &sz);
    // A missing file matches too, with time 0 and size -1, so an absent store is not processed
    // again on each call.
    if (gStore.loaded && gStore.path == path && gStore.mtime == mt && gStore.size == sz) return;
    gStore.loaded = true;
    gStore.path = path;
    // The identity was taken before the reading, so a change made during it normally shows as a
    // difference at the next Load.
    gStore.mtime = mt;
    gStore.size = sz;
    gStore.keys.clear();
    gStore.damagedLine = 0;
    // No file means an empty store, not a damaged one, so the first edit can create it.
    if (!exists) return;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string text;
    bool readOk = f != nullptr;
    if (f) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        if (std::ferror(f)) readOk = false;
        std::fclose(f);
    }
    int bad = readOk ? Parse(text, &gStore.keys) : 1;
    // The file vanished between the stat and the open, so it is treated as missing.
    if (!readOk && errno == ENOENT) return;
    if (bad) {
        // Ignored, and kept as it is for the user to repair.
        gStore.keys.clear();
        gStore.damagedLine = bad;
        // As the identity is already remembered, an unchanged damaged file is reported once and
        // not on every call.
        if (gReporter) gReporter(path.c_str(), bad);
    }
}

bool Save() {
    if (gStore.damagedLine) return false;
    if (gFailWrites > 0) {
        --gFailWrites;
        return false;
    }
    const std::string& path = gStore.path;
    if (!MakeFolders(path)) return false;
    // The temporary file sits in the same folder, so rename stays within one file system and swaps
    // the complete file in at one stroke.
    std::string tmp = path + ".XXXXXX";
    // mkstemp writes the chosen name into its argument, so it needs a writable buffer ending in a
    // null byte.
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return false;
    std::string text = Serialise(gStore.keys);
    std::size_t done = 0;
    bool ok = true;
    while (done < text.size()) {
        // A write may take only part of the text, so the loop goes on from done. An interrupted
        // write is repeated, while a result of 0 counts as failure, as it would otherwise loop
        // without end.
        long n = FileOsGet()->write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, so that the new contents reach the disk before the settings name
    // points to them.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // Remembers the identity of the file just written, so the next Load does not read it back.
    FileIdentity(path, &gStore.mtime, &gStore.size);
    return true;
}

// The result points into gStore.keys and goes stale once keys are added or removed or the store is
// reloaded.
RegKey* FindKey(const std::string& key) {
    std::string k = NormalKey(key);
    for (RegKey& r : gStore.keys)
        if (EqualNoCase(r.path, k)) return &r;
    return nullptr;
}

// Applies a change and writes the file; on failure the memory copy is read again.
template <class F>
int Change(F change) {
    Load();
    if (gStore.damagedLine) return 0;
    // A change that returns false is neither saved nor undone, so it must leave the store's
    // contents as they were.
    if (!change()) return 0;
    if (Save()) return 1;
    // The file on disk has not changed, so its identity would still match; clearing the flag
    // forces Load to discard the failed edit.
    gStore.loaded = false;
    Load();
    return 0;
}
}  // namespace

// Load asks for the path each time, so altering these environment variables switches to another
// file at the next call.
std::string RegStorePath() {
    const char* env = std::getenv("ORVANE_REGISTRY");
    if (env && *env) return env;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // Only an absolute folder is taken; a relative one falls back to HOME.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : "/tmp") + "/.config";
    }
    return base + "/orvane/settings.reg";
}

// out may be null to test for presence, and it is left alone when the key or value is not found.
int RegStoreGet(const std::string& key, const std::string& name, RegValue* out) {
    Load();
    RegKey* k = FindKey(key);
    if (!k) return 0;
    for (RegEntry& e : k->values) {
        if (EqualNoCase(e.name, name)) {
            if (out) *out = e.value;
            return 1;
        }
    }
    return 0;
}

// Only keys listed themselves count: with just "Soft\App" in the store, "Soft" does not exist.
int RegStoreKeyExists(const std::string& key) {
    Load();
    return FindKey(key) ? 1 : 0;
}

// An existing key is also a success, and the file is still rewritten.
int RegStoreCreateKey(const std::string& key) {
    return Change([&] {
        if (!FindKey(key)) gStore.keys.push_back(RegKey{NormalKey(key), {}});
        return true;
    });
}

int RegStoreSet(const std::string& key, const std::string& name, const RegValue& value) {
    return Change([&] {
        RegKey* k = FindKey(key);
        if (!k) {
            gStore.keys.push_back(RegKey{NormalKey(key), {}});
            k = &gStore.keys.back();
        }
        for (RegEntry& e : k->values) {
            if (EqualNoCase(e.name, name)) {
                // Only the value is replaced; the name keeps the spelling it was first stored
                // with.
                e.value = value;
                return true;
            }
        }
        k->values.push_back(RegEntry{name, value});
        return true;
    });
}

// Fails when the key is missing, but a missing value in an existing key counts as deleted and
// returns 1 if the save succeeds.
int RegStoreDeleteValue(const std::string& key, const std::string& name) {
    return Change([&] {
        RegKey* k = FindKey(key);
        if (!k) return false;
        for (std::size_t i = 0; i < k->values.size(); ++i) {
            if (EqualNoCase(k->values[i].name, name)) {
                k->values.erase(k->values.begin() + static_cast<long>(i));
                break;
            }
        }
        return true;
    });
}

int RegStoreDeleteKey(const std::string& key) {
    return Change([&] {
        std::string top = NormalKey(key);
        std::size_t before = gStore.keys.size();
        std::vector<RegKey> kept;
        for (RegKey& k : gStore.keys)
            if (!KeyIsOrUnder(k.path, top)) kept.push_back(k);
        gStore.keys.swap(kept);
        // When nothing matched, this returns false and the file is not written.
        return gStore.keys.size() != before;
    });
}

int RegStoreDamagedLine() {
    Load();
    return gStore.damagedLine;
}

// Drops the memory copy without touching the file, so unsaved state is forgotten and the next call
// reads afresh. The reporter and the failure count are kept.
void RegStoreReset() {
    gStore = Store();
}
// Each Save that gets past the damage check uses up one of the n failures before any folder or
// file is made.
void RegStoreFailNextWrites(int n) {
    gFailWrites = n;
}
// The reporter runs inside Load, after the damaged line is recorded; null turns reporting off.
void RegStoreSetDamageReporter(void (*report)(const char*, int)) {
    gReporter = report;
}
