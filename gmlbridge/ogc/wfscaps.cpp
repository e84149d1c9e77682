// The WFS capabilities document, its feature types and filter operators, and
// the GetCapabilities request that reads them.
#include "gmlbridge/ogc/wfscaps.h"

#include <cstring>
#include <new>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/ogc/clients.h"
#include "gmlbridge/ogc/wfsdocs.h"

namespace {

// A read that cannot go on: the message is reported by the reading.
struct CapsStop {
    // Only kWfsUnsupportedVersion is reported together with its insert. ReadAnswer reports
    // kWfsNoCapabilities after every failure, so a stop with that code merely ends the reading.
    int code;
    UtilString insert;
};

}  // namespace

// ---- SRS ----

WFSSRSEntry::WFSSRSEntry(const char* srsName) : text_(srsName ? srsName : "") {
    // The '#' form is tried first because such a name is often a URL, whose own colon would
    // mislead the split below. "epsg.xml#4326" gives authority "EPSG" and code "4326".
    const std::size_t hash = text_.find('#');
    if (hash != UtilString::npos &&
        (text_.find("EPSG") != UtilString::npos || text_.find("epsg") != UtilString::npos)) {
        authority_ = "EPSG";
        code_ = text_.substr(hash + 1);
        return;
    }
    // Splits at the first colon: "EPSG:4326" gives "EPSG" and "4326", and further colons stay in
    // the code. A bare "4326" has no authority and throws.
    const std::size_t colon = text_.find(':');
    if (colon == UtilString::npos) throw kNotSrs;
    authority_ = text_.substr(0, colon);
    code_ = text_.substr(colon + 1);
}

// A code that does not parse as a decimal number returns false and sets the output to 0 instead of
// leaving it as it was.
bool WFSSRSEntry::GetCodeNumber(unsigned* out) {
    std::uint32_t value = 0;
    const bool ok = UtilParseUnsigned10(code_.c_str(), &value, nullptr);
    if (out) *out = ok ? value : 0;
    return ok;
}

// ---- Feature types ----

WFSFeatureTypeImpl::WFSFeatureTypeImpl(const char* name, const NamespaceDecl* decl)
    : name_(name ? name : "") {
    // The type keeps its own copy, because it outlives the namespace scope in which the
    // declaration was found. Without a declaration the qualified name is the plain name.
    if (decl) decl_ = new NamespaceDecl(*decl);
    qualified_ = decl_ ? decl_->QualifyName(name_.c_str()) : name_;
}

WFSFeatureTypeImpl::~WFSFeatureTypeImpl() {
    delete decl_;
    delete srs_;
    delete box_;
}

// Returns true even when the type has no SRS, so callers must test the pointer. The object still
// belongs to the feature type.
bool WFSFeatureTypeImpl::GetSRS(WFSSRSImpl** out) {
    if (out) *out = srs_;
    return true;
}

bool WFSFeatureTypeImpl::GetLatLongBoundingBox(DRect* out) {
    if (!box_) {
        if (out) *out = DRect{0, 0, 0, 0};
        return false;
    }
    if (out) *out = *box_;
    return true;
}

void WFSFeatureTypeImpl::SetSRS(const char* srsName) {
    if (!srsName || !*srsName) return;
    try {
        // The new entry is built before the old one is deleted, so a text that is not an SRS
        // throws here and leaves the previous value in place.
        auto* made = new WFSSRSEntry(srsName);
        delete srs_;
        srs_ = made;
    } catch (WFSSRSEntry::eCreateError) {
    }
}

bool WFSFeatureTypeImpl::SetLatLongBoundingBox(const DRect* box) {
    if (!box) return false;
    // Copies first and swaps afterwards, so running out of memory returns false and keeps the old
    // box.
    DRect* made = new (std::nothrow) DRect(*box);
    if (!made) return false;
    delete box_;
    box_ = made;
    return true;
}

// ---- Filter capabilities ----

