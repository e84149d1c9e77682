/*
 * Reads Access databases through libmdb, which is loaded at run time and called through a table of
 * function pointers. MdbOpen checks a file and hands out a database; MdbTableOpen finds a table in
 * its catalog, copies the field and index descriptions and binds text buffers. MdbTableNext or
 * MdbTableSeekLocator then makes a record current, and MdbTableValue decodes its fields. Numbers
 * come straight from the page buffer of the database handle, which its tables share, so values
 * must be taken before another read replaces that page. Failures go to one list for the whole
 * process.
 */
#include "platform/mdb/mdbdb.h"

#include <dlfcn.h>
#include <mdbtools.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <new>

struct MdbDatabase {
    MdbHandle* handle = nullptr;
    std::string path;
    // Whole pages in the file, numbered from 0; page maps and locators are checked against it.
    std::int64_t pageCount = 0;
};

struct MdbTable {
    // Not owned: the database must stay open for as long as the table is read.
    MdbDatabase* database = nullptr;
    MdbTableDef* def = nullptr;
    std::vector<MdbFieldDesc> fields;
    std::vector<MdbIndexDesc> indexes;
    std::vector<char*> buffers;  // bound texts of Text and Boolean fields, by field
    // Set by a successful fetch or seek and cleared by a rewind or a failed one; values and
    // locators are given out only while it is set.
    bool current = false;
};

