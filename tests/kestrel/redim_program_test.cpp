// ReDim in a compiled program, through the built program: an array grows and
// shrinks with the values of the elements it keeps, and its refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kestrel/kwids.h"
#include "kestrel_lib/builtins.h"
#include "tests/support/ksxasm.h"
#include "tests/support/progrun.h"

namespace {

// A ReDim statement of the listing: the array's reference, then its size
// in parentheses (the keywords by their ids).
std::string ReDim(const std::string& array, const std::string& size) {
    return "stmt ReDim {&" + array + "} #" + std::to_string(kKwLParen) + " {" + size + "} #" +
           std::to_string(kKwRParen);
}

std::string UBound() {
    return "fn:" + std::to_string(BuiltinLookup("UBound", 9999)) + "/1";
}

RunResult RunListing(const std::string& listing, const std::string& tag) {
    RunOptions o;
    PrepareRunFolders(&o);
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ksxasm::Assemble(listing, &bytes, &why)) {
        RunResult r;
        r.err = "assembler: " + why;
        r.exitCode = -1;
        return r;
    }
    std::ofstream out(o.workDir + "/" + tag + ".ksx", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return RunProgram({tag + ".ksx"}, o);
}

TEST(ReDimProgram, ArraysGrowAndShrinkKeepingTheirValues) {
    const std::string ub = UBound();
    const std::string listing =
        "version 780\ncharset WindowsLatin1\n"
        "global integer n array 2\nglobal string s array 1\nglobal char c array 1 width 3\n"
        "proc Main\n"
        "  assign g:n[1] {11}\n  assign g:n[2] {22}\n  assign g:s[1] {\"first\"}\n"
        "  " +
        ReDim("g:n", "5") +
        "\n"
        "  assign g:n[5] {55}\n"
        "  stmt Print {\"grown \" &g:n " +
        ub +
        " & \" \" & g:n[1] & \" \" & g:n[2] & \" \" & g:n[4] & \" \" & g:n[5] &}\n"
        "  " +
        ReDim("g:n", "1") +
        "\n"
        "  stmt Print {\"shrunk \" &g:n " +
        ub +
        " & \" \" & g:n[1] &}\n"
        "  " +
        ReDim("g:n", "3") +
        "\n"
        "  stmt Print {\"regrown \" g:n[1] & \" \" & g:n[2] & \" \" & g:n[3] &}\n"
        "  " +
        ReDim("g:s", "3 1 +") +
        "\n"
        "  assign g:s[4] {\"fourth\"}\n"
        "  stmt Print {\"texts \" &g:s " +
        ub +
        " & \" \" & g:s[1] & \" \" & g:s[4] &}\n"
        "  " +
        ReDim("g:c", "2") +
        "\n"
        "  assign g:c[2] {\"abcdef\"}\n"
        "  stmt Print {\"fixed [\" g:c[2] & \"]\" &}\n"
        "  " +
        ReDim("g:n", "0") +
        "\n"
        "  stmt Print {\"empty \" &g:n " +
        ub +
        " &}\n"
        "  end_program\nend\n";
    RunResult r = RunListing(listing, "grow");
    ASSERT_EQ(r.exitCode, 0) << r.Describe();
    EXPECT_NE(r.out.find("grown 5 11 22 0 55\n"), std::string::npos) << r.Describe();
    // Shrinking drops the elements past the new size; growing again gives
    // cleared elements, not the old values.
    EXPECT_NE(r.out.find("shrunk 1 11\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("regrown 11 0 0\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("texts 4 first fourth\n"), std::string::npos) << r.Describe();
    // A fixed-width array's new elements keep its width.
    EXPECT_NE(r.out.find("fixed [abc]\n"), std::string::npos) << r.Describe();
    EXPECT_NE(r.out.find("empty 0\n"), std::string::npos) << r.Describe();
}

TEST(ReDimProgram, RefusesANonArrayAndANegativeSize) {
    const struct {
        const char* what;
        std::string statement;
        const char* message;
    } cases[] = {
        {"a plain variable", ReDim("g:k", "3"), "The variable is not an array."},
        {"a negative size", ReDim("g:n", "0 2 -"), "The array size cannot be negative."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string listing =
            "version 780\ncharset WindowsLatin1\nglobal integer n array 2\nglobal integer k\n"
            "proc Main\n  assign g:n[2] {7}\n  " +
            c.statement + "\n  stmt Print {\"after \" &g:n " + UBound() +
            " & \" \" & g:n[2] &}\n  end_program\nend\n";
        RunResult r = RunListing(listing, "refuse");
        EXPECT_NE(r.exitCode, 0) << r.Describe();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.Describe();
        // The failed statement ends the program; the array is as it was.
        EXPECT_EQ(r.out.find("after"), std::string::npos) << r.Describe();
    }
}

}  // namespace
