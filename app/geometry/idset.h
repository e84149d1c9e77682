#pragma once
// Compact sorted sets of row ids. Word 0 counts the words that follow; then
// entries in increasing order: a single id (one word, high bit set) or a range
// (two words, first < last, high bit clear). Entries never overlap or touch.
#include <cstdint>

#include "core/types.h"

using IdSet = MemHandle;

constexpr std::uint32_t kIdSetSingle = 0x80000000u;

// Iteration state of IdSetNext: 1-based word index and the current id inside a range.
struct IdSetIter {
    std::uint32_t index;
    std::int32_t current;
};

Flag16 IdSetCreate(IdSet* set);
Flag16 IdSetAdd(IdSet* set, std::int32_t id);
Flag16 IdSetAddRange(IdSet* set, std::int32_t first, std::int32_t last);
Flag16 IdSetRemove(IdSet* set, std::int32_t id);
Flag16 IdSetContains(const IdSet* set, std::int32_t id);
Flag16 IdSetFirstLast(const IdSet* set, std::int32_t* first, std::int32_t* last, std::int16_t* isOneRun);
std::int32_t IdSetNext(const IdSet* set, int restart, IdSetIter* state);
std::int32_t IdSetCount(const IdSet* set);
int IdSetRunCount(const IdSet* set);
