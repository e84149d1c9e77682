// Map-file records: the descriptor of every record type and the codec of
// each family, which turn objects into records and back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "coordsys/units.h"
#include "core/assert.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/utils.h"
#include "core/wintitle.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/stylelist.h"
#include "geometry/stylerec.h"
#include "res/msgids.h"
#include "tables/mapcursor.h"
#include "tables/mapfile.h"
#include "tables/mapfile_internal.h"

namespace mapfile_detail {

// One descriptor per record type: size on file, coordinate data, object kind,
// family and form. Each family has three forms in a row: compact (16-bit
// coordinates from an origin, styles as table indexes), full (32-bit, indexes)
// and inline (32-bit, the styles stored whole).
constexpr MapRecordType Rec(int size, bool data, ObjectKind kind, RecFamily family, RecForm form,
                            std::uint8_t poly = 0) {
    // The size must stay below 128, because EnsureTypeTable stores it in seven bits and keeps bit
    // 7 for the coordinate-data mark. The largest size in the table, 116 for type 57, still fits.
    return MapRecordType{static_cast<std::uint8_t>(size), data, kind, family, form, poly};
}
constexpr RecForm kC = kRecFormCompact, kF = kRecFormFull, kI = kRecFormInline;
constexpr std::uint8_t kSingle = kRecPolySingle, kShort = kRecPolyShort, kRegion = kRecPolyRegion;

// The row number is the type code, so the rows can't be reordered or have others inserted between
// them: MapTypeCodeFor returns the compact row of a family by number, and callers add 1 for full
// or 2 for inline. A size must cover the last byte its encoder writes. Type 13, for instance, ends
// with the pen index at byte 35 and the brush index at byte 36, which makes 37.
constexpr MapRecordType kRecordTypes[kMapHighestType + 1] = {
    Rec(0, false, kObjNone, RecFamily::kNone, kC),
    Rec(10, false, kObjPoint, RecFamily::kPoint, kC),  // 1
    Rec(14, false, kObjPoint, RecFamily::kPoint, kF),
    Rec(21, false, kObjPoint, RecFamily::kPoint, kI),
    Rec(14, false, kObjLine, RecFamily::kLine, kC),  // 4
    Rec(22, false, kObjLine, RecFamily::kLine, kF),
    Rec(27, false, kObjLine, RecFamily::kLine, kI),
    Rec(34, true, kObjPolyline, RecFamily::kPoly, kC, kSingle),  // 7
    Rec(38, true, kObjPolyline, RecFamily::kPoly, kF, kSingle),
    Rec(43, true, kObjPolyline, RecFamily::kPoly, kI, kSingle),
    Rec(26, false, kObjArc, RecFamily::kArc, kC),  // 10
    Rec(42, false, kObjArc, RecFamily::kArc, kF),
    Rec(47, false, kObjArc, RecFamily::kArc, kI),
    Rec(37, true, kObjRegion, RecFamily::kPoly, kC, kRegion | kShort),  // 13
    Rec(41, true, kObjRegion, RecFamily::kPoly, kF, kRegion | kShort),
    Rec(53, true, kObjRegion, RecFamily::kPoly, kI, kRegion | kShort),
    Rec(39, true, kObjText, RecFamily::kText, kC),  // 16
    Rec(53, true, kObjText, RecFamily::kText, kF),
    Rec(89, true, kObjText, RecFamily::kText, kI),
    Rec(15, false, kObjRect, RecFamily::kRect, kC),  // 19
    Rec(23, false, kObjRect, RecFamily::kRect, kF),
    Rec(35, false, kObjRect, RecFamily::kRect, kI),
    Rec(19, false, kObjRoundRect, RecFamily::kRoundRect, kC),  // 22
    Rec(31, false, kObjRoundRect, RecFamily::kRoundRect, kF),
    Rec(43, false, kObjRoundRect, RecFamily::kRoundRect, kI),
    Rec(15, false, kObjEllipse, RecFamily::kRect, kC),  // 25
    Rec(23, false, kObjEllipse, RecFamily::kRect, kF),
    Rec(35, false, kObjEllipse, RecFamily::kRect, kI),
    Rec(79, false, kObjFrame, RecFamily::kFrame, kC),  // 28
    Rec(87, false, kObjFrame, RecFamily::kFrame, kF),
    Rec(99, false, kObjFrame, RecFamily::kFrame, kI),
    Rec(28, true, kObjArray12, RecFamily::kArray11, kC),  // 31
    Rec(36, true, kObjArray12, RecFamily::kArray11, kF),
    Rec(41, true, kObjArray12, RecFamily::kArray11, kI),
    Rec(32, true, kObjArray24, RecFamily::kArray24, kC),  // 34
    Rec(40, true, kObjArray24, RecFamily::kArray24, kF),
    Rec(45, true, kObjArray24, RecFamily::kArray24, kI),
    Rec(36, true, kObjPolyline, RecFamily::kPoly, kC, kShort),  // 37
    Rec(40, true, kObjPolyline, RecFamily::kPoly, kF, kShort),
    Rec(45, true, kObjPolyline, RecFamily::kPoly, kI, kShort),
    Rec(22, false, kObjPoint, RecFamily::kFontPoint, kC),  // 40
    Rec(26, false, kObjPoint, RecFamily::kFontPoint, kF),
    Rec(57, false, kObjPoint, RecFamily::kFontPoint, kI),
    Rec(13, false, kObjPoint, RecFamily::kBitmapPoint, kC),  // 43
    Rec(17, false, kObjPoint, RecFamily::kBitmapPoint, kF),
    Rec(55, false, kObjPoint, RecFamily::kBitmapPoint, kI),
    Rec(37, true, kObjRegion, RecFamily::kPoly, kC, kRegion),  // 46
    Rec(41, true, kObjRegion, RecFamily::kPoly, kF, kRegion),
    Rec(53, true, kObjRegion, RecFamily::kPoly, kI, kRegion),
    Rec(36, true, kObjPolyline, RecFamily::kPoly, kC),  // 49
    Rec(40, true, kObjPolyline, RecFamily::kPoly, kF),
    Rec(45, true, kObjPolyline, RecFamily::kPoly, kI),
    Rec(50, true, kObjMultipoint, RecFamily::kMultipoint, kC),  // 52
    Rec(54, true, kObjMultipoint, RecFamily::kMultipoint, kF),
    Rec(92, true, kObjMultipoint, RecFamily::kMultipoint, kI),
    Rec(61, true, kObjCollection, RecFamily::kCollection, kC),  // 55
    Rec(61, true, kObjCollection, RecFamily::kCollection, kF),
    Rec(116, true, kObjCollection, RecFamily::kCollection, kI),
};

// Every type up to the highest has a stored size and a family.
constexpr bool EveryTypeDescribed() {
    // Type 0 is left out because it is the empty descriptor, with size 0 and no family, that
    // MapRecordTypeOf hands out for unknown types.
    for (int t = 1; t <= kMapHighestType; ++t)
        if (kRecordTypes[t].size == 0 || kRecordTypes[t].family == RecFamily::kNone) return false;
    return true;
}
// When kMapHighestType is raised without adding rows, the missing tail of the array is
// zero-filled. Its size 0 and family kNone then stop the build here, before a type without a codec
// can reach the reader or writer.
static_assert(EveryTypeDescribed());

// The stored type table in use (size, bit 7 for coordinate data); a file
// naming higher types loads its own entries over the rest.
unsigned char gTypeTable[kMapTypeTableSize];
// Zero doubles as the mark that gTypeTable has not been filled yet, which is what EnsureTypeTable
// tests.
int gHighestLoaded = 0;

// Fills the table on first use and leaves it alone afterwards, so that entries put there later are
// not overwritten by the built-in ones. MapTypeRecordSize and MapTypeHasData call it before each
// lookup. Type 7, for example, has size 34 (0x22) and coordinate data, and so becomes 0xA2.
void EnsureTypeTable() {
    if (gHighestLoaded) return;
    // Entries above kMapHighestType stay 0, which MapTypeRecordSize reports as size 0 and
    // WriteMapObject takes as a type it can't write.
    std::memset(gTypeTable, 0, sizeof gTypeTable);
    for (int t = 0; t <= kMapHighestType; ++t)
        gTypeTable[t] =
            static_cast<unsigned char>(kRecordTypes[t].size | (kRecordTypes[t].hasData ? 0x80 : 0));
    gHighestLoaded = kMapHighestType;
}

// ---- Texts ----

bool TextHasLabelLine(std::uint32_t flags) {
    // Any of bits 5 to 7 counts. DecodeText then widens the object's bounds to take in the line
    // end.
    return (flags & 0xE0) != 0;
}

// Packs length and flags into one 32-bit field: the low 16 bits hold the length, bit 23 holds flag
// 0x100, and the top byte holds the low eight flags. A length of 5 with flags 0x120 gives
// 0x20800005. DecodeText takes the field apart with the same masks, so the two must change
// together.
std::uint32_t TextBits(const MapObject* o) {
    std::uint32_t f = o->u.text.flags;
    return (static_cast<std::uint32_t>(o->u.text.length) & 0xFFFF) | ((f & 0x100) ? 0x800000u : 0) |
           ((f & 0xFF) << 24);
}

// Puts the characters into the coordinate chain and returns the address of the first one. An empty
// text or a null writer counts as success with address 0, which is how a text record can be made
// without a file. A text with a length but no data block fails.
bool WriteTextData(MapFileState* mf, const MapObject* o, CoordWriter* w, std::int32_t* address) {
    *address = 0;
    int n = o->u.text.length;
    if (n <= 0 || !w) return true;
    const char* text = static_cast<const char*>(ObjGetDataPtr(o));
    if (!text) return false;
    // Twice the length leaves room for a conversion that makes the text longer, and the zero fill
    // provides the terminator that strlen relies on below.
    std::vector<char> buf(static_cast<std::size_t>(n) * 2 + 2, 0);
    std::memcpy(buf.data(), text, static_cast<std::size_t>(n));
    // Conversion is skipped when the file names no character set or already uses the system's.
    if (mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf.data(), buf.size(), SysCharset(), mf->charset))
        return false;
    std::size_t len = std::strlen(buf.data());
    // One byte at a time, so that the reader meets the same block breaks.
    for (std::size_t i = 0; i < len; ++i) {
        std::int32_t addr = 0;
        if (!CoordWriterPut(w, &buf[i], 1, &addr)) return false;
        // The record keeps just the address of the first byte; the reader follows the chain from
        // there, so the later addresses are dropped.
        if (i == 0) *address = addr;
    }
    return true;
}

// Counterpart of WriteTextData: collects the given number of bytes from the chain, converts them
// from the file's character set to the system's and hands the result to ObjSetText. DecodeText
// takes the length from 16 bits of the record, so it lies between 0 and 65535.
bool ReadTextData(MapFileState* mf, MapObject* o, std::int32_t coord, int length) {
    std::vector<char> buf(static_cast<std::size_t>(length) * 2 + 2, 0);
    // An empty text was stored with address 0, so the address must not be followed when the length
    // is zero.
    if (length > 0) {
        CoordReader r;
        if (!CoordReaderBegin(&r, mf, coord)) return false;
        for (int i = 0; i < length; ++i)
            if (!CoordReaderGet(&r, &buf[static_cast<std::size_t>(i)], 1)) return false;
    }
    if (mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf.data(), buf.size(), mf->charset, SysCharset()))
        return false;
    return ObjSetText(o, buf.data()) != 0;
}