namespace {

// What the database format allows a table (the format's own limits).
constexpr unsigned kMostColumns = 255, kMostIndexes = 32;

// libmdb (and glib under it) is opened on the first database: a run that
// reads none never loads them.
constexpr const char* kMdbLibrary = "libmdb.so.3";
// clang-format off
#define ORV_MDB_FUNCTIONS(X) \
    X(mdb_bind_column) \
    X(mdb_close) \
    X(mdb_fetch_row) \
    X(mdb_free_tabledef) \
    X(mdb_get_int16) \
    X(mdb_get_int32) \
    X(mdb_is_user_table) \
    X(mdb_map_find_next) \
    X(mdb_open) \
    X(mdb_read_catalog) \
    X(mdb_read_columns) \
    X(mdb_read_indices) \
    X(mdb_read_pg) \
    X(mdb_read_row) \
    X(mdb_read_table) \
    X(mdb_rewind_table) \
    X(mdb_set_boolean_fmt_numbers)
// clang-format on

struct MdbLibrary {
// decltype takes the type from the library's header without using the function, so the program
// needs no link to libmdb.
#define ORV_MDB_FIELD(f) decltype(&::f) f = nullptr;
    ORV_MDB_FUNCTIONS(ORV_MDB_FIELD)
#undef ORV_MDB_FIELD
    bool loaded = false;
};

// The static is filled on the first call, and a failure is kept too: later calls do not try to
// load the library again. MdbOpen checks `loaded`, and the other functions rely on having a
// database that it opened.
const MdbLibrary& MdbLib() {
    static const MdbLibrary lib = [] {
        MdbLibrary l;
        // RTLD_NOW makes unresolved symbols fail here, where it can be reported, instead of at a
        // later call.
        void* h = dlopen(kMdbLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!h) return l;
        l.loaded = true;
// One missing function is enough to leave `loaded` false.
#define ORV_MDB_FIND(f)                                   \
    l.f = reinterpret_cast<decltype(&::f)>(dlsym(h, #f)); \
    l.loaded = l.loaded && l.f;
        ORV_MDB_FUNCTIONS(ORV_MDB_FIND)
#undef ORV_MDB_FIND
        return l;
    }();
    return lib;
}

std::vector<MdbError>& Errors() {
    static std::vector<MdbError> errors;
    return errors;
}

// Gives the code back so that a caller can record an error and return it in one statement.
int Fail(int code, const std::string& description) {
    Errors().push_back({code, description});
    return code;
}

// Reads eight bytes, lowest first, on a host of either byte order. Bytes 10 27 and six zeros give
// 0x2710, which is 10000, or 1.0000 as Currency.
std::int64_t Get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<std::int64_t>(v);
}

double GetDouble(const unsigned char* p) {
    std::uint64_t v = static_cast<std::uint64_t>(Get64(p));
    double d;
    // Copying the bits avoids an unaligned or wrongly typed read of the page buffer.
    std::memcpy(&d, &v, 8);
    return d;
}

float GetSingle(const unsigned char* p) {
    // The top byte is widened to unsigned first, because a byte of 0x80 or more shifted by 24 does
    // not fit an int. Bytes 00 00 80 3F give 0x3F800000, which is 1.0.
    std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// The bytes a value takes in the page; 0 marks a type that MdbTableValue does not decode from
// there.
int FixedSize(int type) {
    switch (type) {
        case MDB_BYTE:
            return 1;
        case MDB_INT:
            return 2;
        case MDB_LONGINT:
        case MDB_FLOAT:
            return 4;
        case MDB_MONEY:
        case MDB_DOUBLE:
        case MDB_DATETIME:
            return 8;
        default:
            return 0;
    }
}

MdbColumn* Column(const MdbTable* t, int field) {
    if (!t || !t->def || field < 0 || field >= static_cast<int>(t->fields.size())) return nullptr;
    return static_cast<MdbColumn*>(g_ptr_array_index(t->def->columns, field));
}

// Whether the table's pages all lie inside the file: a file cut short must
// not read as a table with fewer rows.
bool PagesInside(MdbDatabase* db, MdbTableDef* def) {
    if (!def->usage_map || def->map_sz < 1) return false;
    guint32 page = 0;
    // The step limit ends the walk when a damaged map leads round in a circle; running out of
    // steps counts as damage.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        gint32 next =
            MdbLib().mdb_map_find_next(db->handle, def->usage_map, static_cast<unsigned>(def->map_sz), page);
        // Zero is the regular end of the map, a negative answer a failure.
        if (next <= 0) return next == 0;
        if (next >= db->pageCount) return false;
        page = static_cast<guint32>(next);
    }
    return false;
}

// The catalog's own table (MSysObjects, on page 2), read as the reader reads
// it before it walks the catalog: a damaged file whose catalog has no page
// map, or pages past its end, is no database (the reader would follow them).
bool CatalogInside(MdbDatabase* db) {
    // The catalog has not been read yet, so an entry is made by hand. The table definition refers
    // to it and is therefore freed before this function returns.
    MdbCatalogEntry entry{};
    entry.mdb = db->handle;
    entry.object_type = MDB_TABLE;
    entry.table_pg = 2;
    std::strcpy(entry.object_name, "MSysObjects");
    if (db->pageCount <= 2) return false;
    MdbTableDef* def = MdbLib().mdb_read_table(&entry);
    if (!def) return false;
    const bool inside = PagesInside(db, def);
    MdbLib().mdb_free_tabledef(def);
    return inside;
}

}  // namespace

bool MdbPlainFixedType(int type) {
    switch (type) {
        case kMdbBoolean:
        case kMdbByte:
        case kMdbInteger:
        case kMdbLong:
        case kMdbCurrency:
        case kMdbSingle:
        case kMdbDouble:
        case kMdbDate:
            return true;
        default:
            return false;
    }
}

// The list itself, not a copy: the next call that clears or adds errors changes what the caller
// sees.
const std::vector<MdbError>& MdbErrors() {
    return Errors();
}

void MdbClearErrors() {
    Errors().clear();
}

int MdbFail(int code, const std::string& description) {
    return Fail(code, description);
}

int MdbOpen(const char* path, MdbDatabase** database) {
    MdbClearErrors();
    *database = nullptr;
    struct stat st {};
    // Checked before the library is loaded, so a missing file is reported as such even where
    // libmdb is absent. Folders and devices are refused as well.
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(kMdbErrFileNotFound, std::string("Could not find file '") + (path ? path : "") + "'.");
    if (!MdbLib().loaded) {
        std::string why = "The Access database reader (";
        why += kMdbLibrary;
        why += ") could not be loaded to read '";
        why += path;
        why += "'.";
        return Fail(kMdbErrNotDatabase, why);
    }
    auto* db = new (std::nothrow) MdbDatabase;
    if (!db) return Fail(kMdbErrNoMemory, "Out of memory.");
    db->path = path;
    db->handle = MdbLib().mdb_open(path, MDB_NOFLAGS);
    bool ok = db->handle != nullptr;
    if (ok) {
        std::int64_t pageSize = db->handle->fmt->pg_size;
        // A file cut inside a page is refused: with pages of 4096 bytes, 40960 bytes are 10 pages,
        // but 41000 leave a remainder of 40.
        ok = pageSize > 0 && st.st_size % pageSize == 0;
        db->pageCount = ok ? st.st_size / pageSize : 0;
    }
    // The order matters: mdb_read_catalog would follow the page map that CatalogInside checks
    // first.
    if (ok) ok = CatalogInside(db) && MdbLib().mdb_read_catalog(db->handle, MDB_TABLE) != nullptr;
    if (!ok) {
        // MdbClose copes with a null handle, so this serves a failure at any of the steps above.
        MdbClose(db);
        return Fail(kMdbErrNotDatabase, std::string("Unrecognized database format '") + path + "'.");
    }
    // Makes libmdb write booleans as digits; MdbTableValue looks for the '1'.
    MdbLib().mdb_set_boolean_fmt_numbers(db->handle);
    *database = db;
    return kMdbOk;
}

void MdbClose(MdbDatabase* db) {
    if (!db) return;
    if (db->handle) MdbLib().mdb_close(db->handle);
    delete db;
}

const char* MdbVersionText(const MdbDatabase* db) {
    if (!db || !db->handle) return "";
    switch (db->handle->f->jet_version) {
        case MDB_VER_JET3:
            return "3.0";
        case MDB_VER_JET4:
            return "4.0";
        default:
            return "12.0";
    }
}

int MdbTableNames(MdbDatabase* db, std::vector<std::string>* names) {
    MdbClearErrors();
    names->clear();
    if (!db || !db->handle || !db->handle->catalog) return Fail(kMdbErrNotDatabase, "No database is open.");
    for (unsigned i = 0; i < db->handle->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(db->handle->catalog, i));
        // This filter applies to the listing alone; MdbTableOpen also finds tables that are left
        // out here.
        if (e->object_type == MDB_TABLE && MdbLib().mdb_is_user_table(e) && e->flags == 0)
            names->push_back(e->object_name);
    }
    return kMdbOk;
}

