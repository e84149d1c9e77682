// The GetFeature document of the WFS side, its GetFeature request and its
// table description files.
#include "gmlbridge/ogc/wfsdocs.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "core/charset.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/files.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "gmlbridge/gml/gmlcolumn.h"
#include "gmlbridge/gml/gmlsax.h"
#include "gmlbridge/ogc/clients.h"

namespace {

// The name of an answer's document element, read as events up to it.
class WfsRootName final : public XmlSaxContentHandler, public XmlSaxErrorHandler {
  public:
    // The first element is the document element. Returning -1 there stops the reading, so later
    // elements cannot overwrite the two names.
    int StartElement(const char*, const char* localName, const char* qualifiedName, const XmlSaxAttribute*,
                     int) override {
        local = localName ? localName : "";
        qualified = qualifiedName ? qualifiedName : "";
        return -1;
    }
    int EndElement(const char*, const char*, const char*) override { return 0; }
    int Characters(const char*, std::size_t) override { return 0; }
    int FatalError(int, int, const char*) override { return -1; }
    std::string local, qualified;
};

// Whether an answer is a feature collection; else the 707 report that says what it is.
bool WfsIsFeatureCollection(const char* path) {
    WfsRootName root;
    // The parser's own result is not looked at. If no element is met before the text breaks off,
    // both names stay empty, and the answer is then reported as a document without elements.
    XmlSaxParseFile(CsTextToUtf8(path, -1, UtilGetCodePage()).c_str(), &root, &root);
    // The test uses the local name, so the server may choose any prefix: "wfs:FeatureCollection"
    // and a plain "FeatureCollection" both pass. The report below shows the qualified name
    // instead, as it stands in the answer.
    if (root.local == "FeatureCollection") return true;
    const UtilString name = GmlFromUtf8(root.qualified.data(), root.qualified.size());
    OgcReport(kWfsUnknownAnswer, name.empty()
                                     ? "a document without elements"
                                     : (UtilString("a document of ") + name + ", not of features").c_str());
    return false;
}

// An empty prefix stands for the default namespace and must not leave a colon behind: "ogc" and
// "Filter" give "ogc:Filter", an empty prefix gives "Filter".
UtilString Prefixed(const UtilString& prefix, const char* local) {
    return prefix.empty() ? UtilString(local) : prefix + ":" + local;
}

// A copy of an element of one document under a parent of another: its name,
// its namespace (by its prefix in the set), attributes, texts and children.
bool CopyElement(OVXmlDocument* document, XmlNodeWrapper* parent, XmlNodeWrapper* node,
                 const NamespaceSet* set, int depth) {
    // Bounds the recursion, because the tree may come from a file. Callers start at depth 0, so
    // elements down to depth 256 are copied and a deeper one fails the whole copy.
    if (depth > 256) return false;
    UtilString name;
    if (!node->GetName(name)) return false;
    const std::size_t colon = name.find(':');
    const NamespaceDecl* decl = nullptr;
    // A name without a colon is looked up under the empty prefix, that is, as the default
    // namespace. For "ogc:And" the prefix looked up is "ogc". A prefix the set does not know gives
    // an element without a namespace.
    set->FindByPrefix(colon == UtilString::npos ? "" : name.substr(0, colon).c_str(), &decl);
    XmlNodeWrapper* copy = WfsAppendElement(document, parent, name, decl ? decl->Uri().c_str() : nullptr);
    if (!copy) return false;
    bool ok = true;
    XmlAttributeMapWrapper* attributes = nullptr;
    if (node->GetAttributes(&attributes) && attributes) {
        XmlNodeWrapper* a = nullptr;
        for (std::int32_t i = 0; ok && attributes->GetItem(i, &a); ++i) {
            UtilString an, av;
            a->GetName(an);
            a->GetText(av);
            // Namespace declarations are not copied as attributes, since the copy already gets its
            // namespace from the set when it is appended.
            if (an.find("xmlns") != 0) ok = copy->SetAttr(an.c_str(), av.c_str());
            delete a;
            a = nullptr;
        }
        delete attributes;
    }
    XmlNodeWrapper* child = nullptr;
    // Each child wrapper belongs to this loop. The sibling is fetched before the current child is
    // deleted, and a failed copy ends the loop with the next sibling still in hand, which the
    // delete after the loop frees. Nodes other than elements and texts, such as comments, are
    // passed over.
    for (bool more = ok && node->GetFirstChild(&child) && child; more && ok;) {
        int type = 0;
        child->GetNodeType(type);
        if (type == kXmlElementNode) {
            ok = CopyElement(document, copy, child, set, depth + 1);
        } else if (type == kXmlTextNode) {
            UtilString text;
            child->GetText(text);
            ok = copy->SetText(text.c_str());
        }
        XmlNodeWrapper* next = nullptr;
        more = child->GetNextSibling(&next) && next;
        delete child;
        child = next;
    }
    delete child;
    delete copy;
    return ok;
}

}  // namespace

// ---- The GetFeature request ----

WFSGetFeatureRequest::WFSGetFeatureRequest(WFSGetFeatureXmlImpl* owner, HttpSession* session,
                                           const char* answerFile)
    : WFSRequest(session, answerFile), owner_(owner) {}