// ---- Poly kinds ----

bool IsShortSectionType(int t) {
    return (MapRecordTypeOf(t).poly & kRecPolyShort) != 0;
}
bool IsSingleSectionType(int t) {
    return (MapRecordTypeOf(t).poly & kRecPolySingle) != 0;
}
bool IsCompactPolyType(int t) {
    // The family is tested as well as the form, since other families have compact types too. Types
    // 46 and 47, which the collection code passes in, come out as compact and full with the same
    // long section headers.
    return MapRecordTypeOf(t).family == RecFamily::kPoly && MapRecordTypeOf(t).form == kRecFormCompact;
}

// Writes the section headers and nodes of a polyline or region.
bool WritePolyData(const MapObject* o, int type, const IntPoint& origin, CoordWriter* w,
                   std::int32_t* address, std::int32_t* storedSize) {
    int sections = static_cast<int>(ObjSectionCount(o));
    bool compact = IsCompactPolyType(type);
    bool shortSec = IsShortSectionType(type);
    int pointSize = compact ? 4 : 8;
    // Sizes are counted as if each node took 8 bytes, whatever the form. The value that goes into
    // the record is derived from this at the end of the method.
    std::int32_t memSize = kStoredSectionRecSize * sections;
    const SectionRec* secs = ObjSections(o);
    std::int32_t nodesBefore = 0;
    bool first = true;
    auto put = [&](const void* b, int n) {
        std::int32_t addr = 0;
        if (!CoordWriterPut(w, b, n, &addr)) return false;
        // The first value written, a section's node count or the first node of a single section,
        // fixes the address the record will hold. Later values follow along the chain and need no
        // address.
        if (first) {
            *address = addr;
            first = false;
        }
        return true;
    };
    auto putPoint = [&](std::int32_t x, std::int32_t y) {
        unsigned char b[8];
        if (compact) {
            PutCompactPoint(b, x, y, origin);
        } else {
            PutI32(b, x);
            PutI32(b + 4, y);
        }
        return put(b, pointSize);
    };
    // A single-section type is chosen only for an object of one section.
    ORV_ASSERT(!IsSingleSectionType(type) || sections == 1);
    std::int32_t totalNodes = 0;
    for (int s = 0; s < sections; ++s) totalNodes += secs[s].nodeCount;
    memSize += 8 * totalNodes;
    // The node arrays go out in their storage order, which the node numbers
    // of the language follow; each section record points at its own array.
    // A region whose ring groups are not stored back to back goes out in
    // section order instead, as its rings need.
    std::vector<int> order(static_cast<std::size_t>(sections));
    for (int n = 0; n < sections; ++n) order[static_cast<std::size_t>(n)] = n;
    // The sort has to be stable: an empty section can have the same node offset as its neighbour,
    // and such ties must keep section order so that reader and writer agree on them.
    if (sections > 1 && (o->kind != kObjRegion || ObjRingsAreValid(o)))
        std::stable_sort(order.begin(), order.end(),
                         [secs](int a, int b) { return secs[a].nodeOffset < secs[b].nodeOffset; });
    // For each section, the number of nodes written before its own array. With 3 nodes in section
    // 0, 5 in section 1 and the order {1, 0}, section 1 gets 0 and section 0 gets 5. The header
    // loop needs this up front because the headers are written before the nodes.
    std::vector<std::int32_t> nodesBeforeOf(static_cast<std::size_t>(sections), 0);
    for (int n = 0; n < sections; ++n) {
        nodesBeforeOf[static_cast<std::size_t>(order[static_cast<std::size_t>(n)])] = nodesBefore;
        nodesBefore += secs[order[static_cast<std::size_t>(n)]].nodeCount;
    }
    // A single-section type stores no header at all. The reader derives its node count from the
    // stored size, takes the hole count as 0 and rebuilds the box from the nodes.
    if (!IsSingleSectionType(type)) {
        // Headers go out in section order, even when the node arrays that follow them do not. The
        // offset in each header ties the two together.
        for (int s = 0; s < sections; ++s) {
            unsigned char b[8];
            if (shortSec) {
                PutI16(b, static_cast<std::int16_t>(secs[s].nodeCount));
                if (!put(b, 2)) return false;
            } else {
                PutI32(b, secs[s].nodeCount);
                if (!put(b, 4)) return false;
            }
            PutI16(b, secs[s].holeCount);
            if (!put(b, 2)) return false;
            if (!putPoint(secs[s].bounds.x1, secs[s].bounds.y1) ||
                !putPoint(secs[s].bounds.x2, secs[s].bounds.y2))
                return false;
            // The offset is measured from the first header and counts 8 bytes a node even when
            // compact nodes take 4. Short headers take 4 bytes less each, so two of them lower the
            // offset by 8. StoredNodeOrder recomputes the same values and falls back to section
            // order on any difference, so both formulas must change together.
            std::int32_t off = kStoredSectionRecSize * sections +
                               8 * nodesBeforeOf[static_cast<std::size_t>(s)] - (shortSec ? 4 * sections : 0);
            PutI32(b, off);
            if (!put(b, 4)) return false;
        }
    }
    for (int s : order) {
        const IntPoint* nodes = ObjSectionNodes(o, s);
        for (std::int32_t i = 0; i < secs[s].nodeCount; ++i)
            if (!putPoint(nodes[i].x, nodes[i].y)) return false;
    }
    // Nothing was written, as with no sections or a single section without nodes; address 0 then
    // stands for no data.
    if (first) *address = 0;
    // A single section drops the 28 bytes of a header it doesn't store, and its compact form is
    // halved because its points take 4 bytes, not 8. A memSize of 108 is stored as 80 in full form
    // and as 40 in compact form. ReadPolyDataFrom undoes this to find the node count. The types
    // with headers are not halved.
    if (IsSingleSectionType(type))
        *storedSize = compact ? (memSize - 28) / 2 : memSize - 28;
    else
        *storedSize = memSize - (shortSec ? 4 * sections : 0);
    return true;
}

bool ReadPolyDataFrom(CoordReader& r, MapObject* o, int type, std::int32_t storedSize, int sections,
                      const IntPoint& origin);

bool ReadPolyData(MapFileState* mf, MapObject* o, int type, std::int32_t coord, std::int32_t storedSize,
                  int sections, const IntPoint& origin) {
    // Opens a reader at the object's own address. ReadCollectionData calls ReadPolyDataFrom
    // directly, because its parts follow one another and share one running reader.
    CoordReader r;
    if (!CoordReaderBegin(&r, mf, coord)) return false;
    return ReadPolyDataFrom(r, o, type, storedSize, sections, origin);
}

// The order in which the node arrays follow the section records: by their
// stored offsets when these lay the arrays out back to back, else (an older
// or foreign writer's inexact offsets) section order.
std::vector<int> StoredNodeOrder(const std::vector<std::int32_t>& counts,
                                 const std::vector<std::int32_t>& offsets, bool shortSec) {
    std::vector<int> order(counts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Single-section types collect no offsets, so the lengths differ and section order is
    // returned; with fewer than two sections there is nothing to reorder.
    if (offsets.size() != counts.size() || counts.size() < 2) return order;
    std::vector<int> byOffset = order;
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [&offsets](int a, int b) { return offsets[a] < offsets[b]; });
    const std::int64_t sections = static_cast<std::int64_t>(counts.size());
    // The offset the first node array must have, by the formula of WritePolyData. The sums are
    // 64-bit so that large counts can't overflow them.
    std::int64_t at = kStoredSectionRecSize * sections - (shortSec ? 4 * sections : 0);
    for (int s : byOffset) {
        // One offset out of place discards the sorted order altogether. With counts {3, 5} and a
        // first offset S, the offsets {S + 40, S} pass and give the order {1, 0}; {S + 41, S}
        // fails and leaves {0, 1}.
        if (offsets[static_cast<std::size_t>(s)] != at) return order;
        at += 8 * static_cast<std::int64_t>(counts[static_cast<std::size_t>(s)]);
    }
    return byOffset;
}

bool ReadPolyDataFrom(CoordReader& r, MapObject* o, int type, std::int32_t storedSize, int sections,
                      const IntPoint& origin) {
    bool compact = IsCompactPolyType(type);
    bool shortSec = IsShortSectionType(type);
    int pointSize = compact ? 4 : 8;
    auto getPoint = [&](IntPoint* p) {
        unsigned char b[8];
        if (!CoordReaderGet(&r, b, pointSize)) return false;
        *p = compact ? GetCompactPoint(b, origin) : IntPoint{GetI32(b), GetI32(b + 4)};
        return true;
    };
    std::vector<std::int32_t> counts;
    std::vector<std::int16_t> holes;
    std::vector<std::int32_t> offsets;
    if (IsSingleSectionType(type)) {
        // Reverses the stored size of WritePolyData. A full record with 80 gives 108 and a compact
        // one with 40 also gives 108; less 28 and divided by 8, both mean 10 nodes.
        std::int32_t dataSize = compact ? storedSize * 2 + 28 : storedSize + 28;
        std::int32_t n = (dataSize - 28) / 8;
        if (n < 0 || n > kMapMaxNodes) return false;
        counts.push_back(n);
        holes.push_back(0);
    } else {
        // The count comes from a signed 16-bit field of the record, so it may be negative or
        // larger than an object can hold.
        if (sections < 0 || sections > kMaxSections) return false;
        std::int64_t total = 0;
        for (int s = 0; s < sections; ++s) {
            unsigned char b[4];
            std::int32_t n;
            if (shortSec) {
                if (!CoordReaderGet(&r, b, 2)) return false;
                n = GetI16(b);
            } else {
                if (!CoordReaderGet(&r, b, 4)) return false;
                n = GetI32(b);
            }
            if (!CoordReaderGet(&r, b, 2)) return false;
            std::int16_t h = GetI16(b);
            // The stored box is read just to move past it. The section's bounds are worked out
            // again from the nodes as they are read.
            IntPoint a, c;
            if (!getPoint(&a) || !getPoint(&c) || !CoordReaderGet(&r, b, 4)) return false;
            if (n < 0) return false;
            // The sum is tested after each header, so an excessive total is refused before room is
            // made for the nodes and before it is narrowed to 32 bits below.
            total += n;
            if (total > kMapMaxNodes) return false;
            counts.push_back(n);
            holes.push_back(h);
            offsets.push_back(GetI32(b));
        }
    }
    std::vector<int> order = StoredNodeOrder(counts, offsets, shortSec);
    // Rebuild the node block exactly as stored: the sections are laid out
    // directly, since the editing calls would close region rings again.
    std::int64_t totalNodes = 0;
    for (std::int32_t n : counts) totalNodes += n;
    // No sections is a valid result: the object simply gains none.
    if (counts.empty()) return true;
    int first = 0;
    // Makes room for all sections and nodes in one call; first receives the index of the first new
    // section, to which the section numbers of the record are added below.
    if (!ObjInsertSections(o, static_cast<int>(counts.size()), static_cast<std::int32_t>(totalNodes), 0,
                           &first))
        return false;
    // Taken after the insertion, which has to make room in the data block; a pointer from before
    // it could be stale.
    char* base = static_cast<char*>(ObjGetDataPtr(o));
    if (!base) return false;
    std::intptr_t end = o->u.poly.dataSize;
    // The node loops write through raw pointers without further checks, so the block must be known
    // to hold all the nodes before the first one is stored. The data size is the point where the
    // new nodes begin.
    if (static_cast<std::int64_t>(GetHandleSize(&o->data)) < end + 8 * totalNodes) return false;
    for (int at : order) {
        // The index is copied here because the pointer declared in the node loop takes over the
        // name at.
        const std::size_t s = static_cast<std::size_t>(at);
        SectionRec* sec = ObjSections(o) + first + s;
        // The count stays zero until the whole array has been read, so a read that fails midway
        // leaves this section without nodes, not with partly filled ones.
        sec->nodeCount = 0;
        // Node offsets are byte offsets from the start of the data block, the same base that the
        // raw node pointer below uses.
        sec->nodeOffset = end;
        sec->holeCount = holes[s];
        IntRect box;
        RectSetEmpty(&box);
        auto* nodes = reinterpret_cast<unsigned char*>(base + end);
        for (std::int32_t i = 0; i < counts[s];) {
            // The points the block holds in one run; a point never spans two blocks.
            const unsigned char* at = nullptr;
            // Whole points are decoded straight from the reader's block, without a call for each.
            // With 10 compact points left and 30 bytes in the block, the run is 7 points.
            const std::int32_t run = std::min(counts[s] - i, CoordReaderSpan(&r, &at) / pointSize);
            // The block holds no further whole point, so one point is fetched through
            // CoordReaderGet, which gets the reader past the break; after that the runs resume.
            if (run <= 0) {
                IntPoint p;
                if (!getPoint(&p)) return false;
                std::memcpy(nodes + 8 * static_cast<std::size_t>(i), &p, 8);
                RectExtendByPoint(&box, &p);
                ++i;
                continue;
            }
            for (std::int32_t k = 0; k < run; ++k, ++i, at += pointSize) {
                const IntPoint p =
                    compact ? GetCompactPoint(at, origin) : IntPoint{GetI32(at), GetI32(at + 4)};
                std::memcpy(nodes + 8 * static_cast<std::size_t>(i), &p, 8);
                RectExtendByPoint(&box, &p);
            }
            // The run was read through the pointer, which leaves the reader where it was. Without
            // this step the next span would offer the same points again.
            CoordReaderSkip(&r, run * pointSize);
        }
        // The section becomes complete at this point: its count and box are set after all its
        // nodes are in place, and the data size then grows past them so that the next array starts
        // behind it.
        sec->nodeCount = counts[s];
        sec->bounds = box;
        end += 8 * static_cast<std::intptr_t>(counts[s]);
        o->u.poly.dataSize = static_cast<std::int32_t>(end);
    }
    return true;
}

