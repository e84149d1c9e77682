#pragma once
// What the tests of the GML library's coordinate systems share: the library's
// heap and error list with the coordinate systems' start, a reference to the
// shared registry, owned systems, and the error list's entries.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/coordsys/codetables.h"
#include "gmlbridge/coordsys/gmlcoordsys.h"
#include "gmlbridge/coordsys/gmlregistry.h"
#include "gmlbridge/coordsys/paramlist.h"
#include "tests/gmlbridge/gmltest.h"

using CoordSysPtr = std::unique_ptr<CoordSys>;

// The EPSG rows made at build time from PROJ's database, with the system of
// PROJ's each was made from ("EPSG" or "ESRI") and its area of use.
struct GmlMadeEpsgRow {
    int code;
    const char* value;
    const char* authority;
    double south, west, north, east;
};
#define ORV_EPSG_ROW(code, value, authority, south, west, north, east) \
    {code, value, authority, south, west, north, east},
inline constexpr GmlMadeEpsgRow kGmlMadeEpsgRows[] = {
#include "gmlbridge/epsg_rows.inc"
};
#undef ORV_EPSG_ROW

inline CoordSysPtr CsList(const char* list, bool withBounds = false) {
    return CoordSysPtr(CoordSysFromNumericList(list, withBounds));
}

// The list a system writes (no bounds), or "" when it cannot.
inline std::string CsText(const CoordSys* cs, bool withBounds = false) {
    char text[1000];
    if (!cs || !cs->WriteParamText(text, sizeof text, withBounds)) return "";
    return text;
}

// Code and first insert of each entry of the error list.
struct GmlListedError {
    int code;
    std::string insert;
};
inline std::vector<GmlListedError> GmlListedErrors() {
    std::vector<GmlListedError> out;
    for (int i = 0; i < UtilErrorListCount(); ++i) {
        int code = 0;
        const char* a = nullptr;
        const char* b = nullptr;
        unsigned la = 0, lb = 0;
        UtilErrorListEntryArgs(i, code, a, la, b, lb);
        out.push_back({code, std::string(a ? a : "", la)});
    }
    return out;
}

class GmlCoordSysTest : public GmlBaseTest {
  protected:
    void SetUp() override {
        GmlBaseTest::SetUp();
        CoordSysLibraryStart();
        ASSERT_TRUE(EpsgRegistryAddRef());
    }
    void TearDown() override {
        EpsgRegistryRelease();
        CoordSysLibraryEnd();
        GmlBaseTest::TearDown();
    }
};