WFSFilterCapabilitiesImpl::~WFSFilterCapabilitiesImpl() {
    for (WFSFilterImpl* f : spatial_) delete f;
    for (WFSFilterImpl* f : scalar_) delete f;
}

// A bad index returns false without touching the output. The operator handed out remains owned by
// this object, whose destructor deletes it.
bool WFSFilterCapabilitiesImpl::GetSpatialOperator(WFSFilter** out, unsigned index) {
    if (index >= spatial_.size()) return false;
    if (out) *out = spatial_[index];
    return true;
}

bool WFSFilterCapabilitiesImpl::GetScalarOperator(WFSFilter** out, unsigned index) {
    if (index >= scalar_.size()) return false;
    if (out) *out = scalar_[index];
    return true;
}

// ---- The capabilities ----

WFSCapabilitiesImpl::WFSCapabilitiesImpl(WFSClientImpl* client, const char* url, const char* answerFile)
    : client_(client), url_(url ? url : ""), describeUrl_(url_), featureUrl_(url_) {
    // Both objects must exist before the request runs, since the reading fills them through its
    // owner.
    try {
        namespaces_ = new NamespaceSet;
        filters_ = new WFSFilterCapabilitiesImpl;
    } catch (const std::bad_alloc&) {
        Free();
        throw kCreateFailed;
    }
    request_ = new WFSGetCapabilitiesRequest(this, GetSession(), answerFile);
    // The answer is read into this half-built object. After a failure Free drops whatever was read
    // so far, because the destructor will not run for a constructor that throws.
    if (!request_->Execute()) {
        Free();
        throw kExecuteFailed;
    }
    // These come after the reading, which works on the same namespace set, so that the set ends up
    // with the two prefixes whatever the server declared.
    if (!namespaces_->Ensure("xmlns:wfs", kWfsNamespace) ||
        !namespaces_->Ensure("xmlns:xsi", kXsiNamespace)) {
        Free();
        throw kCreateFailed;
    }
    // The location is looked for by its value under every declaration, and is added only when none
    // of them carries it.
    bool located = false;
    for (const auto& d : namespaces_->Declarations())
        located = located || d.second->Uri() == kWfsSchemaLocation;
    if (!located && !namespaces_->Ensure("xsi:schemaLocation", kWfsSchemaLocation)) {
        Free();
        throw kCreateFailed;
    }
}

WFSCapabilitiesImpl::~WFSCapabilitiesImpl() {
    Free();
}

// Resets each pointer and empties the type list, so a second call does no harm.
void WFSCapabilitiesImpl::Free() {
    delete filters_;
    filters_ = nullptr;
    delete request_;
    request_ = nullptr;
    delete namespaces_;
    namespaces_ = nullptr;
    for (WFSFeatureTypeImpl* t : types_) delete t;
    types_.clear();
}

HttpSession* WFSCapabilitiesImpl::GetSession() const {
    return client_ ? client_->Session() : nullptr;
}

bool WFSCapabilitiesImpl::GetFeatureType(WFSFeatureType** out, unsigned index) {
    if (index >= types_.size()) return false;
    if (out) *out = types_[index];
    return true;
}

// The comparison is case-sensitive and the loop does not stop at a match, so among types of the
// same name the last one wins. A null name finds nothing.
bool WFSCapabilitiesImpl::FindFeatureType(WFSFeatureType** out, const char* name) {
    WFSFeatureTypeImpl* found = nullptr;
    for (WFSFeatureTypeImpl* t : types_)
        if (name && std::strcmp(t->GetName(), name) == 0) found = t;
    if (!found) return false;
    if (out) *out = found;
    return true;
}

// Unlike the getters by index above, this one sets the output to an empty string when the index is
// out of range.
bool WFSCapabilitiesImpl::GetResultFormat(const char** out, unsigned index) {
    const bool ok = index < formats_.size();
    if (out) *out = ok ? formats_[index].c_str() : "";
    return ok;
}