// Collections: the parts in the order region, polyline, multipoint, each
// with its label point and bounds before its data; compact (type 55) points
// are relative to the collection's origin.
bool PutPoint(CoordWriter* w, const IntPoint& p, bool compact, const IntPoint& origin, std::int32_t* addr) {
    // Points of collections go through here one at a time, as two 16-bit distances from the origin
    // or as two 32-bit coordinates. GetPoint must use the same widths.
    unsigned char b[8];
    if (compact) {
        PutCompactPoint(b, p.x, p.y, origin);
    } else {
        PutI32(b, p.x);
        PutI32(b + 4, p.y);
    }
    std::int32_t a = 0;
    if (!CoordWriterPut(w, b, compact ? 4 : 8, &a)) return false;
    // Stored only while the slot is still zero, so a series of calls with the same pointer ends up
    // with the address of its first point. The caller must clear the slot before the first call.
    if (addr && !*addr) *addr = a;
    return true;
}

bool GetPoint(CoordReader& r, IntPoint* p, bool compact, const IntPoint& origin) {
    unsigned char b[8];
    if (!CoordReaderGet(&r, b, compact ? 4 : 8)) return false;
    *p = compact ? GetCompactPoint(b, origin) : IntPoint{GetI32(b), GetI32(b + 4)};
    return true;
}

// Writes the parts one after another into a single run of data. The first two entries of the kinds
// array match sizes[0] for the region and sizes[1] for the polyline, while a multipoint is
// described by its point count. The caller puts these numbers into the record, where the reader
// needs them to tell which parts follow.
bool WriteCollectionData(const MapObject* o, bool compact, const IntPoint& origin, CoordWriter* w,
                         std::int32_t* address, std::int32_t sizes[2], std::int32_t* points) {
    *address = 0;
    sizes[0] = sizes[1] = 0;
    *points = 0;
    const ObjectKind kinds[3] = {kObjRegion, kObjPolyline, kObjMultipoint};
    for (int k = 0; k < 3; ++k) {
        const MapObject* p = ObjCollPart(o, kinds[k]);
        // A part the collection lacks leaves no bytes behind; its zero count in the record tells
        // the reader to pass over it.
        if (!p) continue;
        const IntPoint label = kinds[k] == kObjMultipoint ? p->u.multipoint.label : p->u.poly.label;
        if (!PutPoint(w, label, compact, origin, address) ||
            !PutPoint(w, IntPoint{p->bounds.x1, p->bounds.y1}, compact, origin, address) ||
            !PutPoint(w, IntPoint{p->bounds.x2, p->bounds.y2}, compact, origin, address))
            return false;
        if (kinds[k] == kObjMultipoint) {
            const IntPoint* pts = static_cast<const IntPoint*>(ObjGetDataPtr(p));
            for (std::int32_t i = 0; i < p->u.multipoint.count; ++i)
                if (!PutPoint(w, pts[i], compact, origin, address)) return false;
            *points = p->u.multipoint.count;
        } else {
            // The part's own address is discarded, since its label point was written before it and
            // has already set the address of the collection. The long section types 46 and 47 are
            // used here, even for a part with one section.
            std::int32_t first = 0, stored = 0;
            if (!WritePolyData(p, compact ? 46 : 47, origin, w, &first, &stored)) return false;
            sizes[k] = stored;
        }
    }
    return true;
}

// Reads the parts a record announces into the collection.
bool ReadCollectionData(MapFileState* mf, MapObject* o, const unsigned char* rec, bool compact,
                        const IntPoint& origin, MapCursorState* cursor) {
    // These offsets must match EncodeCollection: address at 5, point count at 9, data sizes of
    // region and polyline at 13 and 17, their section counts at 21 and 23.
    std::int32_t points = GetI32(rec + 9);
    std::int32_t sizes[2] = {GetI32(rec + 13), GetI32(rec + 17)};
    int sections[2] = {GetI16(rec + 21), GetI16(rec + 23)};
    // Tested before the byte buffer is sized from it.
    if (points < 0 || points > kMapMaxNodes) return false;
    bool present[3] = {sections[0] > 0, sections[1] > 0, points > 0};
    // With no part announced the address is not followed, as the writer leaves it at 0 in that
    // case.
    if (!present[0] && !present[1] && !present[2]) return true;
    // One reader serves all the parts: each must consume exactly its own bytes, or the next one
    // starts in the wrong place.
    CoordReader r;
    if (!CoordReaderBegin(&r, mf, GetI32(rec + 5))) return false;
    const ObjectKind kinds[3] = {kObjRegion, kObjPolyline, kObjMultipoint};
    for (int k = 0; k < 3; ++k) {
        if (!present[k]) continue;
        IntPoint label, a, b;
        if (!GetPoint(r, &label, compact, origin) || !GetPoint(r, &a, compact, origin) ||
            !GetPoint(r, &b, compact, origin))
            return false;
        // A search's cursor lends its scratch part and byte buffer, kept from one object to the next.
        MemHandle h = nullptr;
        // Without a scratch part a temporary object is made. Only then does h hold something, so
        // the call to FreeMapObject at the end of the loop doesn't get the cursor's part.
        MapObject* part = MapCursorScratchPart(cursor, kinds[k]);
        if (!part && !NewMapObject(&h, &part, kinds[k], 0)) return false;
        bool ok;
        if (kinds[k] == kObjMultipoint) {
            const std::int32_t bytes = points * 8;
            std::vector<unsigned char> own;
            unsigned char* buf = nullptr;
            // The local vector steps in when there is no cursor or when its buffer can't be
            // resized. Either way the points are gathered first and appended in one call.
            if (cursor && MapCursorBufferResize(cursor, bytes)) {
                buf = cursor->objectBytes.data();
            } else {
                own.resize(static_cast<std::size_t>(bytes));
                buf = own.data();
            }
            ok = true;
            for (std::int32_t i = 0; ok && i < points; ++i) {
                IntPoint p;
                ok = GetPoint(r, &p, compact, origin);
                std::memcpy(buf + 8 * static_cast<std::size_t>(i), &p, 8);
            }
            ok = ok && ObjMultipointAppend(part, points, reinterpret_cast<const IntPoint*>(buf));
        } else {
            ok = ReadPolyDataFrom(r, part, compact ? 46 : 47, sizes[k], sections[k], origin);
        }
        if (ok) {
            ObjUpdateBounds(part);
            ok = ObjCollAddObject(o, part, 1) != 0;
        }
        FreeMapObject(&h);
        if (!ok) return false;
        // The label and bounds are set on the part held by the collection, not on the temporary
        // one, and only after it was added, so the stored values replace whatever the steps before
        // computed.
        MapObject* kept = ObjCollPart(o, kinds[k]);
        if (kept) {
            if (kinds[k] == kObjMultipoint)
                kept->u.multipoint.label = label;
            else
                kept->u.poly.label = label;
            kept->bounds = IntRect{a.x, a.y, b.x, b.y};
        }
    }
    return true;
}

// ---- Layout frames ----

constexpr int kFrameTitleSize = 60;

// The title goes into the record in the file's character set, cut to fit
// with its terminating zero.
void PutFrameTitle(MapFileState* mf, const MapObject* o, unsigned char* p) {
    // Four times the title size gives a conversion room to grow. Just 59 bytes are copied in, and
    // the zeros behind them end the title.
    char buf[kFrameTitleSize * 4] = {};
    std::memcpy(buf, o->u.frame.windowTitle, kFrameTitleSize - 1);
    // When the conversion fails the title is copied in again unconverted, so the record still
    // carries a name.
    if (mf && mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf, sizeof(buf), SysCharset(), mf->charset))
        std::memcpy(buf, o->u.frame.windowTitle, kFrameTitleSize - 1);
    // Cuts a converted title that grew too long. The 60 bytes then fill record bytes 9 to 68
    // exactly, right before the frame's bounds at 69.
    buf[kFrameTitleSize - 1] = 0;
    std::memcpy(p, buf, kFrameTitleSize);
}

void GetFrameTitle(MapFileState* mf, const unsigned char* p, MapObject* o) {
    char buf[kFrameTitleSize * 4] = {};
    // Byte 60 of the field is not taken, so a stored title without a terminator still ends inside
    // the buffer.
    std::memcpy(buf, p, kFrameTitleSize - 1);
    if (mf && mf->charset && mf->charset != SysCharset() &&
        !CsConvertN(buf, sizeof(buf), mf->charset, SysCharset())) {
        // A failed conversion may have left part of its output behind, so the buffer is cleared
        // before the stored bytes are put back.
        std::memset(buf, 0, sizeof(buf));
        std::memcpy(buf, p, kFrameTitleSize - 1);
    }
    buf[kFrameTitleSize - 1] = 0;
    std::memcpy(o->u.frame.windowTitle, buf, kFrameTitleSize);
}

