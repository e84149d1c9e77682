/*
 * Holds one map object of whatever type its type code names, with a union for the data that
 * differs between types. Accessors look at the type code first and then touch the matching union
 * member, so code and payload have to change together. The style hangs on one untyped pointer with
 * a kind tag beside it, and asking for a style of another kind gives null. A Collection has no
 * nodes of its own: it owns up to three further objects and passes style and centroid calls on to
 * them. Changing those parts, or turning a Pline into a Region, ends with a recompute step that
 * refreshes the derived values.
 */
#pragma once
// The one implementation of GeoObject: the type code, one owned style, the
// bounds, the row identifier and a payload used by type. Pline, Region and
// Multipoint keep their sections and nodes in one node block of the
// library's heap: a table of 28-byte section records, then every section's
// nodes back to back, its size always 28 x sections + 8 x nodes.
#include "gmlbridge/geometry/geoobject.h"

// The factories return GeoObject pointers and a Collection holds its parts the same way, so calls
// between objects go through the virtual interface. Being final, the class cannot be extended by
// deriving: a new object type needs a type code, a place in Payload and a branch in the switches
// over type_.
class GeoObjectImpl final : public GeoObject {
  public:
    // Thrown when an object cannot be made: 1 by construction, 2 by the
    // region engine when it cannot set up its work.
    enum eCreateError { kCreateFailed = 1, kBooleanFailed = 2 };

    // A new empty object of the type, or null when memory runs out.
    static GeoObject* CreateOfType(GeoObjectType type);
    // A new deep copy; null for a null source or when the copy fails.
    static GeoObject* CreateCopy(const GeoObject* source);
    // A new Pline (closed false) or Region (closed true) made from the
    // source's outline; null for a null source or on failure.
    static GeoObject* CreateFromGeometry(const GeoObject* source, bool closed);
    // A new Region whose one ring runs along the points and back (the
    // zero-width buffer of a path); null on failure.
    static GeoObject* CreateFromPath(const IntPoint* points, std::int32_t count);

    // Explicit, so that a bare type code does not turn silently into a temporary object where a
    // GeoObjectImpl is expected.
    explicit GeoObjectImpl(GeoObjectType type);
    // Has to be written by hand: the members are raw owning pointers, and a memberwise copy would
    // leave two objects holding the same style, text, node block or parts, each of them set to
    // free it.
    GeoObjectImpl(const GeoObjectImpl& source);
    GeoObjectImpl(const GeoObject* source, bool closed, std::int32_t resolution);
    GeoObjectImpl(const IntPoint* points, std::int32_t count);
    // Leaves the whole job to Assign, which returns nothing, so an assignment gives the caller no
    // result to test. Self-assignment is not filtered out here and reaches Assign with the source
    // equal to this.
    GeoObjectImpl& operator=(const GeoObjectImpl& source) {
        Assign(&source);
        return *this;
    }

    // The host's numbered object attributes; false when the code does not
    // apply to the type.
    bool GetAttribute(std::int32_t code, void* out) const;

