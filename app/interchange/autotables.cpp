/*
 * Gives automation clients read access to open tables and to the results of a search, as a tree of
 * objects: a table or search result hands out rows and fields collections, and these hand out
 * single rows and fields. Each object holds a reference to its parent, so a client may keep a row
 * after letting go of everything above it. Field descriptions are copied when the collection is
 * made, while cell texts are read from the table at each request. Because a table can close
 * between calls, objects remember its alias, address and serial and compare them again before they
 * read.
 */
#include "interchange/autotables.h"

#include <cstring>
#include <new>

#include "core/errors.h"
#include "core/strings.h"
#include "interchange/automation.h"
#include "res/msgids.h"
#include "tables/opentables.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"

namespace {

// Used by both the search result and the table, whose Member methods switch on these positions: 3
// is Rows and 4 is Fields.
const AutoMember kSearchInfoMembers[] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'}, {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"TableName", 0x60010002, kAutoGet, "", 's'},   {"Rows", 0x60010003, kAutoGet, "", 'o'},
    {"Fields", 0x60010004, kAutoGet, "", 'o'},
};
const AutoMember kRowMembers[] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'},
    {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"Value", 0x60010002, kAutoGet, "v", 's'},
};
const AutoMember kFieldMembers[] = {
    {"Application", 0x60010000, kAutoGet, "", 'o'}, {"Parent", 0x60010001, kAutoGet, "", 'o'},
    {"Type", 0x60010002, kAutoMethod, "", 'n'},     {"Name", 0x60010003, kAutoMethod, "", 's'},
    {"Width", 0x60010004, kAutoMethod, "", 'n'},    {"DecimalPlaces", 0x60010005, kAutoMethod, "", 'n'},
};
const AutoInterface kIOVSearchInfo = {"IOVSearchInfo", kSearchInfoMembers, 5};
const AutoInterface kIOVTable = {"IOVTable", kSearchInfoMembers, 5};
const AutoInterface kIOVRows = {"IOVRows", kAutoCollectionMembers, 5};
const AutoInterface kIOVFields = {"IOVFields", kAutoCollectionMembers, 5};
const AutoInterface kIOVRow = {"IOVRow", kRowMembers, 3};
const AutoInterface kIOVField = {"IOVField", kFieldMembers, 6};

// Adds the reference the receiver will own. It suits parents and newly built objects with no
// references; results of MakeField, MakeRow and AutoEnumVariantNew already carry one and go
// straight into AutoVariant::Object.
AutoVariant Referenced(AutoObject* o) {
    if (o) o->AddRef();
    return AutoVariant::Object(o);
}

// A table record as an object saw it: its address and the serial that tells
// it from a later record made at the same address.
struct AutoTableRef {
    TableRec* table = nullptr;
    std::uint32_t serial = 0;
    AutoTableRef() = default;
    explicit AutoTableRef(TableRec* t) : table(t), serial(t ? t->openSerial : 0) {}
    // Takes the serial stored in the hit and does not read it from the record, which may have
    // closed since the search.
    explicit AutoTableRef(const AutoSearchHit& hit) : table(hit.table), serial(hit.tableSerial) {}
};

// The record the alias names now, when it is still the one stored.
TableRec* StillOpen(const char* alias, const AutoTableRef& stored) {
    if (!stored.table || !alias || !*alias) return nullptr;
    TableRec* now = FindTableByName(alias);
    // The stored address is only compared, never followed. Since it is not null, equality also
    // proves that now is not null, so reading its serial is valid. A table closed and made again
    // at the same address with serial 8 does not match a stored 7.
    return now == stored.table && now->openSerial == stored.serial ? now : nullptr;
}

// The objects of this family hold their parent for their whole life and are
// counted, but do not end the program when they go.
class AutoTableFamily : public AutoObject {
  public:
    explicit AutoTableFamily(AutoObject* parent) : parent_(parent) {
        if (parent_) parent_->AddRef();
    }
    ~AutoTableFamily() override {
        // Releasing the parent can run on up the tree: the last row may free its collection, and
        // that in turn the table object.
        if (parent_) parent_->Release();
    }
    AutoObject* parent() const { return parent_; }

