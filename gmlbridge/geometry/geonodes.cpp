// The node block of Pline, Region and Multipoint: growth, sections and
// nodes added, deleted and set, the node views of every type, and the
// recomputation of bounds, section order, hole groups and centroids.
#include <climits>
#include <cmath>
#include <cstring>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/geometry/geoobjectimpl.h"
#include "gmlbridge/geometry/geoprims.h"

namespace {
// Byte positions in the block are 32-bit, so the node size is kept as a signed 32-bit value and
// offset sums stay in one type.
constexpr std::int32_t kNodeSize = static_cast<std::int32_t>(sizeof(IntPoint));
// An inverted rectangle: a union with it yields the other operand, so a running union can start
// here. If x1 is still greater than x2 at the end, nothing was joined.
constexpr IntRect kEmptyAccumulator{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};

bool SameNode(const IntPoint& a, const IntPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// The ring's area in internal units (absolute) or the section's length: a
// measure that only orders sections by size.
double PlainRingArea(const IntPoint* p, std::int32_t n) {
    // Cross products are summed over the stored pairs. The ring's closing node supplies the last
    // edge, so the loop doesn't wrap. The square (0,0) (2,0) (2,2) (0,2) (0,0) adds 0, 4, 4 and 0,
    // giving 8 and an area of 4. Working in double keeps the products of large coordinates from
    // overflowing 32 bits.
    double sum = 0.0;
    for (std::int32_t i = 1; i < n; ++i)
        sum += static_cast<double>(p[i - 1].x) * p[i].y - static_cast<double>(p[i].x) * p[i - 1].y;
    return std::fabs(sum) * 0.5;
}

double PlainLength(const IntPoint* p, std::int32_t n) {
    // The subtraction is done in double too, since the difference of two far apart coordinates may
    // not fit 32 bits. A section with fewer than two nodes measures 0.
    double sum = 0.0;
    for (std::int32_t i = 1; i < n; ++i)
        sum += std::hypot(static_cast<double>(p[i].x) - p[i - 1].x, static_cast<double>(p[i].y) - p[i - 1].y);
    return sum;
}
}  // namespace

// ---- Block layout ----

GeoSection* GeoObjectImpl::Sections() const {
    // The section records sit at the very start of the block, so the block pointer is also the
    // pointer to record 0. The result can be null for a node object that has no block yet.
    return IsNodeObject() ? reinterpret_cast<GeoSection*>(u_.nodes.block) : nullptr;
}

// Byte position of a section's first node from the start of the block. nodeOffset counts from the
// record itself, so the record's own position has to be added. The section index isn't checked
// here.
std::int32_t GeoObjectImpl::NodePos(std::int32_t i) const {
    return i * kGeoSectionSize + Sections()[i].nodeOffset;
}

bool GeoObjectImpl::ValidSection(std::int16_t section) const {
    return IsNodeObject() && u_.nodes.block && section >= 0 && section < u_.nodes.sectionCount;
}

// Distinct nodes a section needs to be kept by DeleteNodes: 3 for a region ring, not counting its
// closing node, 2 for a polyline section and 1 otherwise.
std::int32_t GeoObjectImpl::MinimumNodes() const {
    return type_ == kGeoRegion ? 3 : (type_ == kGeoPline ? 2 : 1);
}

void GeoObjectImpl::Rebase(const void*) {
    // Each record reaches its nodes by an offset from itself, so a block
    // moved or copied whole stays valid; the offsets are laid out afresh
    // from the node counts, back to back in section order.
    GeoSection* s = Sections();
    if (!s) return;
    // The first node comes right behind the last record. From there the position advances by each
    // section's nodes, and the distance back to the record is what gets stored.
    std::int32_t pos = u_.nodes.sectionCount * kGeoSectionSize;
    for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
        s[i].nodeOffset = pos - i * kGeoSectionSize;
        pos += s[i].nodeCount * kNodeSize;
    }
}

// Makes room for this many further nodes and sections on top of what the block uses now, without
// changing blockSize or any count. The block may move, so pointers into it taken before the call
// have to be fetched again.
bool GeoObjectImpl::EnsureCapacity(std::int32_t nodes, std::int32_t sections) {
    if (!IsNodeObject() || nodes < 0 || sections < 0) return false;
    // Each new region ring may need one more node than the caller counts, for its closing node.
    if (type_ == kGeoRegion) nodes += sections;
    // The sum is formed in 64 bits so that it can be compared with the limit before it is
    // narrowed. The limit leaves 80 bytes free because that much slack is added to the request
    // below.
    const std::int64_t required = static_cast<std::int64_t>(u_.nodes.blockSize) +
                                  static_cast<std::int64_t>(kGeoSectionSize) * sections +
                                  static_cast<std::int64_t>(kNodeSize) * nodes;
    if (required > INT32_MAX - 80) {
        ReportGrowthFailure();
        return false;
    }
    if (u_.nodes.block && UtilBlockSize(u_.nodes.block) >= static_cast<std::size_t>(required)) return true;
    void* p = u_.nodes.block;
    const void* old = p;
    // The first try asks for 80 spare bytes so that small additions that follow find room; if that
    // fails, the exact size is tried before giving up.
    if (!UtilRealloc(static_cast<std::size_t>(required + 80), &p, true) &&
        !UtilRealloc(static_cast<std::size_t>(required), &p, true)) {
        ReportGrowthFailure();
        return false;
    }
    u_.nodes.block = static_cast<char*>(p);
    if (p != old) Rebase(old);
    return true;
}

// Appends empty sections behind the present ones and reserves room for nodeRoom nodes in total.
// The new records form one group: the first is the outer ring and counts the others as its holes,
// so a count of 3 gives hole counts 2, 0 and 0.
bool GeoObjectImpl::AddSections(std::int16_t count, std::int32_t nodeRoom, std::int16_t* firstIndex) {
    if (!IsNodeObject() || count < 1) return false;
    if (u_.nodes.sectionCount + count > kGeoMaxSections) return false;
    if (!EnsureCapacity(nodeRoom, count)) return false;
    char* b = u_.nodes.block;
    GeoSection* s = Sections();
    const std::int32_t n = u_.nodes.sectionCount;
    const std::int32_t grow = kGeoSectionSize * count;
    // The nodes move up to make room for the new records between the old records and the first
    // node. This has to come before the new records are written, since they land where nodes were.
    std::memmove(b + kGeoSectionSize * n + grow, b + kGeoSectionSize * n,
                 static_cast<std::size_t>(u_.nodes.blockSize - kGeoSectionSize * n));
    // The old records stay where they are while their nodes moved up, so each distance grows by
    // the full size of the added records.
    for (std::int32_t i = 0; i < n; ++i) s[i].nodeOffset += grow;
    const std::int32_t end = u_.nodes.blockSize + grow;
    for (std::int32_t j = 0; j < count; ++j) {
        GeoSection& r = s[n + j];
        r.nodeCount = 0;
        r.holeCount = j == 0 ? count - 1 : 0;
        r.bounds = kEmptyAccumulator;
        // Empty sections own no bytes, so each new one points at the end of the used block,
        // measured from its own record. Nodes inserted later in order then fall into place.
        r.nodeOffset = end - (n + j) * kGeoSectionSize;
    }
    u_.nodes.sectionCount = static_cast<std::int16_t>(n + count);
    u_.nodes.blockSize = end;
    if (firstIndex) *firstIndex = static_cast<std::int16_t>(n);
    return true;
}

bool GeoObjectImpl::AddSectionsAtEnd(std::int32_t nodeRoom, std::int16_t* index) {
    return AddSections(1, nodeRoom, index);
}

// Inserts nodes in front of a stored index. A section equal to the present section count means a
// new one, which is appended first; this is how AppendSection works. With null points the new
// nodes are zeroed. A count of 0 succeeds without adding a section.
bool GeoObjectImpl::InsertNodes(std::int16_t section, std::int32_t index, const IntPoint* points,
                                std::int32_t count, bool recompute) {
    if (!HasNodeBlock() || count < 0) return false;
    if (count == 0) return true;
    bool added = false;
    if (section == u_.nodes.sectionCount) {
        if (!AddSectionsAtEnd(count, nullptr)) return false;
        added = true;
    }
    if (!InsertNodesRaw(section, index, points, count)) {
        // The section appended above is taken back, so a failed insertion leaves no empty section
        // behind.
        if (added) DeleteSection(section, false);
        return false;
    }
    if (recompute) Recompute(true, false);
    return true;
}

