/*
 * Gives callers one abstract class for building, editing, measuring and comparing geometries,
 * along with the records, buffers and call-back types its operations exchange. Geometry made of
 * nodes sits in a block where GeoSection records lead by byte offset to their points, and node
 * operations name a point by section number and node index. Edits change that block, and the
 * Recompute operations bring derived data such as bounds back into line with it, which is why
 * several edits carry a recompute flag. Pointers into the block can go stale as soon as an
 * operation makes it grow or move, so they have to be fetched again after such a call.
 */
#pragma once
// The GML library's geometry object: one geometry of fifteen types in the
// int32 internal coordinates of the caller's coordinate system, its bounds,
// a row identifier and one style, reached only through the GeoObject
// interface (operations in slot order) and made by GeoObjectImpl's creating
// functions. Every operation that moves a coordinate holds it within
// +-1,000,000,000; region rings are stored closed.
#include <cstdint>

#include "geometry/rect.h"
#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/utilstyles.h"

class CoordSys;
class CoordSysRangeProvider;
class CoordSysTransform;

using GeoObjectType = std::int32_t;
// The alias is a plain int32, so a variable of type GeoObjectType can hold a code that is not
// listed here; a switch over it needs a default branch.
enum : GeoObjectType {
    kGeoNull = 0,
    kGeoPoint = 1,
    kGeoLine = 2,
    kGeoArc = 3,
    kGeoPline = 4,
    kGeoRegion = 5,
    kGeoText = 6,
    kGeoRect = 7,
    kGeoRoundRect = 8,
    kGeoEllipse = 9,
    kGeoWindowport = 10,
    kGeoPieChart = 11,
    kGeoBarChart = 12,
    kGeoMultipoint = 13,
    kGeoCollection = 14,
};
// The type's name ("Region"); "Unknown" for a code outside 0..14.
const char* GeoObjectTypeName(GeoObjectType type);

// With coordinates held to this limit, the sum or difference of two of them still fits an int32:
// 1,000,000,000 - (-1,000,000,000) = 2,000,000,000, below 2,147,483,647. A sum of three can
// overflow, and so can a product, so wider arithmetic is needed there.
constexpr std::int32_t kGeoCoordLimit = 1000000000;
// The largest int16, because section numbers and counts cross the interface as int16. Raising it
// would need wider types in all those signatures.
constexpr std::int32_t kGeoMaxSections = 32767;
// Also bound to int16: GetTextLength could not report a longer text.
constexpr std::int32_t kGeoMaxTextLength = 32767;
// Arcs and ellipses become polygons at this resolution.
constexpr std::int32_t kGeoResolution = 100;
// The two limits belong to the resolution arguments taken by the arc, outline and buffer
// operations; the default of 100 lies between them.
constexpr std::int32_t kGeoResolutionMin = 2;
constexpr std::int32_t kGeoResolutionMax = 1048570;

// One section record of a node block: 28 bytes. The node reference is a
// 32-bit offset in bytes from the record itself to the section's first node,
// so a record alone reaches its nodes and a block stays valid wherever it is
// copied or moved.
struct GeoSection {
    std::int32_t nodeCount;
    // With rings 0 to 3 and holeCount 2 in record 0, rings 1 and 2 are holes and ring 3 starts the
    // next group, so groups are walked in steps of 1 + holeCount. Removing or reordering a ring
    // without adjusting this count would turn a neighbouring ring into a hole or a hole into an
    // outer ring.
    std::int32_t holeCount;  // rings that follow a group's first ring as its holes
    IntRect bounds;
    // Counted from this record's own address, not from the start of the block. If two records at
    // bytes 0 and 28 are followed by the nodes at byte 56, record 0 holds 56, while a record 1
    // sharing that first node would hold 28. A record copied alone into a local variable therefore
    // no longer reaches its nodes.
    std::int32_t nodeOffset;
};
// Two counts (8 bytes), the bounds (16) and the offset (4) make 28 with no padding. The check
// stops a build in which a changed field or packing would break the stepping from record to
// record.
static_assert(sizeof(GeoSection) == 28, "a section record is 28 bytes");
constexpr std::int32_t kGeoSectionSize = 28;

// Adds the offset to the record's address as bytes, hence the detour through char; adding it to a
// GeoSection pointer would step 28 bytes per unit. The const is cast away, so a caller with a
// const record still gets writable nodes and must itself respect the constness. The record has to
// lie in its block, passed by pointer and not as a copy.
inline IntPoint* GeoSectionNodes(const GeoSection* s) {
    return reinterpret_cast<IntPoint*>(const_cast<char*>(reinterpret_cast<const char*>(s)) + s->nodeOffset);
}

// A chart entry: six 16-bit values (pie), or an int, a double and a byte (bar).
struct GeoPieEntry {
    std::int16_t value[6];
};
// The double forces 8-byte alignment on usual platforms: 4 bytes of number, 4 of padding, 8 of
// value, 1 of flag and 7 of padding give the 24 checked below. The padding has no defined content,
// so entries should be compared field by field and not with memcmp.
struct GeoBarEntry {
    std::int32_t number;
    double value;
    std::uint8_t flag;
};
static_assert(sizeof(GeoPieEntry) == 12 && sizeof(GeoBarEntry) == 24, "chart entry sizes");

