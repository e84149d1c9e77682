// Access tables: the structure (columns from the database's fields, checked
// against a definition; new tables; the counter and key the driver adds),
// the row-key file and the rows. Rows are read through the database reader
// and written through the writer (platform/mdb/jetwrite.h), whose
// transactions replace the database file whole.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/charset.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "platform/mdb/jetwrite.h"
#include "platform/mdb/mdbdb.h"
#include "res/msgids.h"
#include "tables/access.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

// The two kinds tell the file layer which companion file is meant: one makes the row-key file's
// handle, the other swaps the definition's extension for the database's.
constexpr FileKind kRowKeyKind = 62;    // .aid
constexpr FileKind kDatabaseKind = 63;  // .mdb

// Access flags of the driver block.
enum : std::uint8_t { kAccessConfirm = 1, kAccessPrompt = 2, kAccessNoIndexCheck = 4, kAccessDenyWrite = 8 };

struct AccessState {
    std::string keyIndex;
    std::string counterName;
    MdbDatabase* database = nullptr;
    MdbTable* table = nullptr;
    int counter = -1;         // position of the key field; -1: records are keyed by their place
    bool ownCounter = false;  // the key field is the one the driver adds: no column
    int fieldCount = 0;
    std::int32_t rowCount = 0;  // entries of the row-key file in use
    std::int32_t highestKey = 0;
    FileHandle rowKeys = 0;
    int rowKeysAccess = 0;  // 0 closed
    int useCount = 0;
    std::int64_t databaseTime = 0;
    std::vector<MdbFieldDesc> fields;
    std::vector<int> fieldColumn;                          // column of each field, -1 for none
    std::unordered_map<std::int32_t, std::uint32_t> seek;  // key -> place of the record
    // key -> place the writer gave a record it stored (inserted or moved)
    // since the records were last scanned; checked before it is used.
    std::unordered_map<std::int32_t, std::uint32_t> placed;
    std::string path;
    std::string tableName;
    bool readOnly = false;  // the database cannot be written
    // A transaction: the writer on the database, whether the open for
    // writing began it, and what it changes in the row-key file. Between
    // transactions the writer is kept: what it read of an unchanged file holds.
    JetDatabase* writer = nullptr;
    JetDatabase* kept = nullptr;
    // Tells AccessCloseFile whether the commit is its job. A transaction begun by a direct call to
    // AccessBeginTrans leaves this false and outlives the close.
    bool openBegan = false;
    // Pairs of row and key in the order they were set. A row may occur more than once, and its
    // last pair counts.
    std::vector<std::pair<std::int32_t, std::int32_t>> pendingKeys;
    // The counts as they stood when the transaction began, for AccessRollback to put back.
    std::int32_t rowCountBefore = 0, highestBefore = 0;
};

// Null before NewState has run and after AccessFreeState, so the driver's entry points test it
// before use.
AccessState* AccessStateOf(BaseFileRec* f) {
    return static_cast<AccessState*>(f->block.access.state);
}

// An empty password is passed on as null.
const char* PasswordOf(const BaseFileRec* f) {
    return f->block.access.password[0] ? f->block.access.password : nullptr;
}

// The database table named by the definition's Type clause.
std::string TableNameOf(BaseFileRec* f) {
    BaseTableRec* owner = f->block.access.owner;
    const TableDefinitionExtras* x = owner ? TableDefinitionExtrasFor(owner, 0) : nullptr;
    return x ? x->accessTable : "";
}

bool Mapped(int type) {
    return MdbPlainFixedType(type) || type == kMdbText;
}

// ---- the row-key file -------------------------------------------------------------

bool RowKeysHandle(BaseFileRec* f, AccessState* s) {
    // The handle is made at first need from the definition's own handle, so a file without an open
    // definition cannot have row keys.
    if (s->rowKeys > 0) return true;
    BaseTableRec* owner = f->block.access.owner;
    if (!owner || owner->definition <= 0) return false;
    s->rowKeys = FileNewHandleFor(owner->definition, nullptr, kRowKeyKind);
    return s->rowKeys > 0;
}

// The file is closed before its handle is given up, and the handle is zeroed so that a second call
// does nothing.
void RowKeysRelease(AccessState* s) {
    if (s->rowKeys <= 0) return;
    if (s->rowKeysAccess) FileClose(s->rowKeys);
    s->rowKeysAccess = 0;
    FileRelease(s->rowKeys);
    s->rowKeys = 0;
}

// Changing the access means closing and opening again. The recorded access is cleared in between,
// so a failed open leaves the state saying closed, not naming the old access.
bool RowKeysOpen(AccessState* s, int access) {
    if (s->rowKeysAccess == access) return true;
    if (s->rowKeysAccess) FileClose(s->rowKeys);
    s->rowKeysAccess = 0;
    if (FileOpen(s->rowKeys, access, nullptr) < 0) return false;
    s->rowKeysAccess = access;
    return true;
}

// Each entry is four bytes, low byte first, so row 3 starts at offset 8 and the bytes 5, 1, 0, 0
// give key 261. A closed file is opened for reading and stays open afterwards.
bool RowKeyReadFile(AccessState* s, std::int32_t n, std::int32_t* key) {
    *key = 0;
    if (n < 1 || s->rowKeys <= 0) return false;
    if (!s->rowKeysAccess && !RowKeysOpen(s, kFileAccessRead)) return false;
    unsigned char b[4];
    // A short read means the row lies past the end of the file. RowKeysClose relies on this
    // failure to see that the file has not reached the row count.
    if (FileSeek(s->rowKeys, 4 * (n - 1), SEEK_SET) < 0 || FileRead(s->rowKeys, b, 4) != 4) return false;
    *key = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
    return true;
}

// A key as the row-key file holds it, or as the transaction under way has set it.
bool RowKeyRead(AccessState* s, std::int32_t n, std::int32_t* key) {
    // Searched from the newest pair back, because a row appended and then deleted in one
    // transaction has two: with (7, 12) followed by (7, 0), row 7 must read as 0.
    for (auto it = s->pendingKeys.rbegin(); it != s->pendingKeys.rend(); ++it)
        if (it->first == n) {
            *key = it->second;
            return true;
        }
    return RowKeyReadFile(s, n, key);
}

