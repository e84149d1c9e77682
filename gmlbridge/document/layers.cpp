// Feature and label layers of a map definition: their data sources and
// visibility, the modifier themes a feature layer holds, and a label
// layer's sources, label properties and selection themes.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

namespace {

// The layer element both kinds write under the layer list.
OvwNode WriteLayerElement(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* elementName,
                          const char* name, UtilString* id) {
    // The element stays outside the list until it has all its attributes, so layerList receives a
    // finished layer.
    OvwNode layer = OvwMake(doc, elementName);
    *id = doc->NewId();
    // The same id goes into the element and out through the parameter, so what Id() returns later
    // is what the document holds.
    OvwAttr(layer.get(), kOvwId, *id);
    OvwAttr(layer.get(), kOvwName, name);
    // The blank is wrapped in UtilString because two plain char pointers cannot be added. With
    // name "Roads" and id "12" the alias becomes "Roads 12", so layers of equal name can still be
    // told apart as long as their ids differ.
    OvwAttr(layer.get(), kOvwAlias, name + UtilString(" ") + *id);
    OvwAttr(layer.get(), "volatile", "unknown");
    OvwAppend(layerList, layer.get());
    return layer;
}

// The alignment texts of a label position (0 to 8).
struct LabelAlignment {
    const char* horizontal;
    const char* vertical;
};
// The row number is the position number, so the rows must keep their order: 0 is center/center, 4
// is right/center and 8 is left/top. SetLabelLayout tests against a literal 8, so a change in the
// number of rows needs a change there too.
constexpr LabelAlignment kLabelAlignments[] = {
    {"center", "center"}, {"right", "bottom"}, {"center", "bottom"}, {"left", "bottom"}, {"right", "center"},
    {"left", "center"},   {"right", "top"},    {"center", "top"},    {"left", "top"},
};

}  // namespace

// ---- Feature layers ----

OVWFeatureLayerImpl::OVWFeatureLayerImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* name)
    : OvwVisibleWriter(doc), layerList_(layerList) {
    if (!doc_) throw kNoDocument;
    // The alias is made from the name: a layer without one is refused.
    if (!name) throw kBuildFailed;
    // A constructor has no result to return, so a failed run is turned into an exception here.
    if (!OvwRun([&] { layer_ = WriteLayerElement(doc_, layerList_, "FeatureLayer", name, &id_); }))
        throw kBuildFailed;
    // This is a plain pointer into layer_, which therefore has to keep its element for as long as
    // the pointer is in use.
    visibilityParent_ = layer_.get();
}

// The object deletes itself, so it must have been created with new, and neither it nor the text
// from Id() may be used afterwards.
void OVWFeatureLayerImpl::Release() {
    delete this;
}

bool OVWFeatureLayerImpl::SetDataSourceRef(const char* dataSourceName) {
    return OvwRun([&] { OvwWriteDataSourceRef(doc_, layer_.get(), dataSourceName); });
}

// The list is made on first use and reused afterwards, so a layer without themes carries no empty
// list. The result of the run is dropped because CreateTheme tests the returned pointer instead,
// where null means there is nothing to append to.
XmlNodeWrapper* OVWFeatureLayerImpl::ThemeList() {
    if (!themeList_)
        OvwRun([&] { themeList_ = OvwAppendNew(doc_, layer_.get(), "FeatureStyleModifierThemeList"); });
    return themeList_.get();
}

// The four theme creators share this path. Impl, the writer class, has to be named by the caller
// since no argument shows it, while Interface follows from the type of out.
template <class Impl, class Interface>
bool OVWFeatureLayerImpl::CreateTheme(Interface** out, const char* name) {
    // When the list cannot be made, the && below skips OvwCreateObject, so the caller's pointer
    // has to be cleared before that.
    if (out) *out = nullptr;
    XmlNodeWrapper* list = ThemeList();
    return list && OvwCreateObject<Impl>(out, doc_, list, name);
}

bool OVWFeatureLayerImpl::CreateStyleOverrideTheme(OVWStyleOverride** out, const char* name) {
    return CreateTheme<OVWStyleOverrideImpl>(out, name);
}

