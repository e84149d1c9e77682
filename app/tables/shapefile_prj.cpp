// The .prj beside a shapefile: ESRI well-known text, read into the CoordSys
// clause of the same system for the projections and datums it names that
// the program has. Anything else is not understood, and the caller decides.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "tables/shapefile.h"

namespace {

// One WKT node: NAME[value, value, NODE[...], ...].
struct WktNode {
    std::string name;
    std::vector<std::string> values;  // quoted texts and numbers, in order
    std::vector<std::unique_ptr<WktNode>> children;

    // Looks among the direct children and ignores case. When a name occurs twice the first one
    // counts, and null means there is none, so callers test before they follow the pointer.
    const WktNode* Child(const char* n) const {
        for (const auto& c : children)
            if (StrEqualNoCase(c->name.c_str(), n)) return c.get();
        return nullptr;
    }
    // An index past the last value gives an empty text, and Number gives 0 there, so a short node
    // needs no check by its reader.
    std::string Text(std::size_t i = 0) const { return i < values.size() ? values[i] : std::string(); }
    double Number(std::size_t i) const {
        return i < values.size() ? std::strtod(values[i].c_str(), nullptr) : 0;
    }
};

// A recursive descent over a text that ends in a null byte and must outlive the parser. The nodes
// copy what they keep, so the tree does not depend on the text afterwards.
struct WktParser {
    const char* p;
    // Counted back down when a node is complete, not on a failure: one failure abandons the whole
    // parse.
    int depth = 0;

    void Blanks() {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    std::unique_ptr<WktNode> Node() {
        // Limits the recursion, so deeply nested text ends the parse and not the stack.
        if (++depth > 16) return nullptr;
        Blanks();
        auto n = std::make_unique<WktNode>();
        while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) n->name += *p++;
        Blanks();
        if (n->name.empty() || (*p != '[' && *p != '(')) return nullptr;
        // The standard allows both kinds of bracket, but a node must close with the kind it opened
        // with.
        char close = *p == '[' ? ']' : ')';
        ++p;
        for (;;) {
            Blanks();
            if (*p == '"') {
                std::string t;
                ++p;
                while (*p && *p != '"') t += *p++;
                // The text ended inside a quoted value, as in a file that was cut short.
                if (*p != '"') return nullptr;
                ++p;
                n->values.push_back(t);
            } else if (std::isalpha(static_cast<unsigned char>(*p))) {
                // A word may be a bare value or the name of a nested node, and the character after
                // it decides. For a node the position goes back, since Node reads the name itself.
                const char* save = p;
                std::string word;
                while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) word += *p++;
                Blanks();
                if (*p == '[' || *p == '(') {
                    p = save;
                    auto child = Node();
                    if (!child) return nullptr;
                    n->children.push_back(std::move(child));
                } else {
                    n->values.push_back(word);  // an axis direction or the like
                }
            } else {
                std::string number;
                // The test of *p comes first because strchr also finds the terminating null, and
                // the loop would then run past the end of the text.
                while (*p && (std::isdigit(static_cast<unsigned char>(*p)) || std::strchr("+-.eE", *p)))
                    number += *p++;
                // Reached by a character that starts no value, so an empty node, a comma before
                // the closing bracket and a text that ends early are all refused.
                if (number.empty()) return nullptr;
                n->values.push_back(number);
            }
            Blanks();
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != close) return nullptr;
            ++p;
            --depth;
            return n;
        }
    }
};

// A name without case, separators or the ESRI prefixes "D_" and "GCS_".
std::string Key(std::string s) {
    // Letters of a prefix stay: "D_North_American_1983" becomes "dnorthamerican1983", and
    // DatumNumber takes the leading d off.
    std::string lower;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)))
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Gives the datum's number in a CoordSys clause, or 0 when the node is absent or its name is not
// in the table.
int DatumNumber(const WktNode* geog) {
    const WktNode* datum = geog ? geog->Child("DATUM") : nullptr;
    if (!datum) return 0;
    std::string k = Key(datum->Text());
    // Drops the d left by "D_". The two German names begin with a d of their own and would no
    // longer match without it.
    if (k.rfind("d", 0) == 0 && k != "dhdn" && k != "deutscheshauptdreiecksnetz") k = k.substr(1);
    struct Known {
        const char* key;
        int number;
    } const kKnown[] = {
        {"wgs1984", 104},
        {"wgs84", 104},
        {"worldgeodeticsystem1984", 104},
        {"northamerican1983", 74},
        {"nad83", 74},
        {"northamerican1927", 62},
        {"nad27", 62},
        {"osgb1936", 79},
        {"ordnancesurveyofgreatbritain1936", 79},
        {"etrs1989", 33},
        {"europeanterrestrialreferencesystem1989", 33},
        {"dhdn", 1000},
        {"deutscheshauptdreiecksnetz", 1000},
    };
    for (const Known& d : kKnown)
        if (k == d.key) return d.number;
    return 0;
}

