// The national agency's features classified into style codes: areas 0-32,
// lines 34-52, point symbols 53-69, texts 76; anything else 28.
#include <cstring>

#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/gml/osgbreader.h"

namespace {

// Ignores case, so a table text such as "Rough GrassLand" also matches "Rough Grassland".
bool Is(const char* a, const char* b) {
    return UtilStrEqualNoCase(a, b);
}

struct TermCode {
    const char* term;
    int code;
};
// Searched only for an area of the group "Natural Environment" that has a single term.
constexpr TermCode kNaturalTerms[] = {
    {"Boulders", 11},
    {"Boulders (Scattered)", 12},
    {"Coniferous Trees", 13},
    {"ConiferousTrees (Scattered)", 14},
    {"Coppice Or Osiers", 15},
    {"Heath", 16},
    {"Marsh Reeds Or Saltmarsh", 17},
    {"Nonconiferous Trees", 18},
    {"Nonconiferous Trees (Scattered)", 19},
    {"Orchard", 20},
    {"Rock", 21},
    {"Rock (Scattered)", 22},
    {"Rough GrassLand", 23},
    {"Scree", 24},
    {"Scrub", 25},
};

// The first match wins, so the order is part of the rules. An area of the group "Building" with
// the term "Step" gives 4, not 0, and the make decides only when no group has.
int Area(const char* g, const char* t, const char* m, int terms) {
    if (Is(t, "Step")) return 4;
    if (Is(g, "Building")) return 0;
    if (Is(g, "Glasshouse")) return 5;
    if (Is(g, "Historic Interest")) return 6;
    if (Is(g, "Inland Water")) return 7;
    if (Is(g, "Natural Environment")) {
        // The count is looked at before the text: no term gives 10, several give 26, and one is
        // looked up in the table. A single term that the table lacks gives 10 again.
        if (terms == 0) return 10;
        if (terms > 1) return 26;
        for (const TermCode& tc : kNaturalTerms)
            if (Is(t, tc.term)) return tc.code;
        return 10;
    }
    if (Is(g, "Landform")) return Is(m, "Manmade") ? 8 : 9;
    if (Is(g, "Path")) return 27;
    if (Is(g, "Road Or Track")) return 30;
    if (Is(g, "Structure")) return 31;
    if (Is(g, "Tidal Water")) return 32;
    if (Is(g, "Unclassified")) return 28;
    // Rail has its own code only when manmade; a natural one goes on to the tests below and gives
    // 3.
    if (Is(g, "Rail") && Is(m, "Manmade")) return 29;
    if (Is(m, "Manmade")) return 1;
    if (Is(m, "Natural")) return 3;
    if (Is(m, "Unknown")) return 1;
    if (Is(m, "Multiple")) return 2;
    return 28;
}

// Narrow cases come before wide ones. A building line that is overhead gives 37 and must be caught
// before the plain building test, which would make it 36.
int Line(const char* g, const char* t, const char* p) {
    if (Is(g, "Building") && Is(p, "Overhead")) return 37;
    if (Is(t, "Overhead Construction")) return 42;
    if (Is(t, "Tunnel Edge")) return 41;
    if (Is(g, "Building")) return 36;
    if (Is(t, "Mean High Water (Springs)")) return 38;
    if (Is(t, "Mean Low Water (Springs)")) return 39;
    if (Is(g, "Inland Water")) return 40;
    if (Is(t, "Narrow Gauge")) return 45;
    if (Is(t, "Standard Gauge Track")) return 46;
    if (Is(g, "Landform") && (Is(t, "Top Of Slope") || Is(t, "Top Of Cliff"))) return 43;
    if (Is(g, "Landform") && (Is(t, "Bottom Of Slope") || Is(t, "Bottom Of Cliff"))) return 44;
    if (Is(t, "Parish")) return 47;
    if (Is(t, "Electoral")) return 48;
    if (Is(t, "County")) return 49;
    if (Is(t, "Parliamentary")) return 50;
    if (Is(t, "District")) return 51;
    // Presence is the last resort. A building line marked "Edge / Limit" has already left with 36,
    // and only lines with no match above get 35 here.
    if (Is(p, "Edge / Limit")) return 35;
    if (Is(p, "Underground")) return 41;
    if (Is(p, "Closing")) return 52;
    return 34;
}

// The terms at the top win over the group. Many branches return 61, which is also the default, but
// they still matter because they keep later tests from being reached.
int Point(const char* g, const char* t, const char* m) {
    if (Is(t, "Positioned Nonconiferous Tree")) return 64;
    if (Is(t, "Positioned Coniferous Tree")) return 63;
    if (Is(t, "Positioned Boulder")) return 62;
    if (Is(t, "Site or Heritage")) return 59;
    if (Is(t, "CRT Structure")) return 61;
    if (Is(g, "Inland Water")) return 69;
    if (Is(g, "Landform")) {
        // The make is tested before the term: a disused feature gives 61 when manmade and 60
        // otherwise.
        if (Is(m, "Manmade")) return 61;
        if (Is(t, "Disused Feature")) return 60;
        return 61;
    }
    if (Is(g, "Political Or Administrative")) return 56;
    if (Is(g, "Pre-Build") || Is(g, "Provisional or Unverified")) return 61;
    if (Is(g, "Rail")) return Is(t, "Switch") ? 65 : 61;
    if (Is(g, "Roadside") || Is(g, "Structure")) return 61;
    if (Is(g, "Terrain And Height")) {
        if (Is(t, "Air Height")) return 53;
        if (Is(t, "Spot Height")) return 67;
        return 61;
    }
    if (Is(g, "Tidal Water")) return 69;
    return 61;
}

int Symbol(const char* t) {
    if (Is(t, "Bench Mark")) return 54;
    if (Is(t, "Culvert")) return 57;
    if (Is(t, "Direction Of Flow")) return 58;
    if (Is(t, "Boundary Half Mereing")) return 55;
    if (Is(t, "Road Or Track")) return 66;
    return 61;
}

}  // namespace

OSGBFeatureCode OSGBClassify(const char* className, const char* group, const char* term, const char* make,
                             const char* presence, int termCount) {
    // A missing group, make or presence becomes an empty text, so the comparisons are given a real
    // string for each of them.
    const char* g = group ? group : "";
    // A joined list of terms matches no single term.
    const char* t = term && termCount <= 1 ? term : "\x01";
    const char* m = make ? make : "";
    const char* p = presence ? presence : "";
    // Area also gets the count, because the masked term alone cannot tell an area with no known
    // term from one with several.
    if (Is(className, "TopographicArea") || Is(className, "LandformArea")) return Area(g, t, m, termCount);
    if (Is(className, "TopographicLine") || Is(className, "BoundaryLine")) return Line(g, t, p);
    if (Is(className, "TopographicPoint")) return Point(g, t, m);
    if (Is(className, "CartographicSymbol")) return Symbol(t);
    if (Is(className, "CartographicText")) return 76;
    return 28;
}
