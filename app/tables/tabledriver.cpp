// Table driver dispatch: driver types, file kinds and the routing of every
// data-file operation to the driver of its type.
#include "tables/tabledriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/dbase.h"
#include "tables/dbflayer.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/nativedat.h"
#include "tables/tablerec_min.h"
#include "tables/textdriver.h"

int DriverFileKind(int type) {
    switch (type) {
        case kDriverDbase:
            return 18;
        case kDriverLotus:
            return 20;
        case kDriverText:
            return 4;
        case kDriverExcel:
            return 21;
        case kDriverNative:
            return 17;
        case kDriverNoRows:
            return 44;
        case kDriverAccess:
            return 63;
        case kDriverQuery:
            return 67;
        case kDriverCsvCreate:
            return 85;
        default:
            return 0;
    }
}

int FileKindDriverType(int kind) {
    switch (kind) {
        case 18:
        case 76:
            return kDriverDbase;
        case 20:
            return kDriverLotus;
        case 4:
            return kDriverText;
        case 21:
            return kDriverExcel;
        case 1:
        case 2:
        case 17:
            return kDriverNative;
        case 44:
        case 69:
            return kDriverNoRows;
        case 63:
            return kDriverAccess;
        case 67:
            return kDriverQuery;
        case 85:
            return kDriverCsvCreate;
        default:
            return kDriverNone;
    }
}

void DriverBlockInit(int type, DriverBlock* block) {
    std::memset(block, 0, sizeof *block);
    switch (type) {
        case kDriverDbase:
        case kDriverNative:
        case kDriverMemory:
            block->dbf.charset = SysCharset();
            break;
        case kDriverLotus:
        case kDriverExcel:
            block->sheet.word6 = 0;
            break;
        case kDriverText:
        case kDriverCsvCreate:
            block->text.delimiter = type == kDriverText ? '\t' : ',';
            block->text.titles = 0;
            block->text.charset = SysCharset();
            break;
        case kDriverAccess:
            block->access.charset = SysCharset();
            block->access.flags &= ~0x1F;
            break;
        case kDriverServer:
            block->server.state = nullptr;
            break;
        default:
            break;
    }
}

ColumnDesc* ColumnDescsAlloc(int count) {
    return static_cast<ColumnDesc*>(std::calloc(count > 0 ? count : 1, sizeof(ColumnDesc)));
}

void ColumnDescsFreeCells(ColumnDesc* columns, int count) {
    if (!columns) return;
    for (int i = 0; i < count; ++i) {
        std::uint8_t type = columns[i].cell.type;
        FreeValue(&columns[i].cell);
        columns[i].cell.type = type;  // the type byte is the column type
    }
}

void ColumnDescsFree(ColumnDesc* columns, int count) {
    ColumnDescsFreeCells(columns, count);
    std::free(columns);
}

