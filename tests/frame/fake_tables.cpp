/*
 * Builds table records by hand in zeroed blocks owned by one file-level list, while a second list
 * remembers the tables entered in the shared registry. FakeTablesFree undoes both, so every
 * pointer handed out earlier is dead after it.
 */
#include "fake_tables.h"

#include <cstring>
#include <memory>
#include <vector>

#include "tables/tablerec.h"

namespace {
std::vector<std::unique_ptr<unsigned char[]>> gBlocks;
std::vector<TableRec*> gTables;

template <typename T>
T* Block() {
    gBlocks.emplace_back(new unsigned char[sizeof(T)]);
    std::memset(gBlocks.back().get(), 0, sizeof(T));
    return reinterpret_cast<T*>(gBlocks.back().get());
}
}  // namespace

BaseTableRec* FakeBase() {
    return Block<BaseTableRec>();
}

TableRec* FakeTable(BaseTableRec* const* bases, int count, int sourceCount) {
    auto* t = Block<TableRec>();
    t->baseCount = count;
    t->sourceCount = sourceCount;
    for (int i = 0; i < count && i < kMaxBaseTables; ++i) t->bases[i] = bases[i];
    // Registered as open tables are, so that notifications reach windows showing them.
    t->hidden = 1;
    TableRegistryAppend(t);
    gTables.push_back(t);
    return t;
}

TableRec* FakeQueryTable(BaseTableRec* const* bases, int count) {
    TableRec* t = FakeTable(bases, count);
    t->kind = kTableQuery;
    return t;
}

void FakeTablesFree() {
    // Tables leave the registry before gBlocks releases their memory; otherwise the registry would
    // be left holding dangling pointers.
    for (TableRec* t : gTables) TableRegistryRemove(t);
    gTables.clear();
    gBlocks.clear();
}
