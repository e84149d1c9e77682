#pragma once
// The .IND index file: up to 29 B+-trees in 512-byte blocks, keys compared as
// unsigned bytes, duplicates allowed, nodes of a level chained left to right.
#include <cstdint>

#include "core/types.h"

struct BaseTableRec;

constexpr std::uint32_t kIndexMagic = 0x0171E8F8;  // 24242424
constexpr int kIndexBlockSize = 512;
constexpr int kIndexMaxSlots = 29;
constexpr int kIndexMaxKey = 128;
constexpr int kIndexHeaderSize = 48;
constexpr int kIndexFileKind = 7;

struct IndexSlot {
    std::int32_t root;  // 0: free slot
    std::uint16_t maxEntries;
    std::uint8_t depth;
    std::uint8_t keyLength;
    // Cursor (memory only).
    std::int32_t curNode;
    std::int32_t curPos;  // 0 before the first entry, count + 1 after the last
    // Leaves crossed along the sibling chain since the cursor was placed
    // (forward counts up, backward down); more than the file has blocks
    // means the chain runs in a circle.
    std::int32_t leafHops;
};

struct IndexPathEntry {
    std::int32_t node;
    std::int32_t pos;
    std::int32_t count;
};

struct IndexFile {
    FileHandle file;
    // Header image.
    std::uint32_t magic;
    std::uint16_t version;
    std::uint16_t blockSize;
    std::int32_t freeHead;
    std::uint16_t slotCount;
    std::uint16_t sortCheck;
    std::uint16_t charset;
    std::uint16_t printCheck;
    IndexSlot slots[kIndexMaxSlots];
    // Node buffers and the blocks they hold (0: none).
    std::uint8_t* node1;  // block size + 128: a full node takes one more entry before it splits
    std::int32_t node1Block;
    std::uint8_t* node2;
    std::int32_t node2Block;
    std::uint8_t* node3;  // sibling scratch of deletes, never remembered
    // The inner nodes below the root a search passes: the leaf then stays in
    // node1 for the next search that ends in it (rows added in order).
    std::uint8_t* node4;
    std::int32_t node4Block;
    std::uint8_t key1[kIndexMaxKey];
    std::uint8_t key2[kIndexMaxKey];
    IndexPathEntry* path;
    int pathCapacity;
    std::uint8_t deleteOnClose;
    BaseTableRec* owner;  // null for temporary files
    std::int32_t openMode;
    // IndexFileHoldWrites: node1's changes reach the file when another node
    // takes the buffer or the file closes.
    std::uint8_t writeBack;
    std::uint8_t node1Dirty;
};

enum : int { kIndexSearchFind = 0, kIndexSearchInsertPoint = 1, kIndexSearchLocate = 2 };

// The maximum entries of a node for a key length (always odd).
int IndexMaxEntries(int keyLength);

Flag16 IndexFileCreate(FileHandle handle, int deleteOnClose, IndexFile* file);
Flag16 IndexFileLoad(FileHandle handle, int deleteOnClose, IndexFile* file);
Flag16 IndexFileOpen(BaseTableRec* owner, const char* path, int fileKind, int deleteOnClose, IndexFile* file);
Flag16 IndexFileOpenPath(const char* path, int fileKind, IndexFile* file);
Flag16 IndexFileOpenMode(IndexFile* file, int mode);
// A file only its owner reads, held open while it lasts (an edit's row map):
// the node changed last stays in its buffer until another takes its place
// or the file closes, so rows added in order write each node once, not once
// a row. Off writes it out.
Flag16 IndexFileHoldWrites(IndexFile* file, int on);
// Ends one use of a file its owner also holds open for as long as it lasts
// (an edit's row map): nothing else writes it meanwhile, so the nodes read
// stay held for the next use.
Flag16 IndexFileEndUse(IndexFile* file);
Flag16 IndexFileClose(IndexFile* file);
Flag16 IndexFileFree(IndexFile* file);
Flag16 IndexFileReopen(IndexFile* file);
std::uint16_t IndexFileSortCrc(const IndexFile* file);
struct IndexColumn;
Flag16 IndexNumberParse(const char* text, IndexFile* file, IndexColumn* column);

Flag16 IndexTreeCreate(IndexFile* file, int keyLength, int* outNumber);
Flag16 IndexTreeDrop(IndexFile* file, int number);
Flag16 IndexTreeSearch(IndexFile* file, int number, std::uint8_t* key, int searchKind,
                       std::int32_t* inOutValue);
Flag16 IndexTreeFind(IndexFile* file, int number, std::uint8_t* key, std::int32_t* outValue);
Flag16 IndexTreeFindLast(IndexFile* file, int number, std::uint8_t* key, std::int32_t* outValue);
Flag16 IndexTreeInsert(IndexFile* file, int number, const std::uint8_t* key, std::int32_t value);
Flag16 IndexTreeDelete(IndexFile* file, int number, const std::uint8_t* key, std::int32_t value);
Flag16 IndexTreeFirst(IndexFile* file, int number);
Flag16 IndexTreeLast(IndexFile* file, int number);
Flag16 IndexTreeNext(IndexFile* file, int number, std::uint8_t* outKey, std::int32_t* outValue);
Flag16 IndexTreePrev(IndexFile* file, int number, std::uint8_t* outKey, std::int32_t* outValue);

// The sort-table signatures in force (sort check, print check) and the
// alternative tables of the Latin-1 sets; the key code uses the same answer.
struct IndexSortState {
    std::uint16_t sortCheck;
    std::uint16_t printCheck;
    std::uint16_t altCheck1;
    std::uint16_t altCheck2;
};
void IndexCurrentSortState(IndexSortState* out);