int MdbTableOpen(MdbDatabase* db, const char* name, MdbTable** table) {
    MdbClearErrors();
    *table = nullptr;
    if (!db || !db->handle || !db->handle->catalog) return Fail(kMdbErrNotDatabase, "No database is open.");
    MdbCatalogEntry* entry = nullptr;
    // A null name skips the loop and ends as not found.
    for (unsigned i = 0; name && i < db->handle->num_catalog; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(db->handle->catalog, i));
        if (e->object_type == MDB_TABLE && strcasecmp(e->object_name, name) == 0) {
            entry = e;
            break;
        }
    }
    if (!entry)
        return Fail(kMdbErrItemNotFound, std::string("Table '") + (name ? name : "") + "' not found.");
    MdbTableDef* def = MdbLib().mdb_read_table(entry);
    // A table has at most 255 columns and 32 indexes: the counts of a damaged
    // definition would have the reader make millions of them.
    if (def &&
        (def->num_cols > kMostColumns || def->num_idxs > kMostIndexes || def->num_real_idxs > kMostIndexes)) {
        MdbLib().mdb_free_tabledef(def);
        def = nullptr;
    }
    if (!def || !MdbLib().mdb_read_columns(def) || !PagesInside(db, def)) {
        if (def) MdbLib().mdb_free_tabledef(def);
        return Fail(kMdbErrNotDatabase, "Table '" + std::string(name) + "' cannot be read: '" + db->path +
                                            "' is damaged or cut short.");
    }
    // Read only now, after the index counts have passed the limits above.
    MdbLib().mdb_read_indices(def);
    auto* t = new (std::nothrow) MdbTable;
    if (!t) {
        MdbLib().mdb_free_tabledef(def);
        return Fail(kMdbErrNoMemory, "Out of memory.");
    }
    t->database = db;
    t->def = def;
    bool jet4 = db->handle->f->jet_version != MDB_VER_JET3;
    for (unsigned i = 0; i < def->num_cols; ++i) {
        auto* c = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        int size = c->col_size;
        // Jet 4 sizes count two bytes a character: 100 becomes 50 there, while in Jet 3 it stays
        // 100.
        if (c->col_type == MDB_TEXT && jet4) size /= 2;
        if (c->col_type == MDB_BOOL) size = 1;
        // The type is libmdb's own number, taken over unconverted, so the kMdb field types must
        // keep the same numbering.
        t->fields.push_back({c->name, c->col_type, size, c->is_long_auto != 0});
        char* buffer = nullptr;
        if (c->col_type == MDB_TEXT || c->col_type == MDB_BOOL) {
            buffer = static_cast<char*>(std::calloc(1, db->handle->bind_size + 1));
            // libmdb counts bound columns from 1. Each row read then refills the buffer.
            if (buffer) MdbLib().mdb_bind_column(def, static_cast<int>(i) + 1, buffer, nullptr);
        }
        // Null is stored for the other types too, so that a field's position finds its buffer.
        t->buffers.push_back(buffer);
    }
    for (unsigned i = 0; def->indices && i < def->indices->len; ++i) {
        auto* x = static_cast<MdbIndex*>(g_ptr_array_index(def->indices, i));
        if (x->index_type == 2) continue;  // the foreign side of a relationship
        MdbIndexDesc d{x->name,
                       (x->flags & MDB_IDX_UNIQUE) != 0,
                       x->index_type == 1,
                       (x->flags & MDB_IDX_REQUIRED) != 0,
                       {}};
        for (unsigned k = 0; k < x->num_keys; ++k) {
            for (unsigned j = 0; j < def->num_cols; ++j) {
                auto* c = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, j));
                // Key columns count from 1 and col_num from 0, so key 3 matches col_num 2. What is
                // stored is the position in the field list, which need not equal col_num. The
                // outer loop keeps the fields in key order.
                if (c->col_num + 1 == x->key_col_num[k]) d.fields.push_back(static_cast<int>(j));
            }
        }
        t->indexes.push_back(d);
    }
    MdbLib().mdb_rewind_table(def);
    *table = t;
    return kMdbOk;
}

