// The compiled-resource reader. Records are read by small field programs; a
// lookup holds one index page and one chunk of the stream in memory.
#include "pwlwin/src/pwl_resfile.h"

#include <cstring>

#include "pwlwin/src/pwl_res.h"

namespace {
// Decodes a big-endian resource stream into menu trees, control definition lists and attached
// texts. Opening checks the header and notes where the index lies; a lookup then turns a type and
// id into an offset by way of the index pages and leaves the stream at the data. From there the
// readers go forward only, so a record must be consumed to its last byte before the next one is
// read. They share one reader state: a single stream is open at a time, and a lookup must not
// start while another is still reading.
constexpr uint32_t kResFileMagic = 0xDEADC0DE;
constexpr int kVersion = 3;
constexpr int kEntrySize = 12;
constexpr int kMaxPerPage = 256;
constexpr int kMaxMenuDepth = 32;  // deeper levels are a malformed stream
constexpr int kTypeMenu = 0, kTypeDialog = 1, kTypeWindow = 5;

// Keys of a page's first and last entry, so that Find can pick the page without loading it.
struct PageInfo {
    uint32_t first_key, last_key;
    int count;
};

struct Entry {
    uint16_t id, type;
    uint32_t offset;
};

// A null stream means closed. The page table is built by the first lookup; loaded_page is -1
// whenever the bytes in page must not be used.
struct ResFileReader {
    PwlResourceStream* stream = nullptr;
    uint32_t magic = 0;
    int version = 0;
    int entry_count = 0;
    uint32_t index_offset = 0;
    int per_page = 0;
    unsigned char page[kMaxPerPage * kEntrySize];
    PageInfo* pages = nullptr;
    int page_count = 0;
    int loaded_page = -1;
};
ResFileReader gReader;

// A short read counts as failure. Zero bytes succeed without touching the stream, which lets
// ReadText accept an empty text.
bool ReadBytes(void* out, size_t n) {
    if (n == 0) return true;
    return gReader.stream && pwl_rstream_read(out, 1, n, gReader.stream) == n;
}
bool Read16(uint16_t* v) {
    unsigned char b[2];
    if (!ReadBytes(b, 2)) return false;
    *v = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
}
// Bytes 00 00 01 02 give 258. Each byte is widened to unsigned before the shift, since a top byte
// of 0x80 or more would overflow an int.
bool Read32(uint32_t* v) {
    unsigned char b[4];
    if (!ReadBytes(b, 4)) return false;
    *v = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return true;
}
// Moves relative to the current position (origin 1), where Seek counts from the start of the
// stream (origin 0).
bool Skip(uint32_t n) {
    if (!gReader.stream) return false;
    pwl_rstream_seek(gReader.stream, static_cast<int32_t>(n), 1);
    return true;
}
bool Seek(uint32_t offset) {
    if (!gReader.stream) return false;
    pwl_rstream_seek(gReader.stream, static_cast<int32_t>(offset), 0);
    return true;
}

// A text field: 2-byte length, then the bytes; a new terminated block.
bool ReadText(char** out) {
    uint16_t n = 0;
    if (!Read16(&n)) return false;
    // One byte more than the stored length, for the terminator. Even an empty text therefore gets
    // a block of its own, which FreeLevel relies on.
    auto* text = static_cast<char*>(pwl_heap_alloc(size_t{n} + 1));
    if (!text) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return false;
    }
    if (!ReadBytes(text, n)) {
        // The caller's pointer is not set yet, so the block has to be released here.
        pwl_heap_free(text);
        return false;
    }
    text[n] = '\0';
    *out = text;
    return true;
}

bool SkipText() {
    uint16_t n = 0;
    return Read16(&n) && Skip(n);
}

// The list carries no total length, only a count and then a key and a counted text per entry, so
// passing it means walking it.
bool SkipAttached() {
    uint16_t count = 0;
    if (!Read16(&count)) return false;
    for (int i = 0; i < count; ++i) {
        uint16_t key = 0;
        if (!Read16(&key) || !SkipText()) return false;
    }
    return true;
}

// Walks an attached-text list for key: the text, or null (*failed on a bad read).
char* FindAttached(int key, bool* failed) {
    uint16_t count = 0;
    if (!Read16(&count)) {
        *failed = true;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        uint16_t k = 0;
        if (!Read16(&k)) break;
        // The first of several equal keys wins. The stream then stands inside the list, so the
        // caller must not go on reading records.
        if (k == key) {
            char* text = nullptr;
            if (!ReadText(&text)) break;
            return text;
        }
        if (!SkipText()) break;
    }
    *failed = true;
    return nullptr;
}

