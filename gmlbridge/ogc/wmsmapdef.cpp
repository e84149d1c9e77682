// The WMS map definition document and its operations.
#include "gmlbridge/ogc/wmsmapdef.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/ogc/clients.h"
#include "gmlbridge/ogc/wmsmaprequest.h"

namespace {

// Keeps a map definition as an XML tree whose root holds HTTP, Exception, Image and SRS elements
// and one Layer element per chosen layer. Getters read that tree afresh; setters change it and
// then write the file through SaveIfFiled, unless the definition is held in memory only. Questions
// about what the server offers go from the stored GetCapabilities address through
// FetchCapabilities to the client, where layers are matched by name. GetMap and the feature info
// calls hand the definition itself to a request object. Deleting a node wrapper leaves its node in
// the tree.
bool MapDefDouble(XmlNodeWrapper* node, const char* name, double* out) {
    UtilString text;
    return node->GetAttrString(name, text) && UtilParseDoubleDot(text.c_str(), out, nullptr);
}

bool MapDefBoxAttrs(XmlNodeWrapper* node, const DRect& box) {
    return node->SetAttrDouble("minx", box.x1) && node->SetAttrDouble("miny", box.y1) &&
           node->SetAttrDouble("maxx", box.x2) && node->SetAttrDouble("maxy", box.y2);
}

// Fails when one of the four attributes is absent or not a number; the box may then be partly
// filled.
bool MapDefReadBox(XmlNodeWrapper* node, DRect* box) {
    return MapDefDouble(node, "minx", &box->x1) && MapDefDouble(node, "miny", &box->y1) &&
           MapDefDouble(node, "maxx", &box->x2) && MapDefDouble(node, "maxy", &box->y2);
}

// The ".xml" file rule of definitions with a file.
UtilString MapDefFileName(const char* fileName) {
    char path[kPathSize];
    UtilStrCopyN(path, fileName ? fileName : "", sizeof path);
    UtilSetFileExtension(path, ".xml");
    return path;
}

bool MapDefChildText(XmlNodeWrapper* parent, const char* name, UtilString* out) {
    XmlNodeWrapper* node = nullptr;
    bool ok = parent->SelectSingleNode(name, &node) && node && node->GetText(*out);
    delete node;
    return ok;
}

}  // namespace

// A null name means a definition in memory only, for which SaveIfFiled does nothing and reports
// success. document_ can be null afterwards, which the constructors check.
void WMSMapDefinitionImpl::Begin(const char* fileName) {
    inMemory_ = fileName == nullptr;
    if (fileName) fileName_ = MapDefFileName(fileName);
    document_ = CreateXmlDocument();
}

WMSMapDefinitionImpl::WMSMapDefinitionImpl(WMSClientImpl* client, const char* fileName) : client_(client) {
    session_ = client ? client->Session() : nullptr;
    inMemory_ = false;
    // An existing definition needs a file to be read from, so the null name that means memory only
    // elsewhere is refused here. Nothing has been created yet, so there is nothing to delete
    // before the throw.
    if (!client || !fileName || !*fileName) throw kCreateFailed;
    Begin(fileName);
    bool parseError = false;
    if (!document_ || !document_->Load(fileName_.c_str(), &parseError, false, false) || parseError ||
        !document_->GetDocumentElement(&root_) || !root_) {
        // A constructor that throws runs no destructor, so what was made so far is deleted here.
        delete root_;
        delete document_;
        throw kCreateFailed;
    }
}