// The reference-counted object a Text or Windowport holds (one reference).
class GeoAttachedObject {
  public:
    // Holders give the object up through Release, not delete, because another holder may still
    // count on its own reference.
    virtual ~GeoAttachedObject() = default;
    virtual void AddReference() = 0;
    virtual void Release() = 0;
};

// A caller's list of node indexes, read through its count and an iterator.
class GeoIndexIterator {
  public:
    // The position passed to MoveTo counts along the list, while the index it returns names a
    // node: for a list holding 7 and 9, position 1 yields 9. An iterator is handed back through
    // Release when the walk ends.
    virtual ~GeoIndexIterator() = default;
    // The entry at a position (0 .. count - 1); false past the list.
    virtual bool MoveTo(std::int32_t position, std::int32_t* index) = 0;
    virtual void Release() = 0;
};
class GeoIndexList {
  public:
    // GetCount gives the upper bound for the positions, and GetIterator must be tested for null
    // before the first MoveTo.
    virtual ~GeoIndexList() = default;
    virtual std::int32_t GetCount() const = 0;
    // A new iterator, or null when memory runs out.
    virtual GeoIndexIterator* GetIterator() const = 0;
};

// Points in a buffer of the library's heap that grows as needed.
class GeoPointBuffer : public UtilHeapObject {
  public:
    GeoPointBuffer() = default;
    ~GeoPointBuffer();
    // A member-wise copy would leave two buffers with the same points_ pointer, each acting as its
    // owner. Deleting the copy operations also keeps the compiler from supplying moves, so a
    // buffer is passed by pointer, as GetArcPoints and GetOutlinePoints do.
    GeoPointBuffer(const GeoPointBuffer&) = delete;
    GeoPointBuffer& operator=(const GeoPointBuffer&) = delete;
    // Room for n points (what is there stays); false when memory runs out.
    bool Reserve(std::int32_t n);
    // One point at the end; false when memory runs out.
    bool Append(const IntPoint& p);
    // Null until the first allocation. Growing may move the points, so the pointer has to be read
    // again after Reserve or Append.
    IntPoint* Data() const { return points_; }
    std::int32_t Count() const { return count_; }
    // Only stores the number: it neither allocates nor compares n with the capacity. To fill the
    // buffer directly, call Reserve(n), write through Data() and then call SetCount(n); a count
    // above the capacity would send readers past the end of the points.
    void SetCount(std::int32_t n) { count_ = n; }
    std::int32_t Capacity() const { return capacity_; }

  private:
    IntPoint* points_ = nullptr;
    std::int32_t count_ = 0;
    // Points there is room for, while count_ says how many are in use; count_ must not exceed it.
    std::int32_t capacity_ = 0;
};

class GeoObject;
class GeoObjectImpl;
// The iteration call-backs: each returns whether to go on.
using GeoSectionCountFn = bool (*)(const GeoObject* object, std::int16_t sectionCount, void* user);
using GeoSegmentFn = bool (*)(const IntPoint* point, const IntPoint* next, void* user);
using GeoCurveSegmentFn = bool (*)(const IntPoint* start, const IntPoint* control, const IntPoint* end,
                                   void* user);
using GeoNodeFn = bool (*)(const IntPoint* point, void* user);
using GeoSectionFn = bool (*)(const GeoSection* section, void* user);
// The three conversions of a transform that TransformWith applies.
using GeoTransformPointsFn = void (*)(const CoordSysTransform* transform, const IntPoint* in, IntPoint* out,
                                      std::int32_t count);
using GeoTransformRectFn = void (*)(const CoordSysTransform* transform, const IntRect* in, IntRect* out);

// Measures take (coordinate system, unit, options, in-out mode): the mode is
// the distance type (0 spherical, 1 Cartesian) that the coordinate system
// settles; with bit 0 of the options a mode the system does not allow is
// replaced by the one it allows, else the measure is 0.
enum : std::uint32_t { kGeoMeasureFixMode = 1 };

// Virtual functions get their slots in the order of declaration, so inserting, removing or moving
// one shifts those after it, and callers built against the old order would then call the wrong
// function. Apart from the destructor all of them are pure, so an implementing class has to define
// each one, near-duplicates included.
class GeoObject : public UtilHeapObject {
  public:
    // Thrown by assignment when the copy cannot be made.
    enum eAssignmentError { kAssignmentFailed = 1 };

    // The object as its interface.
    static GeoObject* Self(GeoObjectImpl* implementation);

    // ---- Object, type and identity ----
    virtual const char* GetTypeName() const = 0;
    // Being virtual, it lets an object the caller owns, such as the result of MakeBuffer, be
    // deleted through a GeoObject pointer. Its place between GetTypeName and AssignAndReturn is
    // part of the slot order.
    virtual ~GeoObject() = default;
    virtual GeoObject* AssignAndReturn(const GeoObject* source) = 0;
    virtual bool IsEqual(const GeoObject* other) const = 0;
    virtual bool IsNotEqual(const GeoObject* other) const = 0;
    virtual void SetType(GeoObjectType type) = 0;
    virtual GeoObjectType GetType() const = 0;
    virtual void SetRowId(std::int32_t id) = 0;
    virtual std::int32_t GetRowId() const = 0;
    // The caller provides the storage for the result, as in the other getters with a plain out
    // pointer. Functions that take a pointer to a pointer, such as CopyText and GetFrameAsPoints,
    // hand over heap memory instead.
    virtual IntRect* GetBounds(IntRect* out) const = 0;
    virtual bool SetCentroid(const IntPoint* point, bool check) = 0;
    virtual IntPoint* GetCentroid(IntPoint* out) const = 0;
    virtual bool SetAreaStyleFromPenBrush(const cLineStyle* pen, const cBrush* brush) = 0;
    virtual bool SetAreaStyle(const cAreaStyle* style) = 0;
    virtual cAreaStyle* GetAreaStyle() const = 0;

