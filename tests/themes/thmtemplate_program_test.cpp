// The default theme templates in the built program: the first start makes
// the template folder in the user's settings and writes the templates there,
// each a template file of its kind; a later start keeps what it finds, even
// a file of a template's name that is damaged, and writes only what is
// missing, from the copies that ship beside the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/progrun.h"

namespace {

std::string TplFileBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

TEST(ThemeTemplatesProgram, FirstStartWritesTheDefaultsAndLaterStartsKeepThem) {
    RunOptions options;
    PrepareRunFolders(&options);
    const RunResult first = RunStatements(std::string(kWorkspaceHeader) + "Print \"started\"\n", options);
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    const std::string folder = options.configHome + "/orvane/Templates/";
    // Name, kind and size: the header, the kind's section and the legend settings
    // (and for ranges and values their entry styles).
    const std::map<std::string, std::pair<int, std::size_t>> expected = {
        {"Dot Density", {4, 5 + 24 + 133}},
        {"Region Ranges, Red", {0, 5 + 240 + 558 + 133}},
        {"Line Ranges, Red", {0, 5 + 240 + 558 + 133}},
        {"Point Ranges, Red", {0, 5 + 240 + 558 + 133}},
        {"Graduated Symbols", {3, 5 + 108 + 133}},
        {"Pie Charts", {2, 5 + 32 + 72 + 133}},
        {"Bar Charts", {1, 5 + 46 + 72 + 133}},
        {"Region Values", {5, 5 + 98 + 3 * (8 + 512 * 110) + (8 + 65 * 110) + 133}},
        {"Line Values", {5, 5 + 98 + 3 * (8 + 512 * 110) + (8 + 65 * 110) + 133}},
        {"Point Values", {5, 5 + 98 + 3 * (8 + 512 * 110) + (8 + 65 * 110) + 133}},
        // The grid's settings, its interpolator's two parameters, five inflections.
        {"Grid, Grey", {6, 5 + 212 + (8 + 2 * 172) + (8 + 5 * 12) + 133}},
        {"Grid, Colours", {6, 5 + 212 + (8 + 2 * 172) + (8 + 5 * 12) + 133}},
    };
    for (const auto& [name, kindAndSize] : expected) {
        const std::string bytes = TplFileBytes(folder + name + ".thm");
        ASSERT_EQ(bytes.size(), kindAndSize.second) << name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xD4) << name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD4) << name;
        EXPECT_EQ(static_cast<unsigned char>(bytes[2]), kindAndSize.first) << name;
        EXPECT_TRUE(bytes ==
                    TplFileBytes(std::string(ORV_TEST_DATA_DIR) + "/../../res/themes/" + name + ".thm"))
            << name << " is not the copy that ships with the program";
    }
    // A damaged file of a default's name stays as it is; a removed default comes back.
    ASSERT_TRUE(WriteTextFile(folder + "Pie Charts.thm", "not a template"));
    ASSERT_EQ(std::remove((folder + "Bar Charts.thm").c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat((folder + "Point Ranges, Red.thm").c_str(), &before), 0);
    const RunResult second = RunStatements(std::string(kWorkspaceHeader) + "Print \"again\"\n", options);
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    EXPECT_EQ(second.err, "") << "start-up reports nothing about the templates";
    EXPECT_EQ(TplFileBytes(folder + "Pie Charts.thm"), "not a template");
    EXPECT_EQ(TplFileBytes(folder + "Bar Charts.thm").size(), expected.at("Bar Charts").second);
    struct stat after {};
    ASSERT_EQ(stat((folder + "Point Ranges, Red.thm").c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << "an existing template was written again";
}

}  // namespace
