// Access tables: the structure (columns from the database's fields, checked
// against a definition), the row-key file and the rows.
#include <algorithm>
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
#include "core/path.h"
#include "core/strings.h"
#include "core/tempfile.h"
#include "platform/mdb/mdbdb.h"
#include "res/msgids.h"
#include "tables/access.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"

namespace {

constexpr FileKind kRowKeyKind = 62;  // .aid

// Access flags of the driver block.
enum : std::uint8_t { kAccessConfirm = 1, kAccessPrompt = 2, kAccessNoIndexCheck = 4, kAccessDenyWrite = 8 };

struct AccessState {
    std::string keyIndex;
    std::string counterName;
    MdbDatabase* database = nullptr;
    MdbTable* table = nullptr;
    int counter = -1;  // position of the key field; -1: records are keyed by their place
    int fieldCount = 0;
    std::int32_t rowCount = 0;  // entries of the row-key file in use
    std::int32_t highestKey = 0;
    FileHandle rowKeys = 0;
    int rowKeysAccess = 0;  // 0 closed
    int useCount = 0;
    std::int64_t databaseTime = 0;
    std::vector<int> fieldColumn;                          // column of each field, -1 for none
    std::unordered_map<std::int32_t, std::uint32_t> seek;  // key -> place of the record
    std::string path;
    std::string tableName;
};

AccessState* AccessStateOf(BaseFileRec* f) {
    return static_cast<AccessState*>(f->block.access.state);
}

// The database table named by the definition's Type clause.
std::string TableNameOf(BaseFileRec* f) {
    BaseTableRec* owner = f->block.access.owner;
    const TableDefinitionExtras* x = owner ? TableDefinitionExtrasFor(owner, 0) : nullptr;
    return x ? x->accessTable : "";
}

bool Mapped(int type) {
    switch (type) {
        case kMdbBoolean:
        case kMdbByte:
        case kMdbInteger:
        case kMdbLong:
        case kMdbCurrency:
        case kMdbSingle:
        case kMdbDouble:
        case kMdbDate:
        case kMdbText:
            return true;
        default:
            return false;
    }
}

// ---- the row-key file -------------------------------------------------------------

bool RowKeysHandle(BaseFileRec* f, AccessState* s) {
    if (s->rowKeys > 0) return true;
    BaseTableRec* owner = f->block.access.owner;
    if (!owner || owner->definition <= 0) return false;
    s->rowKeys = FileNewHandleFor(owner->definition, nullptr, kRowKeyKind);
    return s->rowKeys > 0;
}

void RowKeysRelease(AccessState* s) {
    if (s->rowKeys <= 0) return;
    if (s->rowKeysAccess) FileClose(s->rowKeys);
    s->rowKeysAccess = 0;
    FileRelease(s->rowKeys);
    s->rowKeys = 0;
}

bool RowKeysOpen(AccessState* s, int access) {
    if (s->rowKeysAccess == access) return true;
    if (s->rowKeysAccess) FileClose(s->rowKeys);
    s->rowKeysAccess = 0;
    if (FileOpen(s->rowKeys, access, nullptr) < 0) return false;
    s->rowKeysAccess = access;
    return true;
}

bool RowKeyRead(AccessState* s, std::int32_t n, std::int32_t* key) {
    *key = 0;
    if (n < 1 || s->rowKeys <= 0) return false;
    if (!s->rowKeysAccess && !RowKeysOpen(s, kFileAccessRead)) return false;
    unsigned char b[4];
    if (FileSeek(s->rowKeys, 4 * (n - 1), SEEK_SET) < 0 || FileRead(s->rowKeys, b, 4) != 4) return false;
    *key = static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) |
                                     (static_cast<std::uint32_t>(b[3]) << 24));
    return true;
}