// Bytes 0-1 are the id, 2-3 the type and 8-11 the offset; bytes 4-7 are not used. The constant
// result lets BuildPages chain the call in its condition.
bool ReadEntryAt(const unsigned char* p, Entry* e) {
    e->id = static_cast<uint16_t>((p[0] << 8) | p[1]);
    e->type = static_cast<uint16_t>((p[2] << 8) | p[3]);
    e->offset = (uint32_t{p[8]} << 24) | (uint32_t{p[9]} << 16) | (uint32_t{p[10]} << 8) | p[11];
    return true;
}
// The type is the high half, so entries sort by type first and id second: type 5, id 100 gives 5 *
// 65536 + 100 = 327780.
uint32_t KeyOf(const Entry& e) {
    return uint32_t{e.type} * 65536u + e.id;
}

// Reads just the two outer entries of each index page. The table is kept until the stream is
// closed, so later lookups return at once.
bool BuildPages() {
    ResFileReader& r = gReader;
    if (r.pages) return true;
    if (r.per_page <= 0) return false;
    // Rounds up: 600 entries at 256 per page make 3 pages, the last one holding 600 - 512 = 88.
    int n = (r.entry_count + r.per_page - 1) / r.per_page;
    auto* pages = static_cast<PageInfo*>(pwl_heap_alloc(sizeof(PageInfo) * static_cast<size_t>(n)));
    if (!pages) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return false;
    }
    for (int i = 0; i < n; ++i) {
        int count = r.entry_count - i * r.per_page;
        if (count > r.per_page) count = r.per_page;
        unsigned char b[kEntrySize];
        Entry first{}, last{};
        uint32_t at = r.index_offset + static_cast<uint32_t>(i * r.per_page) * kEntrySize;
        if (!Seek(at) || !ReadBytes(b, kEntrySize) || !ReadEntryAt(b, &first) ||
            !Seek(at + static_cast<uint32_t>(count - 1) * kEntrySize) || !ReadBytes(b, kEntrySize) ||
            !ReadEntryAt(b, &last)) {
            pwl_heap_free(pages);
            return false;
        }
        pages[i] = {KeyOf(first), KeyOf(last), count};
    }
    // Stored only when complete, so a failed build leaves no table and the next lookup tries
    // again.
    r.pages = pages;
    r.page_count = n;
    return true;
}

// Chooses the page by its key range, then scans it. This needs an index sorted by ascending key,
// or the ranges would not tell where an entry lies.
bool Find(int type, int id, Entry* out) {
    ResFileReader& r = gReader;
    if (!r.stream || r.entry_count <= 0 || !BuildPages()) return false;
    // The id is cut to 16 bits as it is stored, so -1 looks for 65535.
    uint32_t key = static_cast<uint32_t>(type) * 65536u + static_cast<uint16_t>(id);
    for (int i = 0; i < r.page_count; ++i) {
        if (key < r.pages[i].first_key || key > r.pages[i].last_key) continue;
        if (r.loaded_page != i) {
            // Invalidated before the buffer is overwritten; otherwise a failed read would leave a
            // half-filled page that still counts as loaded.
            r.loaded_page = -1;
            uint32_t at = r.index_offset + static_cast<uint32_t>(i * r.per_page) * kEntrySize;
            if (!Seek(at) || !ReadBytes(r.page, static_cast<size_t>(r.pages[i].count) * kEntrySize))
                return false;
            r.loaded_page = i;
        }
        for (int k = 0; k < r.pages[i].count; ++k) {
            Entry e{};
            ReadEntryAt(r.page + k * kEntrySize, &e);
            if (e.type == type && e.id == static_cast<uint16_t>(id)) {
                *out = e;
                return true;
            }
        }
        // In a sorted index no other page can hold the key, so the search ends here.
        return false;
    }
    return false;
}

// Finds (type, id) and seeks to its data; a miss sets the soft error state to 2.
bool FindAndSeek(int type, int id) {
    Entry e{};
    // Find also fails when no stream is open or an index page cannot be read; callers see these as
    // not found too.
    if (!Find(type, id, &e)) {
        pwl_err_set_state(kPwlSoftNotFound);
        return false;
    }
    return Seek(e.offset);
}