// Does the insertion without refreshing bounds, order or centroid; callers that need these run
// Recompute afterwards. An object without a block first gets one empty section, so section 0 can
// be filled at once.
bool GeoObjectImpl::InsertNodesRaw(std::int16_t section, std::int32_t index, const IntPoint* points,
                                   std::int32_t count) {
    if (!IsNodeObject() || count < 0) return false;
    if (!u_.nodes.block && !AddSectionsAtEnd(count, nullptr)) return false;
    if (!ValidSection(section)) return false;
    const std::int32_t n = Sections()[section].nodeCount;
    if (index < 0 || index > n) return false;
    if (count == 0) return true;
    const bool region = type_ == kGeoRegion;
    // A region ring keeps its closing node last: an empty ring gets one, and
    // nodes appended at its end go in front of it.
    const std::int32_t extra = region && n == 0 ? 1 : 0;
    // For an empty ring, inserting A B C stores A B C A, so nodeCount becomes 4. Appending D at
    // index 4 is turned into position 3 and gives A B C D A, with the closing node still last.
    const std::int32_t at = region && n > 0 && index == n ? n - 1 : index;
    const std::int32_t add = count + extra;
    // Keeps the section's size in bytes within 32 bits, because the positions below are computed
    // as 32-bit products.
    if (static_cast<std::int64_t>(n) + add > INT32_MAX / kNodeSize) return false;
    if (!EnsureCapacity(add, 0)) return false;
    // Block and records are fetched only after EnsureCapacity, which may have moved them.
    char* b = u_.nodes.block;
    GeoSection* s = Sections();
    const std::int32_t pos = NodePos(section) + at * kNodeSize;
    std::memmove(b + pos + add * kNodeSize, b + pos, static_cast<std::size_t>(u_.nodes.blockSize - pos));
    // Only sections behind this one have their nodes shifted. The records themselves and the start
    // of this section's nodes stay put.
    for (std::int32_t j = section + 1; j < u_.nodes.sectionCount; ++j) s[j].nodeOffset += add * kNodeSize;
    auto* dst = reinterpret_cast<IntPoint*>(b + pos);
    if (points)
        std::memcpy(dst, points, static_cast<std::size_t>(count) * kNodeSize);
    else
        std::memset(static_cast<void*>(dst), 0, static_cast<std::size_t>(count) * kNodeSize);
    if (extra) dst[count] = dst[0];
    s[section].nodeCount += add;
    u_.nodes.blockSize += add * kNodeSize;
    // With new nodes at the front, the first node is a different one, and the closing node at the
    // end must be made equal to it again.
    if (region && n > 0 && index == 0) {
        IntPoint* nodes = GeoSectionNodes(&s[section]);
        nodes[s[section].nodeCount - 1] = nodes[0];
    }
    return true;
}

// Checks a run against the stored node count. In a region the run may pass the end of the ring,
// since DeleteNodes carries it on at the front, so only its length is limited. For the other types
// it must end within the section.
bool GeoObjectImpl::IsValidRange(std::int32_t index, std::int32_t count, std::int32_t nodeCount) const {
    if (index < 0 || index > nodeCount - 1 || count < 0) return false;
    if (type_ == kGeoRegion) return count <= nodeCount;
    return static_cast<std::int64_t>(index) + count <= nodeCount;
}

// Removes count stored nodes of a section at a stored position.
bool GeoObjectImpl::DeleteNodesAt(std::int16_t section, std::int32_t at, std::int32_t count, bool) {
    // The caller has checked section and range. An empty run is accepted here so that DeleteNodes
    // can pass the parts of a split run without testing them.
    if (count <= 0) return true;
    char* b = u_.nodes.block;
    GeoSection* s = Sections();
    const std::int32_t pos = NodePos(section) + at * kNodeSize;
    const std::int32_t bytes = count * kNodeSize;
    std::memmove(b + pos, b + pos + bytes, static_cast<std::size_t>(u_.nodes.blockSize - pos - bytes));
    // The gap is closed by pulling down everything behind it, so later sections lie closer to
    // their records. The block keeps its allocated size; only blockSize shrinks.
    for (std::int32_t j = section + 1; j < u_.nodes.sectionCount; ++j) s[j].nodeOffset -= bytes;
    s[section].nodeCount -= count;
    u_.nodes.blockSize -= bytes;
    return true;
}

// Deletes a run of nodes given by stored index. For a region it also keeps the ring closed and
// lets the run wrap around the end.
bool GeoObjectImpl::DeleteNodes(std::int16_t section, std::int32_t index, std::int32_t count,
                                bool recompute) {
    if (!ValidSection(section)) return false;
    GeoSection* s = Sections();
    const std::int32_t n = s[section].nodeCount;
    if (!IsValidRange(index, count, n)) return false;
    const bool region = type_ == kGeoRegion;
    // With recompute set, a section that would fall below its minimum goes as a whole. A triangle
    // stored as 4 nodes that loses 1 would keep 4 - 1 - 1 = 2 distinct nodes, fewer than 3.
    // Without recompute the short section stays, so that a caller can delete in several steps.
    if (recompute && n - count - (region ? 1 : 0) < MinimumNodes()) return DeleteSection(section, recompute);
    if (!region) {
        DeleteNodesAt(section, index, count, false);
    } else {
        const std::int32_t distinct = n - 1;
        if (count >= distinct) {
            // Every distinct node goes: nothing of the ring is left.
            DeleteNodesAt(section, 0, n, false);
        } else {
            // A run past the closing node goes on at the front of the ring.
            const std::int32_t here = index < distinct ? std::min(count, distinct - index) : 0;
            const std::int32_t rest = count - here;
            // The part at the index goes first. Removing nodes at the front before it would shift
            // the index.
            DeleteNodesAt(section, index, here, false);
            DeleteNodesAt(section, 0, rest, false);
            s = Sections();
            // The first node has changed only if the run began at it or wrapped round to it; in
            // other cases the closing node still matches.
            if (index == 0 || rest > 0) {
                IntPoint* nodes = GeoSectionNodes(&s[section]);
                nodes[s[section].nodeCount - 1] = nodes[0];
            }
        }
    }
    if (recompute) Recompute(true, false);
    return true;
}

// Takes out a section's nodes and its record and closes both gaps. If the section is an outer
// ring, its holes stay in the block as sections; a recomputation without kept groups assigns them
// again.
bool GeoObjectImpl::DeleteSection(std::int16_t section, bool recompute) {
    if (!ValidSection(section)) return false;
    GeoSection* s = Sections();
    const std::int32_t n = u_.nodes.sectionCount;
    // A group that held the section as a hole has one hole less.
    for (std::int32_t g = 0; g < n; g += 1 + (s[g].holeCount > 0 ? s[g].holeCount : 0)) {
        if (section > g && section <= g + s[g].holeCount) {
            --s[g].holeCount;
            break;
        }
        if (g >= section) break;
    }
    char* b = u_.nodes.block;
    const std::int32_t nodePos = NodePos(section);
    const std::int32_t bytes = s[section].nodeCount * kNodeSize;
    // The nodes go before the record: their position is computed from the record, and the later
    // move shifts the record area.
    std::memmove(b + nodePos, b + nodePos + bytes,
                 static_cast<std::size_t>(u_.nodes.blockSize - nodePos - bytes));
    u_.nodes.blockSize -= bytes;
    for (std::int32_t j = section + 1; j < n; ++j) s[j].nodeOffset -= bytes;
    const std::int32_t recordEnd = kGeoSectionSize * (section + 1);
    std::memmove(b + kGeoSectionSize * section, b + recordEnd,
                 static_cast<std::size_t>(u_.nodes.blockSize - recordEnd));
    u_.nodes.blockSize -= kGeoSectionSize;
    // Removing the record brings every node one record closer to the start. Records in front of it
    // stay, so their distance shrinks. Records behind it move down together with their nodes, so
    // theirs needs no change.
    for (std::int32_t j = 0; j < section; ++j) s[j].nodeOffset -= kGeoSectionSize;
    u_.nodes.sectionCount = static_cast<std::int16_t>(n - 1);
    if (recompute) Recompute(true, false);
    return true;
}

void GeoObjectImpl::SetRawSectionCount(std::int32_t count) {
    // Fewer sections: the last ones go with their nodes, so the block stays whole.
    if (!IsNodeObject() || count < 0) return;
    // Working from the end means the remaining sections keep their indexes. Nothing is recomputed
    // here, so bounds and centroid are left to the caller.
    while (u_.nodes.sectionCount > count)
        DeleteSection(static_cast<std::int16_t>(u_.nodes.sectionCount - 1), false);
}

std::int16_t GeoObjectImpl::GetRawSectionCount() const {
    return IsNodeObject() ? u_.nodes.sectionCount : 0;
}

