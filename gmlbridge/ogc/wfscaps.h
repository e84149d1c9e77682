/*
 * Keeps what a WFS server announces about itself and hands it out through getters.
 * WFSGetCapabilitiesRequest holds a back pointer to the WFSCapabilitiesImpl it works for, whose
 * setters and Add methods take service texts, addresses, formats and feature types one at a time.
 * Filter support is kept apart, in the object returned by Filters(), as yes/no flags beside two
 * lists of filter objects. Getters return pointers into these objects instead of copies, so a
 * result may be used only while the object behind it lives and is not changed.
 */
#pragma once
// What the WFS side knows of one server: its capabilities (service texts,
// request addresses and methods, result formats, feature types, filter
// operators and namespace declarations) and the GetCapabilities request of
// WFS 1.0.0 that reads them.
#include "gmlbridge/ogc/wfsfilter.h"

class WFSClientImpl;
class WFSCapabilitiesImpl;

class WFSSRSEntry final : public WFSSRSImpl, public UtilHeapObject {
  public:
    // The single error value is 0, so a handler has to catch by type; testing the caught value for
    // truth would miss it.
    enum eCreateError { kNotSrs = 0 };
    // Throws eCreateError for a text with neither an EPSG "#" form nor a ":".
    explicit WFSSRSEntry(const char* srsName);
    const char* GetAuthority() override { return authority_.c_str(); }
    const char* GetCode() override { return code_.c_str(); }
    const char* GetText() override { return text_.c_str(); }
    bool GetCodeNumber(unsigned* out) override;
    // Gives the same string as GetText, just as GetCodeText gives the same one as GetCode; a
    // change to one of a pair has to be made in the other too.
    const char* GetSrsName() override { return text_.c_str(); }
    const char* GetCodeText() override { return code_.c_str(); }

  private:
    UtilString text_, authority_, code_;
};

class WFSFeatureTypeImpl final : public WFSFeatureType, public UtilHeapObject {
  public:
    WFSFeatureTypeImpl(const char* name, const NamespaceDecl* decl);
    ~WFSFeatureTypeImpl() override;
    // Copying is ruled out because a memberwise copy would leave two objects holding the same srs_
    // and box_ pointers.
    WFSFeatureTypeImpl(const WFSFeatureTypeImpl&) = delete;
    WFSFeatureTypeImpl& operator=(const WFSFeatureTypeImpl&) = delete;
    const char* GetTitle() override { return title_.c_str(); }
    const char* GetName() override { return name_.c_str(); }
    // Without a declaration the prefix and the URI are empty strings, not null, so a caller may
    // look at the first character without a test.
    const char* GetNamespacePrefix() override { return decl_ ? decl_->Prefix().c_str() : ""; }
    const char* GetQualifiedName() override { return qualified_.c_str(); }
    const char* GetAbstract() override { return abstract_.c_str(); }
    bool GetSRS(WFSSRSImpl** out) override;
    bool GetLatLongBoundingBox(DRect* out) override;
    // The pointer itself is the flag: a null box_ means that no box has been set, which differs
    // from a box whose numbers are all zero.
    bool HasLatLongBoundingBox() override { return box_ != nullptr; }
    const char* GetNamespaceUri() override { return decl_ ? decl_->Uri().c_str() : ""; }
    // A null text is stored as an empty one, which keeps the getter from having to deal with null.
    void SetTitle(const char* text) override { title_ = text ? text : ""; }
    void SetAbstract(const char* text) override { abstract_ = text ? text : ""; }
    void SetSRS(const char* srsName) override;
    bool SetLatLongBoundingBox(const DRect* box) override;

  private:
    UtilString title_, name_;
    // The namespace getters read through this pointer at every call, so the declaration has to
    // stay alive as long as they are used.
    NamespaceDecl* decl_ = nullptr;
    UtilString qualified_, abstract_;
    WFSSRSEntry* srs_ = nullptr;
    DRect* box_ = nullptr;
};