    // ---- Type tests ----
    virtual bool IsArc() const = 0;
    virtual bool IsBarChart() const = 0;
    virtual bool IsEllipse() const = 0;
    virtual bool IsLine() const = 0;
    virtual bool IsNull() const = 0;
    virtual bool IsPline() const = 0;
    virtual bool IsPieChart() const = 0;
    virtual bool IsPoint() const = 0;
    virtual bool IsRect() const = 0;
    virtual bool IsRegion() const = 0;
    virtual bool IsRoundRect() const = 0;
    virtual bool IsText() const = 0;
    virtual bool IsWindowport() const = 0;
    virtual bool IsMultipoint() const = 0;
    virtual bool IsCollection() const = 0;
    virtual bool IsMultiPart() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual bool IsClosed() const = 0;
    virtual bool IsLinear() const = 0;
    virtual bool IsLinearOrHasPline() const = 0;
    virtual bool CanHaveSymbol() const = 0;
    virtual bool HasNodeBlock() const = 0;
    virtual bool IsFrameBased() const = 0;
    virtual bool IsClosedShape() const = 0;
    virtual bool IsShapeType() const = 0;
    virtual bool IsFlaggedText() const = 0;
    virtual bool HasTextObject() const = 0;
    virtual bool HasCallout() const = 0;
    virtual bool IsPointType() const = 0;
    virtual bool HasAreaStyle() const = 0;
    virtual bool HasLineStyle() const = 0;
    virtual bool HasSymbol() const = 0;
    virtual bool IsTextType() const = 0;
    virtual bool HasPenOutline() const = 0;
    virtual bool IsAreaType() const = 0;
    virtual bool IsNodeType() const = 0;
    virtual bool IsLineOrPline() const = 0;
    virtual bool HasEditableNodes() const = 0;
    virtual bool HasSegments() const = 0;

    // ---- Spatial tests and measures ----
    virtual bool AreaContainsPoint(const IntPoint* point) const = 0;
    virtual bool TestEntirelyWithin(const GeoObject* other) const = 0;
    virtual bool TestCentroidWithin(const GeoObject* other) const = 0;
    virtual bool TestIntersects(const GeoObject* other) const = 0;
    // Section numbers are int16 but node indexes int32, since a section may have more than 32,767
    // nodes. The start position is also passed by pointer, so the call can write it as well as
    // read it; give it variables whose old values are no longer needed.
    virtual bool FindNodeInRect(const IntRect* rect, std::int16_t* section, std::int32_t* index,
                                std::int16_t* startSection, std::int32_t* startNode) const = 0;
    // Suppose mode points to 1 and the system allows only spherical measures. With
    // kGeoMeasureFixMode the mode becomes 0 and a spherical area comes back; without it the result
    // is 0. A result of 0 can thus mean a refused mode and not just a shape without area, and
    // after the call the mode should be read back rather than assumed.
    virtual double GetArea(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                           std::int16_t* mode) const = 0;
    virtual double GetPerimeter(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                                std::int16_t* mode) const = 0;
    virtual double GetLength(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                             std::int16_t* mode) const = 0;
    // A new Region (owned by the caller) within the distance (negative:
    // shrunk), or null.
    virtual GeoObject* MakeBuffer(double distance, std::int16_t unit, std::int32_t resolution,
                                  const CoordSys* cs, std::uint32_t options) const = 0;
    // Holds a slot in the table of virtual functions. Taking it out would shift every function
    // declared after it.
    virtual std::int32_t ReservedZero(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                      std::int32_t) const = 0;

    // ---- Styles, transforms, offsets ----
    // The style clauses appended without separators; size is the longest
    // text the buffer takes (its terminator not counted).
    virtual bool GetStyleText(char* buffer, std::int32_t size) const = 0;
    virtual void StylesToToolSettings(cToolSettings* settings) const = 0;
    virtual bool IsMeasurableType() const = 0;
    virtual void Reproject(const CoordSys* source, const CoordSys* target,
                           const CoordSysRangeProvider* range) = 0;
    // The two directions need no code of their own for each type: TransformWith does the walk over
    // the coordinates and is steered by the conversion functions passed to it.
    virtual void TransformForward(const CoordSysTransform* transform) = 0;
    virtual void TransformInverse(const CoordSysTransform* transform) = 0;
    virtual bool CopyStylesFrom(const GeoObject* source) = 0;
    virtual void SetTextAttr274(std::int16_t value) = 0;
    virtual std::int16_t GetTextAttr274() const = 0;
    // Because of the coordinate limit an offset cannot always be undone. A node at 999,999,990
    // moved by 20 stops at 1,000,000,000, and moving it back by 20 gives 999,999,980.
    virtual void OffsetBy(std::int32_t dx, std::int32_t dy) = 0;
    virtual bool StylesFromToolSettings(const cToolSettings* settings) = 0;

