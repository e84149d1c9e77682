#pragma once
// The column description of one WFS feature type (column records and GML
// column descriptions), built from a server through DescribeFeatureType,
// read from a WFS table description file, or copied; and the
// DescribeFeatureType request that reads the server's schema into it.
#include "gmlbridge/ogc/wfscaps.h"
#include "gmlbridge/ogc/wfsschema.h"

class WFSColumnInfoImpl;

// The table description namespace of the WFS table files.
inline constexpr char kWfsTableNamespace[] = "http://www.orvane.org/tabdef";

class WFSDescribeFeatureTypeRequest final : public WFSRequest {
  public:
    WFSDescribeFeatureTypeRequest(WFSColumnInfoImpl* owner, WFSCapabilitiesImpl* capabilities,
                                  HttpSession* session, const char* answerFile)
        : WFSRequest(session, answerFile), owner_(owner), capabilities_(capabilities) {}
    int RequestKind() override { return 1; }
    bool Execute() override;
    bool BuildUrl(const VersionNumber& version, UtilString& url) override;
    bool ReadAnswer() override;

  protected:
    bool BuildPostBody(const char* bodyFile, const VersionNumber& version) override;

  private:
    WFSColumnInfoImpl* owner_;
    WFSCapabilitiesImpl* capabilities_;
};

class WFSColumnInfoImpl final : public WFSColumnInfo, public UtilHeapObject {
  public:
    enum eCreateError { kCreateFailed = 0 };
    // From a server: fetches the type's schema (throws eCreateError on failure).
    WFSColumnInfoImpl(WFSClientImpl* client, const char* url, const char* typeName, const char* answerFile);
    // From a table description file (throws WFSError 710 on failure).
    WFSColumnInfoImpl(WFSClientImpl* client, OVXmlDocument* document, bool* qualifyFilters,
                      const char* prefix);
    explicit WFSColumnInfoImpl(const WFSColumnInfoImpl& other);
    WFSColumnInfoImpl& operator=(const WFSColumnInfoImpl&) = delete;
    ~WFSColumnInfoImpl() override;

    unsigned GetColumnCount() override { return static_cast<unsigned>(records_.size()); }
    bool GetColumnInfo(GMLColumnInfoEx** out, unsigned index) override;
    bool GetColumnRecord(WFSColumnRecord** out, unsigned index) override;
    unsigned GetAttributeColumnCount() override;
    bool GetAttributeColumnInfo(GMLColumnInfoEx** out, unsigned n) override;
    bool GetAttributeColumnRecord(WFSColumnRecord** out, unsigned n) override;
    const char* GetUrl() override { return url_.c_str(); }
    const char* GetTypeName() override { return typeName_.c_str(); }
    bool FindColumn(const char* name, unsigned* index) override;
    const char* GetDescribeFeatureTypeUrl() override { return describeUrl_.c_str(); }
    int DescribeFeatureTypeUsesPost() override { return describePost_; }
    virtual bool SetSchema(WFSLayerSchema* schema);
    virtual void QualifyPath(UtilString& out, const char* path) {
        out = OgcQualifyPath(path, prefix_.c_str());
    }

    bool WriteColumnInfo(OVXmlDocument* document, const char* namespaceUri, bool qualifyFilters);

  private:
    void Free();
    WFSClientImpl* client_;
    WFSCapabilitiesImpl* capabilities_ = nullptr;
    UtilString url_, describeUrl_;
    int describePost_ = 0;
    UtilString typeName_;
    WFSDescribeFeatureTypeRequest* request_ = nullptr;
    WFSLayerSchema* schema_ = nullptr;
    UtilVector<WFSColumnRecord*> records_;
    UtilVector<GMLColumnInfoEx*> columns_;
    UtilString prefix_;
};