namespace {

bool IsCharCell(std::uint8_t type) {
    return type == kValString || type == kValMemo;
}

// Gives every char column a text buffer of `width` characters (and a zero).
bool GiveTextBuffers(ColumnDesc* columns, int count) {
    for (int i = 0; columns && i < count; ++i) {
        ColumnDesc& c = columns[i];
        if (!IsCharCell(c.cell.type)) continue;
        if (c.cell.type == kValString && c.cell.extra < 0 && c.cell.ptr) continue;
        std::uint8_t type = c.cell.type;
        std::memset(&c.cell, 0, sizeof c.cell);
        c.cell.type = type;
        if (!AllocValueString(c.width, &c.cell, nullptr)) return false;
    }
    return true;
}

Flag16 DriverCreate(BaseFileRec* f, ColumnDesc* columns) {
    switch (f->driverType) {
        case kDriverNone:
            return 1;
        case kDriverDbase:
            return DbfCreate(f, columns) && DbfOpen(f, columns);
        case kDriverText:
        case kDriverCsvCreate:
            return TextTableCreate(f, columns) && TextTableInit(f, columns);
        case kDriverMemory:
            return MemoryRowsCreate(f, columns);
        case kDriverServer:
            return 1;
        case kDriverNative:
            return DatCreate(f, columns) && DatCheckStructure(f, columns);
        case kDriverLotus:
        case kDriverExcel:
        case kDriverAccess:
            return 0;  // drivers not built here
        default:
            return 1;  // no data rows
    }
}

Flag16 DriverOpenStructure(BaseFileRec* f, ColumnDesc* columns) {
    switch (f->driverType) {
        case kDriverNone:
            return 1;
        case kDriverDbase:
            return DbfOpen(f, columns);
        case kDriverNative:
            return DatCheckStructure(f, columns);
        case kDriverText:
            return TextTableInit(f, columns);
        case kDriverMemory:
            return MemoryRowsCreate(f, columns);
        default:
            return 0;
    }
}

Flag16 DriverOpen(BaseFileRec* f, int access, std::uint32_t* changed) {
    switch (f->driverType) {
        case kDriverNone:
        case kDriverNoRows:
        case kDriverMemory:
            return 1;
        case kDriverDbase:
        case kDriverNative:
            return DbfFileOpen(f, access, changed);
        case kDriverText:
            return TextTableOpen(f, access);
        default:
            return 0;
    }
}

Flag16 DriverClose(BaseFileRec* f) {
    switch (f->driverType) {
        case kDriverDbase:
        case kDriverNative:
            return DbfFileClose(f);
        case kDriverText:
            return TextTableReopen(f);
        case kDriverServer:
            return 1;
        case kDriverCsvCreate:
            return 0;
        default:
            // Types without a close (none, no rows, memory rows) close like type 0,
            // so that their use count can come back to 0.
            return 1;
    }
}

Flag16 DriverFree(BaseFileRec* f) {
    switch (f->driverType) {
        case kDriverDbase:
        case kDriverNative:
            return DriverBufferFree(f);
        case kDriverText:
        case kDriverCsvCreate:  // a new comma file keeps its text buffers until freed
            return TextTableFree(f);
        case kDriverMemory:
            return MemRowsFree(f);
        default:
            return 1;
    }
}

Flag16 DriverReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    switch (f->driverType) {
        case kDriverDbase:
            return DbfReadRow(f, row, columns);
        case kDriverNative:
            return DatReadRow(f, row, columns);
        case kDriverText:
            return TextTableReadRow(f, row, columns);
        case kDriverMemory:
            return MemRowRead(f, row, columns);
        default:
            return 0;
    }
}

}  // namespace

Flag16 BaseFileWriteWarning(BaseFileRec* f) {
    if (!f) return 0;
    if (f->driverType == kDriverDbase) return DbfHasMemo(f);
    if (f->driverType == kDriverAccess) return (f->block.access.flags & 1) ? 1 : 0;
    return 0;
}

Flag16 BaseFileCreate(FileHandle table, const char* path, int fileKind, int temporary, BaseFileRec* f,
                      int type, int columnCount, ColumnDesc* columns, const DriverBlock* driverBlock,
                      FileHandle existingHandle) {
    f->driverType = static_cast<std::uint8_t>(type);
    f->useCount = 0;
    f->stream = 0;
    f->temporary = static_cast<std::uint8_t>(temporary != 0);
    f->data = 0;
    if (fileKind == -1) fileKind = temporary ? 0 : DriverFileKind(type);
    if (type != kDriverNone && type != kDriverAccess) {
        f->data = existingHandle > 0 ? existingHandle : FileNewHandleFor(table, path, fileKind);
        if (f->data <= 0) {
            f->data = 0;
            if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
            return 0;
        }
    }
    f->columnCount = columnCount;
    f->rowCount = 0;
    f->currentRow = 0;
    if (driverBlock)
        f->block = *driverBlock;
    else
        DriverBlockInit(type, &f->block);
    bool ok = true;
    for (int i = 0; columns && i < columnCount; ++i) MakeValidColumnName(columns, columnCount, i);
    if (columns) ok = GiveTextBuffers(columns, columnCount);
    if (ok) ok = DriverCreate(f, columns);
    if (!ok) {
        ColumnDescsFreeCells(columns, columnCount);
        if (f->data > 0) {
            if (type != kDriverAccess && type != kDriverServer) FileDelete(f->data);
            FileRelease(f->data);
        }
        f->data = 0;
        if (ErrCount() == 0) ReportError(kSevError, kMsgCreateFailed);
        return 0;
    }
    return 1;
}

