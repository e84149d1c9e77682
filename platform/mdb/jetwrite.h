#pragma once
// Writing Access databases (Jet 3 and Jet 4 files): new databases, tables
// with their fields and indexes, and records inserted, rewritten and deleted
// in tables that share a database.
//
// A change is made in memory, page by page, inside a transaction; the commit
// writes a copy of the file beside it with the changed pages, makes it reach
// the disk and renames it over the file, so a change that fails, is rolled
// back or is cut short by the end of the program leaves the file as it was.
// A transaction holds the file's write lock from its start to its end. A
// change asked for outside a transaction is a transaction of its own.
//
// What a change needs of an existing file (the header, the catalog, table
// definitions, usage maps, data and long-value pages) is read with every
// offset and page number checked: a damaged file is refused
// (kMdbErrNotDatabase) and never written. Deleted records and dropped tables
// leave their pages to the database's compaction: pages are never reused.
// Errors go to the reader's error list (MdbErrors) with their descriptions.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mdb/mdbdb.h"

// More error codes, numbered as the database engine numbers them.
enum : int {
    kMdbErrTableExists = 3010,
    kMdbErrCannotWrite = 3051,
    kMdbErrRecordTooLarge = 3047,
    kMdbErrLocked = 3262,
    kMdbErrBadVersion = 3170,
    kMdbErrBadName = 3125,
};

struct JetDatabase;

struct JetField {
    std::string name;  // UTF-8
    int type = kMdbText;
    int size = 0;  // Text: characters (1..255)
    bool autoIncrement = false;
};

struct JetIndex {
    std::string name;
    std::vector<int> fields;  // positions in the field list
    bool unique = true;
    bool primary = false;
    bool required = false;
};

// The longest database password (characters).
constexpr int kJetPasswordMost = 20;

// Creates a database file (jetVersion 3 or 4) with an empty catalog; a file
// that exists is refused. The password may be null or empty (none).
int JetCreateDatabase(const char* path, int jetVersion, const char* password, JetDatabase** database);
// Opens a database for changes; kMdbErrBadPassword when it has a password
// and `password` is not it.
int JetOpenDatabase(const char* path, const char* password, JetDatabase** database);
// Whether a database's password is `password` (0), kMdbErrBadPassword, or
// the error that kept the file from being read.
int JetCheckPassword(const char* path, const char* password);
// Rolls back a transaction left open.
void JetCloseDatabase(JetDatabase* database);
int JetVersion(const JetDatabase* database);

int JetBeginTrans(JetDatabase* database);
int JetCommitTrans(JetDatabase* database);
int JetRollback(JetDatabase* database);
bool JetInTransaction(const JetDatabase* database);

// The user tables (no system, hidden or linked table), in catalog order.
int JetTableNames(JetDatabase* database, std::vector<std::string>* names);
// kMdbErrTableExists for a name taken, kMdbErrBadName for an empty one.
int JetCreateTable(JetDatabase* database, const char* name, const std::vector<JetField>& fields,
                   const std::vector<JetIndex>& indexes);
// kMdbErrItemNotFound when there is no such table.
int JetDropTable(JetDatabase* database, const char* name);
int JetRenameTable(JetDatabase* database, const char* name, const char* newName);
int JetTableDesign(JetDatabase* database, const char* name, std::vector<JetField>* fields,
                   std::vector<JetIndex>* indexes);
// Adds an auto-increment Long field; every record gets its number, 1, 2, ...
// in the order the records are stored.
int JetAddCounterField(JetDatabase* database, const char* table, const char* fieldName);
int JetAddIndex(JetDatabase* database, const char* table, const JetIndex& index);

// A new record: one value per field (fewer: the rest are null; an
// auto-increment field takes its next number whatever is given). `counter`
// gets the number of the table's first auto-increment field (0 without one),
// `locator` the record's place.
int JetInsert(JetDatabase* database, const char* table, const std::vector<MdbValue>& values,
              std::int32_t* counter, std::uint32_t* locator);
// The record at `locator` (or, when the record there is another one, the
// record whose field `keyField` holds `key`; keyField -1: no check) gets the
// values of the fields named; the others keep theirs. The record may move:
// `newLocator` gets its place. kMdbErrNoCurrentRecord when it is gone.
int JetUpdate(JetDatabase* database, const char* table, std::uint32_t locator, int keyField, std::int32_t key,
              const std::vector<int>& fields, const std::vector<MdbValue>& values, std::uint32_t* newLocator);
int JetDelete(JetDatabase* database, const char* table, std::uint32_t locator, int keyField,
              std::int32_t key);
// Every record in storage order; the visitor answers false to stop.
using JetRowVisitor = bool (*)(void* context, std::uint32_t locator, const std::vector<MdbValue>& values);
int JetScan(JetDatabase* database, const char* table, JetRowVisitor visitor, void* context);
// Reads everything a change could need of every table (the catalog,
// definitions, usage maps, records and long values): 0 when the whole file
// reads, else kMdbErrNotDatabase.
int JetCheckDatabase(JetDatabase* database);
