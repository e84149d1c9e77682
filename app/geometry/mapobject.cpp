/*
 * Creates, copies and frees map object records, and decides who owns the memory behind them. A
 * record's data is either its own block, a borrowed one or the shared scratch block; flags and a
 * list of scratch addresses tell these apart, and the freeing and growing code consults them
 * before it touches a block. A collection holds its parts as separate records, each reached both
 * through a handle that owns it and through a pointer in the union. The scratch block must outlive
 * the objects that use it, so its shutdown comes last.
 */
#include "geometry/mapobject.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "geometry/collection.h"
#include "geometry/objstyle.h"
#include "res/msgids.h"

namespace {
CurrentStylesRec BuiltInStyles() {
    CurrentStylesRec s;
    // Clears the members not set below as well, so each reset gives the same record.
    std::memset(&s, 0, sizeof s);
    s.linePen = PenStyle{1, 2, 0, 0};
    s.borderPen = PenStyle{1, 2, 0, 0};
    s.brush = BrushStyle{2, 0xFFFFFF, 0xFFFFFF, 0};
    s.font.foreColour = 0;
    s.font.backColour = 0xFFFFFF;
    s.symbol.kind = kSymbolVector;
    s.symbol.shape = 34;
    s.symbol.size = 12;
    return s;
}
}  // namespace

CurrentStylesRec CurrentStyles = BuiltInStyles();

void CurrentStylesReset() {
    CurrentStyles = BuiltInStyles();
}

MemHandle gObjScratch = nullptr;

namespace {
// Earlier addresses of the scratch block. Objects that took the scratch block
// before it moved still hold these; they are kept alive (and recognised as
// scratch) so that such an object can neither free them nor touch freed memory.
void** gRetiredScratch = nullptr;
int gRetiredCount = 0;

// Null is never scratch, which matters before ObjScratchInit, when gObjScratch is null itself.
bool IsScratch(const void* p) {
    if (!p) return false;
    if (p == gObjScratch) return true;
    for (int i = 0; i < gRetiredCount; ++i)
        if (gRetiredScratch[i] == p) return true;
    return false;
}

// Grows the scratch block to at least size bytes; it never shrinks.
Flag16 GrowScratch(std::uint32_t size, MemHandle* handle, void** ptr) {
    if (GetHandleSize(&gObjScratch) >= size) {
        *handle = gObjScratch;
        if (ptr) *ptr = gObjScratch;
        return 1;
    }
    // The retired list gets its extra slot before the new block is allocated, so that retiring the
    // old address cannot fail once the new block exists. If the allocation then fails, the count
    // is unchanged and the spare slot does no harm.
    void** list = static_cast<void**>(BlockRealloc(gRetiredScratch, sizeof(void*) * (gRetiredCount + 1)));
    if (!list) {
        ReportError(kSevError, kMsgOutOfMemoryEnlarge);
        return 0;
    }
    gRetiredScratch = list;
    MemHandle fresh = nullptr;
    void* p = nullptr;
    if (!AllocHandle(size, &fresh, &p)) return 0;
    if (gObjScratch) {
        // The contents go along, but only the caller's handle is redirected; other objects on the
        // old address go on reading the old copy.
        std::memcpy(p, gObjScratch, GetHandleSize(&gObjScratch));
        gRetiredScratch[gRetiredCount++] = gObjScratch;
    }
    gObjScratch = fresh;
    *handle = fresh;
    if (ptr) *ptr = fresh;
    return 1;
}

}  // namespace

// True for the current scratch block and for each address it had earlier.
bool ObjIsScratchBlock(const void* block) {
    return IsScratch(block);
}

// May be called repeatedly; an existing scratch block is kept as it is.
Flag16 ObjScratchInit() {
    if (gObjScratch) return 1;
    MemHandle h = nullptr;
    return GrowScratch(kScratchBlockSize, &h, nullptr);
}

// Objects that still hold a scratch address must be freed before this. Afterwards the address is
// no longer recognised, and ObjOwnsData would take it for the object's own block.
void ObjScratchShutdown() {
    for (int i = 0; i < gRetiredCount; ++i) FreeHandle(&gRetiredScratch[i]);
    BlockFree(gRetiredScratch);
    gRetiredScratch = nullptr;
    gRetiredCount = 0;
    FreeHandle(&gObjScratch);
}

// ---- kind predicates ----

