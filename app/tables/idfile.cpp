// Row-id files, map-part accessors and the server row cache.
#include "tables/idfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/byteorder.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "res/msgids.h"
#include "tables/rowfetch.h"
#include "tables/servertable.h"

namespace {

// The locator's data pointer carries the file handle itself, not the address of one, so nothing
// has to be allocated or freed for it. DataOf is the inverse.
FileHandle HandleOf(void* data) {
    return static_cast<FileHandle>(reinterpret_cast<std::intptr_t>(data));
}
void* DataOf(FileHandle h) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(h));
}

// Rows are counted in 32 bits; their byte offset must stay within the file layer's range.
bool RowOffset(std::int32_t row, std::int32_t* offset) {
    std::int64_t off = static_cast<std::int64_t>(row - 1) * 4;
    // The limit leaves room for the entry's own 4 bytes, so its end still fits a signed 32-bit
    // offset. Row 1 starts at 0 and row 5 at 16.
    if (row < 1 || off > 0x7FFFFFFB) return false;
    *offset = static_cast<std::int32_t>(off);
    return true;
}

}  // namespace

// A result of 0 covers a row out of range, a failed seek, a short read and a stored position of 0
// alike; outPosition is 0 in each of these cases. The file must be open already, see
// MapPartIdOpenMode.
Flag16 IdFileRead(std::int32_t row, std::int32_t* outPosition, void* data) {
    if (outPosition) *outPosition = 0;
    std::int32_t off = 0;
    if (!RowOffset(row, &off)) return 0;
    FileHandle h = HandleOf(data);
    if (FileSeek(h, off, 0) != off) return 0;
    std::uint8_t b[4];
    if (FileRead(h, b, 4) != 4) return 0;
    std::int32_t pos = GetI32(b);
    if (outPosition) *outPosition = pos;
    return pos != 0 ? 1 : 0;
}

// Rows may be written in any order, since a row past the end first grows the file with zeros,
// which IdFileRead reports as no position. With 8 bytes in the file, row 300 (offset 1196) needs
// 1188 zero bytes: four pieces of 256 and one of 164.
Flag16 IdFileWrite(std::int32_t row, std::int32_t position, void* data) {
    std::int32_t off = 0;
    if (!RowOffset(row, &off)) return 0;
    FileHandle h = HandleOf(data);
    // Seeking to the end measures the file and also places it for the zero pieces, which follow
    // one another without further seeks.
    std::int32_t length = FileSeek(h, 0, 2);
    if (length < 0) return 0;
    if (length < off) {
        // Fill the gap with zero entries, from the end, in pieces of at most 256 bytes.
        std::uint8_t zero[256] = {};
        while (length < off) {
            std::int32_t n = off - length < 256 ? off - length : 256;
            if (FileWrite(h, zero, n) != n) return 0;
            length += n;
        }
    }
    std::uint8_t b[4];
    PutI32(b, position);
    if (FileSeek(h, off, 0) != off) return 0;
    return FileWrite(h, b, 4) == 4 ? 1 : 0;
}

void MapPartSetLocator(MapPartRec* part, RowLocatorRead read, RowLocatorWrite write, void* data) {
    part->locatorRead = read;
    part->locatorWrite = write;
    part->locatorData = data;
}

void MapPartGetLocator(const MapPartRec* part, RowLocatorRead* read, RowLocatorWrite* write, void** data) {
    if (read) *read = part->locatorRead;
    if (write) *write = part->locatorWrite;
    if (data) *data = part->locatorData;
}

namespace {
// Opens the file once with the given access to create it or prove that it opens, then closes it
// again. The part keeps the handle, so MapPartIdOpenMode has to come before rows are read or
// written.
Flag16 IdOpenWith(MapPartRec* part, BaseTableRec* owner, const char* path, int fileKind, int access) {
    if (fileKind == -1) fileKind = kIdFileKind;
    FileHandle h = FileNewHandleFor(owner ? owner->definition : 0, path, fileKind);
    if (h <= 0) {
        MapPartSetLocator(part, nullptr, nullptr, nullptr);
        return 0;
    }
    if (FileOpen(h, access, nullptr) < 0) {
        FileRelease(h);
        part->idFile = 0;
        MapPartSetLocator(part, nullptr, nullptr, nullptr);
        return 0;
    }
    FileClose(h);
    part->idFile = h;
    part->flags |= kMapPartHasId;
    // The locator goes in last, once the handle is known to open; on the failure paths it is
    // cleared, so callers find no reader for the rows.
    MapPartSetLocator(part, IdFileRead, IdFileWrite, DataOf(h));
    return 1;
}
}  // namespace