// Null means a unit that is not known, which makes ClauseOf refuse the system. A missing unit
// counts as metres.
const char* UnitName(const WktNode* unit) {
    if (!unit) return "m";
    // Value 0 is the quoted name and value 1 the factor to metres; a missing factor reads as 0 and
    // leaves the decision to the name.
    double metres = unit->Number(1);
    std::string k = Key(unit->Text());
    if (k == "meter" || k == "metre" || (metres > 0.9999999 && metres < 1.0000001)) return "m";
    if (k == "kilometer" || k == "kilometre") return "km";
    if (k == "footus" || k == "usfoot" || k == "ussurveyfoot") return "survey ft";
    if (k == "foot" || k == "footintl" || k == "internationalfoot") return "ft";
    return nullptr;
}

// Value 0 of a PARAMETER node is its name and value 1 its number. Names are compared through Key,
// so case and underscores do not matter, and the first match wins.
double Parameter(const WktNode* projcs, const char* name, double fallback, bool* found = nullptr) {
    for (const auto& c : projcs->children) {
        if (!StrEqualNoCase(c->name.c_str(), "PARAMETER")) continue;
        if (Key(c->Text()) == Key(name)) {
            if (found) *found = true;
            return c->Number(1);
        }
    }
    return fallback;
}

std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.12g", v);
    return b;
}

// Leaves out untouched unless it succeeds. A transverse Mercator on WGS 1984 with meridian 9,
// scale 0.9996 and easting 500000 gives: CoordSys Earth Projection 8, 104, "m", 9, 0, 0.9996,
// 500000, 0.
bool ClauseOf(const WktNode* root, std::string* out) {
    char head[80];
    if (StrEqualNoCase(root->name.c_str(), "GEOGCS")) {
        int datum = DatumNumber(root);
        if (!datum) return false;
        std::snprintf(head, sizeof head, "CoordSys Earth Projection 1, %d", datum);
        *out = head;
        return true;
    }
    if (!StrEqualNoCase(root->name.c_str(), "PROJCS")) return false;
    int datum = DatumNumber(root->Child("GEOGCS"));
    const WktNode* projection = root->Child("PROJECTION");
    const char* units = UnitName(root->Child("UNIT"));
    if (!datum || !projection || !units) return false;
    std::string p = Key(projection->Text());
    // The inner call supplies the fallback, so Central_Meridian wins over Longitude_Of_Center, and
    // 0 is used when neither is there.
    double lon0 = Parameter(root, "Central_Meridian", Parameter(root, "Longitude_Of_Center", 0));
    double lat0 = Parameter(root, "Latitude_Of_Origin", Parameter(root, "Latitude_Of_Center", 0));
    double fe = Parameter(root, "False_Easting", 0);
    double fn = Parameter(root, "False_Northing", 0);
    double k = Parameter(root, "Scale_Factor", 1);
    // Each default rests on the value before it: with one parallel given both are equal, with none
    // both are the latitude of origin. The order of these lines matters.
    double sp1 = Parameter(root, "Standard_Parallel_1", lat0);
    double sp2 = Parameter(root, "Standard_Parallel_2", sp1);
    int type = 0;
    std::vector<double> values;
    if (p == "transversemercator" || p == "gausskruger") {
        type = 8;
        values = {lon0, lat0, k, fe, fn};
    } else if (p == "lambertconformalconic" || p == "lambertconformalconic2sp") {
        type = 3;
        values = {lon0, lat0, sp1, sp2, fe, fn};
    } else if (p == "albers" || p == "albersconicequalarea") {
        type = 9;
        // The clause carries just the meridian here, so a shifted or scaled Mercator is refused
        // instead of losing those values.
        values = {lon0, lat0, sp1, sp2, fe, fn};
    } else if ((p == "mercator" || p == "mercator1sp") && fe == 0 && fn == 0 && k == 1) {
        type = 10;
        values = {lon0};
    } else if (p == "stereographic" || p == "polarstereographic") {
        type = 20;
        values = {lon0, lat0, k, fe, fn};
    } else {
        return false;
    }
    std::snprintf(head, sizeof head, "CoordSys Earth Projection %d, %d, \"%s\"", type, datum, units);
    *out = head;
    for (double v : values) *out += ", " + Num(v);
    return true;
}

}  // namespace

bool ShapefilePrjClause(const char* shapefilePath, std::string* clause) {
    char path[kPathSize];
    StrCopyBounded(path, shapefilePath ? shapefilePath : "", sizeof path);
    PathSetExtension(path, ".prj");
    char found[kPathSize];
    if (!PathFileExists(path, kFileKindAnyName)) {
        // The lookup without regard to case runs only when the exact name is missing.
        if (!PathFindCase(path, found, sizeof found)) return false;
        StrCopyBounded(path, found, sizeof path);
    }
    FileHandle f = FileNewHandleAny(path, kFileKindAnyName);
    if (f <= 0) return false;
    // At most 8191 bytes are read; a root node that is not closed within them fails to parse.
    std::string text(8192, '\0');
    std::int32_t n = 0;
    if (FileOpen(f, kFileAccessRead, nullptr) >= 0) {
        n = FileRead(f, text.data(), static_cast<std::int32_t>(text.size() - 1));
        FileClose(f);
    }
    // The handle is released whether or not the file could be opened, while the close belongs to a
    // successful open.
    FileRelease(f);
    if (n <= 0) return false;
    text.resize(static_cast<std::size_t>(n));
    WktParser parser{text.c_str()};
    std::unique_ptr<WktNode> root = parser.Node();
    return root && ClauseOf(root.get(), clause);
}
