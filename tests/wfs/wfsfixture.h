#pragma once
// What the WFS tests share: the table descriptions the WFS table dialog
// would write for the test server's parcels.
#include <string>

#include "tests/support/mapserver.h"

// A table description of the parcels, as the WFS table dialog writes it,
// asking its features of the route given, with the filter element given.
inline std::string ParcelsDescription(const TestMapServer& server, const std::string& route = "wms",
                                      const std::string& filter = "", const char* method = "Post") {
    const std::string url = server.Url(route);
    std::string s =
        "<?xml version=\"1.0\"?>\n"
        "<OV_WFS_TableDefinition xmlns:ogc=\"http://www.opengis.net/ogc\" "
        "xmlns:wfs=\"http://www.opengis.net/wfs\" xmlns:gml=\"http://www.opengis.net/gml\" "
        "xmlns:ms=\"http://mapserver.gis.umn.edu/mapserver\">\n"
        "<ServerInfo xmlns=\"http://www.orvane.org/tabdef\">\n"
        "<GetCapabilities URL=\"" +
        server.Url() +
        "\"/>\n"
        "<DescribeFeatureType URL=\"" +
        url +
        "\" HttpRequest=\"Post\"/>\n"
        "<GetFeature URL=\"" +
        url + "\" HttpRequest=\"" + method +
        "\"/>\n"
        "<Feature Name=\"parcels\" CoordSys=\"orvane:coordsys 1,104\" srsName=\"EPSG:4326\"/>\n"
        "</ServerInfo>\n"
        "<ColumnInfo xmlns=\"http://www.orvane.org/tabdef\">\n";
    const char* ns = "http://mapserver.gis.umn.edu/mapserver";
    struct C {
        const char* name;
        const char* type;
        const char* width;
    } columns[] = {
        {"msGeometry", "Geometry", nullptr}, {"NAME", "Char", "0"},   {"CODE", "Integer", nullptr},
        {"AREA", "Float", nullptr},          {"OPENED", "Char", "0"}, {"ACTIVE", "Logical", nullptr}};
    for (const C& c : columns) {
        s += std::string("<Column xmlns=\"\" nsurl=\"") + ns + "\" ns=\"ms\" name=\"" + c.name +
             "\" objrealname=\"" + c.name + "\" type=\"" + c.type + "\"" +
             (c.width ? std::string(" width=\"") + c.width + "\"" : "") + "/>\n";
    }
    s += "</ColumnInfo>\n";
    if (!filter.empty()) s += "<Filters xmlns=\"http://www.orvane.org/tabdef\">" + filter + "</Filters>\n";
    return s + "</OV_WFS_TableDefinition>\n";
}