bool ObjIsPointKind(const MapObject* o) {
    return o->kind == kObjPoint || o->kind == kObjMultipoint;
}
// This and the other range tests rely on the numeric order of the kinds; a kind inserted between
// two bounds joins the group.
bool ObjIsLinearKind(const MapObject* o) {
    return o->kind >= kObjLine && o->kind <= kObjPolyline;
}
bool ObjIsAreaKind(const MapObject* o) {
    return o->kind >= kObjRegion && o->kind <= kObjEllipse;
}
bool ObjIsClosedKind(const MapObject* o) {
    return o->kind >= kObjRegion && o->kind <= kObjFrame;
}
bool ObjIsShapeKind(const MapObject* o) {
    return (o->kind >= kObjLine && o->kind <= kObjEllipse) || o->kind == kObjMultipoint ||
           o->kind == kObjCollection;
}
bool ObjIsMultiKind(const MapObject* o) {
    return o->kind == kObjMultipoint || o->kind == kObjCollection;
}
// Works by exclusion: a kind not listed here, the array kinds included, answers true.
bool ObjIsSimpleShape(const MapObject* o) {
    switch (o->kind) {
        case kObjPoint:
        case kObjText:
        case kObjFrame:
        case kObjMultipoint:
        case kObjCollection:
            return false;
        default:
            return true;
    }
}

// ---- creation ----

void InitMapObject(MapObject* o, ObjectKind kind) {
    std::memset(o, 0, sizeof *o);
    o->kind = kind;
    o->pen = CurrentStyles.borderPen;
    o->brush = CurrentStyles.brush;
}

// Resets the fields that describe the contents, so that the new kind starts empty. It frees
// nothing; the block is left to ObjSetKind or the caller.
void InitObjectKind(MapObject* o, ObjectKind kind) {
    o->kind = kind;
    switch (kind) {
        case kObjPolyline:
        case kObjRegion:
            o->u.poly.sectionCount = 0;
            o->u.poly.dataSize = 0;
            o->u.poly.flags &= ~kPolySmooth;
            // An empty section table holds no addresses, so the mark that its offsets were turned
            // into addresses must go too.
            o->flags &= ~kObjFlagSectionsLocked;
            break;
        case kObjText:
            o->u.text.length = 0;
            break;
        case kObjMultipoint:
            o->u.multipoint.count = 0;
            break;
        case kObjCollection:
            o->u.collection.region = nullptr;
            o->u.collection.polyline = nullptr;
            o->u.collection.multipoint = nullptr;
            break;
        default:
            break;
    }
}

static bool KindHasBlock(ObjectKind k) {
    return k == kObjPolyline || k == kObjRegion || k == kObjText || (k >= kObjArray12 && k <= kObjCollection);
}

// Makes the object an empty one of the given kind and gives it a block to match: the scratch block
// on request, otherwise one of its own where the kind needs it.
Flag16 ObjSetKind(MapObject* o, ObjectKind kind, int useScratch) {
    InitObjectKind(o, kind);
    if (useScratch) {
        if (!gObjScratch && !ObjScratchInit()) return 0;
        // The previous data pointer is overwritten without being freed, so an owned block must be
        // released first.
        o->data = gObjScratch;
        return 1;
    }
    if (!KindHasBlock(kind)) return 1;
    // A borrowed block belongs to its owner: let go of it instead of resizing it.
    bool borrowed = (o->flags & kObjFlagBorrowed) != 0;
    o->flags &= ~(kObjFlagBorrowed | kObjFlagFixed);
    // Scratch is shared, so it is neither resized nor replaced here; ObjDataAlloc grows it when
    // needed.
    if (o->data && IsScratch(o->data)) return 1;
    if (o->data && !borrowed) {
        void* p = nullptr;
        // Reuses the object's own block, cut to zero bytes, since the old contents do not fit the
        // new kind.
        return ResizeHandle(0, &o->data, &p);
    }
    o->data = nullptr;
    void* p = nullptr;
    return AllocHandle(0, &o->data, &p);
}

// When a later step fails, the handle already holds the partly built object, and the caller must
// pass it to FreeMapObject, as the clone functions below do.
Flag16 NewMapObject(MemHandle* handle, MapObject** object, ObjectKind kind, int useScratch) {
    if (handle) *handle = nullptr;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!AllocHandle(sizeof(MapObject), &h, &o)) return 0;
    if (handle) *handle = h;
    if (object) *object = o;
    if (!ObjSetKind(o, kind, useScratch)) return 0;
    if (!ObjApplyCurrentStyle(o)) return 0;
    if (!handle) {
        // Nobody could free it otherwise.
        FreeMapObject(&h);
        if (object) *object = nullptr;
        return 0;
    }
    return 1;
}

