/*
 * Edits and reads sorted id sets kept as packed words in one resizable block. Changes follow one
 * pattern: walk the entries from word 1, find the place, open or close words there, then write the
 * entry so that neighbours which now touch become one range. Ids past the current end skip the
 * walk, which keeps filling in increasing order cheap. Inserting or removing words can move the
 * block, so word pointers have to be fetched again afterwards. Readers walk the same entries, one
 * word for a single and two for a range, and stop early where the sort order allows.
 */
#include "geometry/idset.h"

#include <cstring>
#include <utility>

#include "core/memory.h"

namespace {
// One below the largest 31-bit value, so that v + 1 in the neighbour tests never reaches the high
// bit that marks a single. The full set 0..kMaxId also has exactly INT32_MAX members, which
// IdSetCount can still return.
constexpr std::int32_t kMaxId = 0x7FFFFFFF - 1;

inline std::uint32_t* Words(const IdSet* set) {
    return static_cast<std::uint32_t*>(*set);
}
inline bool IsSingle(std::uint32_t w) {
    return (w & kIdSetSingle) != 0;
}
// Also valid on either word of a range, where the high bit is clear already and nothing changes.
inline std::uint32_t IdOf(std::uint32_t w) {
    return w & ~kIdSetSingle;
}

// Opens n words at index i; the block grows but never shrinks here.
bool InsertWords(IdSet* set, std::uint32_t i, std::uint32_t n) {
    // The count word itself is included, so `used` is also the index just past the last entry, and
    // i may equal it to append.
    std::uint32_t used = Words(set)[0] + 1;
    std::uint32_t need = (used + n) * 4;
    // On failure no word has changed yet, so callers can return with the set intact.
    if (GetHandleSize(set) < need) {
        // A set filled id by id grows by half again, not a word at a time.
        void* p = nullptr;
        if (!ResizeHandle(need + need / 2, set, &p)) return false;
    }
    std::uint32_t* w = Words(set);
    // The opened words keep their old contents; the caller must write all n before the set is read
    // again.
    std::memmove(w + i + n, w + i, (used - i) * 4);
    w[0] += n;
    return true;
}

// Closes n words at index i and trims the block to the new length.
void RemoveWords(IdSet* set, std::uint32_t i, std::uint32_t n) {
    std::uint32_t* w = Words(set);
    std::uint32_t used = w[0] + 1;
    std::memmove(w + i, w + i + n, (used - i - n) * 4);
    w[0] -= n;
    void* p = nullptr;
    // A failed shrink leaves a larger block, which is harmless.
    ResizeHandle((w[0] + 1) * 4, set, &p);
}

// Adds [f, l] when it lies wholly past the set's last id (a set filled in
// increasing order, as a scan fills it): the last entry grows or a new one
// follows it, without a walk. False, with nothing done, when it does not
// lie past the end; *ok says whether memory sufficed.
bool AppendPastEnd(IdSet* set, std::uint32_t f, std::uint32_t l, bool* ok) {
    *ok = true;
    std::uint32_t n = Words(set)[0];
    // An empty set has no last entry to compare with; the callers' own walk handles it.
    if (n == 0) return false;
    std::uint32_t lastWord = Words(set)[n];
    std::uint32_t last = IdOf(lastWord);  // a single, or the last id of a range
    if (f <= last) return false;
    if (f == last + 1) {
        if (!IsSingle(lastWord)) {
            // The last word of a range is its end, so growing 5-7 by 8 only turns the 7 into 8.
            Words(set)[n] = l;
            return true;
        }
        // The single becomes a range.
        if (!InsertWords(set, n + 1, 1)) {
            *ok = false;
            return true;
        }
        // Dropping the mark turns the single into a range start: 5 followed by 6-9 becomes the
        // words 5, 9.
        Words(set)[n] = last;
        Words(set)[n + 1] = l;
        return true;
    }
    if (f == l) {
        if (!InsertWords(set, n + 1, 1)) {
            *ok = false;
            return true;
        }
        Words(set)[n + 1] = f | kIdSetSingle;
        return true;
    }
    if (!InsertWords(set, n + 1, 2)) {
        *ok = false;
        return true;
    }
    Words(set)[n + 1] = f;
    Words(set)[n + 2] = l;
    return true;
}

// Joins the entry at word index i with the entry after it when they touch.
void JoinNext(IdSet* set, std::uint32_t i) {
    std::uint32_t* w = Words(set);
    std::uint32_t end = w[0] + 1;
    if (IsSingle(w[i])) {
        std::uint32_t s = IdOf(w[i]);
        std::uint32_t j = i + 1;
        if (j < end && !IsSingle(w[j]) && w[j] == s + 1) {
            // The range takes over the single as its start: single 4 before 5-9 leaves the words
            // 4, 9.
            w[j] = s;
            RemoveWords(set, i, 1);
        }
        return;
    }
    std::uint32_t l = w[i + 1];
    std::uint32_t j = i + 2;
    if (j >= end) return;
    if (IsSingle(w[j])) {
        if (IdOf(w[j]) == l + 1) {
            // Writing the id without its mark makes it the range's new end, and the old end is
            // dropped: 3-5 before single 6 leaves 3, 6.
            w[j] = l + 1;
            RemoveWords(set, i + 1, 1);
        }
    } else if (w[j] == l + 1) {
        // The two inner bounds go: 3, 5, 6, 9 becomes 3, 9.
        RemoveWords(set, i + 1, 2);
    }
}
}  // namespace

