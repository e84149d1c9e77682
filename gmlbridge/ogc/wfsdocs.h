#pragma once
// The documents of the WFS side that its client makes and caches: the
// capabilities of a server, the description of a feature type's columns and
// the GetFeature document (of a server URL and type, or read from a table
// description file). Each construction fetches or reads what it needs; null
// means its creation failed, with the reason in the error list.
#include "gmlbridge/gmlbridge.h"

class WFSClientImpl;

WFSCapabilities* WFSCapabilitiesNew(WFSClientImpl* client, const char* url, const char* answerFile);
WFSColumnInfo* WFSColumnInfoNew(WFSClientImpl* client, const char* url, const char* typeName,
                                const char* answerFile);
WFSGetFeatureXml* WFSGetFeatureXmlFromFile(WFSClientImpl* client, const char* file);
WFSGetFeatureXml* WFSGetFeatureXmlNew(WFSClientImpl* client, const char* url, const char* typeName,
                                      const char* srsName);