    // ---- Nodes and sections ----
    virtual bool InsertNodes(std::int16_t section, std::int32_t index, const IntPoint* points,
                             std::int32_t count, bool recompute) = 0;
    virtual bool DeleteListedNodes(std::int16_t section, const GeoIndexList* list, bool recompute) = 0;
    virtual bool DeleteNodes(std::int16_t section, std::int32_t index, std::int32_t count,
                             bool recompute) = 0;
    virtual bool MoveListedNodes(std::int16_t section, const GeoIndexList* list, std::int32_t dx,
                                 std::int32_t dy, bool recompute) = 0;
    // Takes a count in spite of its singular name, so one call can replace a run of nodes; points
    // must then hold that many entries.
    virtual bool SetNode(std::int16_t section, std::int32_t index, const IntPoint* points, std::int32_t count,
                         bool recompute) = 0;
    // The function cannot learn the size of out, so the caller must provide room for count points.
    virtual bool GetNodes(std::int16_t section, std::int32_t index, IntPoint* out,
                          std::int32_t count) const = 0;
    virtual std::int16_t GetSectionCount() const = 0;
    virtual std::int32_t GetTotalNodeCount() const = 0;
    virtual std::int32_t GetNodeCount(std::int16_t section) const = 0;
    virtual std::int32_t GetOpenNodeCount() const = 0;
    virtual bool HasNodeData() const = 0;
    // An array parameter is just a pointer in C++: the 2 is not checked by the compiler, and a
    // smaller array would be overrun. The same holds for the scratch, corner and segment arrays in
    // other signatures.
    virtual bool GetMiddleSegment(IntPoint out[2]) const = 0;
    virtual bool GetLabelAnchor(IntPoint* out, IntPoint scratch[2]) const = 0;
    virtual void SetSmooth(bool on) = 0;
    virtual bool IsSmooth() const = 0;

    // ---- Collections ----
    virtual bool HasRegionPart() const = 0;
    virtual bool HasPlinePart() const = 0;
    virtual bool HasMultipointPart() const = 0;
    virtual GeoObject* GetRegionPart() const = 0;
    virtual GeoObject* GetPlinePart() const = 0;
    virtual GeoObject* GetMultipointPart() const = 0;
    virtual bool GetPartMask(std::int32_t* mask) const = 0;
    virtual bool AddPart(const GeoObject* object, bool replace) = 0;
    // Reports success only and does not return the part. A caller that passes destroy as false and
    // wants to keep the part must fetch its pointer beforehand, for example with GetRegionPart.
    virtual bool RemovePart(GeoObjectType type, bool destroy) = 0;
    virtual bool RemoveAllParts(bool destroy) = 0;

    // ---- Point, line, symbol, rectangle, arc and round-rectangle accessors ----
    virtual void SetPoint(const IntPoint* point) = 0;
    virtual IntPoint* GetPoint(IntPoint* out) const = 0;
    virtual bool SetSymbol(const cSymbol* symbol) = 0;
    virtual cSymbol* GetSymbol() const = 0;
    virtual void SetLineStart(const IntPoint* point) = 0;
    virtual IntPoint* GetLineStart(IntPoint* out) const = 0;
    virtual void SetLineEnd(const IntPoint* point) = 0;
    virtual IntPoint* GetLineEnd(IntPoint* out) const = 0;
    virtual void SetLineEnds(const IntPoint* start, const IntPoint* end) = 0;
    virtual bool SetLineStyle(const cLineStyle* style) = 0;
    virtual cLineStyle* GetLineStyle() const = 0;
    virtual void SetFrame(const IntRect* rect) = 0;
    virtual IntRect* GetFrame(IntRect* out) const = 0;
    virtual std::int32_t GetArcPoints(GeoPointBuffer* buffer, std::int32_t resolution) const = 0;
    virtual void SetArcFrame(const IntRect* rect) = 0;
    virtual IntRect* GetArcFrame(IntRect* out) const = 0;
    // Angles are given in tenths of a degree: 45.5 degrees is passed as 455, and a full turn of
    // 3600 fits easily in an int16.
    virtual void SetStartAngle(std::int16_t tenths) = 0;
    virtual std::int16_t GetStartAngle() const = 0;
    virtual void SetEndAngle(std::int16_t tenths) = 0;
    virtual std::int16_t GetEndAngle() const = 0;
    virtual void SetRoundRectFrame(const IntRect* rect) = 0;
    virtual IntRect* GetRoundRectFrame(IntRect* out) const = 0;
    virtual void SetEllipseFrame(const IntRect* rect) = 0;
    virtual IntRect* GetEllipseFrame(IntRect* out) const = 0;
    virtual void SetCornerWidth(std::int32_t width) = 0;
    virtual std::int32_t GetCornerWidth() const = 0;
    virtual void SetCornerHeight(std::int32_t height) = 0;
    virtual std::int32_t GetCornerHeight() const = 0;

