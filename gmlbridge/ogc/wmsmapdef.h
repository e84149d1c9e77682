#pragma once
// A WMS map definition: an XML document (root "OV_WMS_MapDefinition") of a
// server's addresses and version, the named layers drawn with their styles
// in order, the reference system, the image format, transparency and
// background colour. A definition with a file writes it after each change;
// one in memory is never written. The GetMap and GetFeatureInfo requests
// take all their parameters from it.
#include "gmlbridge/ogc/wmscaps.h"

class WMSClientImpl;

// The layers while they are reordered: their Layer elements by even keys.
using WMSLayerOrderMap = UtilMap<std::int32_t, XmlNodeWrapper*>;

class WMSMapDefinitionImpl final : public WMSMapDefinition, public UtilHeapObject {
  public:
    enum eCreateError { kCreateFailed = 0 };
    // From a file (loaded).
    WMSMapDefinitionImpl(WMSClientImpl* client, const char* fileName);
    // From capabilities (a file name or null for one in memory); tag tells it from the one above.
    WMSMapDefinitionImpl(WMSCapabilitiesImpl* capabilities, const char* fileName, int tag);
    // A copy of another's document.
    WMSMapDefinitionImpl(WMSMapDefinitionImpl* source, const char* fileName);
    ~WMSMapDefinitionImpl() override;
    WMSMapDefinitionImpl(const WMSMapDefinitionImpl&) = delete;
    WMSMapDefinitionImpl& operator=(const WMSMapDefinitionImpl&) = delete;

    void Release() override { delete this; }
    bool Clone(WMSMapDefinition** out, const char* fileName) override;
    bool GetCapabilities(WMSCapabilities** out, const char* answerFile) override;
    bool GetMap(const DRect* box, int width, int height, const char* imageFile) override;
    bool GetFeatureInfo(const DRect* box, int width, int height, int x, int y,
                        const char* answerFile) override;
    bool GetFeatureInfoAs(const DRect* box, int width, int height, int x, int y, const char* infoFormat,
                          const char* answerFile) override;
    bool HasQueryableLayers(bool report) override;
    bool AddLayer(WMSLayer* layer, const char* style) override;
    unsigned GetLayerCount() override;
    bool GetLayer(unsigned index, char* name, unsigned nameSize, char* style, unsigned styleSize) override;
    bool RemoveLayer(unsigned index) override;
    bool SetLayerStyle(unsigned index, const char* style) override;
    bool MoveLayerUp(unsigned index) override;
    bool MoveLayerDown(unsigned index) override;
    bool GetSRS(char* buffer, unsigned size) override;
    bool SetSRS(const char* srs) override;
    bool CreateSRSEnumerator(WMSSRSEnumerator** out, bool inherited) override;
    bool GetImageFormat(char* buffer, unsigned size) override;
    bool SetImageFormat(const char* format) override;
    bool GetTransparent(bool* out) override;
    bool SetTransparent(bool transparent) override;
    bool GetBackgroundColor(unsigned long* out) override;
    bool SetBackgroundColor(unsigned long colour) override;
    bool GetLatLonBoundingBox(DRect* out) override;
    bool GetBoundingBox(DRect* out) override;
    bool GetImageFileExtension(char* buffer, unsigned size) override;
    bool GetInfoFileExtension(const char* infoFormat, const char** ext) override;

    bool FetchCapabilities(WMSCapabilitiesImpl** out, const char* answerFile);
    bool GetLayerStrings(unsigned index, UtilString* name, UtilString* style);
    bool DetachLayers(WMSLayerOrderMap& map);
    bool AttachLayers(WMSLayerOrderMap& map);
    bool GetSRSText(UtilString* out);
    bool GetImageFormatText(UtilString* out);
    bool GetVersion(VersionNumber& out);
    bool GetCapabilitiesUrl(UtilString* out);
    bool GetMapUrl(UtilString* out);
    bool GetFeatureInfoUrl(UtilString* out);
    bool GetExceptionFormat(UtilString* out);
    WMSClientImpl* GetClient() const { return client_; }
    HttpSession* Session() const { return session_; }

    void LayerNameList(UtilString* out, bool onlyQueryable);
    void StyleNameList(UtilString* out);
    void JoinNodeTexts(UtilString* out, const char* path, bool onlyQueryable, char separator);
    bool CollectNodeTexts(UtilStringList* out, const char* path, bool onlyQueryable);
    bool IsLayerQueryable(const char* name);

  private:
    void Begin(const char* fileName);
    bool SaveIfFiled();
    XmlNodeWrapper* Child(const char* name);
    XmlNodeWrapper* ImageElement();
    XmlNodeWrapper* LayerAt(unsigned index);
    bool Attr(const char* element, const char* name, UtilString* out);
    bool AppendBoundingBox(XmlNodeWrapper* layerElement, WMSLayer* layer, const char* srs);
    bool UnionOfBoxes(const char* path, DRect* out);
    bool Move(unsigned index, int step);

    WMSClientImpl* client_ = nullptr;
    WMSCapabilitiesImpl* capabilities_ = nullptr;
    HttpSession* session_ = nullptr;
    UtilString fileName_;
    bool inMemory_ = false;
    OVXmlDocument* document_ = nullptr;
    XmlNodeWrapper* root_ = nullptr;
};