WMSMapDefinitionImpl::WMSMapDefinitionImpl(WMSCapabilitiesImpl* capabilities, const char* fileName, int)
    : client_(capabilities ? capabilities->Client() : nullptr), capabilities_(capabilities) {
    session_ = client_ ? client_->Session() : nullptr;
    Begin(fileName);
    // ok carries the first failure through the steps below. With null capabilities client_ is null
    // too, so ok is false and capabilities is never dereferenced.
    bool ok = client_ && session_ && document_;
    XmlNodeWrapper* http = nullptr;
    XmlNodeWrapper* exception = nullptr;
    if (ok) {
        root_ = document_->CreateElement("OV_WMS_MapDefinition");
        ok = root_ && root_->SetAttr("version", "1.0") &&
             root_->SetAttr("wms_version", capabilities->GetVersion().GetText()) &&
             document_->AppendChild(root_);
    }
    if (ok) {
        http = document_->CreateElement("HTTP");
        ok = http && http->SetAttr("GetCapabilities", capabilities->GetServerUrl()) &&
             http->SetAttr("GetMap", capabilities->GetMapUrl()) && root_->AppendChild(http);
    }
    // The Exception element is optional: without a format it is left out, and GetExceptionFormat
    // later returns false.
    if (ok && capabilities->GetExceptionFormat()) {
        exception = document_->CreateElement("Exception");
        ok = exception && exception->SetAttr("format", capabilities->GetExceptionFormat()) &&
             root_->AppendChild(exception);
    }
    // Only the wrappers go; the appended elements stay in the tree. root_ is kept for the life of
    // the definition.
    delete http;
    delete exception;
    if (ok) ok = SaveIfFiled();
    if (!ok) {
        delete root_;
        delete document_;
        throw kCreateFailed;
    }
}

WMSMapDefinitionImpl::WMSMapDefinitionImpl(WMSMapDefinitionImpl* source, const char* fileName)
    : client_(source->client_), session_(source->session_) {
    Begin(fileName);
    XmlNodeWrapper* copy = nullptr;
    // root_ is asked from the new document after the append rather than taken from copy, which is
    // deleted just below.
    bool ok = document_ && source->root_->Clone(&copy, true) && copy && document_->AppendChild(copy) &&
              document_->GetDocumentElement(&root_) && root_;
    delete copy;
    if (ok) ok = SaveIfFiled();
    if (!ok) {
        delete root_;
        delete document_;
        throw kCreateFailed;
    }
}

WMSMapDefinitionImpl::~WMSMapDefinitionImpl() {
    delete root_;
    delete document_;
    fileName_.clear();
}

// Called last by the editing methods. A false result there can mean that the file was not written
// although the change is already in the tree.
bool WMSMapDefinitionImpl::SaveIfFiled() {
    return inMemory_ || document_->Save(fileName_.c_str());
}

// The caller deletes the wrapper. Null covers both a missing child and a failed query.
XmlNodeWrapper* WMSMapDefinitionImpl::Child(const char* name) {
    XmlNodeWrapper* node = nullptr;
    if (!root_->SelectSingleNode(name, &node)) return nullptr;
    return node;
}

// Makes the Image element on first use, so the image setters also work on a definition that has
// none. The getters go through Attr instead and create nothing. The caller deletes the result.
XmlNodeWrapper* WMSMapDefinitionImpl::ImageElement() {
    XmlNodeWrapper* image = Child("Image");
    if (image) return image;
    image = document_->CreateElement("Image");
    if (image && !root_->AppendChild(image)) {
        delete image;
        return nullptr;
    }
    return image;
}

// The index counts Layer elements only, from 0 in document order, so other children of the root do
// not shift it. The caller deletes the result.
XmlNodeWrapper* WMSMapDefinitionImpl::LayerAt(unsigned index) {
    XmlNodeListWrapper* list = nullptr;
    XmlNodeWrapper* layer = nullptr;
    if (root_->SelectNodes("Layer", &list) && list) list->GetItem(static_cast<std::int32_t>(index), &layer);
    delete list;
    return layer;
}

// Returns false for a missing element and for a missing attribute alike, so callers cannot tell
// the two apart.
bool WMSMapDefinitionImpl::Attr(const char* element, const char* name, UtilString* out) {
    XmlNodeWrapper* node = Child(element);
    bool ok = node && node->GetAttrString(name, *out);
    delete node;
    return ok;
}