// ---- Counted arrays (kinds 11 and 12) ----
// Kind 11 holds six i16 values an element (12 bytes in memory and on file);
// kind 12 an i32, an f64 and an i16, laid out in memory at offsets 0, 8 and
// 16 of a 24-byte element and stored as 14 bytes. Each field is one value
// of the coordinate chain.

constexpr int kArray12Element = 12;
// The memory size of an element, including the unused bytes around its fields; on file it takes 4
// + 8 + 2 = 14 bytes.
constexpr int kArray24Element = 24;

// Writes the fields in the order ReadArrayData expects them, with one CoordWriterPut call a field.
// An empty array succeeds with address 0, while a count without a data block is a failure.
bool WriteArrayData(const MapObject* o, CoordWriter* w, std::int32_t* address) {
    *address = 0;
    int n = o->u.array.count;
    if (n == 0) return true;
    const auto* d = static_cast<const unsigned char*>(ObjGetDataPtr(o));
    if (!d) return false;
    bool first = true;
    auto put = [&](const unsigned char* bytes, int size) {
        std::int32_t addr = 0;
        if (!CoordWriterPut(w, bytes, size, &addr)) return false;
        if (first) *address = addr;
        first = false;
        return true;
    };
    for (int i = 0; i < n; ++i) {
        // Eight bytes hold the widest field, the f64.
        unsigned char v[8];
        if (o->kind == kObjArray12) {
            const unsigned char* e = d + i * kArray12Element;
            for (int k = 0; k < 6; ++k) {
                std::int16_t x;
                std::memcpy(&x, e + 2 * k, 2);
                PutI16(v, x);
                if (!put(v, 2)) return false;
            }
        } else {
            const unsigned char* e = d + i * kArray24Element;
            std::int32_t a;
            double f;
            std::int16_t c;
            std::memcpy(&a, e, 4);
            std::memcpy(&f, e + 8, 8);
            std::memcpy(&c, e + 16, 2);
            PutI32(v, a);
            if (!put(v, 4)) return false;
            PutF64(v, f);
            if (!put(v, 8)) return false;
            PutI16(v, c);
            if (!put(v, 2)) return false;
        }
    }
    return true;
}

// Fills the object's data block from the chain. DecodeArray passes a count taken from one byte, so
// the block needs at most 255 * 24 = 6120 bytes.
bool ReadArrayData(MapFileState* mf, MapObject* o, std::int32_t coord, int count) {
    int element = o->kind == kObjArray12 ? kArray12Element : kArray24Element;
    std::uint32_t need = static_cast<std::uint32_t>(count * element);
    if (count == 0) return true;
    // A block left from an earlier read is reused when it is large enough. A smaller one is
    // replaced only if ObjBlockMayGrow allows it; otherwise the read fails.
    if (!o->data || GetHandleSize(&o->data) < need) {
        if (o->data && !ObjBlockMayGrow(o)) return false;
        void* p = nullptr;
        if (!ObjDataAlloc(need, &o->data, &p, 1)) return false;
    }
    auto* d = static_cast<unsigned char*>(ObjGetDataPtr(o));
    if (!d) return false;
    // Clears what a reused block still holds, including the bytes between the fields of a 24-byte
    // element, which the loop below doesn't set.
    std::memset(d, 0, need);
    CoordReader r;
    if (!CoordReaderBegin(&r, mf, coord)) return false;
    for (int i = 0; i < count; ++i) {
        unsigned char v[8];
        if (o->kind == kObjArray12) {
            unsigned char* e = d + i * kArray12Element;
            for (int k = 0; k < 6; ++k) {
                if (!CoordReaderGet(&r, v, 2)) return false;
                std::int16_t x = GetI16(v);
                std::memcpy(e + 2 * k, &x, 2);
            }
        } else {
            unsigned char* e = d + i * kArray24Element;
            if (!CoordReaderGet(&r, v, 4)) return false;
            std::int32_t a = GetI32(v);
            if (!CoordReaderGet(&r, v, 8)) return false;
            double f = GetF64(v);
            if (!CoordReaderGet(&r, v, 2)) return false;
            std::int16_t c = GetI16(v);
            std::memcpy(e, &a, 4);
            std::memcpy(e + 8, &f, 8);
            std::memcpy(e + 16, &c, 2);
        }
    }
    // Set last: DecodeArray has put the count to 0, so a read that stops early leaves an array
    // that counts as empty.
    o->u.array.count = static_cast<std::uint8_t>(count);
    return true;
}

// ---- Record codecs, one per family ----
// What a record writer and reader need besides the descriptor.
struct RecordWrite {
    // Null when MapFileWriteObjectAt builds a record outside a file.
    MapFileState* mf;
    const MapObject* o;
    int type;
    const MapRecordType& d;
    // A reference, like the descriptor above it, so this structure must not outlive the call it
    // was made for. MapFileWriteObjectAt even passes a temporary point.
    const IntPoint& origin;
    // Null when only the record is wanted; WriteTextData then leaves the text out.
    CoordWriter* data;
    // Arrives zero-filled by WriteMapObject, with the type in byte 0 and the row number in bytes 1
    // to 4. The encoders therefore begin at offset 5 and may skip bytes they have no value for.
    unsigned char* out;
    int keepCounts;
};

struct RecordRead {
    MapFileState* mf;
    const unsigned char* rec;
    int type;
    const MapRecordType& d;
    const IntPoint& origin;
    // Its kind and bounds are already set by ReadMapObject when a decoder is called. Points,
    // rectangles, ellipses, frames and texts take their coordinates or box from these bounds and
    // don't read them a second time.
    MapObject* o;
    // Zero reads the record alone: the decoders then leave the coordinate chain untouched, and
    // texts, multipoints and arrays come out with a count or length of 0.
    int withData;
    int keepCounts;
    // Used by DecodeCollection alone, and may be null.
    MapCursorState* cursor;
};

bool IsCompact(const MapRecordType& d) {
    return d.form == kRecFormCompact;
}
bool IsInline(const MapRecordType& d) {
    return d.form == kRecFormInline;
}

IntRect PointRect(const IntPoint& p) {
    return IntRect{p.x, p.y, p.x, p.y};
}
IntPoint GetPoint32(const unsigned char* p) {
    return IntPoint{GetI32(p), GetI32(p + 4)};
}

// Points with a vector symbol.
bool EncodePoint(const RecordWrite& w) {
    const MapObject* o = w.o;
    // A compact record takes the point at 5 to 8 and the symbol index at 9, ten bytes in all. The
    // wider forms take 32-bit coordinates at 5 to 12 and then, from 13, either a one-byte index or
    // the eight bytes of the packed symbol, which explains the sizes 14 and 21.
    if (IsCompact(w.d)) {
        PutCompactPoint(w.out + 5, o->u.point.x, o->u.point.y, w.origin);
        w.out[9] = static_cast<unsigned char>(SymbolIndex(w.mf, o->u.point.symbol, w.keepCounts));
        return true;
    }
    PutI32(w.out + 5, o->u.point.x);
    PutI32(w.out + 9, o->u.point.y);
    if (IsInline(w.d))
        PackSymbol8(&o->u.point.symbol, w.out + 13);
    else
        w.out[13] = static_cast<unsigned char>(SymbolIndex(w.mf, o->u.point.symbol, w.keepCounts));
    return true;
}
void BoundsPoint(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    *out = PointRect(IsCompact(d) ? GetCompactPoint(rec + 5, origin) : GetPoint32(rec + 5));
}
bool DecodePoint(const RecordRead& r) {
    MapObject* o = r.o;
    // The point was already decoded into the bounds, whose two corners coincide for a point;
    // reading corner 1 back keeps the offset arithmetic in BoundsPoint alone.
    o->u.point.x = o->bounds.x1;
    o->u.point.y = o->bounds.y1;
    if (IsInline(r.d))
        UnpackSymbol8(r.rec + 13, &o->u.point.symbol);
    else
        o->u.point.symbol = SymbolAt(r.mf, r.rec[IsCompact(r.d) ? 9 : 13], r.keepCounts);
    return true;
}

// Points with a font symbol.
bool EncodeFontPoint(const RecordWrite& w) {
    const MapObject* o = w.o;
    unsigned char* out = w.out;
    const SymbolStyle& sy = o->u.point.symbol;
    // The symbol fields at 5 to 16 lie before the coordinates and have the same place in all three
    // forms. Only what follows offset 17 depends on the form.
    out[5] = static_cast<unsigned char>(sy.shape);
    out[6] = static_cast<unsigned char>(sy.size);
    PutSymbolFont8(out + 7, sy);
    PutI16(out + 15, sy.rotation);
    if (IsCompact(w.d)) {
        PutCompactPoint(out + 17, o->u.point.x, o->u.point.y, w.origin);
        out[21] = static_cast<unsigned char>(NameIndex(w.mf, sy.fontName, w.keepCounts));
        return true;
    }
    PutI32(out + 17, o->u.point.x);
    PutI32(out + 21, o->u.point.y);
    if (IsInline(w.d))
        PutName32(out + 25, sy.fontName);
    else
        out[25] = static_cast<unsigned char>(NameIndex(w.mf, sy.fontName, w.keepCounts));
    return true;
}
void BoundsFontPoint(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    *out = PointRect(IsCompact(d) ? GetCompactPoint(rec + 17, origin) : GetPoint32(rec + 17));
}
bool DecodeFontPoint(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    SymbolStyle& sy = r.o->u.point.symbol;
    // Starts from a fresh symbol, because here the record itself holds the values and no entry of
    // the symbol table is used. The kind isn't stored: the record type implies it.
    sy = SymbolStyle{};
    sy.kind = kSymbolFont;
    sy.shape = rec[5];
    sy.size = rec[6];
    GetSymbolFont8(rec + 7, &sy);
    sy.rotation = GetI16(rec + 15);
    if (IsInline(r.d))
        GetName32(rec + 25, sy.fontName);
    else
        NameAt(r.mf, rec[IsCompact(r.d) ? 21 : 25], r.keepCounts, sy.fontName);
    r.o->u.point.x = r.o->bounds.x1;
    r.o->u.point.y = r.o->bounds.y1;
    return true;
}

