#pragma once
// The reader of the national mapping agency's topographic GML: a streaming
// parse of the file for each pass (recognition at construction, the tables
// found in it, the import of one table), through one content handler.
#include <cstdint>
#include <map>

#include "gmlbridge/base/heap.h"
#include "gmlbridge/base/xmllayer.h"
#include "gmlbridge/gml/gmlimportcb.h"
#include "gmlbridge/gml/gmlsax.h"
#include "gmlbridge/gml/gmlvalue.h"

class CoordSys;
class GeoObject;
class GmlCoordinatesText;

using OSGBFeatureCode = std::int32_t;

// The style code of a feature from its class and descriptive texts (compared
// whole, ignoring case); termCount above 1 means the term is a joined list.
OSGBFeatureCode OSGBClassify(const char* className, const char* group, const char* term, const char* make,
                             const char* presence, int termCount);

// The reader's interface, in slot order.
class OVGMLImport : public UtilHeapObject {
  public:
    virtual ~OVGMLImport() = default;
    virtual int GetTables(char*** names) = 0;
    virtual int GetTableInfo(const char* table, OSGBColumnInfo* columns, char* authority, int* code) = 0;
    virtual int GetColumnCount(const char* table) = 0;
    virtual int Import(const char* table, GmlValue** values, GmlImportCallback* callback) = 0;

    // The national agency's reader over the file, or null when it is not one.
    GML_EXPORT static OVGMLImport* CreateOSGB(const char* file);
    GML_EXPORT static long Destroy(OVGMLImport* reader);
};

class OSGBHandler;

class OSGBReader final : public OVGMLImport {
  public:
    ~OSGBReader() override;
    int GetTables(char*** names) override;
    int GetTableInfo(const char* table, OSGBColumnInfo* columns, char* authority, int* code) override;
    int GetColumnCount(const char* table) override;
    int Import(const char* table, GmlValue** values, GmlImportCallback* callback) override;

    static OSGBReader* Open(const char* file);

  private:
    OSGBReader() = default;
    int Parse();

    std::int32_t tableCount_ = 0;
    XmlSaxReaderWrapper* sax_ = nullptr;
    char file_[260] = {};
    char** tables_ = nullptr;
    OSGBHandler* handler_ = nullptr;
    SaxErrorHandler* errors_ = nullptr;
};