// ---- copying ----

Flag16 ObjCopy(const MapObject* src, MapObject* dst) {
    // The destination's header is overwritten, so any block or parts it owns must be freed
    // beforehand. Copying onto itself is refused, since the source's data pointer would be lost.
    if (!src || !dst || src == dst) return 0;
    *dst = *src;
    // These flags describe the source's storage. The copy gets storage of its own, with section
    // offsets that are relative again.
    dst->flags &= ~(kObjFlagSectionsLocked | kObjFlagBorrowed | kObjFlagFixed);
    std::int32_t size = 0;
    ObjDataSize(src, &size);
    if (!KindHasBlock(src->kind)) {
        dst->data = nullptr;
        dst->regionPart = dst->polylinePart = dst->multipointPart = nullptr;
        return 1;
    }
    if (src->kind == kObjCollection) {
        // The header copy brought the source's handles along. They are cleared before the first
        // allocation, so that a failure cannot make the copy free the source's parts.
        dst->data = nullptr;
        dst->regionPart = dst->polylinePart = dst->multipointPart = nullptr;
        dst->u.collection.region = dst->u.collection.polyline = dst->u.collection.multipoint = nullptr;
        dst->flags &= ~(kObjFlagBorrowed | kObjFlagFixed);
        const MapObject* parts[3] = {src->u.collection.region, src->u.collection.polyline,
                                     src->u.collection.multipoint};
        MemHandle* handles[3] = {&dst->regionPart, &dst->polylinePart, &dst->multipointPart};
        MapObject** records[3] = {&dst->u.collection.region, &dst->u.collection.polyline,
                                  &dst->u.collection.multipoint};
        for (int i = 0; i < 3; ++i) {
            // Empty parts are not copied, so the copy can have a null part where the source had an
            // empty one.
            if (!parts[i] || ObjIsEmpty(parts[i])) continue;
            MemHandle h = nullptr;
            MapObject* p = nullptr;
            // Each part is copied by a recursive call into a record of its own. If one fails, it
            // and the parts copied before it are freed, and the copy is left without parts.
            if (!NewMapObject(&h, &p, kObjNone, 0) || !ObjCopy(parts[i], p)) {
                FreeMapObject(&h);
                for (int j = 0; j < i; ++j) {
                    FreeMapObject(handles[j]);
                    *records[j] = nullptr;
                }
                return 0;
            }
            *handles[i] = h;
            *records[i] = p;
        }
        return 1;
    }
    dst->regionPart = dst->polylinePart = dst->multipointPart = nullptr;
    dst->data = nullptr;
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(size), &h, &p)) return 0;
    dst->data = h;
    dst->flags &= ~(kObjFlagBorrowed | kObjFlagFixed);
    // The new block already belongs to the copy, so freeing the copy after this failure releases
    // it too.
    if (!src->data) return 0;
    std::memcpy(p, src->data, static_cast<std::size_t>(size));
    if ((src->flags & kObjFlagSectionsLocked) && ObjIsPolyKind(src)) {
        // The source's table holds its own addresses: store offsets in the copy.
        auto* sec = static_cast<SectionRec*>(p);
        for (int i = 0; i < src->u.poly.sectionCount; ++i)
            sec[i].nodeOffset -= reinterpret_cast<std::intptr_t>(src->data);
    }
    return 1;
}

// The clone never ends up on the scratch block: ObjCopy allocates its own. useScratch only spares
// NewMapObject a block that would be thrown away at once.
MemHandle ObjCloneHandle(const MapObject* src, int useScratch) {
    if (!src) return nullptr;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, src->kind, useScratch)) {
        FreeMapObject(&h);
        return nullptr;
    }
    // The copy overwrites the header; its fresh block would be lost otherwise.
    ObjFreeData(o);
    if (!ObjCopy(src, o)) {
        FreeMapObject(&h);
        return nullptr;
    }
    return h;
}

MemHandle ObjClone(const MapObject* src) {
    return ObjCloneHandle(src, 1);
}
MemHandle ObjCloneIf(const MapObject* src) {
    return src ? ObjCloneHandle(src, 0) : nullptr;
}

// Gives a second header over the source's data, not a copy; it may be used only while the source's
// block and parts exist.
MemHandle ObjNewForBuiltin(const MapObject* src) {
    if (!src) return nullptr;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    // Created on the scratch block, so that overwriting the header below loses no block of its
    // own.
    if (!NewMapObject(&h, &o, src->kind, 1)) {
        FreeMapObject(&h);
        return nullptr;
    }
    *o = *src;
    // A view: freeing it must leave the source's block and parts alone.
    o->flags |= kObjFlagBorrowed;
    return h;
}

