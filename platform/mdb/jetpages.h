#pragma once
// The page formats of Jet 3 and Jet 4 database files as the writer reads
// and writes them: the header page, table definitions, records, usage maps
// and texts. Every reader here takes the bytes it is given and checks each
// offset against them: damaged bytes give false, never a read outside.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mdb/mdbdb.h"

namespace jet {

using Bytes = std::vector<std::uint8_t>;

struct Format {
    bool jet4;
    int pageSize;
    int rowCountOffset;    // data page: number of rows, then the row offsets
    int tdefColumnsStart;  // where the definition's index and column entries start
    int realIndexEntry;
    int columnEntry;
    int realIndexDef;
    int logicalIndexDef;
    int mapSize;  // a usage map record
};
const Format& FormatOf(bool jet4);

inline std::uint32_t Get8(const std::uint8_t* p) {
    return p[0];
}
inline std::uint32_t Get16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
inline std::uint32_t Get32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint32_t v);
void Put32(std::uint8_t* p, std::uint32_t v);
void Add8(Bytes& b, std::uint32_t v);
void Add16(Bytes& b, std::uint32_t v);
void Add32(Bytes& b, std::uint32_t v);

// Texts: UTF-8 to the version's stored form and back. Jet 3 stores one byte
// a character (Windows Latin 1), Jet 4 UCS-2, or, when `compress` and every
// character allows, the compressed form (0xFF 0xFE, then one byte a character).
Bytes TextToJet(const Format& f, const std::string& utf8, bool compress);
std::string TextFromJet(const Format& f, const std::uint8_t* p, std::size_t n);
// The number of characters of a UTF-8 text.
std::size_t TextLength(const std::string& utf8);
// A name as a definition stores it (its length first) and read back.
void AddName(const Format& f, Bytes& b, const std::string& utf8);
bool ReadName(const Format& f, const Bytes& b, std::size_t* at, std::string* utf8, Bytes* raw);

// The header page. The password is stored masked as the format has it.
struct Header {
    bool jet4 = true;
    std::string password;  // UTF-8, empty: none
    double created = 0;    // OLE date
    std::uint32_t databaseKey = 0;
};
Bytes HeaderPage(const Header& h);
bool ReadHeader(const std::uint8_t* page, std::size_t size, Header* h);

// Whether a field type stores its value in the fixed part of a record, and its size there.
bool FixedType(int type);
int FixedSize(int type);

struct Column {
    int type = kMdbText;
    int number = 0;    // col_num
    int varIndex = 0;  // place among the variable fields
    int fixedOffset = 0;
    int size = 0;  // bytes as stored
    std::uint8_t flags = 0;
    std::uint8_t miscFlags = 0;
    std::string name;
    Bytes raw;      // the entry as stored
    Bytes rawName;  // the name as stored
};
enum : std::uint8_t { kColFixed = 0x01, kColUpdatable = 0x02, kColAutoLong = 0x04 };

struct RealIndex {
    std::vector<int> columns;  // col_num of each key field
    std::uint8_t flags = 0;
    Bytes raw;
    Bytes rawEntry;  // its row-count entry
};
struct LogicalIndex {
    int realIndex = 0;
    int type = 0;  // 1 primary, 2 the foreign side of a relationship
    std::string name;
    Bytes raw, rawName;
};
enum : std::uint8_t { kIdxUnique = 0x01, kIdxIgnoreNulls = 0x02, kIdxRequired = 0x08 };

// The usage maps of the long values of one field.
struct LongValueMaps {
    int column = 0;
    std::uint32_t used = 0, free = 0;
};

struct TableDef {
    std::uint32_t rowCount = 0;
    std::uint32_t autoNumber = 0;  // the next number of the table's counter
    std::uint8_t tableType = 0x4e;
    int maxCols = 0, varCols = 0;
    std::uint32_t usedMap = 0, freeMap = 0;  // (page << 8) | row
    std::vector<Column> columns;
    std::vector<RealIndex> real;
    std::vector<LogicalIndex> logical;
    std::vector<LongValueMaps> longValues;
    Bytes rawHeader;  // the first tdefColumnsStart bytes as stored
    int FixedLength() const;
};
// A definition from its bytes: the first page whole, then each further page
// without its 8-byte header.
bool ReadTableDef(const Format& f, const Bytes& b, TableDef* t);
Bytes TableDefBytes(const Format& f, const TableDef& t);
// The stored entry of a new field, index and index name.
void MakeColumnRaw(const Format& f, Column* c, int id);
void MakeRealIndexRaw(const Format& f, RealIndex* x, std::uint32_t rows);
void MakeLogicalIndexRaw(const Format& f, LogicalIndex* x, int number);

// A record split into its fields: presence by col_num, the fixed part as
// stored, and the variable fields by their place.
struct RawRow {
    std::vector<bool> present;
    Bytes fixed;
    std::vector<Bytes> var;
    std::vector<bool> varPresent;
};
bool ReadRow(const Format& f, const TableDef& t, const std::uint8_t* p, std::size_t n, RawRow* row);
// False when the record cannot be laid out (too large for its format).
bool RowBytes(const Format& f, const TableDef& t, const RawRow& row, Bytes* out);
// An empty record of the table (every field null).
RawRow EmptyRow(const TableDef& t);

// Values: conversions, and a field's value in a record (a long value only
// when it is kept in the record) and its setting (a long value in the record).
std::int64_t IntegerOf(const MdbValue& v);
double NumberOf(const MdbValue& v);
std::string TextOf(const MdbValue& v);
MdbValue FieldValue(const Format& f, const Column& c, const RawRow& r);
void PutFieldValue(const Format& f, const Column& c, const MdbValue& v, RawRow* r);

// A long value's 12-byte field.
enum : std::uint32_t { kLongInline = 0x80000000u, kLongSingle = 0x40000000u };

}  // namespace jet
