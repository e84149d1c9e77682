// Map-file blocks: the header, the type table, blocks and their free chain,
// the coordinate chains, and opening and creating the file.
#include "tables/mapfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "coordsys/units.h"
#include "core/assert.h"
#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/utils.h"
#include "core/wintitle.h"
#include "geometry/collection.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/stylelist.h"
#include "geometry/stylerec.h"
#include "res/msgids.h"
#include "tables/mapfile_internal.h"

namespace mapfile_detail {

// Gives the block size from the header in memory, not a file position. The header must therefore
// be read or initialised before a block function is called.
std::int32_t Tell(MapFileState* mf) {
    return mf->header.blockSize;
}

// Succeeds only when the seek lands on `pos` and every byte arrives, so a read cut short by the
// end of the file counts as a failure.
bool ReadAt(MapFileState* mf, std::int32_t pos, void* buf, std::int32_t size) {
    if (FileSeek(mf->file, pos, 0) != pos) return false;
    return FileRead(mf->file, buf, size) == size;
}

// The type table and the header go out through here directly. Blocks go through MapBlockWrite,
// which also checks the position and raises changeCount.
bool WriteAt(MapFileState* mf, std::int32_t pos, const void* buf, std::int32_t size) {
    if (FileSeek(mf->file, pos, 0) != pos) return false;
    return FileWrite(mf->file, buf, size) == size;
}

// Rounds the 568 bytes taken by the type table and the longest header up to the block grid:
// 512-byte blocks start at 1024, 64-byte blocks at 576.
std::int32_t FirstBlock(std::int32_t blockSize) {
    return (kMapFirstBlockMin + blockSize - 1) / blockSize * blockSize;
}

// Each length ends where that version's last field ends: 105 after styleBlocks, 216 after
// datumShift, 256 after datumExtra and 312 after the affine. A version between two steps, such as
// 300, takes the shorter layout's 216.
int HeaderSizeFor(int version) {
    if (version < 200) return 105;
    if (version < 400) return 216;
    if (version < 500) return 256;
    return 312;
}

// Texts in a map file are in the character set of its table's data file;
// 0 (the program's) for tables whose driver keeps none.
int OwnerCharset(const BaseTableRec* owner) {
    return owner ? BaseFileCharset(&owner->file) : 0;
}

}  // namespace mapfile_detail

using namespace mapfile_detail;

// The path comes from the file handle, so this has to run before the handle is released.
void MapFileReportDamaged(MapFileState* mf) {
    char path[kPathSize] = {};
    FileGetPath(mf->file, path);
    ReportError(kSevError, kMsgMapFileDamaged, path, nullptr);
}

void MapHeaderInitNew(MapFileHeader* h) {
    // Zeroing also gives root, depth, freeHead and styleHead the value 0, which stands for an
    // empty tree and empty chains.
    std::memset(h, 0, sizeof *h);
    h->version = 500;
    h->blockSize = 512;
    h->unitRatio = 1.0;
    h->highestType = kMapHighestType;
    h->datum = 28;
    h->projUnits = 7;
    h->scaleX = h->scaleY = 1.0;
    h->affineUnits = 7;
}