// Builds the GET form of the request. "VERSION=" is added without a separator, so it relies on
// OgcJoinKeys having left the address ready for a first key. With version 1.0.0 and a maximum of
// 10, the keys run VERSION=1.0.0&SERVICE=WFS&REQUEST=GetFeature and so on up to &MAXFEATURES=10.
bool WFSGetFeatureRequest::BuildUrl(const VersionNumber& version, UtilString& url) {
    if (!OgcJoinKeys(owner_->GetFeatureUrl(), &url)) return false;
    url += "VERSION=";
    url += version.GetText();
    url += "&SERVICE=WFS&REQUEST=GetFeature&OUTPUTFORMAT=GML2&TYPENAME=";
    url += OgcQueryValue(owner_->GetTypeName());
    if (owner_->HasMaximum())
        url += (UtilString("&MAXFEATURES=") + std::to_string(owner_->Maximum()).c_str());
    if (!owner_->Properties().empty()) {
        UtilString names;
        for (const UtilString& p : owner_->Properties()) {
            GMLColumnInfoEx* c = nullptr;
            // A listed property that no longer resolves to a column is left out of the request and
            // does not fail it.
            if (!owner_->FindColumnInfo(&c, p.c_str()) || !c) continue;
            if (!names.empty()) names += ",";
            names += c->GetQualifiedName();
        }
        url += "&PROPERTYNAME=";
        url += OgcQueryValue(names.c_str());
    }
    // The filter is built in a document of its own, with no parent element, then saved to a
    // temporary file and read back, so the query carries the same text that Save writes.
    if (owner_->HasFilter()) {
        OVXmlDocument* doc = CreateXmlDocument();
        UtilString file, text, why;
        bool ok =
            doc && owner_->BuildFilter(doc, nullptr) && OgcTempFileName(&file) && doc->Save(file.c_str());
        delete doc;
        if (ok) {
            // The reader lives in this inner block, so it is destroyed before the temporary file
            // is deleted below.
            OgcFile in;
            ok = in.OpenRead(file.c_str(), &why);
            char block[kOgcBlockSize];
            // Read gives the number of bytes, 0 at the end and a negative number on failure. The
            // text is gathered block by block, so its length is not bound to the block size.
            for (long n = 0; ok && (n = in.Read(block, sizeof block, &why)) != 0;) {
                if (n < 0) {
                    ok = false;
                    break;
                }
                text.append(block, static_cast<std::size_t>(n));
            }
        }
        // The file name is set only once the filter has been built, so an empty name means there
        // is nothing to delete. The deletion comes before the failure return so that neither
        // outcome leaves the file behind.
        if (!file.empty()) UtilDeleteFile(file.c_str());
        if (!ok) return false;
        // The filter's own text, made safe as a query value.
        url += "&Filter=";
        url += OgcQueryValue(text.c_str());
    }
    return true;
}

// Builds the POST form of the same request: the listed columns become PropertyName elements and
// the filter becomes a child of Query, where BuildUrl writes query keys. The finished document is
// saved to bodyFile.
bool WFSGetFeatureRequest::BuildPostBody(const char* bodyFile, const VersionNumber& version) {
    const NamespaceSet* set = owner_->Namespaces();
    if (!set) return false;
    const UtilString wfs = set->PrefixOf(kWfsNamespace), ogc = set->PrefixOf(kOgcNamespace);
    WfsPostBody body(Prefixed(wfs, "GetFeature").c_str(), wfs.empty() ? nullptr : kWfsNamespace, version,
                     "GML2");
    OVXmlDocument* doc = body.Doc();
    if (!doc) return false;
    XmlNodeWrapper* root = body.Root();
    if (owner_->HasMaximum() &&
        !root->SetAttrUInt("maxFeatures", static_cast<std::uint32_t>(owner_->Maximum())))
        return false;
    // All declarations go on the root because prefixes also occur inside values, such as typeName
    // and the PropertyName texts. An XML writer does not see those uses and would not declare the
    // prefixes by itself.
    if (!set->AddAsAttributes(root)) return false;
    bool ok = false;
    XmlNodeWrapper* query = nullptr;
    // The loop runs once. A break from any step leads to the shared cleanup with ok still false,
    // so nothing is saved from a half-built body.
    do {
        query = doc->CreateElementNS(Prefixed(wfs, "Query").c_str(), kWfsNamespace);
        if (!query || !query->SetAttr("typeName", owner_->GetTypeName())) break;
        bool named = true;
        for (const UtilString& p : owner_->Properties()) {
            GMLColumnInfoEx* c = nullptr;
            if (!owner_->FindColumnInfo(&c, p.c_str()) || !c) continue;
            XmlNodeWrapper* e = WfsAppendElement(doc, query, Prefixed(ogc, "PropertyName"), kOgcNamespace);
            // With QualifyFilters the server is sent prefixed column names, otherwise the bare
            // local ones. The filter follows the same choice, as BuildFilter passes the same flag
            // to each filter it writes.
            const UtilString text = owner_->QualifyFilters()
                                        ? set->PrefixName(c->GetNamespaceUrl(), c->GetName())
                                        : UtilString(c->GetName());
            // One failure keeps named false for the rest of the loop, and the check after the loop
            // then stops the body from being saved.
            named = named && e && e->SetText(text.c_str());
            delete e;
        }
        if (!named || !owner_->BuildFilter(doc, query) || !root->AppendChild(query)) break;
        ok = doc->Save(bodyFile);
    } while (false);
    // The wrapper is only a handle. Deleting it after AppendChild leaves the node in the document,
    // which is also why the PropertyName wrappers can be deleted before the document is saved.
    delete query;
    return ok;
}

