#pragma once
// Access databases read through mdbtools (Jet 3 and Jet 4 files); the writer
// beside it (jetwrite.h) changes them. Failures keep their errors (code and
// description) until the next call that starts work; nothing here reports.
#include <cstdint>
#include <string>
#include <vector>

// Error codes, numbered as the database engine numbers them.
enum : int {
    kMdbOk = 0,
    kMdbErrFileNotFound = 3024,
    kMdbErrReadOnly = 3027,
    kMdbErrBadPassword = 3031,
    kMdbErrItemNotFound = 3265,
    kMdbErrNotDatabase = 3343,
    kMdbErrNoCurrentRecord = 3021,
    kMdbErrNoMemory = 7
};

// Field types.
enum : int {
    kMdbBoolean = 1,
    kMdbByte = 2,
    kMdbInteger = 3,
    kMdbLong = 4,
    kMdbCurrency = 5,
    kMdbSingle = 6,
    kMdbDouble = 7,
    kMdbDate = 8,
    kMdbBinary = 9,
    kMdbText = 10,
    kMdbLongBinary = 11,
    kMdbMemo = 12,
    kMdbGuid = 15,
    kMdbNumeric = 16
};
// Boolean, the numbers and Date: the fixed-size types that the reader maps
// to values and the writer writes (GUID and Numeric are fixed-size too, but
// neither).
bool MdbPlainFixedType(int type);

struct MdbError {
    int code;
    std::string description;
};

struct MdbFieldDesc {
    std::string name;  // UTF-8
    int type;
    int size;  // Text: characters; fixed types: bytes
    bool autoIncrement;
};

struct MdbIndexDesc {
    std::string name;
    bool unique;
    bool primary;
    bool required;
    std::vector<int> fields;  // positions in the field list
};

// A value of one field of the current record.
struct MdbValue {
    enum Kind { kNull, kInteger, kDouble, kText, kBoolean, kCurrency, kDate } kind = kNull;
    std::int64_t integer = 0;  // Byte, Integer, Long, Boolean; Currency in ten-thousandths
    double number = 0;         // Single, Double, Date (days since 30 December 1899)
    std::string text;          // Text, UTF-8
};

struct MdbDatabase;
struct MdbTable;

// The errors of the last failed call, first to last.
const std::vector<MdbError>& MdbErrors();
void MdbClearErrors();
// Adds an error to the list; gives its code.
int MdbFail(int code, const std::string& description);

// Opens a database file for reading; 0 or an error code.
int MdbOpen(const char* path, MdbDatabase** database);
void MdbClose(MdbDatabase* database);
// The engine version of the file as a number text: "3.0" for Jet 3, "4.0" for Jet 4.
const char* MdbVersionText(const MdbDatabase* database);
// The user tables (no system, hidden or linked tables), in catalog order.
int MdbTableNames(MdbDatabase* database, std::vector<std::string>* names);

int MdbTableOpen(MdbDatabase* database, const char* name, MdbTable** table);
void MdbTableClose(MdbTable* table);
const std::vector<MdbFieldDesc>& MdbTableFields(const MdbTable* table);
const std::vector<MdbIndexDesc>& MdbTableIndexes(const MdbTable* table);
// Sequential reading in storage order: 1 with a record current, 0 at the end.
int MdbTableRewind(MdbTable* table);
int MdbTableNext(MdbTable* table);
// Where the current record lies in the file (page and row), and making the
// record at a place current again: 1, or 0 when no record is there now.
std::uint32_t MdbTableLocator(const MdbTable* table);
int MdbTableSeekLocator(MdbTable* table, std::uint32_t locator);
// The value of a field of the current record; 0 for a field out of range.
int MdbTableValue(const MdbTable* table, int field, MdbValue* value);