Flag16 IdSetCreate(IdSet* set) {
    if (!set) return 0;
    void* p = nullptr;
    if (!AllocHandle(4, set, &p)) return 0;
    static_cast<std::uint32_t*>(p)[0] = 0;
    return 1;
}

// An id already present counts as success. 0 means no set, an id out of range or no memory, and
// the set is then unchanged.
Flag16 IdSetAdd(IdSet* set, std::int32_t id) {
    if (!set || !*set || id < 0 || id > kMaxId) return 0;
    std::uint32_t v = static_cast<std::uint32_t>(id);
    bool ok = true;
    if (AppendPastEnd(set, v, v, &ok)) return ok ? 1 : 0;
    std::uint32_t i = 1;
    while (i <= Words(set)[0]) {
        std::uint32_t* w = Words(set);
        if (IsSingle(w[i])) {
            std::uint32_t s = IdOf(w[i]);
            if (v == s) return 1;
            // Two neighbouring singles become one range. The word opened at i gives room for both
            // bounds, the smaller written first.
            if (v + 1 == s || v == s + 1) {
                if (!InsertWords(set, i, 1)) return 0;
                w = Words(set);
                w[i] = v < s ? v : s;
                w[i + 1] = v < s ? s : v;
                // The new range may now reach the following entry: adding 5 to 4, 6-8 first gives
                // 4-5, then 4-8.
                JoinNext(set, i);
                return 1;
            }
            if (v < s) {
                if (!InsertWords(set, i, 1)) return 0;
                Words(set)[i] = v | kIdSetSingle;
                JoinNext(set, i);
                return 1;
            }
            i += 1;
        } else {
            std::uint32_t f = w[i], l = w[i + 1];
            if (f <= v && v <= l) return 1;
            if (v + 1 == f) {
                w[i] = v;
                return 1;  // the entry before never touches, or the walk would have stopped there
            }
            if (v == l + 1) {
                w[i + 1] = v;
                JoinNext(set, i);
                return 1;
            }
            if (v < f) {
                if (!InsertWords(set, i, 1)) return 0;
                Words(set)[i] = v | kIdSetSingle;
                return 1;
            }
            i += 2;
        }
    }
    // Reached only for an empty set: otherwise an id past the end was appended above, and a
    // smaller one stops the walk.
    if (!InsertWords(set, i, 1)) return 0;
    Words(set)[i] = v | kIdSetSingle;
    return 1;
}