// Turns a failed constructor into a false result with *out null. A null fileName gives a copy that
// lives in memory only.
bool WMSMapDefinitionImpl::Clone(WMSMapDefinition** out, const char* fileName) {
    if (!out) return false;
    *out = nullptr;
    try {
        *out = new WMSMapDefinitionImpl(this, fileName);
    } catch (eCreateError) {
        *out = nullptr;
    } catch (const std::bad_alloc&) {
        *out = nullptr;
    }
    return *out != nullptr;
}

// The address comes from the document, not from capabilities_, so a definition loaded from a file
// can reach its server as well. The methods here use the result without deleting it.
bool WMSMapDefinitionImpl::FetchCapabilities(WMSCapabilitiesImpl** out, const char* answerFile) {
    if (out) *out = nullptr;
    UtilString url;
    if (!GetCapabilitiesUrl(&url) || !client_) return false;
    WMSCapabilities* caps = nullptr;
    if (!client_->CachedCapabilities(&caps, url.c_str(), answerFile) || !caps) return false;
    // The cast relies on the client making its capabilities as WMSCapabilitiesImpl.
    if (out) *out = static_cast<WMSCapabilitiesImpl*>(caps);
    return true;
}

bool WMSMapDefinitionImpl::GetCapabilities(WMSCapabilities** out, const char* answerFile) {
    WMSCapabilitiesImpl* caps = nullptr;
    FetchCapabilities(&caps, answerFile);
    if (out) *out = caps;
    return caps != nullptr;
}

bool WMSMapDefinitionImpl::GetMap(const DRect* box, int width, int height, const char* imageFile) {
    if (!box) return false;
    auto* request = new WMSGetMapRequest(session_, this, box, width, height, imageFile);
    if (!request) return false;
    const bool ok = request->Execute();
    delete request;
    return ok;
}

bool WMSMapDefinitionImpl::GetFeatureInfoAs(const DRect* box, int width, int height, int x, int y,
                                            const char* infoFormat, const char* answerFile) {
    if (!box) return false;
    auto* request =
        new WMSGetFeatureInfoRequest(session_, this, box, width, height, x, y, infoFormat, answerFile);
    if (!request) return false;
    const bool ok = request->Execute();
    delete request;
    return ok;
}

// Picks the answer format itself and then runs the same kind of request as GetFeatureInfoAs.
// Failures are thrown as int or WMSError and end in the kWmsNoFeatureInfo report at the bottom; a
// WMSError is reported by itself before that.
bool WMSMapDefinitionImpl::GetFeatureInfo(const DRect* box, int width, int height, int x, int y,
                                          const char* answerFile) {
    bool ok = false;
    try {
        // HasQueryableLayers comes first because it can report the precise reason ahead of the
        // general one.
        if (!box || !HasQueryableLayers(true)) throw -1;
        WMSCapabilitiesImpl* caps = nullptr;
        VersionNumber version;
        if (!FetchCapabilities(&caps, nullptr) || !GetVersion(version)) throw -2;
        static const VersionNumber kMime("1.1.0");
        const char* chosen = nullptr;
        // From 1.1.0 on the formats are tried as MIME types in order of preference: a server
        // offering both text/xml and text/plain is asked for text/plain. Below that version only
        // GML.1 is accepted.
        if (version.IsAtLeast(kMime)) {
            for (const char* f : {"text/plain", "application/vnd.ogc.gml", "application/x-orvane-gml3",
                                  "application/x-cubestor-gml.1", "text/xml"})
                if (caps->HasFeatureInfoFormat(f)) {
                    chosen = f;
                    break;
                }
        } else if (caps->HasFeatureInfoFormat("GML.1")) {
            chosen = "GML.1";
        }
        if (!chosen) throw WMSError(kWmsInfoFormatUnsupported, OgcMessageText(kWmsInfoFormatUnsupported));
        auto* request =
            new WMSGetFeatureInfoRequest(session_, this, box, width, height, x, y, chosen, answerFile);
        if (!request) throw -3;
        ok = request->Execute();
        delete request;
    } catch (const WMSError& e) {
        e.Report();
        ok = false;
    } catch (int) {
        ok = false;
    }
    if (!ok) OgcReport(kWmsNoFeatureInfo);
    return ok;
}