bool OVWFeatureLayerImpl::CreateDensityTheme(OVWDensityTheme** out, const char* name) {
    return CreateTheme<OVWDensityThemeImpl>(out, name);
}

bool OVWFeatureLayerImpl::CreateUniqueValueTheme(OVWUniqueValueTheme** out, const char* name) {
    return CreateTheme<OVWUniqueValueThemeImpl>(out, name);
}

bool OVWFeatureLayerImpl::CreateRangesTheme(OVWRangesTheme** out, const char* name) {
    return CreateTheme<OVWRangesThemeImpl>(out, name);
}

// The text belongs to id_, so a caller that needs it after Release() has to copy it first.
const char* OVWFeatureLayerImpl::Id() {
    return id_.c_str();
}

// ---- Label layers ----

OVWLabelLayerImpl::OVWLabelLayerImpl(OVWDocumentImpl* doc, XmlNodeWrapper* layerList, const char* name)
    : OvwVisibleWriter(doc), layerList_(layerList) {
    if (!doc_) throw kNoDocument;
    if (!name) throw kBuildFailed;
    // The layer enters the list at once, before it has any source; the destructor takes it out
    // again if none follows. The style writer is made here because label texts and callouts both
    // draw on it.
    if (!OvwRun([&] {
            layer_ = WriteLayerElement(doc_, layerList_, "LabelLayer", name, &id_);
            visibilityParent_ = layer_.get();
            styles_ = OvwMakeStyleWriter(doc_);
        }))
        throw kBuildFailed;
}

// Sources arrive after construction, so only here is it known whether the layer was used.
// layerList_ is a plain pointer kept since construction, so the list's owner must outlive this
// object.
OVWLabelLayerImpl::~OVWLabelLayerImpl() {
    // A label layer that never had a source, or stayed empty, leaves nothing.
    if (layer_ && layerList_ && (!layer_->HasChildNodes() || !sourceAdded_)) {
        // RemoveChild gives the detached node back through its second argument, and that wrapper
        // is deleted here, apart from the handle in layer_. It starts as null, and deleting null
        // does nothing, so no test is needed.
        XmlNodeWrapper* removed = nullptr;
        layerList_->RemoveChild(layer_.get(), &removed);
        delete removed;
    }
}

// Releasing the layer also decides whether it stays in the document, since the destructor does the
// clearing up.
void OVWLabelLayerImpl::Release() {
    delete this;
}

// Starts a new source and makes it the target of the calls that follow. Earlier sources stay in
// the document but can no longer be reached through this object. SetDataSourceRef has to come
// next, because it makes the properties element the label setters write into.
bool OVWLabelLayerImpl::AddLabelSource(const char* name, long maxLabels) {
    return OvwRun([&] {
        // The sources of a layer share one list, so only the first call makes it.
        if (!sourceList_) sourceList_ = OvwAppendNew(doc_, layer_.get(), "LabelSourceList");
        OvwNode source = OvwMake(doc_, "LabelSource");
        OvwAttr(source.get(), "maxLabels", OvwFormat("%ld", maxLabels));
        OvwAttr(source.get(), kOvwName, name);
        // The newest source comes first.
        OvwCheck(sourceList_->PrependChild(source.get()), kOvwStepAppend);
        // The members change after the element has been put into the list, so sourceAdded_, which
        // the destructor reads, stands for a source that was really written.
        source_ = std::move(source);
        sourceAdded_ = true;
        // What belonged to the previous source is done with.
        baseProperties_.Reset();
        // Properties() falls back on this handle. If it kept its old value, a label setter called
        // before SetDataSourceRef would write into the previous source.
        sourceProperties_.Reset();
        themeList_.Reset();
        selectionTheme_.Reset();
        conditionList_.Reset();
        condition_.Reset();
        conditionProperties_.Reset();
    });
}