Flag16 MapHeaderWrite(MapFileState* mf) {
    EnsureTypeTable();
    MapFileHeader& h = mf->header;
    // A file whose type table stops at a lower type gets the full table first. If that write fails
    // the header is not written, so the stored header never names types its table lacks.
    if (h.highestType < kMapHighestType) {
        h.highestType = kMapHighestType;
        if (!WriteAt(mf, 0, gTypeTable, kMapTypeTableSize)) return 0;
    }
    unsigned char b[kMapHeaderMax];
    // Bytes no field covers, such as 80 to 93 and 105 to 108, go to the file as zeros.
    std::memset(b, 0, sizeof b);
    PutI32(b, kMapMagic);
    PutI16(b + 4, h.version);
    PutI16(b + 6, h.blockSize);
    PutF64(b + 8, h.unitRatio);
    PutRect(b + 16, h.bounds);
    PutRect(b + 32, h.mapBounds);
    PutI32(b + 48, h.root);
    PutI32(b + 52, h.freeHead);
    PutI32(b + 56, h.styleHead);
    PutI32(b + 60, h.points);
    PutI32(b + 64, h.lines);
    PutI32(b + 68, h.areas);
    PutI32(b + 72, h.others);
    PutI32(b + 76, h.largestData);
    b[94] = h.unitsCode;
    b[95] = h.depth;
    b[96] = h.scaleDigits;
    b[97] = h.axisCode;
    b[98] = h.isLonLat;
    b[99] = h.highestType;
    b[100] = h.penCount;
    b[101] = h.brushCount;
    b[102] = h.symbolCount;
    b[103] = h.fontCount;
    b[104] = h.styleBlocks;
    b[109] = h.projType;
    b[110] = h.datum;
    b[111] = h.projUnits;
    PutF64(b + 112, h.scaleX);
    PutF64(b + 120, h.scaleY);
    PutF64(b + 128, h.offsetX);
    PutF64(b + 136, h.offsetY);
    for (int i = 0; i < 6; ++i) PutF64(b + 144 + 8 * i, h.projParams[i]);
    if (h.projType != 0) {
        for (int i = 0; i < 3; ++i) PutF64(b + 192 + 8 * i, h.datumShift[i]);
        for (int i = 0; i < 5; ++i) PutF64(b + 216 + 8 * i, h.datumExtra[i]);
    }
    b[256] = h.affineFlag & 1;
    b[257] = h.affineUnits;
    for (int i = 0; i < 6; ++i) PutF64(b + 264 + 8 * i, h.affine[i]);
    // Only the part that belongs to the header's own version is stored. A version 400 header ends
    // at byte 256, so the affine fields put above it are not written.
    int size = HeaderSizeFor(h.version);
    if (!WriteAt(mf, kMapHeaderOffset, b, size)) return 0;
    return 1;
}

Flag16 MapHeaderRead(MapFileState* mf) {
    if (!MapHeaderReadChecked(mf)) {
        MapFileReportDamaged(mf);
        return 0;
    }
    return 1;
}

constexpr std::int64_t kMinObjectRecord = 5;