// Stops at the first queryable layer. A layer met before it that the capabilities do not know ends
// the search with false and without the kWmsNoQueryableLayers report.
bool WMSMapDefinitionImpl::HasQueryableLayers(bool report) {
    WMSCapabilitiesImpl* caps = nullptr;
    if (!FetchCapabilities(&caps, nullptr)) return false;
    if (!caps->CheckFeatureInfoSupport(report)) return false;
    const unsigned count = GetLayerCount();
    for (unsigned i = 0; i < count; ++i) {
        UtilString name, style;
        WMSLayer* layer = nullptr;
        if (!GetLayerStrings(i, &name, &style) || !caps->FindLayer(&layer, name.c_str())) return false;
        if (layer->IsQueryable()) return true;
    }
    if (report) OgcReport(kWmsNoQueryableLayers);
    return false;
}

bool WMSMapDefinitionImpl::AppendBoundingBox(XmlNodeWrapper* layerElement, WMSLayer* layer, const char* srs) {
    DRect box{};
    // A layer without a box for this system is no error; it simply gets no BoundingBox element.
    if (!layer->GetBoundingBox(srs, &box)) return true;
    XmlNodeWrapper* node = document_->CreateElement("BoundingBox");
    bool ok =
        node && node->SetAttr("SRS", srs) && MapDefBoxAttrs(node, box) && layerElement->AppendChild(node);
    delete node;
    return ok;
}

// Builds the element completely and appends it to the root last, so a failure before that leaves
// the definition unchanged. A layer for which GetLatLonBoundingBox fails cannot be added.
bool WMSMapDefinitionImpl::AddLayer(WMSLayer* layer, const char* style) {
    if (!layer) return false;
    XmlNodeWrapper* element = document_->CreateElement("Layer");
    XmlNodeWrapper* name = document_->CreateElement("Name");
    XmlNodeWrapper* styleNode = document_->CreateElement("Style");
    XmlNodeWrapper* geo = document_->CreateElement("LatLonBoundingBox");
    bool ok =
        element && name && styleNode && geo && name->SetText(layer->GetName()) && element->AppendChild(name);
    if (ok) {
        UtilString styleText;
        // A null style means the layer's selected one; an empty string is a choice of its own and
        // is written as it is.
        if (style) {
            styleText = style;
        } else {
            WMSStyle* selected = nullptr;
            if (layer->GetStyle(&selected, static_cast<unsigned>(layer->GetSelectedStyle())) && selected)
                styleText = selected->GetName();
        }
        ok = styleNode->SetText(styleText.c_str()) && element->AppendChild(styleNode);
    }
    DRect box{};
    if (ok) ok = layer->GetLatLonBoundingBox(&box) && MapDefBoxAttrs(geo, box) && element->AppendChild(geo);
    UtilString srs;
    // While no SRS is set no BoundingBox is written; SetSRS adds it later for the layers already
    // present.
    if (ok && GetSRSText(&srs)) ok = AppendBoundingBox(element, layer, srs.c_str());
    if (ok) ok = root_->AppendChild(element);
    delete element;
    delete name;
    delete styleNode;
    delete geo;
    return ok && SaveIfFiled();
}

unsigned WMSMapDefinitionImpl::GetLayerCount() {
    XmlNodeListWrapper* list = nullptr;
    unsigned n = 0;
    if (root_->SelectNodes("Layer", &list) && list) n = static_cast<unsigned>(list->GetCount());
    delete list;
    return n;
}

// Both Name and Style must be readable. On a false result *name may already have been set.
bool WMSMapDefinitionImpl::GetLayerStrings(unsigned index, UtilString* name, UtilString* style) {
    XmlNodeWrapper* layer = LayerAt(index);
    bool ok = layer && MapDefChildText(layer, "Name", name) && MapDefChildText(layer, "Style", style);
    delete layer;
    return ok;
}