// The bounds may come in either order. Every entry the range overlaps or touches is folded into
// it, so one range replaces them all.
Flag16 IdSetAddRange(IdSet* set, std::int32_t first, std::int32_t last) {
    if (!set || !*set || first < 0 || last < 0) return 0;
    if (first > last) std::swap(first, last);
    if (last > kMaxId) return 0;
    if (first == last) return IdSetAdd(set, first);
    std::uint32_t f = static_cast<std::uint32_t>(first), l = static_cast<std::uint32_t>(last);
    bool ok = true;
    if (AppendPastEnd(set, f, l, &ok)) return ok ? 1 : 0;

    // First entry that the new range touches or that lies after it.
    std::uint32_t* w = Words(set);
    std::uint32_t end = w[0] + 1;
    std::uint32_t start = 1;
    while (start < end) {
        if (IsSingle(w[start])) {
            std::uint32_t s = IdOf(w[start]);
            // The + 1 lets an entry that merely touches join too, and f moves down to cover it.
            if (s + 1 >= f) {
                if (s < f) f = s;
                break;
            }
            start += 1;
        } else {
            std::uint32_t ef = w[start], el = w[start + 1];
            if (ef > f || el + 1 >= f) {
                if (ef < f) f = ef;
                break;
            }
            start += 2;
        }
    }
    // First entry after the new range; entries in between are swallowed.
    std::uint32_t stop = start;
    while (stop < end) {
        if (IsSingle(w[stop])) {
            std::uint32_t s = IdOf(w[stop]);
            // As l grows, later entries are tested against the new end, so a chain of touching
            // entries is taken in one pass.
            if (s > l + 1) break;
            if (s > l) l = s;
            stop += 1;
        } else {
            std::uint32_t ef = w[stop], el = w[stop + 1];
            if (ef > l + 1) break;
            if (el > l) l = el;
            stop += 2;
        }
    }
    // Counts words, not entries. Adding 3-8 to the words single 2, 5, 7, single 9 swallows all
    // four; two are removed and 2, 9 written.
    std::uint32_t swallowed = stop - start;
    if (swallowed < 2) {
        if (!InsertWords(set, start, 2 - swallowed)) return 0;
    } else if (swallowed > 2) {
        RemoveWords(set, start + 2, swallowed - 2);
    }
    w = Words(set);
    w[start] = f;
    w[start + 1] = l;
    return 1;
}

// Removing an absent id succeeds. 0 means no set, or no memory for the extra words when a range is
// split in the middle.
Flag16 IdSetRemove(IdSet* set, std::int32_t id) {
    if (!set || !*set) return 0;
    if (id < 0) return 1;
    std::uint32_t v = static_cast<std::uint32_t>(id);
    std::uint32_t i = 1;
    while (i <= Words(set)[0]) {
        std::uint32_t* w = Words(set);
        if (IsSingle(w[i])) {
            if (IdOf(w[i]) == v) {
                RemoveWords(set, i, 1);
                return 1;
            }
            if (IdOf(w[i]) > v) return 1;
            i += 1;
            continue;
        }
        std::uint32_t f = w[i], l = w[i + 1];
        if (v < f) return 1;
        if (v > l) {
            i += 2;
            continue;
        }
        if (v == f) {
            // A range holds at least two ids, so cutting one end leaves at least one; a lone
            // survivor is turned into a single below.
            w[i] = f + 1;
        } else if (v == l) {
            w[i + 1] = l - 1;
        } else {
            // Taking 6 out of 5-7 writes 5, 5, 7, 7. The second pair shrinks to single 7, then the
            // first to single 5.
            if (!InsertWords(set, i + 2, 2)) return 0;
            w = Words(set);
            w[i + 1] = v - 1;
            w[i + 2] = v + 1;
            w[i + 3] = l;
            // Second half first, so that the first half's index stays valid.
            if (w[i + 2] == w[i + 3]) {
                w[i + 2] |= kIdSetSingle;
                RemoveWords(set, i + 3, 1);
                w = Words(set);
            }
        }
        if (w[i] == w[i + 1]) {
            w[i] |= kIdSetSingle;
            RemoveWords(set, i + 1, 1);
        }
        return 1;
    }
    return 1;
}