    // ---- Object, type and identity ----
    const char* GetTypeName() const override;
    // Compiles as an override because the base destructor is virtual. AddPart and RemovePart
    // depend on that, since they delete a part through a GeoObject pointer.
    ~GeoObjectImpl() override;
    GeoObject* AssignAndReturn(const GeoObject* source) override;
    bool IsEqual(const GeoObject* other) const override;
    bool IsNotEqual(const GeoObject* other) const override;
    void SetType(GeoObjectType type) override;
    GeoObjectType GetType() const override;
    void SetRowId(std::int32_t id) override;
    std::int32_t GetRowId() const override;
    IntRect* GetBounds(IntRect* out) const override;
    // With check set, the point must pass IsCentroidInside first, and a refused point leaves the
    // old centroid in place. Without it, the point is stored as given. False comes back for a null
    // point and for types that store no centroid.
    bool SetCentroid(const IntPoint* point, bool check) override;
    // Writes to out without a null test and returns the same pointer, so the call can stand inside
    // a larger expression. Types that store no centroid answer with the middle of a rectangle they
    // do keep.
    IntPoint* GetCentroid(IntPoint* out) const override;
    // Builds the area style from its two halves. Both must be given, as there is no default for a
    // missing pen or brush here.
    bool SetAreaStyleFromPenBrush(const cLineStyle* pen, const cBrush* brush) override;
    // Takes a copy, so the caller keeps its style object. If the new style cannot be made, the
    // object keeps the style it had.
    bool SetAreaStyle(const cAreaStyle* style) override;
    // Hands out the object's own style, not a copy, so the caller must not delete it. The pointer
    // should not be kept past a call that gives the object a style of another kind, as that call
    // puts a different style object in its place.
    cAreaStyle* GetAreaStyle() const override;
    // ---- Type tests ----
    bool IsArc() const override;
    bool IsBarChart() const override;
    bool IsEllipse() const override;
    bool IsLine() const override;
    bool IsNull() const override;
    bool IsPline() const override;
    bool IsPieChart() const override;
    bool IsPoint() const override;
    bool IsRect() const override;
    bool IsRegion() const override;
    bool IsRoundRect() const override;
    bool IsText() const override;
    bool IsWindowport() const override;
    bool IsMultipoint() const override;
    // Guards the part accessors: PartOfType asks this before it reads a part, because the three
    // part pointers exist in the payload of a Collection only.
    bool IsCollection() const override;
    bool IsMultiPart() const override;
    // Decides whether a part counts in HasRegionPart, HasPlinePart, HasMultipointPart and so in
    // the part mask. A part can exist and still be empty.
    bool IsEmpty() const override;
    bool IsClosed() const override;
    bool IsLinear() const override;
    bool IsLinearOrHasPline() const override;
    bool CanHaveSymbol() const override;
    bool HasNodeBlock() const override;
    bool IsFrameBased() const override;
    bool IsClosedShape() const override;
    bool IsShapeType() const override;
    bool IsFlaggedText() const override;
    bool HasTextObject() const override;
    bool HasCallout() const override;
    bool IsPointType() const override;
    // A true answer is no promise that a style object is there. CopyStylesFrom and GetStyleText
    // therefore also test the pointer from GetAreaStyle before they use it.
    bool HasAreaStyle() const override;
    // ConvertPlineRegion asks this before it changes the type code, and tests the kind tag as well
    // before it casts the style pointer to a line style.
    bool HasLineStyle() const override;
    bool HasSymbol() const override;
    bool IsTextType() const override;
    bool HasPenOutline() const override;
    bool IsAreaType() const override;
    bool IsNodeType() const override;
    bool IsLineOrPline() const override;
    bool HasEditableNodes() const override;
    bool HasSegments() const override;
    // ---- Spatial tests and measures ----
    bool AreaContainsPoint(const IntPoint* point) const override;
    bool TestEntirelyWithin(const GeoObject* other) const override;
    bool TestCentroidWithin(const GeoObject* other) const override;
    bool TestIntersects(const GeoObject* other) const override;
    bool FindNodeInRect(const IntRect* rect, std::int16_t* section, std::int32_t* index,
                        std::int16_t* startSection, std::int32_t* startNode) const override;
    double GetArea(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                   std::int16_t* mode) const override;
    double GetPerimeter(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                        std::int16_t* mode) const override;
    double GetLength(const CoordSys* cs, std::int16_t unit, std::uint32_t options,
                     std::int16_t* mode) const override;
    GeoObject* MakeBuffer(double distance, std::int16_t unit, std::int32_t resolution, const CoordSys* cs,
                          std::uint32_t options) const override;
    std::int32_t ReservedZero(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::int32_t) const override;
    // ---- Styles, transforms, offsets ----
    bool GetStyleText(char* buffer, std::int32_t size) const override;
    // Gives no result. Nothing is written unless the settings already hold an area, a line, a
    // symbol and a text style, even though most types store just one of them.
    void StylesToToolSettings(cToolSettings* settings) const override;
    bool IsMeasurableType() const override;
    void Reproject(const CoordSys* source, const CoordSys* target,
                   const CoordSysRangeProvider* range) override;
    void TransformForward(const CoordSysTransform* transform) override;
    void TransformInverse(const CoordSysTransform* transform) override;
    // False means a null source or a failed copy. Two objects with no kind of style in common give
    // true with nothing copied, for example a Point and a Line.
    bool CopyStylesFrom(const GeoObject* source) override;
    void SetTextAttr274(std::int16_t value) override;
    std::int16_t GetTextAttr274() const override;
    void OffsetBy(std::int32_t dx, std::int32_t dy) override;
    // Reads the one setting that fits the type and copies it into the object's style. A Collection
    // hands the settings to its parts.
    bool StylesFromToolSettings(const cToolSettings* settings) override;
    // ---- Nodes and sections ----
    bool InsertNodes(std::int16_t section, std::int32_t index, const IntPoint* points, std::int32_t count,
                     bool recompute) override;
    bool DeleteListedNodes(std::int16_t section, const GeoIndexList* list, bool recompute) override;
    bool DeleteNodes(std::int16_t section, std::int32_t index, std::int32_t count, bool recompute) override;
    bool MoveListedNodes(std::int16_t section, const GeoIndexList* list, std::int32_t dx, std::int32_t dy,
                         bool recompute) override;
    bool SetNode(std::int16_t section, std::int32_t index, const IntPoint* points, std::int32_t count,
                 bool recompute) override;
    bool GetNodes(std::int16_t section, std::int32_t index, IntPoint* out, std::int32_t count) const override;
    // Section numbers are 16 bits wide throughout, while node indexes within a section have 32
    // bits. Keep that in mind when a loop counter or a sum is passed on.
    std::int16_t GetSectionCount() const override;
    std::int32_t GetTotalNodeCount() const override;
    // GetAttribute builds its node totals from this call, one section at a time, so a change in
    // what is counted here shows in the attributes 770 and 772 and in the per-section codes from
    // 1024 on.
    std::int32_t GetNodeCount(std::int16_t section) const override;
    std::int32_t GetOpenNodeCount() const override;
    bool HasNodeData() const override;
    bool GetMiddleSegment(IntPoint out[2]) const override;
    bool GetLabelAnchor(IntPoint* out, IntPoint scratch[2]) const override;
    void SetSmooth(bool on) override;
    // Reported to the host as one byte, 1 or 0, under attribute 768.
    bool IsSmooth() const override;
    // ---- Collections ----
    bool HasRegionPart() const override;
    // Stricter than a null test on GetPlinePart: a part that exists but is empty gives false here,
    // while GetPlinePart still returns it.
    bool HasPlinePart() const override;
    bool HasMultipointPart() const override;
    // Null for other types and for a Collection without the part. The part stays the property of
    // the Collection, and RemovePart or a replacing AddPart deletes it, so the pointer must not be
    // kept past those calls.
    GeoObject* GetRegionPart() const override;
    GeoObject* GetPlinePart() const override;
    GeoObject* GetMultipointPart() const override;
    // One bit for each part that exists and is not empty: 1 for the Region, 2 for the Pline, 4 for
    // the Multipoint. A Collection with a filled Region, an empty Pline and a filled Multipoint
    // gives 1 + 4 = 5.
    bool GetPartMask(std::int32_t* mask) const override;
    // Stores a converted or plain copy, so the caller still owns the object passed in. With
    // replace false, a slot already taken makes the call fail and leaves the part alone.
    bool AddPart(const GeoObject* object, bool replace) override;
    // With destroy set, the part is deleted and its slot becomes null. Otherwise the part object
    // stays in its slot and its type is set again through SetType.
    bool RemovePart(GeoObjectType type, bool destroy) override;
    // Fails on types other than Collection. On a Collection it gives true even when there was
    // nothing to remove.
    bool RemoveAllParts(bool destroy) override;
    // ---- Point, line, symbol, rectangle, arc and round-rectangle accessors ----
    void SetPoint(const IntPoint* point) override;
    IntPoint* GetPoint(IntPoint* out) const override;
    bool SetSymbol(const cSymbol* symbol) override;
    // Null when the style held is of another kind. A Collection answers for its Multipoint part
    // and has no symbol without one.
    cSymbol* GetSymbol() const override;
    void SetLineStart(const IntPoint* point) override;
    IntPoint* GetLineStart(IntPoint* out) const override;
    void SetLineEnd(const IntPoint* point) override;
    IntPoint* GetLineEnd(IntPoint* out) const override;
    void SetLineEnds(const IntPoint* start, const IntPoint* end) override;
    // On a Collection the style goes to the Pline part, and the call fails when there is none.
    bool SetLineStyle(const cLineStyle* style) override;
    cLineStyle* GetLineStyle() const override;
    void SetFrame(const IntRect* rect) override;
    IntRect* GetFrame(IntRect* out) const override;
    std::int32_t GetArcPoints(GeoPointBuffer* buffer, std::int32_t resolution) const override;
    void SetArcFrame(const IntRect* rect) override;
    IntRect* GetArcFrame(IntRect* out) const override;
    void SetStartAngle(std::int16_t tenths) override;
    std::int16_t GetStartAngle() const override;
    void SetEndAngle(std::int16_t tenths) override;
    std::int16_t GetEndAngle() const override;
    void SetRoundRectFrame(const IntRect* rect) override;
    IntRect* GetRoundRectFrame(IntRect* out) const override;
    void SetEllipseFrame(const IntRect* rect) override;
    IntRect* GetEllipseFrame(IntRect* out) const override;
    void SetCornerWidth(std::int32_t width) override;
    std::int32_t GetCornerWidth() const override;
    void SetCornerHeight(std::int32_t height) override;
    std::int32_t GetCornerHeight() const override;
    // ---- Text ----
    bool SetText(const char* text) override;
    // The text length is kept in 16 bits, which limits a text to 32767 characters before its
    // closing zero.
    const char* GetText() const override;
    std::int32_t CopyText(char** out, bool* multiLine) const override;
    // Just the font is required. The callout pen is handed on as given, null included.
    bool SetFontFromValues(const cFont* font, const cLineStyle* calloutPen) override;
    bool SetFont(const cTextStyle* style) override;
    // Has no Collection case, since no part slot holds a Text.
    cTextStyle* GetFont() const override;
    void SetTextAttr256(std::int32_t value) override;
    std::int32_t GetTextAttr256() const override;
    void SetTextAttr257(std::int32_t value) override;
    std::int32_t GetTextAttr257() const override;
    void SetTextAttr258(std::int32_t value) override;
    std::int32_t GetTextAttr258() const override;
    void SetTextAttr260(std::int32_t value) override;
    std::int32_t GetTextAttr260() const override;
    void SetTextAttr261(std::int16_t value) override;
    std::int16_t GetTextAttr261() const override;
    void SetTextFrame(const IntRect* rect) override;
    IntRect* GetTextFrame(IntRect* out) const override;
    void SetCalloutEnd(const IntPoint* point) override;
    IntPoint* GetCalloutEnd(IntPoint* out) const override;
    void SetTextAttr265(std::uint8_t value) override;
    std::uint8_t GetTextAttr265() const override;
    void SetTextAttr272(std::uint8_t value) override;
    std::uint8_t GetTextAttr272() const override;
    void SetTextAttr273(std::int32_t value) override;
    std::int32_t GetTextAttr273() const override;
    void GetTextCorners(IntPoint out[4]) const override;
    void SetTextCorners(const IntPoint corners[4]) override;
    bool IsFlag272Only() const override;
    bool IsFlag272And265() const override;
    void ComputeTextCorners(const CoordSys* cs, DRect* out, double scale) const override;
    void GetTextFrameIn(const CoordSys* target, IntRect* out, const CoordSysRangeProvider* range,
                        std::int32_t frameWidth, std::int32_t frameHeight, double scale) const override;
    std::int32_t MapJustification(std::int32_t code) const override;
    std::int16_t GetTextLength() const override;
    bool TextFrameContainsPoint(const IntPoint* point) const override;
    GeoAttachedObject* GetTextObject() const override;
    void SetTextObject(GeoAttachedObject* object) override;
    // ---- Windowport and charts ----
    void SetWindowportValue512(std::int32_t value) override;
    std::int32_t GetWindowportValue512() const override;
    void SetWindowportValue513(std::int32_t value) override;
    std::int32_t GetWindowportValue513() const override;
    GeoAttachedObject* GetWindowportObject() const override;
    void SetWindowportObject(GeoAttachedObject* object) override;
    void SetPieEntryCount(std::uint8_t count) override;
    std::uint8_t GetPieEntryCount() const override;
    void SetPieAnchor(const IntPoint* point) override;
    IntPoint* GetPieAnchor(IntPoint* out) const override;
    void SetPieFlag(bool on) override;
    bool GetPieFlag() const override;
    void SetPieEntryValue1(std::int32_t entry, std::int16_t value) override;
    std::int16_t GetPieEntryValue1(std::int32_t entry) const override;
    void SetPieEntryValue2(std::int32_t entry, std::int16_t value) override;
    std::int16_t GetPieEntryValue2(std::int32_t entry) const override;
    void SetPieEntryValue3(std::int32_t entry, std::int16_t value) override;
    std::int16_t GetPieEntryValue3(std::int32_t entry) const override;
    void SetPieEntryValue4(std::int32_t entry, std::int16_t value) override;
    std::int16_t GetPieEntryValue4(std::int32_t entry) const override;
    void SetPieEntryValue5(std::int32_t entry, std::int16_t value) override;
    std::int16_t GetPieEntryValue5(std::int32_t entry) const override;
    void SetPieEntryValue6(std::int32_t entry, std::int16_t value) override;
    std::int16_t GetPieEntryValue6(std::int32_t entry) const override;
    void SortPieEntries() override;
    void SetBarEntryCount(std::uint8_t count) override;
    std::uint8_t GetBarEntryCount() const override;
    void SetBarAnchor(const IntPoint* point) override;
    IntPoint* GetBarAnchor(IntPoint* out) const override;
    void SetBarValue(std::int32_t value) override;
    std::int32_t GetBarValue() const override;
    void SetBarFlag(bool on) override;
    bool GetBarFlag() const override;
    void SetBarEntryInt(std::int32_t entry, std::int32_t value) override;
    std::int32_t GetBarEntryInt(std::int32_t entry) const override;
    void SetBarEntryDouble(std::int32_t entry, double value) override;
    double GetBarEntryDouble(std::int32_t entry) const override;
    void SetBarEntryByte(std::int32_t entry, std::uint8_t value) override;
    std::uint8_t GetBarEntryByte(std::int32_t entry) const override;
    // ---- Node addressing, iteration and distance ----
    std::int32_t WrapNodeIndex(std::int16_t section, std::int32_t index) const override;
    void GetNodeAt(IntPoint* out, std::int16_t section, std::int32_t index) const override;
    void SetNodeAt(const IntPoint* point, std::int16_t section, std::int32_t index) override;
    IntRect* GetSectionBounds(IntRect* out, std::int16_t section) const override;
    bool FindNode(const IntPoint* point, std::int16_t* section, std::int32_t* index) const override;
    bool ForEachSectionCount(GeoSectionCountFn callback, void* user) const override;
    bool ForEachSectionCount2(GeoSectionCountFn callback, void* user) const override;
    bool ForEachSegment(GeoSegmentFn callback, void* user) const override;
    bool ForEachCurveSegment(GeoCurveSegmentFn callback, void* user) const override;
    bool ForEachNode(GeoNodeFn callback, void* user) const override;
    std::int32_t DistanceToPoint(const IntPoint* point, const CoordSys* cs) const override;
    bool ExtractRunAround(const CoordSys* cs, const IntPoint* point, GeoPointBuffer* out, double length,
                          std::int32_t* index, std::int32_t* count) const override;
    // ---- Bounds and the node block ----
    void SetBounds(const IntRect* rect) override;
    void SetRawSectionCount(std::int32_t count) override;
    bool PrepareSections(GeoObjectType type, std::int16_t count, const std::int32_t* nodeCounts) override;
    bool GetSectionNodeCounts(GeoObjectType* type, std::int16_t* count, std::int32_t** counts,
                              std::uint8_t** outerFlags) const override;
    IntPoint* GetSectionNodes(std::int16_t section) const override;
    // Points into the node block and is no copy. Code that inserts nodes should fetch it again
    // afterwards and copy out beforehand the values it still needs, as a grown block can lie at
    // another address. ConvertPlineRegion does both.
    IntPoint* GetNodePointer(std::int16_t section, std::int32_t index) const override;
    IntPoint* GetSectionNodesAlias(std::int16_t section) const override;
    void SetSectionBoundsAt(std::int16_t section, const IntRect* rect) override;
    IntRect* GetSectionBoundsAt(IntRect* out, std::int16_t section) const override;
    void SetHoleCount(std::int16_t section, std::int16_t holes) override;
    std::int16_t GetHoleCount(std::int16_t section) const override;
    bool AddSectionsAtEnd(std::int32_t nodeRoom, std::int16_t* index) override;
    bool AddSections(std::int16_t count, std::int32_t nodeRoom, std::int16_t* firstIndex) override;
    bool DeleteSection(std::int16_t section, bool recompute) override;
    // Called once the nodes and the type code have their final values, since the code decides
    // which kind of object the derived values are worked out for.
    bool Recompute(bool forceCentroid, bool keepGroups) override;
    bool IsBlockConsistent() const override;
    bool FitsHostLimits() const override;
    std::int32_t GetPayloadSizeChecked(bool* fits) const override;
    bool GetPayloadSize(std::int32_t* size) const override;
    // AddPart and RemovePart end with this, so that the bounds reported under attribute 6 follow
    // the parts now held.
    IntRect RecomputeBounds() override;
    // ---- Lazily created styles and parts ----
    cAreaStyle* GetOrCreateAreaStyle() override;
    // Returns a style the caller may change in place. If the object held a style of another kind,
    // a new default line style takes its place and the former settings are lost.
    cLineStyle* GetOrCreateLineStyle() override;
    // The kind has to match as well: a symbol of another kind is replaced by a new one of the kind
    // asked for, without taking over its settings.
    cSymbol* GetOrCreateSymbol(int kind) override;
    // Besides making a missing text style, it fills in the default callout pen, on an existing
    // style too if that one has no pen.
    cTextStyle* GetOrCreateFont() override;
    // Null on a type other than Collection or when the part cannot be made. A part made here is
    // empty, so HasRegionPart stays false until something is put into it.
    GeoObject* GetOrCreateRegionPart() override;
    GeoObject* GetOrCreatePlinePart() override;
    GeoObject* GetOrCreateMultipointPart() override;
    // The common path of the assignment operator. It returns nothing, so a caller who must know of
    // a failed copy needs CreateCopy and its null result.
    void Assign(const GeoObject* source) override;
    // ---- Spatial relations ----
    bool IsEntirelyWithin(const GeoObject* other) const override;
    bool IsCentroidWithin(const GeoObject* other) const override;
    bool Intersects(const GeoObject* other) const override;
    // ---- Section access ----
    bool ForEachSection(GeoSectionFn callback, void* user) const override;
    bool ForEachSection2(GeoSectionFn callback, void* user) const override;
    GeoSection* GetFirstSection() const override;
    std::int16_t GetRawSectionCount() const override;
    GeoSection* GetSection(std::int16_t index) const override;
    IntPoint* GetNodeRefAlias(std::int16_t section, std::int32_t index) const override;
    GeoSection* GetNextSection(const GeoSection* section) const override;
    void DoubleCoordinates() override;
    void HalveCoordinates(bool includeBounds) override;
    bool RemoveRepeatedNodes() override;
    bool AppendSection(std::int32_t count, const IntPoint* points) override;
    IntPoint* StepNode(const GeoSection* section, const IntPoint* node, bool forward) const override;
    bool RingCrossingParity(const IntPoint* point, const IntPoint* ringStart, const IntPoint* ringEnd,
                            bool swapped) const override;
    std::int16_t SectionIndexOf(const GeoSection* section) const override;
    std::int32_t NodeIndexOf(const IntPoint* node, const GeoSection* section) const override;
    bool RegionContainsPoint(const IntPoint* point, std::int16_t* onEdge) const override;
    bool PointInRegion(const IntPoint* point) const override;
    bool PointInEllipse(const IntPoint* point) const override;
    bool ContainsPoint(const IntPoint* point) const override;
    // ---- Object lifecycle ----
    bool ClearData(bool all) override;
    bool FreeData(bool all) override;
    bool FreeStyle(bool all) override;
    void Reset(GeoObjectType type) override;
    void ForgetStyle() override;
    bool AllocPieEntries(std::int32_t count) override;
    bool AllocBarEntries(std::int32_t count) override;
    void FinishConstruction(bool ok, bool recompute) override;
    bool CopyFrom(const GeoObject* source) override;
    bool SetFromPoints(const IntPoint* points, std::int32_t count, bool closed) override;
    std::int32_t GetOutlinePoints(GeoPointBuffer* buffer, bool dropClosing,
                                  std::int32_t resolution) const override;
    // ---- Internal steps ----
    bool ScaleCentroid(bool doubleIt) override;
    bool BufferSegmentInto(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                           const IntPoint segment[2]) override;
    bool BufferSection(const GeoSection* section, std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                       bool keep, bool isPolyline) override;
    void TransformWith(const CoordSysTransform* transform, GeoTransformPointsFn points,
                       GeoTransformRectFn rect, GeoTransformRectFn value) override;
    GeoSection* GetLastSection() const override;
    IntPoint* GetSectionNodeArray(std::int16_t section) const override;
    IntPoint* GetNodeRef(std::int16_t section, std::int32_t index) const override;
    IntPoint* GetLastNode(const GeoSection* section) const override;
    bool DropEmptySections() override;
    bool SortSections(bool skipGroups) override;
    bool GroupHoles() override;
    // The test behind SetCentroid when its check is asked for. It judges a candidate point and,
    // being const, stores nothing.
    bool IsCentroidInside(const IntPoint* point) const override;
    void ComputeLabelPoint() override;
    // Both types use the same payload member, so the node block stays where it is and just the
    // closing nodes, the style and the type code are adapted.
    bool ConvertPlineRegion(bool toRegion) override;
    // Takes the position in front of which to insert. An index equal to the section's node count
    // appends, which is how ConvertPlineRegion closes a ring.
    bool InsertNodesRaw(std::int16_t section, std::int32_t index, const IntPoint* points,
                        std::int32_t count) override;
    bool SetNodesRaw(std::int16_t section, std::int32_t index, const IntPoint* points, std::int32_t count,
                     bool recompute) override;
    bool EnsureCapacity(std::int32_t nodes, std::int32_t sections) override;
    bool IsValidRange(std::int32_t index, std::int32_t count, std::int32_t nodeCount) const override;
    void Rebase(const void* oldBlock) override;
    bool DropSectionsByRing(const GeoSection* ring, bool inside) override;
    GeoObject* BufferNodes(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                           bool grow) const override;
    bool RecomputeRegion(bool forceCentroid, bool keepGroups) override;
    double GetRegionArea(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                         std::int16_t* planar) const override;
    double GetSegmentsLength(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                             std::int16_t* planar) const override;
    GeoObject* BufferNodesAlias(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                                bool grow) const override;
    bool RecomputePline() override;
    void ComputePlineCentroid() override;
    double GetSegmentsLengthAlias(const CoordSys* cs, std::int16_t unit, std::int16_t mode,
                                  std::int16_t* planar) const override;
    GeoObject* BufferNodesGrow(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const override;
    bool RecomputeMultipoint() override;
    bool ComputeMultipointCentroid() override;
    bool RecomputeCollection() override;
    bool RecomputePoint() override;
    GeoObject* BufferPoint(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const override;
    std::int32_t GetLineEndsAsPoints(IntPoint** out) const override;
    bool RecomputeLine() override;
    GeoObject* BufferLine(std::int32_t dx, std::int32_t dy, std::int32_t resolution) const override;
    double GetLineLength(const CoordSys* cs, std::int16_t* mode, std::int16_t unit,
                         std::int16_t* planar) const override;
    GeoObject* BufferEllipse(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                             bool grow) const override;
    bool RecomputeArc() override;
    GeoObject* BufferArc(std::int32_t dx, std::int32_t dy, std::int32_t resolution, bool grow) const override;
    void ComputeArcBounds() override;
    std::int32_t GetFrameAsPoints(IntPoint** out) const override;
    std::int32_t GetFrameCorners(IntPoint out[5]) const override;
    GeoObject* BufferFrame(std::int32_t dx, std::int32_t dy, std::int32_t resolution,
                           bool grow) const override;

  private:
    // Which style object the style pointer holds.
    enum StyleKind : std::uint8_t { kStyleNone = 0, kStyleArea, kStyleLine, kStyleSymbol, kStyleText };

    // Shared by Pline, Region and Multipoint, which is why the type code can go from one of the
    // first two to the other without moving data.
    struct NodePart {
        IntPoint centroid;
        // Also bounds the attribute codes of the single sections: with 3 sections, 1024 to 1026
        // are answered and 1027 is refused.
        std::int16_t sectionCount;
        char* block;
        // Follows from the counts and has to change with them. Two sections of 5 and 4 nodes take
        // 2 x 28 + 9 x 8 = 128 bytes: the records end at 56, the first section's nodes at 56 + 40
        // = 96 and the second's at 96 + 32 = 128.
        std::int32_t blockSize;
        std::uint32_t flags;  // bit 0 smooth
    };
    // The numbers in the field names and notes are the attribute codes under which GetAttribute
    // reports them. The field widths fix how many bytes the host receives, so changing a type here
    // changes what it reads.
    struct TextPart {
        // Leaves out the closing zero. GetAttribute copies length + 1 bytes, so the buffer behind
        // text has to hold at least that many: 6 for a text of length 5.
        std::int16_t length;
        // Null when the object has no text. Attribute 262 then gives false and writes nothing.
        char* text;
        std::int32_t height;  // 260
        IntRect frame;        // 263
        IntPoint callout;     // 264
        std::int16_t angle;   // 261
        std::uint8_t a265;
        std::int32_t a257;
        std::int32_t a256;
        std::int32_t a258;
        std::uint8_t a272;
        std::int32_t a273;
        // Four separate points, though attribute 277 hands out one rectangle computed from them.
        IntPoint corners[4];  // 277
        GeoAttachedObject* object;
        std::int16_t a274;
    };
    struct ArcPart {
        IntRect frame;
        std::int16_t start, end;
    };
    struct WindowportPart {
        std::int32_t value512, value513;
        GeoAttachedObject* object;
    };
    // The count is one byte, so a pie has at most 255 entries. The entries themselves lie outside
    // the payload in an array of their own.
    struct PiePart {
        std::uint8_t count;
        GeoPieEntry* entries;
        IntPoint anchor;
        std::uint32_t flags;
    };
    // As with the pie, a one-byte count limits the entries to 255 and they lie in a separate
    // array.
    struct BarPart {
        std::uint8_t count;
        GeoBarEntry* entries;
        IntPoint anchor;
        std::int32_t value;
        std::uint32_t flags;
    };
    // At most one part for each slot, owned by the Collection. A null pointer means no part, which
    // differs from a part that is there but empty.
    struct CollectionPart {
        GeoObject* region;
        GeoObject* pline;
        GeoObject* multipoint;
    };
    // The members share the same bytes, so type_ must be tested before one is read: the bytes of a
    // Point's coordinates would otherwise be taken for pointers. The union frees nothing by
    // itself, so heap data held by the current member has to be released before another takes
    // over.
    union Payload {
        IntPoint point;
        struct {
            IntPoint start, end;
        } line;
        ArcPart arc;
        NodePart nodes;
        TextPart text;
        // The one value Rect and Ellipse add, which leaves bounds_ as their single stored
        // rectangle.
        std::int32_t extra;  // Rect, Ellipse
        struct {
            std::int32_t width, height;
        } corner;
        WindowportPart windowport;
        PiePart pie;
        BarPart bar;
        CollectionPart parts;
    };

    // Helpers of the files of this folder.
    void SetStyle(void* style, StyleKind kind);
    // The style is held as void*, and deleting through that type would run no destructor, so the
    // kind tag has to be consulted for the cast first.
    void DeleteStyle();
    // Gives the address of the slot and not the part, so that callers can put a new part in or set
    // the slot to null.
    GeoObject** PartSlot(GeoObjectType type);
    // To be true before u_.nodes is touched. Unlike a test of the public kind, it says nothing
    // about whether there are sections.
    bool IsNodeObject() const { return type_ == kGeoPline || type_ == kGeoRegion || type_ == kGeoMultipoint; }
    // The section records stand at the head of the node block, so the result can be indexed by
    // section number. It is a pointer into that block and has to be fetched again after nodes are
    // inserted.
    GeoSection* Sections() const;
    // The position of a section's first node, in bytes from the block's start.
    std::int32_t NodePos(std::int32_t section) const;
    bool ValidSection(std::int16_t section) const;
    std::int32_t MinimumNodes() const;
    void ReportGrowthFailure() const;
    bool DeleteNodesAt(std::int16_t section, std::int32_t at, std::int32_t count, bool);
    double SectionMeasure(std::int16_t section) const;
    bool ApplySectionOrder(const std::int16_t* order, const std::int32_t* holes);
    // Every node, section bound and (when asked) the centroid and the bounds
    // through one function.
    void ScaleStoredCoordinates(std::int32_t (*scale)(std::int32_t), bool includeBounds);
    // Text, Windowport and chart accessors act on their own type only.
    bool IsTextObject() const { return type_ == kGeoText; }

    // Selects the valid Payload member. Setting it alone is sound just between types that use the
    // same member, as ConvertPlineRegion does with Pline and Region.
    GeoObjectType type_ = kGeoNull;
    void* style_ = nullptr;
    // The one record of what style_ points to. The static casts on style_ rely on it, so the
    // pointer and the tag must be set together, as SetStyle takes them.
    StyleKind styleKind_ = kStyleNone;
    // Attribute 6 for each type, and the source of the centroid for types without one of their
    // own, such as Rect or Line.
    IntRect bounds_{};
    std::int32_t rowId_ = 0;
    Payload u_{};
};
