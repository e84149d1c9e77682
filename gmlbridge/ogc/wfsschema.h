#pragma once
// The XML Schema reader of the WFS side: a DescribeFeatureType answer read
// into tables of its element, simple and complex type declarations, the one
// feature element found, and its type's members turned into column
// descriptions and column records; and the layer schema that the
// DescribeFeatureType request builds over it and that reports its failures.
#include "gmlbridge/ogc/wfsnamespaces.h"

class GMLColumnInfoEx;
class CGmlObjectsMap;

// What the reader throws out of its construction (1000: more than one
// feature element).
struct tagWFSSchemaError {
    int value;
};

class SchemaItem {
  public:
    virtual ~SchemaItem() = default;
    void SetName(const char* text) { name_ = text ? text : ""; }
    void SetName(const UtilString& text) { name_ = text; }
    UtilString& GetName() { return name_; }
    void SetLocalName(const char* text) { local_ = text ? text : ""; }
    void SetLocalName(const UtilString& text) { local_ = text; }
    UtilString& GetLocalName() { return local_; }
    void SetQualifiedName(const char* text) { qualified_ = text ? text : ""; }
    void SetQualifiedName(const UtilString& text) { qualified_ = text; }
    UtilString& GetQualifiedName() { return qualified_; }

  private:
    UtilString name_, local_, qualified_;
};

struct SchemaElementDecl : public SchemaItem, public UtilHeapObject {
    SchemaElementDecl() = default;
    SchemaElementDecl(const SchemaElementDecl& other);
    SchemaElementDecl& operator=(const SchemaElementDecl&) = delete;
    ~SchemaElementDecl() override;
    UtilVector<SchemaElementDecl*> members;
    UtilString typeName, substitutionGroup, reference;
    std::int32_t width = 0, minOccurs = 0, maxOccurs = 0;
    bool required = false, isAttribute = false;
};

struct SchemaComplexType : public SchemaItem, public UtilHeapObject {
    SchemaComplexType() = default;
    SchemaComplexType(const SchemaComplexType& other);
    SchemaComplexType& operator=(const SchemaComplexType&) = delete;
    ~SchemaComplexType() override;
    UtilString baseTypeName;
    std::int32_t kind = 0;
    UtilVector<SchemaElementDecl*> members;
};

struct SchemaSimpleType : public SchemaItem {
    UtilString baseTypeName;
    std::int32_t length = 0;
};

struct SchemaNamespaceDecl {
    virtual ~SchemaNamespaceDecl() = default;
    UtilString Prefix, AttributeName, Uri;
};

class CWFSSchemaReader : public UtilHeapObject {
  public:
    // The reader of a loaded schema; null when it cannot be made. Throws
    // tagWFSSchemaError when the schema declares more than one feature.
    GML_EXPORT static CWFSSchemaReader* Create(OVXmlDocument* document);
    GML_EXPORT static void Destroy(CWFSSchemaReader* reader);

    virtual ~CWFSSchemaReader();
    CWFSSchemaReader(const CWFSSchemaReader&) = delete;
    CWFSSchemaReader& operator=(const CWFSSchemaReader&) = delete;
    virtual UtilMap<UtilString, SchemaElementDecl>& GetElementTable() { return elements_; }
    virtual UtilMap<UtilString, SchemaSimpleType>& GetSimpleTypeTable() { return simpleTypes_; }
    virtual UtilMap<UtilString, SchemaNamespaceDecl>& GetNamespaceTable() { return namespaces_; }
    virtual UtilMap<UtilString, SchemaComplexType*>& GetComplexTypeTable() { return complexTypes_; }
    virtual bool CopyColumns(UtilVector<GMLColumnInfoEx*>& out);
    virtual bool GetColumnRecords(UtilVector<WFSColumnRecord>& out);
    virtual bool GetColumnCount(int& out);
    virtual bool GetFeatureElementName(UtilString& out);
    virtual bool GetTargetPrefix(UtilString& out);
    virtual bool GetTargetNamespace(UtilString& out);
    virtual bool GetGeometryTypeName(UtilString& out);
    virtual bool GetGeometryElementName(UtilString& out);