bool WMSMapDefinitionImpl::GetLayer(unsigned index, char* name, unsigned nameSize, char* style,
                                    unsigned styleSize) {
    UtilString n, s;
    if (!GetLayerStrings(index, &n, &s)) return false;
    if (name) UtilStrCopyN(name, n.c_str(), nameSize);
    if (style) UtilStrCopyN(style, s.c_str(), styleSize);
    return true;
}

bool WMSMapDefinitionImpl::RemoveLayer(unsigned index) {
    XmlNodeWrapper* layer = LayerAt(index);
    bool ok = layer && root_->RemoveChild(layer, nullptr);
    delete layer;
    return ok && SaveIfFiled();
}

bool WMSMapDefinitionImpl::SetLayerStyle(unsigned index, const char* style) {
    XmlNodeWrapper* layer = LayerAt(index);
    XmlNodeWrapper* node = nullptr;
    bool ok = layer && layer->SelectSingleNode("Style", &node) && node && node->SetText(style ? style : "");
    delete node;
    delete layer;
    return ok && SaveIfFiled();
}

// Takes the Layer elements out one by one, each time the first one left, and files them under 2,
// 4, 6 and so on. The gaps leave room for Move to put a layer between two others. The wrappers
// belong to the map until AttachLayers deletes them.
bool WMSMapDefinitionImpl::DetachLayers(WMSLayerOrderMap& map) {
    std::int32_t key = 2;
    for (;;) {
        XmlNodeWrapper* layer = Child("Layer");
        if (!layer) return true;
        if (!root_->RemoveChild(layer, nullptr)) {
            delete layer;
            return false;
        }
        map[key] = layer;
        key += 2;
    }
}

// Relies on the map running through its keys in ascending order, which becomes the new layer
// order. The layers end up behind the other children of the root. Each wrapper is deleted even
// when its append failed or was not tried.
bool WMSMapDefinitionImpl::AttachLayers(WMSLayerOrderMap& map) {
    bool ok = true;
    for (auto& entry : map) {
        if (ok && !root_->AppendChild(entry.second)) ok = false;
        delete entry.second;
    }
    map.clear();
    return ok;
}

bool WMSMapDefinitionImpl::Move(unsigned index, int step) {
    const unsigned count = GetLayerCount();
    // Moving the last layer down is let through: its key only grows, so the order stays as it was
    // and the definition is saved again.
    if (index >= count || (step < 0 && index == 0)) return false;
    WMSLayerOrderMap map;
    bool ok = DetachLayers(map);
    const std::int32_t key = static_cast<std::int32_t>(2 * index + 2);
    auto it = map.find(key);
    if (ok && it != map.end()) {
        XmlNodeWrapper* node = it->second;
        map.erase(it);
        // A shift by three passes exactly one neighbour and gives an odd key, which cannot collide
        // with the even ones. With keys 2, 4 and 6, moving index 1 down turns 4 into 7, behind 6;
        // moving it up turns 4 into 1, ahead of 2.
        map[key + 3 * step] = node;
    }
    // AttachLayers stands first so that it runs even after a failed detach; the other way round,
    // the layers already taken out would not be put back.
    ok = AttachLayers(map) && ok;
    return ok && SaveIfFiled();
}

bool WMSMapDefinitionImpl::MoveLayerUp(unsigned index) {
    return Move(index, -1);
}

bool WMSMapDefinitionImpl::MoveLayerDown(unsigned index) {
    return Move(index, 1);
}

bool WMSMapDefinitionImpl::GetSRSText(UtilString* out) {
    XmlNodeWrapper* node = Child("SRS");
    bool ok = node && node->GetText(*out);
    delete node;
    return ok;
}

bool WMSMapDefinitionImpl::GetSRS(char* buffer, unsigned size) {
    UtilString text;
    if (!GetSRSText(&text)) return false;
    if (buffer) UtilStrCopyN(buffer, text.c_str(), size);
    return true;
}