// Turns the object into a node object of the given type with sections of the given sizes. The
// counts are stored counts, so those of region rings must include the closing node. Node values,
// grouping and bounds are left for the caller: hole counts and section bounds start at 0.
bool GeoObjectImpl::PrepareSections(GeoObjectType type, std::int16_t count, const std::int32_t* nodeCounts) {
    if (type != kGeoPline && type != kGeoRegion && type != kGeoMultipoint) return false;
    if (count < 0 || (count > 0 && !nodeCounts)) return false;
    const bool wasNode = HasNodeBlock();
    std::int64_t size = static_cast<std::int64_t>(kGeoSectionSize) * count;
    for (std::int32_t i = 0; i < count; ++i) {
        if (nodeCounts[i] < 0) return false;
        size += static_cast<std::int64_t>(kNodeSize) * nodeCounts[i];
        // Checked at each step, so the 64-bit sum is stopped as soon as it passes the limit. This
        // and the test for negative counts run before anything is released, so rejected counts
        // leave the object as it was.
        if (size > INT32_MAX - 80) {
            GeoObjectType was = type_;
            // type_ holds the requested type only while the failure is reported, then gets its
            // former value back.
            type_ = type;
            ReportGrowthFailure();
            type_ = was;
            return false;
        }
    }
    // A payload of another kind is released before the node fields are used, because the payloads
    // share the union u_.
    if (!wasNode) {
        FreeData(true);
        type_ = type;
    }
    void* p = u_.nodes.block;
    // A node object whose block is already large enough keeps it. Otherwise the block is
    // reallocated, with at least 1 byte so that an object with no sections still has a block.
    if (!(wasNode && p && UtilBlockSize(p) >= static_cast<std::size_t>(size))) {
        if (!UtilRealloc(static_cast<std::size_t>(size ? size : 1), &p, true)) {
            GeoObjectType was = type_;
            type_ = type;
            ReportGrowthFailure();
            type_ = was;
            return false;
        }
    }
    type_ = type;
    u_.nodes.block = static_cast<char*>(p);
    u_.nodes.sectionCount = count;
    u_.nodes.blockSize = static_cast<std::int32_t>(size);
    GeoSection* s = Sections();
    for (std::int32_t i = 0; i < count; ++i) {
        s[i].nodeCount = nodeCounts[i];
        s[i].holeCount = 0;
        s[i].bounds = IntRect{0, 0, 0, 0};
    }
    // The offsets depend on all node counts, so they can be laid out only once every record has
    // its count.
    Rebase(nullptr);
    return true;
}

// Hands out newly allocated arrays that the caller has to free. The counts are stored counts, so a
// region's closing nodes are included, unlike in GetNodeCount. A null counts or outerFlags means
// that array isn't wanted.
bool GeoObjectImpl::GetSectionNodeCounts(GeoObjectType* type, std::int16_t* count, std::int32_t** counts,
                                         std::uint8_t** outerFlags) const {
    if (!IsNodeObject() || IsEmpty() || !u_.nodes.block) return false;
    const std::int32_t n = u_.nodes.sectionCount;
    void* c = nullptr;
    if (!UtilAlloc(static_cast<std::size_t>(n) * sizeof(std::int32_t), &c, true, true)) return false;
    void* f = nullptr;
    if (outerFlags && !UtilAlloc(static_cast<std::size_t>(n), &f, true, true)) {
        UtilFree(&c);
        return false;
    }
    const GeoSection* s = Sections();
    for (std::int32_t i = 0; i < n; ++i) static_cast<std::int32_t*>(c)[i] = s[i].nodeCount;
    if (f) {
        // Goes from group to group, so only outer rings are marked. Hole counts 2, 0, 0, 0 mark
        // sections 0 and 3.
        for (std::int32_t g = 0; g < n;) {
            static_cast<std::uint8_t*>(f)[g] = 1;
            g += 1 + (s[g].holeCount > 0 ? s[g].holeCount : 0);
        }
        *outerFlags = static_cast<std::uint8_t*>(f);
    }
    if (type) *type = type_;
    if (count) *count = static_cast<std::int16_t>(n);
    if (counts)
        *counts = static_cast<std::int32_t*>(c);
    else
        UtilFree(&c);
    return true;
}

// True if each section's nodes begin exactly where those of the section before end. The insertions
// and deletions here rely on that order, since they shift everything behind a position as one
// piece.
bool GeoObjectImpl::IsBlockConsistent() const {
    if (!IsNodeObject() || u_.nodes.sectionCount < 2) return true;
    for (std::int32_t i = 1; i < u_.nodes.sectionCount; ++i)
        if (NodePos(i) != NodePos(i - 1) + Sections()[i - 1].nodeCount * kNodeSize) return false;
    return true;
}

// ---- Setting and reading nodes ----

bool GeoObjectImpl::SetNodesRaw(std::int16_t section, std::int32_t index, const IntPoint* points,
                                std::int32_t count, bool recompute) {
    if (!ValidSection(section) || !points || count < 0) return false;
    GeoSection* s = &Sections()[section];
    if (index < 0 || index >= s->nodeCount || static_cast<std::int64_t>(index) + count > s->nodeCount)
        return false;
    IntPoint* nodes = GeoSectionNodes(s);
    std::memcpy(nodes + index, points, static_cast<std::size_t>(count) * kNodeSize);
    if (type_ == kGeoRegion) {
        // First and closing node must stay equal. If the run starts at 0, the first node decides.
        // If it only reaches the end, the closing node decides: in a ring of 5 stored nodes,
        // writing 2 nodes at index 3 sets stored nodes 3 and 4, and node 4 is copied to node 0.
        if (index == 0 && count > 0)
            nodes[s->nodeCount - 1] = nodes[0];
        else if (index + count == s->nodeCount)
            nodes[0] = nodes[s->nodeCount - 1];
    }
    if (recompute) Recompute(true, false);
    return true;
}

// Sets nodes by type. A line takes either end alone or both at once. A multipoint writes to
// section 0 whatever section is given, and types without settable nodes return false.
bool GeoObjectImpl::SetNode(std::int16_t section, std::int32_t index, const IntPoint* points,
                            std::int32_t count, bool recompute) {
    if (!points) return false;
    bool ok = false;
    switch (type_) {
        case kGeoPoint:
            if (section != 0 || index != 0) return false;
            u_.point = points[0];
            ok = true;
            break;
        case kGeoLine:
            if (section != 0) return false;
            if (count == 1 && index == 0)
                u_.line.start = points[0];
            else if (count == 1 && index == 1)
                u_.line.end = points[0];
            else if (count == 2 && index == 0)
                u_.line.start = points[0], u_.line.end = points[1];
            else
                return false;
            ok = true;
            break;
        case kGeoPline:
        case kGeoRegion:
            return SetNodesRaw(section, index, points, count, recompute);
        case kGeoMultipoint:
            return SetNodesRaw(0, index, points, count, recompute);
        default:
            return false;
    }
    if (ok && recompute) Recompute(true, false);
    return ok;
}

// Copies a run of nodes to the caller's array, which must hold count entries. Only a region may
// run past its end.
bool GeoObjectImpl::GetNodes(std::int16_t section, std::int32_t index, IntPoint* out,
                             std::int32_t count) const {
    if (!ValidSection(section) || !out || count < 0) return false;
    const GeoSection* s = &Sections()[section];
    const IntPoint* nodes = GeoSectionNodes(s);
    const std::int32_t n = s->nodeCount;
    if (index < 0 || index >= n) return false;
    if (type_ != kGeoRegion) {
        if (static_cast<std::int64_t>(index) + count > n) return false;
        std::memcpy(out, nodes + index, static_cast<std::size_t>(count) * kNodeSize);
        return true;
    }
    // A run past the end of a ring goes on from its second node (the first
    // is the closing node's twin).
    if (n < 2 && count > 1) return false;
    std::int32_t at = index;
    for (std::int32_t i = 0; i < count; ++i) {
        out[i] = nodes[at];
        // Going on from index 1 keeps the first node from being given twice in a row. For A B C D
        // A with index 3 and count 4 the result is D A B C.
        if (++at >= n) at = 1;
    }
    return true;
}

std::int16_t GeoObjectImpl::GetSectionCount() const {
    return IsNodeObject() ? u_.nodes.sectionCount : 1;
}

