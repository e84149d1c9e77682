// Damaged and unusual files of the drivers, and tables whose definition
// names files in another folder, read through the built program: each case
// is a statement file of tests/data/tables_stmt/run (tests/support/progcase.h).
#include <chrono>

#include "tests/support/progcase.h"

namespace {

TEST(DriversThroughTheProgram, ExcelFormulaTextAfterASharedFormula) {
    ExpectProgramCase("tables_stmt", "excel_shared", 0);
}
TEST(DriversThroughTheProgram, FetchPastAGroupedResultEnds) {
    ExpectProgramCase("tables_stmt", "fetch_grouped", 0);
}
TEST(DriversThroughTheProgram, CharValuesKeepTheirColumnWidth) {
    // The sheets are older than their definitions, as when they were
    // registered: a newer sheet would be registered again under other names.
    ExpectProgramCase("tables_stmt", "char_width", 0, [](const std::string& work) {
        std::error_code ec;
        for (const char* stem : {"wk1", "xls", "txt"}) {
            const std::string data = work + "/wide." + stem;
            auto defined = std::filesystem::last_write_time(work + "/wide_" + stem + ".tab", ec);
            if (!ec) std::filesystem::last_write_time(data, defined - std::chrono::minutes(1), ec);
            if (ec) return false;
        }
        return true;
    });
}
TEST(DriversThroughTheProgram, DelimitedLinesOfAnyLengthAreReadWhole) {
    ExpectProgramCase("tables_stmt", "long_line", 0);
}
TEST(DriversThroughTheProgram, UntitledDelimitedColumnsAreNotReservedNames) {
    ExpectProgramCase("tables_stmt", "register_untitled", 0);
}
TEST(DriversThroughTheProgram, LotusNegativeRowCountIsRefused) {
    ExpectProgramCase("tables_stmt", "lotus_negrows", 1);
}
TEST(DriversThroughTheProgram, ExcelUsedRangePastTheSheetIsRefused) {
    ExpectProgramCase("tables_stmt", "excel_hugerows", 1);
}
TEST(DriversThroughTheProgram, ExcelNegativeUsedRangeIsRefused) {
    ExpectProgramCase("tables_stmt", "excel_negrows", 1);
}

// Inputs the sheet fuzz target found (tests/data/tables_stmt/fuzz/).
bool WithFinding(const std::string& work, const char* name) {
    std::error_code ec;
    std::filesystem::copy_file(OrvTestData(std::string("tables_stmt/fuzz/") + name), work + "/" + name, ec);
    return !ec;
}
TEST(DriversThroughTheProgram, ExcelSheetPastTheWorkbookIsRefused) {
    ExpectProgramCase("tables_stmt", "excel_far_sheet", 1,
                      [](const std::string& work) { return WithFinding(work, "sheet_offset_far.xls"); });
}
TEST(DriversThroughTheProgram, ExcelRecordPastTheWorkbookEndsItsReads) {
    ExpectProgramCase("tables_stmt", "excel_long_record", 0,
                      [](const std::string& work) { return WithFinding(work, "record_too_long.xls"); });
}

TEST(FolderOfADefinition, DropLeavesADataFileInAnotherFolder) {
    ExpectProgramCase("tables_stmt", "drop_outside", 0);
}
TEST(FolderOfADefinition, ADataFileInAnotherFolderIsNotWritten) {
    std::string work;
    ExpectProgramCase("tables_stmt", "commit_outside", 1, {}, &work);
    EXPECT_EQ(ReadTextFile(work + "/other.dbf"), ReadTextFile(OrvTestData("tables_stmt/run/other.dbf")));
}
TEST(FolderOfADefinition, ACommitCutShortIsPutBackInAMovedFolder) {
    ExpectProgramCase("tables_stmt", "commit_recover", 0);
}

TEST(NativeTableObjects, SectionsKeepTheirOrderThroughStoreAndRead) {
    ExpectProgramCase("tables_stmt", "section_order", 0);
}

}  // namespace
