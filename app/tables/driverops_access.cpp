// Access tables. The Access driver is not built yet: the table lives inside
// the database file, so it keeps no data file of its own; the character set
// and the write warning are known, every other operation is refused.
#include "core/charset.h"
#include "tables/driverops.h"

namespace {

void InitBlock(int, DriverBlock* block) {
    block->access.charset = SysCharset();
}

Flag16 StillMatches(BaseTableRec*, BaseFileRec*) {
    return 1;
}

int Charset(const BaseFileRec* f) {
    return f->block.access.charset;
}

Flag16 WriteWarning(BaseFileRec* f) {
    return (f->block.access.flags & 1) ? 1 : 0;
}

}  // namespace

const TableDriverOps kAccessDriverOps = {
    .name = "Access",
    .flags = kDriverOpsNoDataFile | kDriverOpsForeignData | kDriverOpsTextBuffers,
    .fileKinds = {63},
    .initBlock = InitBlock,
    .stillMatches = StillMatches,
    .charset = Charset,
    .writeWarning = WriteWarning,
};