// Nodes as a caller sees them: the closing node of a region ring isn't counted, so a triangle
// stored as 4 nodes reports 3. Arcs count their two end points and rectangles their four corners.
// A section that doesn't exist has 0.
std::int32_t GeoObjectImpl::GetNodeCount(std::int16_t section) const {
    switch (type_) {
        case kGeoPoint:
            return section == 0 ? 1 : 0;
        case kGeoLine:
        case kGeoArc:
            return section == 0 ? 2 : 0;
        case kGeoRect:
            return section == 0 ? 4 : 0;
        case kGeoPline:
        case kGeoMultipoint:
            return ValidSection(section) ? Sections()[section].nodeCount : 0;
        case kGeoRegion:
            if (!ValidSection(section)) return 0;
            return Sections()[section].nodeCount > 0 ? Sections()[section].nodeCount - 1 : 0;
        default:
            return 0;
    }
}

std::int32_t GeoObjectImpl::GetTotalNodeCount() const {
    switch (type_) {
        case kGeoPoint:
            return 1;
        case kGeoLine:
        case kGeoArc:
            return 2;
        case kGeoRect:
            return 4;
        case kGeoPline:
        case kGeoRegion: {
            std::int32_t sum = 0;
            for (std::int16_t i = 0; i < u_.nodes.sectionCount; ++i) sum += GetNodeCount(i);
            return sum;
        }
        case kGeoMultipoint:
            return GetNodeCount(0);
        default:
            return 0;
    }
}

// All nodes less one per section, which is the number of segments when the sections are open:
// sections of 3 and 4 nodes give 7 - 2 = 5.
std::int32_t GeoObjectImpl::GetOpenNodeCount() const {
    std::int32_t sum = 0;
    const std::int16_t n = GetSectionCount();
    for (std::int16_t i = 0; i < n; ++i) sum += GetNodeCount(i);
    return sum - n;
}

bool GeoObjectImpl::HasNodeData() const {
    return IsNodeObject() && u_.nodes.blockSize != 0;
}

// Brings an index into the range of GetNodeCount. In closed shapes it goes round: with 4 nodes, -1
// becomes 3 and 5 becomes 1. The second modulo is needed because C++ gives a negative remainder
// for a negative index. Open shapes stop at their first or last node.
std::int32_t GeoObjectImpl::WrapNodeIndex(std::int16_t section, std::int32_t index) const {
    const std::int32_t n = GetNodeCount(section);
    if (n <= 0) return 0;
    if (IsClosedShape()) return ((index % n) + n) % n;
    return index < 0 ? 0 : (index >= n ? n - 1 : index);
}

// Reads one node of any type that has nodes, with the index wrapped or clamped by WrapNodeIndex.
// If the section doesn't exist or has no nodes, out is left untouched, so callers here set it
// beforehand.
void GeoObjectImpl::GetNodeAt(IntPoint* out, std::int16_t section, std::int32_t index) const {
    if (!out || section < 0 || section >= GetSectionCount() || GetNodeCount(section) == 0) return;
    const std::int32_t i = WrapNodeIndex(section, index);
    switch (type_) {
        case kGeoPoint:
            *out = u_.point;
            break;
        case kGeoLine:
            *out = i == 0 ? u_.line.start : u_.line.end;
            break;
        case kGeoArc: {
            IntPoint ends[2];
            // An arc is stored as a frame and two angles, so its end points have to be computed
            // before one can be returned.
            UtilArcGeometry(&u_.arc.frame, u_.arc.start, u_.arc.end, &ends[0], &ends[1]);
            *out = ends[i == 0 ? 0 : 1];
            break;
        }
        case kGeoRect: {
            IntPoint corners[5];
            GetFrameCorners(corners);
            *out = corners[i];
            break;
        }
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            *out = GeoSectionNodes(&Sections()[section])[i];
            break;
        default:
            break;
    }
}

// Counterpart of GetNodeAt with the same index rules. Bounds, section order and centroid aren't
// refreshed, apart from a rectangle, whose bounds are its shape; the caller runs Recompute when
// done.
void GeoObjectImpl::SetNodeAt(const IntPoint* point, std::int16_t section, std::int32_t index) {
    if (!point || section < 0 || section >= GetSectionCount() || GetNodeCount(section) == 0) return;
    const std::int32_t i = WrapNodeIndex(section, index);
    switch (type_) {
        case kGeoPoint:
            u_.point = *point;
            break;
        case kGeoLine:
            (i == 0 ? u_.line.start : u_.line.end) = *point;
            break;
        case kGeoArc: {
            IntPoint ends[2];
            UtilArcGeometry(&u_.arc.frame, u_.arc.start, u_.arc.end, &ends[0], &ends[1]);
            // One end is replaced, then both angles are derived again from the two points.
            ends[i == 0 ? 0 : 1] = *point;
            UtilArcAngles(&u_.arc.frame, &ends[0], &ends[1], &u_.arc.start, &u_.arc.end, 0);
            break;
        }
        case kGeoRect: {
            // The corner moves; the opposite corner stays.
            IntPoint corners[5];
            GetFrameCorners(corners);
            // Corners are numbered around the rectangle, so the opposite one is two further on:
            // moving corner 3 keeps corner (3 + 2) % 4 = 1. FromTwoPoints builds the new bounds
            // from that pair.
            const IntPoint& opposite = corners[(i + 2) % 4];
            UtilIRect::FromTwoPoints(&bounds_, point, &opposite);
            break;
        }
        case kGeoPline:
        case kGeoMultipoint:
            GeoSectionNodes(&Sections()[section])[i] = *point;
            break;
        case kGeoRegion: {
            GeoSection* s = &Sections()[section];
            IntPoint* nodes = GeoSectionNodes(s);
            nodes[i] = *point;
            // The wrapped index doesn't reach the closing node, so a change to node 0 has to be
            // copied there to keep the ring closed.
            if (i == 0) nodes[s->nodeCount - 1] = *point;
            break;
        }
        default:
            break;
    }
}

// Searches section by section for a node with exactly these coordinates and reports the first
// match. A region's closing node isn't visited, so its point is found as index 0. Either output
// may be null.
bool GeoObjectImpl::FindNode(const IntPoint* point, std::int16_t* section, std::int32_t* index) const {
    if (!point) return false;
    const std::int16_t sections = GetSectionCount();
    for (std::int16_t s = 0; s < sections; ++s) {
        const std::int32_t n = GetNodeCount(s);
        for (std::int32_t i = 0; i < n; ++i) {
            IntPoint p{};
            GetNodeAt(&p, s, i);
            if (SameNode(p, *point)) {
                if (section) *section = s;
                if (index) *index = i;
                return true;
            }
        }
    }
    return false;
}

bool GeoObjectImpl::DeleteListedNodes(std::int16_t section, const GeoIndexList* list, bool recompute) {
    if (!list) return false;
    const std::int32_t n = list->GetCount();
    if (n <= 0) return true;
    GeoIndexIterator* it = list->GetIterator();
    if (!it) return false;
    bool ok = true;
    // Taken from the end of the list so that deleting a node doesn't shift the indexes still to
    // come; this needs a list in ascending order. For 2 and 5, node 5 goes first and index 2 is
    // still right.
    for (std::int32_t k = n - 1; k >= 0 && ok; --k) {
        std::int32_t index = 0;
        // Only the last deletion recomputes, since sorting in between could give the section
        // another index. If a step fails, the nodes deleted so far stay deleted and nothing is
        // recomputed.
        ok = it->MoveTo(k, &index) && DeleteNodes(section, index, 1, k == 0 ? recompute : false);
    }
    it->Release();
    return ok;
}

// Shifts the listed nodes by dx and dy. Moving changes no indexes, so the list order doesn't
// matter, but an index listed twice is moved twice.
bool GeoObjectImpl::MoveListedNodes(std::int16_t section, const GeoIndexList* list, std::int32_t dx,
                                    std::int32_t dy, bool recompute) {
    if (!list) return false;
    const std::int32_t n = list->GetCount();
    GeoIndexIterator* it = n > 0 ? list->GetIterator() : nullptr;
    if (n > 0 && !it) return false;
    bool ok = true;
    for (std::int32_t k = n - 1; k >= 0 && ok; --k) {
        std::int32_t index = 0;
        ok = it->MoveTo(k, &index);
        if (!ok) break;
        IntPoint p{};
        GetNodeAt(&p, section, index);
        // The sum is held within the coordinate limit on both sides, so a large shift stops at the
        // edge instead of overflowing.
        p.x = UtilClampedAdd(p.x, dx, -kGeoCoordLimit, kGeoCoordLimit);
        p.y = UtilClampedAdd(p.y, dy, -kGeoCoordLimit, kGeoCoordLimit);
        SetNodeAt(&p, section, index);
    }
    if (it) it->Release();
    // Runs after an early stop as well, so the bounds match the nodes that were already moved.
    if (recompute) Recompute(true, false);
    return ok;
}

