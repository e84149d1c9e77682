// Resources of the resource library: strings, raw data and the other data
// kinds, the resource stream and the conversion between pixels, character
// cells and dialog units.
#include "pwlwin/src/pwl_res.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_sysmetrics.h"

namespace {
// Kept only to be handed back by pwl_res_get_library; lookups go through the two function
// pointers, and nothing here closes the handle.
void* gResLib = nullptr;
using GetStringFn = int (*)(unsigned, char*, int);
using GetResourceFn = int (*)(int, unsigned, const char*, void*, int);
GetStringFn gGetString = nullptr;
GetResourceFn gGetResource = nullptr;
PwlResProvider gProvider = nullptr;

// The resource library's own entries.
int32_t LibraryProvider(int kind, int id, const char* name, void* buffer, size_t size) {
    // The library takes an int size, so a larger size_t is clamped instead of turning negative.
    int cap = size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size);
    if (kind == kPwlResString) {
        // Strings are found by id alone, so a name is refused here, while the other kinds accept a
        // name in place of a valid id.
        if (!gGetString || name || id < 0) return -1;
        // A null buffer goes with capacity 0, which is how callers ask for a size without loading.
        return gGetString(static_cast<unsigned>(id), static_cast<char*>(buffer), buffer ? cap : 0);
    }
    if (!gGetResource || (!name && id < 0)) return -1;
    return gGetResource(kind, static_cast<unsigned>(id), name, buffer, buffer ? cap : 0);
}

// A set provider replaces the library completely: when it fails, the library is not tried.
int32_t Provide(int kind, int id, const char* name, void* buffer, size_t size) {
    return gProvider ? gProvider(kind, id, name, buffer, size)
                     : LibraryProvider(kind, id, name, buffer, size);
}

// Dialog base units, read on the first conversion.
int gBaseX = 0, gBaseY = 0;
// Both units must be positive because conversions divide by them. Setting either to zero or less
// makes the next conversion read both again.
void EnsureBase() {
    if (gBaseX > 0 && gBaseY > 0) return;
    int32_t units[2] = {0, 0};
    DialogBaseUnits(units);
    gBaseX = units[0];
    gBaseY = units[1];
    if (gBaseX <= 0) gBaseX = 8;
    if (gBaseY <= 0) gBaseY = 16;
}
}  // namespace

void pwl_res_set_library(void* handle) {
    gResLib = handle;
    // The null handle is kept from dlsym, which may take it as a search of the whole process. An
    // entry that is not found stays null, and its lookups then give -1.
    gGetString = handle ? reinterpret_cast<GetStringFn>(dlsym(handle, "OvresGetString")) : nullptr;
    gGetResource = handle ? reinterpret_cast<GetResourceFn>(dlsym(handle, "OvresGetResource")) : nullptr;
}

void* pwl_res_get_library() {
    return gResLib;
}

// The previous provider is returned so that a caller can put it back; null returns lookups to the
// library.
PwlResProvider pwl_res_set_provider(PwlResProvider provider) {
    PwlResProvider old = gProvider;
    gProvider = provider;
    return old;
}

char* pwl_res_get_string(int id, char* buffer, int size) {
    if (!buffer || size <= 0) {
        pwl_err_set_state(kPwlSoftBadArg);
        return nullptr;
    }
    int32_t n = Provide(kPwlResString, id, nullptr, buffer, static_cast<size_t>(size));
    // An empty text counts as not found, just like a failed lookup.
    if (n <= 0) {
        buffer[0] = '\0';
        pwl_err_set_state(kPwlSoftNotFound);
        return nullptr;
    }
    buffer[size - 1] = '\0';
    // A text cut to the buffer is given, and the cut is told through the soft state.
    if (n >= size - 1 && Provide(kPwlResString, id, nullptr, nullptr, 0) > size - 1) {
        // A count that fills the buffer may be an exact fit or a cut, so the full length is asked
        // for separately. With size 10, a full length of 9 fits and 12 sets this state; the text
        // is returned either way.
        pwl_err_set_state(kPwlSoftBadLength);
    }
    return buffer;
}

// The ids may come in either order and both ends are included. One missing string discards the
// whole list; a text over 255 characters is cut but still added. The caller owns the result.
PwlStringList* pwl_res_get_string_list(int first, int last) {
    auto* buffer = static_cast<char*>(pwl_mem_alloc(256));
    if (!buffer) {
        pwl_err_set_state(kPwlSoftNoMemory);
        return nullptr;
    }
    PwlStringList* list = pwl_slist_create();
    if (!list) {
        pwl_mem_free(buffer);
        return nullptr;
    }
    int lo = first < last ? first : last, hi = first < last ? last : first;
    for (int id = lo; id <= hi; ++id) {
        if (!pwl_res_get_string(id, buffer, 256) || !pwl_slist_add(list, nullptr, buffer, 0)) {
            pwl_slist_destroy(list);
            pwl_mem_free(buffer);
            return nullptr;
        }
    }
    pwl_mem_free(buffer);
    return list;
}

