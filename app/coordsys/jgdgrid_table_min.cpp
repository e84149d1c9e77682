// Until the table engine can open a hidden table and seek its key index from
// here, the Japanese table cannot be read: the load fails once, and Tokyo
// shifts use the fixed regional three-parameter record instead.
#include "coordsys/jgdgrid.h"

Flag16 JgdTableOpen(const char*, JgdMeshSource* out) {
    *out = JgdMeshSource{};
    return 0;
}
