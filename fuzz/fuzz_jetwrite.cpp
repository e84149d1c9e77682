// Fuzzes the Access writer's reading of an existing database: the input is
// opened for changes, read whole (catalog, definitions, usage maps, records,
// long values), and each table takes an insert, a rewrite and a delete in a
// transaction that is rolled back, or for a small file committed.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzzsupport.h"
#include "platform/mdb/jetwrite.h"
#include "tests/support/jetwriter.h"

namespace {

// Builds one seed database and returns its bytes, or an empty string if the file can't be created
// or written. With ownWriter the file comes from the same Jet calls that Exercise drives, under
// the password it opens with; otherwise the test support writer lays it out.
std::string Seed(int version, bool ownWriter) {
    std::string path = FuzzFreshFolder("seed") + "/seed.mdb";
    if (ownWriter) {
        JetDatabase* db = nullptr;
        if (JetCreateDatabase(path.c_str(), version, "pw", &db) != kMdbOk) return "";
        JetCreateTable(
            db, "T",
            {{"ID", kMdbLong, 0, true}, {"Name", kMdbText, 20}, {"Note", kMdbMemo}, {"On", kMdbBoolean}},
            {{"PrimaryKey", {0}, true, true, true}});
        // Note grows by 60 characters a row, from empty at row 0 to 2340 at row 39, so one table
        // holds memos of many lengths. Each row gives three values for four columns; On gets none.
        for (int i = 0; i < 40; ++i) {
            MdbValue name, note;
            name.kind = note.kind = MdbValue::kText;
            name.text = "row " + std::to_string(i);
            note.text = std::string(static_cast<std::size_t>(i * 60), 'm');
            JetInsert(db, "T", {MdbValue{}, name, note}, nullptr, nullptr);
        }
        JetCloseDatabase(db);
        return FuzzReadFile(path);
    }
    JetTable t;
    t.name = "T";
    t.columns = {{"ID", kJetLong, 0, true}, {"Name", kJetText, 12}, {"When", kJetDate},
                 {"On", kJetBool},          {"Cost", kJetCurrency}, {"Note", kJetMemo}};
    t.indexes.push_back({"PrimaryKey", {0}, true, true});
    // The two rows differ on purpose: a 1200-character memo against a single character, and filled
    // columns against nulls.
    t.rows = {{JetNumber(1), JetText("one"), JetNumber(2), JetNumber(1), JetNumber(1.5),
               JetText(std::string(1200, 'x'))},
              {JetNumber(3), JetNull(), JetNull(), JetNumber(0), JetNull(), JetText("m")}};
    JetTable plain;
    plain.name = "P";
    plain.columns = {{"A", kJetText, 5}, {"B", kJetInteger}};
    plain.rows = {{JetText("a"), JetNumber(1)}};
    if (!JetWriteDatabase(path, version, {t, plain})) return "";
    return FuzzReadFile(path);
}

// What a scan gathers: at[i] and keys[i] belong to the same record, so both must grow together.
struct Places {
    std::vector<std::uint32_t> at;
    std::vector<std::int32_t> keys;
};

// Takes the first column's integer as the key, cut to 32 bits, or 0 for a record without values.
// It returns false once 5000 records are held, which bounds the two lists.
bool Visit(void* context, std::uint32_t at, const std::vector<MdbValue>& values) {
    auto* p = static_cast<Places*>(context);
    p->at.push_back(at);
    p->keys.push_back(values.empty() ? 0 : static_cast<std::int32_t>(values[0].integer));
    return p->at.size() < 5000;
}

// Results of the changes are ignored, since a mutated file may refuse any of them; only opening,
// beginning the transaction and reading a design decide what runs next.
void Exercise(const std::string& path, bool commit) {
    JetDatabase* db = nullptr;
    if (JetOpenDatabase(path.c_str(), "pw", &db) != kMdbOk) return;
    JetCheckDatabase(db);
    std::vector<std::string> names;
    JetTableNames(db, &names);
    if (JetBeginTrans(db) == kMdbOk) {
        for (std::size_t n = 0; n < names.size() && n < 8; ++n) {
            const char* table = names[n].c_str();
            std::vector<JetField> fields;
            std::vector<JetIndex> indexes;
            if (JetTableDesign(db, table, &fields, &indexes) != kMdbOk) continue;
            const std::vector<MdbValue> values = JetSampleRow(fields);
            JetInsert(db, table, values, nullptr, nullptr);
            Places places;
            // The scan follows the insert, so the places it gathers reflect the table after that
            // change. With a single record, at[0] and at.back() are the same place, and the delete
            // aims at the record just updated.
            JetScan(db, table, Visit, &places);
            if (!places.at.empty()) {
                std::vector<int> all;
                for (std::size_t i = 0; i < fields.size(); ++i) all.push_back(static_cast<int>(i));
                JetUpdate(db, table, places.at[0], 0, places.keys[0], all, values, nullptr);
                JetDelete(db, table, places.at.back(), -1, 0);
            }
        }
        if (commit)
            JetCommitTrans(db);
        else
            JetRollback(db);
    }
    JetCloseDatabase(db);
    MdbClearErrors();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("jet3.mdb", Seed(3, false));
        FuzzWriteSeed("jet4.mdb", Seed(4, false));
        FuzzWriteSeed("jet3own.mdb", Seed(3, true));
        FuzzWriteSeed("jet4own.mdb", Seed(4, true));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string dir = FuzzFreshFolder("run");
    std::string path = dir + "/x.mdb";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Exercise opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    // An input of exactly 65536 bytes is still committed; one byte more is rolled back.
    Exercise(path, size <= 64 * 1024);
    return 0;
}