// Fields are filled in as the checks proceed, so after a 0 result mf->header may be half filled
// and must not be used.
Flag16 MapHeaderReadChecked(MapFileState* mf) {
    EnsureTypeTable();
    unsigned char b[kMapHeaderMax];
    std::memset(b, 0, sizeof b);
    std::int32_t length = FileGetLength(mf->file);
    std::int32_t avail = length - kMapHeaderOffset;
    if (avail < 105) return 0;
    // The version is not known until the bytes are in, so as much as the longest header needs is
    // read, and the length is checked against the version afterwards.
    std::int32_t take = avail < kMapHeaderMax ? avail : kMapHeaderMax;
    if (!ReadAt(mf, kMapHeaderOffset, b, take)) return 0;
    if (GetI32(b) != kMapMagic) return 0;
    MapFileHeader& h = mf->header;
    std::memset(&h, 0, sizeof h);
    h.version = GetI16(b + 4);
    if (take < HeaderSizeFor(h.version)) return 0;
    h.blockSize = GetI16(b + 6);
    // The lower limit also turns away zero and negative sizes, which would break every division by
    // the block size. It leaves room for the 8-byte coordinate block head and at least one 8-byte
    // value.
    if (h.blockSize < 64 || (h.blockSize % 4) != 0) return 0;
    h.unitRatio = GetF64(b + 8);
    h.bounds = GetRect(b + 16);
    h.mapBounds = GetRect(b + 32);
    h.root = GetI32(b + 48);
    h.freeHead = GetI32(b + 52);
    h.styleHead = GetI32(b + 56);
    h.points = GetI32(b + 60);
    h.lines = GetI32(b + 64);
    h.areas = GetI32(b + 68);
    h.others = GetI32(b + 72);
    h.largestData = GetI32(b + 76);
    h.unitsCode = b[94];
    h.depth = b[95];
    h.scaleDigits = b[96];
    h.axisCode = b[97];
    h.isLonLat = b[98];
    h.highestType = b[99];
    h.penCount = b[100];
    h.brushCount = b[101];
    h.symbolCount = b[102];
    h.fontCount = b[103];
    h.styleBlocks = b[104];
    if (h.version >= 200) {
        // Unknown projection, ellipsoid and unit codes fall back to defaults instead of failing
        // the file. A projection with more than six parameters does fail it, since projParams has
        // six places.
        h.projType = ProjTypeIsValid(b[109]) ? b[109] : 0;
        h.datum = EllipsoidIsValid(b[110]) ? b[110] : kEllipsoidWgs84;
        h.projUnits = UnitIsValid(b[111]) ? b[111] : 7;
        if (ProjParamCount(h.projType) > 6) return 0;
        h.scaleX = GetF64(b + 112);
        h.scaleY = GetF64(b + 120);
        h.offsetX = GetF64(b + 128);
        h.offsetY = GetF64(b + 136);
        for (int i = 0; i < 6; ++i) h.projParams[i] = GetF64(b + 144 + 8 * i);
        for (int i = 0; i < 3; ++i) h.datumShift[i] = GetF64(b + 192 + 8 * i);
        if (h.version >= 400)
            for (int i = 0; i < 5; ++i) h.datumExtra[i] = GetF64(b + 216 + 8 * i);
        if (h.version >= 500) {
            h.affineFlag = b[256] & 1;
            h.affineUnits = UnitIsValid(b[257]) ? b[257] : 7;
            for (int i = 0; i < 6; ++i) h.affine[i] = GetF64(b + 264 + 8 * i);
            // The determinant of the affine's linear part. Zero means it has no inverse, and
            // MapHeaderToCoordSys needs one.
            if (h.affineFlag && h.affine[0] * h.affine[4] - h.affine[3] * h.affine[1] == 0) return 0;
        }
    } else {
        // Versions below 200 store no scale, only its power of ten. With scaleDigits 3 and
        // unitRatio 2 a file that is not lon/lat gets 1000 / 2 = 500; a zero ratio is left out of
        // the division.
        double scale = std::pow(10.0, h.scaleDigits);
        if (!h.isLonLat && h.unitRatio != 0) scale /= h.unitRatio;
        h.scaleX = h.scaleY = scale;
    }
    // The root, the free chain and the style chain must lie on block boundaries
    // inside the file.
    auto validPos = [&](std::int32_t pos) {
        // Position 0 means "none" and is accepted. The sum is made in 64 bits so that a position
        // near the top of the 32-bit range cannot wrap round and pass.
        return pos == 0 || (pos >= FirstBlock(h.blockSize) && pos % h.blockSize == 0 &&
                            static_cast<std::int64_t>(pos) + h.blockSize <= length);
    };
    if (!validPos(h.root) || !validPos(h.freeHead) || !validPos(h.styleHead)) return 0;
    // A tree has a root exactly when it has a depth. The limit of 32 also bounds the level stack
    // that searches size by the depth.
    if (h.depth > 32 || (h.root == 0) != (h.depth == 0)) return 0;
    // Every counted object has a record of at least a type byte and a row id
    // in the file; counts beyond that are damage and would overflow on insert.
    const std::int32_t counts[4] = {h.points, h.lines, h.areas, h.others};
    // Four 32-bit counts can add up to more than 32 bits hold. A file of 2000 bytes may claim at
    // most 2000 / 5 = 400 objects.
    std::int64_t objects = 0;
    for (std::int32_t c : counts) {
        if (c < 0) return 0;
        objects += c;
    }
    if (objects * kMinObjectRecord > length) return 0;
    // The type table is shared by all open files. Once types up to gHighestLoaded are in, a later
    // file with the same or a lower highestType leaves the table as it is.
    if (h.highestType > gHighestLoaded) {
        // Only the types this program does not know are taken from the file:
        // a damaged table must not change how every later file is read.
        unsigned char table[kMapTypeTableSize];
        if (!ReadAt(mf, 0, table, kMapTypeTableSize)) return 0;
        std::memcpy(gTypeTable + kMapHighestType + 1, table + kMapHighestType + 1,
                    kMapTypeTableSize - kMapHighestType - 1);
        gHighestLoaded = h.highestType;
    }
    return 1;
}

