// Table driver dispatch: driver types, file kinds and the routing of every
// data-file operation to the driver of its type.
#include "tables/tabledriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/colindex.h"
#include "tables/driverops.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/nativedat.h"
#include "tables/tablerec.h"

namespace {

const TableDriverOps& OpsOf(int type) {
    return TableDriverOpsOf(type);
}

// An operation the driver does not have.
Flag16 Refuse(MessageId id) {
    // Only an empty queue gets the general message, so a more specific report already made by the
    // driver stands. The result is 0 in either case, which lets callers return this call directly.
    if (ErrCount() == 0) ReportError(kSevError, id);
    return 0;
}

// Runs one driver operation. Drivers read outside files, and nothing they
// meet there may end the program: an exception that escapes one becomes the
// operation's failure, reported with `failure` when nothing else was.
template <class Op, class... Args>
Flag16 Guarded(MessageId failure, Op op, Args... args) {
    // Entries of the driver's table may be passed in unchecked: a null operation is refused here
    // with the same message as a failed one.
    if (!op) return Refuse(failure);
    try {
        return op(args...);
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so its handler has to stay first. Unlike Refuse,
        // it reports even when other errors are already queued.
        ReportError(kSevError, kMsgNoMemoryForOperation);
    } catch (const std::exception&) {
        Refuse(failure);
    }
    return 0;
}

}  // namespace

int DriverFileKind(int type) {
    // The first kind in a driver's list is its default; the further ones matter only to
    // FileKindDriverType.
    return OpsOf(type).fileKinds[0];
}

int FileKindDriverType(int kind) {
    // Kind 0 stands for no kind. Leaving early keeps a zero entry in some driver's list from
    // matching.
    if (kind == 0) return kDriverNone;
    for (int type = 0; type < kDriverTypeLimit; ++type) {
        // Type numbers may have no driver behind them (the enum skips 7, for one). When two
        // drivers list the same kind, the lower type number wins.
        const TableDriverOps* ops = TableDriverOpsFor(type);
        if (!ops) continue;
        for (std::int16_t k : ops->fileKinds)
            if (k == kind) return type;
    }
    return kDriverNone;
}

void DriverBlockInit(int type, DriverBlock* block) {
    // The whole union is cleared first, so a driver without an initBlock starts from zeros and the
    // others set only what differs from zero.
    std::memset(block, 0, sizeof *block);
    if (const auto init = OpsOf(type).initBlock) init(type, block);
}

ColumnDesc* ColumnDescsAlloc(int count) {
    // A count of 0 still allocates one descriptor, so that a null result means lack of memory and
    // not an empty table. The array comes from calloc and must go back through std::free, as
    // ColumnDescsFree does.
    return static_cast<ColumnDesc*>(std::calloc(count > 0 ? count : 1, sizeof(ColumnDesc)));
}

Flag16 ColumnDescSetText(ColumnDesc* c, const char* text) {
    switch (c->cell.type) {
        case kColChar: {
            // Copied into the column's own buffer, which outlives the driver's buffers.
            if (!ValueText(&c->cell) || c->cell.extra >= 0) {
                // A text cell whose extra is not negative has no buffer of its own to write into.
                // It is cleared without being freed and given a new buffer; a column of width 0
                // gets room for 254 characters.
                std::memset(&c->cell, 0, sizeof c->cell);
                c->cell.type = kColChar;
                if (!AllocValueString(c->width > 0 ? c->width : 254, &c->cell, nullptr)) return 0;
            }
            // The buffer may be larger than asked for: the column's width is the bound.
            char* t = const_cast<char*>(ValueText(&c->cell));
            MemHandle h = c->cell.ptr;
            std::size_t room = GetHandleSize(&h);
            // Room counts the closing zero. With width 10 and a buffer of 16 bytes it drops from
            // 16 to 11, so ten characters are kept; with width 0 the buffer's own size is the
            // limit.
            if (c->width > 0 && room > static_cast<std::size_t>(c->width) + 1) room = c->width + 1u;
            StrCopyBounded(t, text, room);
            return 1;
        }
        case kColDecimal:
        case kColInteger:
        case kColSmallInt:
        case kColDate:
        case kColLogical:
        case kColFloat:
            return ParseValue(text, c->cell.type, c->width, c->decimals, 1, &c->cell) != 0;
        default:
            // Other column types are turned down without a report from here, so a caller that
            // needs a message has to add one.
            return 0;
    }
}