Flag16 IdSetContains(const IdSet* set, std::int32_t id) {
    if (!set || !*set || id < 0) return 0;
    const std::uint32_t* w = Words(set);
    std::uint32_t v = static_cast<std::uint32_t>(id);
    for (std::uint32_t i = 1; i <= w[0];) {
        if (IsSingle(w[i])) {
            if (IdOf(w[i]) == v) return 1;
            if (IdOf(w[i]) > v) return 0;
            i += 1;
        } else {
            if (w[i] > v) return 0;
            if (v <= w[i + 1]) return 1;
            i += 2;
        }
    }
    return 0;
}

// Outputs are optional and stay untouched when the set is missing or empty.
Flag16 IdSetFirstLast(const IdSet* set, std::int32_t* first, std::int32_t* last, std::int16_t* isOneRun) {
    if (!set || !*set) return 0;
    const std::uint32_t* w = Words(set);
    std::uint32_t n = w[0];
    if (n == 0) return 0;
    if (first) *first = static_cast<std::int32_t>(IdOf(w[1]));
    // The last word holds the highest id whether it is a single or a range's end.
    if (last) *last = static_cast<std::int32_t>(IdOf(w[n]));
    if (isOneRun) *isOneRun = (n == 1 && IsSingle(w[1])) || (n == 2 && !IsSingle(w[1]));
    return 1;
}

// Gives the next id in increasing order, or -1 at the end. The state holds a word position, so
// restart after changing the set.
std::int32_t IdSetNext(const IdSet* set, int restart, IdSetIter* st) {
    if (!st) return -1;
    if (restart) {
        st->index = 1;
        st->current = -1;
    }
    if (!set || !*set) return -1;
    const std::uint32_t* w = Words(set);
    if (st->index < 1 || st->index > w[0]) return -1;
    std::uint32_t i = st->index;
    if (IsSingle(w[i])) {
        st->index += 1;
        return static_cast<std::int32_t>(IdOf(w[i]));
    }
    if (i + 1 > w[0]) return -1;
    // -1 marks a range not yet entered. For 5-7 the calls give 5, 6 and 7, and the last steps past
    // both words.
    if (st->current < 0) st->current = static_cast<std::int32_t>(w[i]);
    std::int32_t id = st->current;
    if (static_cast<std::uint32_t>(id) >= w[i + 1]) {
        st->index += 2;
        st->current = -1;
    } else {
        st->current += 1;
    }
    return id;
}

std::int32_t IdSetCount(const IdSet* set) {
    if (!set || !*set) return 0;
    const std::uint32_t* w = Words(set);
    std::int64_t total = 0;
    for (std::uint32_t i = 1; i <= w[0];) {
        if (IsSingle(w[i])) {
            total += 1;
            i += 1;
        } else {
            // Both ends count: 5-7 gives 7 - 5 + 1 = 3.
            total += static_cast<std::int64_t>(w[i + 1]) - w[i] + 1;
            i += 2;
        }
    }
    return total > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(total);
}

// 0 for an empty or missing set, 1 for a single entry and 2 for more; the runs beyond the first
// are not counted.
int IdSetRunCount(const IdSet* set) {
    if (!set || !*set) return 0;
    const std::uint32_t* w = Words(set);
    if (w[0] == 0) return 0;
    std::uint32_t firstLen = IsSingle(w[1]) ? 1 : 2;
    return w[0] > firstLen ? 2 : 1;
}