Flag16 MapPartIdCreate(MapPartRec* part, BaseTableRec* owner, const char* path, int fileKind) {
    return IdOpenWith(part, owner, path, fileKind, kFileAccessCreate);
}

Flag16 MapPartIdOpenExisting(MapPartRec* part, BaseTableRec* owner) {
    return IdOpenWith(part, owner, nullptr, kIdFileKind, kFileAccessRead);
}

Flag16 MapPartIdOpenMode(MapPartRec* part, int mode) {
    if (part->idFile <= 0) return 0;
    return FileOpen(part->idFile, mode, nullptr) >= 0 ? 1 : 0;
}

// After a session that could write, makes sure the file reaches the table's last row. With 10 rows
// and 7 entries on file, row 10 cannot be read, so a 0 is written at offset 36 and entries 8 and 9
// are filled with zeros on the way.
Flag16 MapPartIdClose(MapPartRec* part) {
    FileHandle h = part->idFile;
    if (h <= 0) return 0;
    int access = FileGetAccess(h);
    if (access == kFileAccessUpdate || access == kFileAccessCreate) {
        std::int32_t last = part->owner ? part->owner->file.rowCount : 0;
        if (last > 0) {
            std::int32_t pos = 0;
            // A stored 0 also makes the read return 0; writing 0 over it changes nothing.
            if (!IdFileRead(last, &pos, DataOf(h)) && pos == 0) IdFileWrite(last, 0, DataOf(h));
        }
    }
    return FileClose(h) == 0 ? 1 : 0;
}

Flag16 MapPartIdRename(MapPartRec* part, const char* path, int fileKind, char* outOldPath) {
    if (part->idFile <= 0) return 0;
    // The old path has to be fetched before the rename, which changes what the handle names.
    if (outOldPath) FileGetPath(part->idFile, outOldPath);
    if (fileKind == -1) fileKind = kIdFileKind;
    if (!FileRenameHandle(&part->idFile, path, fileKind)) return 0;
    // The rename takes the address of idFile and may put another handle there, so the locator data
    // is built again from the current value.
    MapPartSetLocator(part, IdFileRead, IdFileWrite, DataOf(part->idFile));
    return 1;
}

// The handle, flag and locator are dropped even when the deletion fails; the result tells whether
// the file itself was deleted.
Flag16 MapPartIdDelete(MapPartRec* part) {
    if (part->idFile <= 0) return 0;
    Flag16 ok = FileDelete(part->idFile);
    FileRelease(part->idFile);
    part->idFile = 0;
    part->flags &= static_cast<std::uint16_t>(~kMapPartHasId);
    MapPartSetLocator(part, nullptr, nullptr, nullptr);
    return ok;
}

// Lets go of the handle and leaves the file on disk, where MapPartIdDelete removes it.
Flag16 MapPartIdRelease(MapPartRec* part) {
    if (part->idFile > 0) FileRelease(part->idFile);
    part->idFile = 0;
    MapPartSetLocator(part, nullptr, nullptr, nullptr);
    return 1;
}

CoordSysRec* MapPartCoordSysPtr(MapPartRec* part) {
    return &part->coordsys;
}

// Only a part of storage kind 3 takes a new coordinate system; headerChanged marks its header as
// differing from what was stored.
Flag16 MapPartSetCoordSys(MapPartRec* part, const CoordSysRec* coordsys) {
    if (part->storageKind != 3 || !coordsys) return 0;
    part->coordsys = *coordsys;
    part->headerChanged = 1;
    return 1;
}