// Only the value 1 selects POST; any other value selects GET.
bool WFSGetFeatureRequest::Execute() {
    return ExecuteExchange(owner_->GetFeatureUsesPost() == 1, owner_->GetFeatureUrl());
}

// The answer must be copied to its file first, since the check for a feature collection parses
// that file and not the received data.
bool WFSGetFeatureRequest::ReadAnswer() {
    // Well-formed XML that holds no features is no answer either: read, it
    // would make an empty table in silence.
    if (!CopyAnswerToFile() || IsAnswerUnusable() || !WfsIsFeatureCollection(answerPath_.c_str())) {
        // For a document of the wrong kind this report follows the more precise one made by
        // WfsIsFeatureCollection, so the caller finds both.
        OgcReport(kWfsNoGetFeature);
        return false;
    }
    return true;
}

// ---- The document ----

WFSGetFeatureXmlImpl::WFSGetFeatureXmlImpl(WFSClientImpl* client, const char* url, const char* typeName,
                                           const char* srsName)
    : client_(client),
      capabilitiesUrl_(url ? url : ""),
      describeUrl_(capabilitiesUrl_),
      featureUrl_(capabilitiesUrl_),
      typeName_(typeName ? typeName : ""),
      srsName_(srsName ? srsName : "") {
    // The destructor does not run for an object whose constructor throws, so each failure has to
    // pass through Free here before it leaves. Running out of memory is turned into kCreateFailed,
    // which leaves callers one kind of error for both.
    try {
        if (!url || !*url || !client_) throw kCreateFailed;
        WFSCapabilities* caps = nullptr;
        if (!client_->CachedCapabilities(&caps, url, nullptr)) throw kCreateFailed;
        // Free does not delete the capabilities: they come from the client's cache, so the client
        // has to outlive this object.
        capabilities_ = static_cast<WFSCapabilitiesImpl*>(caps);
        // An empty address in the capabilities keeps the one set in the initializer list, so
        // GetFeature then goes to the address the capabilities came from. DescribeFeatureType is
        // handled the same way below.
        if (*capabilities_->GetGetFeatureUrl()) {
            featureUrl_ = capabilities_->GetGetFeatureUrl();
            featurePost_ = capabilities_->GetFeatureUsesPost();
        }
        qualify_ = capabilities_->IsOvxWfsServer();
        if (*capabilities_->GetDescribeFeatureTypeUrl()) {
            describeUrl_ = capabilities_->GetDescribeFeatureTypeUrl();
            describePost_ = capabilities_->DescribeFeatureTypeUsesPost();
        }
        WFSFeatureType* type = nullptr;
        if (!capabilities_->FindFeatureType(&type, typeName)) throw kCreateFailed;
        // From here on typeName_ is the qualified name from the capabilities, while the cache
        // lookup below still uses the caller's spelling.
        typeName_ = type->GetQualifiedName();
        if (!typeName || !*typeName) throw kCreateFailed;
        WFSColumnInfo* info = nullptr;
        if (!client_->CachedFeatureType(&info, url, typeName, nullptr)) throw kCreateFailed;
        // The column description stays the client's. Free deletes it only when ownsFeatureType_ is
        // set, as the copying and the file constructors do for the descriptions they make
        // themselves.
        featureType_ = static_cast<WFSColumnInfoImpl*>(info);
        system_ = WfsParseSrsName(srsName);
        if (!system_) throw kCreateFailed;
        // A copy is taken because the column and fixed namespaces are added to it; the cached
        // capabilities keep their set unchanged.
        namespaces_ = new NamespaceSet(*capabilities_->Namespaces());
        for (unsigned i = 0; i < featureType_->GetColumnCount(); ++i) {
            GMLColumnInfoEx* c = nullptr;
            // The set is asked again for each column, so a namespace shared by several columns is
            // added once, by the first of them.
            if (!featureType_->GetColumnInfo(&c, i) || !c || namespaces_->Contains(c->GetNamespaceUrl()))
                continue;
            // A column without a prefix gets the default declaration "xmlns"; one with the prefix
            // "app" gets "xmlns:app".
            const UtilString name = *c->GetNamespacePrefix() ? UtilString("xmlns:") + c->GetNamespacePrefix()
                                                             : UtilString("xmlns");
            auto* d = new NamespaceDecl(name.c_str(), c->GetNamespaceUrl());
            // The set takes over the declaration only when Add succeeds; otherwise it still
            // belongs to this code and is deleted here.
            if (!namespaces_->Add(d)) delete d;
        }
        if (!EnsureFixedNamespaces()) throw kCreateFailed;
    } catch (const std::bad_alloc&) {
        Free();
        throw kCreateFailed;
    } catch (eCreateError) {
        Free();
        throw;
    }
}

