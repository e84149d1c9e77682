// The WFS record of a base table.
#include "tables/wfsrecord.h"

#include <cstdlib>

#include "core/errors.h"
#include "core/file.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// Keeps the lazily made record that marks a base table as filled from a WFS server, and makes that
// table's empty data file. Both setters allocate the record on first use, so they may be called in
// either order.
bool WfsRecordMade(TableWfsRecord** record) {
    if (!*record) *record = static_cast<TableWfsRecord*>(std::calloc(1, sizeof(TableWfsRecord)));
    if (!*record) ReportError(kSevError, kMsgOutOfMemory);
    return *record != nullptr;
}

}  // namespace

void WfsSetDescriptionPath(const char* path, TableWfsRecord** record) {
    if (!record || !WfsRecordMade(record)) return;
    StrCopyBounded((*record)->descriptionPath, path ? path : "", sizeof(*record)->descriptionPath);
}

void WfsSetDefaultStyles(const ShapefileTableSpec* styles, TableWfsRecord** record) {
    // Null styles clear the flags but still make the record; the styles stored earlier stay in
    // place.
    if (!record || !WfsRecordMade(record)) return;
    (*record)->styleFlags = styles ? styles->styleFlags : 0;
    if (styles) (*record)->styles = styles->styles;
}

void TableWfsRecordFree(TableWfsRecord** record) {
    if (!record || !*record) return;
    std::free(*record);
    *record = nullptr;
}

Flag16 WfsCreateDataFile(BaseTableRec* b, const char* dataPath) {
    if (!b || b->definition <= 0 || !b->columns) return 0;
    // A copy is passed, so the block argument does not point into the file record handed over in
    // the same call.
    DriverBlock block = b->file.block;
    if (!BaseFileCreate(b->definition, dataPath, DriverFileKind(kDriverNative), 0, &b->file, kDriverNative,
                        b->columnCount, b->columns, &block, 0))
        return 0;
    BaseFileClose(&b->file);
    BaseFileFreeStructure(&b->file, b->columns);
    if (b->file.data > 0) FileRelease(b->file.data);
    // Zeroed so that the table no longer names a released handle.
    b->file.data = 0;
    return 1;
}