  protected:
    bool QuitsWhenIdle() const override { return false; }
    AutoObject* parent_;
};

// ---- fields ----------------------------------------------------------------------

class AutoField : public AutoTableFamily {
  public:
    AutoField(AutoObject* parent, const AutoFieldDesc& d) : AutoTableFamily(parent), desc_(d) {}
    const AutoInterface& Interface() const override { return kIOVField; }
    int Member(int member, AutoArgs&, AutoVariant* result) override {
        switch (member) {
            case 0:
                *result = AutoServerObjectValue();
                return kAutoOk;
            case 1:
                *result = Referenced(parent_);
                return kAutoOk;
            case 2:
                *result = AutoVariant::Int16(static_cast<std::int16_t>(desc_.type));
                return kAutoOk;
            case 3:
                *result = AutoVariant::Text(AnsiToBstr(desc_.name));
                return kAutoOk;
            case 4:
                *result = AutoVariant::Int16(static_cast<std::int16_t>(desc_.width));
                return kAutoOk;
            case 5:
                *result = AutoVariant::Int16(desc_.decimals);
                return kAutoOk;
        }
        return kAutoMemberNotFound;
    }

  private:
    AutoFieldDesc desc_;
};

// A position from 0 below the count, taken from 16-bit or 32-bit integers only.
bool CollectionIndex(const AutoVariant& index, std::int32_t count, std::int32_t* out) {
    // Item's argument is declared as any type, so Invoke does not convert it: a double 1.0 or the
    // text "1" is refused here. With a count of 3, the positions 0 to 2 pass. Item answers a
    // refused index with a null object and kAutoOk, not with an error.
    if (count <= 0 || !index.IsInteger()) return false;
    if (index.n < 0 || index.n >= count) return false;
    *out = index.n;
    return true;
}

class AutoFields : public AutoTableFamily {
  public:
    AutoFields(AutoObject* parent, TableRec* table) : AutoTableFamily(parent) {
        // A search without hits passes null and gets an empty collection.
        if (!table) return;
        QueryColumn* columns = TableColumns(table);
        // Copies the descriptions once; columns changed later do not show in this collection.
        for (std::int32_t i = 0; columns && i < table->columnCount; ++i) {
            AutoFieldDesc d{};
            StrCopyBounded(d.name, columns[i].name, sizeof d.name);
            d.type = columns[i].type;
            d.width = columns[i].displayWidth;
            d.decimals = static_cast<std::int8_t>(columns[i].decimals);
            descs_.push_back(d);
        }
    }
    const AutoInterface& Interface() const override { return kIOVFields; }
    AutoObject* MakeField(std::int32_t position) {
        // The enumerator depends on this test: null past the last field is what ends its loop.
        if (position < 0 || position >= static_cast<std::int32_t>(descs_.size())) return nullptr;
        // The field's parent is this collection, which therefore lives as long as any of its
        // fields.
        auto* f = new (std::nothrow) AutoField(this, descs_[static_cast<std::size_t>(position)]);
        if (f) f->AddRef();
        return f;
    }
    int Member(int member, AutoArgs& args, AutoVariant* result) override {
        std::int32_t count = static_cast<std::int32_t>(descs_.size());
        switch (member) {
            case 0:
                *result = AutoServerObjectValue();
                return kAutoOk;
            case 1:
                *result = Referenced(parent_);
                return kAutoOk;
            case 2:
                *result = AutoVariant::Int32(count);
                return kAutoOk;
            case 3: {
                std::int32_t at = 0;
                *result = AutoVariant::Object(CollectionIndex(args[0], count, &at) ? MakeField(at) : nullptr);
                return kAutoOk;
            }
            // The enumerator takes its own reference to this collection and passes it back as c,
            // so the cast in the item function is valid for the enumerator's whole life.
            case 4:
                *result = AutoVariant::Object(AutoEnumVariantNew(this, [](AutoObject* c, std::int32_t p) {
                    return static_cast<AutoFields*>(c)->MakeField(p);
                }));
                return kAutoOk;
        }
        return kAutoMemberNotFound;
    }