// The stored BoundingBox elements belong to the former system, so after setting the text each
// layer's box is removed and written anew from the capabilities.
bool WMSMapDefinitionImpl::SetSRS(const char* srs) {
    XmlNodeWrapper* node = Child("SRS");
    if (!node) {
        node = document_->CreateElement("SRS");
        if (node && !root_->AppendChild(node)) {
            delete node;
            node = nullptr;
        }
    }
    bool ok = node && node->SetText(srs ? srs : "");
    delete node;
    // The new boxes come from the server's layer tree, so nothing more is done without it. The
    // fetched capabilities also replace capabilities_.
    if (!ok || !FetchCapabilities(&capabilities_, nullptr)) return false;
    XmlNodeListWrapper* list = nullptr;
    if (!root_->SelectNodes("Layer", &list) || !list) {
        delete list;
        return false;
    }
    XmlNodeWrapper* layer = nullptr;
    // Ends when GetItem has no further layer or at the first layer that fails; the definition is
    // saved only if none failed.
    for (std::int32_t i = 0; ok && list->GetItem(i, &layer); ++i) {
        XmlNodeWrapper* old = nullptr;
        if (layer->SelectSingleNode("BoundingBox", &old) && old) layer->RemoveChild(old, nullptr);
        delete old;
        UtilString name;
        WMSLayer* found = nullptr;
        ok = MapDefChildText(layer, "Name", &name) && capabilities_->FindLayer(&found, name.c_str()) &&
             AppendBoundingBox(layer, found, srs ? srs : "");
        delete layer;
        layer = nullptr;
    }
    delete list;
    return ok && SaveIfFiled();
}

// Offers the systems that the chosen layers have in common: the set starts with those of the first
// layer, and each further layer strikes out what it lacks. From {A:1, A:2} and {A:2, A:3} only A:2
// is left. The caller ends the use of the set with Release.
bool WMSMapDefinitionImpl::CreateSRSEnumerator(WMSSRSEnumerator** out, bool inherited) {
    if (!out) return false;
    *out = nullptr;
    auto* set = new WMSSRSEnumeratorImpl();
    if (!set) return false;
    bool ok = false;
    try {
        WMSCapabilitiesImpl* caps = nullptr;
        if (!FetchCapabilities(&caps, nullptr)) throw WMSSRSEnumeratorImpl::kNoSet;
        const unsigned count = GetLayerCount();
        if (count == 0) {
            // With no layer chosen yet, the first top layer's own systems stand in for the common
            // ones.
            if (!caps->TopLayers().empty()) set->EnterLayer(caps->TopLayers().front(), false);
        }
        for (unsigned i = 0; i < count; ++i) {
            UtilString name, style;
            WMSLayer* layer = nullptr;
            if (!GetLayerStrings(i, &name, &style) || !caps->FindLayer(&layer, name.c_str()))
                throw WMSSRSEnumeratorImpl::kNoSet;
            // The cast holds only while FindLayer hands out WMSLayerImpl objects, as
            // WMSFindLayerIn does.
            auto* own = static_cast<WMSLayerImpl*>(layer);
            if (i == 0) {
                // The first layer fills the set instead of being compared, because KeepCommon on
                // an empty set would leave it empty.
                set->EnterLayer(own, inherited);
            } else {
                WMSSRSEnumerator* other = nullptr;
                if (!own->CreateSRSEnumerator(&other, inherited)) throw WMSSRSEnumeratorImpl::kNoSet;
                set->KeepCommon(other);
                // The second set served only for the comparison. The entries kept in set are its
                // own pointers, so releasing the other one does not affect them.
                other->Release();
            }
        }
        ok = true;
    } catch (WMSSRSEnumeratorImpl::eCreateError) {
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        // A set filled only in part is not handed out; *out is still null from the start of the
        // call.
        set->Release();
        return false;
    }
    set->Reset();
    *out = set;
    return true;
}

bool WMSMapDefinitionImpl::GetImageFormatText(UtilString* out) {
    return Attr("Image", "format", out);
}