Flag16 MapFileFormat(MapFileState* mf) {
    EnsureTypeTable();
    MapHeaderInitNew(&mf->header);
    if (!WriteAt(mf, 0, gTypeTable, kMapTypeTableSize)) return 0;
    if (!MapHeaderWrite(mf)) return 0;
    std::int32_t first = FirstBlock(mf->header.blockSize);
    // Makes the file end exactly where the first block belongs, 1024 for 512-byte blocks, so the
    // first MapBlockNew appends there.
    if (FileSetLength(mf->file, first) != 0) return 0;
    return 1;
}

// `block` must have room for a whole block. Only the position is checked here; callers look at the
// type word at the start of the block themselves.
Flag16 MapBlockRead(MapFileState* mf, std::int32_t pos, unsigned char* block) {
    std::int32_t bs = Tell(mf);
    if (pos < FirstBlock(bs) || pos % bs != 0 ||
        static_cast<std::int64_t>(pos) + bs > FileGetLength(mf->file))
        return 0;
    return ReadAt(mf, pos, block, bs) ? 1 : 0;
}

// A position at or past the end of the file is allowed, since this is how MapBlockNew makes the
// file grow.
Flag16 MapBlockWrite(MapFileState* mf, std::int32_t pos, const unsigned char* block) {
    std::int32_t bs = Tell(mf);
    if (pos < FirstBlock(bs) || pos % bs != 0 || static_cast<std::int64_t>(pos) + bs > INT32_MAX) return 0;
    if (!WriteAt(mf, pos, block, bs)) return 0;
    // Counts block writes that succeeded; header and type table writes do not raise it.
    mf->changeCount++;
    return 1;
}

// Hands out a zeroed block, from the free chain first and otherwise at the end of the file. The
// result 0 means failure and cannot be mistaken for a block, because no block lies below
// FirstBlock.
std::int32_t MapBlockNew(MapFileState* mf) {
    std::int32_t bs = Tell(mf);
    std::vector<unsigned char> b(static_cast<std::size_t>(bs), 0);
    std::int32_t head = mf->header.freeHead;
    if (head) {
        unsigned char six[6];
        std::int32_t length = FileGetLength(mf->file);
        auto onBoundary = [&](std::int32_t p) {
            return p >= FirstBlock(bs) && p % bs == 0 && static_cast<std::int64_t>(p) + bs <= length;
        };
        // The head is used only when it lies on the grid, inside the file, and is marked as free,
        // so a wrong link cannot cause a block in use to be cleared.
        if (onBoundary(head) && ReadAt(mf, head, six, 6) && GetI16(six) == kBlockFree) {
            std::int32_t next = GetI32(six + 2);
            // A next link off the block grid ends the chain rather than
            // handing out a block that overlaps live data.
            mf->header.freeHead = onBoundary(next) ? next : 0;
            // The block is unlinked in memory only; the file learns of the new freeHead when
            // MapHeaderWrite next runs.
            if (!MapBlockWrite(mf, head, b.data())) return 0;
            return head;
        }
        mf->header.freeHead = 0;  // not a free block: the chain is dropped
    }
    std::int32_t length = FileGetLength(mf->file);
    // Rounds the file length up to the grid: a length of 1100 with 512-byte blocks gives 1536.
    std::int32_t pos = (length + bs - 1) / bs * bs;
    if (pos < FirstBlock(bs)) pos = FirstBlock(bs);
    // Writing the zeroed block at once extends the file, so the next call finds a new length and
    // does not give out the same position.
    if (!MapBlockWrite(mf, pos, b.data())) return 0;
    return pos;
}

Flag16 MapBlockFree(MapFileState* mf, std::int32_t pos) {
    std::int32_t bs = Tell(mf);
    std::int32_t length = FileGetLength(mf->file);
    // The last block of the file is cut off instead of being chained.
    if (pos + bs >= length) return FileSetLength(mf->file, pos) == 0 ? 1 : 0;
    std::vector<unsigned char> b(static_cast<std::size_t>(bs), 0);
    PutI16(b.data(), kBlockFree);
    PutI32(b.data() + 2, mf->header.freeHead);
    // The block gets its link to the old head before it becomes the head itself. If the write
    // fails, the chain stays as it was. The block freed last is reused first.
    if (!MapBlockWrite(mf, pos, b.data())) return 0;
    mf->header.freeHead = pos;
    return 1;
}

