#pragma once
// The map-object record: a fixed header with a per-kind variant, and one data
// block for the variable part (sections and nodes, text, points).
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

using ObjectKind = std::uint8_t;
enum : ObjectKind {
    kObjNone = 0,
    kObjPoint = 1,
    kObjLine = 2,
    kObjArc = 3,
    kObjPolyline = 4,
    kObjRegion = 5,
    kObjText = 6,
    kObjRect = 7,
    kObjRoundRect = 8,
    kObjEllipse = 9,
    kObjFrame = 10,
    kObjArray12 = 11,
    kObjArray24 = 12,
    kObjMultipoint = 13,
    kObjCollection = 14,
};

// Header flag bits.
enum : std::uint32_t {
    kObjFlagBorrowed = 0x1,  // data block and collection parts belong to someone else
    kObjFlagFixed = 0x2,     // the data block may not grow
    // Set while the section table holds node addresses instead of offsets.
    kObjFlagSectionsLocked = 0x100,
};

// Polyline flag word.
enum : std::uint32_t { kPolySmooth = 0x1 };

// One section record of a polyline or region. In memory the node reference is
// pointer-wide: an offset from the block start while stored, the address of the
// section's first node while the table is locked. The stored forms (map file,
// server blobs) write the documented 32-bit layout field by field.
struct SectionRec {
    std::int32_t nodeCount;
    std::int16_t holeCount;
    std::int16_t pad;
    IntRect bounds;
    std::intptr_t nodeOffset;
};
constexpr std::int32_t kSectionRecSize = static_cast<std::int32_t>(sizeof(SectionRec));
// Byte size of a section record in the documented stored layout.
constexpr std::int32_t kStoredSectionRecSize = 28;

inline IntPoint* SectionNodes(const SectionRec* s) {
    return reinterpret_cast<IntPoint*>(s->nodeOffset);
}

constexpr std::int32_t kMaxSections = 0x7FFF;
constexpr std::uint32_t kMaxObjectData = 0x7FFFFF;
constexpr std::uint32_t kScratchBlockSize = 65000;

struct MapObject;

struct ObjTextVariant {
    std::int16_t length;  // bytes without the terminating zero
    FontStyle font;
    std::int32_t height;  // internal units, unrotated text box height
    IntRect box;          // unrotated text box
    IntPoint lineEnd;     // label-line end point
    std::int16_t angle;   // tenths of a degree
    std::uint32_t flags;
    IntPoint rotated[4];       // rotated box corners
    std::int16_t labelOffset;  // points
};

struct MapObject {
    ObjectKind kind;
    PenStyle pen;
    BrushStyle brush;
    IntRect bounds;
    std::int32_t rowId;
    MemHandle data;
    std::uint32_t flags;
    MemHandle regionPart;
    MemHandle polylinePart;
    MemHandle multipointPart;
    union {
        struct {
            std::int32_t x, y;
            SymbolStyle symbol;
        } point;
        struct {
            std::int32_t x1, y1, x2, y2;
        } line;
        struct {
            IntRect rect;
            std::int16_t start, end;
        } arc;
        struct {
            IntPoint label;
            std::int16_t sectionCount;
            std::int32_t dataSize;
            std::uint32_t flags;
        } poly;
        ObjTextVariant text;
        struct {
            std::int32_t cornerX, cornerY;
        } roundRect;
        struct {
            std::int32_t window;
            std::int32_t title;
            std::uint8_t flags;
            // The framed window's title as a map file stores it, kept so that a
            // frame read without its window is written back unchanged.
            char windowTitle[60];
        } frame;
        struct {
            std::uint8_t count;
            // The record fields of a map file that the elements do not carry:
            // the flag byte (bit 0) and one value (kind 11) or two (kind 12).
            std::uint8_t flags;
            std::int32_t value;
            std::int32_t secondValue;
        } array;
        struct {
            SymbolStyle symbol;
            IntPoint label;
            std::int32_t count;
        } multipoint;
        struct {
            MapObject* region;
            MapObject* polyline;
            MapObject* multipoint;
        } collection;
    } u;
};

// Save record of ObjSaveDataRef / ObjRestoreDataRef.
struct ObjDataRef {
    MemHandle data;
    std::uint32_t flags;
    MemHandle regionPart;
    MemHandle polylinePart;
    MemHandle multipointPart;
};

// Current styles that every new object takes.
struct CurrentStylesRec {
    PenStyle linePen;
    PenStyle borderPen;
    BrushStyle brush;
    FontStyle font;
    SymbolStyle symbol;
};
extern CurrentStylesRec CurrentStyles;
// The styles a start of the program begins from, before the stored defaults.
void CurrentStylesReset();

