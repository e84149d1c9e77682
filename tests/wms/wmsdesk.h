#pragma once
// What the WMS tests share: one map server for a test suite, the map
// definition files a WMS table dialog would write, and the statements that
// register and map a WMS table under a native one.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/mapserver.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

using WmsServerTest = MapServerSuite;

// A map definition of the regions layer (and the towns with towns set) in
// EPSG:4326 as PNG, asking its maps of the server's route (and its feature
// information of the route given, else of the one the capabilities name).
inline std::string WmsDefinition(const TestMapServer& server, const std::string& mapRoute = "wms",
                                 bool towns = false, const char* version = "1.3.0",
                                 const std::string& infoRoute = "") {
    const std::string info = infoRoute.empty() ? "" : "\" GetFeatureInfo=\"" + server.Url(infoRoute);
    std::string s =
        std::string("<?xml version=\"1.0\"?>\n<OV_WMS_MapDefinition version=\"1.0\" wms_version=\"") +
        version + "\">\n  <HTTP GetCapabilities=\"" + server.Url() + "\" GetMap=\"" + server.Url(mapRoute) +
        info +
        "\"/>\n  <Image format=\"image/png\" transparent=\"false\"/>\n  <SRS>EPSG:4326</SRS>\n"
        "  <Layer><Name>regions</Name><Style></Style>"
        "<LatLonBoundingBox minx=\"-8\" miny=\"42\" maxx=\"8\" maxy=\"58\"/>"
        "<BoundingBox SRS=\"EPSG:4326\" minx=\"-8\" miny=\"42\" maxx=\"8\" maxy=\"58\"/></Layer>\n";
    if (towns)
        s += "  <Layer><Name>towns</Name><Style></Style>"
             "<LatLonBoundingBox minx=\"-5\" miny=\"45\" maxx=\"5\" maxy=\"55\"/>"
             "<BoundingBox SRS=\"EPSG:4326\" minx=\"-5\" miny=\"45\" maxx=\"5\" maxy=\"55\"/></Layer>\n";
    return s + "</OV_WMS_MapDefinition>\n";
}

// Registers wms.xml as the WMS table "Web" and makes the native table "Pins"
// with one point at (0, 50).
inline constexpr char kWmsPinsStatements[] =
    "Register Table \"wms.xml\" Type \"WMS\" CoordSys Earth Projection 1, 104 Into \"web.TAB\"\n"
    "Open Table \"web.TAB\" As Web\n"
    "Create Table Pins (Name Char(10)) File \"pins.tab\"\n"
    "Create Map For Pins CoordSys Earth Projection 1, 104\n"
    "Insert Into Pins (Name, Obj) Values (\"pin\", CreatePoint(0, 50))\n"
    "Commit Table Pins\n";

// kWmsPinsStatements, then maps both tables (the pins on top) in a 4 by 4
// inch window centred at (0, 50), and exports the map to map.png at 100 dots
// an inch; prints the map's box in degrees.
inline std::string WmsMapStatements() {
    return std::string(kWorkspaceHeader) + kWmsPinsStatements +
           "Map From Pins, Web\n"
           "Set Window FrontWindow() Width 4 Height 4 Units \"in\"\n"
           "Set Map Center (0, 50) Zoom 20 Units \"degree\"\n"
           "Set CoordSys Earth Projection 1, 104\n"
           "Print \"box \" + Str$(MapperInfo(FrontWindow(), 5)) + \" \" + Str$(MapperInfo(FrontWindow(), 6)) "
           "+ "
           "\" \" + Str$(MapperInfo(FrontWindow(), 7)) + \" \" + Str$(MapperInfo(FrontWindow(), 8))\n"
           "Save Window FrontWindow() As \"map.png\" Type \"PNG\" Width 4 Units \"in\" Height 4 Units \"in\" "
           "Resolution 100\n"
           "Print \"done\"\n";
}