// Removes nodes equal to the one kept just before them; equal nodes further apart stay. Bounds and
// centroid aren't refreshed.
bool GeoObjectImpl::RemoveRepeatedNodes() {
    if (!IsNodeObject()) return false;
    for (std::int16_t sec = 0; sec < u_.nodes.sectionCount; ++sec) {
        GeoSection* s = &Sections()[sec];
        const std::int32_t n = s->nodeCount;
        if (n < 2) continue;
        IntPoint* nodes = GeoSectionNodes(s);
        // The kept nodes are packed to the front of the section in place. A A B B C leaves A B C
        // with kept at 3, and the 2 nodes left over behind them are then cut off.
        std::int32_t kept = 1;
        for (std::int32_t i = 1; i < n; ++i)
            if (!SameNode(nodes[i], nodes[kept - 1])) nodes[kept++] = nodes[i];
        if (type_ == kGeoRegion && kept > 1 && !SameNode(nodes[kept - 1], nodes[0])) nodes[kept++] = nodes[0];
        DeleteNodesAt(sec, kept, n - kept, false);
    }
    return true;
}

bool GeoObjectImpl::DropEmptySections() {
    if (!IsNodeObject()) return false;
    bool dropped = false;
    // Backwards, because deleting a section lowers the indexes of those behind it, which have been
    // visited already.
    for (std::int32_t i = u_.nodes.sectionCount - 1; i >= 0; --i)
        if (Sections()[i].nodeCount == 0) {
            DeleteSection(static_cast<std::int16_t>(i), false);
            dropped = true;
        }
    return dropped;
}

bool GeoObjectImpl::AppendSection(std::int32_t count, const IntPoint* points) {
    return InsertNodes(GetRawSectionCount(), 0, points, count, false);
}

// ---- Section addressing ----

GeoSection* GeoObjectImpl::GetFirstSection() const {
    return IsNodeObject() && u_.nodes.sectionCount > 0 ? Sections() : nullptr;
}

GeoSection* GeoObjectImpl::GetSection(std::int16_t index) const {
    return ValidSection(index) ? Sections() + index : nullptr;
}

// Goes by way of the index, so a pointer from elsewhere, or one to the last section, gives null.
GeoSection* GeoObjectImpl::GetNextSection(const GeoSection* section) const {
    const std::int16_t i = SectionIndexOf(section);
    return i >= 0 ? GetSection(static_cast<std::int16_t>(i + 1)) : nullptr;
}

GeoSection* GeoObjectImpl::GetLastSection() const {
    return IsNodeObject() && u_.nodes.sectionCount > 0 ? Sections() + (u_.nodes.sectionCount - 1) : nullptr;
}

// Finds the index from the pointer's place among the records, or -1 if it lies outside them. Calls
// that add, delete or reorder sections can make such pointers stale.
std::int16_t GeoObjectImpl::SectionIndexOf(const GeoSection* section) const {
    const GeoSection* first = Sections();
    if (!first || !section || section < first || section >= first + u_.nodes.sectionCount) return -1;
    return static_cast<std::int16_t>(section - first);
}

IntPoint* GeoObjectImpl::GetSectionNodes(std::int16_t section) const {
    return ValidSection(section) ? GeoSectionNodes(&Sections()[section]) : nullptr;
}

IntPoint* GeoObjectImpl::GetSectionNodesAlias(std::int16_t section) const {
    return GetSectionNodes(section);
}

IntPoint* GeoObjectImpl::GetSectionNodeArray(std::int16_t section) const {
    return GetSectionNodes(section);
}

IntPoint* GeoObjectImpl::GetNodePointer(std::int16_t section, std::int32_t index) const {
    if (!ValidSection(section)) return nullptr;
    const GeoSection* s = &Sections()[section];
    return index >= 0 && index < s->nodeCount ? GeoSectionNodes(s) + index : nullptr;
}

IntPoint* GeoObjectImpl::GetNodeRef(std::int16_t section, std::int32_t index) const {
    return GetNodePointer(section, index);
}

IntPoint* GeoObjectImpl::GetNodeRefAlias(std::int16_t section, std::int32_t index) const {
    return GetNodeRef(section, index);
}

// Gives the stored index, so a pointer to a region's closing node yields nodeCount - 1, one more
// than the largest index GetNodeCount allows for.
std::int32_t GeoObjectImpl::NodeIndexOf(const IntPoint* node, const GeoSection* section) const {
    if (!node || !section) return -1;
    const IntPoint* first = GeoSectionNodes(section);
    if (node < first || node >= first + section->nodeCount) return -1;
    return static_cast<std::int32_t>(node - first);
}

IntPoint* GeoObjectImpl::GetLastNode(const GeoSection* section) const {
    if (!section || section->nodeCount == 0) return nullptr;
    // In a ring the last stored node repeats the first, so the last distinct one is one place
    // earlier. A ring with a single node returns that node.
    const std::int32_t last = section->nodeCount - (type_ == kGeoRegion && section->nodeCount > 1 ? 2 : 1);
    return GeoSectionNodes(section) + last;
}

// Gives the neighbour of a node. Open sections end with null at either side, while a region goes
// round: in A B C D A, forward from D leads to the first A, and backward from the first A leads to
// D.
IntPoint* GeoObjectImpl::StepNode(const GeoSection* section, const IntPoint* node, bool forward) const {
    const std::int32_t i = NodeIndexOf(node, section);
    if (i < 0) return nullptr;
    IntPoint* nodes = GeoSectionNodes(section);
    const bool region = type_ == kGeoRegion;
    const std::int32_t last = region ? section->nodeCount - 2 : section->nodeCount - 1;
    if (last < 0) return nullptr;
    if (forward) {
        if (i < last) return nodes + i + 1;
        return region ? nodes : nullptr;
    }
    if (i > 0 && i <= last) return nodes + i - 1;
    if (i == 0) return region ? nodes + last : nullptr;
    // Reached going backward from a region's closing node. It stands for the first node, so its
    // predecessor is the last distinct one.
    return nodes + last;
}

IntRect* GeoObjectImpl::GetSectionBoundsAt(IntRect* out, std::int16_t section) const {
    *out = ValidSection(section) ? Sections()[section].bounds : kEmptyAccumulator;
    return out;
}

void GeoObjectImpl::SetSectionBoundsAt(std::int16_t section, const IntRect* rect) {
    if (ValidSection(section) && rect) Sections()[section].bounds = *rect;
}

// Polylines and regions answer with the section's own bounds, the other types with those of the
// whole object. A section that doesn't exist gives the inverted rectangle, which adds nothing to a
// union.
IntRect* GeoObjectImpl::GetSectionBounds(IntRect* out, std::int16_t section) const {
    if (type_ == kGeoPline || type_ == kGeoRegion) return GetSectionBoundsAt(out, section);
    *out = section >= 0 && section < GetSectionCount() ? bounds_ : kEmptyAccumulator;
    return out;
}

// Writes the count only and moves no sections, so the holes must already follow their outer ring
// directly, and the group must end within the section count.
void GeoObjectImpl::SetHoleCount(std::int16_t section, std::int16_t holes) {
    if (ValidSection(section) && holes >= 0) Sections()[section].holeCount = holes;
}

std::int16_t GeoObjectImpl::GetHoleCount(std::int16_t section) const {
    return ValidSection(section) ? static_cast<std::int16_t>(Sections()[section].holeCount) : 0;
}

// ---- Payload sizes ----

bool GeoObjectImpl::GetPayloadSize(std::int32_t* size) const {
    std::int32_t n = 0;
    bool ok = true;
    switch (type_) {
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            n = u_.nodes.blockSize;
            break;
        case kGeoText:
            n = u_.text.length + 1;
            break;
        case kGeoPieChart:
            n = u_.pie.count * 12;
            break;
        case kGeoBarChart:
            n = u_.bar.count * 24;
            break;
        case kGeoCollection: {
            const GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
            for (const GeoObject* p : parts) {
                std::int32_t k = 0;
                if (p && p->GetPayloadSize(&k)) n += k;
            }
            break;
        }
        default:
            ok = false;
            break;
    }
    if (size) *size = n;
    return ok;
}

std::int32_t GeoObjectImpl::GetPayloadSizeChecked(bool* fits) const {
    std::int32_t size = 0;
    GetPayloadSize(&size);
    bool ok = true;
    if (type_ == kGeoPline || type_ == kGeoRegion) {
        // Four bytes per section are taken off before the comparison: a block of 1000 bytes with 3
        // sections counts as 988. Both the size and the number of sections must stay below their
        // limits; other types are reported as fitting.
        size -= 4 * u_.nodes.sectionCount;
        ok = size < 262137 && u_.nodes.sectionCount < 2731;
    }
    if (fits) *fits = ok;
    return size;
}