// ---- freeing ----

bool ObjOwnsData(const MapObject* o) {
    return o->data && !IsScratch(o->data) && !(o->flags & kObjFlagBorrowed);
}
bool ObjOwnsParts(const MapObject* o) {
    return !(o->flags & kObjFlagBorrowed);
}
bool ObjDataIsWritable(const MapObject* o) {
    return o->data && !(o->flags & kObjFlagFixed);
}

// Borrowed scratch may grow because GrowScratch leaves the old block in place for its other users.
// Any other borrowed block could move under its owner.
bool ObjBlockMayGrow(const MapObject* o) {
    return !(o->flags & kObjFlagFixed) && (!(o->flags & kObjFlagBorrowed) || IsScratch(o->data));
}

// The pointers in the union refer to the records the handles own, so both are cleared together.
static void FreeParts(MapObject* o) {
    FreeMapObject(&o->regionPart);
    FreeMapObject(&o->polylinePart);
    FreeMapObject(&o->multipointPart);
    o->u.collection.region = o->u.collection.polyline = o->u.collection.multipoint = nullptr;
}

// Parts and data go before the header, because the header holds the flags and handles needed to
// free them. A part that is a collection itself is handled by the same call.
Flag16 FreeMapObject(MemHandle* handle) {
    if (!handle || !*handle) return 0;
    auto* o = static_cast<MapObject*>(*handle);
    if (o->kind == kObjCollection && ObjOwnsParts(o)) FreeParts(o);
    if (ObjOwnsData(o)) FreeHandle(&o->data);
    FreeHandle(handle);
    *handle = nullptr;
    return 1;
}

// The data survives only if o is the record behind the handle, and the caller must have kept its
// address. A collection's own parts are freed all the same.
Flag16 FreeMapObjectKeepData(MemHandle* handle, MapObject* o) {
    if (!handle || !*handle) return 0;
    if (o) o->data = nullptr;
    return FreeMapObject(handle);
}

// Keeps the header and drops the data pointer even when the block is not owned. Counts and sizes
// stay, so the object must be refilled or overwritten before its data is read.
void ObjFreeData(MapObject* o) {
    if (!o) return;
    if (o->kind == kObjCollection && ObjOwnsParts(o)) FreeParts(o);
    if (ObjOwnsData(o)) FreeHandle(&o->data);
    o->data = nullptr;
}

// ---- data access ----

Flag16 ObjGetData(const MapObject* o, void** ptr) {
    if (ptr) *ptr = o->data;
    return o->data != nullptr;
}
void* ObjGetDataPtr(const MapObject* o) {
    return o->data;
}
bool ObjHasData(const MapObject* o) {
    return o->data != nullptr;
}
// A handle is the block's address itself, so there is nothing to look up.
void* DerefHandle(MemHandle h) {
    return h;
}
// Nothing is locked or counted; the result only says whether there was a handle.
Flag16 ReleaseHandleRef(MemHandle h) {
    return h != nullptr;
}

// The size follows from the counts in the header, not from the block's allocated size, which may
// be larger. Kinds without such data give 0 bytes and the result 0.
Flag16 ObjDataSize(const MapObject* o, std::int32_t* bytes) {
    std::int32_t n = 0;
    Flag16 ok = 1;
    switch (o->kind) {
        case kObjPolyline:
        case kObjRegion:
            n = o->u.poly.dataSize;
            break;
        case kObjText:
            // One byte more than the length: a text of 5 takes 6.
            n = o->u.text.length + 1;
            break;
        case kObjArray12:
            n = o->u.array.count * 12;
            break;
        case kObjArray24:
            n = o->u.array.count * 24;
            break;
        case kObjMultipoint:
            n = o->u.multipoint.count * 8;
            break;
        case kObjCollection: {
            const MapObject* parts[3] = {o->u.collection.region, o->u.collection.polyline,
                                         o->u.collection.multipoint};
            for (const MapObject* p : parts) {
                std::int32_t s = 0;
                // A collection is the sum of its parts, found by recursion; missing parts add
                // nothing.
                if (p && ObjDataSize(p, &s)) n += s;
            }
            break;
        }
        default:
            ok = 0;
            break;
    }
    if (bytes) *bytes = n;
    return ok;
}