// Works on the file itself, past any pending keys. It needs the file open for writing; callers
// arrange that with RowKeysOpen.
bool RowKeyWriteFile(AccessState* s, std::int32_t n, std::int32_t key) {
    if (n < 1) return false;
    std::int32_t length = FileGetLength(s->rowKeys);
    if (length < 0) return false;
    std::int32_t at = 4 * (n - 1);
    static const unsigned char kZeros[256] = {};
    // A gap before the entry is filled with zeros, which read as rows without a record. With 8
    // bytes in the file and n = 5, the entry belongs at 16, so 8 zero bytes go first and the file
    // ends at 20.
    while (length < at) {
        std::int32_t chunk = std::min<std::int32_t>(256, at - length);
        if (FileSeek(s->rowKeys, length, SEEK_SET) < 0 || FileWrite(s->rowKeys, kZeros, chunk) != chunk)
            return false;
        length += chunk;
    }
    auto u = static_cast<std::uint32_t>(key);
    unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                          static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    return FileSeek(s->rowKeys, at, SEEK_SET) >= 0 && FileWrite(s->rowKeys, b, 4) == 4;
}

// Inside a transaction a key waits for the commit: the row-key file names
// only records the database holds.
bool RowKeyWrite(AccessState* s, std::int32_t n, std::int32_t key) {
    if (n < 1) return false;
    // An open writer is the sign of a transaction. AccessCommitTrans writes the waiting keys, and
    // AccessRollback drops them with the file untouched.
    if (s->writer) {
        s->pendingKeys.emplace_back(n, key);
        return true;
    }
    return RowKeyWriteFile(s, n, key);
}

// Closes the file; one opened for writing reaches the row count first.
bool RowKeysClose(AccessState* s) {
    if (!s->rowKeysAccess) return true;
    bool ok = true;
    // Writing a zero for the last row is enough, since RowKeyWriteFile fills the gap before it.
    // The file's length gives the row count at the next open, so a short file would lose trailing
    // rows.
    if (s->rowKeysAccess != kFileAccessRead && s->rowCount > 0) {
        std::int32_t key = 0;
        if (!RowKeyReadFile(s, s->rowCount, &key)) ok = RowKeyWriteFile(s, s->rowCount, 0);
    }
    if (FileClose(s->rowKeys) < 0) ok = false;
    // Marked closed even when the close failed, so that it is not tried again on the same open.
    s->rowKeysAccess = 0;
    return ok;
}

// ---- the database and its table ------------------------------------------------------

void CloseTable(AccessState* s) {
    // The table goes before the database it was opened from. The fields, the key map and the
    // counter stay in the state: OpenTable replaces the fields, and ScanRecords rebuilds the map.
    MdbTableClose(s->table);
    s->table = nullptr;
    AccessCloseDatabase(&s->database);
}

// AccessOpenDatabase: the database of the table file, kept in the state;
// with `create`, one that does not exist is made in the file's version.
int AccessOpenDatabase(BaseFileRec* f, AccessState* s, bool create) {
    // Creation knows two versions: 4 is kept and any other value becomes 5. Without create, -1
    // makes a missing file an error.
    const int version = create ? (f->block.access.version == 4 ? 4 : 5) : -1;
    return AccessOpenDatabaseFile(version, (f->block.access.flags & kAccessPrompt) != 0, 0, s->path.c_str(),
                                  PasswordOf(f), &s->database);
}

bool OpenTable(BaseFileRec* f, AccessState* s) {
    // Leaves either both the database and the table open or neither. Since the fields are replaced
    // here, the counter and the column map must be worked out again if the design may have
    // changed.
    if (AccessOpenDatabase(f, s, false) != kMdbOk ||
        MdbTableOpen(s->database, s->tableName.c_str(), &s->table) != kMdbOk) {
        AccessReportErrors();
        CloseTable(s);
        return false;
    }
    s->fields = MdbTableFields(s->table);
    return true;
}

// AccessCheckCounterField: the key field must be an auto-increment Long;
// the driver's own is named by its text.
bool AccessCheckCounterField(AccessState* s, int field) {
    // FindKey passes -1 when the table has no auto-increment field, and an index may name any
    // field, so the position is checked first.
    if (field < 0 || field >= static_cast<int>(s->fields.size())) return false;
    const MdbFieldDesc& d = s->fields[static_cast<std::size_t>(field)];
    if (d.type != kMdbLong || !d.autoIncrement) return false;
    s->counter = field;
    s->counterName = d.name;
    // A match here keeps the field out of the columns in MapFields. The comparison ignores case,
    // so a user's counter with the same name is taken for the driver's.
    s->ownCounter = StrEqualNoCase(d.name.c_str(), LoadResString(kStrAccessCounterField));
    return true;
}

// The key: the first auto-increment Long field, and the unique index over it alone.
void FindKey(AccessState* s) {
    s->counter = -1;
    s->ownCounter = false;
    s->counterName.clear();
    s->keyIndex.clear();
    int counter = -1;
    for (std::size_t i = 0; i < s->fields.size() && counter < 0; ++i)
        if (s->fields[i].type == kMdbLong && s->fields[i].autoIncrement) counter = static_cast<int>(i);
    // A counter that has a unique index of its own wins over an earlier counter without one.
    for (const MdbIndexDesc& x : MdbTableIndexes(s->table)) {
        if (x.unique && x.fields.size() == 1 && AccessCheckCounterField(s, x.fields[0])) {
            s->keyIndex = x.name;
            return;
        }
    }
    // The fallback leaves keyIndex empty. AccessFindCounter reads the pair: a counter without an
    // index needs the index, and no counter at all needs both.
    AccessCheckCounterField(s, counter);
}

// Changes to the table's design in the database, through the writer; the
// reader reads the table afresh after.
bool ChangeDesign(BaseFileRec* f, AccessState* s, bool addField) {
    const std::string counterName = LoadResString(kStrAccessCounterField);
    const std::string indexName = LoadResString(kStrAccessKeyIndex);
    JetDatabase* db = nullptr;
    int rc = JetOpenDatabase(s->path.c_str(), PasswordOf(f), &db);
    if (rc == kMdbOk) rc = JetBeginTrans(db);
    if (rc == kMdbOk && addField) rc = JetAddCounterField(db, s->tableName.c_str(), counterName.c_str());
    std::vector<JetField> fields;
    std::vector<JetIndex> indexes;
    // The design is read after the field was added, because the index names its field by position
    // and the new counter's position is not known before.
    if (rc == kMdbOk) rc = JetTableDesign(db, s->tableName.c_str(), &fields, &indexes);
    int keyField = -1;
    for (std::size_t i = 0; i < fields.size() && keyField < 0; ++i)
        if (fields[i].type == kMdbLong && fields[i].autoIncrement) keyField = static_cast<int>(i);
    if (rc == kMdbOk) rc = JetAddIndex(db, s->tableName.c_str(), {indexName, {keyField}, true, false, true});
    if (rc == kMdbOk) rc = JetCommitTrans(db);
    JetCloseDatabase(db);
    if (rc != kMdbOk) {
        AccessReportErrors();
        return false;
    }
    // The reader still shows the old design, so it is closed and opened again. That replaces the
    // fields, and the caller must run FindKey once more.
    CloseTable(s);
    return OpenTable(f, s);
}