WFSGetFeatureXmlImpl::WFSGetFeatureXmlImpl(const WFSGetFeatureXmlImpl& source)
    : WFSGetFeatureXml(),
      UtilHeapObject(),
      client_(source.client_),
      ownsFeatureType_(true),
      capabilitiesUrl_(source.capabilitiesUrl_),
      describeUrl_(source.describeUrl_),
      describePost_(source.describePost_),
      featureUrl_(source.featureUrl_),
      featurePost_(source.featurePost_),
      typeName_(source.typeName_),
      properties_(source.properties_),
      maxSet_(source.maxSet_),
      max_(source.max_),
      qualify_(source.qualify_) {
    // What Free deletes must not be shared between two objects, so the filters, the coordinate
    // system, the namespaces and the column description are duplicated here. The client is shared.
    // If memory runs out midway, Free removes the copies made so far.
    try {
        for (WFSFilter* f : source.filters_) {
            WFSFilter* copy = WFSFilter::Create(f);
            if (!copy) throw std::bad_alloc();
            filters_.push_back(copy);
        }
        system_ = source.system_ ? CoordSysClone(source.system_) : nullptr;
        namespaces_ = new NamespaceSet(*source.namespaces_);
        featureType_ = source.featureType_ ? new WFSColumnInfoImpl(*source.featureType_) : nullptr;
    } catch (const std::bad_alloc&) {
        Free();
        throw kCreateFailed;
    }
}

WFSGetFeatureXmlImpl::~WFSGetFeatureXmlImpl() {
    Free();
}

// Used by the destructor and by failing constructors, so it has to cope with an object that is
// only partly built. Each pointer is reset after its delete, which makes a second call harmless.
void WFSGetFeatureXmlImpl::Free() {
    if (ownsFeatureType_) delete featureType_;
    featureType_ = nullptr;
    ClearFilters();
    // Only a temporary answer file is removed. A file the caller named stays on disk after the
    // object is gone.
    if (temporary_ && answer_ && !answerPath_.empty()) UtilDeleteFile(answerPath_.c_str());
    answer_ = false;
    // The stored filter is a node of storedFilterDocument_, so its wrapper goes before the
    // document.
    delete storedFilter_;
    storedFilter_ = nullptr;
    delete storedFilterDocument_;
    storedFilterDocument_ = nullptr;
    delete namespaces_;
    namespaces_ = nullptr;
    delete system_;
    system_ = nullptr;
}

bool WFSGetFeatureXmlImpl::EnsureFixedNamespaces() {
    if (!namespaces_->Ensure("xmlns:wfs", kWfsNamespace) ||
        !namespaces_->Ensure("xmlns:ogc", kOgcNamespace) ||
        !namespaces_->Ensure("xmlns:gml", kOgcGmlNamespace) ||
        !namespaces_->Ensure("xmlns:xsi", kXsiNamespace))
        return false;
    // The schema location is kept in the same set so that AddAsAttributes writes it along with the
    // declarations. It uses the xsi prefix, which is why that one is ensured first.
    return namespaces_->Ensure("xsi:schemaLocation", kWfsSchemaLocation);
}

WFSGetFeatureXml* WFSGetFeatureXmlImpl::Clone() {
    try {
        return new WFSGetFeatureXmlImpl(*this);
    } catch (...) {
        // Every exception ends here as a report and a null result, so none reaches the caller of
        // the interface.
        OgcReport(kWfsNoTableFile);
        return nullptr;
    }
}

bool WFSGetFeatureXmlImpl::GetCoordSysText(char* buffer, unsigned size) {
    return buffer && system_ && system_->WriteSrsText(buffer, size, true);
}

bool WFSGetFeatureXmlImpl::SetCoordSys(const char* srsName) {
    // The old system is dropped before the new name is parsed. After a false return the object
    // therefore has no coordinate system until a later call succeeds. The text in srsName_ is not
    // touched.
    delete system_;
    system_ = WfsParseSrsName(srsName);
    return system_ != nullptr;
}

// Changes the name only; system_ stays as it is. The returned pointer is valid until the name is
// set again.
const char* WFSGetFeatureXmlImpl::SetSrsName(const char* text) {
    srsName_ = text ? text : "";
    return srsName_.c_str();
}

// The first accepted name turns the object from "all columns" to "listed columns only", and the
// column methods below follow that switch. Names are kept in the order of the calls, and a
// repeated name is kept twice and counted twice.
bool WFSGetFeatureXmlImpl::AddPropertyName(const char* name) {
    unsigned index = 0;
    if (!featureType_ || !featureType_->FindColumn(name, &index)) return false;
    properties_.push_back(name);
    return true;
}

// On success the object owns the filter and ClearFilters destroys it later. On a false return the
// filter still belongs to the caller. Binding comes first, so every filter in the list is bound to
// the columns of this feature type.
bool WFSGetFeatureXmlImpl::AddFilter(WFSFilter* filter) {
    if (!filter || !filter->BindColumns(featureType_)) return false;
    filters_.push_back(filter);
    return true;
}

void WFSGetFeatureXmlImpl::ClearFilters() {
    for (WFSFilter*& f : filters_) WFSFilter::Destroy(f);
    filters_.clear();
}

bool WFSGetFeatureXmlImpl::GetMaxFeatures(int* count) {
    // Without a maximum, count is left as the caller set it, so the return value has to be checked
    // before count is used.
    if (maxSet_ && count) *count = max_;
    return maxSet_;
}

unsigned WFSGetFeatureXmlImpl::GetColumnCount() {
    // An empty property list means that no choice was made, so all columns of the feature type
    // count.
    if (!properties_.empty()) return static_cast<unsigned>(properties_.size());
    return featureType_ ? featureType_->GetColumnCount() : 0;
}

bool WFSGetFeatureXmlImpl::FindColumnInfo(GMLColumnInfoEx** out, const char* name) {
    // A column that exists in the feature type but is not listed is treated as unknown, so lookups
    // by name agree with what the request asks for.
    if (!properties_.empty()) {
        bool listed = false;
        for (const UtilString& p : properties_) listed = listed || (name && p == name);
        if (!listed) return false;
    }
    unsigned index = 0;
    return featureType_ && featureType_->FindColumn(name, &index) && featureType_->GetColumnInfo(out, index);
}