// With lastBlock 0 no block is taken until the first value is put. Otherwise the named block is
// loaded and filling goes on behind the data it already holds.
Flag16 CoordWriterBegin(CoordWriter* w, MapFileState* mf, std::int32_t lastBlock) {
    w->mf = mf;
    w->first = 0;
    w->last = lastBlock;
    w->open = false;
    w->block.assign(static_cast<std::size_t>(mf->header.blockSize), 0);
    if (lastBlock) {
        if (!MapBlockRead(mf, lastBlock, w->block.data()) || GetI16(w->block.data()) != kBlockCoords)
            return 0;
        w->open = true;
    }
    return 1;
}

Flag16 CoordWriterPut(CoordWriter* w, const void* bytes, int size, std::int32_t* address) {
    if (!w) {  // a record encoded without a map file keeps no coordinate data
        if (address) *address = 0;
        return 1;
    }
    int bs = w->mf->header.blockSize;
    int used = w->open ? GetI16(w->block.data() + 2) : 0;
    // A value that does not fit whole goes to a new block. A 512-byte block has 504 data bytes, so
    // it takes 63 values of 8 bytes and the 64th opens the next one.
    if (!w->open || kCoordBlockData + used + size > bs) {
        std::int32_t pos = MapBlockNew(w->mf);
        if (!pos) return 0;
        if (w->open) {
            // The full block is written only now, because its link needs the position of its
            // successor. That is why the new block is allocated first.
            PutI32(w->block.data() + 4, pos);
            if (!MapBlockWrite(w->mf, w->last, w->block.data())) return 0;
        }
        // Clearing the buffer also zeroes the link at byte 4, which marks the end of the chain
        // until another block follows.
        std::fill(w->block.begin(), w->block.end(), 0);
        PutI16(w->block.data(), kBlockCoords);
        w->last = pos;
        // When appending to an existing chain, `first` becomes the first block added, not the head
        // of that chain.
        if (!w->first) w->first = pos;
        w->open = true;
        used = 0;
    }
    // Pieces are single fields (8 bytes at most), and a block holds at least 64.
    ORV_ASSERT(size >= 0 && kCoordBlockData + used + size <= bs);
    std::memcpy(w->block.data() + kCoordBlockData + used, bytes, static_cast<std::size_t>(size));
    // The address is an absolute file offset: the first value in a block at 1024 is at 1032.
    // CoordReaderBegin splits it up again.
    if (address) *address = w->last + kCoordBlockData + used;
    PutI16(w->block.data() + 2, static_cast<std::int16_t>(used + size));
    return 1;
}

// The current block exists only in memory until this call, so leaving it out loses the values put
// since the last change of block. A writer that never opened a block writes nothing.
Flag16 CoordWriterEnd(CoordWriter* w) {
    if (!w->open) return 1;
    return MapBlockWrite(w->mf, w->last, w->block.data());
}

Flag16 CoordReaderBegin(CoordReader* r, MapFileState* mf, std::int32_t address) {
    r->mf = mf;
    int bs = mf->header.blockSize;
    r->buf.assign(static_cast<std::size_t>(bs), 0);
    if (address <= 0) return 0;
    // Address 1032 with 512-byte blocks gives block 1024 and offset 8. An offset below 8 would
    // point into the block's own head and is refused.
    r->block = address - address % bs;
    r->offset = address % bs;
    if (r->offset < kCoordBlockData) return 0;
    if (!MapBlockRead(mf, r->block, r->buf.data()) || GetI16(r->buf.data()) != kBlockCoords) return 0;
    return 1;
}

