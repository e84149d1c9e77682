// The shapefile driver's operations: the rows are the dBASE file beside the
// shapes, read through the dBASE driver and never written; a .cpg that names
// UTF-8 has its texts converted as they are read. The objects come from the
// shapes when the table opens (tables/shapefile_table.cpp).
#include <cstring>
#include <string>

#include "core/charset.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/dbase.h"
#include "tables/dbflayer.h"
#include "tables/driverops.h"
#include "tables/shapefile.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {

void InitBlock(int, DriverBlock* block) {
    block->dbf.charset = SysCharset();
    block->dbf.shapefile = 1;
    block->dbf.shapeCache = 1;
}

// The dBASE file of a shapefile path (any of its files).
std::string DbfPathOf(const char* path) {
    char p[kPathSize];
    StrCopyBounded(p, path ? path : "", sizeof p);
    PathSetExtension(p, ".dbf");
    char found[kPathSize];
    if (PathFindCase(p, found, sizeof found)) StrCopyBounded(p, found, sizeof p);
    return p;
}

Flag16 ReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return DbfReadStructure(f, columns);
}

Flag16 Open(BaseFileRec* f, int, std::uint32_t* changed) {
    char path[kPathSize] = {};
    FileGetPath(f->data, path);
    int charset = 0;
    f->block.dbf.utf8 = ShapefileCpgCharset(path, &charset) == 2 ? 1 : 0;
    return DbfFileOpen(f, 1, changed);
}

Flag16 StillMatches(BaseTableRec* b, BaseFileRec* f) {
    std::int32_t count = 0;
    if (f->block.dbf.layer && DbfLayerRecordCount(f->block.dbf.layer, &count) == kDbfOk) f->rowCount = count;
    BaseFileRec scratch = *f;
    scratch.block.dbf.layer = nullptr;
    scratch.block.dbf.record = nullptr;
    scratch.useCount = 0;
    ColumnDesc* cols = nullptr;
    Flag16 match = 0;
    if (DbfReadStructure(&scratch, &cols)) {
        match = ColumnDescsMatch(b, cols, scratch.columnCount);
        ColumnDescsFree(cols, scratch.columnCount);
    }
    return match;
}

Flag16 ReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    if (!f->block.dbf.utf8) return DbfReadRow(f, row, columns);
    // The bytes are read unchanged, then turned from UTF-8 into the program's set.
    std::int32_t kept = f->block.dbf.charset;
    f->block.dbf.charset = SysCharset();
    Flag16 ok = DbfReadRow(f, row, columns);
    f->block.dbf.charset = kept;
    for (int i = 0; ok && i < f->columnCount; ++i) {
        ColumnDesc& c = columns[i];
        if (c.cell.type != kColChar && c.cell.type != kColChar25) continue;
        char* t = const_cast<char*>(ValueText(&c.cell));
        if (!t || !*t) continue;
        std::string utf8 = t;
        MemHandle h = c.cell.ptr;
        std::size_t room = GetHandleSize(&h);
        if (room > 0) CsFromUtf8(utf8.c_str(), SysCharset(), t, room);
    }
    return ok;
}

int Charset(const BaseFileRec* f) {
    return f->block.dbf.charset;
}

Flag16 TypeClause(const TypeClauseWriter& w, std::string* out) {
    *out = TypeClauseWord(kStrTypeShapefile) + TypeClauseCharset(w, BaseFileCharset(&w.table->file));
    return 1;
}

}  // namespace

std::string ShapefileDbfPath(const char* path) {
    return DbfPathOf(path);
}

const TableDriverOps kShapefileDriverOps = {
    .name = "shapefile",
    .flags = kDriverOpsTextBuffers | kDriverOpsRebuildIndexes | kDriverOpsRegistered,
    .fileKinds = {18},
    .initBlock = InitBlock,
    .openStructure = DbfOpen,
    .readStructure = ReadStructure,
    .open = Open,
    .stillMatches = StillMatches,
    .close = DbfFileClose,
    .free = DriverBufferFree,
    .readRow = ReadRow,
    .charset = Charset,
    .typeClause = TypeClause,
};
