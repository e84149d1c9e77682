// Fuzzes the Access table driver over the database reader: the input is
// read as a database, the table "T" registered from it (columns and row
// keys), opened against those columns and every row read.
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/charset.h"
#include "core/file.h"
#include "fuzz/fuzzsupport.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"
#include "tables/tabledriver.h"
#include "tables/tablerec.h"
#include "tests/support/jetwriter.h"

namespace {

// Runs arbitrary bytes through the Access driver as a table is registered, opened and read.
// LLVMFuzzerTestOneInput saves the input as x.mdb in a fresh folder, and ReadAll takes it through
// those stages, releasing what it made on the way out. Seed makes the starting inputs, small valid
// databases with a table of the same name, "T", that ReadAll asks for. It returns an empty string
// when the database cannot be written.
std::string Seed(int version) {
    JetTable t;
    t.name = "T";
    t.columns = {{"ID", kJetLong, 0, true}, {"Name", kJetText, 12}, {"When", kJetDate},
                 {"On", kJetBool},          {"Cost", kJetCurrency}, {"Note", kJetMemo}};
    t.indexes.push_back({"PrimaryKey", {0}, true, true});
    // The second row leaves the text, date, currency and memo columns null, so the seeds cover
    // both filled and null values.
    t.rows = {{JetNumber(1), JetText("one"), JetNumber(2), JetNumber(1), JetNumber(1.5), JetText("m")},
              {JetNumber(3), JetNull(), JetNull(), JetNumber(0), JetNull(), JetNull()}};
    std::string path = FuzzFreshFolder("seed") + "/seed.mdb";
    if (!JetWriteDatabase(path, version, {t})) return "";
    return FuzzReadFile(path);
}

// The table record is put together by hand in the order the driver needs: type, driver block,
// options, then the structure. Failures after the record is made fall through to the shared
// release code at the end.
void ReadAll(const std::string& dir) {
    BaseTableRec* b = BaseTableNew("T");
    if (!b) return;
    b->file.driverType = kDriverAccess;
    DriverBlockInit(kDriverAccess, &b->file.block);
    DriverTypeOptions options{SysCharset(), 0, 0, nullptr, "T", 0};
    DriverApplyTypeOptions(b, kDriverAccess, options);
    std::string db = dir + "/x.mdb";
    b->definition = FileNewHandleAny((dir + "/x.TAB").c_str(), 1);
    if (b->definition > 0 && BaseFileReadStructure(db.c_str(), b)) {
        // Drops what the first reading left in the file part. Null stands in for the columns,
        // since the open below still needs them.
        BaseFileFreeStructure(&b->file, nullptr);
        // Local copies go to the open, so that the record's own count and pointer stay as they are
        // for the final free.
        int count = b->columnCount;
        ColumnDesc* columns = b->columns;
        if (TableDriverOpen(db.c_str(), kFileKindAnyName, &b->file, kDriverAccess, &count, &columns)) {
            if (BaseFileOpen(nullptr, &b->file, kFileAccessRead)) {
                // The row count comes from the input, so the cap of 2000 bounds the time spent on
                // one input.
                for (int row = 1; row <= b->file.rowCount && row <= 2000; ++row)
                    BaseFileLoadRow(&b->file, b->columns, row);
                BaseFileClose(&b->file);
            }
            BaseFileFreeStructure(&b->file, b->columns);
            if (b->file.data > 0) FileRelease(b->file.data);
            b->file.data = 0;
        }
    }
    // The columns, the definition handle and the extras hang on the record, so the record itself
    // is freed last.
    ColumnDescsFree(b->columns, b->columnCount);
    b->columns = nullptr;
    b->columnCount = 0;
    if (b->definition > 0) FileRelease(b->definition);
    b->definition = 0;
    TableDefinitionExtrasDrop(b);
    BaseTableFree(b);
}

}  // namespace

// When seeds are asked for, the process writes one for each format version, 3 and 4, and exits
// before any fuzzing starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("jet3.mdb", Seed(3));
        FuzzWriteSeed("jet4.mdb", Seed(4));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string dir = FuzzFreshFolder("run");
    std::ofstream(dir + "/x.mdb", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    ReadAll(dir);
    return 0;
}