int32_t pwl_res_size(int kind, int id, const char* name) {
    if (kind == kPwlResString) return -1;
    return Provide(kind, id, name, nullptr, 0);
}

int32_t pwl_res_load(int kind, int id, const char* name, void* buffer, size_t size) {
    if (!buffer || kind == kPwlResString) return -1;
    // The size is asked for first so that a resource too large for the buffer is refused whole,
    // not cut as a string would be.
    int32_t need = Provide(kind, id, name, nullptr, 0);
    if (need < 0 || static_cast<size_t>(need) > size) return -1;
    return Provide(kind, id, name, buffer, size);
}

PwlFlag pwl_res_load_raw_bounded(int id, void* buffer, size_t size) {
    return pwl_res_load(kPwlResRaw, id, nullptr, buffer, size) >= 0 ? 1 : 0;
}

PwlFlag pwl_res_load_raw(int id, void* buffer) {
    // The caller's buffer is at least as large as the resource.
    int32_t need = pwl_res_size(kPwlResRaw, id, nullptr);
    if (need < 0 || !buffer) return 0;
    return pwl_res_load_raw_bounded(id, buffer, static_cast<size_t>(need));
}

// ---------------------------------------------------------------------------
// Resource stream.

PwlFlag pwl_rstream_header(int32_t* total, int16_t* first, int16_t* block) {
    // At most 511 bytes are loaded into the zeroed array, so sscanf always finds a terminator.
    char text[512] = {0};
    int32_t n = pwl_res_size(kPwlResRaw, kPwlResStreamHeader, nullptr);
    // A header longer than 511 characters is not a stream header.
    if (n < 0 || n > 511 || !pwl_res_load_raw_bounded(kPwlResStreamHeader, text, sizeof text - 1)) return 0;
    long t = 0;
    short f = 0, b = 0;
    // All three numbers must parse before any output is written: "10000 200 4096" gives total
    // 10000, first block id 200 and block size 4096.
    if (std::sscanf(text, "%ld %hd %hd", &t, &f, &b) != 3) return 0;
    *total = static_cast<int32_t>(t);
    *first = f;
    *block = b;
    return 1;
}

PwlResourceStream* pwl_rstream_open() {
    int32_t total = 0;
    int16_t first = 0, block = 0;
    if (!pwl_rstream_header(&total, &first, &block)) return nullptr;
    // The read divides by the block size, so zero or less cannot open a stream.
    if (block <= 0) return nullptr;
    auto* s = static_cast<PwlResourceStream*>(pwl_heap_alloc(sizeof(PwlResourceStream)));
    if (!s) return nullptr;
    s->total_length = total;
    s->position = 0;
    s->block_size = block;
    // Ids are unsigned 16-bit, so a first value of -25536 stands for block 40000.
    s->first_block = static_cast<uint16_t>(first);
    // Nothing is loaded yet; the first read fetches the block it needs.
    s->loaded_block = 0;
    s->loaded_length = 0;
    s->buffer = static_cast<char*>(pwl_heap_alloc(static_cast<size_t>(block) + 1));
    if (!s->buffer) {
        pwl_heap_free(s);
        return nullptr;
    }
    return s;
}

size_t pwl_rstream_read(void* buffer, size_t element_size, size_t count, PwlResourceStream* s) {
    if (!s || !buffer || element_size == 0 || count == 0) return 0;
    size_t wanted = element_size * count;
    // Dividing back detects a product that overflowed size_t, which would otherwise pass as a
    // small request.
    if (wanted / count != element_size) return 0;
    size_t copied = 0;
    auto* out = static_cast<char*>(buffer);
    size_t blockSize = static_cast<size_t>(s->block_size);
    while (copied < wanted) {
        // Each block is a resource of its own with consecutive ids. With block size 100 and first
        // block 50, position 250 is offset 50 in resource 52.
        size_t block = s->position / blockSize, offset = s->position % blockSize;
        size_t id = s->first_block + block;
        if (id > 0xffff) break;
        // Small reads within one block reuse the buffer, so the resource is loaded again only when
        // the position enters another block.
        if (id != s->loaded_block) {
            // A block larger than the block size is malformed and not read.
            int32_t got = pwl_res_load(kPwlResRaw, static_cast<int>(id), nullptr, s->buffer, blockSize);
            if (got < 0) break;
            s->loaded_block = static_cast<uint16_t>(id);
            s->loaded_length = got;
        }
        // A short last block ends the stream: its buffer holds nothing more.
        if (offset >= static_cast<size_t>(s->loaded_length)) break;
        size_t n = static_cast<size_t>(s->loaded_length) - offset;
        if (n > wanted - copied) n = wanted - copied;
        std::memcpy(out + copied, s->buffer + offset, n);
        copied += n;
        s->position += static_cast<uint32_t>(n);
    }
    // Only whole elements are counted, but the position has passed every byte copied: 10 bytes
    // read as 4-byte elements return 2 and advance it by 10.
    return copied / element_size;
}