void WFSCapabilitiesImpl::AddResultFormat(const char* text) {
    formats_.push_back(text ? text : "");
    // Either spelling turns the flag on, and no other format turns it off again, so the order of
    // the formats does not matter.
    if (text && (std::strcmp(text, "GML2") == 0 || std::strcmp(text, "GML.2") == 0)) gml2_ = true;
}

// ---- The GetCapabilities request ----

bool WFSGetCapabilitiesRequest::BuildUrl(const VersionNumber& version, UtilString& url) {
    // The joined address must come back ready for another key, since "VERSION=" is appended to it
    // directly.
    if (!OgcJoinKeys(owner_->GetUrl(), &url)) return false;
    url += "VERSION=";
    url += version.GetText();
    url += "&SERVICE=WFS&REQUEST=GetCapabilities";
    return true;
}

bool WFSGetCapabilitiesRequest::Execute() {
    return ExecuteExchange(false, nullptr);
}

// The document resolves path prefixes through this one property, so it must be set again after
// each change of scope. Otherwise paths would use the prefixes of another element. The same call
// refreshes prefix_.
bool WFSGetCapabilitiesRequest::SetSelection(OVXmlDocument* document, const NamespaceScopeStack& scopes) {
    const UtilString text = scopes.SelectionNamespaces(&prefix_);
    return document->SetProperty("SelectionNamespaces", text.c_str());
}