// ---------------------------------------------------------------------------
// Field programs.

enum FieldOp : int {
    kField32 = 0,
    kField16 = 1,
    kField8 = 2,
    kFieldText = 3,
    kFieldUnsupported = 4,
    // For this operation the offset is not a place in the destination but the number of bytes to
    // pass over.
    kFieldSkip = 5,
    kFieldSkipCounted = 6,
    kFieldSkipAttached = 7,
    kFieldEnd = 8
};
struct FieldStep {
    int op;
    size_t offset;
};
}  // namespace

// Runs a field program against destination; 1 when every step read its bytes.
PwlFlag pwl_res_read_fields(const int* program, void* destination) {
    auto* d = static_cast<unsigned char*>(destination);
    // Steps are pairs of ints, and the program must end in kFieldEnd because nothing else bounds
    // the loop. Values are stored as they are read, so after a failure the destination may be
    // partly filled.
    for (const int* p = program;; p += 2) {
        int op = p[0];
        size_t off = static_cast<size_t>(p[1]);
        switch (op) {
            case kField32: {
                uint32_t v;
                if (!Read32(&v)) return 0;
                std::memcpy(d + off, &v, 4);
                break;
            }
            case kField16: {
                uint16_t v;
                if (!Read16(&v)) return 0;
                std::memcpy(d + off, &v, 2);
                break;
            }
            case kField8:
                if (!ReadBytes(d + off, 1)) return 0;
                break;
            case kFieldText: {
                char* text = nullptr;
                if (!ReadText(&text)) return 0;
                // The destination takes over the heap block; whoever holds the structure must free
                // it.
                std::memcpy(d + off, &text, sizeof text);
                break;
            }
            case kFieldUnsupported:
                pwl_err_raise(kPwlErrResFieldOp4);
                return 0;
            case kFieldSkip:
                if (!Skip(static_cast<uint32_t>(off))) return 0;
                break;
            case kFieldSkipCounted:
                if (!SkipText()) return 0;
                break;
            case kFieldSkipAttached:
                if (!SkipAttached()) return 0;
                break;
            case kFieldEnd:
                return 1;
            default:
                pwl_err_raise(kPwlErrResFieldOp);
                return 0;
        }
    }
}

