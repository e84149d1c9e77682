// Statement files and a compiled program run by the built program: each case
// is a statement file of tests/data/kestrel/run (tests/support/progcase.h).
#include "tests/support/ksxasm.h"
#include "tests/support/progcase.h"

namespace {

TEST(StatementsThroughTheProgram, FunctionsTypedByTheirArgumentsCompareInWhere) {
    ExpectProgramCase("kestrel", "where_typed", 0);
}
TEST(StatementsThroughTheProgram, MinAndMaxOfDates) {
    ExpectProgramCase("kestrel", "minmax_date", 0);
}
TEST(StatementsThroughTheProgram, DoublingDefinesStopWithAnError) {
    ExpectProgramCase("kestrel", "define_doubling", 1);
}
TEST(StatementsThroughTheProgram, AMissingIncludeEndsTheRun) {
    ExpectProgramCase("kestrel", "include_missing", 1);
}
TEST(StatementsThroughTheProgram, AFileThatIncludesItselfEndsTheRun) {
    ExpectProgramCase("kestrel", "include_self", 1);
}
TEST(StatementsThroughTheProgram, AnErrorNamesTheFileAsItIsSpelt) {
    ExpectProgramCase("kestrel", "MixedCase", 1);
}
TEST(StatementsThroughTheProgram, EndlessRecursionOfAProgramEndsWithAnError) {
    ExpectProgramCase("kestrel", "recursion", 1, [](const std::string& work) {
        std::string error;
        bool made = ksxasm::AssembleFile(work + "/Recurse.kasm", work + "/Recurse.ksx", &error);
        EXPECT_TRUE(made) << error;
        return made;
    });
}

}  // namespace
