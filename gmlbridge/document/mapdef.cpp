// A map definition of the workspace document: its display conditions, its
// layer list, which the layer and theme writers it creates append to, and
// its map legends, whose last legend list takes the theme legends.
#include <cstdio>

#include "gmlbridge/document/ovwmodel.h"

// Build makes the three elements the other methods rely on: the definition, its display conditions
// and its layer list. The setters write into the conditions, the creators hand the layer list to
// new writers, and AddMapLegend adds the legend list that theme legends need. The document is kept
// as a plain pointer and must outlive this object.
OVWMapDefinitionImpl::OVWMapDefinitionImpl(OVWDocumentImpl* doc, XmlNodeWrapper* mapDefinitionSet,
                                           const char* name, const char* alias)
    : doc_(doc) {
    if (!doc_) throw kNoDocument;
    if (!OvwRun([&] { Build(mapDefinitionSet, name, alias); })) throw kBuildFailed;
}

// Label layers made here keep a plain pointer to the layer list and use it in their own
// destructor, so they have to be released before this object.
OVWMapDefinitionImpl::~OVWMapDefinitionImpl() {
    ReleaseElements();
}

// The definition gets its attributes before it enters the set, and its children afterwards.
// Display conditions come before the layer list, and map legends follow both because they are
// appended later.
void OVWMapDefinitionImpl::Build(XmlNodeWrapper* mapDefinitionSet, const char* name, const char* alias) {
    OvwNode definition = OvwMake(doc_, "MapDefinition");
    id_ = doc_->NewId();
    OvwAttr(definition.get(), kOvwId, id_);
    OvwAttr(definition.get(), kOvwName, name);
    OvwAttr(definition.get(), kOvwAlias, alias);
    OvwAppend(mapDefinitionSet, definition.get());
    // The member has to take the element over before the next two lines, which append to
    // mapDefinition_; the local handle is not used again.
    mapDefinition_ = std::move(definition);
    displayConditions_ = OvwAppendNew(doc_, mapDefinition_.get(), "DisplayConditions");
    layerList_ = OvwAppendNew(doc_, mapDefinition_.get(), "LayerList");
}

// The handles are let go from the inner elements outwards, with the definition last.
void OVWMapDefinitionImpl::ReleaseElements() {
    legendList_.Reset();
    layerList_.Reset();
    displayConditions_.Reset();
    mapDefinition_.Reset();
}

void OVWMapDefinitionImpl::Release() {
    delete this;
}

const char* OVWMapDefinitionImpl::Id() {
    return id_.c_str();
}

// This saves the whole document, not just this map. A label layer that got no source is still in
// the list until it is released, so release it before saving.
bool OVWMapDefinitionImpl::SaveDocument() {
    return doc_->Save();
}

// The element still belongs to this object, so the caller must not delete it or use it after
// Release().
XmlNodeWrapper* OVWMapDefinitionImpl::DisplayConditionsElement() {
    return displayConditions_.get();
}

// Like the other display condition setters, this appends a new element on each call. Calling it
// twice leaves two sizes, and the order of the calls is the order in the document.
bool OVWMapDefinitionImpl::SetMapSize(int width, int height) {
    return OvwRun([&] {
        OvwNode size = OvwMake(doc_, "MapSize");
        OvwAttr(size.get(), kOvwUom, doc_->Codespace()->PixelUnit());
        OvwAppend(displayConditions_.get(), size.get());
        OvwNode w = OvwMake(doc_, "ImageWidth");
        OvwNumberText(w.get(), width);
        OvwAppend(size.get(), w.get());
        OvwNode h = OvwMake(doc_, "ImageHeight");
        OvwNumberText(h.get(), height);
        OvwAppend(size.get(), h.get());
    });
}

bool OVWMapDefinitionImpl::SetResizeMethod(bool preserveZoom) {
    return OvwRun([&] {
        OvwAppendNewText(doc_, displayConditions_.get(), "ResizeMethod",
                         preserveZoom ? "preserveZoom" : "preserveScale");
    });
}

// What goes into the document is the code the codespace gives for the clause, not the clause
// itself.
bool OVWMapDefinitionImpl::SetDisplayCoordSys(const char* coordSysClause) {
    return OvwRun([&] {
        OvwNode coordSys = OvwAppendNew(doc_, displayConditions_.get(), "DisplayCoordSys");
        OvwAppendNewText(doc_, coordSys.get(), "SRSName",
                         doc_->Codespace()->CoordSysCode(coordSysClause).c_str());
    });
}