namespace {
struct RawItem {
    uint16_t id, mnemonic, flags;
    char* text;
};
// Consumes a whole item. A sub-level, if flag 0x10 is set, comes directly after it and is left to
// ReadLevel.
const int kItemProgram[] = {kField16,           offsetof(RawItem, id),
                            kField16,           offsetof(RawItem, mnemonic),
                            kField16,           offsetof(RawItem, flags),
                            kFieldText,         offsetof(RawItem, text),
                            kFieldSkipAttached, 0,
                            kFieldEnd,          0};
// Stops in front of the attached texts so that MenuText can search or skip them. The text member
// stays unset.
const int kItemHeadProgram[] = {kField16,          offsetof(RawItem, id),
                                kField16,          offsetof(RawItem, mnemonic),
                                kField16,          offsetof(RawItem, flags),
                                kFieldSkipCounted, 0,
                                kFieldEnd,         0};

struct RawRecord {
    uint16_t type, control_id, x, y, width, height, value, flags, units;
    char* title;
};
const int kRecordProgram[] = {kField16,           offsetof(RawRecord, type),
                              kField16,           offsetof(RawRecord, control_id),
                              kField16,           offsetof(RawRecord, x),
                              kField16,           offsetof(RawRecord, y),
                              kField16,           offsetof(RawRecord, width),
                              kField16,           offsetof(RawRecord, height),
                              kField16,           offsetof(RawRecord, value),
                              kField16,           offsetof(RawRecord, flags),
                              kField16,           offsetof(RawRecord, units),
                              kFieldText,         offsetof(RawRecord, title),
                              kFieldSkipAttached, 0,
                              kFieldEnd,          0};
// The same record up to its title, which is skipped.
const int kRecordHeadProgram[] = {kField16,          offsetof(RawRecord, type),
                                  kField16,          offsetof(RawRecord, control_id),
                                  kField16,          offsetof(RawRecord, x),
                                  kField16,          offsetof(RawRecord, y),
                                  kField16,          offsetof(RawRecord, width),
                                  kField16,          offsetof(RawRecord, height),
                                  kField16,          offsetof(RawRecord, value),
                                  kField16,          offsetof(RawRecord, flags),
                                  kField16,          offsetof(RawRecord, units),
                                  kFieldSkipCounted, 0,
                                  kFieldEnd,         0};
// Stored code 14 is the one MapType turns into type 23. Its record is followed by a block of six
// 16-bit words, 12 bytes, which ReadDefinition reads and DefinitionText skips; the two must agree.
constexpr int kFontBlockCode = 14;
constexpr int kFontBlockSize = 12;

// A level ends at an entry with no id, text or sub-level. An item read with id 0 and an empty text
// does not end it, as its text is still a non-null block.
void FreeLevel(PwlMenuItem* level) {
    if (!level) return;
    for (PwlMenuItem* it = level; it->id != 0 || it->text || it->sub; ++it) {
        pwl_heap_free(it->text);
        FreeLevel(it->sub);
    }
    pwl_heap_free(level);
}

// Reads a count and its items, descending where an item announces a sub-level. An empty level is a
// block with only the end entry, so null always means failure.
PwlMenuItem* ReadLevel(int depth) {
    if (depth > kMaxMenuDepth) return nullptr;
    uint16_t count = 0;
    if (!Read16(&count)) return nullptr;
    auto* level = static_cast<PwlMenuItem*>(pwl_heap_alloc(sizeof(PwlMenuItem) * (size_t{count} + 1)));
    if (!level) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return nullptr;
    }
    // Zeroing supplies the end entry and lets FreeLevel stop at the first item not yet filled when
    // reading breaks off.
    std::memset(level, 0, sizeof(PwlMenuItem) * (size_t{count} + 1));
    for (int i = 0; i < count; ++i) {
        RawItem raw{};
        if (!pwl_res_read_fields(kItemProgram, &raw)) {
            FreeLevel(level);
            return nullptr;
        }
        PwlMenuItem& it = level[i];
        it.id = raw.id;
        it.text = raw.text;
        it.mnemonic = raw.mnemonic;
        // Bit 0 is inverted: set, it takes the enabled flag away. Stored flags 5 thus give a
        // checked item that is not enabled.
        it.flags = ((raw.flags & 1) ? 0 : kPwlMenuEnabled) | ((raw.flags & 4) ? kPwlMenuChecked : 0) |
                   ((raw.flags & 2) ? kPwlMenuCheckable : 0) | ((raw.flags & 8) ? kPwlMenuSeparator : 0);
        it.native_flags = 0;
        if (raw.flags & 0x10) {
            it.sub = ReadLevel(depth + 1);
            if (!it.sub) {
                FreeLevel(level);
                return nullptr;
            }
        }
    }
    return level;
}

// The stored code is an index: 4 gives type 8, 14 gives 23. Codes outside 0 to 18 give 0, which
// ReadDefinitions rejects.
int MapType(int code) {
    static const int kTypes[] = {1, 2, 3, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 23, 24, 19, 18, 22};
    return code >= 0 && code < static_cast<int>(sizeof kTypes / sizeof kTypes[0]) ? kTypes[code] : 0;
}

// Bit i selects table[i], and bits from n upwards are dropped. With kWindowFlags, 0x0401 has bits
// 0 and 10 set and gives 0x1 | 0x800 = 0x801.
int32_t MapFlags(uint16_t bits, const int32_t* table, int n) {
    int32_t out = 0;
    for (int i = 0; i < n; ++i)
        if (bits & (1u << i)) out |= table[i];
    return out;
}
// The position in each table is the stored bit number, so entries must not be reordered, and the
// lengths passed in ReadDefinition (14, 12 and 2) must follow any change.
const int32_t kControlFlags[] = {0x1,    0x4,    0x8,    0x10,  0x20,   0x200, 0x400,
                                 0x2000, 0x4000, 0x8000, 0x800, 0x1000, 0x80,  0x100};
const int32_t kWindowFlags[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x800, 0x1000};
const int32_t kDialogFlags[] = {0x2, 0x1};

bool IsWindowType(int t) {
    return t == 1 || t == 2 || t == 3 || t == 7;
}