    // ---- Text ----
    virtual bool SetText(const char* text) = 0;
    // For reading only; the pointer is not the caller's to free. CopyText is the call for a text
    // that must outlive the object or a later SetText.
    virtual const char* GetText() const = 0;
    // A new heap copy of the text for the caller to free (UtilFree); its length.
    virtual std::int32_t CopyText(char** out, bool* multiLine) const = 0;
    virtual bool SetFontFromValues(const cFont* font, const cLineStyle* calloutPen) = 0;
    virtual bool SetFont(const cTextStyle* style) = 0;
    virtual cTextStyle* GetFont() const = 0;
    virtual void SetTextAttr256(std::int32_t value) = 0;
    virtual std::int32_t GetTextAttr256() const = 0;
    virtual void SetTextAttr257(std::int32_t value) = 0;
    virtual std::int32_t GetTextAttr257() const = 0;
    virtual void SetTextAttr258(std::int32_t value) = 0;
    virtual std::int32_t GetTextAttr258() const = 0;
    virtual void SetTextAttr260(std::int32_t value) = 0;
    virtual std::int32_t GetTextAttr260() const = 0;
    virtual void SetTextAttr261(std::int16_t value) = 0;
    virtual std::int16_t GetTextAttr261() const = 0;
    virtual void SetTextFrame(const IntRect* rect) = 0;
    virtual IntRect* GetTextFrame(IntRect* out) const = 0;
    virtual void SetCalloutEnd(const IntPoint* point) = 0;
    virtual IntPoint* GetCalloutEnd(IntPoint* out) const = 0;
    // The widths of these numbered attributes differ, and a value too large for its type is cut
    // without an error: 300 passed here arrives as 44 (300 - 256).
    virtual void SetTextAttr265(std::uint8_t value) = 0;
    virtual std::uint8_t GetTextAttr265() const = 0;
    virtual void SetTextAttr272(std::uint8_t value) = 0;
    virtual std::uint8_t GetTextAttr272() const = 0;
    virtual void SetTextAttr273(std::int32_t value) = 0;
    virtual std::int32_t GetTextAttr273() const = 0;
    virtual void GetTextCorners(IntPoint out[4]) const = 0;
    virtual void SetTextCorners(const IntPoint corners[4]) = 0;
    virtual bool IsFlag272Only() const = 0;
    virtual bool IsFlag272And265() const = 0;
    // The text frame in the system's coordinates; for a rotated text the
    // unrotated text rectangle, its height multiplied by the scale.
    virtual void ComputeTextCorners(const CoordSys* cs, DRect* out, double scale) const = 0;
    // The text frame; for a rotated text the unrotated text rectangle, worked
    // out in a view of the target system over a frame of frameWidth x
    // frameHeight device units (1,000 x 1,000 when 0), whose units are equal
    // on the ground on both axes. The range is the transform's.
    virtual void GetTextFrameIn(const CoordSys* target, IntRect* out, const CoordSysRangeProvider* range,
                                std::int32_t frameWidth, std::int32_t frameHeight, double scale) const = 0;
    virtual std::int32_t MapJustification(std::int32_t code) const = 0;
    virtual std::int16_t GetTextLength() const = 0;
    virtual bool TextFrameContainsPoint(const IntPoint* point) const = 0;
    virtual GeoAttachedObject* GetTextObject() const = 0;
    // The Text keeps one reference to its object, so replacing or destroying has to balance
    // AddReference and Release; an extra Release would end the object while others still use it.
    virtual void SetTextObject(GeoAttachedObject* object) = 0;

    // ---- Windowport and charts ----
    virtual void SetWindowportValue512(std::int32_t value) = 0;
    virtual std::int32_t GetWindowportValue512() const = 0;
    virtual void SetWindowportValue513(std::int32_t value) = 0;
    virtual std::int32_t GetWindowportValue513() const = 0;
    virtual GeoAttachedObject* GetWindowportObject() const = 0;
    virtual void SetWindowportObject(GeoAttachedObject* object) = 0;
    // A byte holds at most 255 entries, and a count of 256 would arrive as 0. Check the number
    // before the call.
    virtual void SetPieEntryCount(std::uint8_t count) = 0;
    virtual std::uint8_t GetPieEntryCount() const = 0;
    virtual void SetPieAnchor(const IntPoint* point) = 0;
    virtual IntPoint* GetPieAnchor(IntPoint* out) const = 0;
    virtual void SetPieFlag(bool on) = 0;
    virtual bool GetPieFlag() const = 0;
    virtual void SetPieEntryValue1(std::int32_t entry, std::int16_t value) = 0;
    virtual std::int16_t GetPieEntryValue1(std::int32_t entry) const = 0;
    virtual void SetPieEntryValue2(std::int32_t entry, std::int16_t value) = 0;
    virtual std::int16_t GetPieEntryValue2(std::int32_t entry) const = 0;
    virtual void SetPieEntryValue3(std::int32_t entry, std::int16_t value) = 0;
    virtual std::int16_t GetPieEntryValue3(std::int32_t entry) const = 0;
    virtual void SetPieEntryValue4(std::int32_t entry, std::int16_t value) = 0;
    virtual std::int16_t GetPieEntryValue4(std::int32_t entry) const = 0;
    virtual void SetPieEntryValue5(std::int32_t entry, std::int16_t value) = 0;
    virtual std::int16_t GetPieEntryValue5(std::int32_t entry) const = 0;
    virtual void SetPieEntryValue6(std::int32_t entry, std::int16_t value) = 0;
    virtual std::int16_t GetPieEntryValue6(std::int32_t entry) const = 0;
    // Entries may change places, so an entry number remembered from before the sort may afterwards
    // refer to another slice.
    virtual void SortPieEntries() = 0;
    virtual void SetBarEntryCount(std::uint8_t count) = 0;
    virtual std::uint8_t GetBarEntryCount() const = 0;
    virtual void SetBarAnchor(const IntPoint* point) = 0;
    virtual IntPoint* GetBarAnchor(IntPoint* out) const = 0;
    virtual void SetBarValue(std::int32_t value) = 0;
    virtual std::int32_t GetBarValue() const = 0;
    virtual void SetBarFlag(bool on) = 0;
    virtual bool GetBarFlag() const = 0;
    // This setter and the two that follow match the int, the double and the byte of GeoBarEntry,
    // so filling one entry takes three calls with the same entry number.
    virtual void SetBarEntryInt(std::int32_t entry, std::int32_t value) = 0;
    virtual std::int32_t GetBarEntryInt(std::int32_t entry) const = 0;
    virtual void SetBarEntryDouble(std::int32_t entry, double value) = 0;
    virtual double GetBarEntryDouble(std::int32_t entry) const = 0;
    virtual void SetBarEntryByte(std::int32_t entry, std::uint8_t value) = 0;
    virtual std::uint8_t GetBarEntryByte(std::int32_t entry) const = 0;