class WFSFilterCapabilitiesImpl final : public WFSFilterCapabilities, public UtilHeapObject {
  public:
    // The flags in the order of their getters.
    enum Flag : int {
        // The values are used directly as indexes into flags_, so they have to start at 0 and run
        // on without gaps.
        kEquals,
        kDisjoint,
        kTouches,
        kWithin,
        kOverlaps,
        kCrosses,
        kIntersects,
        kContains,
        kDWithin,
        kBeyond,
        kBBOX,
        kSimpleComparisons,
        kLike,
        kNullCheck,
        kBetween,
        kLogical,
        kArithmetic,
        kSimpleArithmetic,
        kSpatialOperators,
        kComparisonOperators,
        // Has to stay last, because it sizes flags_: kEquals is 0 and kComparisonOperators is 19,
        // which makes this 20. A new flag goes in before it and the array grows with it.
        kFlagCount
    };
    WFSFilterCapabilitiesImpl() = default;
    ~WFSFilterCapabilitiesImpl() override;
    WFSFilterCapabilitiesImpl(const WFSFilterCapabilitiesImpl&) = delete;
    WFSFilterCapabilitiesImpl& operator=(const WFSFilterCapabilitiesImpl&) = delete;
    // Answers from the list, not from kSpatialOperators: setting that flag alone leaves the result
    // false.
    bool HasSpatialOperators() override { return !spatial_.empty(); }
    unsigned GetSpatialOperatorCount() override { return static_cast<unsigned>(spatial_.size()); }
    bool GetSpatialOperator(WFSFilter** out, unsigned index) override;
    bool HasEquals() override { return flags_[kEquals]; }
    bool HasDisjoint() override { return flags_[kDisjoint]; }
    bool HasTouches() override { return flags_[kTouches]; }
    bool HasWithin() override { return flags_[kWithin]; }
    bool HasOverlaps() override { return flags_[kOverlaps]; }
    bool HasCrosses() override { return flags_[kCrosses]; }
    bool HasIntersects() override { return flags_[kIntersects]; }
    bool HasContains() override { return flags_[kContains]; }
    bool HasDWithin() override { return flags_[kDWithin]; }
    bool HasBeyond() override { return flags_[kBeyond]; }
    bool HasBBOX() override { return flags_[kBBOX]; }
    // Goes by the scalar list alone. A flag such as kSimpleComparisons can be set while the list
    // is empty, so the two answers may differ.
    bool HasScalarOperators() override { return !scalar_.empty(); }
    bool HasSimpleComparisons() override { return flags_[kSimpleComparisons]; }
    unsigned GetScalarOperatorCount() override { return static_cast<unsigned>(scalar_.size()); }
    bool GetScalarOperator(WFSFilter** out, unsigned index) override;
    bool HasLike() override { return flags_[kLike]; }
    bool HasNullCheck() override { return flags_[kNullCheck]; }
    bool HasBetween() override { return flags_[kBetween]; }
    bool HasLogicalOperators() override { return flags_[kLogical]; }
    bool HasArithmeticOperators() override { return flags_[kArithmetic]; }
    bool HasSimpleArithmetic() override { return flags_[kSimpleArithmetic]; }

    // Flags can be switched on but not off again, so repeated calls and their order make no
    // difference.
    void SetFlag(Flag flag) { flags_[flag] = true; }
    // Stores the pointer as given, in calling order; the object has to stay valid while it is
    // listed.
    void AddSpatialOperator(WFSFilterImpl* filter) { spatial_.push_back(filter); }
    void AddScalarOperator(WFSFilterImpl* filter) { scalar_.push_back(filter); }

  private:
    bool flags_[kFlagCount] = {};
    UtilVector<WFSFilterImpl*> spatial_;
    UtilVector<WFSFilterImpl*> scalar_;
};

class WFSGetCapabilitiesRequest final : public WFSRequest {
  public:
    // The session and the file name go on to the base class. The owner is kept as a plain pointer
    // and has to outlive the request.
    WFSGetCapabilitiesRequest(WFSCapabilitiesImpl* owner, HttpSession* session, const char* answerFile)
        : WFSRequest(session, answerFile), owner_(owner) {}
    int RequestKind() override { return 0; }
    bool Execute() override;
    bool BuildUrl(const VersionNumber& version, UtilString& url) override;
    bool ReadAnswer() override;

  private:
    bool Read(OVXmlDocument* document, XmlNodeWrapper* root);
    bool SetSelection(OVXmlDocument* document, const NamespaceScopeStack& scopes);
    void ReadRequestUrl(XmlNodeWrapper* root, const char* request, bool describe);
    void ReadFilterCapabilities(XmlNodeWrapper* root);
    // Uses the value prefix_ has at the time of the call, so the prefix has to be settled before
    // the first path is built.
    UtilString Q(const char* path) const { return OgcQualifyPath(path, prefix_.c_str()); }
    WFSCapabilitiesImpl* owner_;
    UtilString prefix_;
};