Flag16 TableDriverOpen(const char* path, int fileKind, BaseFileRec* f, int type, int* columnCount,
                       ColumnDesc** columns) {
    f->driverType = static_cast<std::uint8_t>(type);
    f->columnCount = columnCount ? *columnCount : 0;
    f->stream = 0;
    if (fileKind == 0) fileKind = DriverFileKind(type);
    f->data = path ? FileNewHandleChecked(path, fileKind) : 0;
    if (path && f->data <= 0) {
        f->data = 0;
        if (ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
        return 0;
    }
    ColumnDesc* cols = columns ? *columns : nullptr;
    bool ok = true;
    if (type >= kDriverDbase && type <= kDriverNative) ok = GiveTextBuffers(cols, f->columnCount);
    if (type == kDriverAccess) ok = GiveTextBuffers(cols, f->columnCount);
    if (ok) ok = DriverOpenStructure(f, cols);
    if (!ok) {
        ColumnDescsFreeCells(cols, f->columnCount);
        if (f->data > 0) FileRelease(f->data);
        f->data = 0;
        if (ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
        return 0;
    }
    return 1;
}

Flag16 BaseFileReadStructure(const char* path, BaseTableRec* b) {
    BaseFileRec* f = &b->file;
    int type = f->driverType;
    if (type == kDriverMemory) return 1;
    if (type == kDriverNative && !b->foreignStructure) return 1;
    f->data = FileNewHandleChecked(path, DriverFileKind(type));
    if (f->data <= 0) {
        f->data = 0;
        return 0;
    }
    Flag16 ok = 0;
    ColumnDesc* cols = nullptr;
    switch (type) {
        case kDriverDbase:
            ok = DbfReadStructure(f, &cols);
            break;
        case kDriverText:
            ok = TextTableScanColumns(f, &cols);
            break;
        case kDriverNative:
            ReportError(kSevError, kMsgFileNotFoundOrDiskFull, path);
            break;
        default:
            ok = 0;
            break;
    }
    if (!ok) {
        FileRelease(f->data);
        f->data = 0;
        return 0;
    }
    b->columns = cols;
    b->columnCount = f->columnCount;
    for (int i = 0; i < b->columnCount; ++i) MakeValidColumnName(b->columns, b->columnCount, i);
    return 1;
}

Flag16 BaseFileFreeStructure(BaseFileRec* f, ColumnDesc* columns) {
    Flag16 ok = DriverFree(f);
    ColumnDescsFreeCells(columns, f->columnCount);
    if (f->data > 0) {
        if (f->temporary) FileDelete(f->data);
        FileRelease(f->data);
        f->data = 0;
    }
    return ok;
}

Flag16 ColumnDescsMatch(BaseTableRec* b, const ColumnDesc* columns, int count) {
    if (!b || b->columnCount != count) return 0;
    for (int i = 0; i < count; ++i) {
        const ColumnDesc& d = b->columns[i];
        const ColumnDesc& f = columns[i];
        int dt = d.cell.type, ft = f.cell.type;
        if (dt == ft) {
            if (dt == kColChar && d.width != f.width) return 0;
            if (dt == kColDecimal && (d.width != f.width || d.decimals != f.decimals)) return 0;
            continue;
        }
        if (ft != kColDecimal) return 0;
        bool ok = (dt == kColInteger && f.width == 11 && f.decimals == 0) ||
                  (dt == kColSmallInt && f.width == 6 && f.decimals == 0) ||
                  (dt == kColFloat && f.width == 19 && f.decimals == 9);
        if (!ok) return 0;
    }
    return 1;
}

Flag16 TableRebuildStaleIndexes(BaseTableRec* b) {
    if (!b || !b->indexFile) return 1;
    char dataPath[kPathSize] = {}, indexPath[kPathSize] = {};
    if (b->file.data > 0) FileGetPath(b->file.data, dataPath);
    FileGetPath(b->indexFile->file, indexPath);
    int newer = 0;
    if (!FileNewer(dataPath, indexPath, &newer)) return 0;
    if (!newer) return 1;
    b->indexFile->deleteOnClose = 1;
    IndexFileFree(b->indexFile);
    std::free(b->indexFile);
    b->indexFile = nullptr;
    TableRec* owner = b->owner;
    b->owner = nullptr;
    bool ok = true;
    for (int i = 0; i < b->columnCount; ++i) {
        ColumnDesc& c = b->columns[i];
        if (!c.index) continue;
        int unique = c.index->unique;
        IndexColumnKeyFree(c.index);
        std::free(c.index);
        c.index = nullptr;
        if (ok) ok = TableOpenColumnIndex(b, i, unique, nullptr, nullptr);
    }
    b->owner = owner;
    if (!ok) {
        for (int i = 0; i < b->columnCount; ++i) {
            ColumnDesc& c = b->columns[i];
            if (!c.index) continue;
            IndexColumnKeyFree(c.index);
            std::free(c.index);
            c.index = nullptr;
        }
        if (b->indexFile) {
            IndexFileFree(b->indexFile);
            std::free(b->indexFile);
            b->indexFile = nullptr;
        }
        SaveTableDefinition(b);
        return 0;
    }
    return 1;
}

Flag16 BaseFileOpen(BaseTableRec* b, BaseFileRec* f, int access) {
    if (f->useCount == kUseCountBroken) return 0;
    if (f->useCount > 0) {
        if (f->useCount < 254) ++f->useCount;
        return 1;
    }
    std::uint32_t changed = 0;
    if (!DriverOpen(f, access, b ? &changed : nullptr)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
        return 0;
    }
    f->useCount = 1;
    if (!b || !(changed & 1)) return 1;
    bool match = false;
    if (f->driverType == kDriverDbase) {
        DbfDriverBlock& blk = f->block.dbf;
        std::int32_t count = 0;
        if (blk.layer && DbfLayerRecordCount(blk.layer, &count) == kDbfOk) f->rowCount = count;
        BaseFileRec scratch = *f;
        scratch.block.dbf.layer = nullptr;
        scratch.block.dbf.record = nullptr;
        ColumnDesc* cols = nullptr;
        // The scratch read opens the file once more beside the open handle.
        scratch.useCount = 0;
        if (DbfReadStructure(&scratch, &cols)) {
            match = ColumnDescsMatch(b, cols, scratch.columnCount);
            ColumnDescsFree(cols, scratch.columnCount);
        }
    } else if (f->driverType == kDriverNative) {
        // The native driver checks its own structure; here only the row count is taken again.
        DbfLayerHandle* layer = f->block.dbf.layer;
        std::int32_t count = 0;
        if (layer && DbfLayerRecordCount(layer, &count) == kDbfOk) f->rowCount = count;
        match = true;
    } else if (f->driverType == kDriverAccess) {
        match = true;
    }
    if (!match) {
        BaseFileClose(f);
        f->useCount = kUseCountBroken;
        ReportError(kSevError, kMsgDataFileChanged, b->alias);
        TableQueueAliasStatement("Close Table", b->alias);
        return 0;
    }
    if (f->currentRow > 0) BaseFileLoadRow(f, b->columns, f->currentRow);
    TableNotifyLayers(b->owner, -1, -1);
    if (f->driverType == kDriverDbase) TableRebuildStaleIndexes(b);
    return 1;
}

Flag16 BaseFileClose(BaseFileRec* f) {
    if (f->useCount == kUseCountBroken || f->useCount == 0) return 1;
    if (f->useCount > 1) {
        --f->useCount;
        return 1;
    }
    if (f->driverType == kDriverNone) {
        f->useCount = 0;
        return 1;
    }
    Flag16 ok = DriverClose(f);
    if (ok) f->useCount = 0;
    return ok;
}

Flag16 BaseFileReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row, int* deleted) {
    if (deleted) *deleted = 0;
    if (f->rowCache && RowCacheReadRow(f, row, columns)) {
        f->currentRow = row;
        return 1;
    }
    return DriverReadRow(f, columns, row);
}

Flag16 BaseFileLoadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return BaseFileReadRow(f, columns, row, nullptr);
}

