/*
 * Keeps the state of one feature query and connects it to the HTTP request that carries it. The
 * factories take the WFSClientImpl and return interface pointers, so their callers need not know
 * the implementing classes. A WFSGetFeatureXmlImpl gathers property names, filters, a feature
 * limit and an SRS name through its setters, and its accessors hand that state out. A
 * WFSGetFeatureRequest is constructed with a pointer to such an object and keeps it, so the query
 * and the request are tied together for as long as the request is in use.
 */
#pragma once
// The documents of the WFS side that its client makes and caches: the
// capabilities of a server, the description of a feature type's columns and
// the GetFeature document (of a server URL and type, or read from a table
// description file), with the GetFeature request. Each construction fetches
// or reads what it needs; null means its creation failed, with the reason in
// the error list.
#include "gmlbridge/ogc/gmlwfscolumns.h"
#include "gmlbridge/ogc/wfsgetfeature.h"

class WFSClientImpl;
class WFSGetFeatureXmlImpl;

WFSCapabilities* WFSCapabilitiesNew(WFSClientImpl* client, const char* url, const char* answerFile);
WFSColumnInfo* WFSColumnInfoNew(WFSClientImpl* client, const char* url, const char* typeName,
                                const char* answerFile);
// In wfsdocs_min.cpp both GetFeature factories ignore their arguments, log error 710 or 711 and
// return null, so a caller has to test the result before using it.
WFSGetFeatureXml* WFSGetFeatureXmlFromFile(WFSClientImpl* client, const char* file);
WFSGetFeatureXml* WFSGetFeatureXmlNew(WFSClientImpl* client, const char* url, const char* typeName,
                                      const char* srsName);

class WFSGetFeatureRequest final : public WFSRequest {
  public:
    WFSGetFeatureRequest(WFSGetFeatureXmlImpl* owner, HttpSession* session, const char* answerFile);
    int RequestKind() override { return 2; }
    bool Execute() override;
    bool BuildUrl(const VersionNumber& version, UtilString& url) override;
    bool ReadAnswer() override;

  protected:
    bool BuildPostBody(const char* bodyFile, const VersionNumber& version) override;

  private:
    // Borrowed: the class declares no destructor that would delete it, so the owner has to outlive
    // the request.
    WFSGetFeatureXmlImpl* owner_;
};

class WFSGetFeatureXmlImpl final : public WFSGetFeatureXml, public UtilHeapObject {
  public:
    enum eCreateError { kCreateFailed = 0 };
    WFSGetFeatureXmlImpl(WFSClientImpl* client, const char* url, const char* typeName, const char* srsName);
    WFSGetFeatureXmlImpl(WFSClientImpl* client, const char* file);
    // A memberwise copy would share the raw pointers below between two objects, so copying needs
    // this written constructor. It is explicit, which rules out copies made by passing the object
    // by value.
    explicit WFSGetFeatureXmlImpl(const WFSGetFeatureXmlImpl& source);
    WFSGetFeatureXmlImpl& operator=(const WFSGetFeatureXmlImpl&) = delete;
    ~WFSGetFeatureXmlImpl() override;