Flag16 ColumnDescSetTextOrEmpty(ColumnDesc* c, const char* text) {
    // Noted before the conversion, because ErrClear empties the queue: it may run only when
    // nothing was queued beforehand, or an earlier, unrelated error would be lost with it.
    bool clean = ErrCount() == 0;
    if (ColumnDescSetText(c, text)) return 1;
    // Only the two conversion reports are dropped. For example, "abc" in an integer column becomes
    // the empty value silently, while a lack of memory stays reported.
    if (clean && (ErrIsQueued(kMsgCannotConvert) || ErrIsQueued(kMsgFpOverflow))) ErrClear();
    return ColumnDescSetText(c, "");
}

void ColumnDescsFreeCells(ColumnDesc* columns, int count) {
    if (!columns) return;
    for (int i = 0; i < count; ++i) {
        // The type byte is saved around FreeValue because it also describes the column, and the
        // descriptor must still be usable for another read. The array itself and the index fields
        // are left alone.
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
        // A cell that already owns a buffer (negative extra and a handle) keeps it, so running
        // this again over the same columns does not leak. Any other cell is overwritten without
        // being freed.
        if (c.cell.type == kValString && c.cell.extra < 0 && c.cell.ptr) continue;
        std::uint8_t type = c.cell.type;
        std::memset(&c.cell, 0, sizeof c.cell);
        c.cell.type = type;
        // On failure the buffers given so far stay in their cells; both callers then release them
        // through ColumnDescsFreeCells.
        if (!AllocValueString(c.width, &c.cell, nullptr)) return false;
    }
    return true;
}

}  // namespace

Flag16 BaseFileWriteWarning(BaseFileRec* f) {
    if (!f) return 0;
    const auto warning = OpsOf(f->driverType).writeWarning;
    return warning ? warning(f) : 0;
}