// AccessAddKeyIndex: the unique index the key field lacks.
bool AccessAddKeyIndex(BaseFileRec* f, AccessState* s) {
    return ChangeDesign(f, s, false);
}

// AccessAddCounterAndKey: the driver's own counter field (every record
// numbered) and its index, for a table that has neither.
bool AccessAddCounterAndKey(BaseFileRec* f, AccessState* s) {
    return ChangeDesign(f, s, true);
}

// AccessFindCounter: the key of the records; a table without one gets it in
// the database. A database that cannot be written keys its records by their place.
bool AccessFindCounter(BaseFileRec* f, AccessState* s) {
    FindKey(s);
    // A read-only database passes even with no counter: counter stays -1 and CurrentKey falls back
    // to the record's place. NewState must have set readOnly before this is asked.
    if (!s->keyIndex.empty() || s->readOnly) return true;
    const bool hadCounter = s->counter >= 0;
    if (!(hadCounter ? AccessAddKeyIndex(f, s) : AccessAddCounterAndKey(f, s))) return false;
    // The counter and index names found before the design change belong to the old field list.
    FindKey(s);
    return s->counter >= 0;
}

// Gives 0 when the record has no usable key. That agrees with the row-key file, where 0 means no
// record.
std::int32_t CurrentKey(AccessState* s) {
    if (s->counter < 0) return static_cast<std::int32_t>(MdbTableLocator(s->table));
    MdbValue v;
    if (!MdbTableValue(s->table, s->counter, &v) || v.kind != MdbValue::kInteger) return 0;
    return static_cast<std::int32_t>(v.integer);
}

// AccessSeekRow: the table's current record becomes the row's; a row whose
// record is gone sets deleted.
bool AccessSeekRow(AccessState* s, std::int32_t row, int* deleted) {
    std::int32_t key = 0;
    // An unreadable entry and a key of 0 both fail without setting deleted; the flag is for a row
    // that has a key whose record can't be found.
    if (!RowKeyRead(s, row, &key) || key == 0) return false;
    auto at = s->seek.find(key);
    // The place comes from the last scan, and another record may sit there by now. Comparing the
    // key keeps that record from being read as this row.
    if (at != s->seek.end() && MdbTableSeekLocator(s->table, at->second) && CurrentKey(s) == key) return true;
    if (deleted) *deleted = 1;
    return false;
}

// Every record's key and place, in key order.
bool ScanRecords(AccessState* s, std::vector<std::int32_t>* keys) {
    s->seek.clear();
    s->placed.clear();
    keys->clear();
    if (!MdbTableRewind(s->table)) return false;
    while (MdbTableNext(s->table)) {
        std::int32_t key = CurrentKey(s);
        if (key == 0) continue;
        s->seek[key] = MdbTableLocator(s->table);
        keys->push_back(key);
    }
    std::sort(keys->begin(), keys->end());
    return true;
}

// AccessCatchUpRows: records newer than the highest key seen become new last rows.
bool AccessCatchUpRows(AccessState* s) {
    std::vector<std::int32_t> keys;
    if (!ScanRecords(s, &keys)) return false;
    std::vector<std::int32_t> newer;
    // With a highest key of 7 and records 3, 7, 9 and 12, keys 9 and 12 get the next two rows and
    // the mark moves to 12. Lower keys are not looked up in the row-key file.
    for (std::int32_t k : keys)
        if (k > s->highestKey) newer.push_back(k);
    // Even with nothing to add the scan has done its work, since it rebuilt the key map that
    // AccessSeekRow uses.
    if (newer.empty()) return true;
    if (!RowKeysOpen(s, kFileAccessUpdate)) return false;
    for (std::int32_t k : newer) {
        if (!RowKeyWriteFile(s, s->rowCount + 1, k)) {
            RowKeysClose(s);
            return false;
        }
        // The count and the mark move after each entry is written, so a failure halfway leaves
        // them matching what reached the file.
        ++s->rowCount;
        s->highestKey = k;
    }
    return RowKeysClose(s);
}

// AccessSyncRows: the row count from the row-key file, then the rows added by others.
bool AccessSyncRows(BaseFileRec* f, AccessState* s) {
    // The counter must be settled before this runs, because the scan keys records by it.
    if (!RowKeysOpen(s, kFileAccessRead)) return false;
    std::int32_t length = FileGetLength(s->rowKeys);
    if (length < 0) return false;
    // The length decides the row count, and an incomplete entry at the end is ignored: 14 bytes
    // make 3 rows.
    s->rowCount = length / 4;
    // Keys rise with the row number, so the last entry that is not 0 holds the highest key still
    // listed. Entries 4, 9, 0 give three rows and a highest key of 9.
    for (std::int32_t n = s->rowCount; n >= 1; --n) {
        std::int32_t key = 0;
        if (!RowKeyReadFile(s, n, &key)) return false;
        if (key != 0) {
            if (key > s->highestKey) s->highestKey = key;
            break;
        }
    }
    // Closed here because AccessCatchUpRows opens the file itself for writing when there are new
    // records.
    RowKeysClose(s);
    if (!AccessCatchUpRows(s)) return false;
    f->rowCount = s->rowCount;
    return true;
}

void EndTransaction(AccessState* s) {
    JetCloseDatabase(s->kept);
    s->kept = s->writer;
    s->writer = nullptr;
    s->openBegan = false;
    s->pendingKeys.clear();
}

void AccessFreeState(BaseFileRec* f) {
    AccessState* s = AccessStateOf(f);
    if (!s) return;
    if (s->writer) {
        JetRollback(s->writer);
        EndTransaction(s);
    }
    JetCloseDatabase(s->kept);
    RowKeysRelease(s);
    CloseTable(s);
    delete s;
    f->block.access.state = nullptr;
    AccessEngineRelease();
}

// The database's path: the data handle's, the File clause's, or the definition's with the database extension.
std::string DatabasePathOf(BaseFileRec* f, const char* path) {
    if (path && path[0]) return path;
    char buffer[kPathSize] = {};
    if (f->data > 0 && FileGetPath(f->data, buffer)) return buffer;
    BaseTableRec* owner = f->block.access.owner;
    const TableDefinitionExtras* x = owner ? TableDefinitionExtrasFor(owner, 0) : nullptr;
    if (x && x->dataFile[0]) {
        // An absolute path stands as it is, and a relative one is joined to the definition's
        // folder: "db/x.mdb" beside a definition in "/data" gives "/data/db/x.mdb".
        if (x->dataFile[0] == '/' || !owner || owner->definition <= 0) return x->dataFile;
        char folder[kPathSize] = {};
        FileGetFolder(owner->definition, folder);
        std::string p = folder;
        if (!p.empty() && p.back() != '/') p += '/';
        return p + x->dataFile;
    }
    if (owner && owner->definition > 0 && FileGetPath(owner->definition, buffer)) {
        char db[kPathSize] = {};
        PathCopyWithKindExt(db, buffer, kDatabaseKind);
        return db;
    }
    // An empty path means that nothing names the database; AccessCreateTable takes it as a
    // failure.
    return "";
}

