#pragma once
// Shapefiles as tables: the readers of the main file (.shp) and the index
// (.shx), the shape they read, and the conversion of every record into the
// object storage of the table whose rows are the dBASE file beside them.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/path.h"
#include "core/types.h"
#include "geometry/styles.h"

struct MapObject;
struct TableRec;
struct MetadataNode;

// The first 100 bytes of either file.
struct ShapefileHeader {
    std::int32_t fileCode;
    std::int32_t fileLength;  // 16-bit words
    std::int32_t version;
    std::int32_t shapeType;
    double xMin, yMin, xMax, yMax;
    double zMin, zMax, mMin, mMax;
};

// The shape read last; its arrays grow to the largest record and are reused.
struct ShapefileShape {
    std::int32_t shapeType = 0;
    std::int32_t partCount = 0;
    std::int32_t pointCount = 0;
    double box[4] = {};  // a point: its x and y in the first two
    std::vector<std::int32_t> partStarts;
    std::vector<std::int32_t> partTypes;  // multipatch parts only
    std::vector<double> points;           // x, y pairs
};

// Whether a shape type is one of the published ones (0, 1, 3, 5, 8 and their Z and M forms, 31).
bool ShapefileTypeValid(std::int32_t type);
// The object kind of a shape type: point 1, polyline 4, region 5, multipoint 13, none 0.
int ShapefileObjectKind(std::int32_t type);

class ShapefileMain {
  public:
    enum eCreateError { kNoHandle = 0, kBadHeader = 1 };
    explicit ShapefileMain(const char* path);  // throws eCreateError after reporting 923
    ~ShapefileMain();
    ShapefileMain(const ShapefileMain&) = delete;
    ShapefileMain& operator=(const ShapefileMain&) = delete;

    Flag16 Open();
    void Close();
    // The record at the byte offset into the shape; record number and content
    // length as the index gave them. False after a report naming the file and position.
    bool ReadRecord(std::int64_t offset, std::int32_t number, std::int32_t contentWords,
                    ShapefileShape* shape);
    // ReadRecord of the shape's type and box only (its parts and points are left empty).
    bool ReadRecordBox(std::int64_t offset, std::int32_t number, std::int32_t contentWords,
                       ShapefileShape* shape);

    FileHandle file = 0;
    ShapefileHeader header{};
    std::int64_t size = 0;  // bytes the file really holds
    std::string path;

  private:
    bool ReadHeader();
    bool Damaged(std::int64_t at);
    // A record's type and, for a shape with one, its box, from its content:
    // 0 after a report of damage, 1 for a null shape, 2 for a point (its x
    // and y unread), 3 when parts and points follow.
    int ReadHead(ShapefileShape* shape, const std::uint8_t* content, std::int64_t bytes, std::int64_t at);
    // The record's head checked and its content read, up to `most` bytes of it.
    bool ReadContent(std::int64_t offset, std::int32_t number, std::int32_t contentWords, std::int64_t most,
                     std::int64_t* bytes, const std::uint8_t** content);
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> whole_;  // the file's bytes while open, when it was read whole
    std::int64_t shortAt_ = -1;        // where a header found the file cut short
};

class ShapefileIndex {
  public:
    enum eCreateError { kNoHandle = 0, kBadHeader = 1 };
    explicit ShapefileIndex(const char* path);  // the path's extension becomes .shx
    ~ShapefileIndex();
    ShapefileIndex(const ShapefileIndex&) = delete;
    ShapefileIndex& operator=(const ShapefileIndex&) = delete;

    Flag16 Open();
    void Close();
    // Entry n (from 1): byte offset and content length in words of its record.
    bool ReadEntry(std::int32_t n, std::int64_t* offset, std::int32_t* contentWords);

    FileHandle file = 0;
    ShapefileHeader header{};
    std::int32_t recordCount = 0;
    std::string path;

  private:
    bool ReadHeader();
    std::int64_t shortAt_ = -1;
    std::vector<std::uint8_t> entries_;  // every entry while open, when it could be read so
};

class ShapefileReader {
  public:
    explicit ShapefileReader(const char* path);  // throws the readers' eCreateError
    ~ShapefileReader();
    ShapefileReader(const ShapefileReader&) = delete;
    ShapefileReader& operator=(const ShapefileReader&) = delete;