    // ---- Node addressing, iteration and distance ----
    virtual std::int32_t WrapNodeIndex(std::int16_t section, std::int32_t index) const = 0;
    virtual void GetNodeAt(IntPoint* out, std::int16_t section, std::int32_t index) const = 0;
    // Unlike SetNode it has neither a result nor a recompute flag, so it cannot tell the caller
    // about a bad section or index; validate both first.
    virtual void SetNodeAt(const IntPoint* point, std::int16_t section, std::int32_t index) = 0;
    virtual IntRect* GetSectionBounds(IntRect* out, std::int16_t section) const = 0;
    virtual bool FindNode(const IntPoint* point, std::int16_t* section, std::int32_t* index) const = 0;
    virtual bool ForEachSectionCount(GeoSectionCountFn callback, void* user) const = 0;
    virtual bool ForEachSectionCount2(GeoSectionCountFn callback, void* user) const = 0;
    // Since rings are stored closed, a square has 5 nodes and its consecutive pairs already give
    // all 4 sides; a call-back must not add a closing side itself. It should not insert or delete
    // nodes of the object either, because that can move the block being walked.
    virtual bool ForEachSegment(GeoSegmentFn callback, void* user) const = 0;
    virtual bool ForEachCurveSegment(GeoCurveSegmentFn callback, void* user) const = 0;
    virtual bool ForEachNode(GeoNodeFn callback, void* user) const = 0;
    virtual std::int32_t DistanceToPoint(const IntPoint* point, const CoordSys* cs) const = 0;
    virtual bool ExtractRunAround(const CoordSys* cs, const IntPoint* point, GeoPointBuffer* out,
                                  double length, std::int32_t* index, std::int32_t* count) const = 0;

    // ---- Bounds and the node block ----
    virtual void SetBounds(const IntRect* rect) = 0;
    // Accepts an int32 although GetRawSectionCount returns an int16, so values above
    // kGeoMaxSections cannot be read back intact.
    virtual void SetRawSectionCount(std::int32_t count) = 0;
    // Receives node counts but no points, so the nodes have to be written afterwards. The array
    // needs one entry per section: a count of 2 with {5, 4} describes a section of 5 nodes and one
    // of 4.
    virtual bool PrepareSections(GeoObjectType type, std::int16_t count, const std::int32_t* nodeCounts) = 0;
    // Arrays of the library's heap for the caller to free (UtilFree).
    virtual bool GetSectionNodeCounts(GeoObjectType* type, std::int16_t* count, std::int32_t** counts,
                                      std::uint8_t** outerFlags) const = 0;
    // Points into the node block. Any call that adds nodes or sections may move the block, so
    // fetch the pointer again afterwards instead of keeping it.
    virtual IntPoint* GetSectionNodes(std::int16_t section) const = 0;
    virtual IntPoint* GetNodePointer(std::int16_t section, std::int32_t index) const = 0;
    // A second slot with the signature of GetSectionNodes. Both are pure, so an implementation
    // must define both and keep them in step.
    virtual IntPoint* GetSectionNodesAlias(std::int16_t section) const = 0;
    virtual void SetSectionBoundsAt(std::int16_t section, const IntRect* rect) = 0;
    virtual IntRect* GetSectionBoundsAt(IntRect* out, std::int16_t section) const = 0;
    virtual void SetHoleCount(std::int16_t section, std::int16_t holes) = 0;
    virtual std::int16_t GetHoleCount(std::int16_t section) const = 0;
    virtual bool AddSectionsAtEnd(std::int32_t nodeRoom, std::int16_t* index) = 0;
    // The new sections are numbered on from firstIndex: a count of 3 with firstIndex 4 gives
    // sections 4, 5 and 6.
    virtual bool AddSections(std::int16_t count, std::int32_t nodeRoom, std::int16_t* firstIndex) = 0;
    // Sections are addressed by position, so those behind the deleted one move down: after
    // deleting section 1 of 0 to 3, the former section 2 is section 1. To delete several, work
    // from the highest number down.
    virtual bool DeleteSection(std::int16_t section, bool recompute) = 0;
    // Its two flags concern regions: RecomputeRegion takes the same pair, while the steps for the
    // other types take none. The result must be checked, as recomputing can fail.
    virtual bool Recompute(bool forceCentroid, bool keepGroups) = 0;
    virtual bool IsBlockConsistent() const = 0;
    virtual bool FitsHostLimits() const = 0;
    virtual std::int32_t GetPayloadSizeChecked(bool* fits) const = 0;
    virtual bool GetPayloadSize(std::int32_t* size) const = 0;
    virtual IntRect RecomputeBounds() = 0;