Flag16 BaseFileAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    if (f->driverType == kDriverNone) {
        ++f->rowCount;
        if (row) *row = f->rowCount;
        return 1;
    }
    std::int32_t newRow = row ? *row : 0;
    Flag16 ok = 0;
    switch (f->driverType) {
        case kDriverDbase:
            ok = DbfAppendRow(f, &newRow, columns);
            break;
        case kDriverNative:
            ok = DatAppendRow(f, &newRow, columns);
            break;
        case kDriverText:
            ok = TextTableAppendRow(f, &newRow, columns);
            break;
        case kDriverMemory:
            ok = MemoryRowsAppend(f, newRow, columns);
            break;
        default:
            ok = 0;
            break;
    }
    if (!ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgRowWriteFailed);
        return 0;
    }
    if (f->driverType != kDriverMemory || newRow > f->rowCount) f->rowCount = newRow;
    f->currentRow = newRow;
    if (row) *row = newRow;
    return 1;
}

Flag16 BaseFileWriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    if (f->driverType == kDriverNone) {
        f->currentRow = row;
        return 1;
    }
    Flag16 ok = 0;
    switch (f->driverType) {
        case kDriverDbase:
            ok = DbfWriteRow(f, row, columns);
            break;
        case kDriverNative:
            ok = DatWriteRow(f, row, columns);
            break;
        case kDriverMemory:
            ok = MemRowWrite(f, row, columns);
            break;
        default:
            ok = 0;
            break;
    }
    if (!ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgRowWriteFailed);
        return 0;
    }
    if (f->rowCache) RowCacheWriteRow(f, row, columns);
    return 1;
}

