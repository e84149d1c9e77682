// The library OVGEOS780: the GEOS functions of the topology client library
// as one table. The program opens it on the first topology call, so that a
// run that never asks for one never loads GEOS.
#include "platform/topology/qvx_geosapi.h"

extern "C" __attribute__((visibility("default"))) const QvxGeosTable* OvGeosTable() {
    static const QvxGeosTable table = {
#define QVX_GEOS_ENTRY(f) &::f,
        QVX_GEOS_FUNCTIONS(QVX_GEOS_ENTRY)
#undef QVX_GEOS_ENTRY
    };
    return &table;
}
