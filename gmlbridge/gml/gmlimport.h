#pragma once
// The GML import of the host: one reader of a GML file, made by type (1 the
// national mapping agency's product) and destroyed through its destructor.
#include "gmlbridge/gmlbridge.h"

class OVKSGMLImport {
  public:
    virtual ~OVKSGMLImport() = default;
};

extern "C" {
GML_EXPORT OVKSGMLImport* CreateOVKSGMLImport(const char* path, int importType);
GML_EXPORT void DestroyOVKSGMLImport(OVKSGMLImport* import);
}