// Only the position changes; no block is loaded and no range is checked. The result is 0 even for
// a null stream or an unknown origin.
int pwl_rstream_seek(PwlResourceStream* s, int32_t offset, int origin) {
    if (!s) return 0;
    switch (origin) {
        case 0:
            s->position = static_cast<uint32_t>(offset);
            break;
        case 1:
            // Unsigned wraparound makes negative offsets work: position 100 with offset -20
            // becomes 80.
            s->position += static_cast<uint32_t>(offset);
            break;
        case 2:
            // The header's total length serves only here; reads end at a short or unavailable
            // block instead.
            s->position = static_cast<uint32_t>(s->total_length + offset);
            break;
        default:
            break;
    }
    return 0;
}

void pwl_rstream_close(PwlResourceStream* s) {
    if (!s) return;
    pwl_heap_free(s->buffer);
    pwl_heap_free(s);
}

// ---------------------------------------------------------------------------
// Units.

void pwl_units_set_base(int bx, int by) {
    gBaseX = bx;
    gBaseY = by;
}

// Units are 0 for pixels, 1 for character cells and 2 for dialog units, of which a cell has 4
// across and 8 down. Equal or unknown units leave both values unchanged, and either pointer may be
// null.
void pwl_units_convert(int16_t* h, int16_t* v, int from, int to) {
    if (from == to || from < 0 || from > 2 || to < 0 || to > 2) return;
    EnsureBase();
    const int32_t bx = gBaseX, by = gBaseY;
    const int32_t fx[3] = {4, 4 * bx, bx}, tx[3] = {bx, 1, 4};
    const int32_t fy[3] = {8, 8 * by, by}, ty[3] = {by, 1, 8};
    // Half the divisor is added so that positive halves round up: with a base of 8, 5 pixels give
    // (80 + 16) / 32 = 3 dialog units.
    if (h) *h = static_cast<int16_t>((tx[to] * fx[from] * *h + 2 * bx) / (4 * bx));
    if (v) *v = static_cast<int16_t>((ty[to] * fy[from] * *v + 4 * by) / (8 * by));
}

PwlFlag pwl_res_load_icon(int id, uint32_t* pixels) {
    const int32_t size = kPwlIconSide * kPwlIconSide * 4;
    // The size must match exactly, since the data is loaded straight into the caller's pixels,
    // which must hold kPwlIconSide squared words.
    if (!pixels || pwl_res_size(kPwlResIcon, id, nullptr) != size) return 0;
    return pwl_res_load(kPwlResIcon, id, nullptr, pixels, static_cast<size_t>(size)) == size ? 1 : 0;
}

PwlFlag pwl_res_load_cursor(int id, uint32_t* pixels, int* hot_x, int* hot_y) {
    constexpr int32_t kPixels = kPwlIconSide * kPwlIconSide;
    const int32_t size = (2 + kPixels) * 4;
    if (!pixels || !hot_x || !hot_y || pwl_res_size(kPwlResCursor, id, nullptr) != size) return 0;
    // Loading goes through a temporary copy, so the outputs stay untouched until the size and hot
    // spot have been checked.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (pwl_res_load(kPwlResCursor, id, nullptr, bytes.data(), bytes.size()) != size) return 0;
    auto word = [&](int32_t i) {
        const uint8_t* p = bytes.data() + 4 * static_cast<size_t>(i);
        // Words are stored low byte first and assembled by hand, so the result does not depend on
        // the machine's byte order: 1, 2, 0, 0 gives 513.
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    };
    const uint32_t hx = word(0), hy = word(1);
    // The hot spot must lie inside the image; being unsigned, a stored negative value is large and
    // fails too.
    if (hx >= static_cast<uint32_t>(kPwlIconSide) || hy >= static_cast<uint32_t>(kPwlIconSide)) return 0;
    // The first two words are the hot spot, so pixels start at word 2.
    for (int32_t i = 0; i < kPixels; ++i) pixels[i] = word(2 + i);
    *hot_x = static_cast<int>(hx);
    *hot_y = static_cast<int>(hy);
    return 1;
}