  private:
    std::vector<AutoFieldDesc> descs_;
};

// ---- rows ------------------------------------------------------------------------

// The text of one column of one row, or null (false) for a column position
// out of range, a table that has gone or a row that does not read.
bool CellText(const char* alias, const AutoTableRef& stored, std::int32_t rowId, int column,
              std::string* out) {
    TableRec* table = StillOpen(alias, stored);
    // Tested before the table is acquired, so these early returns owe no ReleaseTable. From the
    // acquire on there is a single way out, through the release below.
    if (!table || column < 0 || column >= table->columnCount) return false;
    if (!AcquireTable(table)) return false;
    bool ok = false;
    std::int16_t end = 0;
    // The row counts as read only when the fetch succeeds and does not report the end.
    if (FetchRow(table, kFetchRow, rowId, nullptr, nullptr, &end) && !end) {
        char text[512] = {};
        QueryColumn* columns = TableColumns(table);
        if (QueryColumnText(&columns[column], text, sizeof text)) {
            *out = AnsiToBstr(text);
            ok = true;
        }
    }
    ReleaseTable(table);
    return ok;
}

// One row, known by its table and row id; it holds no cell data. Each Value call finds the table
// again and fetches the row, so it gives the present contents.
class AutoRow : public AutoTableFamily {
  public:
    AutoRow(AutoObject* parent, std::string alias, AutoTableRef table, std::int32_t rowId)
        : AutoTableFamily(parent), alias_(std::move(alias)), table_(table), rowId_(rowId) {}
    const AutoInterface& Interface() const override { return kIOVRow; }
    int Member(int member, AutoArgs& args, AutoVariant* result) override {
        switch (member) {
            case 0:
                *result = AutoServerObjectValue();
                return kAutoOk;
            case 1:
                *result = Referenced(parent_);
                return kAutoOk;
            case 2: {
                const AutoVariant& index = args[0];
                std::string text;
                bool ok = false;
                // Integers are column positions from 0 and texts are column names; another kind of
                // argument leaves ok false. Failures of every sort, such as a closed table or an
                // unknown column, reach the client as empty text with kAutoOk, just like an empty
                // cell.
                if (index.IsInteger()) {
                    ok = ValueByIndex(index.n, &text);
                } else if (index.kind == AutoVariant::kText) {
                    // The result lies in the shared conversion buffer, so it is copied into a
                    // string before anything else can convert a text over it.
                    const char* name = BstrToAnsi(index.text);
                    // Without a converted name, position -1 makes the lookup fail in the usual
                    // way.
                    ok = name ? ValueByName(std::string(name), &text) : ValueByIndex(-1, &text);
                }
                *result = AutoVariant::Text(ok ? text : std::string());
                return kAutoOk;
            }
        }
        return kAutoMemberNotFound;
    }
    bool ValueByIndex(int index, std::string* out) {
        return CellText(alias_.c_str(), table_, rowId_, index, out);
    }
    bool ValueByName(const std::string& name, std::string* out) {
        // The column search needs a live record, so the table is checked here as well as in
        // CellText, which finds it again for the read.
        TableRec* table = StillOpen(alias_.c_str(), table_);
        int number = -1;
        if (!table || !TableColumnByName(table, name.c_str(), &number)) return false;
        // The object and row id columns have numbers that are not below the count.
        return ValueByIndex(number, out);
    }

  private:
    std::string alias_;
    AutoTableRef table_;
    std::int32_t rowId_;
};