bool OVWMapDefinitionImpl::SetZoomAndCenter(std::int16_t zoomUnit, const char* coordSysClause, double zoom,
                                            const double* center) {
    return OvwRun([&] {
        OvwNode zoomAndCenter = OvwAppendNew(doc_, displayConditions_.get(), "ZoomAndCenter");
        OvwWriteLength(doc_, zoomAndCenter.get(), "MapZoom", zoom, zoomUnit);
        OvwNode point = OvwMakeGml(doc_, kOvwGmlPoint);
        OvwAttr(point.get(), kOvwSrsName, doc_->Codespace()->CoordSysCode(coordSysClause));
        OvwAppend(zoomAndCenter.get(), point.get());
        // center must point to two numbers; null is caught here, before center[0] is read.
        OvwCheck(center != nullptr, kOvwStepState);
        OvwNode coordinates = OvwMakeGml(doc_, kOvwGmlCoordinates);
        // The first number comes first, each with six decimals: 10.5 and -3 give
        // 10.500000,-3.000000.
        OvwText(coordinates.get(), OvwFormat("%lf,%lf", center[0], center[1]));
        OvwAppend(point.get(), coordinates.get());
    });
}

// Builds a legend set with one legend from the inside out and hangs it on the definition last.
// Each call adds another set, and theme legends created afterwards go into the newest list.
bool OVWMapDefinitionImpl::AddMapLegend() {
    return OvwRun([&] {
        OvwNode legendSet = OvwMake(doc_, "MapLegendSet");
        OvwNode legend = OvwMake(doc_, "MapLegend");
        const UtilString id = doc_->NewId();
        OvwAttr(legend.get(), kOvwId, id);
        OvwAttr(legend.get(), kOvwName, "MapLegend");
        // The alias has no blank before the id, unlike a layer's alias: id "7" gives "MapLegend7".
        OvwAttr(legend.get(), kOvwAlias, "MapLegend" + id);
        OvwAttrNumber(legend.get(), "autoLayout", 1);
        // This one is a member and not a local because the theme legend creators append to it
        // after this method has returned.
        legendList_ = OvwMake(doc_, "LegendList");
        OvwNode layout = OvwMake(doc_, "LegendLayout");
        OvwNode spacing = OvwMake(doc_, "LegendFrameSpacing");
        spacing->SetAttr(kOvwUom, doc_->Codespace()->PixelUnit().c_str());
        OvwNode vertical = OvwMake(doc_, "VerticalSpacing");
        OvwNode horizontal = OvwMake(doc_, "HorizontalSpacing");
        vertical->SetTextDouble(0);
        horizontal->SetTextDouble(0);
        OvwAppend(spacing.get(), vertical.get());
        OvwAppend(spacing.get(), horizontal.get());
        OvwAppend(layout.get(), spacing.get());
        OvwAppend(legend.get(), legendList_.get());
        OvwAppend(legend.get(), layout.get());
        OvwAppend(legendSet.get(), legend.get());
        OvwAppend(mapDefinition_.get(), legendSet.get());
    });
}

// Feature and label layers append to the same list, so the order of creation is their order in the
// map.
bool OVWMapDefinitionImpl::CreateFeatureLayer(OVWFeatureLayer** out, const char* name) {
    return OvwCreateObject<OVWFeatureLayerImpl>(out, doc_, layerList_.get(), name);
}

bool OVWMapDefinitionImpl::CreateLabelLayer(OVWLabelLayer** out, const char* name) {
    return OvwCreateObject<OVWLabelLayerImpl>(out, doc_, layerList_.get(), name);
}

bool OVWMapDefinitionImpl::CreateLabelLayer2(OVWLabelLayer** out, const char* name) {
    return CreateLabelLayer(out, name);
}

// This theme, like the bar and pie themes below, gets the map's layer list as its parent, whereas
// modifier themes are created by a feature layer and go into that layer's theme list.
bool OVWMapDefinitionImpl::CreateGraduatedSymbolTheme(OVWGraduatedSymbolTheme** out, const char* name) {
    return OvwCreateObject<OVWGraduatedSymbolThemeImpl>(out, doc_, layerList_.get(), name);
}

bool OVWMapDefinitionImpl::CreateBarTheme(OVWBarTheme** out, int barCount, const char* name) {
    return OvwCreateObject<OVWBarThemeImpl>(out, doc_, layerList_.get(), barCount, name);
}

bool OVWMapDefinitionImpl::CreatePieTheme(OVWPieTheme** out, int wedgeCount, const char* name) {
    return OvwCreateObject<OVWPieThemeImpl>(out, doc_, layerList_.get(), wedgeCount, name);
}

// The caller's pointer is cleared first, because the early return below never reaches
// OvwCreateObject.
bool OVWMapDefinitionImpl::CreateModifierThemeLegend(OVWThemeLegend** out) {
    if (out) *out = nullptr;
    // Before the first map legend there is no legend list to write into.
    if (!legendList_) return false;
    return OvwCreateObject<OVWThemeLegendImpl>(out, doc_, legendList_.get(), "ModifierThemeLegend");
}

// Follows the same rule as the modifier legend: AddMapLegend must have run before.
bool OVWMapDefinitionImpl::CreateObjectThemeLegend(OVWThemeLegend** out) {
    if (out) *out = nullptr;
    if (!legendList_) return false;
    return OvwCreateObject<OVWThemeLegendImpl>(out, doc_, legendList_.get(), "ObjectThemeLegend");
}