bool WFSGetFeatureXmlImpl::FindColumn(WFSColumnRecord** out, const char* name) {
    if (!properties_.empty()) {
        bool listed = false;
        for (const UtilString& p : properties_) listed = listed || (name && p == name);
        if (!listed) return false;
    }
    unsigned index = 0;
    return featureType_ && featureType_->FindColumn(name, &index) &&
           featureType_->GetColumnRecord(out, index);
}

bool WFSGetFeatureXmlImpl::GetColumnInfo(GMLColumnInfoEx** out, unsigned index) {
    if (properties_.empty()) return featureType_ && featureType_->GetColumnInfo(out, index);
    if (index >= properties_.size()) return false;
    // The index follows the property list and not the feature type: with "name" and "geom" listed
    // in that order, index 0 is "name" even if the type declares "geom" first.
    return FindColumnInfo(out, properties_[index].c_str());
}

bool WFSGetFeatureXmlImpl::GetColumn(WFSColumnRecord** out, unsigned index) {
    if (properties_.empty()) return featureType_ && featureType_->GetColumnRecord(out, index);
    if (index >= properties_.size()) return false;
    return FindColumn(out, properties_[index].c_str());
}

unsigned WFSGetFeatureXmlImpl::GetAttributeColumnCount() {
    if (properties_.empty()) return featureType_ ? featureType_->GetAttributeColumnCount() : 0;
    unsigned n = 0;
    for (unsigned i = 0; i < properties_.size(); ++i) {
        WFSColumnRecord* r = nullptr;
        // Columns of type 13 or 0 do not count as attribute columns, nor do names that no longer
        // resolve. Listed columns of types 13, 3 and 5 give 2.
        if (GetColumn(&r, i) && r && r->type != 13 && r->type != 0) ++n;
    }
    return n;
}

bool WFSGetFeatureXmlImpl::GetAttributeColumnInfo(GMLColumnInfoEx** out, unsigned n) {
    if (properties_.empty()) return featureType_ && featureType_->GetAttributeColumnInfo(out, n);
    for (unsigned i = 0; i < properties_.size(); ++i) {
        GMLColumnInfoEx* c = nullptr;
        if (!GetColumnInfo(&c, i) || !c) continue;
        const int type = c->GetType();
        if (type == 13 || type == 0 || type == -1) continue;
        // n counts down over the columns that were not skipped. With the types 13, 3 and 5 and n =
        // 1, the first is skipped, the second lowers n to 0 and the third is returned.
        if (n-- == 0) {
            if (out) *out = c;
            return true;
        }
    }
    return false;
}

bool WFSGetFeatureXmlImpl::GetAttributeColumn(WFSColumnRecord** out, unsigned n) {
    if (properties_.empty()) return featureType_ && featureType_->GetAttributeColumnRecord(out, n);
    for (unsigned i = 0; i < properties_.size(); ++i) {
        WFSColumnRecord* r = nullptr;
        // Skips the same columns as GetAttributeColumnCount, so each n below that count finds a
        // record when properties are listed.
        if (!GetColumn(&r, i) || !r || r->type == 13 || r->type == 0) continue;
        if (n-- == 0) {
            if (out) *out = r;
            return true;
        }
    }
    return false;
}

bool WFSGetFeatureXmlImpl::GetPropertyColumnInfo(GMLColumnInfoEx** out, unsigned index) {
    // Unlike GetColumnInfo, this does not fall back to all columns: with no property listed, every
    // index gives false.
    return index < properties_.size() && FindColumnInfo(out, properties_[index].c_str());
}

bool WFSGetFeatureXmlImpl::GetPropertyName(const char** out, unsigned index) {
    if (index >= properties_.size()) return false;
    // The pointer leads into the property list and is only good until that list changes.
    if (out) *out = properties_[index].c_str();
    return true;
}

bool WFSGetFeatureXmlImpl::GetFilter(WFSFilter** out, unsigned index) {
    if (index >= filters_.size()) return false;
    if (out) *out = filters_[index];
    return true;
}

