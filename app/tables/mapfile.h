#pragma once
// The map file (.MAP): an object-type table, a header and fixed-size blocks
// (R-tree index nodes, object blocks, coordinate blocks, style blocks and free
// blocks), all little-endian and read and written field by field.
#include <vector>

#include "coordsys/coordsys.h"
#include "core/byteorder.h"
#include "core/types.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"
#include "tables/tablerec.h"

struct MapCursorState;

constexpr std::int32_t kMapMagic = 42424242;
constexpr int kMapHighestType = 57;
constexpr int kMapTypeTableSize = 256;
constexpr int kMapHeaderOffset = 256;
constexpr int kMapHeaderMax = 312;
constexpr int kMapFirstBlockMin = 568;
constexpr std::int32_t kMapDeletedBit = 0x40000000;
constexpr std::int32_t kMapMaxNodes = 1048572;

enum : std::int16_t {
    kBlockIndex = 1,
    kBlockObjects = 2,
    kBlockCoords = 3,
    kBlockFree = 4,
    kBlockStyles = 5,
};

// Offsets inside blocks.
constexpr int kObjBlockRecords = 20;
constexpr int kCoordBlockData = 8;
constexpr int kIndexEntries = 4;
constexpr int kIndexEntrySize = 20;

// The header as it is stored (offsets from file offset 256).
struct MapFileHeader {
    std::int16_t version;
    std::int16_t blockSize;
    double unitRatio;
    IntRect bounds;
    IntRect mapBounds;
    std::int32_t root;
    std::int32_t freeHead;
    std::int32_t styleHead;
    std::int32_t points, lines, areas, others;
    std::int32_t largestData;
    std::uint8_t unitsCode;
    std::uint8_t depth;
    std::uint8_t scaleDigits;
    std::uint8_t axisCode;
    std::uint8_t isLonLat;
    std::uint8_t highestType;
    std::uint8_t penCount, brushCount, symbolCount, fontCount, styleBlocks;
    std::uint8_t projType;
    std::uint8_t datum;
    std::uint8_t projUnits;
    double scaleX, scaleY, offsetX, offsetY;
    double projParams[6];
    double datumShift[3];
    double datumExtra[5];
    std::uint8_t affineFlag;
    std::uint8_t affineUnits;
    double affine[6];
};

// One style-table entry in memory.
struct MapStyleEntry {
    std::int32_t key;  // block index x block size + 8 + offset in the block's data
    std::int32_t useCount;
    unsigned char def[32];  // packed definition (pen6, brush8, sym8) or a 32-byte name
};

struct MapFileState {
    FileHandle file;
    MapFileHeader header;
    std::int32_t changeCount;  // raised by every block write
    std::vector<MapStyleEntry> pens, brushes, symbols, fonts;
    std::vector<std::int32_t> styleBlocks;  // positions in chain order
    bool stylesDirty;
    int charset;  // character set of the file's texts; 0: the program's
};

// The object-type table: record size (low 7 bits) and the coordinate-data bit.
int MapTypeRecordSize(int type);
bool MapTypeHasData(int type);
ObjectKind MapTypeCodeToKind(int type);

// Header and file.
// Reads and checks the header; a damaged one is reported (1663).
Flag16 MapHeaderRead(MapFileState* mf);
// The same without the report.
Flag16 MapHeaderReadChecked(MapFileState* mf);
void MapFileReportDamaged(MapFileState* mf);
Flag16 MapHeaderWrite(MapFileState* mf);
void MapHeaderInitNew(MapFileHeader* h);
// Lays a new, empty file out on an open handle (type table, header, first block).
Flag16 MapFileFormat(MapFileState* mf);

// Blocks.
Flag16 MapBlockRead(MapFileState* mf, std::int32_t pos, unsigned char* block);
Flag16 MapBlockWrite(MapFileState* mf, std::int32_t pos, const unsigned char* block);
std::int32_t MapBlockNew(MapFileState* mf);
Flag16 MapBlockFree(MapFileState* mf, std::int32_t pos);