// Besides the reference this builds BaseLabelProperties with a LabelProperties inside, and the
// inner one is where the label setters write. Call it once for each source: a second call appends
// another pair and moves the setters on to it.
bool OVWLabelLayerImpl::SetDataSourceRef(const char* dataSourceName) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(source_), kOvwStepState);
        OvwWriteDataSourceRef(doc_, source_.get(), dataSourceName);
        OvwNode base = OvwAppendNew(doc_, source_.get(), "BaseLabelProperties");
        OvwNode properties = OvwAppendNew(doc_, base.get(), "LabelProperties");
        // Both elements are made as locals first, so the two members change together and belong to
        // the same source.
        baseProperties_ = std::move(base);
        sourceProperties_ = std::move(properties);
    });
}

// The range goes to the source added last, not to the layer as a whole, so it needs an earlier
// AddLabelSource.
bool OVWLabelLayerImpl::SetSourceVisibilityRange(bool visible, bool rangeEnabled, const double* zoomRange,
                                                 std::int16_t zoomUnit, bool minInclusive,
                                                 bool maxInclusive) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(source_), kOvwStepState);
        OvwWriteVisibilityRange(doc_, source_.get(), visible, rangeEnabled, zoomRange, zoomUnit, minInclusive,
                                maxInclusive);
    });
}

// Picks the element a label setter writes into. A given parent wins, which is how the condition
// methods reuse the setters; null means the properties of the current source. With neither, the
// check fails, so this has to be called inside OvwRun, as the setters do.
XmlNodeWrapper* OVWLabelLayerImpl::Properties(XmlNodeWrapper* parent) {
    XmlNodeWrapper* properties = parent ? parent : sourceProperties_.get();
    OvwCheck(properties != nullptr, kOvwStepState);
    return properties;
}

// There is no parent parameter, so this reaches only the source's own properties. A condition gets
// its LabelVisibility from AddLabelSelectionCondition instead.
bool OVWLabelLayerImpl::SetLabelVisibility(bool visible, bool allowOverlap, bool allowAllDuplicates,
                                           bool allowOutOfView) {
    return OvwRun([&] {
        XmlNodeWrapper* properties = Properties(nullptr);
        OvwNode visibility = OvwMake(doc_, "LabelVisibility");
        OvwAttrTruth(visibility.get(), "visible", visible);
        OvwAttrTruth(visibility.get(), "allowOverlap", allowOverlap);
        OvwAttr(visibility.get(), "allowDuplicates", allowAllDuplicates ? "all" : "interLayer");
        OvwAttrTruth(visibility.get(), "allowOutOfView", allowOutOfView);
        OvwAppend(properties, visibility.get());
    });
}

// The text is put together on its own and appended to the properties at the end. Only the style is
// required: without an attribute name the element has no token list and no character limit.
bool OVWLabelLayerImpl::SetLabelText(const char* family, double size, int foreground, int background,
                                     bool italic, bool bold, bool box, bool halo, bool allCapitals,
                                     bool underline, bool strikeout, bool shadow, bool expanded,
                                     const char* attributeName, XmlNodeWrapper* parent) {
    return OvwRun([&] {
        XmlNodeWrapper* properties = Properties(parent);
        OvwNode text = OvwMake(doc_, "LabelText");
        OvwAttr(text.get(), "justification", "right");
        OvwNode style = OvwAppendNew(doc_, text.get(), "BaseLabelStyle");
        OvwAppendStyled(style.get(),
                        styles_->WriteFontStyle(family, size, foreground, background, italic, bold, box, halo,
                                                allCapitals, underline, strikeout, shadow, expanded));
        // The attribute name sits four levels down, and each new element is the parent of the
        // next: list, token, expression, name.
        if (attributeName) {
            OvwNode tokens = OvwAppendNew(doc_, text.get(), "StringTokenList");
            OvwNode token = OvwAppendNew(doc_, tokens.get(), "StringToken");
            OvwNode expression = OvwAppendNew(doc_, token.get(), "StringValueExpression");
            OvwAppendNewText(doc_, expression.get(), "AttributeName", attributeName);
            // The returned handle is kept, unlike that of AttributeName, because the limit element
            // still needs its spacing attribute.
            OvwNode limit = OvwAppendNewText(doc_, text.get(), "LabelCharacterLimit", "2147483647");
            OvwAttr(limit.get(), "spacing", "1");
        }
        OvwAppend(properties, text.get());
    });
}