// Points with a bitmap symbol.
bool EncodeBitmapPoint(const RecordWrite& w) {
    const MapObject* o = w.o;
    unsigned char* out = w.out;
    const SymbolStyle& sy = o->u.point.symbol;
    // Byte 5 has no value here and keeps the zero from WriteMapObject.
    out[6] = CustomBits(sy.bitmapStyle);
    if (IsCompact(w.d)) {
        PutCompactPoint(out + 7, o->u.point.x, o->u.point.y, w.origin);
        out[11] = static_cast<unsigned char>(SymbolIndex(w.mf, sy, w.keepCounts));
        out[12] = static_cast<unsigned char>(NameIndex(w.mf, sy.bitmapName, w.keepCounts));
        return true;
    }
    PutI32(out + 7, o->u.point.x);
    PutI32(out + 11, o->u.point.y);
    if (IsInline(w.d)) {
        PackSymbol8(&sy, out + 15);
        PutName32(out + 23, sy.bitmapName);
    } else {
        out[15] = static_cast<unsigned char>(SymbolIndex(w.mf, sy, w.keepCounts));
        out[16] = static_cast<unsigned char>(NameIndex(w.mf, sy.bitmapName, w.keepCounts));
    }
    return true;
}
void BoundsBitmapPoint(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin,
                       IntRect* out) {
    *out = PointRect(IsCompact(d) ? GetCompactPoint(rec + 7, origin) : GetPoint32(rec + 7));
}
bool DecodeBitmapPoint(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    SymbolStyle& sy = r.o->u.point.symbol;
    if (IsInline(r.d)) {
        sy = SymbolStyle{};
        UnpackSymbol8(rec + 15, &sy);
        GetName32(rec + 23, sy.bitmapName);
    } else {
        bool compact = IsCompact(r.d);
        // The table entry overwrites the whole symbol, so the bitmap name must be filled in after
        // it.
        sy = SymbolAt(r.mf, rec[compact ? 11 : 15], r.keepCounts);
        NameAt(r.mf, rec[compact ? 12 : 16], r.keepCounts, sy.bitmapName);
    }
    // Set after both branches, since each of them replaces the whole symbol. The kind follows from
    // the record type, and the style bits come from the record's own byte 6, not from the table.
    sy.kind = kSymbolBitmap;
    sy.bitmapStyle = CustomStyle(rec[6]);
    r.o->u.point.x = r.o->bounds.x1;
    r.o->u.point.y = r.o->bounds.y1;
    return true;
}

// Two points and a pen without a brush. Compact points take bytes 5 to 12 with the pen index at
// 13; the wider forms use bytes 5 to 20 with the pen at 21, as a one-byte index or six packed
// bytes, for sizes 22 and 27.
bool EncodeLine(const RecordWrite& w) {
    const MapObject* o = w.o;
    if (IsCompact(w.d)) {
        PutCompactPoint(w.out + 5, o->u.line.x1, o->u.line.y1, w.origin);
        PutCompactPoint(w.out + 9, o->u.line.x2, o->u.line.y2, w.origin);
        PutPenBrush(w.mf, o, w.out + 13, false, false, w.keepCounts);
        return true;
    }
    PutI32(w.out + 5, o->u.line.x1);
    PutI32(w.out + 9, o->u.line.y1);
    PutI32(w.out + 13, o->u.line.x2);
    PutI32(w.out + 17, o->u.line.y2);
    PutPenBrush(w.mf, o, w.out + 21, IsInline(w.d), false, w.keepCounts);
    return true;
}
void BoundsLine(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    IntPoint a = IsCompact(d) ? GetCompactPoint(rec + 5, origin) : GetPoint32(rec + 5);
    IntPoint b = IsCompact(d) ? GetCompactPoint(rec + 9, origin) : GetPoint32(rec + 13);
    // The ends may lie in any direction from each other, so the box is built from both. The
    // direction itself is kept by DecodeLine, which reads the ends again in their stored order.
    RectFromPoints(out, &a, &b);
}
bool DecodeLine(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    if (IsCompact(r.d)) {
        IntPoint a = GetCompactPoint(rec + 5, r.origin), b = GetCompactPoint(rec + 9, r.origin);
        r.o->u.line = {a.x, a.y, b.x, b.y};
        GetPenBrush(r.mf, rec + 13, r.o, false, false, r.keepCounts);
    } else {
        r.o->u.line = {GetI32(rec + 5), GetI32(rec + 9), GetI32(rec + 13), GetI32(rec + 17)};
        GetPenBrush(r.mf, rec + 21, r.o, IsInline(r.d), false, r.keepCounts);
    }
    return true;
}

// Stores two rectangles, the one the arc is cut from and then the bounds of the arc itself.
// BoundsArc reads the second, so a record's extent is known without working with the angles.
bool EncodeArc(const RecordWrite& w) {
    const MapObject* o = w.o;
    PutI16(w.out + 5, o->u.arc.start);
    PutI16(w.out + 7, o->u.arc.end);
    if (IsCompact(w.d)) {
        PutCompactRect(w.out + 9, o->u.arc.rect, w.origin);
        PutCompactRect(w.out + 17, o->bounds, w.origin);
        PutPenBrush(w.mf, o, w.out + 25, false, false, w.keepCounts);
    } else {
        PutRect(w.out + 9, o->u.arc.rect);
        PutRect(w.out + 25, o->bounds);
        PutPenBrush(w.mf, o, w.out + 41, IsInline(w.d), false, w.keepCounts);
    }
    return true;
}
void BoundsArc(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    *out = IsCompact(d) ? GetCompactRect(rec + 17, origin) : GetRect(rec + 25);
}
bool DecodeArc(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    MapObject* o = r.o;
    o->u.arc.start = GetI16(rec + 5);
    o->u.arc.end = GetI16(rec + 7);
    if (IsCompact(r.d)) {
        o->u.arc.rect = GetCompactRect(rec + 9, r.origin);
        GetPenBrush(r.mf, rec + 25, o, false, false, r.keepCounts);
    } else {
        o->u.arc.rect = GetRect(rec + 9);
        GetPenBrush(r.mf, rec + 41, o, IsInline(r.d), false, r.keepCounts);
    }
    // The end lies after the start, whole turns later. A record from outside
    // may hold angles no arc has, near the end of the 16-bit range: they are
    // taken within one turn, so that the end can be reached at all.
    int start = o->u.arc.start, end = o->u.arc.end;
    // Adds as many whole turns of 3600 as bring the end past the start. Start 2700 and end 900
    // give 4500; equal angles give one full turn.
    if (end <= start) end += ((start - end) / 3600 + 1) * 3600;
    // The moved end no longer fits in 16 bits, so both angles are brought into 0 to 3599 first.
    // Start 32000 and end 31000 would give 34600; reduced they are 3200 and 2200, and the end
    // becomes 5800. The result can't exceed 7199, so the casts below lose nothing.
    if (end > INT16_MAX) {
        // In C++ the remainder of a negative number is negative, hence the added turn and second
        // remainder: -100 becomes 3500.
        start = (start % 3600 + 3600) % 3600;
        end = (o->u.arc.end % 3600 + 3600) % 3600;
        if (end <= start) end += 3600;
    }
    o->u.arc.start = static_cast<std::int16_t>(start);
    o->u.arc.end = static_cast<std::int16_t>(end);
    return true;
}

// Rectangles and ellipses: the bounds and the styles.
bool EncodeRect(const RecordWrite& w) {
    if (IsCompact(w.d)) {
        PutCompactRect(w.out + 5, w.o->bounds, w.origin);
        PutPenBrush(w.mf, w.o, w.out + 13, false, true, w.keepCounts);
    } else {
        PutRect(w.out + 5, w.o->bounds);
        PutPenBrush(w.mf, w.o, w.out + 21, IsInline(w.d), true, w.keepCounts);
    }
    return true;
}
void BoundsRect(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    *out = IsCompact(d) ? GetCompactRect(rec + 5, origin) : GetRect(rec + 5);
}
bool DecodeRect(const RecordRead& r) {
    // Only the styles are left to read, because the bounds that describe the shape were set before
    // the decoder ran.
    if (IsCompact(r.d))
        GetPenBrush(r.mf, r.rec + 13, r.o, false, true, r.keepCounts);
    else
        GetPenBrush(r.mf, r.rec + 21, r.o, IsInline(r.d), true, r.keepCounts);
    return true;
}

// The corner sizes come first and take 2 bytes each in the compact form but 4 in the others. This
// moves the bounds from offset 9 to 13 and the styles from 17 to 29; BoundsRoundRect and
// DecodeRoundRect depend on the same offsets.
bool EncodeRoundRect(const RecordWrite& w) {
    const MapObject* o = w.o;
    if (IsCompact(w.d)) {
        PutI16(w.out + 5, static_cast<std::int16_t>(o->u.roundRect.cornerX));
        PutI16(w.out + 7, static_cast<std::int16_t>(o->u.roundRect.cornerY));
        PutCompactRect(w.out + 9, o->bounds, w.origin);
        PutPenBrush(w.mf, o, w.out + 17, false, true, w.keepCounts);
    } else {
        PutI32(w.out + 5, o->u.roundRect.cornerX);
        PutI32(w.out + 9, o->u.roundRect.cornerY);
        PutRect(w.out + 13, o->bounds);
        PutPenBrush(w.mf, o, w.out + 29, IsInline(w.d), true, w.keepCounts);
    }
    return true;
}
void BoundsRoundRect(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    *out = IsCompact(d) ? GetCompactRect(rec + 9, origin) : GetRect(rec + 13);
}
bool DecodeRoundRect(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    if (IsCompact(r.d)) {
        r.o->u.roundRect.cornerX = GetI16(rec + 5);
        r.o->u.roundRect.cornerY = GetI16(rec + 7);
        GetPenBrush(r.mf, rec + 17, r.o, false, true, r.keepCounts);
    } else {
        r.o->u.roundRect.cornerX = GetI32(rec + 5);
        r.o->u.roundRect.cornerY = GetI32(rec + 9);
        GetPenBrush(r.mf, rec + 29, r.o, IsInline(r.d), true, r.keepCounts);
    }
    return true;
}

