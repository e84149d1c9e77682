#pragma once
// What the program knows of the GML library: the names it looks up after
// loading libgmlbridge.so from its own library folder, and the types of
// those entries. The program includes this header only (and links nothing of
// the library); the library's own code includes it too, so both sides share
// one declaration of each type.

#include <cstdint>

#include "geometry/rect.h"

// The library's file and the name it is known by to itself.
inline constexpr char kGmlBridgeLibrary[] = "libgmlbridge.so";

// The start and end of the library (the loader's attach and detach): the
// program calls InitUtilities right after loading the library and UtilTerm
// right before unloading it. A false start means the library must not be used.
using GmlSharingRetryFn = bool (*)(const char* path, int attempt);
using GmlInitUtilitiesFn = bool (*)(const char* moduleName, bool closeAtOnce, GmlSharingRetryFn retry);
using GmlUtilTermFn = void (*)();
inline constexpr char kGmlInitUtilitiesName[] = "InitUtilities";
inline constexpr char kGmlUtilTermName[] = "UtilTerm";

// Draining the library's error list: the report call-back takes all messages
// as one text; the retrieve call-back takes each error's code and its two
// insert texts, which are not terminated (their lengths say where they end).
using UtilErrorReportCallback = void (*)(const char* text);
using UtilErrorRetrieveCallback = void (*)(int& code, const char*& insert0, unsigned& length0,
                                           const char*& insert1, unsigned& length1);

// The library's exported names carry this mark; everything else stays inside.
#define GML_EXPORT __attribute__((visibility("default")))

// The eleven names the program binds after the start, all of them or the
// library is not used. The classes are the library's (declared where the
// library defines them); the program knows them only as these entries and
// the objects they make. Class members are looked up by their mangled names,
// which these declarations of the library's give:
//   OVKSGMLImport* CreateOVKSGMLImport(const char* path, int importType)   (C)
//   long DestroyOVKSGMLImport(OVKSGMLImport* import)                        (C)
//   static WMSClient* WMSClient::Create(const char* imageExtensions)
//   static void WMSClient::Destroy(WMSClient*& client)
//   static bool WMSClient::RetrieveErrors(UtilErrorRetrieveCallback callback)
//   static WFSClient* WFSClient::Create()
//   static void WFSClient::Destroy(WFSClient*& client)
//   static bool WFSClient::RetrieveErrors(UtilErrorRetrieveCallback callback)
//   static void WFSGetFeatureXml::Destroy(WFSGetFeatureXml*& document)
//   static WFSFilter* WFSFilter::Create(const WFSFilter* source)
//   static void WFSFilter::Destroy(WFSFilter*& filter)
class OVKSGMLImport;
class WMSClient;
class WFSClient;
class WFSGetFeatureXml;
class WFSFilter;
class WMSCapabilities;
class WMSMapDefinition;
class WMSServerList;
class WFSServerList;
class WFSCapabilities;
class WFSColumnInfo;
inline constexpr const char* kGmlBoundNames[11] = {
    "CreateOVKSGMLImport",
    "DestroyOVKSGMLImport",
    "_ZN9WMSClient6CreateEPKc",
    "_ZN9WMSClient7DestroyERPS_",
    "_ZN9WMSClient14RetrieveErrorsEPFvRiRPKcRjS3_S4_E",
    "_ZN9WFSClient6CreateEv",
    "_ZN9WFSClient7DestroyERPS_",
    "_ZN9WFSClient14RetrieveErrorsEPFvRiRPKcRjS3_S4_E",
    "_ZN16WFSGetFeatureXml7DestroyERPS_",
    "_ZN9WFSFilter6CreateEPKS_",
    "_ZN9WFSFilter7DestroyERPS_",
};
using GmlImportCreateFn = OVKSGMLImport* (*)(const char* path, int importType);
using GmlImportDestroyFn = long (*)(OVKSGMLImport* import);
using GmlWmsCreateFn = WMSClient* (*)(const char* imageExtensions);
using GmlWmsDestroyFn = void (*)(WMSClient*& client);
using GmlWfsCreateFn = WFSClient* (*)();
using GmlWfsDestroyFn = void (*)(WFSClient*& client);
using GmlRetrieveErrorsFn = bool (*)(UtilErrorRetrieveCallback callback);
using GmlGetFeatureXmlDestroyFn = void (*)(WFSGetFeatureXml*& document);
using GmlFilterCreateFn = WFSFilter* (*)(const WFSFilter* source);
using GmlFilterDestroyFn = void (*)(WFSFilter*& filter);

