// The host's GML import: the national agency's reader behind the host's
// object, each Import with a fresh value row and adaptor.
#include "gmlbridge/gml/gmlimport.h"

#include <new>

#include "gmlbridge/gml/gmlimportcb.h"
#include "gmlbridge/gml/gmlvalue.h"
#include "gmlbridge/gml/osgbreader.h"

// Puts a reader behind the host's import object, hands table queries straight to it, and runs each
// Import with values and an adaptor that live for that call alone. The wrapper owns the reader and
// releases it here. The exported functions at the end forward to the class functions.
OVKSGMLImportImpl::~OVKSGMLImportImpl() {
    OVGMLImport::Destroy(inner_);
}

OVKSGMLImport* OVKSGMLImport::Create(const char* file, int type) {
    if (type != 1) return nullptr;
    OVGMLImport* inner = OVGMLImport::CreateOSGB(file);
    if (!inner) return nullptr;
    void* block = nullptr;
    // Until the wrapper exists nobody else owns the reader, so a failed allocation has to release
    // it here.
    if (!UtilAlloc(sizeof(OVKSGMLImportImpl), &block, true, true)) {
        OVGMLImport::Destroy(inner);
        return nullptr;
    }
    // Built in a block from UtilAlloc, which is why Destroy runs the destructor itself and then
    // frees the block instead of using delete.
    return new (block) OVKSGMLImportImpl(inner);
}

long OVKSGMLImport::Destroy(OVKSGMLImport* import) {
    if (import) {
        import->~OVKSGMLImport();
        UtilFreeBlock(import);
    }
    return 0;
}

int OVKSGMLImportImpl::GetTables(const char*** names) {
    char** list = nullptr;
    const int n = inner_->GetTables(&list);
    if (names) *names = const_cast<const char**>(list);
    return n;
}

int OVKSGMLImportImpl::GetColumnCount(const char* table) {
    return inner_->GetColumnCount(table);
}

int OVKSGMLImportImpl::GetTableInfo(const char* table, OSGBColumnInfo* columns, char* authority, int* code) {
    return inner_->GetTableInfo(table, columns, authority, code);
}

void OVKSGMLImportImpl::Import(const char* table, OVKSAllType** row, OVKSGMLImportCB* host) {
    const int n = GetColumnCount(table);
    if (n <= 0) return;
    void* block = nullptr;
    if (!UtilAlloc(sizeof(GmlValue*) * static_cast<std::size_t>(n), &block, false, true)) return;
    GmlValue** values = static_cast<GmlValue**>(block);
    bool made = true;
    // Create stands left of the && so that it runs for each slot even after a failure; the delete
    // loop below walks all n slots and needs each one set.
    for (int i = 0; i < n; ++i) made = (values[i] = GmlValue::Create()) != nullptr && made;
    GMLImportCB* adaptor = made ? GMLImportCB::Create(host, row, n) : nullptr;
    // After any failed allocation the reader is not started, so the host gets no Begin.
    if (adaptor) inner_->Import(table, values, adaptor);
    delete adaptor;
    for (int i = 0; i < n; ++i) delete values[i];
    UtilFree(&block);
}

OVKSGMLImport* CreateOVKSGMLImport(const char* path, int importType) {
    // No exception may leave through a C entry; the caller sees null instead.
    try {
        return OVKSGMLImport::Create(path, importType);
    } catch (...) {
        return nullptr;
    }
}

OVGMLImport* CreateOVOSGBImport(const char* path) {
    return OVGMLImport::CreateOSGB(path);
}

long DestroyOVKSGMLImport(OVKSGMLImport* import) {
    return OVKSGMLImport::Destroy(import);
}

long DestroyOVGMLImport(OVGMLImport* import) {
    return OVGMLImport::Destroy(import);
}