// Coordinate data: appended to a chain of coordinate blocks; values never
// straddle two blocks.
struct CoordWriter {
    MapFileState* mf;
    std::int32_t first;  // first block of the chain (0 until one is started)
    std::int32_t last;   // current block
    std::vector<unsigned char> block;
    bool open;
};
Flag16 CoordWriterBegin(CoordWriter* w, MapFileState* mf, std::int32_t lastBlock);
// Appends one value of `size` bytes; gives its address in *address when asked.
Flag16 CoordWriterPut(CoordWriter* w, const void* bytes, int size, std::int32_t* address);
Flag16 CoordWriterEnd(CoordWriter* w);

struct CoordReader {
    MapFileState* mf;
    std::int32_t block;  // current block position
    int offset;          // next byte in the block
    std::vector<unsigned char> buf;
};
Flag16 CoordReaderBegin(CoordReader* r, MapFileState* mf, std::int32_t address);
Flag16 CoordReaderGet(CoordReader* r, void* bytes, int size);
// The bytes the current block still holds from the next one on (a run of
// values is decoded from there and passed with CoordReaderSkip); 0 when the
// block is damaged or used up.
int CoordReaderSpan(const CoordReader* r, const unsigned char** at);
void CoordReaderSkip(CoordReader* r, int size);

// Records. `origin` is the block centre for the compact members of the
// kinds that use it.
int MapTypeCodeFor(const MapObject* o);
int MapTypeCodeForm(int baseCode, const MapObject* o, const IntPoint& origin);
// Encodes an object as a record of the given type; coordinate data (when the
// type has any) goes through the writer. Returns the record size, 0 on failure.
int WriteMapObject(MapFileState* mf, const MapObject* o, int type, const IntPoint& origin, CoordWriter* data,
                   unsigned char* out, int keepCounts);
// Decodes the record at `rec` into the object; with `withData`, reads its
// coordinate data too, through a search cursor's object buffer when one is given.
Flag16 ReadMapObject(MapFileState* mf, const unsigned char* rec, int recSize, const IntPoint& origin,
                     MapObject* o, int withData, int keepCounts, MapCursorState* cursor = nullptr);
// Bounds of a record without decoding the rest.
Flag16 MapRecordBounds(const unsigned char* rec, const IntPoint& origin, IntRect* out);

// Style tables.
Flag16 MapStylesLoad(MapFileState* mf);
Flag16 MapStylesSave(MapFileState* mf);

// The coordinate system a header describes (0 for a singular affine or too
// many projection parameters), and the header fields of a coordinate system.
Flag16 MapHeaderToCoordSys(const MapFileHeader* h, CoordSysRec* cs);
void MapHeaderFromCoordSys(MapFileHeader* h, const CoordSysRec* cs);

// The header with the map part's fields: bounds, map bounds, counters and
// the coordinate system; the style tables are loaded or saved with it.
Flag16 ReadMapFileHeader(MapFileState* mf, MapPartRec* part);
Flag16 WriteMapFileHeader(MapFileState* mf, MapPartRec* part);
// A new file (deleted again on failure) or an existing one opened read-only.
Flag16 MapFileCreate(MapFileState* mf, MapPartRec* part, BaseTableRec* owner, const char* path, int fileKind,
                     const CoordSysRec* coordsys, int temporary);
Flag16 MapFileOpen(MapFileState* mf, MapPartRec* part, BaseTableRec* owner, int fileKind);

// A record without a map file: the inline-style member, no style tables and
// no coordinate data. Records are at most 127 bytes.
Flag16 MapFileReadObjectAt(const unsigned char* record, int recordSize, MapObject* object);
int MapFileWriteObjectAt(const MapObject* object, unsigned char* recordOut);
// Adds the style tables' entries, with their use counts, to a style list:
// symbols for points, pens for lines, brushes for areas; the default style
// takes the objects of a class that the entries do not count. 1 when any
// entry was added.
struct StyleListRec;
Flag16 MapFileCollectStyles(MapFileState* mf, const MapPartRec* part, StyleListRec* list);
// How much smaller stored section data is than in memory.
int MapFileSectionAdjust(int sections, int type);