// Optional, not one of the eleven: the host's wait call-back. A request of
// the clients tells it once that it begins to wait (phase 0), then calls it
// about every 100 ms while it waits for its server (phase 1: true stops the
// request, which fails as cancelled), and tells it once of its end (phase 2:
// whole, failed or closed). A library without it blocks within its time-outs.
enum : int { kGmlWaitBegin = 0, kGmlWaitTurn = 1, kGmlWaitEnd = 2 };
using GmlRequestWaitFn = bool (*)(int phase);
using GmlSetRequestWaitFn = void (*)(GmlRequestWaitFn wait);
inline constexpr char kGmlSetRequestWaitName[] = "UtilSetRequestWait";

// ---- The GML import's host rows ----
// One cell of a host row: 64 bytes of a fixed layout that both deliverables
// read and write field by field (little-endian, fixed widths). The value at
// position 8 is 8 bytes wide and holds a whole pointer (the texts of types 0
// and 1); the geometry record's 4-byte reference fields hold the 32-bit
// position, plus one, of their data in the row's data block, which the
// library keeps while it calls the host's Row and which OVKSRowData
// resolves (0 is no data).
struct OVKSAllType {
    alignas(8) unsigned char bytes[64];
};
static_assert(sizeof(OVKSAllType) == 64, "a host row cell is 64 bytes");

enum : unsigned char {
    kOvksNone = 0,
    kOvksText = 1,
    kOvksDecimal = 2,
    kOvksInteger = 3,
    kOvksSmallInteger = 4,
    kOvksDate = 5,
    kOvksLogical = 6,
    kOvksFloat = 8,
    kOvksGeometry = 13,
};

// Positions in the cell; the geometry record (type 13) fills 8 to 63.
enum : unsigned {
    kOvksTypePos = 0,
    kOvksValuePos = 8,
    kHostGeoKindPos = 8,
    kHostGeoPenPos = 12,
    kHostGeoBrushPos = 16,
    kHostGeoFontPos = 20,
    kHostGeoSymbolPos = 24,
    kHostGeoSymbolAnglePos = 28,
    kHostGeoFontStylePos = 30,
    kHostGeoTextColourPos = 32,
    kHostGeoTextPos = 36,
    kHostGeoTextAnglePos = 40,
    kHostGeoAnchorPos = 42,
    kHostGeoTextHeightPos = 48,
    kHostGeoPartCountPos = 56,
    kHostGeoPartsPos = 60,
};
// Geometry kinds of the record.
enum : unsigned char {
    kHostGeoNone = 0,
    kHostGeoPoint = 1,
    kHostGeoLine = 2,
    kHostGeoPolyline = 4,
    kHostGeoRegion = 5,
    kHostGeoText = 6,
    kHostGeoMultipoint = 13,
    kHostGeoCollection = 14,
};
// One part of a geometry record: 12 bytes (point count, hole count, unused,
// the reference of its points: point count pairs of int32 x, y).
inline constexpr unsigned kHostPartSize = 12;
inline constexpr unsigned kHostPartPointCountPos = 0;
inline constexpr unsigned kHostPartHoleCountPos = 4;
inline constexpr unsigned kHostPartPointsPos = 8;