void MdbTableClose(MdbTable* t) {
    if (!t) return;
    if (t->def) MdbLib().mdb_free_tabledef(t->def);
    // The bound buffers were allocated by MdbTableOpen, so they are released here and not by
    // libmdb.
    for (char* b : t->buffers) std::free(b);
    delete t;
}

// The table must not be null, and the reference ends with MdbTableClose.
const std::vector<MdbFieldDesc>& MdbTableFields(const MdbTable* t) {
    return t->fields;
}

const std::vector<MdbIndexDesc>& MdbTableIndexes(const MdbTable* t) {
    return t->indexes;
}

int MdbTableRewind(MdbTable* t) {
    if (!t || !t->def) return 0;
    t->current = false;
    return MdbLib().mdb_rewind_table(t->def) == 0 ? 1 : 0;
}

int MdbTableNext(MdbTable* t) {
    if (!t || !t->def) return 0;
    t->current = MdbLib().mdb_fetch_row(t->def) != 0;
    return t->current ? 1 : 0;
}

std::uint32_t MdbTableLocator(const MdbTable* t) {
    if (!t || !t->current || t->def->cur_row < 1) return 0;
    // cur_row is one past the record just read. Page 5 with cur_row 4 gives 5 * 256 + 3 = 1283.
    // Page 0 is refused by the seek, so 0 can mean no record.
    return (t->def->cur_phys_pg << 8) | ((t->def->cur_row - 1) & 0xff);
}

