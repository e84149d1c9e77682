// Merging two regions along the edges they share, without the topology
// library: only identical integer vertices count as shared. The edges common
// to both objects drop out and the outline is traced over what is left,
// keeping to the ring in hand and changing to the other object's ring only
// where a common run ends. Rings with no common edge are kept as they are.
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "geometry/objderived.h"
#include "geometry/objstyle.h"
#include "geometry/objwalk.h"
#include "objects/objjob.h"
#include "res/msgids.h"

namespace {

using Ring = std::vector<IntPoint>;
using Key = std::pair<std::int64_t, std::int64_t>;

std::int64_t PointKey(const IntPoint& p) {
    return (static_cast<std::int64_t>(p.x) << 32) ^ static_cast<std::uint32_t>(p.y);
}

Key EdgeKey(const IntPoint& a, const IntPoint& b) {
    std::int64_t ka = PointKey(a), kb = PointKey(b);
    return ka < kb ? Key{ka, kb} : Key{kb, ka};
}

// Rings of a region (or of a shape made into one), without the closing
// duplicate and without repeated nodes.
bool RingsOf(const MapObject* o, std::vector<Ring>* out) {
    MemHandle converted = nullptr;
    const MapObject* r = o;
    if (o->kind != kObjRegion) {
        converted = ObjToPolylineOrRegion(o, 1);
        if (!converted) return false;
        r = static_cast<MapObject*>(converted);
    }
    for (int s = 0; s < ObjSectionCount(r); ++s) {
        const IntPoint* p = ObjSectionNodes(r, s);
        std::int32_t n = ObjSections(r)[s].nodeCount;
        Ring ring;
        for (std::int32_t i = 0; i < n; ++i)
            if (ring.empty() || ring.back().x != p[i].x || ring.back().y != p[i].y) ring.push_back(p[i]);
        while (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y)
            ring.pop_back();
        if (ring.size() >= 3) out->push_back(std::move(ring));
    }
    if (converted) FreeMapObject(&converted);
    return true;
}

struct Edge {
    int ring;  // index into the combined ring list
    std::size_t index;
    bool used;
};

}  // namespace

MemHandle ObjRegionMerge(const MapObject* a, const MapObject* b) {
    if (!a || !b) return nullptr;
    std::vector<Ring> rings;
    if (!RingsOf(a, &rings)) return nullptr;
    std::size_t firstOfB = rings.size();
    if (!RingsOf(b, &rings)) return nullptr;
    MemHandle out = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&out, &o, kObjRegion, 0)) return nullptr;
    ObjCopyStyle(o, a);
    auto append = [&](const Ring& r) {
        int idx = 0;
        return ObjAddSection(o, 0, &idx) &&
               ObjInsertNodes(o, idx, 0, r.data(), static_cast<std::int32_t>(r.size()));
    };
    // Edges of each object; those that both have are the common ones.
    std::set<Key> edgesA, common;
    bool boundsMeet = RectsOverlap(&a->bounds, &b->bounds) != 0;
    if (boundsMeet) {
        for (std::size_t r = 0; r < firstOfB; ++r)
            for (std::size_t i = 0; i < rings[r].size(); ++i)
                edgesA.insert(EdgeKey(rings[r][i], rings[r][(i + 1) % rings[r].size()]));
        for (std::size_t r = firstOfB; r < rings.size(); ++r)
            for (std::size_t i = 0; i < rings[r].size(); ++i) {
                Key k = EdgeKey(rings[r][i], rings[r][(i + 1) % rings[r].size()]);
                if (edgesA.count(k)) common.insert(k);
            }
    }
    // A ring that both objects hold alike is the same area twice: one copy stays
    // as it is and the other goes, where dropping the common edges would leave nothing.
    std::vector<bool> dropped(rings.size(), false);
    if (!common.empty()) {
        auto edgeSet = [&rings](std::size_t r) {
            std::set<Key> out;
            for (std::size_t i = 0; i < rings[r].size(); ++i)
                out.insert(EdgeKey(rings[r][i], rings[r][(i + 1) % rings[r].size()]));
            return out;
        };
        for (std::size_t rb = firstOfB; rb < rings.size(); ++rb) {
            const std::set<Key> sb = edgeSet(rb);
            for (std::size_t ra = 0; ra < firstOfB; ++ra) {
                if (rings[ra].size() != rings[rb].size() || edgeSet(ra) != sb) continue;
                dropped[rb] = true;
                for (const Key& k : sb) common.erase(k);
                break;
            }
        }
    }
    std::vector<std::vector<Edge>> edges(rings.size());
    std::map<std::int64_t, std::vector<std::pair<int, std::size_t>>>
        at;  // vertex -> edges leaving or entering
    std::vector<bool> touched(rings.size(), false);
    for (std::size_t r = 0; r < rings.size(); ++r) {
        for (std::size_t i = 0; i < rings[r].size(); ++i) {
            const IntPoint& p = rings[r][i];
            const IntPoint& q = rings[r][(i + 1) % rings[r].size()];
            bool isCommon = common.count(EdgeKey(p, q)) != 0;
            edges[r].push_back(Edge{static_cast<int>(r), i, isCommon});
            if (isCommon) touched[r] = true;
        }
    }
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (!touched[r]) continue;
        for (std::size_t i = 0; i < rings[r].size(); ++i) {
            if (edges[r][i].used) continue;
            at[PointKey(rings[r][i])].push_back({static_cast<int>(r), i});
            at[PointKey(rings[r][(i + 1) % rings[r].size()])].push_back({static_cast<int>(r), i});
        }
    }
    bool ok = true;
    int revisits = 0;
    for (std::size_t r = 0; r < rings.size() && ok; ++r) {
        if (dropped[r]) continue;
        if (!touched[r]) {
            ok = append(rings[r]);
            continue;
        }
        for (std::size_t i = 0; i < rings[r].size() && ok; ++i) {
            if (edges[r][i].used) continue;
            // Trace an outline from this edge.
            Ring outline;
            int ring = static_cast<int>(r);
            std::size_t e = i;
            bool forward = true;
            const IntPoint start = rings[r][i];
            outline.push_back(start);
            for (;;) {
                const Ring& cur = rings[ring];
                std::size_t n = cur.size();
                edges[ring][e].used = true;
                IntPoint next = forward ? cur[(e + 1) % n] : cur[e];
                if (next.x == start.x && next.y == start.y) break;
                outline.push_back(next);
                if (outline.size() > kMaxObjectData / sizeof(IntPoint)) {
                    ReportError(kSevError, kMsgRegionTooLarge);
                    ok = false;
                    break;
                }
                // Keep to the ring in hand while it goes on.
                std::size_t cont = forward ? (e + 1) % n : (e + n - 1) % n;
                if (!edges[ring][cont].used) {
                    e = cont;
                    continue;
                }
                // A common run begins here: change to an edge of the other object.
                bool found = false;
                for (const auto& cand : at[PointKey(next)]) {
                    if (edges[cand.first][cand.second].used) continue;
                    const Ring& rr = rings[cand.first];
                    const IntPoint& s0 = rr[cand.second];
                    ring = cand.first;
                    e = cand.second;
                    forward = s0.x == next.x && s0.y == next.y;
                    found = true;
                    break;
                }
                if (!found) {
                    if (++revisits > 3) {
                        ReportError(kSevError, kMsgMergeFailed);
                        ok = false;
                    }
                    break;
                }
            }
            if (ok && outline.size() >= 3) ok = append(outline);
        }
    }
    if (!ok) {
        FreeMapObject(&out);
        return nullptr;
    }
    ObjRecalc(o, 1);
    return out;
}