Flag16 CoordReaderGet(CoordReader* r, void* bytes, int size) {
    int used = GetI16(r->buf.data() + 2);
    // The used count comes from the file, so it is checked against the buffer before anything is
    // copied by it.
    if (used < 0 || kCoordBlockData + used > static_cast<int>(r->buf.size())) return 0;
    // Values never straddle blocks, so one that does not fit in the used part is looked for at the
    // start of the next block. A zero link there means the data has run out.
    if (r->offset + size > kCoordBlockData + used) {
        std::int32_t next = GetI32(r->buf.data() + 4);
        if (!next) return 0;
        if (!MapBlockRead(r->mf, next, r->buf.data()) || GetI16(r->buf.data()) != kBlockCoords) return 0;
        r->block = next;
        r->offset = kCoordBlockData;
        // The buffer now holds the next block, whose own used count must cover the value.
        used = GetI16(r->buf.data() + 2);
        if (used < size || kCoordBlockData + used > static_cast<int>(r->buf.size())) return 0;
    }
    std::memcpy(bytes, r->buf.data() + r->offset, static_cast<std::size_t>(size));
    r->offset += size;
    return 1;
}

int CoordReaderSpan(const CoordReader* r, const unsigned char** at) {
    const int used = GetI16(r->buf.data() + 2);
    if (used < 0 || kCoordBlockData + used > static_cast<int>(r->buf.size())) return 0;
    // With 40 bytes used and the reader at offset 24, 8 + 40 - 24 = 24 bytes are left. The reader
    // does not move; at 0 left, CoordReaderGet is what steps to the next block.
    const int left = kCoordBlockData + used - r->offset;
    *at = r->buf.data() + r->offset;
    return left > 0 ? left : 0;
}

void CoordReaderSkip(CoordReader* r, int size) {
    // Nothing is checked here: `size` must not exceed what CoordReaderSpan just returned.
    r->offset += size;
}

// ---- Coordinate system and the map part ----

Flag16 MapHeaderToCoordSys(const MapFileHeader* h, CoordSysRec* cs) {
    ProjParams p;
    CSysParamsClear(&p);
    // These headers hold no projection type, datum or offsets. The lon/lat flag picks type 1 or 0,
    // one scale serves both axes and the offsets are 0.
    if (h->version < 200) {
        double scale = h->scaleX;
        if (h->isLonLat) {
            p.datum.ellipsoid = 0;
            p.axis = h->axisCode;
            CSysInitScaled(cs, 1, &p, scale, scale, 0, 0);
        } else {
            CSysParamsSetNonEarth(&p, 1, h->axisCode, h->unitsCode, 1);
            CSysInitScaled(cs, 0, &p, scale, scale, 0, 0);
        }
        return 1;
    }
    std::int16_t type = h->projType;
    if (type == 0) {
        CSysParamsSetNonEarth(&p, 1, h->axisCode, h->projUnits, 1);
    } else {
        p.datum.ellipsoid = h->datum;
        p.datum.dX = h->datumShift[0];
        p.datum.dY = h->datumShift[1];
        p.datum.dZ = h->datumShift[2];
        // Version 200 to 399 headers end before these five values, so the cleared parameters
        // stand.
        if (h->version >= 400) {
            p.datum.rX = h->datumExtra[0];
            p.datum.rY = h->datumExtra[1];
            p.datum.rZ = h->datumExtra[2];
            p.datum.scale = h->datumExtra[3];
            p.datum.primeMeridian = h->datumExtra[4];
        }
        // Type 1 takes the axis code and needs no units or projection parameters; the other earth
        // types take those instead.
        if (type == 1) {
            p.axis = h->axisCode;
        } else {
            p.units = h->projUnits;
            int n = ProjParamCount(type);
            if (n > 6) return 0;
            for (int i = 0; i < n && i < 6; ++i) p.params[i] = h->projParams[i];
        }
    }
    if (h->version >= 500 && (h->affineFlag & 1)) {
        for (int i = 0; i < 6; ++i) p.affine[i] = h->affine[i];
        // The header stores the forward affine only, so the inverse is worked out here; a singular
        // one makes the whole conversion fail.
        if (!AffineInvert(p.affine, p.affineInv)) return 0;
        p.affineFlags |= 1;
        p.affineUnits = h->affineUnits;
    }
    CSysInitScaled(cs, type, &p, h->scaleX, h->scaleY, h->offsetX, h->offsetY);
    return 1;
}

