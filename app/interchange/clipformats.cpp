/*
 * Turns map objects, coordinate systems and table rows into clipboard bytes and back. An object
 * entry is a mark byte, the object's map file record and a variable part that depends on the kind.
 * Entries carry no length of their own, so the reader works from front to back: the record's type
 * byte gives the record's length, and the kind then tells where the variable part ends. The
 * functions keep no state between calls.
 */
#include "interchange/clipformats.h"

#include <cstring>

#include "core/byteorder.h"
#include "core/errors.h"
#include "core/strings.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "res/msgids.h"
#include "tables/mapfile.h"

namespace {

// MapFileWriteObjectAt is given no buffer size, so this must be no less than the longest record it
// writes.
constexpr int kClipRecordMax = 128;
constexpr std::size_t kClipFieldMax = 254;

void ClipPutRect(unsigned char* p, const IntRect& r) {
    PutI32(p, r.x1);
    PutI32(p + 4, r.y1);
    PutI32(p + 8, r.x2);
    PutI32(p + 12, r.y2);
}

IntRect ClipGetRect(const unsigned char* p) {
    return IntRect{GetI32(p), GetI32(p + 4), GetI32(p + 8), GetI32(p + 12)};
}

void ClipPush32(std::vector<unsigned char>* out, std::int32_t v) {
    unsigned char b[4];
    PutI32(b, v);
    out->insert(out->end(), b, b + 4);
}

// The data block of a polyline or region in its stored form: one 28-byte
// section record each (nodes, holes, pad, bounds, offset of its first node
// from the block start), then the nodes of every section in order.
std::vector<unsigned char> ClipPolyData(const MapObject* o) {
    std::vector<unsigned char> out;
    const int n = ObjSectionCount(o);
    const SectionRec* t = ObjSections(o);
    // Offsets count from the block start. Sections of 3 and 4 nodes get 2 * 28 = 56 and 56 + 24 =
    // 80, and the block ends at 112.
    std::int32_t offset = kStoredSectionRecSize * n;
    for (int s = 0; s < n; ++s) {
        ClipPush32(&out, t[s].nodeCount);
        unsigned char b[4];
        PutI16(b, t[s].holeCount);
        // The pad keeps the record at 4 + 2 + 2 + 16 + 4 = 28 bytes.
        PutI16(b + 2, 0);
        out.insert(out.end(), b, b + 4);
        unsigned char r[16];
        ClipPutRect(r, t[s].bounds);
        out.insert(out.end(), r, r + 16);
        ClipPush32(&out, offset);
        offset += t[s].nodeCount * 8;
    }
    for (int s = 0; s < n; ++s) {
        const IntPoint* p = ObjSectionNodes(o, s);
        for (std::int32_t i = 0; p && i < t[s].nodeCount; ++i) {
            ClipPush32(&out, p[i].x);
            ClipPush32(&out, p[i].y);
        }
    }
    return out;
}

// The variable part of an object as the entry carries it; 0 for a kind the
// clipboard does not carry.
Flag16 ClipObjectData(const MapObject* o, std::vector<unsigned char>* out) {
    out->clear();
    switch (o->kind) {
        case kObjPolyline:
        case kObjRegion:
            *out = ClipPolyData(o);
            return 1;
        case kObjText: {
            const char* text = static_cast<const char*>(ObjGetDataPtr(o));
            std::size_t n = text ? static_cast<std::size_t>(o->u.text.length) : 0;
            if (text) out->assign(text, text + n);
            // The reader finds the end of the text by this NUL, so an object without text still
            // writes one byte.
            out->push_back(0);
            return 1;
        }
        case kObjMultipoint: {
            const auto* p = static_cast<const IntPoint*>(ObjGetDataPtr(o));
            for (std::int32_t i = 0; p && i < o->u.multipoint.count; ++i) {
                ClipPush32(out, p[i].x);
                ClipPush32(out, p[i].y);
            }
            return 1;
        }
        case kObjCollection:
        case kObjArray12:
        case kObjArray24:
            return 0;
        default:
            return 1;  // the record holds all of it
    }
}

// Rebuilds the sections through the object's own insertion calls, starting from an empty object
// whatever the record read left there. A refusal part way can leave some sections added; `used` is
// set only on success.
Flag16 ClipReadPoly(const unsigned char* d, std::size_t size, std::size_t* used, MapObject* o) {
    o->u.poly.sectionCount = 0;
    o->u.poly.dataSize = 0;
    o->data = nullptr;
    // The first section's nodes follow the section records: their offset
    // gives the number of sections.
    if (size < static_cast<std::size_t>(kStoredSectionRecSize)) return 0;
    // An offset of 84 means 84 / 28 = 3 sections; 90 is no multiple of 28 and is refused.
    const std::int32_t firstNodes = GetI32(d + 24);
    if (firstNodes <= 0 || firstNodes % kStoredSectionRecSize != 0) return 0;
    const int sections = firstNodes / kStoredSectionRecSize;
    if (sections > kMaxSections || static_cast<std::size_t>(sections) * kStoredSectionRecSize > size)
        return 0;
    std::size_t nodesAt = static_cast<std::size_t>(sections) * kStoredSectionRecSize;
    std::size_t pos = nodesAt;
    std::vector<std::int16_t> holes;
    for (int s = 0; s < sections; ++s) {
        const unsigned char* r = d + static_cast<std::size_t>(s) * kStoredSectionRecSize;
        std::int32_t count = GetI32(r);
        // pos never passes size, since each step adds only what fits, so size - pos cannot wrap.
        // The stored offset must equal pos: nodes lie in section order with no gap or overlap.
        if (count <= 0 || static_cast<std::uint32_t>(count) > kMaxObjectData / 8 ||
            static_cast<std::size_t>(count) * 8 > size - pos ||
            static_cast<std::size_t>(GetI32(r + 24)) != pos)
            return 0;
        std::vector<IntPoint> nodes(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            nodes[static_cast<std::size_t>(i)] =
                IntPoint{GetI32(d + pos + 8 * static_cast<std::size_t>(i)),
                         GetI32(d + pos + 8 * static_cast<std::size_t>(i) + 4)};
        pos += static_cast<std::size_t>(count) * 8;
        // A region keeps its closing node itself: it is added again on insertion.
        const std::int32_t given = o->kind == kObjRegion && count > 1 ? count - 1 : count;
        int index = 0;
        if (!ObjAddSection(o, count, &index) || !ObjInsertNodes(o, index, 0, nodes.data(), given)) return 0;
        holes.push_back(GetI16(r + 4));
    }
    // The table is fetched after the last insertion, so no pointer into the object's data is held
    // while it grows.
    SectionRec* t = ObjSections(o);
    for (int s = 0; t && s < sections; ++s) t[s].holeCount = holes[static_cast<std::size_t>(s)];
    *used = pos;
    ObjRecalcKeepGroups(o, 0);  // gives whether sections moved, not success
    return 1;
}

}  // namespace

// The buffer starts as zeros, which leaves the closing NUL in its last byte: "ab" makes 2 + 2 + 1
// = 5 bytes.
std::vector<unsigned char> ClipWorkspaceBlock(const std::string& text) {
    std::vector<unsigned char> out(2 + text.size() + 1, 0);
    PutU16(out.data(), kClipWorkspaceVersion);
    std::memcpy(out.data() + 2, text.data(), text.size());
    return out;
}

// Record and data are both built before `out` is touched, so a failure appends nothing. Measuring
// takes the same path and can make the same report.
std::int32_t ClipWriteObjectEntry(std::vector<unsigned char>* out, const MapObject* object) {
    if (!object || object->kind == kObjNone) {
        if (out) out->push_back(kClipEntryNoObject);
        return 1;
    }
    std::vector<unsigned char> data;
    if (!ClipObjectData(object, &data)) {
        ReportError(kSevError, kMsgMapObjectKindNotStored, nullptr, nullptr);
        return 0;
    }
    unsigned char record[kClipRecordMax] = {};
    int length = MapFileWriteObjectAt(object, record);
    if (length <= 0) return 0;
    if (out) {
        out->push_back(kClipEntryObject);
        out->insert(out->end(), record, record + length);
        out->insert(out->end(), data.begin(), data.end());
    }
    return 1 + length + static_cast<std::int32_t>(data.size());
}

// The object is replaced once the mark and record length pass, so after a 0 it may be empty or
// half filled. *pos moves only with a result of 1 or 2; the end mark is not stepped over, and a
// further call gives 3 again.
int ClipReadObjectEntry(const unsigned char* data, std::size_t size, std::size_t* pos, MapObject* object) {
    if (*pos >= size || data[*pos] == kClipEntryEnd) return 3;
    const unsigned char mark = data[*pos];
    if (mark == kClipEntryNoObject) {
        ++*pos;
        return 2;
    }
    if (mark != kClipEntryObject || *pos + 2 > size) return 0;
    const unsigned char* rec = data + *pos + 1;
    const int length = MapTypeRecordSize(rec[0]);
    if (length <= 0 || static_cast<std::size_t>(length) > size - *pos - 1) return 0;
    ObjFreeData(object);
    InitMapObject(object, kObjNone);
    if (!MapFileReadObjectAt(rec, length, object)) return 0;
    std::size_t at = *pos + 1 + static_cast<std::size_t>(length);
    const unsigned char* d = data + at;
    const std::size_t left = size - at;
    std::size_t used = 0;
    switch (object->kind) {
        case kObjPolyline:
        case kObjRegion:
            if (!ClipReadPoly(d, left, &used, object)) return 0;
            break;
        case kObjText: {
            // ObjSetText is given no length, so the NUL must first be found inside the block.
            // "Abc" uses 4 bytes.
            const void* nul = std::memchr(d, 0, left);
            if (!nul) return 0;
            used = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - d) + 1;
            object->data = nullptr;
            object->u.text.length = 0;
            if (!ObjSetText(object, reinterpret_cast<const char*>(d))) return 0;
            break;
        }
        case kObjMultipoint: {
            // The record keeps the point count (after its data address).
            const std::int32_t count = GetI32(rec + 9);
            object->u.multipoint.count = 0;
            object->data = nullptr;
            // Checked before the vector is made, so a count the block cannot hold allocates
            // nothing: 3 points need 24 bytes.
            if (count <= 0 || static_cast<std::size_t>(count) * 8 > left) return 0;
            std::vector<IntPoint> p(static_cast<std::size_t>(count));
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = IntPoint{GetI32(d + 8 * i), GetI32(d + 8 * i + 4)};
            if (!ObjMultipointAppend(object, count, p.data())) return 0;
            used = p.size() * 8;
            break;
        }
        case kObjCollection:
        case kObjArray12:
        case kObjArray24:
        case kObjNone:
            return 0;
        // The record is the whole object: `used` stays 0 and the next entry starts right after the
        // record.
        default:
            break;
    }
    *pos = at + used;
    return 1;
}

