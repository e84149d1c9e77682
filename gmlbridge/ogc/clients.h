#pragma once
// The WMS and WFS client objects: each holds its HTTP session, its time-outs
// and its caches of fetched documents, and makes every other object of its
// service. The WMS client also holds the raster engine that checks a fetched
// map image and the host's preferred image kinds.
#include "gmlbridge/ogc/ogcrequest.h"

class OvRasterEngine;
class WMSCapabilitiesImpl;

// File kinds of the formats (the library's file-kind table).
enum : int {
    kOgcKindNone = -1,
    kOgcKindText = 4,
    kOgcKindGif = 48,
    kOgcKindTiff = 49,
    kOgcKindJpeg = 55,
    kOgcKindPng = 65,
    kOgcKindXml = 69,
    kOgcKindHtml = 70,
    kOgcKindSwf = 71,
};

// The file kind of an image format name for a protocol version (keywords
// below 1.1.0, MIME types from it on; prefix tests without regard to case).
int ImageFormatKind(const VersionNumber& version, const char* format);
int InfoFormatKind(const VersionNumber& version, const char* format);

// The column types of the WFS side, by code and by name.
struct WFSColumnTypeName {
    std::int32_t code;
    const char* name;
};
extern const WFSColumnTypeName WFSColumnTypeNames[9];
const char* WFSColumnTypeNameOf(std::int32_t code);
bool WFSColumnTypeCodeOf(const char* name, std::int32_t* code);

// The raster engine of the process, counted by its users.
bool LoadRasterEngine(OvRasterEngine** engine);
void ReleaseRasterEngine();

// The setting that names the servers whose certificates are not checked.
inline constexpr char kOgcUnverifiedSetting[] = "HttpUnverifiedServers";
// The setting of the most megabytes an answer of a server may have, and its default.
inline constexpr char kOgcAnswerLimitSetting[] = "HttpMaxAnswerSize";
inline constexpr std::int32_t kOgcAnswerLimitDefault = 1024;

class WMSClientImpl final : public WMSClient, public UtilHeapObject {
  public:
    enum eCreateError { kCreateFailed = 0 };
    // Throws eCreateError when the session or the raster engine cannot be had.
    explicit WMSClientImpl(const char* imageFormats);
    ~WMSClientImpl() override;
    WMSClientImpl(const WMSClientImpl&) = delete;
    WMSClientImpl& operator=(const WMSClientImpl&) = delete;

    bool GetCapabilities(WMSCapabilities** out, const char* url, const char* answerFile) override;
    bool CreateMapDefinition(WMSMapDefinition** out, const char* file) override;
    bool CreateServerList(WMSServerList** out, const char* file) override;
    void SetTimeouts(int connect, int send, int receive) override;
    bool CachedCapabilities(WMSCapabilities** out, const char* url, const char* answerFile) override;
    bool AcceptsImageFormat(const VersionNumber& version, const char* format) override;
    bool AcceptsInfoFormat(const VersionNumber& version, const char* format) override;
    bool FindPreferredFormat(const VersionNumber& version, const char* const* formats, unsigned count,
                             int& index) override;
    OvRasterEngine* GetRasterEngineObject() override { return engine_; }

    HttpSession* Session() const { return session_; }
    int Timeout(int which) const { return which == 0 ? connect_ : which == 1 ? send_ : receive_; }

  private:
    void ApplyTimeouts();
    HttpSession* session_ = nullptr;
    UtilMap<UtilString, WMSCapabilitiesImpl*> capabilities_;
    bool preferences_ = false;
    UtilVector<std::int32_t> preferred_;
    OvRasterEngine* engine_ = nullptr;
    int connect_ = -1, send_ = -1, receive_ = -1;
};

class WFSClientImpl final : public WFSClient, public UtilHeapObject {
  public:
    enum eCreateError { kCreateFailed = 0 };
    WFSClientImpl();
    ~WFSClientImpl() override;
    WFSClientImpl(const WFSClientImpl&) = delete;
    WFSClientImpl& operator=(const WFSClientImpl&) = delete;

    bool GetCapabilities(WFSCapabilities** out, const char* url, const char* answerFile) override;
    bool GetFeatureTypeDescription(WFSColumnInfo** out, const char* url, const char* typeName,
                                   const char* answerFile) override;
    bool OpenGetFeatureXml(WFSGetFeatureXml** out, const char* tableDescriptionFile) override;
    bool MakeGetFeatureXml(WFSGetFeatureXml** out, const char* url, const char* typeName,
                           const char* srsName) override;
    bool CreateServerList(WFSServerList** out, const char* file) override;
    void SetTimeouts(int connect, int send, int receive) override;
    bool CachedCapabilities(WFSCapabilities** out, const char* url, const char* answerFile) override;
    bool CachedFeatureType(WFSColumnInfo** out, const char* url, const char* typeName,
                           const char* answerFile) override;
    bool CreateGetFeatureXmlFromFile(WFSGetFeatureXml** out, const char* file) override;
    bool CreateGetFeatureXml(WFSGetFeatureXml** out, const char* url, const char* typeName,
                             const char* srsName) override;
    bool IsOutputFormat(const VersionNumber& version, const char* format) override;

    HttpSession* Session() const { return session_; }

  private:
    void ApplyTimeouts();
    HttpSession* session_ = nullptr;
    UtilMap<UtilString, WFSCapabilities*> capabilities_;
    // One description a type name and server URL, in the order made.
    UtilMultiMap<UtilString, std::pair<UtilString, WFSColumnInfo*>> featureTypes_;
    int connect_ = -1, send_ = -1, receive_ = -1;
};

// A new HTTP session of a client, with the setting of the unverified servers.
HttpSession* OgcOpenSession();
