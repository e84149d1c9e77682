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

// A newer-format sheet (.WK3): two columns and three rows, a default format
// and one row's formats, a label, an extended number, a compact number and a
// formula with its string.
std::string SeedSheet3() {
    auto pos = [](int row, int col) {
        return std::string{static_cast<char>(row), '\0', '\0', static_cast<char>(col)};
    };
    std::string bof("\x00\x10\x00\x00\x00\x00\x00\x00\x02\x00\x00\x01", 12);
    bof += std::string(14, '\0');
    bof[16] = 1;
    std::string ext("\x00\x00\x00\x00\x00\x00\x00\xC8\x05\x40", 10);  // 25
    std::string formula = pos(2, 1) + ext + std::string(2, '\0');
    return Rec(0, bof) + Rec(19, std::string("\0\x01\0\0\x71", 5)) +
           Rec(19, std::string("\0\0\x01\0\x00\x00\x00\x02", 8)) + Rec(22, pos(0, 0) + "'name" + '\0') +
           Rec(22, pos(0, 1) + "'size" + '\0') + Rec(23, pos(1, 1) + ext) +
           Rec(24, pos(2, 0) + std::string("\x14\x00", 2)) + Rec(25, formula) +
           Rec(26, pos(2, 1) + "text" + '\0') + Rec(1, "");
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
        FuzzWriteSeed("x.wk3", SeedSheet3());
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