bool RowKeyWrite(AccessState* s, std::int32_t n, std::int32_t key) {
    if (n < 1) return false;
    std::int32_t length = FileGetLength(s->rowKeys);
    if (length < 0) return false;
    std::int32_t at = 4 * (n - 1);
    static const unsigned char kZeros[256] = {};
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

// Closes the file; one opened for writing reaches the row count first.
bool RowKeysClose(AccessState* s) {
    if (!s->rowKeysAccess) return true;
    bool ok = true;
    if (s->rowKeysAccess != kFileAccessRead && s->rowCount > 0) {
        std::int32_t key = 0;
        if (!RowKeyRead(s, s->rowCount, &key)) ok = RowKeyWrite(s, s->rowCount, 0);
    }
    if (FileClose(s->rowKeys) < 0) ok = false;
    s->rowKeysAccess = 0;
    return ok;
}

// ---- the database and its table ------------------------------------------------------

void CloseTable(AccessState* s) {
    MdbTableClose(s->table);
    s->table = nullptr;
    AccessCloseDatabase(&s->database);
}

// The database of the table file, kept in the state (never made here: the
// engine only reads).
bool AccessOpenDatabase(AccessState* s) {
    return AccessOpenDatabaseFile(-1, 0, 1, s->path.c_str(), nullptr, &s->database) == kMdbOk;
}

bool OpenTable(AccessState* s) {
    if (!AccessOpenDatabase(s) || MdbTableOpen(s->database, s->tableName.c_str(), &s->table) != kMdbOk) {
        AccessReportErrors();
        CloseTable(s);
        return false;
    }
    return true;
}

// The key field: the first auto-increment Long field; the index over it
// alone, when the table has one, names the key. A table without such a
// field keys its records by their place in the file (the database cannot
// be given a counter field here).
void FindCounter(AccessState* s) {
    const std::vector<MdbFieldDesc>& fields = MdbTableFields(s->table);
    s->counter = -1;
    s->counterName.clear();
    s->keyIndex.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].type == kMdbLong && fields[i].autoIncrement) {
            s->counter = static_cast<int>(i);
            s->counterName = fields[i].name;
            break;
        }
    }
    for (const MdbIndexDesc& x : MdbTableIndexes(s->table)) {
        if (s->counter >= 0 && x.unique && x.fields.size() == 1 && x.fields[0] == s->counter) {
            s->keyIndex = x.name;
            break;
        }
    }
}

std::int32_t CurrentKey(AccessState* s) {
    if (s->counter < 0) return static_cast<std::int32_t>(MdbTableLocator(s->table));
    MdbValue v;
    if (!MdbTableValue(s->table, s->counter, &v) || v.kind != MdbValue::kInteger) return 0;
    return static_cast<std::int32_t>(v.integer);
}

// The table's current record becomes the row's; a row whose record is gone
// sets deleted.
bool AccessSeekRow(AccessState* s, std::int32_t row, int* deleted) {
    std::int32_t key = 0;
    if (!RowKeyRead(s, row, &key) || key == 0) return false;
    auto at = s->seek.find(key);
    if (at != s->seek.end() && MdbTableSeekLocator(s->table, at->second) && CurrentKey(s) == key) return true;
    if (deleted) *deleted = 1;
    return false;
}