// Replaces the in-memory section records by the stored ones in the size. Two sections with 80 node
// bytes give 24 * 2 + 80 = 128 in the short form, and 28 * 2 + 80 = 136 in the long one.
std::int32_t ObjStoredDataSize(const MapObject* o, std::int16_t* fitsShortForm) {
    if (ObjIsPolyKind(o)) {
        std::int32_t sections = o->u.poly.sectionCount;
        std::int32_t nodeBytes = o->u.poly.dataSize - kSectionRecSize * sections;
        // The stored section record is one word shorter than the documented 28 bytes.
        std::int32_t shortSize = (kStoredSectionRecSize - 4) * sections + nodeBytes;
        // Either limit clears the flag, but only the byte limit switches the returned size to the
        // longer records.
        bool fits = shortSize < 0x3FFF9 && sections < 2731;
        if (fitsShortForm) *fitsShortForm = fits;
        if (shortSize >= 0x3FFF9) return kStoredSectionRecSize * sections + nodeBytes;
        return shortSize;
    }
    std::int32_t n = 0;
    ObjDataSize(o, &n);
    if (fitsShortForm) *fitsShortForm = 1;
    return n;
}

bool ObjFitsCompactStorage(const MapObject* o) {
    std::int16_t fits = 0;
    ObjStoredDataSize(o, &fits);
    return fits != 0;
}

// Looks at counts, not at the data pointer. A collection is empty when each part is missing or
// empty itself; kinds without a case, such as text, never count as empty.
bool ObjIsEmpty(const MapObject* o) {
    switch (o->kind) {
        case kObjPolyline:
        case kObjRegion:
            return o->u.poly.sectionCount <= 0;
        case kObjMultipoint:
            return o->u.multipoint.count <= 0;
        case kObjCollection: {
            const MapObject* parts[3] = {o->u.collection.region, o->u.collection.polyline,
                                         o->u.collection.multipoint};
            for (const MapObject* p : parts)
                if (p && !ObjIsEmpty(p)) return false;
            return true;
        }
        default:
            return false;
    }
}

// Keeps a record's storage fields while its header is overwritten, for ObjRestoreDataRef to put
// back. The part pointers in the union are not included.
void ObjSaveDataRef(const MapObject* o, ObjDataRef* r) {
    r->data = o->data;
    r->flags = o->flags & (kObjFlagBorrowed | kObjFlagFixed);
    r->regionPart = o->regionPart;
    r->polylinePart = o->polylinePart;
    r->multipointPart = o->multipointPart;
}

void ObjRestoreDataRef(MapObject* o, const ObjDataRef* r) {
    o->data = r->data;
    // Only the two ownership flags come from the saved state; the other flags keep the values they
    // have now.
    o->flags =
        (o->flags & ~(kObjFlagBorrowed | kObjFlagFixed)) | (r->flags & (kObjFlagBorrowed | kObjFlagFixed));
    o->regionPart = r->regionPart;
    o->polylinePart = r->polylinePart;
    o->multipointPart = r->multipointPart;
}

// ---- block allocation ----

Flag16 HandleAllocOrGrow(std::uint32_t size, MemHandle* handle, void** ptr, int keepIfLarge) {
    void* p = nullptr;
    if (!*handle) {
        if (!AllocHandle(size, handle, &p)) return 0;
        if (ptr) *ptr = p;
        return 1;
    }
    if (keepIfLarge && GetHandleSize(handle) >= size) {
        if (ptr) *ptr = *handle;
        return 1;
    }
    if (!ResizeHandle(size, handle, &p)) return 0;
    if (ptr) *ptr = p;
    return 1;
}

Flag16 ObjDataAlloc(std::uint32_t size, MemHandle* handle, void** ptr, int keepIfLarge) {
    if (size > kMaxObjectData) return 0;
    // The shared block must never go to ResizeHandle, which could move or cut it under other
    // objects. GrowScratch never shrinks it, so keepIfLarge has no bearing here.
    if (*handle && IsScratch(*handle)) return GrowScratch(size, handle, ptr);
    return HandleAllocOrGrow(size, handle, ptr, keepIfLarge);
}

// Like ObjDataAlloc, but without the kMaxObjectData limit, and an owned block is always resized to
// exactly this size.
Flag16 ObjBlockAlloc(std::uint32_t size, MemHandle* handle, void** ptr) {
    if (*handle && IsScratch(*handle)) return GrowScratch(size, handle, ptr);
    return HandleAllocOrGrow(size, handle, ptr, 0);
}