int MdbTableSeekLocator(MdbTable* t, std::uint32_t locator) {
    if (!t || !t->def) return 0;
    // Cleared first, so that a failed seek leaves no record current: the page buffer may already
    // hold another page.
    t->current = false;
    MdbHandle* mdb = t->database->handle;
    std::uint32_t page = locator >> 8;
    unsigned row = locator & 0xff;
    if (page < 1 || page >= t->database->pageCount) return 0;
    if (MdbLib().mdb_read_pg(mdb, page) != mdb->fmt->pg_size) return 0;
    // The page must start with byte 1 and name this table's definition page, which turns away a
    // locator that points into another table.
    if (mdb->pg_buf[0] != 0x01 ||
        static_cast<unsigned long>(MdbLib().mdb_get_int32(mdb->pg_buf, 4)) != t->def->entry->table_pg)
        return 0;
    unsigned rows = static_cast<unsigned>(MdbLib().mdb_get_int16(mdb->pg_buf, mdb->fmt->row_count_offset));
    if (row >= rows) return 0;
    t->def->cur_phys_pg = page;
    // One past the row, as a fetch leaves it, so MdbTableLocator gives the same locator again.
    t->def->cur_row = row + 1;
    if (!MdbLib().mdb_read_row(t->def, row)) return 0;
    t->current = true;
    return 1;
}

// Answers 1 with a kNull value for a null field; 0 means that there is no such field or no current
// record.
int MdbTableValue(const MdbTable* t, int field, MdbValue* v) {
    *v = MdbValue{};
    MdbColumn* c = Column(t, field);
    if (!c || !t->current) return 0;
    // Handled ahead of the length test, so a Boolean comes out as true or false and not as null.
    if (c->col_type == MDB_BOOL) {
        const char* b = t->buffers[field];
        v->kind = MdbValue::kBoolean;
        v->integer = b && b[0] == '1' ? 1 : 0;
        return 1;
    }
    if (c->cur_value_len <= 0) return 1;  // null
    if (c->col_type == MDB_TEXT) {
        v->kind = MdbValue::kText;
        v->text = t->buffers[field] ? t->buffers[field] : "";
        return 1;
    }
    MdbHandle* mdb = t->database->handle;
    int start = c->cur_value_start;
    int need = FixedSize(c->col_type);
    // The value must lie wholly inside the page: with 4096 bytes, a Double at 4088 just fits, and
    // one at 4089 is read as null.
    if (need <= 0 || start < 0 || start + need > mdb->fmt->pg_size || c->cur_value_len < need) return 1;
    const unsigned char* p = mdb->pg_buf + start;
    switch (c->col_type) {
        case MDB_BYTE:
            v->kind = MdbValue::kInteger;
            v->integer = p[0];
            break;
        case MDB_INT:
            v->kind = MdbValue::kInteger;
            // The cast restores the sign: bytes FE FF make 0xFFFE, which becomes -2.
            v->integer = static_cast<std::int16_t>(p[0] | (p[1] << 8));
            break;
        case MDB_LONGINT:
            v->kind = MdbValue::kInteger;
            v->integer = static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                                   (static_cast<std::uint32_t>(p[3]) << 24));
            break;
        case MDB_MONEY:
            v->kind = MdbValue::kCurrency;
            // Stays a whole number of ten-thousandths, so no rounding occurs: 12.5 is 125000.
            v->integer = Get64(p);
            break;
        case MDB_FLOAT:
            v->kind = MdbValue::kDouble;
            v->number = GetSingle(p);
            break;
        case MDB_DOUBLE:
            v->kind = MdbValue::kDouble;
            v->number = GetDouble(p);
            break;
        case MDB_DATETIME:
            v->kind = MdbValue::kDate;
            // The fraction is the time of day: 1.5 is noon on 31 December 1899.
            v->number = GetDouble(p);
            break;
        default:
            break;  // other types are read as null
    }
    return 1;
}