// The extent is copied out even when it is empty, so the result, not the rectangle, says whether
// there is one.
Flag16 MapPartExtent(const MapPartRec* part, IntRect* out) {
    if (out) *out = part->extent;
    return RectIsEmpty(&part->extent) ? 0 : 1;
}

Flag16 MapPartSetBoundsKind3(MapPartRec* part, const IntRect* rect) {
    if (part->storageKind != 3 || !rect) return 0;
    part->extent = *rect;
    part->headerChanged = 1;
    return 1;
}

Flag16 MapPartSetBounds(MapPartRec* part, const IntRect* rect) {
    if (!rect) return 0;
    part->bounds = *rect;
    part->headerChanged = 1;
    return 1;
}

Flag16 MapPartLoadBounds(MapPartRec* part, IntRect* out) {
    // The map file's object tree belongs to the object storage; every kind
    // answers its extent here.
    IntRect r = part->extent;
    // An empty extent is answered with a square of 1000000 units either side of the origin, so
    // callers get a usable area, unlike with MapPartExtent.
    if (RectIsEmpty(&r)) RectSet(&r, -1000000, -1000000, 1000000, 1000000);
    if (out) *out = r;
    return 1;
}

std::int32_t MapPartCounterA(const MapPartRec* p) {
    return p->counterA;
}
std::int32_t MapPartCounterB(const MapPartRec* p) {
    return p->counterB;
}
std::int32_t MapPartCounterC(const MapPartRec* p) {
    return p->counterC;
}
std::int32_t MapPartCounterD(const MapPartRec* p) {
    return p->counterD;
}

std::int32_t MapPartSizeHint(const MapPartRec* p) {
    if (p->storageKind == 4) return 100;
    return p->counterA + p->counterB + p->counterC + p->counterD;
}

// Decides from the object counters first and consults the summary flags for storage kind 1. With
// counterA 5 and counterB and counterC 0 in such a part, flags 2 give 0, while flags 0 or 6 give
// 1.
Flag16 MapPartNeedsStyleWalk(const MapPartRec* p) {
    if (p->storageKind == 4) return 0;
    if (p->counterC != 0 && p->counterB != 0) return 1;
    bool mapFile = p->storageKind == 1;
    if (p->counterC != 0 && mapFile) return (p->summaryFlags & 1) ? 1 : 0;
    if (p->counterA != 0 && mapFile) return ((p->summaryFlags & 2) && !(p->summaryFlags & 4)) ? 0 : 1;
    return 0;
}

// Row cache.

Flag16 RowCacheCreate(MapPartRec* part) {
    BaseTableRec* owner = part->owner;
    RowCache* c = static_cast<RowCache*>(std::calloc(1, sizeof(RowCache)));
    if (!c) {
        ReportError(kSevError, kMsgNoMemoryForOperation);
        return 0;
    }
    RectSetEmpty(&c->area);
    c->owner = owner;
    part->rowCache = c;
    // The owner's file record gets the same pointer because RowCacheReadRow, RowCacheWriteRow and
    // RowCacheDeleteRow are handed that record, not the map part.
    if (owner) owner->file.rowCache = c;
    int columns = owner ? owner->columnCount : 0;
    if (!BaseFileCreate(0, nullptr, 0, 1, &c->rows, kDriverMemory, columns, nullptr, nullptr, 0)) {
        // RowCacheFree takes back both pointers set above, so a failed creation leaves no trace of
        // the cache.
        RowCacheFree(part);
        return 0;
    }
    c->inner.storageKind = 2;
    c->inner.coordsys = part->coordsys;
    c->inner.flags = kMapPartRowCache;
    return 1;
}

// An invalidated cache has an empty area and so covers nothing, whatever rows it still holds.
Flag16 RowCacheCovers(const MapPartRec* part, const IntRect* rect) {
    const RowCache* c = part->rowCache;
    if (!c || RectIsEmpty(&c->area) || !rect) return 0;
    return RectIsInside(rect, &c->area);
}