class WFSCapabilitiesImpl final : public WFSCapabilities, public UtilHeapObject {
  public:
    enum eCreateError { kCreateFailed = 0, kExecuteFailed = 1 };
    // Fetches and reads the server's capabilities; throws eCreateError when that fails.
    WFSCapabilitiesImpl(WFSClientImpl* client, const char* url, const char* answerFile);
    ~WFSCapabilitiesImpl() override;
    WFSCapabilitiesImpl(const WFSCapabilitiesImpl&) = delete;
    WFSCapabilitiesImpl& operator=(const WFSCapabilitiesImpl&) = delete;

    const char* GetUrl() override { return url_.c_str(); }
    const char* GetDescribeFeatureTypeUrl() override { return describeUrl_.c_str(); }
    const char* GetGetFeatureUrl() override { return featureUrl_.c_str(); }
    // The value 1 stands for POST; the GetFeature request compares with exactly 1 and treats other
    // values as GET.
    int DescribeFeatureTypeUsesPost() override { return describePost_; }
    int GetFeatureUsesPost() override { return featurePost_; }
    const VersionNumber& GetVersion() override { return version_; }
    const char* GetServiceName() override { return serviceName_.c_str(); }
    const char* GetServiceTitle() override { return serviceTitle_.c_str(); }
    const char* GetServiceAbstract() override { return serviceAbstract_.c_str(); }
    unsigned GetFeatureTypeCount() override { return static_cast<unsigned>(types_.size()); }
    bool GetFeatureType(WFSFeatureType** out, unsigned index) override;
    bool FindFeatureType(WFSFeatureType** out, const char* name) override;
    unsigned GetResultFormatCount() override { return static_cast<unsigned>(formats_.size()); }
    bool GetResultFormat(const char** out, unsigned index) override;
    bool SupportsGml2() override { return gml2_; }
    WFSFilterCapabilities* GetFilterCapabilities() override { return filters_; }

    // Address and method are set together because they belong to one endpoint. A null address
    // becomes empty, which WFSGetFeatureXmlImpl takes as not announced: it then keeps the
    // capabilities address and ignores the method as well.
    void SetDescribeFeatureTypeUrl(const char* url, int post) {
        describeUrl_ = url ? url : "";
        describePost_ = post;
    }
    void SetGetFeatureUrl(const char* url, int post) {
        featureUrl_ = url ? url : "";
        featurePost_ = post;
    }
    void SetVersion(const char* text) { version_.Parse(text); }
    void SetServiceName(const char* text) { serviceName_ = text ? text : ""; }
    void SetServiceTitle(const char* text) { serviceTitle_ = text ? text : ""; }
    void SetServiceAbstract(const char* text) { serviceAbstract_ = text ? text : ""; }
    void AddResultFormat(const char* text);
    void SetGml2() { gml2_ = true; }
    void AddFeatureType(WFSFeatureTypeImpl* type) { types_.push_back(type); }
    void SetOvxWfsServer() { ovx_ = true; }
    // WFSGetFeatureXmlImpl copies this answer into its qualify_ member, which it passes on when
    // filters and column descriptions are written.
    bool IsOvxWfsServer() const { return ovx_; }
    HttpSession* GetSession() const;
    // Hands out the live set, not a copy. A user that wants to add declarations of its own should
    // copy it first, as the GetFeature document does.
    NamespaceSet* Namespaces() { return namespaces_; }
    WFSFilterCapabilitiesImpl* Filters() { return filters_; }
    WFSClientImpl* Client() const { return client_; }

  private:
    void Free();
    WFSClientImpl* client_;
    UtilString url_, describeUrl_, featureUrl_;
    int describePost_ = 0, featurePost_ = 0;
    WFSGetCapabilitiesRequest* request_ = nullptr;
    VersionNumber version_;
    UtilString serviceName_, serviceTitle_, serviceAbstract_;
    UtilStringList formats_;
    bool gml2_ = false;
    UtilVector<WFSFeatureTypeImpl*> types_;
    WFSFilterCapabilitiesImpl* filters_ = nullptr;
    NamespaceSet* namespaces_ = nullptr;
    bool ovx_ = false;
};
