// The WMS capabilities document and its GetCapabilities request.
#include "gmlbridge/ogc/wmscaps.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/ogc/clients.h"
#include "gmlbridge/ogc/wmsmapdef.h"
#include "gmlbridge/ogc/wmsmaprequest.h"

// The negative test comes before the cast, since -1 would turn into a huge unsigned index. The
// text handed out belongs to the list and lasts only until that list changes. A null out is
// allowed and leaves just the range check.
bool OgcFormatAt(const UtilStringList& list, const char** out, int index) {
    const bool ok = index >= 0 && static_cast<std::size_t>(index) < list.size();
    if (out) *out = ok ? list[static_cast<std::size_t>(index)].c_str() : "";
    return ok;
}

// ---- The request ----

void WMSCapabilitiesRequest::PrepareAnswerFileName() {
    // A path that was given or already settled is kept and only gets the .xml extension; a fresh
    // temporary name is made just for an automatic name not yet fixed. If that cannot be had, the
    // path ends up empty.
    if (!autoNamed_ || named_) {
        if (answerPath_.size() > 259) answerPath_.resize(259);
        char path[kPathSize];
        UtilStrCopyN(path, answerPath_.c_str(), sizeof path);
        UtilSetFileExtension(path, ".xml");
        answerPath_ = path;
        return;
    }
    if (!OgcTempFileName(&answerPath_)) answerPath_.clear();
}

// Appends the query to the server address, whose joining character OgcJoinKeys takes care of. From
// 1.1.0 on the query names no version, so the version attribute of the answer decides how it is
// read; below that the older WMTVER form is sent.
bool WMSCapabilitiesRequest::BuildUrl(const VersionNumber& version, UtilString& url) {
    if (!OgcJoinKeys(document_->GetServerUrl(), &url)) return false;
    static const VersionNumber kService("1.1.0");
    if (version.IsAtLeast(kService))
        url += "SERVICE=WMS&REQUEST=GetCapabilities";
    else
        url += "WMTVER=1.0.0&REQUEST=capabilities";
    return true;
}

// Tries the versions from newest to oldest until one answer reads completely. A request that
// cannot be built or sent ends the loop at once, while an answer that arrived but could not be
// read lets the next version have its turn.
bool WMSCapabilitiesRequest::Execute() {
    bool ok = false;
    for (const char* attempt : {"1.1.1", "1.1.0", "1.0.0"}) {
        UtilErrorListClear();
        // A failed attempt may have left formats, addresses and part of a layer tree in the
        // document, so each attempt starts from an empty one. The server address survives the
        // reset, and BuildUrl needs it.
        document_->Reset();
        const VersionNumber version(attempt);
        UtilString url;
        if (!BuildUrl(version, url) || !SendGet(url.c_str())) break;
        if (ReadAnswer()) {
            ok = true;
            break;
        }
        Close();
        // An answer that never came whole ends the tries: the next version would wait as long.
        if (AccessFailed()) break;
    }
    // Success drops whatever was reported on the way. After a failure the errors of the last
    // attempt stay, since the list is cleared at the start of each one.
    if (ok) UtilErrorListClear();
    CloseFileObject(answer_);
    return ok;
}

