/*
 * Gives map-file tests a scratch file and the callbacks that the tree calls need. TestMap opens or
 * creates the file, puts its handle into the map state, and hands its own ids table to the tree
 * calls, so an address recorded through Store during an insert is what a later delete or fetch
 * finds through Lookup. OwnedObj holds an object to insert or to fetch into. MapOwnerInit followed
 * by MapPartStoreAll works one level higher, through a map part and its owner record. Failures go
 * to gtest together with the queued error text.
 */
#pragma once
// A map file on a temporary path with an in-memory row-to-address table in
// place of the .ID file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "tables/mapfile.h"
#include "tables/mappart.h"
#include "tables/maptree.h"
#include "tables/tablerec.h"
#include "tests/support/testsupport.h"

// Frees the object when the scope ends. Copying is deleted because two holders of one handle would
// free it twice.
struct OwnedObj {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    explicit OwnedObj(ObjectKind kind = kObjNone) { NewMapObject(&h, &o, kind, 0); }
    ~OwnedObj() {
        if (h) FreeMapObject(&h);
    }
    OwnedObj(const OwnedObj&) = delete;
    OwnedObj& operator=(const OwnedObj&) = delete;
    MapObject* operator->() const { return o; }
};

inline std::string ErrorText() {
    char buf[1024] = {};
    ErrCollectText(1, buf, sizeof buf);
    return buf;
}

struct TestMap {
    FileHandle h = 0;
    MapFileState mf{};
    std::map<std::int32_t, std::int32_t> ids;
    std::string path;

    // An address of 0 means the row has no object, so the entry is erased instead of being stored
    // as 0; Lookup then answers 0 for that row.
    static int Store(std::int32_t row, std::int32_t address, void* data) {
        auto* ids = static_cast<std::map<std::int32_t, std::int32_t>*>(data);
        if (address)
            (*ids)[row] = address;
        else
            ids->erase(row);
        return 1;
    }
    static int Lookup(std::int32_t row, std::int32_t* address, void* data) {
        auto* ids = static_cast<std::map<std::int32_t, std::int32_t>*>(data);
        auto it = ids->find(row);
        if (it == ids->end()) return 0;
        *address = it->second;
        return 1;
    }

    bool Open(const std::string& name, int access) {
        path = OrvTestTempDir() + "/" + name;
        // An old file is removed first, so a create starts from nothing.
        if (access == kFileAccessCreate) std::remove(path.c_str());
        h = FileNewHandleAny(path.c_str(), kFileKindAnyName);
        if (h <= 0) {
            ADD_FAILURE() << "no handle for " << path;
            return false;
        }
        if (FileOpen(h, access, nullptr) < 0) {
            ADD_FAILURE() << "cannot open " << path << ": " << ErrorText();
            return false;
        }
        // The map state gets the handle only once the file is open; h itself is kept after a
        // failed open too, so that Close still releases it.
        mf.file = h;
        return true;
    }
    bool Create(const std::string& name) {
        if (!Open(name, kFileAccessCreate)) return false;
        if (!MapFileFormat(&mf)) {
            ADD_FAILURE() << "cannot lay out " << path << ": " << ErrorText();
            return false;
        }
        return true;
    }
    void Close() {
        if (h > 0) {
            FileClose(h);
            FileRelease(h);
        }
        // Clearing h lets a test close early: the destructor's second call then finds nothing to
        // do.
        h = 0;
    }
    ~TestMap() { Close(); }

    bool Insert(const MapObject* o, std::int32_t row) { return MapTreeInsert(&mf, o, row, Store, &ids) != 0; }
    bool Delete(std::int32_t row) {
        ObjectKind kind;
        if (!MapTreeDelete(&mf, row, Lookup, &ids, &kind)) return false;
        // The tree only looks addresses up here, so the row has to be dropped from ids by hand.
        // After a failed delete the entry stays.
        ids.erase(row);
        return true;
    }
    bool Fetch(std::int32_t row, MapObject* o) {
        std::int32_t pos = 0;
        return MapTreeFetchRow(&mf, row, 1, Lookup, &ids, nullptr, nullptr, o, &pos) != 0;
    }
};

// A table owner whose map part lives beside stem (a path without extension),
// any files left from an earlier run removed.
inline void MapOwnerInit(BaseTableRec* owner, const std::string& stem, std::int32_t rows) {
    // Both spellings of an extension are removed, since they name different files on a
    // case-sensitive file system.
    for (const char* ext : {".tab", ".MAP", ".ID", ".map", ".id"}) std::remove((stem + ext).c_str());
    owner->definition = FileNewHandleAny((stem + ".tab").c_str(), kFileKindAnyName);
    ASSERT_GT(owner->definition, 0);
    owner->file.rowCount = rows;
}

// Makes the owner's map part and stores objects[i] as row i + 1, then closes it.
inline void MapPartStoreAll(BaseTableRec* owner, const CoordSysRec* cs, const MapObject* const* objects,
                            int count) {
    MapPartRec part{};
    ErrClear();
    ASSERT_TRUE(MapPartInit(&part, kStorageMapFile, owner, -1, cs, 0, 1)) << ErrorText();
    ASSERT_TRUE(MapPartOpen(&part, kFileAccessUpdate)) << ErrorText();
    MapPartWriteContext ctx;
    MapPartWriteBegin(&ctx, &part);
    for (int row = 1; row <= count; ++row)
        ASSERT_TRUE(MapPartStoreObject(&ctx, &part, objects[row - 1], row, -1)) << ErrorText();
    MapPartWriteEnd(&ctx, &part);
    ASSERT_TRUE(MapPartClose(&part));
    MapPartTeardown(&part);
}

// FNV-1a over bytes, continuing from h: checksums of stored forms.
inline std::uint64_t Fnv(std::uint64_t h, const unsigned char* p, std::size_t n) {
    // The xor comes before the multiplication, which is what makes this the 1a variant; the
    // product wraps modulo 2^64.
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A rectangle at a random place within +-span, at most maxSize wide and high.
inline IntRect RandomRect(std::mt19937& rng, std::int32_t span, std::int32_t maxSize) {
    // Only the first corner stays within the span: with span 1000 and maxSize 50 the second corner
    // can reach 1050. A size of 0 gives an empty rectangle.
    std::uniform_int_distribution<std::int32_t> pos(-span, span), size(0, maxSize);
    std::int32_t x = pos(rng), y = pos(rng);
    return IntRect{x, y, x + size(rng), y + size(rng)};
}