// The version is left alone, so for an older file MapHeaderWrite may store only part of what is
// set here. Bounds and counters are not touched either.
void MapHeaderFromCoordSys(MapFileHeader* h, const CoordSysRec* cs) {
    std::int16_t type = 0;
    ProjParams p;
    double sx = 1, sy = 1, ox = 0, oy = 0;
    CSysGetStorageParams(cs, &type, &p, &sx, &sy, &ox, &oy);
    h->projType = static_cast<std::uint8_t>(type);
    h->axisCode = static_cast<std::uint8_t>(CSysGetAxisCode(cs));
    h->isLonLat = type == 1 ? 1 : 0;
    h->scaleX = sx;
    h->scaleY = sy;
    h->offsetX = ox;
    h->offsetY = oy;
    std::int16_t units = type == 0 ? CSysParamsNonEarthUnits(&p) : p.units;
    h->projUnits = static_cast<std::uint8_t>(units);
    h->datum = type == 0 ? kEllipsoidWgs84 : p.datum.ellipsoid;
    std::memset(h->projParams, 0, sizeof h->projParams);
    int n = ProjParamCount(type);
    for (int i = 0; i < n && i < 6; ++i) h->projParams[i] = p.params[i];
    h->datumShift[0] = p.datum.dX;
    h->datumShift[1] = p.datum.dY;
    h->datumShift[2] = p.datum.dZ;
    h->datumExtra[0] = p.datum.rX;
    h->datumExtra[1] = p.datum.rY;
    h->datumExtra[2] = p.datum.rZ;
    h->datumExtra[3] = p.datum.scale;
    h->datumExtra[4] = p.datum.primeMeridian;
    h->affineFlag = p.affineFlags & 1;
    h->affineUnits = static_cast<std::uint8_t>(p.affineFlags & 1 ? p.affineUnits : 7);
    for (int i = 0; i < 6; ++i) h->affine[i] = (p.affineFlags & 1) ? p.affine[i] : 0.0;
    // The coordinate unit of the old header fields.
    int pu = type == 1 ? 13 : units;
    // Unit codes 0 to 7 are stored as they are, 8 is stored as 3 and others as 0. For type 1 the
    // code is 0 too.
    if (type != 1 && pu >= 0 && pu <= 7)
        h->unitsCode = static_cast<std::uint8_t>(pu);
    else if (pu == 8)
        h->unitsCode = 3;
    else
        h->unitsCode = 0;
    h->unitRatio = 1.0;
    // Where the stored code differs from the real unit, unitRatio carries the conversion between
    // them; otherwise it stays 1.
    if (type != 1 && pu != h->unitsCode) {
        double r = 1.0;
        UnitsConvert(&r, h->unitsCode, 1.0, pu);
        h->unitRatio = r;
    }
    double smaller = std::fabs(sx) < std::fabs(sy) ? std::fabs(sx) : std::fabs(sy);
    // The power of ten of the smaller scale: scales 1000 and 250 give floor(log10(250)) = 2. A
    // scale below 1 would give a negative number and is stored as 0.
    double digits = smaller > 0 ? std::floor(std::log10(smaller)) : 0;
    h->scaleDigits = static_cast<std::uint8_t>(digits < 0 ? 0 : (digits > 255 ? 255 : digits));
}

Flag16 ReadMapFileHeader(MapFileState* mf, MapPartRec* part) {
    if (!MapHeaderRead(mf)) return 0;
    CoordSysRec cs;
    // MapHeaderRead reports damage itself, while these two steps are reported here, so each
    // failure gives one message.
    if (!MapHeaderToCoordSys(&mf->header, &cs) || !MapStylesLoad(mf)) {
        MapFileReportDamaged(mf);
        return 0;
    }
    // The part is filled only after everything has loaded, so a damaged file leaves it unchanged.
    // A null part just loads the header and the styles.
    if (part) {
        const MapFileHeader& h = mf->header;
        part->extent = h.bounds;
        part->bounds = h.mapBounds;
        part->counterA = h.points;
        part->counterB = h.lines;
        part->counterC = h.areas;
        part->counterD = h.others;
        part->coordsys = cs;
        part->headerChanged = 0;
    }
    return 1;
}