// Each failing step throws a distinct int that is caught in this same method, so all ways out pass
// the one cleanup and the one report below. The numbers themselves are not passed on.
bool WMSCapabilitiesRequest::ReadAnswer() {
    // The same request object may read several answers in turn, and an earlier one may have set a
    // namespace prefix that this one does not have.
    prefix_.clear();
    OVXmlDocument* doc = nullptr;
    XmlNodeWrapper* root = nullptr;
    bool ok = false;
    try {
        if (!CopyAnswerToFile(true)) throw -1;
        if (!LoadAnswer(&doc)) {
            if (doc) ReportUnexpectedAnswer();
            throw -2;
        }
        doc->SetProperty("SelectionLanguage", "XPath");
        if (CheckServiceException(doc)) throw -3;
        if (!doc->GetDocumentElement(&root) || !root) throw -4;
        UtilString versionText, name, ns;
        if (!root->GetAttrString("version", versionText)) throw -5;
        // The version goes into the document before any format is added, because the format
        // filters and the choice of the exception format look at it. It is the version the server
        // states, which can differ from the one being tried.
        document_->SetVersion(versionText.c_str());
        const VersionNumber version = document_->GetVersion();
        if (!root->GetName(name) || (strcasecmp(name.c_str(), "WMT_MS_Capabilities") != 0 &&
                                     strcasecmp(name.c_str(), "WMS_Capabilities") != 0))
            throw -6;
        // In XPath an unprefixed name matches only elements without a namespace. A default
        // namespace on the root is therefore bound to the prefix ov, before the first path is
        // qualified.
        if (root->GetAttrString("xmlns", ns)) {
            const UtilString declaration = UtilString("xmlns:ov='") + ns + "'";
            if (!doc->SetProperty("SelectionNamespaces", declaration.c_str())) throw -7;
            prefix_ = "ov:";
        }
        XmlNodeWrapper* service = CapsFirst(root, QualifyPath("Service"));
        XmlNodeWrapper* capability = CapsFirst(root, QualifyPath("Capability"));
        // The nodes serve only as proof that both parts exist. They are deleted before the check,
        // so the throw leaks neither, and deleting a null one does nothing.
        const bool both = service && capability;
        delete service;
        delete capability;
        if (!both) throw -8;
        UtilString text;
        if (CapsText(root, QualifyPath("Service/Name"), &text)) document_->SetServiceName(text.c_str());
        if (CapsText(root, QualifyPath("Service/Title"), &text)) document_->SetServiceTitle(text.c_str());
        if (CapsText(root, QualifyPath("Service/Abstract"), &text))
            document_->SetServiceAbstract(text.c_str());
        // The order matters: this fills the list of feature info formats, the next step derives
        // featureInfoSupported_ from it, and ReadLayer uses that flag for each layer's queryable
        // state.
        ReadRequestParts(root, version);
        featureInfoSupported_ = document_->CheckFeatureInfoSupport(false);
        // The walk over the layers has no early end here, so after the first failure the flag
        // makes the remaining calls do nothing. One failed layer fails the whole answer.
        bool layersRead = true;
        CapsEach(root, QualifyPath("Capability/Layer"), [&](XmlNodeWrapper* layer) {
            if (layersRead && !ReadLayer(version, nullptr, &document_->TopLayers(), layer))
                layersRead = false;
        });
        if (!layersRead) throw -9;
        ok = true;
    } catch (int) {
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    delete root;
    delete doc;
    if (!ok) OgcReport(kWmsNoCapabilities);
    return ok;
}

// Reads formats and addresses in one of two layouts. From 1.1.0 on a format is the text of its
// Format element; before that it is the name of a child element inside Format. Parts that are
// absent are passed over without failing the read.
bool WMSCapabilitiesRequest::ReadRequestParts(XmlNodeWrapper* root, const VersionNumber& version) {
    static const VersionNumber kMime("1.1.0");
    UtilString href;
    // Finds the first node of a path, reads one attribute and deletes the node again. The callers
    // use the text only when this returns true, so a value left in href by an earlier lookup is
    // not taken for a new one.
    auto firstAttr = [&](const char* path, const char* attr, UtilString* out) {
        XmlNodeWrapper* node = CapsFirst(root, QualifyPath(path));
        bool ok = node && node->GetAttrString(attr, *out);
        delete node;
        return ok;
    };
    if (version.IsAtLeast(kMime)) {
        CapsEach(root, QualifyPath("Capability/Request/GetMap/Format"), [&](XmlNodeWrapper* n) {
            UtilString t;
            if (n->GetText(t)) document_->AddMapFormat(t.c_str());
        });
        if (firstAttr("Capability/Request/GetMap/DCPType/HTTP/Get/OnlineResource", "xlink:href", &href))
            document_->SetGetMapUrl(href.c_str());
        CapsEach(root, QualifyPath("Capability/Request/GetFeatureInfo/Format"), [&](XmlNodeWrapper* n) {
            UtilString t;
            if (n->GetText(t)) document_->AddFeatureInfoFormat(t.c_str());
        });
        if (firstAttr("Capability/Request/GetFeatureInfo/DCPType/HTTP/Get/OnlineResource", "xlink:href",
                      &href))
            document_->SetGetFeatureInfoUrl(href.c_str());
        CapsEach(root, QualifyPath("Capability/Exception/Format"), [&](XmlNodeWrapper* n) {
            UtilString t;
            if (n->GetText(t)) document_->AddExceptionFormat(t.c_str());
        });
        return true;
    }
    CapsChildNames(root, QualifyPath("Capability/Request/Map/Format"),
                   [&](const char* name) { document_->AddMapFormat(name); });
    // The address may stand as an attribute of Get itself or in an OnlineResource child. Both
    // places are looked up, and when both are present the child wins because it is set last.
    if (firstAttr("Capability/Request/Map/DCPType/HTTP/Get", "onlineResource", &href))
        document_->SetGetMapUrl(href.c_str());
    if (firstAttr("Capability/Request/Map/DCPType/HTTP/Get/OnlineResource", "xlink:href", &href))
        document_->SetGetMapUrl(href.c_str());
    CapsChildNames(root, QualifyPath("Capability/Request/FeatureInfo/Format"),
                   [&](const char* name) { document_->AddFeatureInfoFormat(name); });
    if (firstAttr("Capability/Request/FeatureInfo/DCPType/HTTP/Get", "onlineResource", &href))
        document_->SetGetFeatureInfoUrl(href.c_str());
    if (firstAttr("Capability/Request/FeatureInfo/DCPType/HTTP/Get/OnlineResource", "xlink:href", &href))
        document_->SetGetFeatureInfoUrl(href.c_str());
    CapsChildNames(root, QualifyPath("Capability/Exception/Format"),
                   [&](const char* name) { document_->AddExceptionFormat(name); });
    return true;
}

// Reads one layer element and, by calling itself, the layers below it. True does not promise that
// a layer was added; false makes the whole document fail.
bool WMSCapabilitiesRequest::ReadLayer(const VersionNumber& version, WMSLayerImpl* parent,
                                       UtilVector<WMSLayerImpl*>* list, XmlNodeWrapper* element) {
    static const VersionNumber kCrs("1.3.0");
    UtilString title;
    // A layer without a title is skipped together with everything nested in it, and this does not
    // count as an error.
    if (!CapsText(element, QualifyPath("Title"), &title)) return true;
    auto* layer = new WMSLayerImpl(parent, title.c_str());
    if (!layer) return false;
    bool appended = false;
    try {
        UtilString text;
        if (element->GetAttrString("queryable", text))
            layer->SetQueryable(featureInfoSupported_ && text == "1");
        if (element->GetAttrString("noSubsets", text)) layer->SetNoSubsets(text == "1");
        double number = 0;
        // The size is reduced to yes or no: "256" gives true, while "0", "0.5" (cut to 0) and text
        // that is not a number give false.
        if (element->GetAttrString("fixedWidth", text))
            layer->SetFixedWidth(UtilParseDoubleDot(text.c_str(), &number, nullptr) &&
                                 static_cast<long>(number) != 0);
        if (element->GetAttrString("fixedHeight", text))
            layer->SetFixedHeight(UtilParseDoubleDot(text.c_str(), &number, nullptr) &&
                                  static_cast<long>(number) != 0);
        if (CapsText(element, QualifyPath("Name"), &text) || CapsText(element, QualifyPath("name"), &text))
            layer->SetName(text.c_str());
        if (CapsText(element, QualifyPath("Abstract"), &text)) layer->SetAbstract(text.c_str());
        CapsEach(element, QualifyPath(version.IsAtLeast(kCrs) ? "CRS" : "SRS"), [&](XmlNodeWrapper* n) {
            UtilString t;
            if (n->GetText(t)) layer->AddSRS(t.c_str());
        });
        // A style is taken only if it has a Name and a Title element; others are dropped without
        // an error. The title node is deleted on both paths.
        CapsEach(element, QualifyPath("Style"), [&](XmlNodeWrapper* n) {
            UtilString styleName, styleTitle;
            XmlNodeWrapper* titleNode = CapsFirst(n, QualifyPath("Title"));
            if (CapsText(n, QualifyPath("Name"), &styleName) && titleNode) {
                titleNode->GetText(styleTitle);
                layer->AddStyle(styleName.c_str(), styleTitle.c_str());
            }
            delete titleNode;
        });
        // The whole world is the starting value, and each side that can be read replaces its own
        // part. With only a west bound of 5, the box becomes 5, -90, 180, 90. Without a box
        // element, nothing is set on the layer here.
        DRect box{-180, -90, 180, 90};
        if (version.IsAtLeast(kCrs)) {
            if (XmlNodeWrapper* geo = CapsFirst(element, QualifyPath("EX_GeographicBoundingBox"))) {
                const char* names[4] = {"westBoundLongitude", "southBoundLatitude", "eastBoundLongitude",
                                        "northBoundLatitude"};
                double* values[4] = {&box.x1, &box.y1, &box.x2, &box.y2};
                for (int i = 0; i < 4; ++i) {
                    XmlNodeWrapper* v = CapsFirst(geo, QualifyPath(names[i]));
                    double d = 0;
                    if (v && CapsTextNumber(v, &d)) *values[i] = d;
                    delete v;
                }
                // The node is released before the box is set, because the throw after a refusal
                // would skip a later delete.
                delete geo;
                if (!layer->SetLatLonBoundingBox(&box)) throw -1;
            }
        } else if (XmlNodeWrapper* geo = CapsFirst(element, QualifyPath("LatLonBoundingBox"))) {
            const char* names[4] = {"minx", "miny", "maxx", "maxy"};
            double* values[4] = {&box.x1, &box.y1, &box.x2, &box.y2};
            for (int i = 0; i < 4; ++i) {
                double d = 0;
                if (CapsAttrNumber(geo, names[i], &d)) *values[i] = d;
            }
            delete geo;
            if (!layer->SetLatLonBoundingBox(&box)) throw -1;
        }
        bool boxesRead = true;
        CapsEach(element, QualifyPath("BoundingBox"), [&](XmlNodeWrapper* n) {
            UtilString srs;
            // A box that names no reference system in either attribute makes the layer fail. The
            // return leaves only this callback, so the outcome has to travel through boxesRead and
            // is thrown after the walk.
            if (!n->GetAttrString("SRS", srs) && !n->GetAttrString("CRS", srs)) {
                boxesRead = false;
                return;
            }
            // Starts as the full range of a double. As an example of the swap below, minx 40, miny
            // -10, maxx 50, maxy 5 in a latitude-first system is stored as x1 -10, y1 40, x2 5, y2
            // 50.
            DRect b{-DBL_MAX, -DBL_MAX, DBL_MAX, DBL_MAX};
            CapsAttrNumber(n, "minx", &b.x1);
            CapsAttrNumber(n, "miny", &b.y1);
            CapsAttrNumber(n, "maxx", &b.x2);
            CapsAttrNumber(n, "maxy", &b.y2);
            // From 1.3.0 on a box of a geographic system of the EPSG is latitude
            // first: it is kept east first, as every box of the library is.
            if (version.IsAtLeast(kCrs) && WMSAxesLatitudeFirst(srs.c_str()))
                b = DRect{b.y1, b.x1, b.y2, b.x2};
            if (!layer->SetBoundingBox(srs.c_str(), &b)) boxesRead = false;
        });
        if (!boxesRead) throw -2;
        // From here on the list owns the layer. The flag is set only after push_back has
        // succeeded, so a failed allocation still leads to the delete at the end, while an
        // appended layer is not deleted twice.
        list->push_back(layer);
        appended = true;
        bool childrenRead = true;
        // Children are read last, with this layer as their parent and its own child list as the
        // target. If one fails, this layer stays in the tree, which the document frees on its next
        // reset or when it is destroyed.
        for (const char* childName : {"Layer", "LAYER"})
            CapsEach(element, QualifyPath(childName), [&](XmlNodeWrapper* n) {
                if (childrenRead && !ReadLayer(version, layer, &layer->Children(), n)) childrenRead = false;
            });
        return childrenRead;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    if (!appended) delete layer;
    return false;
}

// ---- The document ----

WMSCapabilitiesImpl::WMSCapabilitiesImpl(WMSClientImpl* client, const char* url, const char* answerFile)
    : client_(client), serverUrl_(url ? url : "") {
    // The destructor does not run for an object whose constructor throws, so the request and the
    // layers read so far are released here before the error goes on to the caller.
    try {
        Load(answerFile);
    } catch (eCreateError) {
        delete request_;
        request_ = nullptr;
        for (WMSLayerImpl* l : layers_) delete l;
        layers_.clear();
        throw;
    }
}

WMSCapabilitiesImpl::~WMSCapabilitiesImpl() {
    for (WMSLayerImpl* l : layers_) delete l;
    delete request_;
}

void WMSCapabilitiesImpl::Load(const char* answerFile) {
    // The request gets a pointer to this document and fills it while Execute runs, so every other
    // member must already be usable at this point.
    request_ = new WMSCapabilitiesRequest(this, client_->Session(), answerFile);
    if (!request_) throw kNoRequest;
    if (!request_->Execute()) throw kExecuteFailed;
    // Comes after Execute so that the sorting and the default index apply to the formats of the
    // attempt that succeeded.
    SortMapFormats();
}

// Called by the running request between attempts, so it leaves request_, the client and the server
// address alone. The layers are deleted before the list is emptied, as the list holds plain
// pointers.
void WMSCapabilitiesImpl::Reset() {
    mapUrl_.clear();
    featureInfoUrl_.clear();
    serviceName_.clear();
    serviceTitle_.clear();
    serviceAbstract_.clear();
    version_.Parse("0.0.0");
    for (WMSLayerImpl* l : layers_) delete l;
    layers_.clear();
    mapFormats_.clear();
    infoFormats_.clear();
    exceptionFormats_.clear();
    defaultMapFormat_ = 0;
    exceptionFormat_.clear();
}

bool WMSCapabilitiesImpl::GetLayer(WMSLayer** out, unsigned index) {
    // An index past the end stores null, and the result tells the same even when out is null. Only
    // top-level layers are counted.
    if (out) *out = index < layers_.size() ? layers_[index] : nullptr;
    return index < layers_.size();
}

bool WMSCapabilitiesImpl::GetMapFormat(const char** out, int index) {
    return OgcFormatAt(mapFormats_, out, index);
}

bool WMSCapabilitiesImpl::GetFeatureInfoFormat(const char** out, int index) {
    return OgcFormatAt(infoFormats_, out, index);
}

bool WMSCapabilitiesImpl::GetExceptionFormatAt(const char** out, int index) {
    return OgcFormatAt(exceptionFormats_, out, index);
}

// True as soon as one listed format is among the known ones, ignoring case. With report false it
// is a silent question, as asked while the answer is being read; otherwise the two failures, no
// format and no known format, are reported differently.
bool WMSCapabilitiesImpl::CheckFeatureInfoSupport(bool report) {
    if (infoFormats_.empty()) {
        if (report) OgcReport(kWmsNoGetFeatureInfo);
        return false;
    }
    for (const UtilString& f : infoFormats_)
        for (const char* known : {"text/plain", "text/xml", "application/x-orvane-gml3",
                                  "application/vnd.ogc.gml", "application/x-cubestor-gml.1", "GML.1"})
            if (strcasecmp(f.c_str(), known) == 0) return true;
    if (report) OgcReport(kWmsInfoFormatUnsupported);
    return false;
}

bool WMSCapabilitiesImpl::HasFeatureInfoFormat(const char* format) {
    for (const UtilString& f : infoFormats_)
        if (format && strcasecmp(f.c_str(), format) == 0) return true;
    return false;
}

int WMSCapabilitiesImpl::GetSRSCount() {
    // Only the first top-level layer is asked; the systems of any further ones do not show up here
    // or in GetSRS.
    return layers_.empty() ? 0 : static_cast<int>(layers_.front()->GetSRSCount());
}

bool WMSCapabilitiesImpl::GetSRS(WMSSRSImpl** out, int index) {
    // GetSRSCount is 0 without layers, so this check also guards the call to front() on an empty
    // list.
    if (index < 0 || index >= GetSRSCount()) {
        if (out) *out = nullptr;
        return false;
    }
    return layers_.front()->GetSRS(out, static_cast<unsigned>(index));
}

bool WMSCapabilitiesImpl::CreateMapDefinition(WMSMapDefinition** out, const char* fileName) {
    if (!out) return false;
    *out = nullptr;
    // Both a refused construction and a lack of memory become a null result and false, so neither
    // of these exceptions reaches the caller.
    try {
        *out = new WMSMapDefinitionImpl(this, fileName, 0);
    } catch (WMSMapDefinitionImpl::eCreateError) {
        *out = nullptr;
    } catch (const std::bad_alloc&) {
        *out = nullptr;
    }
    return *out != nullptr;
}

void WMSCapabilitiesImpl::AddMapFormat(const char* text) {
    // The client judges a format by the version as well, so SetVersion has to come first. A
    // refused format is dropped silently and takes up no index.
    if (text && client_->AcceptsImageFormat(version_, text)) mapFormats_.push_back(text);
}

void WMSCapabilitiesImpl::AddFeatureInfoFormat(const char* text) {
    if (text && client_->AcceptsInfoFormat(version_, text)) infoFormats_.push_back(text);
}

void WMSCapabilitiesImpl::AddExceptionFormat(const char* text) {
    if (!text) return;
    // Unlike the map and feature info formats, these are kept without asking the client. The list
    // may therefore hold formats that are never chosen.
    exceptionFormats_.push_back(text);
    static const VersionNumber kXml("1.3.0"), kSe("1.1.0");
    // One text is preferred per version range: 1.1.1 looks for "application/vnd.ogc.se_xml", 1.0.0
    // for "WMS_XML". The comparison is exact, case included, and without a match the chosen format
    // stays empty.
    const char* preferred = version_.IsAtLeast(kXml)  ? "XML"
                            : version_.IsAtLeast(kSe) ? "application/vnd.ogc.se_xml"
                                                      : "WMS_XML";
    if (std::strcmp(text, preferred) == 0) exceptionFormat_ = text;
}

void WMSCapabilitiesImpl::SortMapFormats() {
    // unique removes only neighbours that are equal, so the list is sorted first: png, gif, png
    // becomes gif, png, png and then gif, png.
    std::sort(mapFormats_.begin(), mapFormats_.end());
    mapFormats_.erase(std::unique(mapFormats_.begin(), mapFormats_.end()), mapFormats_.end());
    UtilVector<const char*> names;
    // The pointers refer to the strings in mapFormats_, which must not change until the client has
    // chosen.
    for (const UtilString& f : mapFormats_) names.push_back(f.c_str());
    int index = 0;
    // The index found counts in the sorted list, so sorting later would make it point elsewhere.
    // If the client finds no preferred format, the default stays at 0.
    if (client_->FindPreferredFormat(version_, names.data(), static_cast<unsigned>(names.size()), index))
        defaultMapFormat_ = index;
}