// A new state with a use of the engine, the database open on the file's path.
AccessState* NewState(BaseFileRec* f, const char* path) {
    auto* s = new (std::nothrow) AccessState;
    if (!s) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    // The use is taken and the state attached before the table is opened, so that AccessFreeState
    // can undo all of it if the open fails.
    AccessEngineTake();
    f->block.access.state = s;
    s->path = DatabasePathOf(f, path);
    s->tableName = TableNameOf(f);
    // Taken before the database is opened. A write that lands in between then shows as a changed
    // time at the next open and is not missed.
    s->databaseTime = AccessFileTime(s->path.c_str());
    if (!OpenTable(f, s)) {
        AccessFreeState(f);
        return nullptr;
    }
    // A database the program may not write is used read-only.
    s->readOnly = PathAccess(s->path.c_str(), 2) != 0;
    // Copied to the file block so that code without access to the state can see it.
    f->block.access.readOnly = s->readOnly ? 1 : 0;
    return s;
}

// Field to column: the columns a field of each type opens as.
void ColumnForField(const MdbFieldDesc& field, bool userCounter, ColumnDesc* c) {
    StrCopyBounded(c->name, field.name.c_str(), sizeof c->name);
    switch (field.type) {
        case kMdbBoolean:
            c->cell.type = kColLogical;
            c->width = static_cast<std::uint8_t>(field.size > 0 ? field.size : 1);
            break;
        case kMdbByte:
        case kMdbInteger:
            c->cell.type = kColSmallInt;
            // Six characters hold "-32768", and the eleven of a Long hold "-2147483648".
            c->width = 6;
            break;
        case kMdbLong:
            c->cell.type = kColInteger;
            c->width = 11;
            c->decimals = 0;
            if (userCounter) c->readOnly = 1;  // the database numbers it
            break;
        case kMdbCurrency:
            c->cell.type = kColDecimal;
            c->width = 20;
            c->decimals = 4;
            break;
        case kMdbSingle:
        case kMdbDouble:
            c->cell.type = kColFloat;
            c->width = 19;
            c->decimals = 9;
            break;
        case kMdbDate:
            c->cell.type = kColDate;
            break;
        default:
            c->cell.type = kColChar;
            // The width is kept within 1 to 254: a size of 0 gives 1, and a size of 255 gives 254
            // and a read-only column.
            c->width = static_cast<std::uint8_t>(std::clamp(field.size, 1, 254));
            if (field.size > 254) c->readOnly = 1;  // a value written back would be cut
            break;
    }
}

// Whether a definition's column fits a field.
bool ColumnFits(const MdbFieldDesc& field, const ColumnDesc& c) {
    int t = c.cell.type;
    switch (field.type) {
        case kMdbBoolean:
            return t == kColLogical;
        case kMdbByte:
        case kMdbInteger:
            return t == kColSmallInt;
        case kMdbLong:
            return t == kColInteger;
        case kMdbCurrency:
            return t == kColDecimal;
        case kMdbSingle:
        case kMdbDouble:
            return t == kColFloat;
        case kMdbDate:
            return t == kColDate;
        case kMdbText:
            return t == kColChar || c.width == field.size;
        default:
            return false;
    }
}

// The fields that take columns, in field order: all mapped ones but the driver's own counter.
void MapFields(BaseFileRec* f, AccessState* s) {
    s->fieldCount = static_cast<int>(s->fields.size());
    s->fieldColumn.assign(s->fields.size(), -1);
    int column = 0;
    for (std::size_t i = 0; i < s->fields.size(); ++i) {
        const int type = s->fields[i].type;
        if (static_cast<int>(i) == s->counter && s->ownCounter) continue;
        // Byte and Single fields ask for confirmation but still get a column; an unmapped type
        // asks for it and gets none.
        if (!Mapped(type) || (type == kMdbByte || type == kMdbSingle)) {
            // A change would lose what the field holds, or round it.
            f->block.access.flags |= kAccessConfirm;
            if (!Mapped(type)) continue;
        }
        // A counter of the user's keeps its column, but a row write leaves its value out.
        if (static_cast<int>(i) == s->counter) f->block.access.flags |= kAccessConfirm;
        s->fieldColumn[i] = column++;
    }
}

// Columns are numbered without gaps, so this count is also the size of the column array the map
// needs.
int MappedCount(const AccessState* s) {
    int n = 0;
    for (int c : s->fieldColumn)
        if (c >= 0) ++n;
    return n;
}

// Takes the database's UTF-8 text to the system character set, cuts it to the column's width, then
// drops trailing blanks. The cut comes first: at width 5, "ab   cd" becomes "ab   " and ends as
// "ab".
void SetText(ColumnDesc* c, const std::string& utf8) {
    std::string text(utf8.size() * 2 + 1, '\0');
    // Text that can't be converted is kept as its UTF-8 bytes, so the value is not lost.
    if (!CsFromUtf8(utf8.c_str(), SysCharset(), text.data(), text.size())) text.assign(utf8);
    // The buffer was made larger than needed; this drops the unused zeros after the text.
    text.resize(std::strlen(text.c_str()));
    if (c->width > 0 && text.size() > c->width) text.resize(c->width);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    ColumnDescSetText(c, text.c_str());
}

// A value of another kind than the field's, such as none at all, is stored as zero, false, an
// empty date or empty text. It does not make the read fail.
bool StoreValue(const MdbFieldDesc& field, const MdbValue& v, ColumnDesc* c) {
    std::uint8_t type = c->cell.type;
    switch (field.type) {
        case kMdbBoolean:
            c->cell.logical = v.kind == MdbValue::kBoolean && v.integer != 0 ? 1 : 0;
            return true;
        case kMdbByte:
        case kMdbInteger:
        case kMdbLong:
            return MakeNumberValue(v.kind == MdbValue::kInteger ? static_cast<double>(v.integer) : 0.0, type,
                                   &c->cell) != 0;
        case kMdbCurrency:
            // Currency arrives as a whole number of ten-thousandths, so 12345 becomes 1.2345.
            return MakeNumberValue(
                       v.kind == MdbValue::kCurrency ? static_cast<double>(v.integer) / 10000.0 : 0.0, type,
                       &c->cell) != 0;
        case kMdbSingle:
        case kMdbDouble:
            return MakeNumberValue(v.kind == MdbValue::kDouble ? v.number : 0.0, type, &c->cell) != 0;
        case kMdbDate: {
            OleDateParts p{};
            DateRec d{};
            // The time of day is not carried over, because the column holds a date alone. A value
            // that can't be split leaves day, month and year at 0.
            if (v.kind == MdbValue::kDate && OleDateToParts(v.number, &p)) {
                d.year = static_cast<std::int16_t>(p.year);
                d.month = static_cast<std::uint8_t>(p.month);
                d.day = static_cast<std::uint8_t>(p.day);
            }
            c->cell.type = kColDate;
            c->cell.date = d;
            return true;
        }
        case kMdbText:
            SetText(c, v.kind == MdbValue::kText ? v.text : std::string());
            return true;
        default:
            return false;
    }
}

