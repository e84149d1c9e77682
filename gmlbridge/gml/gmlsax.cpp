// The GML names table, the national agency's dictionary, and the bases of the
// streaming readers' handlers.
#include "gmlbridge/gml/gmlsax.h"

#include <cstdio>
#include <cstring>

#include "core/charset.h"
#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/utiltext.h"
#include "gmlbridge/gml/gmlvalue.h"
#include "res/lexids.h"

namespace {

// Holds the fixed tables behind the streaming readers and the behaviour their handlers share. The
// tables give the kind of each GML name and the columns of each feature class. One OSGBDictionary,
// built from them at the first Acquire, serves all handlers by reference count: SaxHandlerBase
// takes a reference when made and returns it when destroyed. Parse events return 0 to go on or
// kSaxStop to end the parse.
struct NameKind {
    const char* name;
    std::int32_t kind;
};
// Names are matched whole, prefix and case included. Some have kind 0, so KindOf needs -1 for a
// name that is not listed.
constexpr NameKind kGmlNames[] = {
    {"gml:Point", 1},
    {"gml:LineString", 4},
    {"gml:LinearRing", 5},
    {"gml:Polygon", 5},
    {"gml:Box", 7},
    {"gml:MultiPoint", 13},
    {"gml:MultiLineString", 4},
    {"gml:MultiLinearRing", 5},
    {"gml:MultiPolygon", 5},
    {"gml:AbstractFeatureCollectionBaseType", 14},
    {"gml:AbstractFeatureCollectionType", 14},
    {"gml:AbstractFeatureType", 5},
    {"gml:BoundingShapeType", 5},
    {"gml:FeatureAssociationType", 0},
    {"gml:_Geometry", 0},
    {"gml:GeometryPropertyType", 0},
    {"gml:GeometryAssociationType", 0},
    {"gml:AbstractGeometryType", 0},
    {"gml:LineStringPropertyType", 2},
    {"gml:MultiGeometryPropertyType", 0},
    {"gml:MultiLineStringPropertyType", 4},
    {"gml:MultiPointPropertyType", 13},
    {"gml:MultiPolygonPropertyType", 5},
    {"gml:PointPropertyType", 1},
    {"gml:PolygonPropertyType", 5},
    {"gml:pointProperty", 1},
    {"gml:multiPointProperty", 13},
    {"gml:polygonProperty", 5},
    {"gml:multiPolygonProperty", 5},
    {"gml:lineStringProperty", 2},
    {"gml:multiLineStringProperty", 4},
    {"gml:multiGeometryProperty", 5},
};

// Column types of the lists.
struct Col {
    const char* name;
    // One byte each, so 255 is the widest column; a larger constant in these braced initialisers
    // does not compile.
    unsigned char type, width, decimals;
};
// Leads each class list and is the only column of DepartedFeature.
constexpr Col S16{"fid", kGmlString, 16, 0};
constexpr Col kVersion{"Version", kGmlSmallInteger, 0, 0};
constexpr Col kVersionDate{"VersionDate", kGmlString, 10, 0};
constexpr Col kTheme{"Theme", kGmlString, 64, 0};
constexpr Col kFeatureCode{"FeatureCode", kGmlSmallInteger, 0, 0};
constexpr Col kAccuracy{"AccuracyOfPosition", kGmlString, 7, 0};
constexpr Col kReason{"ReasonForChange", kGmlString, 12, 0};
constexpr Col kChangeDate{"ChangeDate", kGmlString, 10, 0};
constexpr Col kGroup{"DescriptiveGroup", kGmlString, 64, 0};
constexpr Col kTerm{"DescriptiveTerm", kGmlString, 64, 0};
constexpr Col kLevel{"PhysicalLevel", kGmlSmallInteger, 0, 0};
constexpr Col kPresence{"PhysicalPresence", kGmlString, 16, 0};
// Closes each class list except that of DepartedFeature.
constexpr Col kObject{"object", kGmlGeoObject, 0, 0};
constexpr Col kOrientationI{"Orientation", kGmlInteger, 0, 0};
constexpr Col kReference{"ReferenceToFeature", kGmlString, 16, 0};
constexpr Col kMake{"Make", kGmlString, 12, 0};
constexpr Col kFont{"Font", kGmlInteger, 0, 0};
constexpr Col kHeight{"Height", kGmlFloat, 0, 0};
constexpr Col kAnchor{"AnchorPosition", kGmlInteger, 0, 0};
constexpr Col kTextString{"TextString", kGmlString, 65, 0};
constexpr Col kArea{"CalculatedAreaValue", kGmlDecimal, 16, 6};
constexpr Col kHeightDatum{"HeightAboveDatum", kGmlFloat, 0, 0};
constexpr Col kHeightGround{"HeightAboveGroundLevel", kGmlFloat, 0, 0};

// The order within a list is kept by the dictionary, so moving an entry moves the column.
const Col kBoundaryLine[] = {S16,         kVersion, kVersionDate, kTheme, kFeatureCode, kAccuracy, kReason,
                             kChangeDate, kGroup,   kTerm,        kLevel, kPresence,    kObject};
const Col kCartoSymbol[] = {S16,    kVersion, kVersionDate,  kTheme, kFeatureCode, kReason,    kChangeDate,
                            kGroup, kTerm,    kOrientationI, kLevel, kPresence,    kReference, kObject};
const Col kCartoText[] = {S16,         kVersion, kVersionDate,  kTheme,  kFeatureCode, kReason,
                          kChangeDate, kGroup,   kTerm,         kMake,   kLevel,       kPresence,
                          kFont,       kHeight,  kOrientationI, kAnchor, kTextString,  kObject};
const Col kTopoArea[] = {S16,         kVersion, kVersionDate, kTheme, kFeatureCode, kArea,     kReason,
                         kChangeDate, kGroup,   kTerm,        kMake,  kLevel,       kPresence, kObject};
const Col kTopoLine[] = {S16,     kVersion,    kVersionDate, kTheme,     kFeatureCode, kAccuracy,
                         kReason, kChangeDate, kGroup,       kTerm,      kHeightDatum, kHeightGround,
                         kMake,   kLevel,      kPresence,    kReference, kObject};
const Col kDeparted[] = {S16};

struct ClassDef {
    const char* name;
    const Col* columns;
    std::size_t count;
};
// The count comes from sizeof, so the list must be an array in view, never a pointer to one.
#define ORV_CLASS(n, list) \
    { n, list, sizeof list / sizeof list[0] }
// Two lists serve two classes each: kTopoLine also describes TopographicPoint, and kTopoArea also
// LandformArea. A change to one of them reaches both classes.
const ClassDef kClasses[] = {
    ORV_CLASS("BoundaryLine", kBoundaryLine),  ORV_CLASS("CartographicSymbol", kCartoSymbol),
    ORV_CLASS("CartographicText", kCartoText), ORV_CLASS("TopographicPoint", kTopoLine),
    ORV_CLASS("TopographicLine", kTopoLine),   ORV_CLASS("TopographicArea", kTopoArea),
    ORV_CLASS("LandformArea", kTopoArea),      ORV_CLASS("DepartedFeature", kDeparted),
};
#undef ORV_CLASS

OSGBDictionary* gDictionary = nullptr;
// References handed out by Acquire and not yet released; the dictionary is deleted when this falls
// back to 0.
int gDictionaryReferences = 0;

}  // namespace