Flag16 WriteMapFileHeader(MapFileState* mf, MapPartRec* part) {
    if (part) {
        MapFileHeader& h = mf->header;
        // Only the map bounds come back from the part. The header's own bounds, which the read
        // gives out as `extent`, are not taken from it.
        h.mapBounds = part->bounds;
        h.points = part->counterA;
        h.lines = part->counterB;
        h.areas = part->counterC;
        h.others = part->counterD;
        MapHeaderFromCoordSys(&h, &part->coordsys);
    }
    // The header holds the style chain's head and the style counts, so it is written after the
    // tables; if saving those fails it is not written at all.
    if (!MapStylesSave(mf) || !MapHeaderWrite(mf)) {
        char path[kPathSize] = {};
        FileGetPath(mf->file, path);
        ReportError(kSevError, kMsgMapFileWriteFailed, path, nullptr);
        return 0;
    }
    // Cleared only after both writes succeed, so a failed save still counts as pending.
    if (part) part->headerChanged = 0;
    return 1;
}

Flag16 MapFileCreate(MapFileState* mf, MapPartRec* part, BaseTableRec* owner, const char* path, int fileKind,
                     const CoordSysRec* coordsys, int temporary) {
    (void)temporary;
    FileHandle h = FileNewHandleFor(owner ? owner->definition : 0, path, fileKind);
    if (h <= 0) return 0;
    if (FileOpen(h, kFileAccessCreate, nullptr) < 0) {
        FileRelease(h);
        return 0;
    }
    mf->file = h;
    // The state may have served another file before, and a new file starts without styles.
    mf->pens.clear();
    mf->brushes.clear();
    mf->symbols.clear();
    mf->fonts.clear();
    mf->styleBlocks.clear();
    mf->stylesDirty = false;
    mf->changeCount = 0;
    mf->charset = OwnerCharset(owner);
    bool ok = MapFileFormat(mf) != 0;
    // MapFileFormat has already stored a default header; a given coordinate system replaces those
    // fields and the header is written a second time.
    if (ok && coordsys) {
        MapHeaderFromCoordSys(&mf->header, coordsys);
        if (part) part->coordsys = *coordsys;
        ok = MapHeaderWrite(mf) != 0;
    }
    if (!ok) {
        char where[kPathSize] = {};
        // The path is fetched and reported while the handle still exists. Then the file is closed,
        // deleted and the handle released, in that order, and mf->file goes back to 0.
        FileGetPath(h, where);
        ReportError(kSevError, kMsgMapFileWriteFailed, where, nullptr);
        FileClose(h);
        FileDelete(h);
        FileRelease(h);
        mf->file = 0;
        return 0;
    }
    if (part) {
        part->extent = IntRect{0, 0, 0, 0};
        part->counterA = part->counterB = part->counterC = part->counterD = 0;
        part->headerChanged = 0;
    }
    return 1;
}

Flag16 MapFileOpen(MapFileState* mf, MapPartRec* part, BaseTableRec* owner, int fileKind) {
    FileHandle h = FileNewHandleFor(owner ? owner->definition : 0, nullptr, fileKind);
    if (h <= 0) return 0;
    if (FileOpen(h, kFileAccessRead, nullptr) < 0) {
        FileRelease(h);
        return 0;
    }
    mf->file = h;
    mf->changeCount = 0;
    // Set before ReadMapFileHeader, which loads the style tables into this same state.
    mf->charset = OwnerCharset(owner);
    // The reason has been reported by then, so only the handle is given back here.
    if (!ReadMapFileHeader(mf, part)) {
        FileClose(h);
        FileRelease(h);
        mf->file = 0;
        return 0;
    }
    const IntRect& b = mf->header.bounds;
    // Bounds covering the whole coordinate range bring only a notice; the file stays open and the
    // result is 1.
    if (b.x1 == -2147483647 && b.y1 == -2147483647 && b.x2 == 2147483647 && b.y2 == 2147483647) {
        char path[kPathSize] = {};
        FileGetPath(h, path);
        ReportError(kSevNotice, kMsgMapFileNoExtent, path, nullptr);
    }
    return 1;
}