// Every record's key and place, in key order.
bool ScanRecords(AccessState* s, std::vector<std::int32_t>* keys) {
    s->seek.clear();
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

// Records newer than the highest key seen become new last rows.
bool AccessCatchUpRows(AccessState* s) {
    std::vector<std::int32_t> keys;
    if (!ScanRecords(s, &keys)) return false;
    std::vector<std::int32_t> newer;
    for (std::int32_t k : keys)
        if (k > s->highestKey) newer.push_back(k);
    if (newer.empty()) return true;
    if (!RowKeysOpen(s, kFileAccessUpdate)) return false;
    for (std::int32_t k : newer) {
        if (!RowKeyWrite(s, s->rowCount + 1, k)) {
            RowKeysClose(s);
            return false;
        }
        ++s->rowCount;
        s->highestKey = k;
    }
    return RowKeysClose(s);
}

// The row count from the row-key file, then the rows added by others.
bool AccessSyncRows(BaseFileRec* f, AccessState* s) {
    if (!RowKeysOpen(s, kFileAccessRead)) return false;
    std::int32_t length = FileGetLength(s->rowKeys);
    if (length < 0) return false;
    s->rowCount = length / 4;
    for (std::int32_t n = s->rowCount; n >= 1; --n) {
        std::int32_t key = 0;
        if (!RowKeyRead(s, n, &key)) return false;
        if (key != 0) {
            if (key > s->highestKey) s->highestKey = key;
            break;
        }
    }
    RowKeysClose(s);
    if (!AccessCatchUpRows(s)) return false;
    f->rowCount = s->rowCount;
    return true;
}

void AccessFreeState(BaseFileRec* f) {
    AccessState* s = AccessStateOf(f);
    if (!s) return;
    RowKeysRelease(s);
    CloseTable(s);
    delete s;
    f->block.access.state = nullptr;
    AccessEngineRelease();
}

// A new state with a use of the engine, the database open on the file's path.
AccessState* NewState(BaseFileRec* f, const char* path) {
    auto* s = new (std::nothrow) AccessState;
    if (!s) {
        ReportError(kSevError, kMsgOutOfMemory);
        return nullptr;
    }
    AccessEngineTake();
    f->block.access.state = s;
    char buffer[kPathSize] = {};
    if (!path && f->data > 0) path = FileGetPath(f->data, buffer);
    s->path = path ? path : "";
    s->tableName = TableNameOf(f);
    s->databaseTime = AccessFileTime(s->path.c_str());
    if (!OpenTable(s)) {
        AccessFreeState(f);
        return nullptr;
    }
    // The engine only reads.
    f->block.access.readOnly = 1;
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

// The fields that take columns, in field order.
void MapFields(BaseFileRec* f, AccessState* s) {
    const std::vector<MdbFieldDesc>& fields = MdbTableFields(s->table);
    s->fieldCount = static_cast<int>(fields.size());
    s->fieldColumn.assign(fields.size(), -1);
    int column = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!Mapped(fields[i].type)) {
            f->block.access.flags |= kAccessConfirm;  // a change would lose what it holds
            continue;
        }
        if (static_cast<int>(i) == s->counter) f->block.access.flags |= kAccessConfirm;
        s->fieldColumn[i] = column++;
    }
}

int MappedCount(const AccessState* s) {
    int n = 0;
    for (int c : s->fieldColumn)
        if (c >= 0) ++n;
    return n;
}

void SetText(ColumnDesc* c, const std::string& utf8) {
    std::string text(utf8.size() * 2 + 1, '\0');
    if (!CsFromUtf8(utf8.c_str(), SysCharset(), text.data(), text.size())) text.assign(utf8);
    text.resize(std::strlen(text.c_str()));
    if (c->width > 0 && text.size() > c->width) text.resize(c->width);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    ColumnDescSetText(c, text.c_str());
}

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
            return MakeNumberValue(
                       v.kind == MdbValue::kCurrency ? static_cast<double>(v.integer) / 10000.0 : 0.0, type,
                       &c->cell) != 0;
        case kMdbSingle:
        case kMdbDouble:
            return MakeNumberValue(v.kind == MdbValue::kDouble ? v.number : 0.0, type, &c->cell) != 0;
        case kMdbDate: {
            OleDateParts p{};
            DateRec d{};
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

// A write through the engine: it refuses with its reason.
Flag16 RefuseWrite(AccessState* s) {
    MdbTableWrite(s ? s->table : nullptr);
    AccessReportErrors();
    return 0;
}

}  // namespace

Flag16 AccessCreateTable(BaseFileRec* f, ColumnDesc*) {
    AccessEngineTake();
    char path[kPathSize] = {};
    if (f->data > 0) FileGetPath(f->data, path);
    MdbDatabase* db = nullptr;
    int rc = AccessOpenDatabaseFile(5, 0, 0, path, nullptr, &db);
    if (rc == kMdbOk) {
        MdbChangeDesign(db, TableNameOf(f).c_str());
        AccessCloseDatabase(&db);
    }
    AccessReportErrors();
    AccessEngineRelease();
    return 0;
}