// Writes nothing and succeeds for whatever parent it is given, null included, which is why
// SetConditionLabelReserved passes its handle on without a test.
bool OVWLabelLayerImpl::SetLabelReserved(XmlNodeWrapper*) {
    return true;
}

// An invisible callout is still written in full, with its end and line style; only the visible
// attribute differs.
bool OVWLabelLayerImpl::SetLabelCallout(bool visible, const char* end, double width, int penPattern,
                                        int colour, bool widthInPixels, XmlNodeWrapper* parent) {
    return OvwRun([&] {
        XmlNodeWrapper* properties = Properties(parent);
        OvwNode callout = OvwMake(doc_, "LabelCallout");
        OvwAttrTruth(callout.get(), "visible", visible);
        OvwAttr(callout.get(), "end", end);
        OvwAppendStyled(callout.get(), styles_->WriteLineStyle(width, penPattern, colour, widthInPixels));
        OvwAppend(properties, callout.get());
    });
}

// Takes no coordinates and writes fixed settings. A definite point can be given for a condition
// only, through SetConditionReferencePoint, which uses the same element name.
bool OVWLabelLayerImpl::SetLabelReferencePosition(XmlNodeWrapper* parent) {
    return OvwRun([&] {
        XmlNodeWrapper* properties = Properties(parent);
        OvwNode position = OvwMake(doc_, "LabelReferencePosition");
        OvwAttr(position.get(), "recalculate", "outOfView");
        OvwAppendNewText(doc_, position.get(), "LineLabelPositionInterval", "0");
        OvwAppend(properties, position.get());
    });
}

// The unnamed second parameter has no effect. The layout holds the alignment, the pixel offset and
// then either a relative orientation or an angle, in that order.
bool OVWLabelLayerImpl::SetLabelLayout(int position, int, int xOffset, int yOffset, bool parallel,
                                       double angle, XmlNodeWrapper* parent) {
    return OvwRun([&] {
        XmlNodeWrapper* properties = Properties(parent);
        OvwNode layout = OvwMake(doc_, "LabelLayout");
        OvwNode alignment = OvwAppendNew(doc_, layout.get(), "Alignment");
        // A position outside the table leaves both alignments without text.
        const bool known = position >= 0 && position <= 8;
        // The range test guards both lookups, so the table is indexed with 0 to 8 only. Position 7
        // gives center and top; -1 or 9 passes two null pointers.
        OvwWriteAlignment(doc_, alignment.get(), known ? kLabelAlignments[position].horizontal : nullptr,
                          known ? kLabelAlignments[position].vertical : nullptr);
        OvwNode offset = OvwAppendNew(doc_, layout.get(), "Offset");
        OvwAttr(offset.get(), kOvwUom, doc_->Codespace()->PixelUnit());
        OvwAppendNewText(doc_, offset.get(), "XOffset", OvwFormat("%d", xOffset).c_str());
        OvwAppendNewText(doc_, offset.get(), "YOffset", OvwFormat("%d", yOffset).c_str());
        // An angle other than zero overrides parallel. Parallel with 0 writes the orientation,
        // parallel with 30 writes a LabelAngle of 30.000000, and not parallel with 0 writes a
        // LabelAngle of 0.000000.
        if (parallel && angle == 0) {
            OvwAppendNewText(doc_, layout.get(), "LabelRelativeOrientation", "parallel");
        } else {
            OvwNode labelAngle = OvwMake(doc_, "LabelAngle");
            OvwText(labelAngle.get(), OvwFormat("%lf", angle));
            OvwAttr(labelAngle.get(), kOvwUom, doc_->Codespace()->AngleUnit(0));
            OvwAttr(labelAngle.get(), "origin", "referencePoint");
            OvwAppend(layout.get(), labelAngle.get());
        }
        OvwAppend(properties, layout.get());
    });
}