// Writes the row filter under parent, for the GET query, the POST body and the table description
// file alike. A false return can leave a partly written filter in the document, so the callers
// give up the document in that case.
bool WFSGetFeatureXmlImpl::BuildFilter(OVXmlDocument* document, XmlNodeWrapper* parent) {
    if (!document || !namespaces_) return false;
    // A filter read from a table description file wins over those added by AddFilter; they are
    // never combined.
    if (storedFilter_) return CopyElement(document, parent, storedFilter_, namespaces_, 0);
    // Having no filter counts as success and adds no element, so callers need not ask first.
    if (filters_.empty()) return true;
    if (!namespaces_->Contains(kOgcNamespace)) return false;
    const UtilString ogc = namespaces_->PrefixOf(kOgcNamespace);
    XmlNodeWrapper* filter = WfsAppendElement(document, parent, Prefixed(ogc, "Filter"), kOgcNamespace);
    if (!filter) return false;
    // For GET the filter travels as a document of its own and has to carry the declarations
    // itself. In a POST body the root element already holds them.
    bool ok = featurePost_ != 0 || namespaces_->AddAsAttributes(filter);
    UtilVector<XmlNodeWrapper*> made;
    XmlNodeWrapper* p = filter;
    for (std::size_t i = 0; ok && i < filters_.size(); ++i) {
        // A filter's connector joins it to the one before, so the group is chosen by looking one
        // filter ahead. Groups nest to the right: A, then B with "and", then C with "or" gives
        // And(A, Or(B, C)). If the next connector has neither word, no group is opened and the
        // current parent stays.
        if (i + 1 < filters_.size()) {
            const char* next = nullptr;
            filters_[i + 1]->GetConnector(&next);
            const UtilString connector = next ? next : "";
            const char* group = connector.find("and") != UtilString::npos  ? "And"
                                : connector.find("or") != UtilString::npos ? "Or"
                                                                           : nullptr;
            if (group) {
                XmlNodeWrapper* g = WfsAppendElement(document, p, Prefixed(ogc, group), kOgcNamespace);
                if (!g) {
                    ok = false;
                    break;
                }
                made.push_back(g);
                p = g;
            }
        }
        const char* own = nullptr;
        filters_[i]->GetConnector(&own);
        XmlNodeWrapper* target = p;
        // "not" is taken from the filter's own connector and wraps that filter alone. A, then B
        // with "and not" gives And(A, Not(B)). Since p is left unchanged, later filters are
        // written beside the Not and not inside it.
        if (own && std::strstr(own, "not")) {
            target = WfsAppendElement(document, p, Prefixed(ogc, "Not"), kOgcNamespace);
            if (!target) {
                ok = false;
                break;
            }
            made.push_back(target);
        }
        ok = filters_[i]->WriteXml(document, target, namespaces_, featureType_, qualify_);
    }
    // The wrappers are kept until now because p may still point to one of them while later filters
    // are written.
    for (XmlNodeWrapper* n : made) delete n;
    delete filter;
    return ok;
}

bool WFSGetFeatureXmlImpl::BuildGetFeatureUrl(char* buffer) {
    if (!buffer) return false;
    // The request object serves only to compose the address. It is never executed, so it needs no
    // answer file.
    WFSGetFeatureRequest request(this, client_ ? client_->Session() : nullptr, nullptr);
    UtilString url;
    if (!request.BuildUrl(VersionNumber("1.0.0"), url)) return false;
    std::memcpy(buffer, url.c_str(), url.size() + 1);
    return true;
}

void WFSGetFeatureXmlImpl::PrepareAnswerFileName() {
    if (temporary_ && answerPath_.empty()) {
        if (!OgcTempFileName(&answerPath_)) answerPath_.clear();
    } else if (answerPath_.size() > 259) {
        answerPath_.resize(259);
    }
    char path[kPathSize];
    UtilStrCopyN(path, answerPath_.c_str(), sizeof path);
    // The extension is set on names given by the caller as well, so the file written may differ
    // from the one asked for. answerPath_ holds the name that is really used.
    UtilSetFileExtension(path, ".xml");
    answerPath_ = path;
}