bool GeoObjectImpl::FitsHostLimits() const {
    bool fits = true;
    GetPayloadSizeChecked(&fits);
    return fits;
}

// ---- Recomputation ----

bool GeoObjectImpl::Recompute(bool forceCentroid, bool keepGroups) {
    switch (type_) {
        case kGeoPoint:
            return RecomputePoint();
        case kGeoLine:
            return RecomputeLine();
        case kGeoArc:
            return RecomputeArc();
        case kGeoPline:
            return RecomputePline();
        case kGeoRegion:
            return RecomputeRegion(forceCentroid, keepGroups);
        case kGeoMultipoint:
            return RecomputeMultipoint();
        case kGeoCollection:
            return RecomputeCollection();
        default:
            return false;
    }
}

bool GeoObjectImpl::RecomputePoint() {
    UtilIRect::Bounds(&bounds_, &u_.point, 1);
    return false;
}

bool GeoObjectImpl::RecomputeLine() {
    UtilIRect::FromTwoPoints(&bounds_, &u_.line.start, &u_.line.end);
    return false;
}

bool GeoObjectImpl::RecomputeArc() {
    ComputeArcBounds();
    return false;
}

bool GeoObjectImpl::RecomputeCollection() {
    RecomputeBounds();
    return false;
}

bool GeoObjectImpl::RecomputePline() {
    // Empty sections go first so that they take no part in the later steps. Sorting comes before
    // the centroid, which is taken from section 0, by then the longest section.
    DropEmptySections();
    RecomputeBounds();
    const bool moved = SortSections(false);
    ComputePlineCentroid();
    return moved;
}

bool GeoObjectImpl::RecomputeRegion(bool forceCentroid, bool keepGroups) {
    DropEmptySections();
    RecomputeBounds();
    // The bounds computed above travel with their records through the sort. GroupHoles needs both:
    // current bounds for its quick test, and the largest ring first, so that a containing ring
    // comes before those inside it.
    bool moved = SortSections(keepGroups);
    if (!keepGroups && GroupHoles()) moved = true;
    // Unless forced, a label point that still lies inside the region is kept, so small changes
    // don't make it jump.
    if (forceCentroid || !IsCentroidInside(nullptr)) ComputeLabelPoint();
    return moved;
}

bool GeoObjectImpl::RecomputeMultipoint() {
    DropEmptySections();
    RecomputeBounds();
    return ComputeMultipointCentroid();
}

// Computes the bounds of the object and, for node objects, of each section. An empty object gets a
// zero rectangle. Other types that aren't collections keep the bounds they have, as these aren't
// derived here.
IntRect GeoObjectImpl::RecomputeBounds() {
    if (IsEmpty()) {
        bounds_ = IntRect{0, 0, 0, 0};
        return bounds_;
    }
    if (type_ == kGeoCollection) {
        IntRect all = kEmptyAccumulator;
        const GeoObject* parts[3] = {u_.parts.region, u_.parts.pline, u_.parts.multipoint};
        for (const GeoObject* p : parts) {
            if (!p || p->IsEmpty()) continue;
            IntRect r;
            p->GetBounds(&r);
            RectUnion(&all, &r);
        }
        // If no part was joined, the accumulator is still inverted; a zero rectangle is stored in
        // its place.
        bounds_ = all.x1 > all.x2 ? IntRect{0, 0, 0, 0} : all;
        return bounds_;
    }
    if (!IsNodeObject()) return bounds_;
    IntRect all = kEmptyAccumulator;
    GeoSection* s = Sections();
    for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
        UtilIRect::Bounds(&s[i].bounds, GeoSectionNodes(&s[i]), s[i].nodeCount);
        if (s[i].nodeCount > 0) RectUnion(&all, &s[i].bounds);
    }
    bounds_ = all.x1 > all.x2 ? IntRect{0, 0, 0, 0} : all;
    return bounds_;
}

double GeoObjectImpl::SectionMeasure(std::int16_t i) const {
    const GeoSection* s = &Sections()[i];
    return type_ == kGeoRegion ? PlainRingArea(GeoSectionNodes(s), s->nodeCount)
                               : PlainLength(GeoSectionNodes(s), s->nodeCount);
}

// Rebuilds the block with its sections in the given order and hole counts.
bool GeoObjectImpl::ApplySectionOrder(const std::int16_t* order, const std::int32_t* holes) {
    const std::int32_t n = u_.nodes.sectionCount;
    void* p = nullptr;
    if (!UtilAlloc(static_cast<std::size_t>(u_.nodes.blockSize ? u_.nodes.blockSize : 1), &p, true, false)) {
        ReportGrowthFailure();
        return false;
    }
    char* fresh = static_cast<char*>(p);
    const GeoSection* old = Sections();
    auto* records = reinterpret_cast<GeoSection*>(fresh);
    std::int32_t pos = n * kGeoSectionSize;
    for (std::int32_t i = 0; i < n; ++i) {
        const GeoSection& from = old[order[i]];
        records[i] = from;
        records[i].holeCount = holes[i];
        records[i].nodeOffset = pos - i * kGeoSectionSize;
        std::memcpy(fresh + pos, GeoSectionNodes(&from),
                    static_cast<std::size_t>(from.nodeCount) * kNodeSize);
        pos += from.nodeCount * kNodeSize;
    }
    // The old block is freed only after the copy, because each node run is read through the offset
    // of its old record.
    UtilFree(&u_.nodes.block);
    u_.nodes.block = fresh;
    return true;
}

// Brings the largest section to the front. Regions whose groups are to be rebuilt are sorted
// completely, and the others only have one section or group moved. Returns true only if the block
// was really rebuilt.
bool GeoObjectImpl::SortSections(bool skipGroups) {
    if (!IsNodeObject()) return false;
    const std::int32_t n = u_.nodes.sectionCount;
    if (n < 2) return false;
    // The measures, kept when there is room for them, else asked again.
    void* room = nullptr;
    double* measures = nullptr;
    if (UtilAlloc(static_cast<std::size_t>(n) * sizeof(double), &room, true, false)) {
        measures = static_cast<double*>(room);
        for (std::int16_t i = 0; i < n; ++i) measures[i] = SectionMeasure(i);
    } else {
        // The sort can do without the stored measures, so this failed allocation must not be left
        // standing as an error. Each measure is then computed when it is asked for.
        UtilErrorListClear();
    }
    auto measure = [&](std::int16_t i) { return measures ? measures[i] : SectionMeasure(i); };
    void* orderRoom = nullptr;
    void* holeRoom = nullptr;
    if (!UtilAlloc(static_cast<std::size_t>(n) * sizeof(std::int16_t), &orderRoom, true, false) ||
        !UtilAlloc(static_cast<std::size_t>(n) * sizeof(std::int32_t), &holeRoom, true, false)) {
        UtilFree(&orderRoom);
        UtilFree(&room);
        return false;
    }
    auto* order = static_cast<std::int16_t*>(orderRoom);
    auto* holes = static_cast<std::int32_t*>(holeRoom);
    const GeoSection* s = Sections();
    for (std::int16_t i = 0; i < n; ++i) {
        order[i] = i;
        holes[i] = s[i].holeCount;
    }
    bool moved = false;
    if (type_ == kGeoRegion && !skipGroups) {
        // Largest first, by selection sort of single records (the first
        // maximum wins ties).
        for (std::int32_t i = 0; i + 1 < n; ++i) {
            // Only the index arrays are swapped here; the nodes are copied once at the end. With
            // areas 5, 9, 9 the order becomes 1, 2, 0, as a later ring has to be strictly larger
            // to win.
            std::int32_t best = i;
            for (std::int32_t j = i + 1; j < n; ++j)
                if (measure(order[j]) > measure(order[best])) best = j;
            if (best != i) {
                std::swap(order[i], order[best]);
                // The hole counts move with their sections but no longer describe groups
                // afterwards. RecomputeRegion lets GroupHoles set them anew.
                std::swap(holes[i], holes[best]);
                moved = true;
            }
        }
    } else {
        // Only the largest section (a region's largest outer ring, with its
        // group when groups are kept) moves to the front.
        std::int32_t best = 0, span = 1;
        if (type_ == kGeoRegion) {
            // Starts below any area, so that a ring of area 0 can be chosen too. Only outer rings
            // are compared, as the loop steps over the holes.
            double top = -1.0;
            for (std::int32_t g = 0; g < n; g += 1 + (s[g].holeCount > 0 ? s[g].holeCount : 0)) {
                const double m = measure(static_cast<std::int16_t>(g));
                if (m > top) {
                    top = m;
                    best = g;
                }
            }
            span = 1 + (s[best].holeCount > 0 ? s[best].holeCount : 0);
            // Keeps the group from reaching past the last section if its hole count is too high.
            if (best + span > n) span = n - best;
        } else {
            for (std::int32_t j = 1; j < n; ++j)
                if (measure(static_cast<std::int16_t>(j)) > measure(static_cast<std::int16_t>(best)))
                    best = j;
        }
        if (best > 0) {
            std::int32_t k = 0;
            // The chosen section or group is written first, then the rest in their old order. With
            // groups 0-1 and 2-4 and the second one larger, best is 2 and span is 3, giving 2, 3,
            // 4, 0, 1.
            for (std::int32_t j = best; j < best + span; ++j, ++k) order[k] = static_cast<std::int16_t>(j);
            for (std::int32_t j = 0; j < n; ++j)
                if (j < best || j >= best + span) order[k++] = static_cast<std::int16_t>(j);
            for (std::int32_t j = 0; j < n; ++j) holes[j] = s[order[j]].holeCount;
            moved = true;
        }
    }
    // If the new block can't be allocated, the old order stays and the result says that nothing
    // moved.
    if (moved && !ApplySectionOrder(order, holes)) moved = false;
    UtilFree(&holeRoom);
    UtilFree(&orderRoom);
    UtilFree(&room);
    return moved;
}