// Reads the cell by its own type, not by the field's. Text and dates count as 0.
double ColumnNumber(const ColumnDesc& c) {
    switch (c.cell.type) {
        case kColInteger:
            return c.cell.lng;
        case kColSmallInt:
            return c.cell.shrt;
        case kColLogical:
            return c.cell.logical;
        case kColDecimal:
        case kColFloat:
            return c.cell.num;
        default:
            return 0;
    }
}

// A column's working cell as the value of its field.
MdbValue FieldValueOf(const MdbFieldDesc& field, const ColumnDesc& c) {
    MdbValue v;
    switch (field.type) {
        case kMdbBoolean:
            v.kind = MdbValue::kBoolean;
            v.integer = ColumnNumber(c) != 0 ? 1 : 0;
            break;
        case kMdbByte:
            // The low byte of the number.
            v.kind = MdbValue::kInteger;
            // Numbers outside the range wrap round: 300 is stored as 44.
            v.integer = static_cast<std::uint8_t>(static_cast<std::int64_t>(ColumnNumber(c)));
            break;
        case kMdbInteger:
            v.kind = MdbValue::kInteger;
            // The same holds for two bytes, where 40000 becomes -25536.
            v.integer = static_cast<std::int16_t>(static_cast<std::int64_t>(ColumnNumber(c)));
            break;
        case kMdbLong:
            v.kind = MdbValue::kInteger;
            v.integer = static_cast<std::int32_t>(static_cast<std::int64_t>(ColumnNumber(c)));
            break;
        case kMdbCurrency: {
            // Ten-thousandths, half a unit up, cut.
            double units = ColumnNumber(c) * 10000.0 + 0.5;
            v.kind = MdbValue::kCurrency;
            // The bounds keep the number inside 64 bits, since converting a larger double would be
            // undefined. Infinity and NaN become 0. For 1.23456 the units are 12346.1, stored as
            // 12346.
            v.integer =
                std::isfinite(units) ? static_cast<std::int64_t>(std::clamp(units, -9.2e18, 9.2e18)) : 0;
            break;
        }
        case kMdbSingle:
        case kMdbDouble:
            v.kind = MdbValue::kDouble;
            v.number = ColumnNumber(c);
            break;
        case kMdbDate: {
            const DateRec& d = c.cell.date;
            double date = 0;
            // A month or day of 0 marks an empty date. The time is written as midnight.
            if (c.cell.type == kColDate && d.month != 0 && d.day != 0 &&
                OleDateFromParts(d.day, d.year, d.month, 0, 0, 0, &date)) {
                v.kind = MdbValue::kDate;
                v.number = date;
            }
            break;
        }
        case kMdbText: {
            const char* text = ValueText(&c.cell);
            if (text && text[0]) {
                // Four bytes for each source byte is the most UTF-8 uses for one character, and
                // one more ends the string.
                std::string utf8(std::strlen(text) * 4 + 1, '\0');
                if (!CsToUtf8(text, SysCharset(), utf8.data(), utf8.size())) utf8.assign(text);
                utf8.resize(std::strlen(utf8.c_str()));
                v.kind = MdbValue::kText;
                v.text = utf8;
            }
            break;
        }
        default:
            break;
    }
    return v;
}

// The fields a row writes: every mapped field with a column but a counter.
void RowValues(AccessState* s, const ColumnDesc* columns, int columnCount, std::vector<int>* fields,
               std::vector<MdbValue>* values) {
    fields->clear();
    values->assign(s->fields.size(), MdbValue{});
    for (std::size_t i = 0; i < s->fields.size(); ++i) {
        const int c = s->fieldColumn[i];
        // The counter is left out, whoever defined it, because the database gives its value.
        if (c < 0 || c >= columnCount || static_cast<int>(i) == s->counter) continue;
        (*values)[i] = FieldValueOf(s->fields[i], columns[c]);
        fields->push_back(static_cast<int>(i));
    }
}

// The writer's errors, then message 1351 with the row number tried.
Flag16 RowFieldsFailed(std::int32_t row) {
    AccessReportErrors();
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(row));
    ReportError(kSevError, kMsgAccessRowFields, text);
    return 0;
}

// Where the writer finds a record: the place it gave it, else where the
// records were read; the writer checks the record there before it uses it,
// and looks for the key when it is another (or none).
std::uint32_t PlaceOf(const AccessState* s, std::int32_t key) {
    auto at = s->placed.find(key);
    if (at != s->placed.end()) return at->second;
    at = s->seek.find(key);
    return at != s->seek.end() ? at->second : 0;
}

// A change needs a table keyed by a counter in a database that can be written.
bool Writable(AccessState* s) {
    if (s && !s->readOnly && s->counter >= 0) return true;
    MdbFail(kMdbErrReadOnly, "Table '" + (s ? s->tableName : std::string()) +
                                 "' cannot be changed: its database cannot be written.");
    return false;
}

// A change outside a transaction is one of its own.
struct RowChange {
    BaseFileRec* f;
    bool own = false;
    bool ok = true;
    explicit RowChange(BaseFileRec* file) : f(file) {
        AccessState* s = AccessStateOf(f);
        if (s && !s->writer) ok = own = AccessBeginTrans(f) != 0;
    }
    Flag16 End(Flag16 result) {
        if (!own) return result;
        // Cleared first so that the destructor does not end the transaction a second time.
        own = false;
        if (result) return AccessCommitTrans(f);
        AccessRollback(f);
        return 0;
    }
    ~RowChange() {
        // Covers a way out of the row operation that did not pass through End.
        if (own) AccessRollback(f);
    }
};

}  // namespace

// ---- transactions ------------------------------------------------------------------------

Flag16 AccessBeginTrans(BaseFileRec* f) {
    AccessState* s = f ? AccessStateOf(f) : nullptr;
    if (!s) return 0;
    if (s->writer) return 1;
    if (!Writable(s)) {
        AccessReportErrors();
        return 0;
    }
    // The writer kept from the last transaction reads again only a file that has changed.
    JetDatabase* db = s->kept;
    s->kept = nullptr;
    int rc = db ? JetCheckPassword(s->path.c_str(), PasswordOf(f))
                : JetOpenDatabase(s->path.c_str(), PasswordOf(f), &db);
    if (rc == kMdbOk) rc = JetBeginTrans(db);
    if (rc != kMdbOk) {
        JetCloseDatabase(db);
        AccessReportErrors();
        return 0;
    }
    s->writer = db;
    s->pendingKeys.clear();
    s->rowCountBefore = s->rowCount;
    s->highestBefore = s->highestKey;
    return 1;
}