Flag16 AccessOpenStructure(BaseFileRec* f, ColumnDesc* columns) {
    AccessState* s = NewState(f, nullptr);
    if (!s) return 0;
    bool ok = RowKeysHandle(f, s) && RowKeysOpen(s, kFileAccessRead);
    if (ok) {
        RowKeysClose(s);
        FindCounter(s);
        ok = AccessSyncRows(f, s);
    }
    if (ok) {
        MapFields(f, s);
        ok = AccessStructureFits(f, columns) != 0;
    }
    if (!ok) {
        AccessFreeState(f);
        return 0;
    }
    // The engine cannot write: the table is read-only, its objects too.
    if (BaseTableRec* owner = f->block.access.owner) owner->readOnly = 3;
    return 1;
}

Flag16 AccessReadStructure(BaseFileRec* f, const char* path, ColumnDesc** out) {
    *out = nullptr;
    AccessState* s = NewState(f, path);
    if (!s) return 0;
    FindCounter(s);
    // The row-key file of the new definition: row N is the N-th record in key order.
    bool made = false;
    bool ok = RowKeysHandle(f, s) && (made = RowKeysOpen(s, kFileAccessCreate));
    std::vector<std::int32_t> keys;
    if (ok) ok = ScanRecords(s, &keys);
    for (std::size_t i = 0; ok && i < keys.size(); ++i)
        ok = RowKeyWrite(s, static_cast<std::int32_t>(i) + 1, keys[i]);
    s->rowCount = static_cast<std::int32_t>(keys.size());
    if (ok) ok = RowKeysClose(s);
    ColumnDesc* columns = nullptr;
    if (ok) {
        f->block.access.flags &= static_cast<std::uint8_t>(~kAccessConfirm);
        MapFields(f, s);
        int count = MappedCount(s);
        ok = count > 0;
        if (ok) ok = (columns = ColumnDescsAlloc(count)) != nullptr;
        const std::vector<MdbFieldDesc>& fields = MdbTableFields(s->table);
        for (std::size_t i = 0; ok && i < fields.size(); ++i) {
            if (s->fieldColumn[i] < 0) continue;
            ColumnForField(fields[i], static_cast<int>(i) == s->counter, &columns[s->fieldColumn[i]]);
        }
        if (ok) {
            f->columnCount = count;
            f->rowCount = s->rowCount;
        }
    }
    if (!ok) {
        if (s->rowKeysAccess) FileClose(s->rowKeys);
        s->rowKeysAccess = 0;
        if (made) FileDelete(s->rowKeys);
        if (columns) ColumnDescsFree(columns, MappedCount(s));
        columns = nullptr;
    }
    AccessFreeState(f);
    *out = columns;
    return ok ? 1 : 0;
}

Flag16 AccessFreeStructure(BaseFileRec* f) {
    AccessFreeState(f);
    return 1;
}

Flag16 AccessRenameTable(BaseFileRec* f, const char* newName) {
    AccessState* s = AccessStateOf(f);
    if (!s || !s->database) return 0;
    MdbChangeDesign(s->database, newName);
    AccessReportErrors();
    return 0;
}

Flag16 AccessRenameTableFiles(BaseFileRec* f, const char* newName, const char* newRowKeyPath) {
    AccessState* s = AccessStateOf(f);
    if (!s) return 0;
    std::string old = s->tableName;
    if (!AccessRenameTable(f, newName)) return 0;
    if (s->rowKeys > 0 && !FileRenameHandle(&s->rowKeys, newRowKeyPath, kRowKeyKind)) {
        AccessRenameTable(f, old.c_str());
        return 0;
    }
    return 1;
}

