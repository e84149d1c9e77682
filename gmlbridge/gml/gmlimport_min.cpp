// The GML import's entries before its readers exist: a type other than 1
// is refused without touching the file, as it always is; type 1 has no
// reader yet, so no import is made either.
#include "gmlbridge/gml/gmlimport.h"

OVKSGMLImport* CreateOVKSGMLImport(const char*, int) {
    return nullptr;
}

void DestroyOVKSGMLImport(OVKSGMLImport* import) {
    delete import;
}
