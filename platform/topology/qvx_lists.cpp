// Fixed-size element lists of the client library.
#include <cstdlib>
#include <cstring>

#include "platform/topology/qvx.h"

// Keeps elements of one fixed size side by side in a single growing array. Reserve makes the room
// for nlst_alloc, nlst_adjust and nlst_append. Elements are copied as bytes, so pointers inside
// them are shared with the source and nlst_free does not follow them. An address from nlst_index
// holds only until the list grows or an element is removed.
struct NList {
    std::int32_t elementSize;
    std::int32_t count;
    std::int32_t capacity;
    std::int32_t growth;
    unsigned char* data;
};

namespace {
bool Reserve(NList* l, std::int64_t wanted) {
    if (wanted <= l->capacity) return true;
    // At least the list's own step, and half again, so long lists grow in few copies.
    std::int64_t step = l->growth > 0 ? l->growth : 1;
    // A list of capacity 100 with growth 20 grows by 50, to 150.
    if (step < l->capacity / 2) step = l->capacity / 2;
    std::int64_t cap = l->capacity + step;
    if (cap < wanted) cap = wanted;
    if (cap > 0x7FFFFFFF / (l->elementSize > 0 ? l->elementSize : 1)) return false;
    // The old array stays in l->data until realloc succeeds, so a failed growth loses no element.
    void* grown = std::realloc(l->data, static_cast<std::size_t>(cap) * l->elementSize);
    if (!grown) return false;
    l->data = static_cast<unsigned char*>(grown);
    l->capacity = static_cast<std::int32_t>(cap);
    return true;
}
}  // namespace

NList* nlst_alloc(std::int32_t elementSize, std::int32_t firstCount, std::int32_t growth, int) {
    if (elementSize <= 0 || firstCount < 0) return nullptr;
    auto* l = static_cast<NList*>(std::calloc(1, sizeof(NList)));
    if (!l) return nullptr;
    l->elementSize = elementSize;
    l->growth = growth;
    // firstCount only reserves room; the list starts with no elements.
    if (!Reserve(l, firstCount > 0 ? firstCount : 1)) {
        std::free(l);
        return nullptr;
    }
    return l;
}

int nlst_adjust(NList* l, std::int32_t more, int) {
    return l && more >= 0 && Reserve(l, static_cast<std::int64_t>(l->count) + more) ? 1 : 0;
}

std::int32_t nlst_tally(const NList* l) {
    return l ? l->count : 0;
}

void* nlst_index(NList* l, std::int32_t i) {
    if (!l || i < 0 || i >= l->count) return nullptr;
    return l->data + static_cast<std::size_t>(i) * l->elementSize;
}

// The element must not lie in this list's own array, which Reserve may move before the copy.
int nlst_append(NList* l, const void* element) {
    if (!l || !Reserve(l, static_cast<std::int64_t>(l->count) + 1)) return 0;
    std::memcpy(l->data + static_cast<std::size_t>(l->count) * l->elementSize, element, l->elementSize);
    ++l->count;
    return 1;
}

// Stops at the first 0 from fn. A null list answers 1, as nothing refused.
int nlst_exec(NList* l, int (*fn)(void*, void*), void* data) {
    for (std::int32_t i = 0; l && i < l->count; ++i)
        if (!fn(nlst_index(l, i), data)) return 0;
    return 1;
}

int nlst_get_many(NList* l, void* out, std::int32_t first, std::int32_t count) {
    if (!l || first < 0 || count < 0 || first + count > l->count) return 0;
    std::memcpy(out, l->data + static_cast<std::size_t>(first) * l->elementSize,
                static_cast<std::size_t>(count) * l->elementSize);
    return 1;
}

int nlst_remove(NList* l, std::int32_t i) {
    if (!l || i < 0 || i >= l->count) return 0;
    // The ranges overlap, hence memmove; later elements move down one index.
    std::memmove(l->data + static_cast<std::size_t>(i) * l->elementSize,
                 l->data + static_cast<std::size_t>(i + 1) * l->elementSize,
                 static_cast<std::size_t>(l->count - i - 1) * l->elementSize);
    --l->count;
    return 1;
}

void nlst_free(NList* l) {
    if (!l) return;
    std::free(l->data);
    std::free(l);
}