Flag16 AccessDropTable(BaseFileRec* f) {
    AccessState* s = AccessStateOf(f);
    if (!s || !s->database) return 0;
    std::vector<std::string> names;
    bool present = false;
    if (MdbTableNames(s->database, &names) == kMdbOk)
        for (const std::string& n : names)
            present = present || StrEqualNoCase(n.c_str(), s->tableName.c_str());
    if (present) {
        MdbChangeDesign(s->database, s->tableName.c_str());
        AccessReportErrors();
        return 0;
    }
    // A table that is not in the database: only its row keys go.
    if (s->rowKeys > 0) {
        if (s->rowKeysAccess) FileClose(s->rowKeys);
        s->rowKeysAccess = 0;
        FileDelete(s->rowKeys);
    }
    return 1;
}

Flag16 AccessOpenFile(BaseFileRec* f, int, std::uint32_t* changed) {
    AccessState* s = AccessStateOf(f);
    if (!s) return 0;
    if (s->useCount == 0) {
        std::int64_t now = AccessFileTime(s->path.c_str());
        if (now > s->databaseTime) {
            // The file was written since: read it afresh, and catch up with new records.
            s->databaseTime = now;
            CloseTable(s);
            if (!OpenTable(s)) return 0;
            FindCounter(s);
            if (!AccessSyncRows(f, s)) return 0;
            MapFields(f, s);
            if (changed) *changed |= 1;
        }
        // Rows are only read: the row-key file opens for reading whatever was asked.
        if (!RowKeysOpen(s, kFileAccessRead)) return 0;
    }
    ++s->useCount;
    return 1;
}

Flag16 AccessStructureFits(BaseFileRec* f, const ColumnDesc* columns) {
    AccessState* s = AccessStateOf(f);
    if (!s || !s->table || !columns || MappedCount(s) != f->columnCount || f->columnCount <= 0) return 0;
    const std::vector<MdbFieldDesc>& fields = MdbTableFields(s->table);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (s->fieldColumn[i] >= 0 && !ColumnFits(fields[i], columns[s->fieldColumn[i]])) return 0;
    return 1;
}

Flag16 AccessCloseFile(BaseFileRec* f) {
    AccessState* s = AccessStateOf(f);
    if (!s || s->useCount == 0) return 1;
    if (--s->useCount > 0) return 1;
    return RowKeysClose(s) ? 1 : 0;
}

Flag16 AccessReadRow(BaseFileRec* f, std::int32_t row, ColumnDesc* columns, int* deleted) {
    if (deleted) *deleted = 0;
    AccessState* s = AccessStateOf(f);
    if (!s || !s->table || row < 1 || row > s->rowCount) return 0;
    if (!AccessSeekRow(s, row, deleted)) return 0;
    const std::vector<MdbFieldDesc>& fields = MdbTableFields(s->table);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        int c = s->fieldColumn[i];
        if (c < 0 || c >= f->columnCount) continue;
        MdbValue v;
        if (!MdbTableValue(s->table, static_cast<int>(i), &v) || !StoreValue(fields[i], v, &columns[c]))
            return 0;
    }
    f->currentRow = row;
    return 1;
}

Flag16 AccessAppendRow(BaseFileRec* f, std::int32_t* row, ColumnDesc*) {
    AccessState* s = AccessStateOf(f);
    Flag16 ok = RefuseWrite(s);
    char text[16];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(s ? s->rowCount + 1 : (row ? *row : 0)));
    ReportError(kSevError, kMsgAccessRowFields, text);
    return ok;
}

Flag16 AccessWriteRow(BaseFileRec* f, std::int32_t, ColumnDesc*) {
    return RefuseWrite(AccessStateOf(f));
}

Flag16 AccessDeleteRow(BaseFileRec* f, std::int32_t) {
    return RefuseWrite(AccessStateOf(f));
}

std::int32_t AccessRowKey(BaseFileRec* f, std::int32_t row) {
    AccessState* s = AccessStateOf(f);
    std::int32_t key = 0;
    if (!s || !RowKeyRead(s, row, &key)) return 0;
    return key;
}