// Puts each region hole directly behind its outer ring and sets the hole counts. It expects
// current section bounds and rings sorted by falling area. Returns true if order or counts
// changed.
bool GeoObjectImpl::GroupHoles() {
    if (type_ != kGeoRegion) return false;
    const std::int32_t n = u_.nodes.sectionCount;
    if (n == 0) return false;
    void* orderRoom = nullptr;
    void* holeRoom = nullptr;
    if (!UtilAlloc(static_cast<std::size_t>(n) * sizeof(std::int16_t), &orderRoom, true, false) ||
        !UtilAlloc(static_cast<std::size_t>(n) * sizeof(std::int32_t), &holeRoom, true, false)) {
        UtilFree(&orderRoom);
        return false;
    }
    auto* order = static_cast<std::int16_t*>(orderRoom);
    auto* holes = static_cast<std::int32_t*>(holeRoom);
    const GeoSection* s = Sections();
    for (std::int16_t i = 0; i < n; ++i) {
        order[i] = i;
        holes[i] = 0;
    }
    auto allInside = [](const GeoSection* inner, const GeoSection* outer) {
        // The comparison of bounds is cheap and spares most pairs the test of every node. An empty
        // ring doesn't count as inside anything.
        if (!RectIsInside(&inner->bounds, &outer->bounds)) return false;
        const IntPoint* p = GeoSectionNodes(inner);
        for (std::int32_t k = 0; k < inner->nodeCount; ++k)
            if (!RingContainsPoint(&p[k], outer)) return false;
        return inner->nodeCount > 0;
    };
    bool moved = false;
    // b is the place of a group's outer ring. By the time the loop steps on, holes[b] is final,
    // and the next ring behind the group's holes starts a group of its own.
    for (std::int32_t b = 0; b < n; b += 1 + holes[b]) {
        holes[b] = 0;
        const GeoSection* outer = &s[order[b]];
        for (std::int32_t k = b + 1; k < n; ++k) {
            if (k <= b + holes[b]) continue;
            const GeoSection* candidate = &s[order[k]];
            if (!allInside(candidate, outer)) continue;
            // A ring within one of the group's holes is an island, not a hole of this group. As
            // larger rings come first, the hole around it has been taken in already. The island
            // stays behind and gets its own group later.
            bool inHole = false;
            for (std::int32_t h = b + 1; h <= b + holes[b] && !inHole; ++h)
                inHole = allInside(candidate, &s[order[h]]);
            if (inHole) continue;
            // Behind the group's present holes.
            const std::int32_t target = b + 1 + holes[b];
            if (k != target) {
                const std::int16_t moving = order[k];
                // The rings in between shift back by one, which keeps them in order of area. If
                // ring 1 is a hole of 0, ring 2 an island in 1 and ring 3 another hole of 0, the
                // order becomes 0, 1, 3, 2 with hole counts 2, 0, 0, 0.
                std::memmove(order + target + 1, order + target,
                             static_cast<std::size_t>(k - target) * sizeof(std::int16_t));
                order[target] = moving;
                moved = true;
            }
            ++holes[b];
        }
    }
    bool changed = moved;
    // Even with the order unchanged, the grouping may differ from what the records held, and this
    // counts as a change as well.
    for (std::int32_t i = 0; i < n && !changed; ++i) changed = holes[i] != s[i].holeCount;
    if (moved) {
        if (!ApplySectionOrder(order, holes)) changed = false;
    } else {
        // Without a new order, the counts can be written in place and no block has to be
        // allocated.
        GeoSection* w = Sections();
        for (std::int32_t i = 0; i < n; ++i) w[i].holeCount = holes[i];
    }
    UtilFree(&holeRoom);
    UtilFree(&orderRoom);
    return changed;
}

// A null point means the object's own centroid. Types other than regions have no inside to test
// and return true.
bool GeoObjectImpl::IsCentroidInside(const IntPoint* point) const {
    if (type_ != kGeoRegion) return true;
    return AreaContainsPoint(point ? point : &u_.nodes.centroid);
}

// Finds a label point for a region, first trying the centre of section 0's bounds. The centre may
// fall into a hole or a bay, and then the point is moved sideways on the same y.
void GeoObjectImpl::ComputeLabelPoint() {
    if (type_ != kGeoRegion || u_.nodes.sectionCount == 0) return;
    const GeoSection* s = Sections();
    IntPoint c{};
    RectCenter(&s[0].bounds, &c);
    u_.nodes.centroid = c;
    if (s[0].nodeCount < 3 || AreaContainsPoint(&c)) return;
    // Across the first group on the centre's line: the mean of the two
    // smallest crossings.
    const double y = c.y;
    bool have1 = false, have2 = false;
    std::int32_t x1 = 0, x2 = 0;
    const std::int32_t groupEnd = 1 + (s[0].holeCount > 0 ? s[0].holeCount : 0);
    for (std::int32_t g = 0; g < groupEnd && g < u_.nodes.sectionCount; ++g) {
        const IntPoint* p = GeoSectionNodes(&s[g]);
        for (std::int32_t i = 0; i + 1 < s[g].nodeCount; ++i) {
            const IntPoint& a = p[i];
            const IntPoint& b = p[i + 1];
            // Skips edges whose ends are on the same side of the line. Counting an end exactly on
            // the line as not above it makes a corner crossed there count once. It also rules out
            // horizontal edges, so the division below has no zero divisor.
            if ((y > a.y) == (y > b.y)) continue;
            const double x =
                a.x + (y - a.y) * (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y);
            const auto xi = static_cast<std::int32_t>(std::trunc(x));
            // Keeps the two smallest crossings seen, x1 being the smaller. Crossings 40, 10, 30
            // lead to 40, then 10 and 40, then 10 and 30, so the point goes to x = 20. Hole edges
            // take part, which places the point before the first hole edge on the line.
            if (!have1 || xi < x1) {
                if (have1) {
                    x2 = x1;
                    have2 = true;
                }
                x1 = xi;
                have1 = true;
            } else if (!have2 || xi < x2) {
                x2 = xi;
                have2 = true;
            }
        }
    }
    // With fewer than two crossings the centre of the bounds stays. The sum is formed in 64 bits
    // because two large coordinates may exceed 32.
    if (have1 && have2)
        u_.nodes.centroid.x = static_cast<std::int32_t>((static_cast<std::int64_t>(x1) + x2) / 2);
}

// The middle is found by node number, not by length, in section 0. With 5 nodes it is node 2; with
// 4 it is the point halfway between nodes 1 and 2.
void GeoObjectImpl::ComputePlineCentroid() {
    if (type_ != kGeoPline || u_.nodes.sectionCount == 0) return;
    const GeoSection* s = Sections();
    const std::int32_t n = s[0].nodeCount;
    if (n == 0) return;
    const IntPoint* p = GeoSectionNodes(s);
    if (n % 2)
        u_.nodes.centroid = p[(n - 1) / 2];
    else
        Midpoint(&p[n / 2 - 1], &p[n / 2], &u_.nodes.centroid);
}