// Converts to the library's code page. With null text the length is ignored and the result is
// empty.
UtilString GmlFromUtf8(const char* text, std::size_t length) {
    const std::string s = CsTextFromUtf8(text ? text : "", static_cast<std::ptrdiff_t>(text ? length : 0),
                                         UtilGetCodePage(), nullptr);
    return UtilString(s.data(), s.size());
}

// ---- CGmlObjectsMap ----

CGmlObjectsMap::CGmlObjectsMap() {
    for (const NameKind& n : kGmlNames) names_.emplace(n.name, n.kind);
}

CGmlObjectsMap* CGmlObjectsMap::Create() {
    try {
        return new CGmlObjectsMap();
    } catch (...) {
        return nullptr;
    }
}

// Searches the constant table, not names_, so the answer does not depend on what a map object
// holds.
bool CGmlObjectsMap::Exists(const char* name) {
    if (!name) return false;
    for (const NameKind& n : kGmlNames)
        if (std::strcmp(n.name, name) == 0) return true;
    return false;
}

long CGmlObjectsMap::Destroy(CGmlObjectsMap* map) {
    delete map;
    return 0;
}

// The name must not be null here, as a string is made from it for the lookup.
std::int32_t CGmlObjectsMap::KindOf(const char* name) const {
    const auto it = names_.find(UtilString(name));
    return it == names_.end() ? -1 : it->second;
}