inline unsigned OvksGetU8(const unsigned char* p, unsigned pos) {
    return p[pos];
}
inline unsigned OvksGetU16(const unsigned char* p, unsigned pos) {
    return unsigned(p[pos]) | unsigned(p[pos + 1]) << 8;
}
inline unsigned OvksGetU32(const unsigned char* p, unsigned pos) {
    return unsigned(p[pos]) | unsigned(p[pos + 1]) << 8 | unsigned(p[pos + 2]) << 16 |
           unsigned(p[pos + 3]) << 24;
}
inline int OvksGetI32(const unsigned char* p, unsigned pos) {
    return static_cast<int>(OvksGetU32(p, pos));
}
inline short OvksGetI16(const unsigned char* p, unsigned pos) {
    return static_cast<short>(OvksGetU16(p, pos));
}
inline unsigned long long OvksGetU64(const unsigned char* p, unsigned pos) {
    return static_cast<unsigned long long>(OvksGetU32(p, pos)) |
           static_cast<unsigned long long>(OvksGetU32(p, pos + 4)) << 32;
}
inline double OvksGetF64(const unsigned char* p, unsigned pos) {
    const unsigned long long bits = OvksGetU64(p, pos);
    double v;
    __builtin_memcpy(&v, &bits, 8);
    return v;
}
inline void OvksPutU8(unsigned char* p, unsigned pos, unsigned v) {
    p[pos] = static_cast<unsigned char>(v);
}
inline void OvksPutU16(unsigned char* p, unsigned pos, unsigned v) {
    p[pos] = static_cast<unsigned char>(v);
    p[pos + 1] = static_cast<unsigned char>(v >> 8);
}
inline void OvksPutU32(unsigned char* p, unsigned pos, unsigned v) {
    for (unsigned i = 0; i < 4; ++i) p[pos + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void OvksPutU64(unsigned char* p, unsigned pos, unsigned long long v) {
    for (unsigned i = 0; i < 8; ++i) p[pos + i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void OvksPutF64(unsigned char* p, unsigned pos, double v) {
    unsigned long long bits;
    __builtin_memcpy(&bits, &v, 8);
    OvksPutU64(p, pos, bits);
}
// The text pointer of a cell of type 0 or 1 (valid while Row runs).
inline const char* OvksCellText(const OVKSAllType* cell) {
    return reinterpret_cast<const char*>(
        static_cast<unsigned long long>(OvksGetU64(cell->bytes, kOvksValuePos)));
}

// The geometry record of a cell of type 13, read through its positions.
struct HostGeometry {
    unsigned char bytes[56];  // cell positions 8 to 63
};
struct HostGeometryPart {
    unsigned char bytes[kHostPartSize];
};
static_assert(sizeof(HostGeometry) == 56 && sizeof(HostGeometryPart) == 12, "geometry record sizes");

// The placement of a cartographic text that a reader passes with a row
// (inside the library only): the adaptor takes the text over.
struct TextPlacement {
    unsigned char present;
    char* text;
    short font;
    int category;  // 4 historic interest, 5 inland water, 8 administrative, 15 tidal water, else 0
    double height;
    short angle;  // tenths of a degree
    unsigned short anchor;
};

// The host's side of an import: the library calls these on the caller's
// thread, inside Import (or a WFS read). Slot 0 is the host's own.
class OVKSGMLImportCB {
  public:
    virtual ~OVKSGMLImportCB() = default;
    virtual bool Begin() = 0;
    virtual bool Row(OVKSAllType** row) = 0;
    virtual bool End() = 0;
    virtual bool Progress(int position) = 0;
};

// A column of a feature table of the national agency's product as the
// import describes it: 132 bytes (name, GmlValue type code, width, decimals).
struct OSGBColumnInfo {
    char name[128];
    unsigned char type;
    unsigned char width;
    unsigned char decimals;
    unsigned char unused;
};
static_assert(sizeof(OSGBColumnInfo) == 132, "a column record is 132 bytes");

// The data a geometry record's reference names, while the library calls Row;
// null for 0 or a position outside the row's data block.
using GmlRowDataFn = const void* (*)(unsigned reference);
inline constexpr char kGmlRowDataName[] = "OVKSRowData";

// The GML import of a file, as the host calls it (operations in slot order):
// the feature tables the file holds (names owned by the object), a table's
// column count and columns (with the authority and code of its coordinates),
// and the import of a table's rows through the host's callback. Made by
// CreateOVKSGMLImport, freed by DestroyOVKSGMLImport.
// An interface only (its one implementation is the library's), so a host
// built with the sanitizers finds everything it checks a call through here.
class OVKSGMLImport {
  public:
    virtual ~OVKSGMLImport() = default;
    virtual int GetTables(const char*** names) = 0;
    virtual int GetColumnCount(const char* table) = 0;
    virtual int GetTableInfo(const char* table, OSGBColumnInfo* columns, char* authority, int* code) = 0;
    virtual void Import(const char* table, OVKSAllType** row, OVKSGMLImportCB* host) = 0;

    GML_EXPORT static OVKSGMLImport* Create(const char* file, int type);
    GML_EXPORT static long Destroy(OVKSGMLImport* import);
};

// ---- The objects of the WMS and WFS clients, as the host calls them ----
// Each interface lists its operations in the order of their slots; the first
// is the deleting destructor. What an operation hands out through an
// out-pointer is the caller's (freed through its Release, or Destroy for the
// clients), except the capabilities documents, which their client keeps.
// Rectangles are minimum x, minimum y, maximum x, maximum y.

class VersionNumber;
class OvRasterEngine;
class WMSLayer;
class WMSStyle;
class WMSSRSImpl;
class WMSSRSEnumerator;
class WMSServerEntry;
class WFSServerEntry;

class WMSClient {
  public:
    virtual ~WMSClient() = default;
    virtual bool GetCapabilities(WMSCapabilities** out, const char* url, const char* answerFile) = 0;
    virtual bool CreateMapDefinition(WMSMapDefinition** out, const char* file) = 0;
    virtual bool CreateServerList(WMSServerList** out, const char* file) = 0;
    virtual void SetTimeouts(int connect, int send, int receive) = 0;
    virtual bool CachedCapabilities(WMSCapabilities** out, const char* url, const char* answerFile) = 0;
    virtual bool AcceptsImageFormat(const VersionNumber& version, const char* format) = 0;
    virtual bool AcceptsInfoFormat(const VersionNumber& version, const char* format) = 0;
    virtual bool FindPreferredFormat(const VersionNumber& version, const char* const* formats, unsigned count,
                                     int& index) = 0;
    virtual OvRasterEngine* GetRasterEngineObject() = 0;

    GML_EXPORT static WMSClient* Create(const char* imageFormats);
    GML_EXPORT static void Destroy(WMSClient*& client);
    GML_EXPORT static bool ReportErrors(UtilErrorReportCallback callback);
    GML_EXPORT static bool RetrieveErrors(UtilErrorRetrieveCallback callback);
};

class WFSClient {
  public:
    virtual ~WFSClient() = default;
    virtual bool GetCapabilities(WFSCapabilities** out, const char* url, const char* answerFile) = 0;
    virtual bool GetFeatureTypeDescription(WFSColumnInfo** out, const char* url, const char* typeName,
                                           const char* answerFile) = 0;
    virtual bool OpenGetFeatureXml(WFSGetFeatureXml** out, const char* tableDescriptionFile) = 0;
    virtual bool MakeGetFeatureXml(WFSGetFeatureXml** out, const char* url, const char* typeName,
                                   const char* srsName) = 0;
    virtual bool CreateServerList(WFSServerList** out, const char* file) = 0;
    virtual void SetTimeouts(int connect, int send, int receive) = 0;
    virtual bool CachedCapabilities(WFSCapabilities** out, const char* url, const char* answerFile) = 0;
    virtual bool CachedFeatureType(WFSColumnInfo** out, const char* url, const char* typeName,
                                   const char* answerFile) = 0;
    virtual bool CreateGetFeatureXmlFromFile(WFSGetFeatureXml** out, const char* file) = 0;
    virtual bool CreateGetFeatureXml(WFSGetFeatureXml** out, const char* url, const char* typeName,
                                     const char* srsName) = 0;
    virtual bool IsOutputFormat(const VersionNumber& version, const char* format) = 0;

    GML_EXPORT static WFSClient* Create();
    GML_EXPORT static void Destroy(WFSClient*& client);
    GML_EXPORT static bool ReportErrors(UtilErrorReportCallback callback);
    GML_EXPORT static bool RetrieveErrors(UtilErrorRetrieveCallback callback);
};

// The fixed column record of the WFS side: the name, then one byte each for
// the type code (WFS column types: 0 None, 1 Char, 2 Decimal, 3 Integer,
// 4 SmallInt, 5 Date, 6 Logical, 8 Float, 13 Geometry), the width, the
// decimals and the mandatory flag.
struct WFSColumnRecord {
    char name[128];
    unsigned char type;
    unsigned char width;
    unsigned char decimals;
    unsigned char mandatory;
};
static_assert(sizeof(WFSColumnRecord) == 132, "the column record is 132 bytes");

class GMLColumnInfoEx;
class GeoObject;
class CoordSys;
class OVXmlDocument;
class XmlNodeWrapper;
class NamespaceSet;
class WFSColumnInfoImpl;

// One OGC filter operator of the WFS side (a server's template, or a copy of
// one bound to a column with its operands): copied through Create, freed
// through Destroy. Kinds: 0 spatial, 1 comparison, 2 like. Operand kinds:
// 0 geometry, 1 number, 2 text, 3 integer, 4 untyped (until bound).
class WFSFilter {
  public:
    virtual ~WFSFilter() = default;
    virtual int GetKind() const = 0;
    virtual const char* GetName() const = 0;
    virtual unsigned GetOperandCount() const = 0;
    virtual bool GetOperandKind(int* out, unsigned index) const = 0;
    virtual bool BindColumn(const GMLColumnInfoEx* column) = 0;
    virtual bool BindColumnRecord(const WFSColumnRecord* column) = 0;
    virtual void SetConnector(const char* text) = 0;
    virtual bool AddGeometryFromBinary(const unsigned char* data, unsigned size, const char* srsName) = 0;
    virtual bool AddGeometry(const GeoObject* geometry, const CoordSys* system) = 0;
    virtual bool AddNumber(double value) = 0;
    virtual bool AddText(const char* text) = 0;
    virtual bool AddInteger(std::int32_t value) = 0;
    virtual bool GetPropertyName(const char** out) const = 0;
    virtual bool GetConnector(const char** out) const = 0;
    virtual bool GetGeometry(const GeoObject** geometry, const CoordSys** system, unsigned index) const = 0;
    virtual bool GetNumber(double* out, unsigned index) const = 0;
    virtual bool GetText(const char** out, unsigned index) const = 0;
    virtual bool GetInteger(std::int32_t* out, unsigned index) const = 0;
    virtual int AddOperand(int kind) = 0;
    virtual bool BindColumns(WFSColumnInfoImpl* description) = 0;
    virtual bool WriteXml(OVXmlDocument* document, XmlNodeWrapper* parent, const NamespaceSet* namespaces,
                          WFSColumnInfoImpl* description, bool qualify) = 0;

    GML_EXPORT static WFSFilter* Create(const WFSFilter* source);
    GML_EXPORT static void Destroy(WFSFilter*& filter);
};

// The SRS a WFS feature type announces, split into authority and code.
class WFSSRSImpl {
  public:
    virtual ~WFSSRSImpl() = default;
    virtual const char* GetAuthority() = 0;
    virtual const char* GetCode() = 0;
    virtual const char* GetText() = 0;
    virtual bool GetCodeNumber(unsigned* out) = 0;
    virtual const char* GetSrsName() = 0;
    virtual const char* GetCodeText() = 0;
};

// One feature type of a WFS server's capabilities (the capabilities keep it).
class WFSFeatureType {
  public:
    virtual ~WFSFeatureType() = default;
    virtual const char* GetTitle() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetNamespacePrefix() = 0;
    virtual const char* GetQualifiedName() = 0;
    virtual const char* GetAbstract() = 0;
    virtual bool GetSRS(WFSSRSImpl** out) = 0;
    virtual bool GetLatLongBoundingBox(DRect* out) = 0;
    virtual bool HasLatLongBoundingBox() = 0;
    virtual const char* GetNamespaceUri() = 0;
    virtual void SetTitle(const char* text) = 0;
    virtual void SetAbstract(const char* text) = 0;
    virtual void SetSRS(const char* srsName) = 0;
    virtual bool SetLatLongBoundingBox(const DRect* box) = 0;
};

// The filter operators a WFS server announces, as template filters.
class WFSFilterCapabilities {
  public:
    virtual ~WFSFilterCapabilities() = default;
    virtual bool HasSpatialOperators() = 0;
    virtual unsigned GetSpatialOperatorCount() = 0;
    virtual bool GetSpatialOperator(WFSFilter** out, unsigned index) = 0;
    virtual bool HasEquals() = 0;
    virtual bool HasDisjoint() = 0;
    virtual bool HasTouches() = 0;
    virtual bool HasWithin() = 0;
    virtual bool HasOverlaps() = 0;
    virtual bool HasCrosses() = 0;
    virtual bool HasIntersects() = 0;
    virtual bool HasContains() = 0;
    virtual bool HasDWithin() = 0;
    virtual bool HasBeyond() = 0;
    virtual bool HasBBOX() = 0;
    virtual bool HasScalarOperators() = 0;
    virtual bool HasSimpleComparisons() = 0;
    virtual unsigned GetScalarOperatorCount() = 0;
    virtual bool GetScalarOperator(WFSFilter** out, unsigned index) = 0;
    virtual bool HasLike() = 0;
    virtual bool HasNullCheck() = 0;
    virtual bool HasBetween() = 0;
    virtual bool HasLogicalOperators() = 0;
    virtual bool HasArithmeticOperators() = 0;
    virtual bool HasSimpleArithmetic() = 0;
};

// The WFS side's capabilities document and feature type description, which
// their client keeps.
class WFSCapabilities {
  public:
    virtual ~WFSCapabilities() = default;
    virtual const char* GetUrl() = 0;
    virtual const char* GetDescribeFeatureTypeUrl() = 0;
    virtual const char* GetGetFeatureUrl() = 0;
    virtual int DescribeFeatureTypeUsesPost() = 0;
    virtual int GetFeatureUsesPost() = 0;
    virtual const VersionNumber& GetVersion() = 0;
    virtual const char* GetServiceName() = 0;
    virtual const char* GetServiceTitle() = 0;
    virtual const char* GetServiceAbstract() = 0;
    virtual unsigned GetFeatureTypeCount() = 0;
    virtual bool GetFeatureType(WFSFeatureType** out, unsigned index) = 0;
    virtual bool FindFeatureType(WFSFeatureType** out, const char* name) = 0;
    virtual unsigned GetResultFormatCount() = 0;
    virtual bool GetResultFormat(const char** out, unsigned index) = 0;
    virtual bool SupportsGml2() = 0;
    virtual WFSFilterCapabilities* GetFilterCapabilities() = 0;
};
// The columns of one feature type: records (name, type, width, decimals,
// mandatory) and the GML side's descriptions, in column order.
class WFSColumnInfo {
  public:
    virtual ~WFSColumnInfo() = default;
    virtual unsigned GetColumnCount() = 0;
    virtual bool GetColumnInfo(GMLColumnInfoEx** out, unsigned index) = 0;
    virtual bool GetColumnRecord(WFSColumnRecord** out, unsigned index) = 0;
    virtual unsigned GetAttributeColumnCount() = 0;
    virtual bool GetAttributeColumnInfo(GMLColumnInfoEx** out, unsigned n) = 0;
    virtual bool GetAttributeColumnRecord(WFSColumnRecord** out, unsigned n) = 0;
    virtual const char* GetUrl() = 0;
    virtual const char* GetTypeName() = 0;
    virtual bool FindColumn(const char* name, unsigned* index) = 0;
    virtual const char* GetDescribeFeatureTypeUrl() = 0;
    virtual int DescribeFeatureTypeUsesPost() = 0;
};

// One GetFeature query of a WFS feature type (server addresses, columns,
// coordinate system, property names, filters, maximum): its features are
// read into the host's rows through its callback. Freed through Destroy.
class WFSGetFeatureXml {
  public:
    virtual ~WFSGetFeatureXml() = default;
    virtual WFSGetFeatureXml* Clone() = 0;
    virtual const char* GetCapabilitiesUrl() = 0;
    virtual const char* GetFeatureUrl() = 0;
    virtual const char* GetTypeName() = 0;
    virtual bool GetCoordSysText(char* buffer, unsigned size) = 0;
    virtual const char* GetSrsName() = 0;
    virtual bool SetCoordSys(const char* srsName) = 0;
    virtual const char* SetSrsName(const char* text) = 0;
    virtual bool AddPropertyName(const char* name) = 0;
    virtual void ClearPropertyNames() = 0;
    virtual bool AddFilter(WFSFilter* filter) = 0;
    virtual void ClearFilters() = 0;
    virtual void EnableMaxFeatures(bool on) = 0;
    virtual void SetMaxFeatures(int count) = 0;
    virtual bool GetMaxFeatures(int* count) = 0;
    virtual unsigned GetColumnCount() = 0;
    virtual bool FindColumnInfo(GMLColumnInfoEx** out, const char* name) = 0;
    virtual bool FindColumn(WFSColumnRecord** out, const char* name) = 0;
    virtual bool GetColumnInfo(GMLColumnInfoEx** out, unsigned index) = 0;
    virtual bool GetColumn(WFSColumnRecord** out, unsigned index) = 0;
    virtual unsigned GetAttributeColumnCount() = 0;
    virtual bool GetAttributeColumnInfo(GMLColumnInfoEx** out, unsigned n) = 0;
    virtual bool GetAttributeColumn(WFSColumnRecord** out, unsigned n) = 0;
    virtual unsigned GetPropertyNameCount() = 0;
    virtual bool GetPropertyColumnInfo(GMLColumnInfoEx** out, unsigned index) = 0;
    virtual bool GetPropertyName(const char** out, unsigned index) = 0;
    virtual unsigned GetFilterCount() = 0;
    virtual bool GetFilter(WFSFilter** out, unsigned index) = 0;
    virtual bool SaveTableDescription(const char* file) = 0;
    virtual bool BuildGetFeatureUrl(char* buffer) = 0;
    virtual long long RetrieveFeatures(bool reuse, const char* file) = 0;
    virtual bool ReadFeatures(void* ignored, OVKSAllType** row, OVKSGMLImportCB* callback, bool reuse,
                              const char* file) = 0;
    virtual const char* GetDescribeFeatureTypeUrl() = 0;
    virtual int DescribeFeatureTypeUsesPost() = 0;
    virtual int GetFeatureUsesPost() = 0;
    virtual bool HasFilter() = 0;

    GML_EXPORT static void Destroy(WFSGetFeatureXml*& document);
};

// What the capabilities document and every layer share: the layers below.
class WMSLayerContainer {
  public:
    virtual ~WMSLayerContainer() = default;
    virtual unsigned GetLayerCount() = 0;
    virtual unsigned CountLayers(bool onlyRequestable) = 0;
    virtual bool FindLayer(WMSLayer** out, const char* name) = 0;
    virtual bool GetLayer(WMSLayer** out, unsigned index) = 0;
};

class WMSLayer : public WMSLayerContainer {
  public:
    virtual bool IsRequestable() = 0;
    virtual bool IsQueryable() = 0;
    virtual const char* GetTitle() = 0;
    virtual const char* GetName() = 0;
    virtual const char* GetAbstract() = 0;
    virtual unsigned GetStyleCount() = 0;
    virtual bool FindStyle(WMSStyle** out, const char* name) = 0;
    virtual bool GetStyle(WMSStyle** out, unsigned index) = 0;
    virtual bool FindStyleIndex(int* index, const char* name) = 0;
    virtual int GetSelectedStyle() = 0;
    virtual void SetSelectedStyle(unsigned index) = 0;
    virtual unsigned GetSRSCount() = 0;
    virtual bool GetSRS(WMSSRSImpl** out, unsigned index) = 0;
    virtual bool CreateSRSEnumerator(WMSSRSEnumerator** out, bool inherited) = 0;
    virtual bool GetLatLonBoundingBox(DRect* out) = 0;
    virtual bool GetBoundingBox(const char* srs, DRect* out) = 0;
    virtual bool GetNoSubsets() = 0;
    virtual bool GetFixedWidth() = 0;
    virtual bool GetFixedHeight() = 0;
    virtual bool HasLatLonBoundingBox() = 0;
    virtual void SetQueryable(bool on) = 0;
    virtual void SetNoSubsets(bool on) = 0;
    virtual void SetFixedWidth(bool on) = 0;
    virtual void SetFixedHeight(bool on) = 0;
    virtual const char* SetTitle(const char* text) = 0;
    virtual const char* SetName(const char* text) = 0;
    virtual const char* SetAbstract(const char* text) = 0;
    virtual const char* AddSRS(const char* text) = 0;
    virtual const char* AddStyle(const char* name, const char* title) = 0;
    virtual bool SetLatLonBoundingBox(const DRect* box) = 0;
    virtual bool SetBoundingBox(const char* srs, const DRect* box) = 0;
};

class WMSStyle {
  public:
    virtual ~WMSStyle() = default;
    virtual const char* GetName() = 0;
    virtual const char* GetTitle() = 0;
};

// One spatial reference system identifier, split at its first colon.
class WMSSRSImpl {
  public:
    virtual ~WMSSRSImpl() = default;
    virtual const char* GetAuthority() = 0;
    virtual const char* GetCode() = 0;
    virtual bool GetCodeNumber(unsigned* out) = 0;
    virtual const char* GetText() = 0;
};

class WMSSRSEnumerator {
  public:
    virtual ~WMSSRSEnumerator() = default;
    virtual void Release() = 0;
    virtual bool Reset() = 0;
    virtual bool Next(WMSSRSImpl** out) = 0;
    virtual bool Contains(const char* text) = 0;
};

class WMSCapabilities : public WMSLayerContainer {
  public:
    virtual const char* GetServerUrl() = 0;
    virtual const char* GetMapUrl() = 0;
    virtual const char* GetFeatureInfoUrl() = 0;
    virtual const VersionNumber& GetVersion() = 0;
    virtual const char* GetServiceName() = 0;
    virtual const char* GetServiceTitle() = 0;
    virtual const char* GetServiceAbstract() = 0;
    virtual int GetMapFormatCount() = 0;
    virtual int GetDefaultMapFormat() = 0;
    virtual bool GetMapFormat(const char** out, int index) = 0;
    virtual bool CheckFeatureInfoSupport(bool report) = 0;
    virtual bool HasFeatureInfoFormat(const char* format) = 0;
    virtual int GetFeatureInfoFormatCount() = 0;
    virtual int GetDefaultFeatureInfoFormat() = 0;
    virtual bool GetFeatureInfoFormat(const char** out, int index) = 0;
    virtual int GetSRSCount() = 0;
    virtual bool GetSRS(WMSSRSImpl** out, int index) = 0;
    virtual int GetExceptionFormatCount() = 0;
    virtual bool GetExceptionFormatAt(const char** out, int index) = 0;
    virtual bool CreateMapDefinition(WMSMapDefinition** out, const char* fileName) = 0;
};

class WMSMapDefinition {
  public:
    virtual ~WMSMapDefinition() = default;
    virtual void Release() = 0;
    virtual bool Clone(WMSMapDefinition** out, const char* fileName) = 0;
    virtual bool GetCapabilities(WMSCapabilities** out, const char* answerFile) = 0;
    virtual bool GetMap(const DRect* box, int width, int height, const char* imageFile) = 0;
    virtual bool GetFeatureInfo(const DRect* box, int width, int height, int x, int y,
                                const char* answerFile) = 0;
    virtual bool GetFeatureInfoAs(const DRect* box, int width, int height, int x, int y,
                                  const char* infoFormat, const char* answerFile) = 0;
    virtual bool HasQueryableLayers(bool report) = 0;
    virtual bool AddLayer(WMSLayer* layer, const char* style) = 0;
    virtual unsigned GetLayerCount() = 0;
    virtual bool GetLayer(unsigned index, char* name, unsigned nameSize, char* style, unsigned styleSize) = 0;
    virtual bool RemoveLayer(unsigned index) = 0;
    virtual bool SetLayerStyle(unsigned index, const char* style) = 0;
    virtual bool MoveLayerUp(unsigned index) = 0;
    virtual bool MoveLayerDown(unsigned index) = 0;
    virtual bool GetSRS(char* buffer, unsigned size) = 0;
    virtual bool SetSRS(const char* srs) = 0;
    virtual bool CreateSRSEnumerator(WMSSRSEnumerator** out, bool inherited) = 0;
    virtual bool GetImageFormat(char* buffer, unsigned size) = 0;
    virtual bool SetImageFormat(const char* format) = 0;
    virtual bool GetTransparent(bool* out) = 0;
    virtual bool SetTransparent(bool transparent) = 0;
    virtual bool GetBackgroundColor(unsigned long* out) = 0;
    virtual bool SetBackgroundColor(unsigned long colour) = 0;
    virtual bool GetLatLonBoundingBox(DRect* out) = 0;
    virtual bool GetBoundingBox(DRect* out) = 0;
    virtual bool GetImageFileExtension(char* buffer, unsigned size) = 0;
    virtual bool GetInfoFileExtension(const char* infoFormat, const char** ext) = 0;
};

// A server list file and its entries (the two services' lists are twins).
template <class Entry>
class OgcServerList {
  public:
    virtual ~OgcServerList() = default;
    virtual void Release() = 0;
    virtual bool CreateServer(Entry** out, const char* address, const char* description) = 0;
    virtual bool AddServerEntry(Entry* entry) = 0;
    virtual bool AddServer(const char* address, const char* description) = 0;
    virtual bool RemoveServer(Entry* entry) = 0;
    virtual bool FirstServer(Entry** out) = 0;
    virtual bool NextServer(Entry** out) = 0;
    virtual bool SetDefault(Entry* entry) = 0;
    virtual bool GetDefault(Entry** out) = 0;
    virtual bool Save() = 0;
};

class OgcServerEntry {
  public:
    virtual ~OgcServerEntry() = default;
    virtual void Release() = 0;
    virtual const char* GetAddress() = 0;
    virtual bool SetAddress(const char* text) = 0;
    virtual const char* GetDescription() = 0;
    virtual bool SetDescription(const char* text) = 0;
};
class WMSServerEntry : public OgcServerEntry {};
class WFSServerEntry : public OgcServerEntry {};
class WMSServerList : public OgcServerList<WMSServerEntry> {};
class WFSServerList : public OgcServerList<WFSServerEntry> {};