// The scale is written even when useScale is false. It has six decimals, so 25000 becomes
// 25000.000000.
bool OVWLabelLayerImpl::SetLabelBaseSize(bool useScale, double mapScale, XmlNodeWrapper* parent) {
    return OvwRun([&] {
        XmlNodeWrapper* properties = Properties(parent);
        OvwNode baseSize = OvwMake(doc_, "LabelBaseSize");
        OvwAttrTruth(baseSize.get(), "useScale", useScale);
        OvwAppendNewText(doc_, baseSize.get(), "MapScale", OvwFormat("%lf", mapScale).c_str());
        OvwAppend(properties, baseSize.get());
    });
}

// Both priority levels get the same expression. The source and condition methods share this and
// differ only in the target and the expression they pass.
bool OVWLabelLayerImpl::WritePriority(XmlNodeWrapper* properties, const char* expression) {
    return OvwRun([&] {
        XmlNodeWrapper* into = Properties(properties);
        OvwNode priority = OvwMake(doc_, "LabelPriority");
        for (const char* name : {"MajorPriority", "MinorPriority"}) {
            OvwNode level = OvwAppendNew(doc_, priority.get(), name);
            OvwNode numeric = OvwAppendNew(doc_, level.get(), "NumericValueExpression");
            OvwAppendNewText(doc_, numeric.get(), "OrvaneNumericExpression", expression);
        }
        OvwAppend(into, priority.get());
    });
}

bool OVWLabelLayerImpl::SetLabelPriority(XmlNodeWrapper* parent) {
    return WritePriority(parent, "");
}

// Opens the chain of theme list, selection theme, condition list and condition. Each step needs
// the handle left by the one before it and clears those further down, so the calls must run
// BeginLabelThemes, AddLabelSelectionTheme, BeginSelectionConditions, AddLabelSelectionCondition.
bool OVWLabelLayerImpl::BeginLabelThemes() {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(source_), kOvwStepState);
        OvwNode list = OvwAppendNew(doc_, source_.get(), "LabelThemeList");
        themeList_ = std::move(list);
        // Without these resets a condition could still land under a theme of the earlier list.
        selectionTheme_.Reset();
        conditionList_.Reset();
        condition_.Reset();
        conditionProperties_.Reset();
    });
}

bool OVWLabelLayerImpl::AddLabelSelectionTheme(const char* name) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(themeList_), kOvwStepState);
        OvwNode theme = OvwMake(doc_, "LabelSelectionTheme");
        OvwAttr(theme.get(), kOvwName, name);
        // Name and alias are the same text here; unlike a layer's alias, this one does not carry
        // the id.
        OvwAttr(theme.get(), kOvwAlias, name);
        OvwAttr(theme.get(), kOvwId, doc_->NewId());
        OvwAppend(themeList_.get(), theme.get());
        selectionTheme_ = std::move(theme);
        conditionList_.Reset();
        condition_.Reset();
        conditionProperties_.Reset();
        // The theme is already the current one at this point, and its condition list is appended
        // later, by BeginSelectionConditions.
        OvwWriteVisibility(doc_, selectionTheme_.get(), true);
    });
}

// Each call appends another list to the theme, and later conditions go to the newest, so one call
// for each theme is enough.
bool OVWLabelLayerImpl::BeginSelectionConditions() {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(selectionTheme_), kOvwStepState);
        conditionList_ = OvwAppendNew(doc_, selectionTheme_.get(), "LabelSelectionConditionList");
        condition_.Reset();
        conditionProperties_.Reset();
    });
}

