/*
 * Supplies the objects and checks that the geometry tests are built from. MakePoly creates an
 * object through the library's own section and node calls and hands the handle to the caller, who
 * normally wraps it in an ObjPtr to have it freed. SectionNodesOf and the comparison operators let
 * tests compare rings by value, and ExpectPolyInvariants checks the data block after an edit.
 */
#pragma once
// Builders and checks shared by the geometry tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/memory.h"
#include "geometry/mapobject.h"

using Ring = std::vector<IntPoint>;

// An owned object handle, freed at scope end.
struct ObjPtr {
    MemHandle h = nullptr;
    ObjPtr() = default;
    explicit ObjPtr(MemHandle handle) : h(handle) {}
    ~ObjPtr() { FreeMapObject(&h); }
    // The destructor frees the handle, so a copy would free it twice.
    ObjPtr(const ObjPtr&) = delete;
    ObjPtr& operator=(const ObjPtr&) = delete;
    MapObject* operator->() const { return static_cast<MapObject*>(h); }
    MapObject* get() const { return static_cast<MapObject*>(h); }
};

// A polyline or region with one section per ring (region rings given open).
inline MemHandle MakePoly(ObjectKind kind, const std::vector<Ring>& rings) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kind, 0)) return h;
    for (const Ring& r : rings) {
        int idx = 0;
        // EXPECT, not ASSERT: gtest's fatal checks need a function returning void.
        EXPECT_TRUE(ObjAddSection(o, static_cast<std::int32_t>(r.size()), &idx));
        EXPECT_TRUE(ObjInsertNodes(o, idx, 0, r.data(), static_cast<std::int32_t>(r.size())));
    }
    return h;
}

// Starts at the corner (x, y), so tests can tell squares apart by the x of their first node.
inline Ring Square(std::int32_t x, std::int32_t y, std::int32_t side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

inline std::vector<IntPoint> SectionNodesOf(const MapObject* o, int s) {
    const IntPoint* p = ObjSectionNodes(o, s);
    std::int32_t n = ObjSections(o)[s].nodeCount;
    // A copy, so it stays usable for comparison after the block changes.
    return std::vector<IntPoint>(p, p + n);
}

inline bool operator==(const IntPoint& a, const IntPoint& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const IntRect& a, const IntRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Layout invariants of a polyline or region data block.
inline void ExpectPolyInvariants(const MapObject* o) {
    ASSERT_TRUE(ObjIsPolyKind(o));
    std::int64_t nodes = 0;
    int n = o->u.poly.sectionCount;
    ASSERT_EQ(o->flags & kObjFlagSectionsLocked, 0u);
    const SectionRec* t = ObjSections(o);
    std::vector<std::pair<std::intptr_t, std::intptr_t>> spans;
    for (int s = 0; s < n; ++s) {
        nodes += t[s].nodeCount;
        // Byte ranges within the data block, at 8 bytes a node. Empty sections occupy nothing and
        // are left out.
        if (t[s].nodeCount > 0) spans.push_back({t[s].nodeOffset, t[s].nodeOffset + 8 * t[s].nodeCount});
        EXPECT_GE(t[s].nodeOffset, static_cast<std::intptr_t>(n) * kSectionRecSize);
        EXPECT_LE(t[s].nodeOffset + 8 * t[s].nodeCount, o->u.poly.dataSize);
        if (o->kind == kObjRegion && t[s].nodeCount > 0) {
            const IntPoint* p = ObjSectionNodes(o, s);
            EXPECT_TRUE(p[0] == p[t[s].nodeCount - 1]) << "ring " << s << " not closed";
        }
    }
    // The data size is exact, records plus nodes: a closed square has 5 nodes and adds 40 bytes to
    // its record. The handle itself may be larger, as growth can leave slack.
    EXPECT_EQ(o->u.poly.dataSize, kSectionRecSize * n + 8 * nodes);
    EXPECT_GE(static_cast<std::int64_t>(GetHandleSize(&const_cast<MapObject*>(o)->data)), o->u.poly.dataSize);
    std::sort(spans.begin(), spans.end());
    // Once sorted by start, comparing neighbours is enough to find any overlap.
    for (std::size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first) << "arrays overlap";
}