void ClipCoordSysToBytes(const ClipCoordSys& cs, unsigned char out[kClipCoordSysSize]) {
    // Clearing gives bytes 6 and 7, which no field covers, a fixed value. The parameter blocks at
    // 72 and 304 have 232 bytes each, up to 536.
    std::memset(out, 0, kClipCoordSysSize);
    PutU16(out, cs.version);
    PutI16(out + 2, cs.sourceType);
    PutI16(out + 4, cs.viewType);
    PutF64(out + 8, cs.scaleX);
    PutF64(out + 16, cs.scaleY);
    PutF64(out + 24, cs.offsetX);
    PutF64(out + 32, cs.offsetY);
    ClipPutRect(out + 40, cs.data);
    ClipPutRect(out + 56, cs.view);
    ProjParamsToBytes(&cs.source, out + 72);
    ProjParamsToBytes(&cs.viewParams, out + 304);
}

// The offsets must match ClipCoordSysToBytes. The version is handed on as read, and bytes past the
// fixed size are ignored.
Flag16 ClipCoordSysFromBytes(const unsigned char* in, std::size_t size, ClipCoordSys* cs) {
    if (!in || size < kClipCoordSysSize) return 0;
    cs->version = GetU16(in);
    cs->sourceType = GetI16(in + 2);
    cs->viewType = GetI16(in + 4);
    cs->scaleX = GetF64(in + 8);
    cs->scaleY = GetF64(in + 16);
    cs->offsetX = GetF64(in + 24);
    cs->offsetY = GetF64(in + 32);
    cs->data = ClipGetRect(in + 40);
    cs->view = ClipGetRect(in + 56);
    ProjParamsFromBytes(in + 72, &cs->source);
    ProjParamsFromBytes(in + 304, &cs->viewParams);
    return 1;
}