Flag16 AccessCommitTrans(BaseFileRec* f) {
    AccessState* s = f ? AccessStateOf(f) : nullptr;
    // No transaction counts as success, so a caller may commit without knowing whether one is
    // open.
    if (!s || !s->writer) return 1;
    if (JetCommitTrans(s->writer) != kMdbOk) {
        // The engine's reasons are reported before the rollback, which calls the engine again.
        AccessReportErrors();
        AccessRollback(f);
        return 0;
    }
    // The database holds the records now: their keys follow, in row order,
    // so a run cut short here leaves rows the next open catches up with.
    std::vector<std::pair<std::int32_t, std::int32_t>> keys = std::move(s->pendingKeys);
    // Clears the pending list, so the keys had to be moved out above.
    EndTransaction(s);
    bool ok = true;
    if (!keys.empty()) {
        // Remembered because an open table keeps this file open for reading, and the update below
        // replaces that access.
        const int was = s->rowKeysAccess;
        ok = RowKeysOpen(s, kFileAccessUpdate);
        // The sort must be stable: two keys for one row stay in the order they were set, and the
        // later one is written last and remains.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [row, key] : keys) ok = ok && RowKeyWriteFile(s, row, key);
        ok = RowKeysClose(s) && ok;
        if (was) ok = RowKeysOpen(s, was) && ok;
    }
    // The records are already in the database at this point, so the failure concerns the row-key
    // file alone and nothing is rolled back.
    if (!ok) ReportError(kSevError, kMsgFileExamineFailed, s->path.c_str());
    return ok ? 1 : 0;
}

Flag16 AccessRollback(BaseFileRec* f) {
    AccessState* s = f ? AccessStateOf(f) : nullptr;
    if (!s || !s->writer) return 1;
    JetRollback(s->writer);
    EndTransaction(s);
    // The places given in the transaction are gone with it.
    s->placed.clear();
    s->rowCount = s->rowCountBefore;
    s->highestKey = s->highestBefore;
    f->rowCount = s->rowCount;
    return 1;
}

// ---- the table driver -----------------------------------------------------------------------

Flag16 AccessFieldFromColumn(ColumnDesc* column, JetField* field) {
    field->name = column->name;
    field->size = 0;
    field->autoIncrement = false;
    switch (column->cell.type) {
        case kColChar:
            field->type = kMdbText;
            // Text is the one type here that carries a size; the others keep the 0 set above.
            field->size = column->width;
            return 1;
        case kColDecimal:
            if (column->width == 20 && column->decimals == 4) {
                field->type = kMdbCurrency;
                return 1;
            }
            // The field holds a double: the column becomes float.
            field->type = kMdbDouble;
            // The caller's column itself is changed. ColumnFits accepts nothing but float for a
            // Double field, so a definition still saying decimal would be refused at the next
            // open.
            column->cell.type = kColFloat;
            return 1;
        case kColFloat:
            field->type = kMdbDouble;
            return 1;
        case kColInteger:
            field->type = kMdbLong;
            return 1;
        case kColSmallInt:
            field->type = kMdbInteger;
            return 1;
        case kColDate:
            field->type = kMdbDate;
            return 1;
        case kColLogical:
            field->type = kMdbBoolean;
            return 1;
        default:
            return 0;
    }
}

Flag16 AccessCreateTable(BaseFileRec* f, ColumnDesc* columns) {
    AccessEngineTake();
    const std::string path = DatabasePathOf(f, nullptr);
    std::string name = TableNameOf(f);
    // A name that starts with '~' has it replaced by a blank, and leading blanks go.
    if (!name.empty() && name[0] == '~') name[0] = ' ';
    // "~Orders" has become " Orders" and ends as "Orders". A name of blanks alone ends up empty
    // and fails below.
    name.erase(0, name.find_first_not_of(' '));
    // The counter first, the columns after it, and the key index on the counter.
    std::vector<JetField> fields = {{LoadResString(kStrAccessCounterField), kMdbLong, 0, true}};
    bool ok = !path.empty() && !name.empty();
    // Stops at the first column that no field can hold, before the database is touched.
    for (int i = 0; ok && i < f->columnCount; ++i) {
        JetField field;
        ok = AccessFieldFromColumn(&columns[i], &field) != 0;
        fields.push_back(field);
    }
    if (!ok) {
        AccessEngineRelease();
        return 0;
    }
    // A scratch state that carries the path into AccessOpenDatabase. The call is made for its
    // effect of creating a missing database, which is closed again so that the writer can open it.
    AccessState made;
    made.path = path;
    int rc = AccessOpenDatabase(f, &made, true);
    AccessCloseDatabase(&made.database);
    JetDatabase* db = nullptr;
    if (rc == kMdbOk) rc = JetOpenDatabase(path.c_str(), PasswordOf(f), &db);
    if (rc == kMdbOk) rc = JetBeginTrans(db);
    if (rc == kMdbOk) {
        // A table of the same name is dropped in the transaction that makes the new one, so a
        // failure later on leaves the old table in place.
        rc = JetDropTable(db, name.c_str());
        if (rc == kMdbErrItemNotFound) {
            // The missing table was expected, so its error must not turn up in a later report.
            MdbClearErrors();
            rc = kMdbOk;
        }
    }
    if (rc == kMdbOk)
        rc = JetCreateTable(db, name.c_str(), fields,
                            {{LoadResString(kStrAccessKeyIndex), {0}, true, true, true}});
    if (rc == kMdbOk) rc = JetCommitTrans(db);
    JetCloseDatabase(db);
    if (rc != kMdbOk) AccessReportErrors();
    // The row-key file, empty.
    AccessState keys;
    // Made after the commit, so a failed creation in the database does not empty an existing
    // row-key file. With a row count of 0, RowKeysClose adds no entries.
    ok = rc == kMdbOk && RowKeysHandle(f, &keys) && RowKeysOpen(&keys, kFileAccessCreate) &&
         RowKeysClose(&keys);
    RowKeysRelease(&keys);
    if (ok && f->block.access.owner) {
        TableDefinitionExtras* x = TableDefinitionExtrasFor(f->block.access.owner, 1);
        // The name as cleaned goes back into the definition, because TableNameOf looks the table
        // up by it at the next open.
        if (x) StrCopyBounded(x->accessTable, name.c_str(), sizeof x->accessTable);
    }
    AccessEngineRelease();
    return ok ? 1 : 0;
}