// ---- OSGBDictionary ----

OSGBDictionary::OSGBDictionary() {
    for (const ClassDef& c : kClasses) {
        OSGBColumnList& list = lists_[UtilString(c.name)];
        for (std::size_t i = 0; i < c.count; ++i) {
            // Zeroed first, so fields not set below hold 0.
            OSGBColumnInfo info{};
            // Cuts at 32 characters and always terminates; the longest name listed,
            // HeightAboveGroundLevel, has 22.
            std::snprintf(info.name, 33, "%s", c.columns[i].name);
            info.type = c.columns[i].type;
            info.width = c.columns[i].width;
            info.decimals = c.columns[i].decimals;
            list.push_back(info);
        }
    }
    // Create reports failure as null instead of throwing, so Acquire has to test this member after
    // construction.
    geometry_ = CGmlObjectsMap::Create();
}

OSGBDictionary::~OSGBDictionary() {
    delete geometry_;
}

// Builds the dictionary on first use. A null result has taken no reference, so it must not be
// paired with a Release.
OSGBDictionary* OSGBDictionary::Acquire() {
    if (!gDictionary) {
        try {
            gDictionary = new OSGBDictionary();
        } catch (...) {
            gDictionary = nullptr;
        }
        // A dictionary without its names map is discarded, and the next Acquire starts afresh.
        if (gDictionary && !gDictionary->geometry_) {
            delete gDictionary;
            gDictionary = nullptr;
        }
        if (!gDictionary) return nullptr;
    }
    ++gDictionaryReferences;
    return gDictionary;
}

void OSGBDictionary::Release() {
    // Testing the count first makes a surplus Release do nothing instead of driving it below 0.
    if (gDictionaryReferences > 0 && --gDictionaryReferences == 0) {
        delete gDictionary;
        gDictionary = nullptr;
    }
}

// The list belongs to the dictionary: the pointer holds only while the caller keeps a reference.
// Null means an unknown class.
const OSGBColumnList* OSGBDictionary::Columns(const char* className) const {
    if (!className) return nullptr;
    const auto it = lists_.find(UtilString(className));
    return it == lists_.end() ? nullptr : &it->second;
}

// ---- SaxHandlerBase ----

SaxHandlerBase::SaxHandlerBase() : dictionary_(OSGBDictionary::Acquire()) {}

SaxHandlerBase::~SaxHandlerBase() {
    // A handler whose Acquire failed holds no reference, and releasing one would take it from
    // another handler.
    if (dictionary_) OSGBDictionary::Release();
}

// Counts the depth that EndElement takes back, so a derived handler that overrides them must call
// both bases or neither.
int SaxHandlerBase::StartElement(const char*, const char* localName, const char*, const XmlSaxAttribute*,
                                 int) {
    ++depth_;
    // Compares four characters only, so any local name beginning with "quit" stops the parse.
    if (localName && std::strncmp(localName, "quit", 4) == 0) return kSaxStop;
    return 0;
}

int SaxHandlerBase::EndElement(const char*, const char*, const char*) {
    --depth_;
    return 0;
}

int SaxHandlerBase::Characters(const char*, std::size_t) {
    return 0;
}

// ---- SaxErrorHandler ----

int SaxErrorHandler::Error(int line, int column, const char* message) {
    // Recoverable errors are treated as fatal: they are reported the same way and end the parse.
    return FatalError(line, column, message);
}

int SaxErrorHandler::FatalError(int line, int, const char* message) {
    // Only the first error is put on the error list; later ones just return the stop again.
    if (!failed_) {
        UtilString text = GmlFromUtf8(message, message ? std::strlen(message) : 0);
        char where[48];
        std::snprintf(where, sizeof where, " (line %d)", line);
        text += where;
        UtilErrorFromResource(4, 805, kLexGmlReadFailed, text.c_str(), nullptr);
    }
    failed_ = true;
    return kSaxStop;
}