// Uses the centre of the object's own bounds as the origin for compact points, not the origin
// passed in, and stores that centre in the record. The coordinate data is written first, because
// the record holds its address and sizes.
bool EncodeCollection(const RecordWrite& w) {
    const MapObject* o = w.o;
    unsigned char* out = w.out;
    const IntRect& b = o->bounds;
    bool compact = IsCompact(w.d);
    bool inlineForm = IsInline(w.d);
    IntPoint centre{};
    RectCenter(&b, &centre);
    std::int32_t coord = 0, sizes[2], points = 0;
    if (!WriteCollectionData(o, compact, centre, w.data, &coord, sizes, &points)) return false;
    const MapObject* reg = ObjCollPart(o, kObjRegion);
    const MapObject* pl = ObjCollPart(o, kObjPolyline);
    const MapObject* mp = ObjCollPart(o, kObjMultipoint);
    PutI32(out + 5, coord);
    PutI32(out + 9, points);
    PutI32(out + 13, sizes[0]);
    PutI32(out + 17, sizes[1]);
    // A section count of 0 marks a missing part, which ReadCollectionData then passes over.
    PutI16(out + 21, static_cast<std::int16_t>(reg ? ObjSectionCount(reg) : 0));
    PutI16(out + 23, static_cast<std::int16_t>(pl ? ObjSectionCount(pl) : 0));
    // Missing parts get default styles, so the style fields of the record are filled in whichever
    // parts exist.
    SymbolStyle sy = mp ? mp->u.multipoint.symbol : DefaultSymbol();
    PutSymbolDesc(out + 25, sy);
    PutSymbolStyles(w.mf, out + 40, sy, inlineForm, w.keepCounts);
    PenStyle regionPen = reg ? reg->pen : DefaultPen();
    PenStyle linePen = pl ? pl->pen : DefaultPen();
    BrushStyle brush = reg ? reg->brush : DefaultBrush();
    // Inline styles need more room, so the layout parts here: symbol from 40, the two pens at 80
    // and 86, the brush at 92 and the bounds at 100 to 115, which makes 116 bytes.
    if (inlineForm) {
        PackPenRecord(&regionPen, out + 80);
        PackPenRecord(&linePen, out + 86);
        PackBrushRecord(&brush, out + 92);
        PutRect(out + 100, b);
        return true;
    }
    out[42] = static_cast<unsigned char>(PenIndex(w.mf, regionPen, w.keepCounts));
    out[43] = static_cast<unsigned char>(PenIndex(w.mf, linePen, w.keepCounts));
    out[44] = static_cast<unsigned char>(BrushIndex(w.mf, brush, w.keepCounts));
    // Both forms with style indexes end at 61 bytes: the centre (8 bytes) and compact bounds (8
    // bytes) take as much room as one full rectangle.
    if (compact) {
        PutI32(out + 45, centre.x);
        PutI32(out + 49, centre.y);
        PutCompactRect(out + 53, b, centre);
    } else {
        PutRect(out + 45, b);
    }
    return true;
}
// The origin parameter is ignored, since a compact collection carries its own centre at offset 45.
void BoundsCollection(const unsigned char* rec, const MapRecordType& d, const IntPoint&, IntRect* out) {
    if (IsCompact(d))
        *out = GetCompactRect(rec + 53, GetPoint32(rec + 45));
    else
        *out = GetRect(rec + (IsInline(d) ? 100 : 45));
}
// Reads the parts first and gives them their styles afterwards, because the styles belong to the
// parts and have nowhere to go before these exist.
bool DecodeCollection(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    MapObject* o = r.o;
    bool compact = IsCompact(r.d);
    bool inlineForm = IsInline(r.d);
    // Kept aside because adding parts may change the collection's bounds; the stored ones are put
    // back once the parts are in.
    IntRect bounds = o->bounds;
    IntPoint centre = compact ? GetPoint32(rec + 45) : IntPoint{0, 0};
    if (r.withData) {
        if (!ReadCollectionData(r.mf, o, rec, compact, centre, r.cursor)) {
            ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
            return false;
        }
        o->bounds = bounds;
    }
    PenStyle regionPen, linePen;
    BrushStyle brush;
    if (inlineForm) {
        UnpackPenRecord(rec + 80, &regionPen);
        UnpackPenRecord(rec + 86, &linePen);
        UnpackBrushRecord(rec + 92, &brush);
    } else {
        regionPen = PenAt(r.mf, rec[42], r.keepCounts);
        linePen = PenAt(r.mf, rec[43], r.keepCounts);
        brush = BrushAt(r.mf, rec[44], r.keepCounts);
    }
    SymbolStyle sy = GetSymbolDesc(r.mf, rec + 25, rec + 40, inlineForm, r.keepCounts);
    if (MapObject* p = ObjCollPart(o, kObjRegion)) {
        p->pen = regionPen;
        p->brush = brush;
    }
    if (MapObject* p = ObjCollPart(o, kObjPolyline)) p->pen = linePen;
    if (MapObject* p = ObjCollPart(o, kObjMultipoint)) p->u.multipoint.symbol = sy;
    return true;
}

// The text goes to the coordinate chain first, so that its address can be stored at 5. Bytes 5 to
// 22 are the same in all forms; the line end, height, font name, box and pen after them shift with
// the widths of the form.
bool EncodeText(const RecordWrite& w) {
    const MapObject* o = w.o;
    unsigned char* out = w.out;
    const ObjTextVariant& tx = o->u.text;
    std::int32_t coord = 0;
    if (!WriteTextData(w.mf, o, w.data, &coord)) return false;
    PutI32(out + 5, coord);
    PutI32(out + 9, static_cast<std::int32_t>(TextBits(o)));
    PutI16(out + 13, tx.angle);
    PackFontStyle8(&tx.font, out + 15);
    // One field serves two meanings: flag 0x100 says that it holds the font's point size and not a
    // height in coordinates. DecodeText must know the flags before it can assign the value.
    std::int32_t height = (tx.flags & 0x100) ? tx.font.pointSize : tx.height;
    if (IsCompact(w.d)) {
        PutCompactPoint(out + 23, tx.lineEnd.x, tx.lineEnd.y, w.origin);
        PutI16(out + 27, static_cast<std::int16_t>(height));
        out[29] = static_cast<unsigned char>(NameIndex(w.mf, tx.font.faceName, w.keepCounts));
        PutCompactRect(out + 30, tx.box, w.origin);
        out[38] = static_cast<unsigned char>(PenIndex(w.mf, o->pen, w.keepCounts));
        return true;
    }
    PutI32(out + 23, tx.lineEnd.x);
    PutI32(out + 27, tx.lineEnd.y);
    PutI32(out + 31, height);
    if (IsInline(w.d)) {
        PutName32(out + 35, tx.font.faceName);
        PutRect(out + 67, tx.box);
        PackPenRecord(&o->pen, out + 83);
    } else {
        out[35] = static_cast<unsigned char>(NameIndex(w.mf, tx.font.faceName, w.keepCounts));
        PutRect(out + 36, tx.box);
        out[52] = static_cast<unsigned char>(PenIndex(w.mf, o->pen, w.keepCounts));
    }
    return true;
}
void BoundsText(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    if (IsCompact(d))
        *out = GetCompactRect(rec + 30, origin);
    else
        *out = GetRect(rec + (IsInline(d) ? 67 : 36));
}
bool DecodeText(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    MapObject* o = r.o;
    ObjTextVariant& tx = o->u.text;
    std::uint32_t bits = static_cast<std::uint32_t>(GetI32(rec + 9));
    int length = static_cast<int>(bits & 0xFFFF);
    tx.flags = ((bits >> 24) & 0xFF) | ((bits & 0x800000) ? 0x100u : 0);
    // Texts of 256 characters or more are read without rotation, whatever angle the record holds.
    tx.angle = length >= 256 ? 0 : GetI16(rec + 13);
    UnpackFontStyle8(rec + 15, &tx.font);
    std::int32_t height;
    // The stored bounds are the text box alone. It is copied before the line end can widen the
    // bounds further down, so the box stays that of the text itself.
    tx.box = o->bounds;
    if (IsCompact(r.d)) {
        tx.lineEnd = GetCompactPoint(rec + 23, r.origin);
        height = GetI16(rec + 27);
        NameAt(r.mf, rec[29], r.keepCounts, tx.font.faceName);
        o->pen = PenAt(r.mf, rec[38], r.keepCounts);
    } else {
        tx.lineEnd = GetPoint32(rec + 23);
        height = GetI32(rec + 31);
        if (IsInline(r.d)) {
            GetName32(rec + 35, tx.font.faceName);
            UnpackPenRecord(rec + 83, &o->pen);
        } else {
            NameAt(r.mf, rec[35], r.keepCounts, tx.font.faceName);
            o->pen = PenAt(r.mf, rec[52], r.keepCounts);
        }
    }
    if (tx.flags & 0x100)
        tx.font.pointSize = static_cast<std::int16_t>(height);
    else
        tx.height = height;
    // MapRecordBounds returns the plain box, so for a text with a label line the decoded object
    // can have larger bounds than its record reports.
    if (TextHasLabelLine(tx.flags)) RectExtendByPoint(&o->bounds, &tx.lineEnd);
    // The length from the record only tells how many bytes to read. The object counts as empty
    // until ObjSetText has stored the text, which is also its state when the data isn't asked for.
    tx.length = 0;
    if (r.withData && !ReadTextData(r.mf, o, GetI32(rec + 5), length)) {
        ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
        return false;
    }
    return true;
}

// Writes the points first, in compact form as distances from the centre of the bounds, and then
// the record that points at them. The count is checked against kMapMaxNodes here because
// DecodeMultipoint refuses anything beyond it.
bool EncodeMultipoint(const RecordWrite& w) {
    const MapObject* o = w.o;
    unsigned char* out = w.out;
    const IntRect& b = o->bounds;
    std::int32_t n = o->u.multipoint.count;
    const IntPoint* pts = static_cast<const IntPoint*>(ObjGetDataPtr(o));
    if (n < 0 || n > kMapMaxNodes || (n > 0 && !pts)) return false;
    IntPoint centre{};
    RectCenter(&b, &centre);
    bool compact = IsCompact(w.d);
    std::int32_t coord = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        unsigned char pb[8];
        if (compact) {
            PutCompactPoint(pb, pts[i].x, pts[i].y, centre);
        } else {
            PutI32(pb, pts[i].x);
            PutI32(pb + 4, pts[i].y);
        }
        std::int32_t addr = 0;
        if (!CoordWriterPut(w.data, pb, compact ? 4 : 8, &addr)) return false;
        // Just the first point's address is kept; with no points it stays 0.
        if (i == 0) coord = addr;
    }
    PutI32(out + 5, coord);
    PutI32(out + 9, n);
    const SymbolStyle& sy = o->u.multipoint.symbol;
    PutSymbolDesc(out + 13, sy);
    PutSymbolStyles(w.mf, out + 28, sy, IsInline(w.d), w.keepCounts);
    const IntPoint& lp = o->u.multipoint.label;
    if (compact) {
        PutCompactPoint(out + 30, lp.x, lp.y, centre);
        PutI32(out + 34, centre.x);
        PutI32(out + 38, centre.y);
        PutCompactRect(out + 42, b, centre);
    } else {
        // The styles begin at 28 and take 2 bytes as indexes but 40 when stored whole, so the
        // label point starts at 30 or 68. The bounds follow 8 bytes later, at 38 or 76, where
        // BoundsMultipoint looks for them.
        int at = IsInline(w.d) ? 68 : 30;
        PutI32(out + at, lp.x);
        PutI32(out + at + 4, lp.y);
        PutRect(out + at + 8, b);
    }
    return true;
}
void BoundsMultipoint(const unsigned char* rec, const MapRecordType& d, const IntPoint&, IntRect* out) {
    if (IsCompact(d))
        *out = GetCompactRect(rec + 42, GetPoint32(rec + 34));
    else
        *out = GetRect(rec + (IsInline(d) ? 76 : 38));
}
// Compact points can't be decoded without the centre stored at 34, so that is read before the
// label and the points.
bool DecodeMultipoint(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    MapObject* o = r.o;
    bool compact = IsCompact(r.d);
    o->u.multipoint.symbol = GetSymbolDesc(r.mf, rec + 13, rec + 28, IsInline(r.d), r.keepCounts);
    IntPoint centre{};
    if (compact) {
        centre = GetPoint32(rec + 34);
        o->u.multipoint.label = GetCompactPoint(rec + 30, centre);
    } else {
        o->u.multipoint.label = GetPoint32(rec + (IsInline(r.d) ? 68 : 30));
    }
    std::int32_t n = GetI32(rec + 9);
    // The stored number is not taken over directly: the count stays 0 until ObjMultipointAppend
    // has added the points that were actually read.
    o->u.multipoint.count = 0;
    if (!r.withData) return true;
    // Checked before the vector is sized from it.
    if (n < 0 || n > kMapMaxNodes) {
        ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
        return false;
    }
    std::vector<IntPoint> pts(static_cast<std::size_t>(n));
    bool ok = true;
    if (n > 0) {
        CoordReader cr;
        ok = CoordReaderBegin(&cr, r.mf, GetI32(rec + 5)) != 0;
        for (std::int32_t i = 0; ok && i < n; ++i) {
            unsigned char pb[8];
            ok = CoordReaderGet(&cr, pb, compact ? 4 : 8) != 0;
            if (ok) pts[i] = compact ? GetCompactPoint(pb, centre) : GetPoint32(pb);
        }
    }
    if (!ok || (n > 0 && !ObjMultipointAppend(o, n, pts.data()))) {
        ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
        return false;
    }
    return true;
}