  private:
    explicit CWFSSchemaReader(OVXmlDocument* document);
    using Handler = bool (CWFSSchemaReader::*)(XmlNodeWrapper* node, void* slot);
    void Free();
    void ReadNamespaces();
    void WalkTop();
    bool Skip(XmlNodeWrapper*, void*) { return false; }
    bool Pass(XmlNodeWrapper*, void*) { return true; }
    bool processElement(XmlNodeWrapper* node, void* slot);
    bool processAttribute(XmlNodeWrapper* node, void* slot);
    bool processComplexType(XmlNodeWrapper* node, void* slot);
    bool processSequence(XmlNodeWrapper* node, void* slot);
    bool processChoice(XmlNodeWrapper* node, void* slot);
    bool processComplexContent(XmlNodeWrapper* node, SchemaComplexType* type);
    bool processExtension(XmlNodeWrapper* node, SchemaComplexType* type);
    bool processRestriction(XmlNodeWrapper* node, SchemaSimpleType* type);
    bool processSimpleType(XmlNodeWrapper* node, void* slot);
    void ReadFirstAttribute(XmlNodeWrapper* node, SchemaComplexType* type);
    bool buildOVTableColInfos();
    bool AddMemberColumns(UtilVector<GMLColumnInfoEx*>& columns, SchemaComplexType* type, const char* path);
    bool getColInfoTypeFromSchemaType(GMLColumnInfoEx*& slot, const UtilString& typeName);
    bool findDataType2(UtilString& name, GMLColumnInfoEx* column);
    bool ResolveType(UtilString& name, GMLColumnInfoEx* column, int depth);
    void AddTargetPrefix(UtilString& name) const;
    void AddSchemaPrefix(UtilString& name) const;
    static void StripPrefix(UtilString& name);
    SchemaComplexType* FindComplexType(const UtilString& name);
    XmlNodeWrapper* FindChild(XmlNodeWrapper* node, const UtilString& name);
    bool IsGmlName(const UtilString& name) const;
    bool Enter();
    void Leave() { --depth_; }

    XmlNodeWrapper* root_ = nullptr;
    OVXmlDocument* document_;
    std::uint32_t featureCount_ = 0;
    UtilMap<UtilString, SchemaNamespaceDecl> namespaces_;
    UtilMap<UtilString, SchemaSimpleType> simpleTypes_;
    UtilMap<UtilString, SchemaElementDecl> elements_;
    UtilMap<UtilString, SchemaComplexType*> complexTypes_;
    UtilString featureElement_, geometryElement_, geometryType_;
    UtilString targetNamespace_, targetPrefix_, schemaPrefix_;
    UtilMap<UtilString, Handler> handlers_;
    UtilVector<GMLColumnInfoEx*> columns_;
    CGmlObjectsMap* gmlNames_ = nullptr;
    // The nesting of declarations being read and the complex types whose
    // members are being walked: a schema that nests beyond reason or whose
    // types contain themselves is refused instead of exhausting the stack.
    int depth_ = 0;
    bool tooDeep_ = false;
    UtilVector<const SchemaComplexType*> walking_;
};

class WFSLayerSchema : public UtilHeapObject {
  public:
    WFSLayerSchema() = default;
    virtual ~WFSLayerSchema();
    WFSLayerSchema(const WFSLayerSchema&) = delete;
    WFSLayerSchema& operator=(const WFSLayerSchema&) = delete;
    virtual bool Load(OVXmlDocument* document);
    virtual bool GetColumnCount(int& out);
    virtual bool GetColumnInfos(UtilVector<GMLColumnInfoEx*>& out);
    virtual bool GetColumnRecords(UtilVector<WFSColumnRecord*>& out);

  private:
    CWFSSchemaReader* reader_ = nullptr;
    bool loaded_ = false;
};

// Destroys every description of a list and empties it.
void WfsFreeColumnInfos(UtilVector<GMLColumnInfoEx*>& list);
