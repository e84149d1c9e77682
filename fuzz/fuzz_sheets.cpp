// Fuzzes the worksheet readers: the input is read as a Lotus worksheet and as
// an Excel workbook, its columns built from its cells, once as a whole sheet
// and once through a range, every row read.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/file.h"
#include "fuzz/fuzzsupport.h"
#include "tables/tabledriver.h"
#include "tables/wks.h"
#include "tables/xls.h"

namespace {

std::string Rec(int type, const std::string& body) {
    std::string out;
    out += static_cast<char>(type & 0xFF);
    out += static_cast<char>(type >> 8);
    out += static_cast<char>(body.size() & 0xFF);
    out += static_cast<char>(body.size() >> 8);
    return out + body;
}

// A sheet of two columns and two rows: a label and a number under a fixed format.
std::string SeedSheet() {
    std::string cell(1, '\x02');
    cell += std::string("\x01\x00\x01\x00", 4);
    double v = 12.5;
    cell.append(reinterpret_cast<const char*>(&v), 8);
    return Rec(0, std::string("\x06\x04", 2)) + Rec(6, std::string("\0\0\0\0\x01\0\x01\0", 8)) +
           Rec(15, std::string("\x7F\0\0\0\0'name\0", 11)) + Rec(14, cell) + Rec(1, "");
}

struct Reader {
    int type;
    Flag16 (*structure)(BaseFileRec*, ColumnDesc**);
    Flag16 (*open)(BaseFileRec*, int);
    Flag16 (*row)(BaseFileRec*, std::int32_t, ColumnDesc*);
    Flag16 (*close)(BaseFileRec*);
    Flag16 (*free)(BaseFileRec*);
};

const Reader kReaders[] = {
    {kDriverLotus, WksOpenStructure, WksDriverOpen, WksReadRow, WksDriverClose, WksDriverFree},
    {kDriverExcel, XlsOpenStructure, XlsDriverOpen, XlsReadRow, XlsDriverClose, XlsDriverFree},
};

void ReadAll(const Reader& r, const std::string& path, const char* range) {
    BaseFileRec f{};
    f.driverType = static_cast<std::uint8_t>(r.type);
    DriverBlockInit(r.type, &f.block);
    std::strncpy(f.block.sheet.range, range, sizeof f.block.sheet.range - 1);
    f.block.sheet.titles = 1;
    f.data = FileNewHandleChecked(path.c_str(), kFileKindAnyName);
    if (f.data <= 0) return;
    ColumnDesc* columns = nullptr;
    if (r.structure(&f, &columns)) {
        if (r.open(&f, kFileAccessRead)) {
            for (int row = 1; row <= f.rowCount && row <= 2000; ++row) r.row(&f, row, columns);
            r.close(&f);
        }
        ColumnDescsFree(columns, f.columnCount);
    }
    r.free(&f);
    FileRelease(f.data);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        FuzzWriteSeed("x.wk1", SeedSheet());
        FuzzWriteSeed("towns.xls",
                      FuzzReadFile(std::string(ORV_SOURCE_DIR) + "/tests/data/tables_stmt/towns.xls"));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    std::string path = FuzzFreshFolder("run") + "/x.wk1";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
    for (const Reader& r : kReaders) {
        ReadAll(r, path, "");
        ReadAll(r, path, "A1..C20");
    }
    return 0;
}
