#pragma once
// A map file on a temporary path with an in-memory row-to-address table in
// place of the .ID file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "geometry/mapobject.h"
#include "tables/mapfile.h"
#include "tables/maptree.h"
#include "tests/support/testsupport.h"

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
        h = 0;
    }
    ~TestMap() { Close(); }

    bool Insert(const MapObject* o, std::int32_t row) { return MapTreeInsert(&mf, o, row, Store, &ids) != 0; }
    bool Delete(std::int32_t row) {
        ObjectKind kind;
        if (!MapTreeDelete(&mf, row, Lookup, &ids, &kind)) return false;
        ids.erase(row);
        return true;
    }
    bool Fetch(std::int32_t row, MapObject* o) {
        std::int32_t pos = 0;
        return MapTreeFetchRow(&mf, row, 1, Lookup, &ids, nullptr, nullptr, o, &pos) != 0;
    }
};