    WFSGetFeatureXml* Clone() override;
    // Like the other string getters here, this returns a pointer into the member; it stops being
    // valid when that string changes or the object is destroyed.
    const char* GetCapabilitiesUrl() override { return capabilitiesUrl_.c_str(); }
    const char* GetFeatureUrl() override { return featureUrl_.c_str(); }
    const char* GetTypeName() override { return typeName_.c_str(); }
    bool GetCoordSysText(char* buffer, unsigned size) override;
    const char* GetSrsName() override { return srsName_.c_str(); }
    bool SetCoordSys(const char* srsName) override;
    const char* SetSrsName(const char* text) override;
    bool AddPropertyName(const char* name) override;
    void ClearPropertyNames() override { properties_.clear(); }
    bool AddFilter(WFSFilter* filter) override;
    // Not a plain clear like the one for property names: the vector holds raw pointers, and
    // emptying it would free none of the filters.
    void ClearFilters() override;
    // The switch and the count are independent. SetMaxFeatures(50) alone leaves HasMaximum()
    // false, and switching the limit off keeps the 50 for a later EnableMaxFeatures(true).
    void EnableMaxFeatures(bool on) override { maxSet_ = on; }
    void SetMaxFeatures(int count) override { max_ = count; }
    bool GetMaxFeatures(int* count) override;
    unsigned GetColumnCount() override;
    bool FindColumnInfo(GMLColumnInfoEx** out, const char* name) override;
    bool FindColumn(WFSColumnRecord** out, const char* name) override;
    bool GetColumnInfo(GMLColumnInfoEx** out, unsigned index) override;
    bool GetColumn(WFSColumnRecord** out, unsigned index) override;
    unsigned GetAttributeColumnCount() override;
    bool GetAttributeColumnInfo(GMLColumnInfoEx** out, unsigned n) override;
    bool GetAttributeColumn(WFSColumnRecord** out, unsigned n) override;
    unsigned GetPropertyNameCount() override { return static_cast<unsigned>(properties_.size()); }
    bool GetPropertyColumnInfo(GMLColumnInfoEx** out, unsigned index) override;
    bool GetPropertyName(const char** out, unsigned index) override;
    unsigned GetFilterCount() override { return static_cast<unsigned>(filters_.size()); }
    bool GetFilter(WFSFilter** out, unsigned index) override;
    bool SaveTableDescription(const char* file) override;
    bool BuildGetFeatureUrl(char* buffer) override;
    long long RetrieveFeatures(bool reuse, const char* file) override;
    bool ReadFeatures(void* ignored, OVKSAllType** row, OVKSGMLImportCB* callback, bool reuse,
                      const char* file) override;
    const char* GetDescribeFeatureTypeUrl() override { return describeUrl_.c_str(); }
    int DescribeFeatureTypeUsesPost() override { return describePost_; }
    int GetFeatureUsesPost() override { return featurePost_; }
    // A filter can come from storedFilter_ or from the list, so this can be true while
    // GetFilterCount(), which counts the list alone, returns 0.
    bool HasFilter() override { return storedFilter_ || !filters_.empty(); }
    virtual bool BuildFilter(OVXmlDocument* document, XmlNodeWrapper* parent);

    WFSClientImpl* Client() const { return client_; }
    WFSColumnInfoImpl* FeatureType() const { return featureType_; }
    const NamespaceSet* Namespaces() const { return namespaces_; }
    bool QualifyFilters() const { return qualify_; }
    bool HasMaximum() const { return maxSet_; }
    int Maximum() const { return max_; }
    // A reference to the live list, not a copy: ClearPropertyNames() empties what the caller is
    // looking at.
    const UtilStringList& Properties() const { return properties_; }

  private:
    bool ReadTableDescription(OVXmlDocument* document);
    void PrepareAnswerFileName();
    UtilString QualifyPath(const char* path) const { return OgcQualifyPath(path, xpathPrefix_.c_str()); }
    bool EnsureFixedNamespaces();
    void Free();

    // The one pointer without a default, so all three constructors have to set it. The other raw
    // pointers start null, which lets cleanup run on an object that was only partly filled.
    WFSClientImpl* client_;
    WFSCapabilitiesImpl* capabilities_ = nullptr;
    WFSColumnInfoImpl* featureType_ = nullptr;
    CoordSys* system_ = nullptr;
    UtilString answerPath_;
    bool answer_ = false;
    bool temporary_ = true;
    bool ownsFeatureType_ = false;
    UtilString capabilitiesUrl_, describeUrl_;
    int describePost_ = 0;
    UtilString featureUrl_;
    int featurePost_ = 0;
    UtilString typeName_;
    UtilStringList properties_;
    UtilVector<WFSFilter*> filters_;
    XmlNodeWrapper* storedFilter_ = nullptr;
    OVXmlDocument* storedFilterDocument_ = nullptr;
    bool maxSet_ = false;
    int max_ = 0;
    NamespaceSet* namespaces_ = nullptr;
    UtilString xpathPrefix_;
    UtilString srsName_;
    bool qualify_ = false;
};
