#pragma once
// The two requests a WMS map definition makes: GetMap (the map image of a
// box at a size, accepted when the raster engine can open it) and
// GetFeatureInfo (what lies under one pixel of that image, turned into lines
// of text for the host, each ending with a carriage return alone).
#include "gmlbridge/ogc/wmsmapdef.h"

// Whether a reference system's axes are latitude, then longitude, as WMS
// 1.3.0 takes them: the geographic systems of the EPSG, as the registry
// knows them (a code it does not know: 4000 to 4999).
bool WMSAxesLatitudeFirst(const char* srs);

class WMSMapRequest : public WMSRequest {
  public:
    WMSMapRequest(HttpSession* session, WMSMapDefinitionImpl* definition, const DRect* box, int width,
                  int height, const char* answerFile);
    void PrepareAnswerFileName() override { PrepareMapAnswerName(); }
    bool AppendMapParameters(const VersionNumber& version, UtilString& out);
    bool FormatAllowsTransparency(const VersionNumber& version);

  protected:
    WMSMapDefinitionImpl* definition_;
    DRect box_;
    std::int32_t width_, height_;
};

class WMSGetMapRequest final : public WMSMapRequest {
  public:
    WMSGetMapRequest(HttpSession* session, WMSMapDefinitionImpl* definition, const DRect* box, int width,
                     int height, const char* imageFile)
        : WMSMapRequest(session, definition, box, width, height, imageFile) {}
    int RequestKind() override { return 1; }
    bool Execute() override;
    bool BuildUrl(const VersionNumber& version, UtilString& url) override;
    bool ReadAnswer() override;
};

class WMSGetFeatureInfoRequest final : public WMSMapRequest {
  public:
    WMSGetFeatureInfoRequest(HttpSession* session, WMSMapDefinitionImpl* definition, const DRect* box,
                             int width, int height, int x, int y, const char* infoFormat,
                             const char* answerFile);
    int RequestKind() override { return 2; }
    bool Execute() override { return ExecuteWithFormat(nullptr); }
    bool BuildUrl(const VersionNumber& version, UtilString& url) override;
    bool ReadAnswer() override;
    virtual bool ExecuteWithFormat(const char* format);
    virtual bool ReadAnnFeatureSetList(OVXmlDocument* document);
    virtual bool ReadFeatureMembersGml(OVXmlDocument* document);
    virtual bool ReadMsGmlOutput(OVXmlDocument* document);
    virtual bool ReadFeatureMemberGml(OVXmlDocument* document);

  private:
    bool Dispatch(OVXmlDocument* document, bool isXml);
    std::int32_t x_, y_;
    UtilString infoFormat_;
};