    Flag16 Open();
    void Close();
    bool ReadShape(std::int32_t n, ShapefileShape* shape);
    // The type and box of shape n (as ReadShape gives them), its points unread.
    bool ReadShapeBox(std::int32_t n, ShapefileShape* shape);
    std::int32_t ShapeType() const { return main_->header.shapeType; }
    const ShapefileHeader& MainHeader() const { return main_->header; }
    std::int32_t RecordCount() const { return index_->recordCount; }
    const std::string& MainPath() const { return main_->path; }
    const std::string& IndexPath() const { return index_->path; }

  private:
    // Index entry n, checked to lie within the main file.
    bool Entry(std::int32_t n, std::int64_t* offset, std::int32_t* words);
    ShapefileMain* main_ = nullptr;
    ShapefileIndex* index_ = nullptr;
};

// The default styles of a shapefile table and which of them are set.
enum : std::uint8_t {
    kShapeStyleBrush = 1,
    kShapeStyleRegionPen = 2,
    kShapeStyleLinePen = 4,
    kShapeStyleSymbol = 8
};
struct ShapefileStyles {
    PenStyle linePen;
    PenStyle regionPen;
    BrushStyle brush;
    SymbolStyle symbol;
};

// What the table opener hands over for a shapefile table.
struct ShapefileTableSpec {
    char path[kPathSize];  // the shapefile (any of its three files)
    char alias[36];
    CoordSysRec coordSys;
    std::int16_t coordSysSet;
    std::uint8_t styleFlags;
    ShapefileStyles styles;
    std::int16_t persistentCache;
};

// The shape kind of a shapefile for registering it, every record read and
// checked against its index; 0 after a report naming the file (3296 last).
Flag16 ShapefileOpenForTable(const char* path, int* kind);
// Gives a just-opened shapefile table its objects. 0 after a report; a
// conversion that fails leaves no objects behind.
Flag16 ShapefileOpenTable(const ShapefileTableSpec* spec);
// The table-definition keys of a shapefile table spec; 0 when the tree takes no key.
Flag16 ShapefileWriteMetadata(MetadataNode* tree, const ShapefileTableSpec* spec);
// The keys of a table registered with a coordinate system and default styles
// (shapefile and WFS tables): "\IsReadOnly" when the tree was empty, the
// projection clause, the styles given; 0 when the tree takes no key.
Flag16 WriteTableMetadataKeys(MetadataNode* tree, const ShapefileTableSpec* spec);
Flag16 ShapefilePersistentCache(MetadataNode* tree);
Flag16 ShapefileCoordSys(MetadataNode* tree, CoordSysRec* coordSys);
Flag16 ShapefileDefaultStyles(MetadataNode* tree, ShapefileStyles* styles, std::uint8_t* flags);

// A spec filled with the current styles and no coordinate system.
void ShapefileSpecInit(ShapefileTableSpec* spec);
// A table spec's coordinate system when its definition gave none: the .prj's,
// else plain metres around the shapes.
void ShapefileDefaultCoordSys(ShapefileTableSpec* spec);
// The coordinate system of a shapefile's .prj (ESRI well-known text) as
// CoordSys clause text; false when there is none or it is not understood.
bool ShapefilePrjClause(const char* shapefilePath, std::string* clause);
// The objects a shapefile table keeps beside its definition (PersistentCache
// On): its map and id files, made under the work name and renamed into place
// when whole, and then a stamp of the shapes and rows they were made from.
// The work name: the definition's path without its extension, and "~new".
std::string ShapefileCacheWorkPath(const char* definitionPath);
// Removes the kept objects, their stamp and a work left by a run cut short.
void ShapefileCacheRemove(const char* definitionPath);
// Whether the kept objects are whole and made from the shapefile as it is now
// (its shapes' and index's sizes and times, the table's rows).
bool ShapefileCacheCurrent(const char* definitionPath, const char* shapefilePath, std::int32_t rows);
// Writes the stamp once the files are in place; false when it cannot be.
bool ShapefileCacheStamp(const char* definitionPath, const char* shapefilePath, std::int32_t rows);
// The dBASE file beside a shapefile path (any of its files).
std::string ShapefileDbfPath(const char* path);
// The character set named by a shapefile's .cpg: 1 a set of the program,
// 2 UTF-8; 0 when there is none or it is not understood.
int ShapefileCpgCharset(const char* shapefilePath, int* charset);
