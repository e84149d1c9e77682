/*
 * Turns a server address into a filled description of what that WMS server offers. Constructing
 * the document creates its request and runs it at once; the request calls back into the document
 * to reset it, set the version and add texts, formats and layers. The version has to be set before
 * the formats, since it decides which are accepted. The document owns the request and the layer
 * tree, and its getters return pointers into its own strings, which a reset makes invalid.
 */
#pragma once
// The capabilities document of one WMS server and the GetCapabilities
// request that reads it: the versions 1.1.1, 1.1.0 and 1.0.0 tried in turn,
// and answers of 1.0.0 to 1.3.0 read into the service texts, the request
// addresses, the formats and the layer tree.
#include "gmlbridge/ogc/wmslayer.h"

class WMSClientImpl;
class WMSCapabilitiesImpl;

// Fetches and parses the answer but keeps no results itself: what it reads goes into the document
// it was given.
class WMSCapabilitiesRequest final : public WMSRequest {
  public:
    WMSCapabilitiesRequest(WMSCapabilitiesImpl* document, HttpSession* session, const char* answerFile)
        : WMSRequest(session, answerFile), document_(document) {}
    int RequestKind() override { return 0; }
    bool Execute() override;
    bool BuildUrl(const VersionNumber& version, UtilString& url) override;
    bool ReadAnswer() override;
    void PrepareAnswerFileName() override;
    // False stops the whole reading, whereas a layer that is merely skipped still gives true. The
    // new layer goes into the given list, which is the document's top list or the child list of
    // the parent.
    virtual bool ReadLayer(const VersionNumber& version, WMSLayerImpl* parent,
                           UtilVector<WMSLayerImpl*>* list, XmlNodeWrapper* element);

  private:
    bool ReadRequestParts(XmlNodeWrapper* root, const VersionNumber& version);
    // Not owned; the document owns this request and so outlives it.
    WMSCapabilitiesImpl* document_;
    // Worked out once per answer, after the formats and before the layers.
    bool featureInfoSupported_ = false;
};

// An object that exists has been read successfully, because a failed fetch throws out of the
// constructor.
class WMSCapabilitiesImpl final : public WMSCapabilities, public UtilHeapObject {
  public:
    enum eCreateError { kNoRequest = 0, kExecuteFailed = 1 };
    // Fetches and reads the server's capabilities; throws eCreateError when that fails.
    WMSCapabilitiesImpl(WMSClientImpl* client, const char* url, const char* answerFile);
    ~WMSCapabilitiesImpl() override;
    WMSCapabilitiesImpl(const WMSCapabilitiesImpl&) = delete;
    WMSCapabilitiesImpl& operator=(const WMSCapabilitiesImpl&) = delete;

    // Counts the top-level layers only, matching the index range of GetLayer; nested ones are
    // reached through their parents.
    unsigned GetLayerCount() override { return static_cast<unsigned>(layers_.size()); }
    unsigned CountLayers(bool onlyRequestable) override { return WMSCountLayersIn(layers_, onlyRequestable); }
    bool FindLayer(WMSLayer** out, const char* name) override { return WMSFindLayerIn(layers_, out, name); }
    bool GetLayer(WMSLayer** out, unsigned index) override;
    const char* GetServerUrl() override { return serverUrl_.c_str(); }
    const char* GetMapUrl() override { return mapUrl_.c_str(); }
    const char* GetFeatureInfoUrl() override { return featureInfoUrl_.c_str(); }
    const VersionNumber& GetVersion() override { return version_; }
    const char* GetServiceName() override { return serviceName_.c_str(); }
    const char* GetServiceTitle() override { return serviceTitle_.c_str(); }
    const char* GetServiceAbstract() override { return serviceAbstract_.c_str(); }
    int GetMapFormatCount() override { return static_cast<int>(mapFormats_.size()); }
    // An index for GetMapFormat. It is 0 for an empty list too, so the result of GetMapFormat
    // still needs checking.
    int GetDefaultMapFormat() override { return defaultMapFormat_; }
    bool GetMapFormat(const char** out, int index) override;
    bool CheckFeatureInfoSupport(bool report) override;
    bool HasFeatureInfoFormat(const char* format) override;
    int GetFeatureInfoFormatCount() override { return static_cast<int>(infoFormats_.size()); }
    int GetDefaultFeatureInfoFormat() override { return 0; }
    bool GetFeatureInfoFormat(const char** out, int index) override;
    int GetSRSCount() override;
    bool GetSRS(WMSSRSImpl** out, int index) override;
    int GetExceptionFormatCount() override { return static_cast<int>(exceptionFormats_.size()); }
    bool GetExceptionFormatAt(const char** out, int index) override;
    bool CreateMapDefinition(WMSMapDefinition** out, const char* fileName) override;

    // The chosen exception format, or null when none was chosen.
    const char* GetExceptionFormat() const {
        // Tells "none chosen" apart from an empty text by returning null, which callers have to
        // expect.
        return exceptionFormat_.empty() ? nullptr : exceptionFormat_.c_str();
    }
    WMSClientImpl* Client() const { return client_; }
    void Reset();
    void SetVersion(const char* text) { version_.Parse(text); }
    void SetGetMapUrl(const char* url) { mapUrl_ = url ? url : ""; }
    void SetGetFeatureInfoUrl(const char* url) { featureInfoUrl_ = url ? url : ""; }
    void SetServiceName(const char* text) { serviceName_ = text ? text : ""; }
    void SetServiceTitle(const char* text) { serviceTitle_ = text ? text : ""; }
    void SetServiceAbstract(const char* text) { serviceAbstract_ = text ? text : ""; }
    void AddMapFormat(const char* text);
    void AddFeatureInfoFormat(const char* text);
    void AddExceptionFormat(const char* text);
    void SortMapFormats();
    // Hands out the list itself so that the request can append to it. Pointers put in are deleted
    // by the document.
    UtilVector<WMSLayerImpl*>& TopLayers() { return layers_; }

  private:
    void Load(const char* answerFile);
    // Not deleted here, yet used for the session and for judging formats, so it must stay alive
    // while the document is being read.
    WMSClientImpl* client_;
    UtilString serverUrl_;
    UtilString mapUrl_;
    UtilString featureInfoUrl_;
    // Owned, and kept after the reading until the document is destroyed.
    WMSCapabilitiesRequest* request_ = nullptr;
    VersionNumber version_;
    UtilString serviceName_, serviceTitle_, serviceAbstract_;
    UtilVector<WMSLayerImpl*> layers_;
    UtilStringList mapFormats_;
    // Refers to the sorted list without duplicates and is reset together with it.
    int defaultMapFormat_ = 0;
    UtilStringList infoFormats_;
    UtilStringList exceptionFormats_;
    // Stays empty until a format equal to the preferred one for the version is added.
    UtilString exceptionFormat_;
};

// The formats of a list by index: false and the empty text outside it.
bool OgcFormatAt(const UtilStringList& list, const char** out, int index);