// Picks the node nearest to the mean of all nodes, so the centroid is a point of the object
// itself. For x values 0, 1 and 8 on one line the mean is 3, the squared distances are 9, 4 and
// 25, and the node at 1 is taken. On a tie the earlier node wins.
bool GeoObjectImpl::ComputeMultipointCentroid() {
    if (type_ != kGeoMultipoint || u_.nodes.sectionCount == 0) return false;
    const GeoSection* s = Sections();
    double sx = 0, sy = 0;
    std::int64_t count = 0;
    for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
        const IntPoint* p = GeoSectionNodes(&s[i]);
        for (std::int32_t k = 0; k < s[i].nodeCount; ++k, ++count) {
            sx += p[k].x;
            sy += p[k].y;
        }
    }
    if (count == 0) return false;
    const double mx = sx / static_cast<double>(count), my = sy / static_cast<double>(count);
    double best = -1;
    for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
        const IntPoint* p = GeoSectionNodes(&s[i]);
        for (std::int32_t k = 0; k < s[i].nodeCount; ++k) {
            const double d = (p[k].x - mx) * (p[k].x - mx) + (p[k].y - my) * (p[k].y - my);
            if (best < 0 || d < best) {
                best = d;
                u_.nodes.centroid = p[k];
            }
        }
    }
    return true;
}

// Doubles or halves the stored centroid and passes it to SetCentroid. Doubling stops at the ends
// of the integer range. Halving by shift rounds down, so 3 becomes 1 and -3 becomes -2. Objects
// without nodes start from (0, 0).
bool GeoObjectImpl::ScaleCentroid(bool doubleIt) {
    IntPoint c = IsNodeObject() ? u_.nodes.centroid : IntPoint{};
    if (doubleIt) {
        c.x = UtilSaturatingAdd(c.x, c.x);
        c.y = UtilSaturatingAdd(c.y, c.y);
    } else {
        c.x >>= 1;
        c.y >>= 1;
    }
    return SetCentroid(&c, false);
}

// ---- Iteration ----

bool GeoObjectImpl::ForEachSectionCount(GeoSectionCountFn callback, void* user) const {
    if (!callback || IsEmpty()) return false;
    const std::int16_t n = GetSectionCount();
    for (std::int16_t i = 0; i < n; ++i)
        if (!callback(this, n, user)) return false;
    return true;
}

bool GeoObjectImpl::ForEachSectionCount2(GeoSectionCountFn callback, void* user) const {
    return ForEachSectionCount(callback, user);
}

bool GeoObjectImpl::ForEachSection(GeoSectionFn callback, void* user) const {
    if (!callback || IsEmpty() || !IsNodeObject() || !u_.nodes.block) return false;
    for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i)
        if (!callback(&Sections()[i], user)) return false;
    return true;
}

bool GeoObjectImpl::ForEachSection2(GeoSectionFn callback, void* user) const {
    return ForEachSection(callback, user);
}

// Visits the stored nodes, so a region's first point comes up a second time as the closing node of
// each ring. Text and rectangles give four corners. Types without nodes return true without a
// call.
bool GeoObjectImpl::ForEachNode(GeoNodeFn callback, void* user) const {
    if (!callback || IsEmpty()) return false;
    switch (type_) {
        case kGeoPoint:
            return callback(&u_.point, user);
        case kGeoLine:
            return callback(&u_.line.start, user) && callback(&u_.line.end, user);
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
                const GeoSection* s = &Sections()[i];
                const IntPoint* p = GeoSectionNodes(s);
                for (std::int32_t k = 0; k < s->nodeCount; ++k)
                    if (!callback(&p[k], user)) return false;
            }
            return true;
        case kGeoText:
        case kGeoRect:
        case kGeoRoundRect: {
            IntPoint corners[5];
            GetFrameCorners(corners);
            for (int k = 0; k < 4; ++k)
                if (!callback(&corners[k], user)) return false;
            return true;
        }
        default:
            return true;
    }
}

bool GeoObjectImpl::ForEachSegment(GeoSegmentFn callback, void* user) const {
    if (!callback || IsEmpty()) return false;
    switch (type_) {
        case kGeoLine:
            return callback(&u_.line.start, &u_.line.end, user);
        case kGeoPline:
        case kGeoRegion:
        case kGeoMultipoint:
            for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
                const GeoSection* s = &Sections()[i];
                const IntPoint* p = GeoSectionNodes(s);
                // Written as k + 1 < nodeCount so that sections with 0 or 1 nodes give no segment.
                // A region's last edge comes from its closing node, so no wrap is needed.
                for (std::int32_t k = 0; k + 1 < s->nodeCount; ++k)
                    if (!callback(&p[k], &p[k + 1], user)) return false;
            }
            return true;
        case kGeoText:
        case kGeoRect:
        case kGeoRoundRect:
        case kGeoWindowport: {
            IntPoint corners[5];
            GetFrameCorners(corners);
            // The fifth corner repeats the first, so the segment from corner 3 to corner 4 closes
            // the frame.
            for (int k = 0; k < 4; ++k)
                if (!callback(&corners[k], &corners[k + 1], user)) return false;
            return true;
        }
        default:
            return true;
    }
}

// Splits a smooth polyline into curve pieces, each passed as start, control and end point. The
// inner nodes are the control points, and neighbouring pieces meet halfway between two of them.
// Objects that aren't smooth polylines return true without a call.
bool GeoObjectImpl::ForEachCurveSegment(GeoCurveSegmentFn callback, void* user) const {
    if (!callback || IsEmpty()) return false;
    if (type_ != kGeoPline || !(u_.nodes.flags & 1u)) return true;
    for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
        const GeoSection* s = &Sections()[i];
        const IntPoint* p = GeoSectionNodes(s);
        const std::int32_t n = s->nodeCount;
        if (n == 1) {
            if (!callback(&p[0], &p[0], &p[0], user)) return false;
        } else if (n == 2) {
            IntPoint m;
            Midpoint(&p[0], &p[1], &m);
            if (!callback(&p[0], &m, &p[1], user)) return false;
        } else {
            // With 5 nodes there are three pieces: node 0 to the middle of 1 and 2 around node 1,
            // on to the middle of 2 and 3 around node 2, and on to node 4 around node 3. The curve
            // thus begins and ends at the section's real end nodes.
            for (std::int32_t j = 0; j <= n - 3; ++j) {
                IntPoint start = p[0], end = p[n - 1];
                if (j > 0) Midpoint(&p[j], &p[j + 1], &start);
                if (j < n - 3) Midpoint(&p[j + 1], &p[j + 2], &end);
                if (!callback(&start, &p[j + 1], &end, user)) return false;
            }
        }
    }
    return true;
}

void GeoObjectImpl::SetSmooth(bool on) {
    if (!IsNodeObject()) return;
    if (on)
        u_.nodes.flags |= 1u;
    else
        u_.nodes.flags &= ~1u;
}

bool GeoObjectImpl::IsSmooth() const {
    return IsNodeObject() && (u_.nodes.flags & 1u) != 0;
}

bool GeoObjectImpl::GetMiddleSegment(IntPoint out[2]) const {
    switch (type_) {
        case kGeoLine:
            out[0] = u_.line.start;
            out[1] = u_.line.end;
            return true;
        case kGeoArc: {
            // The arc is turned into a temporary polyline to find its middle. The object belongs
            // to this call and is deleted whether or not the search succeeds.
            GeoObject* pline = CreateFromGeometry(this, false);
            const bool ok = pline && pline->GetMiddleSegment(out);
            delete pline;
            return ok;
        }
        case kGeoPline:
            for (std::int32_t i = 0; i < u_.nodes.sectionCount; ++i) {
                const GeoSection* s = &Sections()[i];
                if (s->nodeCount < 2) continue;
                const IntPoint* p = GeoSectionNodes(s);
                // The first section with at least two nodes is used. Integer division picks nodes
                // 1 and 2 for both 4 and 5 nodes, and nodes 0 and 1 for 2.
                out[0] = p[s->nodeCount / 2 - 1];
                out[1] = p[s->nodeCount / 2];
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Gives the halfway point of the middle segment, or the centroid if there is no such segment. The
// result tells which: on true, scratch, if given, holds the segment's two ends, for instance to
// take a direction from; on false, out is still set.
bool GeoObjectImpl::GetLabelAnchor(IntPoint* out, IntPoint scratch[2]) const {
    IntPoint local[2];
    IntPoint* seg = scratch ? scratch : local;
    if (GetMiddleSegment(seg)) {
        Midpoint(&seg[0], &seg[1], out);
        return true;
    }
    GetCentroid(out);
    return false;
}