    // ---- Lazily created styles and parts ----
    virtual cAreaStyle* GetOrCreateAreaStyle() = 0;
    virtual cLineStyle* GetOrCreateLineStyle() = 0;
    virtual cSymbol* GetOrCreateSymbol(int kind) = 0;
    virtual cTextStyle* GetOrCreateFont() = 0;
    virtual GeoObject* GetOrCreateRegionPart() = 0;
    virtual GeoObject* GetOrCreatePlinePart() = 0;
    virtual GeoObject* GetOrCreateMultipointPart() = 0;
    // Has no result, so a failed copy can be signalled only by throwing eAssignmentError. CopyFrom
    // reports failure through its bool and suits callers that do not handle exceptions.
    virtual void Assign(const GeoObject* source) = 0;

    // ---- Spatial relations ----
    virtual bool IsEntirelyWithin(const GeoObject* other) const = 0;
    virtual bool IsCentroidWithin(const GeoObject* other) const = 0;
    virtual bool Intersects(const GeoObject* other) const = 0;

    // ---- Section access ----
    virtual bool ForEachSection(GeoSectionFn callback, void* user) const = 0;
    virtual bool ForEachSection2(GeoSectionFn callback, void* user) const = 0;
    virtual GeoSection* GetFirstSection() const = 0;
    virtual std::int16_t GetRawSectionCount() const = 0;
    virtual GeoSection* GetSection(std::int16_t index) const = 0;
    virtual IntPoint* GetNodeRefAlias(std::int16_t section, std::int32_t index) const = 0;
    virtual GeoSection* GetNextSection(const GeoSection* section) const = 0;
    // Doubling first and halving later is exact, because every doubled value is even; halving
    // first loses the last bit of an odd one, as 7 / 2 has no integer result. Mind the coordinate
    // limit too: 600,000,000 has no room to double.
    virtual void DoubleCoordinates() = 0;
    virtual void HalveCoordinates(bool includeBounds) = 0;
    virtual bool RemoveRepeatedNodes() = 0;
    virtual bool AppendSection(std::int32_t count, const IntPoint* points) = 0;
    virtual IntPoint* StepNode(const GeoSection* section, const IntPoint* node, bool forward) const = 0;
    // Works on one ring, so the answers for several rings must be combined. For a point inside a
    // hole, the outer ring and the hole both have odd parity, and two odds make an even total,
    // which means outside.
    virtual bool RingCrossingParity(const IntPoint* point, const IntPoint* ringStart, const IntPoint* ringEnd,
                                    bool swapped) const = 0;
    // The record must be the one in this object's block, since a copy has no position there.
    virtual std::int16_t SectionIndexOf(const GeoSection* section) const = 0;
    virtual std::int32_t NodeIndexOf(const IntPoint* node, const GeoSection* section) const = 0;
    // onEdge (may be null) is set to 1 when the point lies on a ring.
    virtual bool RegionContainsPoint(const IntPoint* point, std::int16_t* onEdge) const = 0;
    virtual bool PointInRegion(const IntPoint* point) const = 0;
    virtual bool PointInEllipse(const IntPoint* point) const = 0;
    virtual bool ContainsPoint(const IntPoint* point) const = 0;

    // ---- Object lifecycle ----
    virtual bool ClearData(bool all) = 0;
    virtual bool FreeData(bool all) = 0;
    virtual bool FreeStyle(bool all) = 0;
    virtual void Reset(GeoObjectType type) = 0;
    virtual void ForgetStyle() = 0;
    // Takes an int32, but GetPieEntryCount can report no more than 255, so larger counts must not
    // be requested.
    virtual bool AllocPieEntries(std::int32_t count) = 0;
    virtual bool AllocBarEntries(std::int32_t count) = 0;
    virtual void FinishConstruction(bool ok, bool recompute) = 0;
    virtual bool CopyFrom(const GeoObject* source) = 0;
    virtual bool SetFromPoints(const IntPoint* points, std::int32_t count, bool closed) = 0;
    virtual std::int32_t GetOutlinePoints(GeoPointBuffer* buffer, bool dropClosing,
                                          std::int32_t resolution) const = 0;