// A condition pairs a filter, which compares an attribute with a value, with label properties of
// its own. The SetCondition methods then fill those properties until the next condition is added.
bool OVWLabelLayerImpl::AddLabelSelectionCondition(const char* attributeName, const char* value) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(conditionList_), kOvwStepState);
        // The handles are cleared before anything is built, so after a failure there is no current
        // condition, and the SetCondition methods return false rather than write into the
        // preceding one.
        condition_.Reset();
        conditionProperties_.Reset();
        OvwNode condition = OvwAppendNew(doc_, conditionList_.get(), "LabelSelectionCondition");
        OvwNode filter = OvwAppendNew(doc_, condition.get(), "StringFilter");
        OvwNode expression = OvwAppendNew(doc_, filter.get(), "StringValueExpression");
        OvwAppendNewText(doc_, expression.get(), "AttributeName", attributeName);
        OvwAppendNewText(doc_, filter.get(), "Operator", doc_->Codespace()->FilterOperator(0).c_str());
        OvwAppendNewText(doc_, filter.get(), "StringValue", value);
        OvwNode properties = OvwAppendNew(doc_, condition.get(), "LabelProperties");
        condition_ = std::move(condition);
        conditionProperties_ = std::move(properties);
        // Each condition starts out visible, and this is written here because SetLabelVisibility
        // cannot reach a condition.
        OvwNode visibility = OvwMake(doc_, "LabelVisibility");
        OvwAttrTruth(visibility.get(), "visible", true);
        OvwAppend(conditionProperties_.get(), visibility.get());
    });
}

// The handle has to be tested first. SetLabelText reads a null parent as the source's own
// properties, so without the test a call made before any condition would change the source's
// labels and report success.
bool OVWLabelLayerImpl::SetConditionLabelText(const char* family, double size, int foreground, int background,
                                              bool italic, bool bold, bool box, bool halo, bool allCapitals,
                                              bool underline, bool strikeout, bool shadow, bool expanded,
                                              const char* attributeName) {
    return conditionProperties_ &&
           SetLabelText(family, size, foreground, background, italic, bold, box, halo, allCapitals, underline,
                        strikeout, shadow, expanded, attributeName, conditionProperties_.get());
}

bool OVWLabelLayerImpl::SetConditionLabelReserved() {
    return SetLabelReserved(conditionProperties_.get());
}

bool OVWLabelLayerImpl::SetConditionLabelCallout(bool visible, const char* end, double width, int penPattern,
                                                 int colour, bool widthInPixels) {
    return conditionProperties_ && SetLabelCallout(visible, end, width, penPattern, colour, widthInPixels,
                                                   conditionProperties_.get());
}

// This writes straight into the condition rather than through Properties(), so it makes its own
// check and has no fallback to the source.
bool OVWLabelLayerImpl::SetConditionReferencePoint(const char* coordSysClause, double x, double y) {
    return OvwRun([&] {
        OvwCheck(static_cast<bool>(conditionProperties_), kOvwStepState);
        OvwNode position = OvwMake(doc_, "LabelReferencePosition");
        OvwNode point = OvwMakeGml(doc_, kOvwGmlPoint);
        OvwAttr(point.get(), kOvwSrsName, doc_->Codespace()->CoordSysCode(coordSysClause));
        OvwAppend(position.get(), point.get());
        OvwNode coordinates = OvwMakeGml(doc_, kOvwGmlCoordinates);
        // Both numbers share one text, parted by a comma: 1.5 and 2 give 1.500000,2.000000.
        OvwText(coordinates.get(), OvwFormat("%lf,%lf", x, y));
        OvwAppend(point.get(), coordinates.get());
        OvwAppend(conditionProperties_.get(), position.get());
    });
}

// The reserved value is passed along only because SetLabelLayout has a place for it, where it is
// ignored.
bool OVWLabelLayerImpl::SetConditionLabelLayout(int position, int reserved, int xOffset, int yOffset,
                                                bool parallel, double angle) {
    return conditionProperties_ &&
           SetLabelLayout(position, reserved, xOffset, yOffset, parallel, angle, conditionProperties_.get());
}

bool OVWLabelLayerImpl::SetConditionLabelBaseSize(bool useScale, double mapScale) {
    return conditionProperties_ && SetLabelBaseSize(useScale, mapScale, conditionProperties_.get());
}

// Calls WritePriority directly because SetLabelPriority has no way to pass the expression a
// condition uses.
bool OVWLabelLayerImpl::SetConditionLabelPriority() {
    return conditionProperties_ && WritePriority(conditionProperties_.get(), "2147483647");
}