Flag16 AccessOpenStructure(BaseFileRec* f, ColumnDesc* columns) {
    AccessState* s = NewState(f, nullptr);
    if (!s) return 0;
    // Tried before AccessFindCounter, so that an unreadable row-key file fails before a counter or
    // index is added to the database.
    bool ok = RowKeysHandle(f, s) && RowKeysOpen(s, kFileAccessRead);
    if (ok) {
        RowKeysClose(s);
        // The order matters: the counter decides what a key is, the rows are matched by key, and
        // MapFields then needs the counter's position.
        ok = AccessFindCounter(f, s) && AccessSyncRows(f, s);
    }
    if (ok) {
        MapFields(f, s);
        ok = AccessStructureFits(f, columns) != 0;
    }
    if (!ok) {
        AccessFreeState(f);
        return 0;
    }
    // A database that cannot be written, or a table without a key, is read-only, its objects too.
    if (BaseTableRec* owner = f->block.access.owner)
        if (s->readOnly || s->counter < 0) owner->readOnly = 3;
    return 1;
}

Flag16 AccessReadStructure(BaseFileRec* f, const char* path, ColumnDesc** out) {
    *out = nullptr;
    AccessState* s = NewState(f, path);
    if (!s) return 0;
    bool made = false;
    bool ok = AccessFindCounter(f, s);
    // The row-key file of the new definition: row N is the N-th record in key order.
    ok = ok && RowKeysHandle(f, s) && (made = RowKeysOpen(s, kFileAccessCreate));
    std::vector<std::int32_t> keys;
    if (ok) ok = ScanRecords(s, &keys);
    for (std::size_t i = 0; ok && i < keys.size(); ++i)
        ok = RowKeyWriteFile(s, static_cast<std::int32_t>(i) + 1, keys[i]);
    // Set before the close, which compares the file with the row count.
    s->rowCount = static_cast<std::int32_t>(keys.size());
    if (ok) ok = RowKeysClose(s);
    ColumnDesc* columns = nullptr;
    if (ok) {
        // MapFields only adds this flag, so one left from an earlier structure has to go first.
        f->block.access.flags &= static_cast<std::uint8_t>(~kAccessConfirm);
        MapFields(f, s);
        int count = MappedCount(s);
        ok = count > 0;
        if (ok) ok = (columns = ColumnDescsAlloc(count)) != nullptr;
        for (std::size_t i = 0; ok && i < s->fields.size(); ++i) {
            if (s->fieldColumn[i] < 0) continue;
            ColumnForField(s->fields[i], static_cast<int>(i) == s->counter, &columns[s->fieldColumn[i]]);
        }
        if (ok) {
            f->columnCount = count;
            f->rowCount = s->rowCount;
        }
    }
    if (!ok) {
        // The file is closed before it is deleted, and the columns are freed with the count they
        // were allocated with, which needs the state still there.
        if (s->rowKeysAccess) FileClose(s->rowKeys);
        s->rowKeysAccess = 0;
        if (made) FileDelete(s->rowKeys);
        if (columns) ColumnDescsFree(columns, MappedCount(s));
        columns = nullptr;
    }
    // The state served for reading the structure and does not outlast the call;
    // AccessOpenStructure makes a new one. The columns pass to the caller.
    AccessFreeState(f);
    *out = columns;
    return ok ? 1 : 0;
}

Flag16 AccessFreeStructure(BaseFileRec* f) {
    AccessFreeState(f);
    // The password is wiped with the structure, so it must be set again before a protected
    // database can be opened.
    std::memset(f->block.access.password, 0, sizeof f->block.access.password);
    return 1;
}

Flag16 AccessRenameTable(BaseFileRec* f, const char* newName) {
    AccessState* s = AccessStateOf(f);
    if (!s || !s->database || !newName) return 0;
    std::string name = newName;
    // One leading '~' is dropped, so "~Sales" becomes "Sales". The name is shortened before it is
    // used, so the database, the state and the definition are given the same one.
    if (!name.empty() && name[0] == '~') name.erase(0, 1);
    if (name.size() > 32) name.resize(32);
    JetDatabase* db = nullptr;
    int rc = JetOpenDatabase(s->path.c_str(), PasswordOf(f), &db);
    if (rc == kMdbOk) rc = JetRenameTable(db, s->tableName.c_str(), name.c_str());
    JetCloseDatabase(db);
    if (rc != kMdbOk) {
        AccessReportErrors();
        return 0;
    }
    // Changed after the database accepted the name and before the table is opened again, since
    // OpenTable finds the table by it.
    s->tableName = name;
    if (BaseTableRec* owner = f->block.access.owner)
        if (TableDefinitionExtras* x = TableDefinitionExtrasFor(owner, 1))
            StrCopyBounded(x->accessTable, name.c_str(), sizeof x->accessTable);
    CloseTable(s);
    return OpenTable(f, s) ? 1 : 0;
}

Flag16 AccessRenameTableFiles(BaseFileRec* f, const char* newName, const char* newRowKeyPath) {
    AccessState* s = AccessStateOf(f);
    if (!s) return 0;
    // A copy is needed because the rename overwrites the state's name, and the way back below
    // depends on the old one.
    std::string old = s->tableName;
    if (!AccessRenameTable(f, newName)) return 0;
    if (s->rowKeys > 0 && !FileRenameHandle(&s->rowKeys, newRowKeyPath, kRowKeyKind)) {
        // The row-key file kept its old name, so the table gets its own back and the two still
        // belong together.
        AccessRenameTable(f, old.c_str());
        return 0;
    }
    return 1;
}

Flag16 AccessDropTable(BaseFileRec* f) {
    AccessState* s = AccessStateOf(f);
    if (!s || !s->database) return 0;
    // The reader lets go of the database before the writer replaces the file. A second call then
    // finds no open database and gives 0.
    CloseTable(s);
    JetDatabase* db = nullptr;
    int rc = JetOpenDatabase(s->path.c_str(), PasswordOf(f), &db);
    if (rc == kMdbOk) rc = JetDropTable(db, s->tableName.c_str());
    JetCloseDatabase(db);
    // A table that is not in the database is no failure.
    if (rc == kMdbErrItemNotFound) {
        MdbClearErrors();
        rc = kMdbOk;
    }
    if (rc != kMdbOk) {
        AccessReportErrors();
        return 0;
    }
    // The keys go last: if the drop fails, the table still has its row-key file.
    if (s->rowKeys > 0) {
        if (s->rowKeysAccess) FileClose(s->rowKeys);
        s->rowKeysAccess = 0;
        FileDelete(s->rowKeys);
    }
    return 1;
}