    // ---- Internal steps ----
    virtual bool ScaleCentroid(bool doubleIt) = 0;
    virtual bool BufferSegmentInto(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                   const IntPoint segment[2]) = 0;
    virtual bool BufferSection(const GeoSection* section, std::int32_t dx, std::int32_t dy,
                               std::int32_t resolution, bool keep, bool isPolyline) = 0;
    // The rect and value conversions have the same type, so the compiler will not notice if the
    // two are swapped. The direction also lies in these functions alone: a forward points function
    // with an inverse rect function would leave nodes and bounds in different systems.
    virtual void TransformWith(const CoordSysTransform* transform, GeoTransformPointsFn points,
                               GeoTransformRectFn rect, GeoTransformRectFn value) = 0;
    virtual GeoSection* GetLastSection() const = 0;
    virtual IntPoint* GetSectionNodeArray(std::int16_t section) const = 0;
    virtual IntPoint* GetNodeRef(std::int16_t section, std::int32_t index) const = 0;
    // A section with nodeCount 0 has no last node, so make sure there is one before using the
    // pointer.
    virtual IntPoint* GetLastNode(const GeoSection* section) const = 0;
    virtual bool DropEmptySections() = 0;
    virtual bool SortSections(bool skipGroups) = 0;
    // Groups exist only as record order plus holeCount, so holes have to stand directly behind
    // their outer ring. When a record moves but its nodes stay, nodeOffset must make up the
    // distance: from position 3 to position 1 the record moves 2 x 28 = 56 bytes down, so its
    // offset grows by 56.
    virtual bool GroupHoles() = 0;
    virtual bool IsCentroidInside(const IntPoint* point) const = 0;
    virtual void ComputeLabelPoint() = 0;
    virtual bool ConvertPlineRegion(bool toRegion) = 0;
    // Without a recompute flag, which InsertNodes and SetNodesRaw do have, the caller has to see
    // to the Recompute itself.
    virtual bool InsertNodesRaw(std::int16_t section, std::int32_t index, const IntPoint* points,
                                std::int32_t count) = 0;
    virtual bool SetNodesRaw(std::int16_t section, std::int32_t index, const IntPoint* points,
                             std::int32_t count, bool recompute) = 0;
    // May replace the block, after which section and node pointers taken earlier are stale. Ask
    // for all the room needed before collecting pointers.
    virtual bool EnsureCapacity(std::int32_t nodes, std::int32_t sections) = 0;
    // In a section of 5 nodes a run of 2 from index 3 fits, covering nodes 3 and 4, while a run of
    // 3 does not.
    virtual bool IsValidRange(std::int32_t index, std::int32_t count, std::int32_t nodeCount) const = 0;
    virtual void Rebase(const void* oldBlock) = 0;
    virtual bool DropSectionsByRing(const GeoSection* ring, bool inside) = 0;
    // Takes widths along x and y in internal units and has no unit or coordinate system, so the
    // distance given to MakeBuffer must be converted before this step. The two widths are separate
    // because one ground distance can span different numbers of units on each axis.
    virtual GeoObject* BufferNodes(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                   bool grow) const = 0;
    virtual bool RecomputeRegion(bool forceCentroid, bool keepGroups) = 0;
    // planar (may be null) is set to 1 when the measure was Cartesian.
    virtual double GetRegionArea(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                                 std::int16_t* planar) const = 0;
    // The mode comes by value here, so it must be settled beforehand and no correction can be
    // passed back through it. Unit and mode are neighbouring int16 values, and swapping them
    // compiles without complaint.
    virtual double GetSegmentsLength(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                                     std::int16_t* planar) const = 0;
    virtual GeoObject* BufferNodesAlias(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                        bool grow) const = 0;
    virtual bool RecomputePline() = 0;
    virtual void ComputePlineCentroid() = 0;
    virtual double GetSegmentsLengthAlias(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                                          std::int16_t* planar) const = 0;
    virtual GeoObject* BufferNodesGrow(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const = 0;
    virtual bool RecomputeMultipoint() = 0;
    virtual bool ComputeMultipointCentroid() = 0;
    virtual bool RecomputeCollection() = 0;
    virtual bool RecomputePoint() = 0;
    // Has no grow flag, like BufferLine, since a point or a line has no interior that could
    // shrink.
    virtual GeoObject* BufferPoint(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const = 0;
    // A new heap array for the caller to free (UtilFree).
    virtual std::int32_t GetLineEndsAsPoints(IntPoint** out) const = 0;
    virtual bool RecomputeLine() = 0;
    virtual GeoObject* BufferLine(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const = 0;
    // The argument order differs from GetSegmentsLength: here the mode comes before the unit, and
    // as a pointer, so it can be changed for the caller.
    virtual double GetLineLength(const CoordSys* cs, std::int16_t* mode, std::int16_t unit,
                                 std::int16_t* planar) const = 0;
    virtual GeoObject* BufferEllipse(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                     bool grow) const = 0;
    virtual bool RecomputeArc() = 0;
    virtual GeoObject* BufferArc(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                 bool grow) const = 0;
    virtual void ComputeArcBounds() = 0;
    // A new heap array for the caller to free (UtilFree).
    virtual std::int32_t GetFrameAsPoints(IntPoint** out) const = 0;
    // Five points hold the four corners plus the repeated first one that closes the ring; an array
    // of four would be overrun.
    virtual std::int32_t GetFrameCorners(IntPoint out[5]) const = 0;
    virtual GeoObject* BufferFrame(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                   bool grow) const = 0;

    // Hands the work to the virtual Assign, so assigning through two GeoObject references copies
    // the whole object and not just its base. An assignment operator the compiler generates for a
    // derived class also calls this one and so runs Assign, after which it copies the derived
    // fields one by one. Self-assignment is not filtered out here: Assign then receives its own
    // address.
    GeoObject& operator=(const GeoObject& source) {
        Assign(&source);
        return *this;
    }

  protected:
    // Protected, so only implementing classes can construct the base.
    GeoObject() = default;
    // This class declares no data members, so the copy made here carries no geometry or styles; a
    // derived class must copy its own data.
    GeoObject(const GeoObject&) = default;
};