bool WMSMapDefinitionImpl::GetImageFormat(char* buffer, unsigned size) {
    UtilString text;
    if (!GetImageFormatText(&text)) return false;
    if (buffer) UtilStrCopyN(buffer, text.c_str(), size);
    return true;
}

bool WMSMapDefinitionImpl::SetImageFormat(const char* format) {
    XmlNodeWrapper* image = ImageElement();
    bool ok = image && image->SetAttr("format", format ? format : "");
    delete image;
    return ok && SaveIfFiled();
}

bool WMSMapDefinitionImpl::GetTransparent(bool* out) {
    UtilString text;
    if (!Attr("Image", "transparent", &text)) return false;
    // Case does not matter, and a value other than "true" counts as false; only a missing element
    // or attribute makes the call fail.
    if (out) *out = strcasecmp(text.c_str(), "true") == 0;
    return true;
}

bool WMSMapDefinitionImpl::SetTransparent(bool transparent) {
    XmlNodeWrapper* image = ImageElement();
    bool ok = image && image->SetAttr("transparent", transparent ? "true" : "false");
    delete image;
    return ok && SaveIfFiled();
}

bool WMSMapDefinitionImpl::GetBackgroundColor(unsigned long* out) {
    UtilString text;
    std::uint32_t value = 0;
    // The first character must be a digit, so a value with a sign or a leading blank is refused
    // before it is parsed.
    if (!Attr("Image", "bgcolor", &text) || text.empty() || text[0] < '0' || text[0] > '9' ||
        !UtilParseUnsigned10(text.c_str(), &value, nullptr))
        return false;
    if (out) *out = value;
    return true;
}

bool WMSMapDefinitionImpl::SetBackgroundColor(unsigned long colour) {
    char text[32];
    // Written in decimal, the form GetBackgroundColor reads: 0xFF0000 is stored as 16711680.
    std::snprintf(text, sizeof text, "%lu", colour);
    XmlNodeWrapper* image = ImageElement();
    bool ok = image && image->SetAttr("bgcolor", text);
    delete image;
    return ok && SaveIfFiled();
}

// Finding nothing at path counts as a failure, and so does one unreadable box. In the second case
// *out holds what was united up to then, so it is meaningful only after a true result.
bool WMSMapDefinitionImpl::UnionOfBoxes(const char* path, DRect* out) {
    if (!out) return false;
    UtilDRect::SetEmpty(out);
    XmlNodeListWrapper* list = nullptr;
    if (!root_->SelectNodes(path, &list) || !list) {
        delete list;
        return false;
    }
    bool ok = list->GetCount() > 0;
    XmlNodeWrapper* node = nullptr;
    for (std::int32_t i = 0; ok && list->GetItem(i, &node); ++i) {
        DRect box{};
        ok = MapDefReadBox(node, &box);
        if (ok) UtilDRect::Union(out, &box);
        delete node;
        node = nullptr;
    }
    delete list;
    return ok;
}

bool WMSMapDefinitionImpl::GetLatLonBoundingBox(DRect* out) {
    return UnionOfBoxes("Layer/LatLonBoundingBox", out);
}

// Layers without a BoundingBox element are not matched by the path, so the union covers only the
// others.
bool WMSMapDefinitionImpl::GetBoundingBox(DRect* out) {
    return UnionOfBoxes("Layer/BoundingBox", out);
}

bool WMSMapDefinitionImpl::GetImageFileExtension(char* buffer, unsigned size) {
    UtilString format;
    if (!GetImageFormatText(&format)) return false;
    if (buffer && size) UtilStrCopyN(buffer, format.c_str(), size);
    VersionNumber version;
    const char* ext = nullptr;
    if (GetVersion(version)) ext = UtilFileExtension(ImageFormatKind(version, format.c_str()));
    // Without a version or a known extension the buffer gets an empty text and the call still
    // succeeds, so callers must check the text.
    if (buffer && size) UtilStrCopyN(buffer, ext ? ext : "", size);
    return true;
}

