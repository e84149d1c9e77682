#pragma once
// The GML import's C entries: the host's import of a file by type (1 the
// national mapping agency's product), the national agency's reader itself,
// and their one release.
#include "gmlbridge/gmlbridge.h"

class OVGMLImport;

extern "C" {
GML_EXPORT OVKSGMLImport* CreateOVKSGMLImport(const char* path, int importType);
GML_EXPORT OVGMLImport* CreateOVOSGBImport(const char* path);
GML_EXPORT long DestroyOVKSGMLImport(OVKSGMLImport* import);
GML_EXPORT long DestroyOVGMLImport(OVGMLImport* import);
}