// Fills one entry from a record just read. It must run before the stream moves on, because type 23
// reads its font block from the current position.
bool ReadDefinition(const RawRecord& raw, PwlControlDef* e) {
    e->type = MapType(raw.type);
    int16_t x = static_cast<int16_t>(raw.x), y = static_cast<int16_t>(raw.y);
    e->rect.top = y;
    e->rect.left = x;
    // Stored sizes become edges: x 10 and width 100 give right 110.
    e->rect.bottom = static_cast<int16_t>(y + static_cast<int16_t>(raw.height));
    e->rect.right = static_cast<int16_t>(x + static_cast<int16_t>(raw.width));
    e->title = raw.title;
    // Unknown units fall back to 0, pixels.
    e->units = raw.units <= 2 ? raw.units : 0;
    if (IsWindowType(e->type)) {
        e->word5 = raw.value;
        e->menu = nullptr;
        e->flags = MapFlags(raw.flags, kWindowFlags, 12);
    } else if (e->type == 8 || e->type == 9) {
        e->word5 = MapFlags(raw.flags, kDialogFlags, 2);
    } else if (e->type == 23) {
        uint16_t f[6];
        for (uint16_t& v : f)
            if (!Read16(&v)) return false;
        static const int kFamilies[] = {0, 1, 2, 8};
        e->font.family = f[0] < 4 ? kFamilies[f[0]] : 0;
        e->font.style = f[1] & 0xf;
        e->font.point_size = static_cast<int16_t>(f[2]);
        e->word5 = f[3] & 0x3fff;
        // The low word comes first here, unlike in Read32: words 1 and 2 give 0x00020001.
        e->font_extra = static_cast<int32_t>(f[4] | (uint32_t{f[5]} << 16));
        e->font_control_id = raw.control_id;
    } else if (e->type == 24) {
        e->word5 = raw.control_id;
        e->icon_id = raw.value;
        e->flags = MapFlags(raw.flags, kControlFlags, 14);
    } else {
        e->word5 = raw.control_id;
        e->flags = MapFlags(raw.flags, kControlFlags, 14);
    }
    return true;
}

// The result is an array closed by an entry of type 0, to be released with pwl_res_free_defs.
PwlControlDef* ReadDefinitions(int type, int id) {
    if (!FindAndSeek(type, id)) return nullptr;
    uint16_t count = 0;
    if (!Read16(&count)) return nullptr;
    auto* list = static_cast<PwlControlDef*>(pwl_heap_alloc(sizeof(PwlControlDef) * (size_t{count} + 1)));
    if (!list) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return nullptr;
    }
    std::memset(list, 0, sizeof(PwlControlDef) * (size_t{count} + 1));
    for (int i = 0; i < count; ++i) {
        RawRecord raw{};
        bool ok = pwl_res_read_fields(kRecordProgram, &raw) && ReadDefinition(raw, &list[i]);
        // A code that maps to no type would end the list early: the stream is malformed.
        if (ok && list[i].type == 0) {
            pwl_err_set_state(kPwlSoftBadArg);
            ok = false;
        }
        if (!ok) {
            // The entry may already point to the same title. Freeing it here and clearing the
            // entry keeps pwl_res_free_defs from freeing it twice, and the cleared type ends the
            // list there.
            pwl_heap_free(raw.title);
            list[i] = PwlControlDef{};
            pwl_res_free_defs(list);
            return nullptr;
        }
    }
    return list;
}

// Control id 0 means the first record, whatever its own id. The text returned is a new heap block.
char* DefinitionText(int type, int id, int control_id, int key) {
    if (!FindAndSeek(type, id)) return nullptr;
    uint16_t count = 0;
    if (!Read16(&count)) return nullptr;
    for (int i = 0; i < count; ++i) {
        RawRecord raw{};
        if (!pwl_res_read_fields(kRecordHeadProgram, &raw)) return nullptr;
        bool match = control_id == 0 ? i == 0 : raw.control_id == control_id;
        if (match) {
            bool failed = false;
            return FindAttached(key, &failed);
        }
        if (!SkipAttached()) return nullptr;
        // The font block lies behind the attached texts and must be passed too, or the next record
        // would be read from its middle. The test uses the stored code, not the mapped type.
        if (raw.type == kFontBlockCode && !Skip(kFontBlockSize)) return nullptr;
    }
    return nullptr;
}