// Polylines and regions: where the fields after the size field begin.
int PolyFieldsAt(const MapRecordType& d) {
    // A single-section record has no 16-bit section count, so its later fields start two bytes
    // earlier.
    return (d.poly & kRecPolySingle) ? 13 : 15;
}

bool EncodePoly(const RecordWrite& w) {
    const MapObject* o = w.o;
    unsigned char* out = w.out;
    const IntRect& b = o->bounds;
    bool compact = IsCompact(w.d);
    bool region = (w.d.poly & kRecPolyRegion) != 0;
    IntPoint centre{};
    RectCenter(&b, &centre);
    // Compact nodes are measured from the centre of the object, which the record stores, so they
    // reach equally far to both sides and the object may be up to 65534 wide. MapTypeCodeForm
    // tests for that limit. The full forms store whole coordinates and don't use the origin.
    const IntPoint& org = compact ? centre : w.origin;
    std::int32_t coord = 0, stored = 0;
    if (!WritePolyData(o, w.type, org, w.data, &coord, &stored)) return false;
    // The size takes the low 23 bits and the smooth flag bit 31, so a size above 0x7FFFFF can't be
    // represented. DecodePoly applies the same mask.
    std::uint32_t sizeField =
        (static_cast<std::uint32_t>(stored) & 0x7FFFFF) | ((o->u.poly.flags & kPolySmooth) ? 0x80000000u : 0);
    PutI32(out + 5, coord);
    PutI32(out + 9, static_cast<std::int32_t>(sizeField));
    int at = PolyFieldsAt(w.d);
    if (!(w.d.poly & kRecPolySingle)) PutI16(out + 13, static_cast<std::int16_t>(ObjSectionCount(o)));
    if (compact) {
        PutCompactPoint(out + at, o->u.poly.label.x, o->u.poly.label.y, centre);
        PutI32(out + at + 4, centre.x);
        PutI32(out + at + 8, centre.y);
        PutCompactRect(out + at + 12, b, centre);
        // Regions have a brush after the pen and polylines do not. For type 13, at is 15: label 15
        // to 18, centre 19 to 26, bounds 27 to 34, pen 35 and brush 36.
        PutPenBrush(w.mf, o, out + at + 20, false, region, w.keepCounts);
    } else {
        PutI32(out + at, o->u.poly.label.x);
        PutI32(out + at + 4, o->u.poly.label.y);
        PutRect(out + at + 8, b);
        PutPenBrush(w.mf, o, out + at + 24, IsInline(w.d), region, w.keepCounts);
    }
    return true;
}
// Uses the centre in the record and ignores the origin parameter, in line with EncodePoly.
void BoundsPoly(const unsigned char* rec, const MapRecordType& d, const IntPoint&, IntRect* out) {
    int at = PolyFieldsAt(d);
    if (IsCompact(d))
        *out = GetCompactRect(rec + at + 12, GetPoint32(rec + at + 4));
    else
        *out = GetRect(rec + at + 8);
}
bool DecodePoly(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    MapObject* o = r.o;
    bool compact = IsCompact(r.d);
    bool region = (r.d.poly & kRecPolyRegion) != 0;
    std::int32_t coord = GetI32(rec + 5);
    std::uint32_t sizeField = static_cast<std::uint32_t>(GetI32(rec + 9));
    // Single-section records don't store the number; offset 13 already holds the label there.
    int sections = (r.d.poly & kRecPolySingle) ? 1 : GetI16(rec + 13);
    int at = PolyFieldsAt(r.d);
    IntPoint centre{};
    if (compact) {
        centre = GetPoint32(rec + at + 4);
        o->u.poly.label = GetCompactPoint(rec + at, centre);
        GetPenBrush(r.mf, rec + at + 20, o, false, region, r.keepCounts);
    } else {
        o->u.poly.label = GetPoint32(rec + at);
        GetPenBrush(r.mf, rec + at + 24, o, IsInline(r.d), region, r.keepCounts);
    }
    if (sizeField & 0x80000000u) o->u.poly.flags |= kPolySmooth;
    if (r.withData) {
        // The stored bounds and label win over whatever reading the nodes and ObjUpdateBounds
        // produce, so an object read and written back keeps the values of its record.
        IntRect bounds = o->bounds;
        IntPoint label = o->u.poly.label;
        if (!ReadPolyData(r.mf, o, r.type, coord, static_cast<std::int32_t>(sizeField & 0x7FFFFF), sections,
                          centre)) {
            ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
            return false;
        }
        ObjUpdateBounds(o);
        o->bounds = bounds;
        o->u.poly.label = label;
    }
    return true;
}

// The fixed 60-byte title at 9 to 68 keeps the bounds at offset 69 in all forms, and only the
// place of the styles, 77 or 85, depends on the form.
bool EncodeFrame(const RecordWrite& w) {
    const MapObject* o = w.o;
    PutI32(w.out + 5, o->u.frame.flags & 1);
    PutFrameTitle(w.mf, o, w.out + 9);
    if (IsCompact(w.d)) {
        PutCompactRect(w.out + 69, o->bounds, w.origin);
        PutPenBrush(w.mf, o, w.out + 77, false, true, w.keepCounts);
    } else {
        PutRect(w.out + 69, o->bounds);
        PutPenBrush(w.mf, o, w.out + 85, IsInline(w.d), true, w.keepCounts);
    }
    return true;
}
void BoundsFrame(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    *out = IsCompact(d) ? GetCompactRect(rec + 69, origin) : GetRect(rec + 69);
}
bool DecodeFrame(const RecordRead& r) {
    // The framed window is the open window of that title (none when no such
    // window is open); the title is kept for writing back.
    MapObject* o = r.o;
    o->u.frame.flags = static_cast<std::uint8_t>(GetI32(r.rec + 5) & 1);
    GetFrameTitle(r.mf, r.rec + 9, o);
    int kind = 0;
    // An empty title is not looked up, so a frame without one is left with no window.
    o->u.frame.window = o->u.frame.windowTitle[0] ? WinFindByTitle(o->u.frame.windowTitle, &kind) : 0;
    // This takes the kind number reported by WinFindByTitle, not a text, and is 0 when no window
    // was found.
    o->u.frame.title = o->u.frame.window ? kind : 0;
    if (IsCompact(r.d))
        GetPenBrush(r.mf, r.rec + 77, o, false, true, r.keepCounts);
    else
        GetPenBrush(r.mf, r.rec + 85, o, IsInline(r.d), true, r.keepCounts);
    return true;
}

// Counted arrays: kind 11 keeps its counts before the data size, kind 12
// a value first and a second value after it.
int ArrayFieldsAt(const MapRecordType& d) {
    // Offset of the bounds: the kArray24 layout has a second 32-bit value, which puts its bounds
    // and pen 4 bytes further on.
    return d.family == RecFamily::kArray11 ? 19 : 23;
}

bool EncodeArray(const RecordWrite& w) {
    const MapObject* o = w.o;
    unsigned char* out = w.out;
    bool k11 = w.d.family == RecFamily::kArray11;
    // The data is laid out by the object's kind and the record by the type's family. If these
    // differed, the reader would take the elements apart with the wrong widths.
    if (o->kind != w.d.kind) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return false;
    }
    std::int32_t coord = 0;
    if (!WriteArrayData(o, w.data, &coord)) return false;
    // The size in memory, not on file: three elements of kind 12 give 72 here, although they take
    // 42 bytes in the chain. DecodeArray goes by the count and doesn't read this field.
    std::int32_t dataSize = o->u.array.count * (k11 ? kArray12Element : kArray24Element);
    PutI32(out + 5, coord);
    if (k11) {
        out[9] = o->u.array.flags & 1;
        out[10] = o->u.array.count;
        PutI32(out + 11, o->u.array.value);
        PutI32(out + 15, dataSize);
    } else {
        PutI32(out + 9, o->u.array.value);
        out[13] = o->u.array.flags & 1;
        out[14] = o->u.array.count;
        PutI32(out + 15, dataSize);
        PutI32(out + 19, o->u.array.secondValue);
    }
    int at = ArrayFieldsAt(w.d);
    if (IsCompact(w.d)) {
        PutCompactRect(out + at, o->bounds, w.origin);
        out[at + 8] = static_cast<unsigned char>(PenIndex(w.mf, o->pen, w.keepCounts));
    } else {
        PutRect(out + at, o->bounds);
        if (IsInline(w.d))
            PackPenRecord(&o->pen, out + at + 16);
        else
            out[at + 16] = static_cast<unsigned char>(PenIndex(w.mf, o->pen, w.keepCounts));
    }
    return true;
}
void BoundsArray(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out) {
    int at = ArrayFieldsAt(d);
    *out = IsCompact(d) ? GetCompactRect(rec + at, origin) : GetRect(rec + at);
}
// Reads the header fields by family and the bounds and pen position by form, then leaves the
// elements to ReadArrayData.
bool DecodeArray(const RecordRead& r) {
    const unsigned char* rec = r.rec;
    MapObject* o = r.o;
    int count;
    // Cleared for the kArray11 layout, which has no field for it.
    o->u.array.secondValue = 0;
    if (r.d.family == RecFamily::kArray11) {
        o->u.array.flags = rec[9] & 1;
        count = rec[10];
        o->u.array.value = GetI32(rec + 11);
    } else {
        o->u.array.value = GetI32(rec + 9);
        o->u.array.flags = rec[13] & 1;
        count = rec[14];
        o->u.array.secondValue = GetI32(rec + 19);
    }
    int at = ArrayFieldsAt(r.d);
    if (IsCompact(r.d))
        o->pen = PenAt(r.mf, rec[at + 8], r.keepCounts);
    else if (IsInline(r.d))
        UnpackPenRecord(rec + at + 16, &o->pen);
    else
        o->pen = PenAt(r.mf, rec[at + 16], r.keepCounts);
    // The object counts as empty until ReadArrayData has read all the elements and set the count
    // itself.
    o->u.array.count = 0;
    if (r.withData && !ReadArrayData(r.mf, o, GetI32(rec + 5), count)) {
        ReportError(kSevError, kMsgMapFileCoordsDamaged, nullptr, nullptr);
        return false;
    }
    return true;
}

// The three functions of a family share one record layout, so a change of an offset in one has to
// be made in all of them.
struct RecordCodec {
    bool (*encode)(const RecordWrite& w);
    bool (*decode)(const RecordRead& r);
    // Separate from decode so that the extent of a record can be found without an object to fill;
    // ReadMapObject also calls it, through MapRecordBounds, before decoding.
    void (*bounds)(const unsigned char* rec, const MapRecordType& d, const IntPoint& origin, IntRect* out);
};