bool WMSMapDefinitionImpl::GetInfoFileExtension(const char* infoFormat, const char** ext) {
    VersionNumber version;
    if (!GetVersion(version)) return false;
    const char* e = UtilFileExtension(InfoFormatKind(version, infoFormat));
    // A kind without an extension gives "." and not null, unlike the empty text of
    // GetImageFileExtension.
    if (ext) *ext = e ? e : ".";
    return true;
}

// Reads the version stored at the root, so no capabilities are fetched. A true result tells only
// that the attribute is there; the outcome of Parse is not examined.
bool WMSMapDefinitionImpl::GetVersion(VersionNumber& out) {
    UtilString text;
    if (!root_->GetAttrString("wms_version", text)) return false;
    out.Parse(text.c_str());
    return true;
}

bool WMSMapDefinitionImpl::GetCapabilitiesUrl(UtilString* out) {
    return Attr("HTTP", "GetCapabilities", out);
}

bool WMSMapDefinitionImpl::GetMapUrl(UtilString* out) {
    return Attr("HTTP", "GetMap", out);
}

// The constructor that starts from capabilities writes GetCapabilities and GetMap but not this
// attribute, so callers must be ready for false.
bool WMSMapDefinitionImpl::GetFeatureInfoUrl(UtilString* out) {
    return Attr("HTTP", "GetFeatureInfo", out);
}

bool WMSMapDefinitionImpl::GetExceptionFormat(UtilString* out) {
    return Attr("Exception", "format", out);
}

// Returns false also when the capabilities cannot be had or do not know the name.
bool WMSMapDefinitionImpl::IsLayerQueryable(const char* name) {
    WMSCapabilities* caps = nullptr;
    WMSLayer* layer = nullptr;
    return GetCapabilities(&caps, nullptr) && caps->FindLayer(&layer, name) && layer->IsQueryable();
}

// A false result means the query failed; true with an empty list means nothing was found or passed
// the filter. With onlyQueryable each text is looked up as a layer name, so the flag fits the path
// Layer/Name only.
bool WMSMapDefinitionImpl::CollectNodeTexts(UtilStringList* out, const char* path, bool onlyQueryable) {
    out->clear();
    XmlNodeListWrapper* list = nullptr;
    if (!root_->SelectNodes(path, &list) || !list) {
        delete list;
        return false;
    }
    XmlNodeWrapper* node = nullptr;
    for (std::int32_t i = 0; list->GetItem(i, &node); ++i) {
        UtilString text;
        // A node whose text cannot be read is skipped, so the list can be shorter than the number
        // of nodes.
        if (node->GetText(text) && (!onlyQueryable || IsLayerQueryable(text.c_str()))) out->push_back(text);
        delete node;
        node = nullptr;
    }
    delete list;
    return true;
}

void WMSMapDefinitionImpl::JoinNodeTexts(UtilString* out, const char* path, bool onlyQueryable,
                                         char separator) {
    out->clear();
    UtilStringList texts;
    // The result is not checked: a failed query leaves texts empty and gives an empty string, just
    // as finding nothing does.
    CollectNodeTexts(&texts, path, onlyQueryable);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The separator goes in front of each item but the first, so "a" and "b" with a comma give
        // "a,b".
        if (i) *out += separator;
        // Each item is made safe as a value of the query; the separators stay.
        *out += OgcQueryValue(texts[i].c_str());
    }
}

// The names follow the order of the Layer elements, which MoveLayerUp and MoveLayerDown change.
void WMSMapDefinitionImpl::LayerNameList(UtilString* out, bool onlyQueryable) {
    JoinNodeTexts(out, "Layer/Name", onlyQueryable, ',');
}

// Not filtered, so its items correspond to those of LayerNameList called with onlyQueryable false,
// not to a list reduced to queryable layers.
void WMSMapDefinitionImpl::StyleNameList(UtilString* out) {
    JoinNodeTexts(out, "Layer/Style", false, ',');
}
