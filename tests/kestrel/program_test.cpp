// Statement files and a compiled program run by the built program: each case
// is a statement file of tests/data/kestrel/run (tests/support/progcase.h).
#include <fstream>

#include "kestrel_lib/builtins.h"
#include "tests/support/ksxasm.h"
#include "tests/support/progcase.h"

namespace {

// Readies a case folder by making the compiled program `name`.ksx from its listing.
std::function<bool(const std::string&)> Assembled(const std::string& name) {
    return [name](const std::string& work) {
        std::string error;
        bool made = ksxasm::AssembleFile(work + "/" + name + ".kasm", work + "/" + name + ".ksx", &error);
        EXPECT_TRUE(made) << error;
        return made;
    };
}

TEST(StatementsThroughTheProgram, FunctionsTypedByTheirArgumentsCompareInWhere) {
    ExpectProgramCase("kestrel", "where_typed", 0);
}
TEST(StatementsThroughTheProgram, MinAndMaxOfDates) {
    ExpectProgramCase("kestrel", "minmax_date", 0);
}
// Set CoordSys Table takes the system of the table's map objects, also of a
// table without rows yet; a table without a map part has none.
TEST(StatementsThroughTheProgram, SetCoordSysTableTakesTheTablesSystem) {
    ExpectProgramCase("kestrel", "coordsys_table", 1);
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
TEST(StatementsThroughTheProgram, AFileThatIncludesItsIncluderEndsTheRun) {
    ExpectProgramCase("kestrel", "include_cycle", 1);
}
TEST(StatementsThroughTheProgram, IncludesNestedTooDeepEndTheRun) {
    // A chain of forty files, each printing its depth and including the next.
    ExpectProgramCase("kestrel", "include_deep", 1, [](const std::string& work) {
        for (int i = 1; i <= 40; ++i) {
            std::ofstream f(work + "/nest" + std::to_string(i) + ".kst");
            f << "Print " << i << "\nInclude \"nest" << i + 1 << ".kst\"\nPrint \"not reached\"\n";
            if (!f) return false;
        }
        return true;
    });
}
TEST(StatementsThroughTheProgram, AnErrorNamesTheFileAsItIsSpelt) {
    ExpectProgramCase("kestrel", "MixedCase", 1);
}
TEST(StatementsThroughTheProgram, EndlessRecursionOfAProgramEndsWithAnError) {
    ExpectProgramCase("kestrel", "recursion", 1, Assembled("Recurse"));
}

// Lines met again reuse what was lexed and compiled from them; each case
// repeats its lines so that they are kept, then changes what they bind to.
TEST(StatementsThroughTheProgram, KeptExpressionsFollowAColumnDroppedUnderThem) {
    ExpectProgramCase("kestrel", "kept_column_dropped", 1);
}
TEST(StatementsThroughTheProgram, KeptExpressionsReadATableReopenedUnderTheirName) {
    ExpectProgramCase("kestrel", "kept_table_reopened", 1);
}
TEST(StatementsThroughTheProgram, KeptExpressionsFollowVariablesAliasesAndDefines) {
    ExpectProgramCase("kestrel", "kept_variable_redefined", 0);
}

// VTK and GEOS are not linked into the program: its libraries over them are
// opened on the first diagram and the first topology operation.
TEST(StatementsThroughTheProgram, AVoronoiDiagramAndAUnionOpenTheProgramsLibraries) {
    ExpectProgramCase("kestrel", "voronoi_library", 0);
}

TEST(StatementsThroughTheProgram, AProgramWhoseStructureHoldsItselfIsRefused) {
    ExpectProgramCase("kestrel", "struct_self", 1, Assembled("SelfType"));
}

TEST(StatementsThroughTheProgram, CombineIntoTargetTakesTheTargetsOwnObject) {
    ExpectProgramCase("kestrel", "combine_target", 0);
}

TEST(StatementsThroughTheProgram, UBoundGivesTheElementCount) {
    ExpectProgramCase("kestrel", "ubound", 0, [](const std::string& work) {
        const std::string ubound = "fn:" + std::to_string(BuiltinLookup("UBound", 9999)) + "/1";
        std::ofstream f(work + "/UBound.kasm");
        f << "version 780\ncharset WindowsLatin1\nsources \"UBound.kb\"\n"
             "global integer a array 5\nproc Main\n  local string b array 12\n"
             "  stmt Print {\"size \" &g:a "
          << ubound << " &}\n  stmt Print {\"size \" &l:b " << ubound << " &}\n  end_program\nend\n";
        f.close();
        return f && Assembled("UBound")(work);
    });
}

}  // namespace