// Starts a fresh load: the old rows are dropped, the server table is acquired and an empty memory
// table with the owner's columns is made. RowCacheLoadEnd releases the table again. The rectangle
// must not be null.
Flag16 RowCacheLoadBegin(MapPartRec* part, const IntRect* rect) {
    RowCache* c = part->rowCache;
    if (!c) return 0;
    // Set before the rows are torn down, so that RowCacheReadRow refuses to serve from a
    // half-filled table.
    c->loading = 1;
    c->area = *rect;
    BaseFileFreeStructure(&c->rows, nullptr);
    if (c->owner && c->owner->owner && !AcquireTable(c->owner->owner)) return 0;
    int columns = c->owner ? c->owner->columnCount : 0;
    return BaseFileCreate(0, nullptr, 0, 1, &c->rows, kDriverMemory, columns, nullptr, nullptr, 0);
}

// Fetching the row fills the owner's column descriptions, and the append copies the row from
// there. A row that cannot be fetched counts as success, so one missing row does not end the load.
Flag16 RowCacheAdd(MapPartRec* part, std::int32_t row) {
    RowCache* c = part->rowCache;
    if (!c || !c->owner || !c->owner->owner) return 0;
    // Skip rows that cannot be positioned on.
    if (!FetchRow(c->owner->owner, kFetchRow, row, nullptr, nullptr, nullptr)) {
        ErrClear();
        return 1;
    }
    std::int32_t memoryRow = row;
    return BaseFileAppendRow(&c->rows, c->owner->columns, &memoryRow);
}

Flag16 RowCacheLoadEnd(MapPartRec* part) {
    RowCache* c = part->rowCache;
    if (!c) return 0;
    c->loading = 0;
    if (c->owner && c->owner->owner) ReleaseTable(c->owner->owner);
    return 1;
}

Flag16 RowCacheReadRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns) {
    RowCache* c = file->rowCache;
    // A result of 0 means the cache could not answer, also while a load is running or after
    // RowCacheInvalidate.
    if (!c || c->loading || RectIsEmpty(&c->area)) return 0;
    return MemRowRead(&c->rows, row, columns);
}

// Unlike a read, a write does not look at the area or the loading mark; it needs only a cache with
// a memory table.
Flag16 RowCacheWriteRow(BaseFileRec* file, std::int32_t row, ColumnDesc* columns) {
    RowCache* c = file->rowCache;
    if (!c || c->rows.driverType != kDriverMemory) return 0;
    return MemRowWrite(&c->rows, row, columns);
}

Flag16 RowCacheDeleteRow(BaseFileRec* file, std::int32_t row) {
    RowCache* c = file->rowCache;
    if (!c || c->rows.driverType != kDriverMemory) return 0;
    return MemRowDelete(&c->rows, row);
}

// Emptying the area is enough to stop reads; the rows themselves stay until the next load or
// RowCacheFree.
void RowCacheInvalidate(MapPartRec* part) {
    if (part->rowCache) RectSetEmpty(&part->rowCache->area);
}

void RowCacheFree(MapPartRec* part) {
    RowCache* c = part->rowCache;
    if (!c) return;
    BaseFileFreeStructure(&c->rows, nullptr);
    // The owner may point to another cache by now, and that pointer must survive.
    if (c->owner && c->owner->file.rowCache == c) c->owner->file.rowCache = nullptr;
    std::free(c);
    part->rowCache = nullptr;
}

std::int32_t RowCacheScanCount(const MapPartRec* part) {
    return part->rowCache ? part->rowCache->scans : 0;
}
Flag16 RowCacheScanning(const MapPartRec* part) {
    return RowCacheScanCount(part) > 0;
}

Flag16 RowCacheScanOpen(MapPartRec* part) {
    if (!part->rowCache) return 0;
    ++part->rowCache->scans;
    return 1;
}

// A close without an open scan is refused, so the count cannot fall below zero.
Flag16 RowCacheScanClose(MapPartRec* part) {
    if (!part->rowCache || part->rowCache->scans == 0) return 0;
    --part->rowCache->scans;
    return 1;
}

Flag16 ServerPartBounds(const ServerSpatialDesc* description, IntRect* outRect) {
    if (!description) return 0;
    if (outRect) *outRect = description->bounds;
    return RectIsEmpty(&description->bounds) ? 0 : 1;
}