// Returns the size of the answer file in bytes, or 0 when there is no answer. With reuse and an
// answer at hand nothing is sent, and the file argument is ignored.
long long WFSGetFeatureXmlImpl::RetrieveFeatures(bool reuse, const char* file) {
    if (!(reuse && answer_)) {
        // A new request replaces the old answer, so its temporary file is deleted while the path
        // is still known. Files named by the caller are kept.
        if (temporary_ && answer_ && !answerPath_.empty()) {
            UtilDeleteFile(answerPath_.c_str());
            answerPath_.clear();
        }
        // The flag stays false until Execute succeeds, so that a failed request is not taken for
        // an answer by a later call with reuse.
        answer_ = false;
        if (file && *file) {
            answerPath_ = file;
            temporary_ = false;
        } else {
            answerPath_.clear();
            temporary_ = true;
        }
        // Has to follow the branches above: it makes a temporary name only if temporary_ is set
        // and the path is empty.
        PrepareAnswerFileName();
        WFSGetFeatureRequest request(this, client_ ? client_->Session() : nullptr, answerPath_.c_str());
        answer_ = request.Execute();
        if (!answer_ && temporary_ && !answerPath_.empty()) {
            UtilDeleteFile(answerPath_.c_str());
            answerPath_.clear();
        }
    }
    if (!answer_) return 0;
    struct stat st {};
    return ::stat(answerPath_.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

bool WFSGetFeatureXmlImpl::ReadFeatures(void*, OVKSAllType** row, OVKSGMLImportCB* callback, bool reuse,
                                        const char* file) {
    // The returned size is not needed here; answer_ alone tells whether there is a file to read.
    if (!reuse || !answer_) RetrieveFeatures(reuse, file);
    if (!answer_) return false;
    WFSGetFeatureReader* reader = WFSGetFeatureReader::Create();
    // The list holds borrowed pointers in the order of GetColumnInfo, thus only the listed
    // properties if there are any. It has to stay alive until Read returns.
    UtilVector<GMLColumnInfoEx*> columns;
    for (unsigned i = 0; i < GetColumnCount(); ++i) {
        GMLColumnInfoEx* c = nullptr;
        if (GetColumnInfo(&c, i) && c) columns.push_back(c);
    }
    const bool ok = reader && reader->Open(answerPath_.c_str(), system_) &&
                    reader->Read(typeName_.c_str(), &columns, row, callback);
    WFSGetFeatureReader::Destroy(reader);
    if (!ok) OgcReport(kWfsBadGml);
    return ok;
}

// ---- Table description files ----

bool WFSGetFeatureXmlImpl::SaveTableDescription(const char* file) {
    OVXmlDocument* doc = CreateXmlDocument();
    if (!doc) return false;
    bool ok = false;
    XmlNodeWrapper* root = doc->CreateElement("OV_WFS_TableDefinition");
    XmlNodeWrapper* server = nullptr;
    XmlNodeWrapper* filters = nullptr;
    do {
        // The declarations on the root are needed for reading the file back: ReadTableDescription
        // looks for the ogc namespace there and refuses a file without it.
        if (!root || !doc->AppendChild(root) || !namespaces_->AddAsAttributes(root)) break;
        server = WfsAppendElement(doc, root, "ServerInfo", kWfsTableNamespace);
        if (!server) break;
        // Writes one child of ServerInfo with its attributes. After the first failure no further
        // attribute is set, and the false result ends the whole save.
        auto child = [&](const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs) {
            XmlNodeWrapper* e = WfsAppendElement(doc, server, name, kWfsTableNamespace);
            bool done = e != nullptr;
            for (const auto& a : attrs) done = done && e->SetAttr(a.first, a.second);
            delete e;
            return done;
        };
        char coordSys[300] = {};
        // CoordSys takes the text of system_, while srsName keeps the name as it was given. Both
        // are stored because SetCoordSys and SetSrsName change them independently.
        if (system_) system_->WriteSrsText(coordSys, sizeof coordSys, true);
        if (!child("GetCapabilities", {{"URL", capabilitiesUrl_.c_str()}}) ||
            !child("DescribeFeatureType",
                   {{"URL", describeUrl_.c_str()}, {"HttpRequest", describePost_ == 1 ? "Post" : "Get"}}) ||
            !child("GetFeature",
                   {{"URL", featureUrl_.c_str()}, {"HttpRequest", featurePost_ == 1 ? "Post" : "Get"}}) ||
            !child("Feature",
                   {{"Name", typeName_.c_str()}, {"CoordSys", coordSys}, {"srsName", srsName_.c_str()}}))
            break;
        if (!featureType_ || !featureType_->WriteColumnInfo(doc, kWfsTableNamespace, qualify_)) break;
        // The Filters element is written only if columns, rows or the count are restricted; a
        // reader takes its absence as no restriction.
        if (!properties_.empty() || HasFilter() || maxSet_) {
            filters = WfsAppendElement(doc, root, "Filters", kWfsTableNamespace);
            if (!filters) break;
            bool done = true;
            if (!properties_.empty()) {
                XmlNodeWrapper* list = WfsAppendElement(doc, filters, "ColumnFilters", kWfsTableNamespace);
                done = list != nullptr;
                for (const UtilString& p : properties_) {
                    XmlNodeWrapper* c =
                        done ? WfsAppendElement(doc, list, "Column", kWfsTableNamespace) : nullptr;
                    // After one failure c stays null, so done remains false for all the columns
                    // that follow.
                    done = c && c->SetAttr("Name", p.c_str());
                    delete c;
                }
                delete list;
            }
            done = done && BuildFilter(doc, filters);
            if (done && maxSet_) {
                XmlNodeWrapper* m = WfsAppendElement(doc, filters, "MaxFeatures", kWfsTableNamespace);
                done = m && m->SetAttrUInt("count", static_cast<std::uint32_t>(max_));
                delete m;
            }
            if (!done) break;
        }
        // Reached only if every part was written into the document, so a failure before this point
        // leaves an existing file as it was.
        ok = doc->Save(file);
    } while (false);
    delete filters;
    delete server;
    delete root;
    delete doc;
    return ok;
}

WFSGetFeatureXmlImpl::WFSGetFeatureXmlImpl(WFSClientImpl* client, const char* file)
    : client_(client), ownsFeatureType_(true) {
    OVXmlDocument* doc = CreateXmlDocument();
    // The paths used below are XPath, so the selection language is set before anything is
    // selected. This failure throws directly, since nothing but the document exists yet.
    if (!doc || !doc->SetProperty("SelectionLanguage", "XPath")) {
        delete doc;
        OgcReport(kWfsNoTableFile);
        throw kCreateFailed;
    }
    bool ok = false;
    try {
        bool parseError = false;
        namespaces_ = new NamespaceSet;
        // The order matters: the file's own declarations are read first, and the fixed namespaces
        // are then ensured on top of them.
        ok = file && doc->Load(file, &parseError, false, false) && !parseError && ReadTableDescription(doc) &&
             EnsureFixedNamespaces();
    } catch (const WFSError& e) {
        e.Report();
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // The document goes away after reading, so whatever the object keeps has to be copied out of
    // it. That is why a stored filter gets its own document.
    delete doc;
    if (!ok) {
        Free();
        throw kCreateFailed;
    }
}

bool WFSGetFeatureXmlImpl::ReadTableDescription(OVXmlDocument* doc) {
    XmlNodeWrapper* root = nullptr;
    if (!doc->GetDocumentElement(&root) || !root) return false;
    bool ok = false;
    XmlNodeWrapper* server = nullptr;
    XmlNodeWrapper* node = nullptr;
    do {
        UtilString name;
        if (!root->GetName(name) || name != "OV_WFS_TableDefinition") break;
        NamespaceScopeStack scopes(namespaces_);
        scopes.ReadDeclarations(root);
        const NamespaceDecl* ogc = nullptr;
        // The ogc declaration is required even if the file has no filter, because the selection
        // namespaces below are built from it.
        if (!scopes.FindByUri(kOgcNamespace, &ogc)) break;
        // In XPath 1.0 a name without a prefix matches only elements in no namespace, so the table
        // elements need a prefix in the paths even where the file uses a default namespace.
        // "tabdef" exists only for these paths and need not occur in the file.
        const UtilString selection = UtilString("xmlns:tabdef='") + kWfsTableNamespace + "' " +
                                     ogc->AttributeName() + "='" + ogc->Uri() + "'";
        if (!doc->SetProperty("SelectionNamespaces", selection.c_str())) break;
        const UtilString ogcPrefix = ogc->Prefix();
        // Must be set before the first QualifyPath below, which builds on it, and before the
        // column reader, which is handed the same prefix.
        xpathPrefix_ = "tabdef:";
        server = CapsFirst(root, QualifyPath("ServerInfo"));
        if (!server) break;
        UtilString text;
        node = CapsFirst(server, QualifyPath("GetCapabilities"));
        // A break leaves node and server to the cleanup at the end. Between the steps node is
        // deleted and at once assigned again, so it never holds a deleted wrapper when a break
        // comes.
        if (!node || !node->GetAttrString("URL", capabilitiesUrl_)) break;
        delete node;
        node = CapsFirst(server, QualifyPath("DescribeFeatureType"));
        if (!node || !node->GetAttrString("URL", describeUrl_)) break;
        // Only the exact text "Post" selects POST. A missing attribute or any other text means
        // GET.
        describePost_ = node->GetAttrString("HttpRequest", text) && text == "Post" ? 1 : 0;
        delete node;
        node = CapsFirst(server, QualifyPath("GetFeature"));
        if (!node || !node->GetAttrString("URL", featureUrl_)) break;
        featurePost_ = node->GetAttrString("HttpRequest", text) && text == "Post" ? 1 : 0;
        delete node;
        node = CapsFirst(server, QualifyPath("Feature"));
        UtilString coordSys;
        if (!node || !node->GetAttrString("Name", typeName_) || !node->GetAttrString("srsName", srsName_) ||
            !node->GetAttrString("CoordSys", coordSys))
            break;
        // The system comes from CoordSys and not from srsName, matching what SaveTableDescription
        // writes.
        system_ = WfsParseSrsName(coordSys.c_str());
        if (!system_) break;
        delete node;
        // No new node follows, so the pointer is cleared to keep the final cleanup from deleting
        // it a second time.
        node = nullptr;
        // Has to come before the column filters, because AddPropertyName accepts only names found
        // in featureType_. The file's choice about qualified names is read into qualify_ here as
        // well.
        featureType_ = new WFSColumnInfoImpl(client_, doc, &qualify_, xpathPrefix_.c_str());
        XmlNodeWrapper* filters = CapsFirst(root, QualifyPath("Filters"));
        bool filtersRead = true;
        if (filters) {
            CapsEach(filters, QualifyPath("ColumnFilters/Column"), [&](XmlNodeWrapper* c) {
                UtilString column;
                // The result is ignored: a listed name that the described columns do not have is
                // dropped, and the rest of the file is still read.
                if (c->GetAttrString("Name", column)) AddPropertyName(column.c_str());
            });
            XmlNodeWrapper* element = CapsFirst(filters, Prefixed(ogcPrefix, "Filter"));
            if (element) {
                // Kept in a document of its own, written again as it was read.
                storedFilterDocument_ = CreateXmlDocument();
                XmlNodeWrapper* holder =
                    storedFilterDocument_ ? storedFilterDocument_->CreateElement("Filters") : nullptr;
                // The filter is copied below a holder element and then fetched back as its first
                // child, since CopyElement reports success but does not hand out the copy.
                filtersRead = holder && storedFilterDocument_->AppendChild(holder) &&
                              CopyElement(storedFilterDocument_, holder, element, namespaces_, 0) &&
                              holder->GetFirstChild(&storedFilter_) && storedFilter_;
                delete holder;
                delete element;
            }
            XmlNodeWrapper* maximum = CapsFirst(filters, QualifyPath("MaxFeatures"));
            double count = 0;
            // A missing, zero or negative count means no maximum. A count of 250 sets max_ to 250,
            // and a fraction would be cut off.
            if (maximum && CapsAttrNumber(maximum, "count", &count) && count > 0) {
                maxSet_ = true;
                max_ = static_cast<int>(count);
            }
            delete maximum;
            delete filters;
        }
        // A filter that is there but cannot be copied fails the whole reading; otherwise the table
        // would open without its restriction and bring in more rows than intended.
        ok = filtersRead;
    } while (false);
    delete node;
    delete server;
    delete root;
    return ok;
}

// ---- The client's constructions ----

WFSGetFeatureXml* WFSGetFeatureXmlFromFile(WFSClientImpl* client, const char* file) {
    // The constructor reports failure by throwing, and the client's callers expect null instead.
    // Catching everything here keeps any exception from passing through.
    try {
        return new WFSGetFeatureXmlImpl(client, file);
    } catch (...) {
        return nullptr;
    }
}

WFSGetFeatureXml* WFSGetFeatureXmlNew(WFSClientImpl* client, const char* url, const char* typeName,
                                      const char* srsName) {
    // Same conversion for a new table: a missing address, an unknown feature type or an unreadable
    // coordinate system all come back as null.
    try {
        return new WFSGetFeatureXmlImpl(client, url, typeName, srsName);
    } catch (...) {
        return nullptr;
    }
}