// The shared scratch block.
extern MemHandle gObjScratch;
Flag16 ObjScratchInit();
bool ObjIsScratchBlock(const void* block);
void ObjScratchShutdown();

// Kind predicates.
bool ObjIsPointKind(const MapObject* o);
bool ObjIsLinearKind(const MapObject* o);
bool ObjIsAreaKind(const MapObject* o);
bool ObjIsClosedKind(const MapObject* o);
bool ObjIsShapeKind(const MapObject* o);
bool ObjIsMultiKind(const MapObject* o);
bool ObjIsSimpleShape(const MapObject* o);
inline bool ObjIsPolyKind(const MapObject* o) {
    return o->kind == kObjPolyline || o->kind == kObjRegion;
}
// Text, rectangles and rounded rectangles: shapes given by their bounds.
inline bool ObjIsBoxKind(const MapObject* o) {
    return o->kind == kObjText || o->kind == kObjRect || o->kind == kObjRoundRect;
}

// Creation and kind.
void InitMapObject(MapObject* o, ObjectKind kind);
Flag16 NewMapObject(MemHandle* handle, MapObject** object, ObjectKind kind, int useScratch);
Flag16 ObjSetKind(MapObject* o, ObjectKind kind, int useScratch);
void InitObjectKind(MapObject* o, ObjectKind kind);

// Copying.
Flag16 ObjCopy(const MapObject* src, MapObject* dst);
MemHandle ObjCloneHandle(const MapObject* src, int useScratch);
MemHandle ObjClone(const MapObject* src);
MemHandle ObjCloneIf(const MapObject* src);
MemHandle ObjNewForBuiltin(const MapObject* src);

// Freeing.
Flag16 FreeMapObject(MemHandle* handle);
Flag16 FreeMapObjectKeepData(MemHandle* handle, MapObject* o);
void ObjFreeData(MapObject* o);
bool ObjOwnsData(const MapObject* o);
bool ObjOwnsParts(const MapObject* o);
bool ObjDataIsWritable(const MapObject* o);
// A fixed block may not grow, and neither may a borrowed one: moving it would
// leave its owner holding a freed address.
bool ObjBlockMayGrow(const MapObject* o);

// Data block access.
Flag16 ObjGetData(const MapObject* o, void** ptr);
void* ObjGetDataPtr(const MapObject* o);
bool ObjHasData(const MapObject* o);
void* DerefHandle(MemHandle h);
Flag16 ReleaseHandleRef(MemHandle h);
Flag16 ObjDataSize(const MapObject* o, std::int32_t* bytes);
std::int32_t ObjStoredDataSize(const MapObject* o, std::int16_t* fitsShortForm);
bool ObjFitsCompactStorage(const MapObject* o);
bool ObjIsEmpty(const MapObject* o);
void ObjSaveDataRef(const MapObject* o, ObjDataRef* rec);
void ObjRestoreDataRef(MapObject* o, const ObjDataRef* rec);

// Block allocation.
Flag16 HandleAllocOrGrow(std::uint32_t size, MemHandle* handle, void** ptr, int keepIfLarge);
Flag16 ObjDataAlloc(std::uint32_t size, MemHandle* handle, void** ptr, int keepIfLarge);
Flag16 ObjBlockAlloc(std::uint32_t size, MemHandle* handle, void** ptr);

// ---- section table and growth ----

SectionRec* ObjLockSections(MapObject* o, int asPointers);
void ObjUnlockSections(MapObject* o, SectionRec* table, int wasLocked);
std::int32_t ObjSectionCount(const MapObject* o);
Flag16 ObjSectionBounds(const MapObject* o, const SectionRec* table, int section, IntRect* out);
std::int32_t ObjSectionNodeCount(const MapObject* o, const SectionRec* table, int section);
int ObjSectionByStorageOrder(const MapObject* o, int n);
Flag16 ObjGrowDataBlock(std::int32_t nodes, MapObject* o, SectionRec** lockedTable, std::int32_t sections);
Flag16 ObjInsertSections(MapObject* o, int count, std::int32_t nodes, int asGroup, int* firstIndex);
Flag16 ObjAddSections(MapObject* o, int count, std::int32_t nodes, int* firstIndex);
Flag16 ObjAddSection(MapObject* o, std::int32_t nodes, int* index);
// Appends `count` sections in one pass over the block: section i takes the
// next counts[i] nodes of `nodes` (a region's ring also its closing node).
// 0 after the report when the object cannot hold them.
Flag16 ObjAppendSections(MapObject* o, int count, const std::int32_t* counts, const IntPoint* nodes);
Flag16 ObjDeleteSection(MapObject* o, int section);
bool ObjRingsAreValid(const MapObject* o);
Flag16 ObjCompactNodes(MapObject* o, SectionRec** lockedTable);