// Depth-first through a menu level; *done once the item was found (text or not).
char* MenuText(int item_id, int key, int depth, bool* done) {
    // Failures set *done as well, so that the outer levels unwind at once and do not read on from
    // an unknown position.
    if (depth > kMaxMenuDepth) {
        *done = true;
        return nullptr;
    }
    uint16_t count = 0;
    if (!Read16(&count)) {
        *done = true;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        RawItem raw{};
        if (!pwl_res_read_fields(kItemHeadProgram, &raw)) {
            *done = true;
            return nullptr;
        }
        // Items are met in stream order, a parent before its sub-items; the first with the id
        // decides, even if it lacks the key.
        if (raw.id == item_id) {
            *done = true;
            bool failed = false;
            return FindAttached(key, &failed);
        }
        if (!SkipAttached()) {
            *done = true;
            return nullptr;
        }
        if (raw.flags & 0x10) {
            char* text = MenuText(item_id, key, depth + 1, done);
            // If the search is not done, the sub-level was consumed completely and the stream
            // stands at the next item.
            if (*done) return text;
        }
    }
    return nullptr;
}
}  // namespace

PwlFlag pwl_res_open(const char*) {
    pwl_res_close();
    pwl_err_set_state(kPwlSoftNone);
    ResFileReader& r = gReader;
    r.stream = pwl_rstream_open();
    if (!r.stream) {
        // Keeps a more exact state that opening the stream may have set.
        if (pwl_err_get_state() == kPwlSoftNone) pwl_err_set_state(kPwlSoftNoStream);
        return 0;
    }
    uint32_t magic = 0, index = 0;
    uint16_t version = 0, count = 0;
    if (!Read32(&magic) || !Read16(&version) || !Read16(&count) || !Read32(&index)) {
        pwl_err_set_state(kPwlSoftNoMemory);
        pwl_res_close();
        return 0;
    }
    if (magic != kResFileMagic || version != kVersion) {
        pwl_res_close();
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    r.magic = magic;
    r.version = version;
    r.entry_count = count;
    r.index_offset = index;
    // 600 entries give pages of 256, while 40 give one page of 40. An empty index opens normally,
    // but every lookup in it misses.
    r.per_page = count < kMaxPerPage ? count : kMaxPerPage;
    return 1;
}

// Dropping the page table and the loaded page keeps a later stream from being searched with this
// one's index. Menus, definitions and texts handed out earlier are separate blocks and stay valid.
void pwl_res_close() {
    ResFileReader& r = gReader;
    pwl_rstream_close(r.stream);
    r.stream = nullptr;
    pwl_heap_free(r.pages);
    r.pages = nullptr;
    r.page_count = 0;
    r.loaded_page = -1;
    r.entry_count = 0;
    r.per_page = 0;
}

PwlFlag pwl_res_is_open() {
    return gReader.stream ? 1 : 0;
}
int pwl_res_page_count() {
    return gReader.page_count;
}
int pwl_res_loaded_page() {
    return gReader.loaded_page;
}

PwlMenuItem* pwl_res_get_menu(int menu_id) {
    if (!FindAndSeek(kTypeMenu, menu_id)) return nullptr;
    return ReadLevel(0);
}

void pwl_res_free_menu(PwlMenuItem* tree) {
    FreeLevel(tree);
}

PwlControlDef* pwl_res_get_dlg_defs(int dialog_id) {
    return ReadDefinitions(kTypeDialog, dialog_id);
}
PwlControlDef* pwl_res_get_win_defs(int window_id) {
    return ReadDefinitions(kTypeWindow, window_id);
}

// Types 1 to 3 own the tree at menu. The reader leaves it null, so a tree attached later must be
// built from private heap blocks, with the end entry FreeLevel looks for.
void pwl_res_free_defs(PwlControlDef* list) {
    if (!list) return;
    for (PwlControlDef* e = list; e->type != 0; ++e) {
        pwl_heap_free(e->title);
        if (e->type >= 1 && e->type <= 3) FreeLevel(e->menu);
    }
    pwl_heap_free(list);
}

char* pwl_res_get_dlg_string(int dialog_id, int control_id, int key) {
    return DefinitionText(kTypeDialog, dialog_id, control_id, key);
}
char* pwl_res_get_win_string(int window_id, int control_id, int key) {
    return DefinitionText(kTypeWindow, window_id, control_id, key);
}
char* pwl_res_get_menu_string(int menu_id, int item_id, int key) {
    if (!FindAndSeek(kTypeMenu, menu_id)) return nullptr;
    bool done = false;
    return MenuText(item_id, key, 0, &done);
}