// A value must hold no TAB or CR LF of its own to come back as one field.
void ClipAppendRowText(std::string* out, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out->push_back('\t');
        out->append(values[i]);
    }
    out->append("\r\n");
}

// Reading stops at `size` or the first NUL. Each line starts with one empty field, so an empty
// line is a row with one empty field, and a final CR LF adds no row: "a", TAB, "b", CR LF, CR LF,
// "c" gives the rows {a, b}, {""} and {c}.
std::vector<std::vector<std::string>> ClipSplitRowsText(const char* text, std::size_t size) {
    std::vector<std::vector<std::string>> rows;
    std::size_t i = 0;
    while (i < size && text[i]) {
        std::vector<std::string> fields(1);
        bool cut = false;
        while (i < size && text[i]) {
            if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n') {
                i += 2;
                break;
            }
            if (text[i] == '\t') {
                fields.emplace_back();
                cut = false;
                ++i;
                continue;
            }
            std::string& f = fields.back();
            // A double-byte character is passed in one step, so its second byte is never tested as
            // a separator. A lead byte with nothing after it counts as a single byte.
            const bool lead = StrIsLeadByte(text + i) && i + 1 < size && text[i + 1];
            const std::size_t width = lead ? 2 : 1;
            // With 253 bytes kept, a double-byte character would make 255 and is dropped; `cut`
            // then stops a later single byte from filling the gap at 254.
            if (!cut && f.size() + width <= kClipFieldMax)
                f.append(text + i, width);
            else
                cut = true;  // the rest of a long field is skipped
            i += width;
        }
        rows.push_back(std::move(fields));
    }
    return rows;
}
