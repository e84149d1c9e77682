#pragma once
// The WFS side's OGC filter operators (templates a server announces, and
// copies bound to a column with their operands), each writing its own
// element of an OGC Filter 1.0 document, and the GML 2 writer of geometry
// operands. Values and column names from the user go into the document as
// element and attribute texts of the XML layer (escaped by it), never as
// markup.
#include "gmlbridge/ogc/wfsnamespaces.h"

class GeoObject;
class CoordSys;

enum : int { kWfsFilterSpatial = 0, kWfsFilterComparison = 1, kWfsFilterLike = 2 };
enum : int {
    kWfsOperandGeometry = 0,
    kWfsOperandNumber = 1,
    kWfsOperandText = 2,
    kWfsOperandInteger = 3,
    kWfsOperandUntyped = 4
};

class WFSFilterImpl final : public WFSFilter, public UtilHeapObject {
  public:
    WFSFilterImpl(const char* name, int kind);
    explicit WFSFilterImpl(const WFSFilterImpl& source);
    WFSFilterImpl& operator=(const WFSFilterImpl&) = delete;
    ~WFSFilterImpl() override;

    int GetKind() const override { return kind_; }
    const char* GetName() const override { return name_.c_str(); }
    unsigned GetOperandCount() const override { return static_cast<unsigned>(kinds_.size()); }
    bool GetOperandKind(int* out, unsigned index) const override;
    bool BindColumn(const GMLColumnInfoEx* column) override;
    bool BindColumnRecord(const WFSColumnRecord* column) override;
    void SetConnector(const char* text) override { connector_ = text ? text : ""; }
    bool AddGeometryFromBinary(const unsigned char* data, unsigned size, const char* srsName) override;
    bool AddGeometry(const GeoObject* geometry, const CoordSys* system) override;
    bool AddNumber(double value) override;
    bool AddText(const char* text) override;
    bool AddInteger(std::int32_t value) override;
    bool GetPropertyName(const char** out) const override;
    bool GetConnector(const char** out) const override;
    bool GetGeometry(const GeoObject** geometry, const CoordSys** system, unsigned index) const override;
    bool GetNumber(double* out, unsigned index) const override;
    bool GetText(const char** out, unsigned index) const override;
    bool GetInteger(std::int32_t* out, unsigned index) const override;
    int AddOperand(int kind) override;
    bool BindColumns(WFSColumnInfoImpl* description) override;
    bool WriteXml(OVXmlDocument* document, XmlNodeWrapper* parent, const NamespaceSet* namespaces,
                  WFSColumnInfoImpl* description, bool qualify) override;

  private:
    struct Operand {
        int kind = kWfsOperandUntyped;
        double number = 0;
        std::int32_t integer = 0;
        UtilString text;
        GeoObject* geometry = nullptr;
        CoordSys* system = nullptr;
    };
    bool BindType(int type);
    bool NextOperand(int kind, Operand** out);
    bool PropertyText(const NamespaceSet* namespaces, WFSColumnInfoImpl* description, bool qualify,
                      UtilString* out) const;
    bool WriteSpatial(OVXmlDocument* document, XmlNodeWrapper* parent, const NamespaceSet* namespaces,
                      const UtilString& property);
    bool WriteScalar(OVXmlDocument* document, XmlNodeWrapper* parent, const NamespaceSet* namespaces,
                     const UtilString& property);

    UtilString name_;
    int kind_;
    UtilVector<int> kinds_;
    UtilString property_;
    UtilString connector_;
    UtilVector<Operand> values_;
};

// Writes one geometry as GML 2 under a parent element.
class WFSGmlWriter {
  public:
    virtual ~WFSGmlWriter() = default;
    virtual bool Write(const GeoObject* geometry, const CoordSys* system, OVXmlDocument* document,
                       XmlNodeWrapper* parent) = 0;
    GML_EXPORT static WFSGmlWriter* Create();
    GML_EXPORT static void Destroy(WFSGmlWriter*& writer);
};

// The srsName the WFS side writes for a coordinate system: "EPSG:n" when the
// registry knows its code, else "orvane:coordsys " and its parameter list.
UtilString SrsNameForCoordSys(const CoordSys* system);
// A number as a filter writes it (20 significant digits).
UtilString WfsFilterNumber(double value);
// The column of a name in a feature type's description: its namespace URI
// and type; false when the description has no such column.
bool WfsDescriptionColumn(WFSColumnInfoImpl* description, const char* name, UtilString* uri, int* type);
// A new element in a namespace, appended to a parent (or made the root);
// null when it cannot be made or appended.
XmlNodeWrapper* WfsAppendElement(OVXmlDocument* document, XmlNodeWrapper* parent, const UtilString& name,
                                 const char* uri);
// The name and type code of a column description of the GML side.
bool WfsColumnInfoNameType(const GMLColumnInfoEx* column, UtilString* name, int* type);
// An srsName read into a coordinate system (with bounds), the code registry
// held for the lookup; null when it names none.
CoordSys* WfsParseSrsName(const char* srsName);