Flag16 BaseFileCreate(FileHandle table, const char* path, int fileKind, int temporary, BaseFileRec* f,
                      int type, int columnCount, ColumnDesc* columns, const DriverBlock* driverBlock,
                      FileHandle existingHandle) {
    // The fields are set before anything can fail, so a failed create leaves a closed record with
    // no data handle.
    f->driverType = static_cast<std::uint8_t>(type);
    f->useCount = 0;
    f->stream = 0;
    f->temporary = static_cast<std::uint8_t>(temporary != 0);
    f->data = 0;
    const TableDriverOps& ops = OpsOf(type);
    // Here -1 asks for the default kind, and a temporary file then gets kind 0. TableDriverOpen
    // differs: there 0 asks for the default.
    if (fileKind == -1) fileKind = temporary ? 0 : DriverFileKind(type);
    if (!(ops.flags & kDriverOpsNoDataFile)) {
        // An existing handle is taken over, not borrowed: if the create fails further down, it is
        // released like a new one.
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
    // Names are corrected before the driver runs, so the file is created with the same names the
    // descriptors carry afterwards.
    for (int i = 0; columns && i < columnCount; ++i) MakeValidColumnName(columns, columnCount, i);
    if (columns) ok = GiveTextBuffers(columns, columnCount);
    if (ok) ok = Guarded(kMsgCreateFailed, ops.create, f, columns);
    if (!ok) {
        ColumnDescsFreeCells(columns, columnCount);
        if (f->data > 0) {
            // The file is deleted while its handle is still held, then the handle is released.
            // Data flagged as foreign is never deleted here, since it was not made by this create
            // alone.
            if (!(ops.flags & kDriverOpsForeignData)) FileDelete(f->data);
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
    const TableDriverOps& ops = OpsOf(type);
    f->driverType = static_cast<std::uint8_t>(type);
    // The count and the columns are input here: the caller already knows the structure, and
    // neither pointer is written back.
    f->columnCount = columnCount ? *columnCount : 0;
    f->stream = 0;
    if (fileKind == 0) fileKind = DriverFileKind(type);
    // A database that other tables share is held by each of them.
    const bool shared = (ops.flags & kDriverOpsSharedData) != 0;
    // A null path is allowed and leaves the table without a data handle; the driver's
    // openStructure still runs.
    f->data = !path ? 0 : shared ? FileNewHandleAny(path, fileKind) : FileNewHandleChecked(path, fileKind);
    if (path && f->data <= 0) {
        f->data = 0;
        if (ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
        return 0;
    }
    ColumnDesc* cols = columns ? *columns : nullptr;
    bool ok = true;
    if (ops.flags & kDriverOpsTextBuffers) ok = GiveTextBuffers(cols, f->columnCount);
    if (ok) ok = Guarded(kMsgDataFileOpenFailed, ops.openStructure, f, cols);
    if (!ok) {
        // This also empties cells the caller filled before the call; the array stays the caller's
        // to free.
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
    const TableDriverOps& ops = OpsOf(type);
    // Drivers that take their structure from elsewhere succeed at once, with no data handle opened
    // and the columns untouched. The exception is a record marked foreignStructure whose driver
    // can read one.
    if ((ops.flags & kDriverOpsOwnStructure) && !(b->foreignStructure && ops.readStructure)) return 1;
    f->data = (ops.flags & kDriverOpsSharedData) ? FileNewHandleAny(path, DriverFileKind(type))
                                                 : FileNewHandleChecked(path, DriverFileKind(type));
    if (f->data <= 0) {
        f->data = 0;
        return 0;
    }
    ColumnDesc* cols = nullptr;
    Flag16 ok = Guarded(kMsgDataFileOpenFailed, ops.readStructure, f, path, &cols);
    if (!ok) {
        FileRelease(f->data);
        f->data = 0;
        return 0;
    }
    // The array the driver made now belongs to the base record, which should not hold another one
    // at this point, as the old pointer is simply replaced.
    b->columns = cols;
    b->columnCount = f->columnCount;
    for (int i = 0; i < b->columnCount; ++i) MakeValidColumnName(b->columns, b->columnCount, i);
    return 1;
}

Flag16 BaseFileFreeStructure(BaseFileRec* f, ColumnDesc* columns) {
    const auto free = OpsOf(f->driverType).free;
    // The driver lets go first, while the data handle and cells still exist. Its failure is passed
    // on, but everything below is released regardless.
    Flag16 ok = free ? free(f) : 1;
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
            // Equal types still need equal widths for text, and equal width and decimals for
            // decimals. The other types match on the type alone.
            if (dt == kColChar && d.width != f.width) return 0;
            if (dt == kColDecimal && (d.width != f.width || d.decimals != f.decimals)) return 0;
            continue;
        }
        // A file may hold a number column as a decimal of one fixed form. An integer column
        // matches a file's decimal 11,0 but not 10,0. The rule runs one way: a decimal in the
        // definition never matches an integer in the file.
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
    // Indexes no older than the data are kept as they are. A failed comparison above returns 0,
    // also without touching them.
    if (!newer) return 1;
    // Must be set before IndexFileFree, so that the outdated file goes when it is closed and the
    // new indexes start in a fresh one.
    b->indexFile->deleteOnClose = 1;
    IndexFileFree(b->indexFile);
    std::free(b->indexFile);
    b->indexFile = nullptr;
    TableRec* owner = b->owner;
    // The owner is detached while the indexes are made again, so TableOpenColumnIndex sees a base
    // table without one. It is put back before either return below.
    b->owner = nullptr;
    bool ok = true;
    for (int i = 0; i < b->columnCount; ++i) {
        ColumnDesc& c = b->columns[i];
        if (!c.index) continue;
        // Read before the descriptor is freed, as it is the one property carried over to the new
        // index.
        int unique = c.index->unique;
        IndexColumnKeyFree(c.index);
        std::free(c.index);
        c.index = nullptr;
        // After a first failure no more indexes are opened, but the loop goes on, so that no
        // column keeps a descriptor of the freed index file.
        if (ok) ok = TableOpenColumnIndex(b, i, unique, nullptr, nullptr);
    }
    b->owner = owner;
    // All or nothing: if one index cannot be made, the new ones are removed too, and the
    // definition is saved again from a record that has no indexes left.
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
        // The count stops at 254, because 255 is the mark of a broken file. For a file already
        // open the access asked for is not looked at; that of the first open stays in force.
        if (f->useCount < 254) ++f->useCount;
        return 1;
    }
    const TableDriverOps& ops = OpsOf(f->driverType);
    std::uint32_t changed = 0;
    // Without a base table there is nothing to compare with, so the driver gets a null pointer and
    // no change is looked for.
    if (!Guarded(kMsgDataFileOpenFailed, ops.open, f, access, b ? &changed : nullptr)) {
        if (ErrCount() == 0) ReportError(kSevError, kMsgDataFileOpenFailed);
        return 0;
    }
    // Set before the checks below, since BaseFileClose does nothing while the count is 0.
    f->useCount = 1;
    if (!b || !(changed & 1)) return 1;
    // A driver that has no stillMatches counts as a mismatch: a changed file is accepted only when
    // its structure has been confirmed.
    bool match = ops.stillMatches && ops.stillMatches(b, f);
    if (!match) {
        BaseFileClose(f);
        // The mark has to follow the close, which ignores a broken file and itself sets the count
        // to 0.
        f->useCount = kUseCountBroken;
        ReportError(kSevError, kMsgDataFileChanged, b->alias);
        TableQueueAliasStatement("Close Table", b->alias);
        return 0;
    }
    // The row buffer may still hold values from before the change, so the current row is read
    // again.
    if (f->currentRow > 0) BaseFileLoadRow(f, b->columns, f->currentRow);
    TableNotifyLayers(b->owner, -1, -1);
    // The result is ignored: the table counts as open even when its indexes could not be made
    // again.
    if (ops.flags & kDriverOpsRebuildIndexes) TableRebuildStaleIndexes(b);
    return 1;
}

Flag16 BaseFileRefOpen(BaseFileRec* file) {
    if (file->useCount > 0 && file->useCount != kUseCountBroken) return BaseFileOpen(nullptr, file, 2);
    if (!BaseFileOpen(nullptr, file, 2)) return 0;
    // Reached only by the first use; later uses return above and keep the current row where it is.
    file->currentRow = 0;
    return 1;
}

Flag16 BaseFileRefClose(BaseFileRec* file) {
    return BaseFileClose(file);
}

Flag16 BaseFileClose(BaseFileRec* f) {
    // Closing a closed or broken file succeeds and changes nothing, so an extra close is harmless
    // and the broken mark stays.
    if (f->useCount == kUseCountBroken || f->useCount == 0) return 1;
    if (f->useCount > 1) {
        --f->useCount;
        return 1;
    }
    // A driver without a close closes at once, so that the use count can come back to 0.
    const auto close = OpsOf(f->driverType).close;
    Flag16 ok = close ? close(f) : 1;
    // If the driver's close fails, the count stays at 1: the file still counts as open and the
    // close can be tried again.
    if (ok) f->useCount = 0;
    return ok;
}

Flag16 BaseFileReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row, int* deleted) {
    if (deleted) *deleted = 0;
    if (f->rowCache && RowCacheReadRow(f, row, columns)) {
        // On a cache hit the driver is not called, so the current row is set here. A miss goes on
        // to the driver's own read.
        f->currentRow = row;
        return 1;
    }
    return Guarded(kMsgOperationNotSupported, OpsOf(f->driverType).readRow, f, columns, row);
}

Flag16 BaseFileLoadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return BaseFileReadRow(f, columns, row, nullptr);
}

BaseFileReadFn BaseFileReader(const BaseFileRec* f) {
    return OpsOf(f->driverType).readRow;
}

Flag16 BaseFileReadRowWith(BaseFileReadFn read, BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return Guarded(kMsgOperationNotSupported, read, f, columns, row);
}

Flag16 BaseFileAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    const auto append = OpsOf(f->driverType).appendRow;
    if (!append) return Refuse(kMsgRowWriteFailed);
    std::int32_t newRow = row ? *row : 0;
    // Guarded reports only a missing or throwing operation. The second Refuse covers a driver that
    // returned 0 without a word; it adds nothing when an error is already queued.
    if (!Guarded(kMsgRowWriteFailed, append, f, columns, &newRow)) return Refuse(kMsgRowWriteFailed);
    // The caller's row number changes only on success.
    if (row) *row = newRow;
    return 1;
}

