#pragma once
// The GML import's C entries: the host's import of a file by type (1 the
// national mapping agency's product), the national agency's reader itself,
// and their one release.
#include "gmlbridge/gmlbridge.h"

class OVGMLImport;

// The host's import object: the national agency's reader behind it.
class OVKSGMLImportImpl final : public OVKSGMLImport {
  public:
    explicit OVKSGMLImportImpl(OVGMLImport* inner) : inner_(inner) {}
    ~OVKSGMLImportImpl() override;
    int GetTables(const char*** names) override;
    int GetColumnCount(const char* table) override;
    int GetTableInfo(const char* table, OSGBColumnInfo* columns, char* authority, int* code) override;
    void Import(const char* table, OVKSAllType** row, OVKSGMLImportCB* host) override;

  private:
    OVGMLImport* inner_;
};

extern "C" {
GML_EXPORT OVKSGMLImport* CreateOVKSGMLImport(const char* path, int importType);
GML_EXPORT OVGMLImport* CreateOVOSGBImport(const char* path);
GML_EXPORT long DestroyOVKSGMLImport(OVKSGMLImport* import);
GML_EXPORT long DestroyOVGMLImport(OVGMLImport* import);
}