Flag16 AccessOpenFile(BaseFileRec* f, int access, std::uint32_t* changed) {
    AccessState* s = AccessStateOf(f);
    if (!s) return 0;
    // A further open only adds to the count. Asking for write access while the table is already
    // open for reading begins no transaction, and each row change then makes its own.
    if (s->useCount == 0) {
        std::int64_t now = AccessFileTime(s->path.c_str());
        // Nothing is read afresh during a transaction, because its pending keys and counts build
        // on the state as it is.
        if (now != s->databaseTime && !s->writer) {
            // The file was written since: read it afresh, and catch up with new records.
            s->databaseTime = now;
            CloseTable(s);
            if (!OpenTable(f, s)) return 0;
            // Finds the key again without adding one, so opening a file does not change the
            // table's design as AccessFindCounter may.
            FindKey(s);
            if (!AccessSyncRows(f, s)) return 0;
            MapFields(f, s);
            // Added to the caller's flags, leaving the other bits as they were.
            if (changed) *changed |= 1;
        }
        if (!RowKeysOpen(s, kFileAccessRead)) return 0;
        // Opened for writing: the writes are one transaction, committed at the close.
        if (access != kFileAccessRead && !s->writer) {
            if (!AccessBeginTrans(f)) return 0;
            s->openBegan = true;
        }
    }
    ++s->useCount;
    return 1;
}

Flag16 AccessStructureFits(BaseFileRec* f, const ColumnDesc* columns) {
    AccessState* s = AccessStateOf(f);
    // Fields and columns are paired by position and their counts must agree; names are not
    // compared.
    if (!s || !s->table || !columns || MappedCount(s) != f->columnCount || f->columnCount <= 0) return 0;
    for (std::size_t i = 0; i < s->fields.size(); ++i)
        if (s->fieldColumn[i] >= 0 && !ColumnFits(s->fields[i], columns[s->fieldColumn[i]])) return 0;
    return 1;
}

Flag16 AccessCloseFile(BaseFileRec* f) {
    AccessState* s = AccessStateOf(f);
    if (!s || s->useCount == 0) return 1;
    if (--s->useCount > 0) return 1;
    bool ok = true;
    // The commit comes before the row-key file is closed, as it writes the pending keys and then
    // restores the file's earlier access.
    if (s->writer && s->openBegan) ok = AccessCommitTrans(f) != 0;
    // RowKeysClose stands first so that the file is closed even after a failed commit.
    return RowKeysClose(s) && ok ? 1 : 0;
}

Flag16 AccessReadRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns, int* deleted) {
    if (deleted) *deleted = 0;
    AccessState* s = AccessStateOf(f);
    // A row number out of range gives 0 with deleted left clear, unlike a row whose record went.
    if (!s || !s->table || row < 1 || row > s->rowCount) return 0;
    if (!AccessSeekRow(s, row, deleted)) return 0;
    for (std::size_t i = 0; i < s->fields.size(); ++i) {
        int c = s->fieldColumn[i];
        if (c < 0 || c >= f->columnCount) continue;
        MdbValue v;
        // A failure here leaves the cells of earlier fields already overwritten, so the columns
        // are not to be used after a 0.
        if (!MdbTableValue(s->table, static_cast<int>(i), &v) || !StoreValue(s->fields[i], v, &columns[c]))
            return 0;
    }
    // The current row moves only after a complete read.
    f->currentRow = row;
    return 1;
}

Flag16 AccessAppendRow(BaseFileRec* f, std::int32_t* row, ColumnDesc* columns) {
    AccessState* s = AccessStateOf(f);
    const std::int32_t tried = s ? s->rowCount + 1 : 0;
    if (!Writable(s)) return RowFieldsFailed(tried);
    RowChange change(f);
    if (!change.ok) return RowFieldsFailed(tried);
    std::vector<int> fields;
    std::vector<MdbValue> values;
    RowValues(s, columns, f->columnCount, &fields, &values);
    std::int32_t counter = 0;
    std::uint32_t at = 0;
    if (JetInsert(s->writer, s->tableName.c_str(), values, &counter, &at) != kMdbOk)
        return change.End(RowFieldsFailed(tried));
    if (counter <= 0) return change.End(0);
    s->placed[counter] = at;
    // The new row is the next number; its key is the counter the database gave it.
    const std::int32_t n = s->rowCount + 1;
    if (!RowKeyWrite(s, n, counter)) return change.End(0);
    s->rowCount = n;
    s->highestKey = std::max(s->highestKey, counter);
    f->rowCount = n;
    if (row) *row = n;
    return change.End(1);
}

Flag16 AccessWriteRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns) {
    AccessState* s = AccessStateOf(f);
    if (!Writable(s)) return RowFieldsFailed(row);
    std::int32_t key = 0;
    if (!RowKeyRead(s, row, &key) || key == 0) return 0;
    RowChange change(f);
    if (!change.ok) return RowFieldsFailed(row);
    std::vector<int> fields;
    std::vector<MdbValue> values, byField;
    RowValues(s, columns, f->columnCount, &fields, &byField);
    for (int i : fields) values.push_back(byField[static_cast<std::size_t>(i)]);
    std::uint32_t moved = 0;
    int rc =
        JetUpdate(s->writer, s->tableName.c_str(), PlaceOf(s, key), s->counter, key, fields, values, &moved);
    if (rc == kMdbErrNoCurrentRecord) {
        MdbClearErrors();
        s->placed.erase(key);
        return change.End(0);
    }
    if (rc != kMdbOk) return change.End(RowFieldsFailed(row));
    s->placed[key] = moved;
    return change.End(1);
}

Flag16 AccessDeleteRow(BaseFileRec* f, std::int32_t row) {
    AccessState* s = AccessStateOf(f);
    if (!Writable(s)) {
        AccessReportErrors();
        return 0;
    }
    std::int32_t key = 0;
    // A row whose key is gone is deleted already.
    if (!RowKeyRead(s, row, &key)) return 0;
    if (key == 0) return 1;
    RowChange change(f);
    if (!change.ok) return 0;
    int rc = JetDelete(s->writer, s->tableName.c_str(), PlaceOf(s, key), s->counter, key);
    s->placed.erase(key);
    if (rc == kMdbErrNoCurrentRecord) {
        MdbClearErrors();
        rc = kMdbOk;
    }
    if (rc != kMdbOk) {
        AccessReportErrors();
        return change.End(0);
    }
    return change.End(RowKeyWrite(s, row, 0) ? 1 : 0);
}

// Includes a key the open transaction has set but not yet committed. A deleted row gives 0 as
// well.
std::int32_t AccessRowKey(BaseFileRec* f, std::int32_t row) {
    AccessState* s = AccessStateOf(f);
    std::int32_t key = 0;
    if (!s || !RowKeyRead(s, row, &key)) return 0;
    return key;
}