// Workers on a table locked with addresses (ObjLockSections (o, 1)).
Flag16 SectionTableInsertNodes(MapObject* o, SectionRec* table, int section, std::int32_t position,
                               const IntPoint* nodes, std::int32_t count);
Flag16 SectionTableDelete(MapObject* o, SectionRec* table, int section);
Flag16 SectionTableDeleteNodes(MapObject* o, SectionRec* table, int section, std::int32_t index,
                               std::int32_t count, int dropSmall);
Flag16 SectionTableSetNodes(MapObject* o, SectionRec* table, int section, std::int32_t index,
                            const IntPoint* nodes, std::int32_t count);
Flag16 SectionTableGetNodes(const MapObject* o, const SectionRec* table, int section, std::int32_t index,
                            IntPoint* buffer, std::int32_t count);

// Unlocked access to one section's nodes (the block must not move while used).
IntPoint* ObjSectionNodes(const MapObject* o, int section);
SectionRec* ObjSections(const MapObject* o);

// ---- node access and editing ----

Flag16 ObjInsertNodes(MapObject* o, int section, std::int32_t position, const IntPoint* nodes,
                      std::int32_t count);
int ObjInsertSectionNodes(MapObject* o, SectionRec** lockedTable, int section, std::int32_t position,
                          const IntPoint* nodes, std::int32_t count);
Flag16 ObjDeleteNodes(MapObject* o, int section, std::int32_t index, std::int32_t count, int dropSmall);
int ObjDeleteSectionNodes(MapObject* o, SectionRec** lockedTable, int section, std::int32_t index,
                          std::int32_t count, int dropSmall);
Flag16 ObjSetNodes(MapObject* o, int section, std::int32_t index, const IntPoint* nodes, std::int32_t count);
int ObjSetSectionNodes(MapObject* o, SectionRec** lockedTable, int section, std::int32_t index,
                       const IntPoint* nodes, std::int32_t count);
Flag16 ObjGetNodes(const MapObject* o, int section, std::int32_t index, IntPoint* buffer, std::int32_t count);
Flag16 ObjMultipointAppend(MapObject* o, std::int32_t count, const IntPoint* points);

std::int32_t ObjWrapNodeIndex(const MapObject* o, const SectionRec* table, int section, std::int32_t index);
Flag16 ObjGetNodeAt(const MapObject* o, const SectionRec* table, int section, std::int32_t index,
                    IntPoint* out);
Flag16 ObjSetNodeAt(MapObject* o, SectionRec* table, const IntPoint* p, int section, std::int32_t index);
Flag16 ObjFindNode(const MapObject* o, const SectionRec* table, const IntPoint* p, int* section,
                   std::int32_t* index);

int ObjNodeIndexStep(const MapObject* o, int* section, std::int32_t* first, std::int32_t* second, int mode,
                     int* status, std::int32_t* count);
int ObjNodeIndexResolve(const MapObject* o, int* section, std::int32_t* first, std::int32_t* second,
                        int closed, std::int32_t* count);
MemHandle ObjExtractNodes(const MapObject* o, int section, std::int32_t first, std::int32_t last,
                          int asRegion);

// Ring cursors.
struct RingCursor {
    MemHandle handle;
    MapObject* object;
    IntPoint* current;
    SectionRec* table;
    std::int16_t sectionCount;
    std::int16_t closed;
    std::int16_t ownsObject;  // 1 free the object, 2 free only its data
};
Flag16 RingCursorsOpen(const MapObject* a, const MapObject* b, RingCursor* inA, RingCursor* inB,
                       RingCursor* out1, RingCursor* out2, int asPolylines);
std::int32_t RingCursorNodeIndex(const RingCursor* c, int section, const IntPoint* node);
IntPoint* RingCursorNode(const RingCursor* c, int section, std::int32_t n);
IntPoint* RingCursorNextNode(const RingCursor* c, int section, const IntPoint* node, int forward);
Flag16 RingCursorDeleteNodes(RingCursor* c, int section, std::int32_t index, std::int32_t count);
Flag16 RingCursorAppendSection(RingCursor* c, const IntPoint* nodes, std::int32_t count);
void RingCursorClose(RingCursor* c);
