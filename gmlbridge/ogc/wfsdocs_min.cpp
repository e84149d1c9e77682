// The WFS side's column descriptions and GetFeature documents before their own code exists: every construction
// fails with the message of its kind, so the client, its caches and its
// server list work and the host reports the failure in its own words.
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/ogc/ogcrequest.h"
#include "gmlbridge/ogc/wfsdocs.h"
#include "gmlbridge/ogc/wfsfilter.h"

WFSGetFeatureXml* WFSGetFeatureXmlFromFile(WFSClientImpl*, const char*) {
    UtilErrorFromText(kOgcSeverity, 710, "Unable to read WFS Table Description XML file.", "", "");
    return nullptr;
}

WFSGetFeatureXml* WFSGetFeatureXmlNew(WFSClientImpl*, const char*, const char*, const char*) {
    UtilErrorFromText(kOgcSeverity, 711, "Unable to retrieve WFS Server GetFeature.", "", "");
    return nullptr;
}