Flag16 BaseFileDeleteRow(BaseFileRec* f, std::int32_t row) {
    if (f->driverType == kDriverNone) {
        f->currentRow = row;
        return 1;
    }
    Flag16 ok = 0;
    switch (f->driverType) {
        case kDriverDbase:
        case kDriverNative:
            ok = DbfDeleteRow(f, row);
            break;
        case kDriverMemory:
            ok = MemRowDelete(f, row);
            break;
        default:
            ok = 0;
            break;
    }
    if (!ok) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgRowDeleteFailed);
        return 0;
    }
    if (f->rowCache) RowCacheDeleteRow(f, row);
    return 1;
}

Flag16 BaseFileStreamReopen(BaseFileRec* f) {
    if (f->driverType != kDriverText && f->driverType != kDriverLotus) return 1;
    if (f->stream && f->data > 0) {
        FileClose(f->data);
        f->stream = 0;
    }
    if (FileOpenStream(f->data, kFileAccessRead, nullptr) <= 0) return 0;
    f->stream = 1;
    return 1;
}

Flag16 BaseFileStreamClose(BaseFileRec* f) {
    if (f->driverType != kDriverText && f->driverType != kDriverLotus) return 1;
    if (f->stream && f->data > 0) {
        FileClose(f->data);
        f->stream = 0;
    }
    return 1;
}

Flag16 BaseFileServerMappable(BaseTableRec* b) {
    // The server driver's description is not built here: no server table is mappable yet.
    (void)b;
    return 0;
}

int BaseFileCharset(const BaseFileRec* f) {
    if (!f) return 0;
    switch (f->driverType) {
        case kDriverText:
        case kDriverCsvCreate:
            return f->block.text.charset;
        case kDriverAccess:
            return f->block.access.charset;
        case kDriverDbase:
        case kDriverNative:
            return f->block.dbf.charset;
        default:
            return 0;
    }
}