Flag16 BaseFileCanCopyRows(const BaseFileRec* from, const BaseFileRec* to, const ColumnDesc* columns) {
    if (!from || !to || from->driverType != kDriverNative || to->driverType != kDriverNative) return 0;
    // With a row cache, BaseFileReadRow may answer from the cache, whereas a copy takes the
    // records themselves, so the two need not agree.
    if (from->rowCache) return 0;
    return DatSameRecordForm(from, to, columns);
}

Flag16 BaseFileCopyRows(BaseFileRec* from, std::int32_t first, std::int32_t count, BaseFileRec* to,
                        std::int32_t* firstNew) {
    std::int32_t appended = 0;
    const int r = DatCopyRecords(from, first, count, to, &appended);
    // Passed on without the write message, because here the source failed and not the target.
    if (r == kDatCopyReadFailed) return 0;
    if (r != kDatCopyDone) return Refuse(kMsgRowWriteFailed);
    // Despite its name, appended holds the number of the first new row. With 101 and a count of 5,
    // the driver is told that row 105 was the last one appended.
    DriverRowAppended(to, appended + count - 1);
    if (firstNew) *firstNew = appended;
    return 1;
}

Flag16 BaseFileWriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    const auto write = OpsOf(f->driverType).writeRow;
    if (!Guarded(kMsgRowWriteFailed, write, f, columns, row)) return Refuse(kMsgRowWriteFailed);
    // The cache follows only after the driver has succeeded, so it does not take on a row the file
    // refused. BaseFileDeleteRow keeps the same order.
    if (f->rowCache) RowCacheWriteRow(f, row, columns);
    return 1;
}