// By family, in the order of RecFamily.
const RecordCodec kCodecs[] = {
    {nullptr, nullptr, nullptr},
    {EncodePoint, DecodePoint, BoundsPoint},
    {EncodeFontPoint, DecodeFontPoint, BoundsFontPoint},
    {EncodeBitmapPoint, DecodeBitmapPoint, BoundsBitmapPoint},
    {EncodeLine, DecodeLine, BoundsLine},
    {EncodeArc, DecodeArc, BoundsArc},
    {EncodeRect, DecodeRect, BoundsRect},
    {EncodeRoundRect, DecodeRoundRect, BoundsRoundRect},
    {EncodePoly, DecodePoly, BoundsPoly},
    {EncodeText, DecodeText, BoundsText},
    {EncodeFrame, DecodeFrame, BoundsFrame},
    {EncodeArray, DecodeArray, BoundsArray},
    {EncodeArray, DecodeArray, BoundsArray},
    {EncodeMultipoint, DecodeMultipoint, BoundsMultipoint},
    {EncodeCollection, DecodeCollection, BoundsCollection},
};
// Catches a missing or extra row but not two swapped ones, so a new family must be placed in the
// same position in both lists.
static_assert(sizeof kCodecs / sizeof kCodecs[0] == static_cast<std::size_t>(RecFamily::kCount));

const RecordCodec& CodecOf(const MapRecordType& d) {
    // Family kNone leads to the row of null pointers, which the callers test for before they use a
    // function.
    return kCodecs[static_cast<int>(d.family)];
}

}  // namespace mapfile_detail

using namespace mapfile_detail;

// Builds the part common to all records and leaves the rest to the family's encoder. Returns the
// record size, or 0 on failure, when the buffer may already be partly filled. The buffer must have
// room for MapTypeRecordSize(type) bytes.
int WriteMapObject(MapFileState* mf, const MapObject* o, int type, const IntPoint& origin, CoordWriter* data,
                   unsigned char* out, int keepCounts) {
    int size = MapTypeRecordSize(type);
    if (size <= 0) return 0;
    // Clears the record so that bytes no encoder sets are stored as zero and not as leftovers of
    // the buffer.
    std::memset(out, 0, static_cast<std::size_t>(size));
    out[0] = static_cast<unsigned char>(type);
    // The deleted mark and the sign bit are not part of the row number; ReadMapObject masks them
    // off in the same way.
    PutI32(out + 1, o->rowId & ~kMapDeletedBit & 0x7FFFFFFF);
    const MapRecordType& d = MapRecordTypeOf(type);
    const RecordCodec& codec = CodecOf(d);
    // A type above kMapHighestType may have a size, loaded from a file into the table, and yet no
    // descriptor. It gets past the size test and is refused here.
    if (!codec.encode) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return 0;
    }
    return codec.encode(RecordWrite{mf, o, type, d, origin, data, out, keepCounts}) ? size : 0;
}

// Finds the extent from the record alone. The caller must supply the whole record, as its length
// isn't checked here. Returns 0 and leaves the output untouched for a type without a codec.
Flag16 MapRecordBounds(const unsigned char* rec, const IntPoint& origin, IntRect* out) {
    const MapRecordType& d = MapRecordTypeOf(rec[0]);
    const RecordCodec& codec = CodecOf(d);
    if (!codec.bounds) return 0;
    codec.bounds(rec, d, origin, out);
    return 1;
}

Flag16 ReadMapObject(MapFileState* mf, const unsigned char* rec, int recSize, const IntPoint& origin,
                     MapObject* o, int withData, int keepCounts, MapCursorState* cursor) {
    // Coordinate data can't be reached without a file, so the request for it is dropped and the
    // record alone is read.
    if (!mf) withData = 0;
    int t = rec[0];
    // The length is checked before any field is read, so the decoders can use their fixed offsets
    // without testing them.
    if (t <= 0 || t > kMapHighestType || recSize < MapTypeRecordSize(t)) return 0;
    const MapRecordType& d = MapRecordTypeOf(t);
    ObjDataRef keep;
    // The object's reference to its data block is carried across the reset of the kind, so that a
    // caller reading many records into one object can have the block reused.
    ObjSaveDataRef(o, &keep);
    InitObjectKind(o, d.kind);
    ObjRestoreDataRef(o, &keep);
    o->rowId = GetI32(rec + 1) & ~kMapDeletedBit & 0x7FFFFFFF;
    const RecordCodec& codec = CodecOf(d);
    // The bounds must be filled in before decoding: DecodePoint, DecodeRect, DecodeText and others
    // take their geometry from them.
    if (!codec.decode || !MapRecordBounds(rec, origin, &o->bounds)) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return 0;
    }
    return codec.decode(RecordRead{mf, rec, t, d, origin, o, withData, keepCounts, cursor}) ? 1 : 0;
}

const MapRecordType& mapfile_detail::MapRecordTypeOf(int type) {
    // Out-of-range types get entry 0, which has family kNone and thus no codec, so callers never
    // index past the table.
    return type >= 0 && type <= kMapHighestType ? kRecordTypes[type] : kRecordTypes[0];
}

// Takes the size from the loaded table, not from kRecordTypes, so that types known only from a
// file's own entries have a size too. Returns 0 for a type that can't be a byte or has no entry.
int MapTypeRecordSize(int type) {
    EnsureTypeTable();
    if (type < 0 || type > 255) return 0;
    return gTypeTable[type] & 0x7F;
}

bool MapTypeHasData(int type) {
    EnsureTypeTable();
    if (type < 0 || type > 255) return false;
    return (gTypeTable[type] & 0x80) != 0;
}

ObjectKind MapTypeCodeToKind(int t) {
    return MapRecordTypeOf(t).kind;
}

// Gives the compact type of the object's family, or 0 for a kind that isn't stored.
// MapTypeCodeForm turns it into the full type when the coordinates require it, and
// MapFileWriteObjectAt adds 2 for the inline type.
int MapTypeCodeFor(const MapObject* o) {
    switch (o->kind) {
        case kObjPoint:
            if (o->u.point.symbol.kind == kSymbolFont) return 40;
            if (o->u.point.symbol.kind == kSymbolBitmap) return 43;
            return 1;
        case kObjLine:
            return 4;
        case kObjArc:
            return 10;
        case kObjPolyline:
            // Objects that fit compact storage get the smaller types: 7 without headers for one
            // section, 37 with short headers for any other number. The rest take 49, with 32-bit
            // node counts.
            if (ObjFitsCompactStorage(o)) return ObjSectionCount(o) == 1 ? 7 : 37;
            return 49;
        case kObjRegion:
            return ObjFitsCompactStorage(o) ? 13 : 46;
        case kObjText:
            return 16;
        case kObjRect:
            return 19;
        case kObjRoundRect:
            return 22;
        case kObjEllipse:
            return 25;
        case kObjFrame:
            return 28;
        case kObjArray12:
            return 31;
        case kObjArray24:
            return 34;
        case kObjMultipoint:
            return 52;
        case kObjCollection:
            return 55;
        default:
            return 0;
    }
}

// Decides between the compact type and the full one after it, by whether the coordinates fit
// 16-bit distances from the origin the encoder will use. For polylines, regions, multipoints and
// collections that is the object's own centre; for the others it is the origin passed in.
int MapTypeCodeForm(int base, const MapObject* o, const IntPoint& origin) {
    // For an arc this is the rectangle it is cut from, which can reach beyond the arc's own
    // bounds. Both are stored, and the bounds are tested further down.
    const IntRect& b = o->kind == kObjArc ? o->u.arc.rect : o->bounds;
    bool spread = o->kind == kObjPolyline || o->kind == kObjRegion || o->kind == kObjMultipoint ||
                  o->kind == kObjCollection;
    bool compact;
    if (spread) {
        // Twice 32767: a box from 0 to 65534 has its centre at 32767 and its edges 32767 away on
        // either side. The subtraction is 64-bit because the difference of two 32-bit coordinates
        // may overflow.
        compact = static_cast<std::int64_t>(b.x2) - b.x1 <= 65534 &&
                  static_cast<std::int64_t>(b.y2) - b.y1 <= 65534;
        // The label point is stored relative to the same origin; one set
        // far outside the bounds needs the full form.
        if (compact && o->kind != kObjCollection) {
            IntPoint c{};
            RectCenter(&b, &c);
            const IntPoint& l = o->kind == kObjMultipoint ? o->u.multipoint.label : o->u.poly.label;
            std::int64_t dx = static_cast<std::int64_t>(l.x) - c.x, dy = static_cast<std::int64_t>(l.y) - c.y;
            compact = dx >= -32767 && dx <= 32767 && dy >= -32767 && dy <= 32767;
        }
    } else {
        auto near = [](std::int32_t v, std::int32_t c) {
            // Widened before subtracting, since coordinates at opposite ends of the 32-bit range
            // would overflow otherwise.
            std::int64_t d = static_cast<std::int64_t>(v) - c;
            return d >= -32767 && d <= 32767;
        };
        compact =
            near(b.x1, origin.x) && near(b.x2, origin.x) && near(b.y1, origin.y) && near(b.y2, origin.y);
        // The encoder also stores the text box and the line end relative to the origin, so either
        // of them can force the full form.
        if (o->kind == kObjText) {
            const IntRect& t = o->u.text.box;
            const IntPoint& e = o->u.text.lineEnd;
            compact = compact && near(t.x1, origin.x) && near(t.x2, origin.x) && near(t.y1, origin.y) &&
                      near(t.y2, origin.y) && near(e.x, origin.x) && near(e.y, origin.y);
        }
        if (o->kind == kObjArc) {
            const IntRect& m = o->bounds;
            compact = compact && near(m.x1, origin.x) && near(m.x2, origin.x) && near(m.y1, origin.y) &&
                      near(m.y2, origin.y);
        }
    }
    // Relies on the full type directly following the compact one in kRecordTypes.
    return compact ? base : base + 1;
}

// Reads a record without a file, so coordinate data stays unread. The origin of 0, 0 suits the
// records of MapFileWriteObjectAt, which hold 32-bit coordinates.
Flag16 MapFileReadObjectAt(const unsigned char* record, int recordSize, MapObject* object) {
    return ReadMapObject(nullptr, record, recordSize, IntPoint{0, 0}, object, 0, 0);
}

// Writes the inline form, which stores styles and names whole and coordinates in 32 bits, so the
// record needs neither the style tables of a file nor an origin. The buffer must hold the largest
// record it may get, 116 bytes for a collection. Returns the size, or 0 on failure.
int MapFileWriteObjectAt(const MapObject* object, unsigned char* recordOut) {
    int base = MapTypeCodeFor(object);
    if (base <= 0) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return 0;
    }
    return WriteMapObject(nullptr, object, base + 2, IntPoint{0, 0}, nullptr, recordOut, 0);
}

int MapFileSectionAdjust(int sections, int type) {
    // Single sections and short section headers are stored 4 bytes smaller each.
    const MapRecordType& d = MapRecordTypeOf(type);
    // Type 37 with 3 sections gives 12, while type 49, with its long headers, gives 0.
    // WritePolyData takes the same 4 bytes a section off the stored size of the short types.
    return d.family == RecFamily::kPoly && (d.poly & (kRecPolySingle | kRecPolyShort)) ? 4 * sections : 0;
}