// The behaviour common to both kinds of rows collection; the derived class only builds a row for a
// position. The count is fixed at creation, so rows added to the table later are not reached
// through the same collection.
class AutoRows : public AutoTableFamily {
  public:
    AutoRows(AutoObject* parent, std::int32_t count) : AutoTableFamily(parent), count_(count) {}
    const AutoInterface& Interface() const override { return kIOVRows; }
    // Gives a row with one reference, or null when memory runs out. Implementations do not check
    // the index, so callers must keep it from 0 below count_, as Item and the enumerator do.
    virtual AutoObject* MakeRow(std::int32_t index) = 0;
    int Member(int member, AutoArgs& args, AutoVariant* result) override {
        switch (member) {
            case 0:
                *result = AutoServerObjectValue();
                return kAutoOk;
            case 1:
                *result = Referenced(parent_);
                return kAutoOk;
            case 2:
                *result = AutoVariant::Int32(count_);
                return kAutoOk;
            case 3: {
                std::int32_t at = 0;
                *result = AutoVariant::Object(CollectionIndex(args[0], count_, &at) ? MakeRow(at) : nullptr);
                return kAutoOk;
            }
            case 4:
                *result = AutoVariant::Object(AutoEnumVariantNew(this, [](AutoObject* c, std::int32_t p) {
                    auto* rows = static_cast<AutoRows*>(c);
                    // Null at the count ends the enumeration; the test also covers a position that
                    // Skip has moved out of range in either direction.
                    return p >= 0 && p < rows->count_ ? rows->MakeRow(p) : nullptr;
                }));
                return kAutoOk;
        }
        return kAutoMemberNotFound;
    }

  protected:
    std::int32_t count_;
};

class AutoTableRows : public AutoRows {
  public:
    AutoTableRows(AutoObject* parent, TableRec* table, const char* alias)
        : AutoRows(parent, TableRowCount(table)), table_(AutoTableRef(table)), alias_(alias) {}
    AutoObject* MakeRow(std::int32_t index) override {
        // Collection positions start at 0 and the row ids built here at 1: item 0 is row 1, and
        // the last of 20 items is row 20.
        auto* r = new (std::nothrow) AutoRow(this, alias_, table_, index + 1);
        if (r) r->AddRef();
        return r;
    }

  private:
    AutoTableRef table_;
    std::string alias_;
};

// The rows of a search. Each hit brings its own alias, table and row id, so the rows need not come
// from one table.
class AutoSearchRows : public AutoRows {
  public:
    AutoSearchRows(AutoObject* parent, const std::vector<AutoSearchHit>* hits)
        : AutoRows(parent, static_cast<std::int32_t>(hits->size())), hits_(hits) {}
    AutoObject* MakeRow(std::int32_t index) override {
        const AutoSearchHit& hit = (*hits_)[static_cast<std::size_t>(index)];
        auto* r = new (std::nothrow) AutoRow(this, hit.alias, AutoTableRef(hit), hit.rowId);
        if (r) r->AddRef();
        return r;
    }

  private:
    // Valid only while the parent is the object that owns this vector; the parent reference taken
    // in the base class keeps it alive.
    const std::vector<AutoSearchHit>* hits_;  // the search-results object's, which this holds
};

// ---- search results and tables -----------------------------------------------------