bool WFSGetCapabilitiesRequest::ReadAnswer() {
    prefix_.clear();
    OVXmlDocument* doc = nullptr;
    XmlNodeWrapper* root = nullptr;
    bool ok = false;
    // Both pointers are declared outside the try, so that the deletes after it also run when the
    // reading stops with an exception.
    try {
        if (!CopyAnswerToFile()) throw CapsStop{kWfsNoCapabilities, ""};
        doc = CreateXmlDocument();
        if (!doc || !doc->SetProperty("SelectionLanguage", "XPath")) throw CapsStop{kWfsNoCapabilities, ""};
        bool parseError = false;
        if (!doc->Load(AnswerPath(), &parseError, false, false) || parseError) {
            ReportUnexpectedAnswer();
            throw CapsStop{kWfsNoCapabilities, ""};
        }
        // A service exception is itself well-formed XML, so it passes the load and has to be ruled
        // out before Read takes the document for capabilities.
        if (CheckServiceException(doc)) throw CapsStop{kWfsNoCapabilities, ""};
        if (!doc->GetDocumentElement(&root) || !root) throw CapsStop{kWfsNoCapabilities, ""};
        ok = Read(doc, root);
    } catch (const CapsStop& stop) {
        // An unsupported version leaves two messages: this one, which names the version, and then
        // the general one below.
        if (stop.code == kWfsUnsupportedVersion) OgcReport(stop.code, stop.insert.c_str());
        ok = false;
    } catch (const WFSError& e) {
        e.Report();
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    delete root;
    delete doc;
    if (!ok) OgcReport(kWfsNoCapabilities);
    return ok;
}

// Fills the owner as it goes and does not undo anything on failure; the owner's constructor
// discards the partial result. The version and the namespaces come first because the later paths
// need the prefixes.
bool WFSGetCapabilitiesRequest::Read(OVXmlDocument* doc, XmlNodeWrapper* root) {
    UtilString text;
    if (!root->GetAttrString("version", text)) return false;
    owner_->SetVersion(text.c_str());
    static const VersionNumber kLowest("1.0.0");
    // Version 1.0.0 itself passes and anything lower stops the reading, with the server's version
    // text carried into the message.
    if (owner_->GetVersion().IsLess(kLowest)) throw CapsStop{kWfsUnsupportedVersion, text};

    NamespaceScopeStack scopes(owner_->Namespaces());
    scopes.ReadDeclarations(root);
    if (!SetSelection(doc, scopes)) return false;
    if (root->GetAttrString("xsi:schemaLocation", text) && text.find("service=OVX-WFS") != UtilString::npos)
        owner_->SetOvxWfsServer();

    // Only the presence of these elements is tested, and one missing element fails the whole read.
    // Their contents may still be incomplete.
    for (const char* required : {"Service", "Capability", "Capability/Request/GetCapabilities",
                                 "Capability/Request/DescribeFeatureType", "Capability/Request/GetFeature"}) {
        XmlNodeWrapper* node = CapsFirst(root, Q(required));
        const bool found = node != nullptr;
        delete node;
        if (!found) return false;
    }
    // The three service texts are optional; an empty one counts as absent and leaves the owner's
    // value alone.
    if (CapsText(root, Q("Service/Name"), &text) && !text.empty()) owner_->SetServiceName(text.c_str());
    if (CapsText(root, Q("Service/Title"), &text) && !text.empty()) owner_->SetServiceTitle(text.c_str());
    if (CapsText(root, Q("Service/Abstract"), &text) && !text.empty())
        owner_->SetServiceAbstract(text.c_str());

    XmlNodeWrapper* formats = CapsFirst(root, Q("Capability/Request/GetFeature/ResultFormat"));
    const bool hasFormats = formats != nullptr;
    delete formats;
    // Formats are given as the names of child elements, so a GML2 child adds the format "GML2".
    if (hasFormats)
        CapsChildNames(root, Q("Capability/Request/GetFeature/ResultFormat"),
                       [&](const char* name) { owner_->AddResultFormat(name); });
    // A server that lists no format is taken to support GML2. One that lists only other formats
    // does not get the flag here.
    if (!hasFormats || owner_->GetResultFormatCount() == 0) owner_->SetGml2();

    ReadRequestUrl(root, "DescribeFeatureType", true);
    ReadRequestUrl(root, "GetFeature", false);

    // A missing list is not an error: the read goes on and the capabilities have no feature types.
    XmlNodeWrapper* list = CapsFirst(root, Q("FeatureTypeList"));
    if (list) {
        bool read = true;
        // The list and each type may declare namespaces of their own, so each gets a scope on top
        // of the root's.
        scopes.PushScope();
        scopes.ReadDeclarations(list);
        if (!SetSelection(doc, scopes)) read = false;
        // The paths below are relative to the list and each type.
        UtilStringList failures;
        if (read)
            CapsEach(list, Q("FeatureType"), [&](XmlNodeWrapper* type) {
                // The callback has no return value to stop the loop with, so after a failure the
                // remaining types are passed over here.
                if (!read) return;
                scopes.PushScope();
                scopes.ReadDeclarations(type);
                if (!SetSelection(doc, scopes)) {
                    read = false;
                    return;
                }
                UtilString name;
                // A type without a name is skipped and the read goes on, whereas a named type
                // without an SRS element fails it.
                if (CapsText(type, Q("Name"), &name) && !name.empty()) {
                    // "app:roads" gives prefix "app" and local name "roads". A plain "roads" is
                    // looked up with the empty prefix. If nothing is found, decl stays null and
                    // the type goes unqualified.
                    const std::size_t colon = name.find(':');
                    const UtilString prefix =
                        colon == UtilString::npos ? UtilString() : name.substr(0, colon);
                    const UtilString local = colon == UtilString::npos ? name : name.substr(colon + 1);
                    const NamespaceDecl* decl = nullptr;
                    scopes.FindByPrefix(prefix.c_str(), &decl);
                    auto* made = new WFSFeatureTypeImpl(local.c_str(), decl);
                    // The owner takes the type before its details are read, so a failure further
                    // down does not leak it.
                    owner_->AddFeatureType(made);
                    UtilString value;
                    if (!CapsText(type, Q("SRS"), &value)) {
                        read = false;
                    } else {
                        // Only the element is required: a text that is not an SRS is ignored by
                        // SetSRS and leaves the type without one.
                        made->SetSRS(value.c_str());
                        if (CapsText(type, Q("Title"), &value)) made->SetTitle(value.c_str());
                        if (CapsText(type, Q("Abstract"), &value)) made->SetAbstract(value.c_str());
                        XmlNodeWrapper* box = CapsFirst(type, Q("LatLongBoundingBox"));
                        // Both spellings of the element name are accepted, with "LatLong" tried
                        // first.
                        if (!box) box = CapsFirst(type, Q("LatLonBoundingBox"));
                        if (box) {
                            // The whole world is the starting value, and it stands for each side
                            // the attributes do not supply: with only minx="5" the box is 5, -90,
                            // 180, 90.
                            DRect r{-180.0, -90.0, 180.0, 90.0};
                            CapsAttrNumber(box, "minx", &r.x1);
                            CapsAttrNumber(box, "miny", &r.y1);
                            CapsAttrNumber(box, "maxx", &r.x2);
                            CapsAttrNumber(box, "maxy", &r.y2);
                            if (!made->SetLatLongBoundingBox(&r)) read = false;
                            delete box;
                        }
                    }
                }
                // Back to the list's own prefixes before the next type is read.
                scopes.PopScope();
                if (!SetSelection(doc, scopes)) read = false;
            });
        scopes.PopScope();
        // The filter capabilities are selected from the root, so the root's prefixes must be in
        // force again.
        if (read && !SetSelection(doc, scopes)) read = false;
        delete list;
        if (!read) return false;
    }
    // Returns nothing, so missing filter capabilities cannot fail the read; the flags and operator
    // lists just stay empty.
    ReadFilterCapabilities(root);
    return true;
}

// Takes the Post address if there is a Post element, otherwise the Get address, and otherwise the
// service's own address with Get.
void WFSGetCapabilitiesRequest::ReadRequestUrl(XmlNodeWrapper* root, const char* request, bool describe) {
    const UtilString base = owner_->GetUrl();
    const UtilString head = UtilString("Capability/Request/") + request + "/DCPType/HTTP/";
    auto set = [&](const UtilString& url, int post) {
        if (describe)
            owner_->SetDescribeFeatureTypeUrl(url.c_str(), post);
        else
            owner_->SetGetFeatureUrl(url.c_str(), post);
    };
    UtilString url;
    XmlNodeWrapper* node = CapsFirst(root, Q((head + "Post").c_str()));
    if (node) {
        // A Post element without an address still ends the search, and the owner keeps the service
        // address it was built with.
        if (node->GetAttrString("onlineResource", url)) set(url, 1);
        delete node;
        return;
    }
    node = CapsFirst(root, Q((head + "Get").c_str()));
    if (node) {
        if (node->GetAttrString("onlineResource", url)) {
            // A Get address without a query inherits the one from the service address, '?'
            // included: with "/wfs?map=a" as the service address, "/ows" becomes "/ows?map=a". An
            // address with its own query is left alone.
            const std::size_t query = base.find('?');
            if (query != UtilString::npos && url.find('?') == UtilString::npos) url += base.substr(query);
            set(url, 0);
        }
        delete node;
        return;
    }
    set(base, 0);
}

void WFSGetCapabilitiesRequest::ReadFilterCapabilities(XmlNodeWrapper* root) {
    using Caps = WFSFilterCapabilitiesImpl;
    // The "ogc" prefix is written out here instead of going through Q, so it must be among the
    // selection namespaces for any of these paths to match.
    XmlNodeWrapper* top = CapsFirst(root, "ogc:Filter_Capabilities");
    if (!top) return;
    delete top;
    Caps* caps = owner_->Filters();
    auto exists = [&](const char* path) {
        XmlNodeWrapper* n = CapsFirst(root, UtilString("ogc:Filter_Capabilities/") + path);
        const bool found = n != nullptr;
        delete n;
        return found;
    };
    // Operands are added in the order given. The new filter belongs to the capabilities once it is
    // added, and their destructor deletes it.
    auto make = [](const char* name, int kind, std::initializer_list<int> operands) {
        auto* f = new WFSFilterImpl(name, kind);
        for (int k : operands) f->AddOperand(k);
        return f;
    };
    if (exists("ogc:Spatial_Capabilities/ogc:Spatial_Operators")) {
        caps->SetFlag(Caps::kSpatialOperators);
        static const struct {
            const char* name;
            Caps::Flag flag;
            bool distance;
        } kSpatial[] = {{"BBOX", Caps::kBBOX, false},         {"Equals", Caps::kEquals, false},
                        {"Disjoint", Caps::kDisjoint, false}, {"Touches", Caps::kTouches, false},
                        {"Within", Caps::kWithin, false},     {"Overlaps", Caps::kOverlaps, false},
                        {"Crosses", Caps::kCrosses, false},   {"Intersects", Caps::kIntersects, false},
                        {"Contains", Caps::kContains, false}, {"DWithin", Caps::kDWithin, true},
                        {"Beyond", Caps::kBeyond, true}};
        // Operators are added in table order, not in the order of the document, so an index into
        // the list does not reflect the server's own order.
        for (const auto& s : kSpatial) {
            const UtilString name = UtilString("ogc:") + s.name;
            if (!exists((UtilString("ogc:Spatial_Capabilities/ogc:Spatial_Operators/") + name).c_str()))
                continue;
            caps->SetFlag(s.flag);
            // DWithin and Beyond get a number and an integer as operands; the others get a single
            // geometry.
            caps->AddSpatialOperator(
                s.distance ? make(name.c_str(), kWfsFilterSpatial, {kWfsOperandNumber, kWfsOperandInteger})
                           : make(name.c_str(), kWfsFilterSpatial, {kWfsOperandGeometry}));
        }
    }
    // Logical and arithmetic support is recorded by flags alone, with no entries in the scalar
    // operator list.
    if (exists("ogc:Scalar_Capabilities/ogc:Logical_Operators")) caps->SetFlag(Caps::kLogical);
    if (exists("ogc:Scalar_Capabilities/ogc:Arithmetic_Operators")) {
        caps->SetFlag(Caps::kArithmetic);
        if (exists("ogc:Scalar_Capabilities/ogc:Arithmetic_Operators/ogc:Simple_Arithmetic"))
            caps->SetFlag(Caps::kSimpleArithmetic);
    }
    const char* comparisons = "ogc:Scalar_Capabilities/ogc:Comparison_Operators";
    // This return skips the rest of the method, so reading that does not concern comparisons has
    // to come before it.
    if (!exists(comparisons)) return;
    caps->SetFlag(Caps::kComparisonOperators);
    const UtilString under = UtilString(comparisons) + "/";
    if (exists((under + "ogc:Simple_Comparisons").c_str())) {
        caps->SetFlag(Caps::kSimpleComparisons);
        // The single Simple_Comparisons element stands for six operators, which take indexes 0 to
        // 5 of the scalar list when it is present.
        for (const char* op : {"=", "<>", ">", "<", ">=", "<="})
            caps->AddScalarOperator(make(op, kWfsFilterComparison, {kWfsOperandUntyped}));
    }
    if (exists((under + "ogc:Like").c_str())) {
        caps->SetFlag(Caps::kLike);
        caps->AddScalarOperator(make("ogc:Like", kWfsFilterLike, {kWfsOperandText}));
    }
    if (exists((under + "ogc:Between").c_str())) {
        caps->SetFlag(Caps::kBetween);
        // Between gets two untyped operands for its two bounds.
        caps->AddScalarOperator(
            make("ogc:Between", kWfsFilterComparison, {kWfsOperandUntyped, kWfsOperandUntyped}));
    }
    if (exists((under + "ogc:NullCheck").c_str())) {
        caps->SetFlag(Caps::kNullCheck);
        // NullCheck compares with nothing, so its operand list is empty.
        caps->AddScalarOperator(make("ogc:NullCheck", kWfsFilterComparison, {}));
    }
}

// Turns the constructor's exceptions into null. The caller cannot tell the causes apart from the
// result; a failed reading has already been reported by ReadAnswer.
WFSCapabilities* WFSCapabilitiesNew(WFSClientImpl* client, const char* url, const char* answerFile) {
    try {
        return new WFSCapabilitiesImpl(client, url, answerFile);
    } catch (WFSCapabilitiesImpl::eCreateError) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