Flag16 BaseFileDeleteRow(BaseFileRec* f, std::int32_t row) {
    const auto remove = OpsOf(f->driverType).deleteRow;
    if (!Guarded(kMsgRowDeleteFailed, remove, f, row)) return Refuse(kMsgRowDeleteFailed);
    if (f->rowCache) RowCacheDeleteRow(f, row);
    return 1;
}

Flag16 BaseFileStreamReopen(BaseFileRec* f) {
    if (!(OpsOf(f->driverType).flags & kDriverOpsStreamed)) return 1;
    if (f->stream && f->data > 0) {
        FileClose(f->data);
        // Cleared before the new open, so that a failure below leaves the stream marked closed and
        // BaseFileStreamClose does not close it twice.
        f->stream = 0;
    }
    if (FileOpenStream(f->data, kFileAccessRead, nullptr) <= 0) return 0;
    f->stream = 1;
    return 1;
}

Flag16 BaseFileStreamClose(BaseFileRec* f) {
    if (!(OpsOf(f->driverType).flags & kDriverOpsStreamed)) return 1;
    if (f->stream && f->data > 0) {
        // Only the stream is closed; the data handle stays valid, and BaseFileStreamReopen can
        // open it again.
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
    const auto charset = OpsOf(f->driverType).charset;
    return charset ? charset(f) : 0;
}