class AutoSearchInfo : public AutoTableFamily {
  public:
    AutoSearchInfo(AutoObject* parent, std::vector<AutoSearchHit> hits)
        : AutoTableFamily(parent), hits_(std::move(hits)) {
        // The first hit stands for the whole result: its alias is the TableName, and its table
        // supplies the fields. Without hits the name stays empty and the table null.
        if (!hits_.empty()) {
            StrCopyBounded(name_, hits_[0].alias, sizeof name_);
            table_ = AutoTableRef(hits_[0]);
        }
    }
    const AutoInterface& Interface() const override { return kIOVSearchInfo; }
    // Errors left in the queue become the call's exception, and the queue is emptied.
    int Invoke(int member, AutoArgs& args, AutoVariant* result, AutoException* exception) override {
        int status = AutoObject::Invoke(member, args, result, exception);
        // A call refused for its member or arguments returns at once and leaves the error queue as
        // it is.
        if (status != kAutoOk) return status;
        if (ErrCount() > 0) {
            if (exception) {
                char text[2048] = {};
                ErrCollectText(1, text, sizeof text);
                // Code and text must be taken before ErrClear. A caller that passes no exception
                // still gets kAutoException and an emptied queue, but no details.
                exception->code = AutoErrorCodeOf(ErrFirstCode());
                exception->text = AnsiToBstr(text);
            }
            ErrClear();
            return kAutoException;
        }
        return kAutoOk;
    }
    int Member(int member, AutoArgs&, AutoVariant* result) override {
        switch (member) {
            case 0:
                *result = AutoServerObjectValue();
                return kAutoOk;
            case 1:
                *result = Referenced(parent_);
                return kAutoOk;
            case 2:
                *result = AutoVariant::Text(AnsiToBstr(name_));
                return kAutoOk;
            case 3:
            case 4: {
                TableRec* table = nullptr;
                // With no hits there is no table to check, and both members give an empty
                // collection. With hits, the first one's table must still be open, even for Rows.
                if (!hits_.empty()) {
                    table = StillOpen(name_, table_);
                    if (!table) {
                        // The report only queues the error; kAutoOk below lets Invoke find it
                        // there and turn the call into kAutoException.
                        ReportError(kSevError, kMsgTableNotOpen, name_);
                        *result = AutoVariant::Object(nullptr);
                        return kAutoOk;
                    }
                }
                // The cast gives both branches a common type, since the two classes are related
                // only through their base. The new object has no references until Referenced adds
                // the client's.
                AutoObject* o =
                    member == 3 ? static_cast<AutoObject*>(new (std::nothrow) AutoSearchRows(this, &hits_))
                                : new (std::nothrow) AutoFields(this, table);
                *result = Referenced(o);
                return kAutoOk;
            }
        }
        return kAutoMemberNotFound;
    }

  private:
    std::vector<AutoSearchHit> hits_;
    char name_[32] = {};
    AutoTableRef table_;
};

class AutoTable : public AutoTableFamily {
  public:
    AutoTable(AutoObject* parent, const char* name, TableRec* table)
        : AutoTableFamily(parent), table_(AutoTableRef(table)) {
        StrCopyBounded(name_, name, sizeof name_);
    }
    const AutoInterface& Interface() const override { return kIOVTable; }
    int Member(int member, AutoArgs&, AutoVariant* result) override {
        switch (member) {
            case 0:
                *result = AutoServerObjectValue();
                return kAutoOk;
            case 1:
                *result = Referenced(parent_);
                return kAutoOk;
            case 2:
                *result = AutoVariant::Text(AnsiToBstr(name_));
                return kAutoOk;
            case 3: {
                // The rows of whatever table holds the alias now, as the
                // collection reads it; each row checks again when it reads.
                TableRec* table = FindTableByName(name_);
                *result = Referenced(table ? new (std::nothrow) AutoTableRows(this, table, name_) : nullptr);
                return kAutoOk;
            }
            case 4: {
                // Unlike Rows, this insists on the same record the object was made for. If the
                // table was closed or replaced, the client gets a null object and no error.
                TableRec* table = StillOpen(name_, table_);
                *result = Referenced(table ? new (std::nothrow) AutoFields(this, table) : nullptr);
                return kAutoOk;
            }
        }
        return kAutoMemberNotFound;
    }

  private:
    char name_[32] = {};
    AutoTableRef table_;
};

}  // namespace

// The object comes back with no references, so the caller must add the first one; null when memory
// runs out.
AutoObject* AutoSearchInfoNew(AutoObject* parent, std::vector<AutoSearchHit> hits) {
    return new (std::nothrow) AutoSearchInfo(parent, std::move(hits));
}

// Null for a null name, a table that is not open or a lack of memory. As above, the new object
// starts with no references.
AutoObject* AutoTableNew(AutoObject* parent, const char* name) {
    TableRec* table = name ? FindTableByName(name) : nullptr;
    if (!table) return nullptr;
    return new (std::nothrow) AutoTable(parent, name, table);
}
