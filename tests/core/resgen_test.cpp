// The resource generator: names of the text numbers and the checks that keep
// one name per number. Runs the built generator on small inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/messages.h"
#include "res/msgids.h"

namespace {

namespace fs = std::filesystem;

std::string Generator() {
    return ORV_RESGEN_PATH;
}

// Gives an empty string when the file cannot be opened, so a missing output shows up as a failed
// search in the caller.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Input {
    std::string path;  // relative: messages/x.txt or strings/x.txt
    std::string text;
};

// Runs the generator; 0 when it succeeded.
int RunResgen(const std::vector<Input>& inputs, std::string* header = nullptr, std::string* table = nullptr) {
    // Every run uses the same directory and empties it first, so output left by an earlier run
    // cannot satisfy a later check. Two runs must not overlap in one working directory.
    fs::path dir = fs::current_path() / "resgen";
    fs::remove_all(dir);
    // Argument order matters: the table file, then the header, then the inputs in the order given.
    std::string cmd = Generator() + " " + (dir / "out.cpp").string() + " " + (dir / "names.h").string();
    for (const Input& in : inputs) {
        fs::path p = dir / in.path;
        // This also creates dir itself, which the error redirection below needs, so a run takes at
        // least one input.
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the generator starts.
        std::ofstream(p, std::ios::binary) << in.text;
        cmd += " " + p.string();
    }
    cmd += " 2>" + (dir / "errors.txt").string();
    // This is the raw status from system(), not the exit code: on Linux an exit code of 1 arrives
    // as 256. Callers should compare it with 0 and nothing else.
    int rc = std::system(cmd.c_str());
    if (header) *header = ReadAll(dir / "names.h");
    if (table) *table = ReadAll(dir / "out.cpp");
    return rc;
}

TEST(Resgen, WritesNamesAndTexts) {
    ASSERT_TRUE(fs::exists(Generator()));
    std::string header, table;
    ASSERT_EQ(
        RunResgen({{"messages/a.txt", "# comment\n632 kMsgOutOfMemory Out of memory.\n1993 kMsgNoText\n"},
                   {"strings/b.txt", "3045 kStrSave Save\n6180 kStrTitles  Titles\n"}},
                  &header, &table),
        0);
    EXPECT_NE(header.find("inline constexpr MessageId kMsgOutOfMemory = 632;"), std::string::npos);
    // A number without a text still gets its constant; the table check at the end shows the other
    // half of that rule.
    EXPECT_NE(header.find("inline constexpr MessageId kMsgNoText = 1993;"), std::string::npos);
    EXPECT_NE(header.find("inline constexpr MessageId kStrSave = 3045;"), std::string::npos);
    // The third field is the length of the text in bytes: "Out of memory." has 14, and " Titles"
    // has 7 with its leading blank.
    EXPECT_NE(table.find("{632, \"Out of memory.\", 14}"), std::string::npos);
    // The text starts after one blank: a leading blank of the text stays.
    EXPECT_NE(table.find("{6180, \" Titles\", 7}"), std::string::npos);
    // A name without a text gives no library entry.
    EXPECT_EQ(table.find("{1993,"), std::string::npos);
}

TEST(Resgen, RefusesNameClashes) {
    struct Case {
        const char* what;
        std::vector<Input> inputs;
    };
    // Clashes are tried within one file and across two, since the rules hold over all inputs of a
    // run. Each case strays from an acceptable line such as "311 kMsgTableNotOpen A." in one
    // respect.
    const Case cases[] = {
        {"one name, two numbers", {{"messages/a.txt", "304 kMsgNoMemory A.\n434 kMsgNoMemory B.\n"}}},
        {"one number, two names",
         {{"messages/a.txt", "311 kMsgTableNotOpen A.\n"}, {"messages/b.txt", "311 kMsgNotOpen A.\n"}}},
        {"one number, two texts", {{"messages/a.txt", "311 kMsgTableNotOpen A.\n311 kMsgTableNotOpen B.\n"}}},
        {"no name", {{"messages/a.txt", "311 Table ^0 is not open.\n"}}},
        {"string name in messages", {{"messages/a.txt", "311 kStrTableNotOpen A.\n"}}},
        {"message name in strings", {{"strings/a.txt", "3045 kMsgSave Save\n"}}},
        {"name not an identifier", {{"messages/a.txt", "311 kMsgTable-Not A.\n"}}},
        {"name only beside a text",
         {{"messages/a.txt", "311 kMsgTableNotOpen\n"}, {"messages/b.txt", "311 kMsgTableNotOpen A.\n"}}},
        {"outside messages and strings", {{"other/a.txt", "311 kMsgTableNotOpen A.\n"}}},
    };
    // A generator that could not start would give a nonzero status too; the accepted pair below
    // rules that out.
    for (const Case& c : cases) EXPECT_NE(RunResgen(c.inputs), 0) << c.what;
    // The same line twice is no clash.
    EXPECT_EQ(RunResgen({{"messages/a.txt", "311 kMsgTableNotOpen A.\n"},
                         {"messages/b.txt", "311 kMsgTableNotOpen A.\n"}}),
              0);
}

// Unlike the tests above, this one does not run the generator: it compares the constants compiled
// in from msgids.h with the texts of the loaded library.
TEST(Resgen, GeneratedNamesMatchTheLibrary) {
    // Names that once meant different numbers in different files.
    EXPECT_STREQ(LoadResString(kMsgNoMemoryForOperation), "Not enough memory to complete the operation.");
    // LoadResString returns the text with its place ^0 unfilled.
    EXPECT_STREQ(LoadResString(kMsgNoMemoryForEdit), "Not enough memory to begin editing table ^0.");
    EXPECT_STREQ(LoadResString(kMsgOutOfMemory), "Out of memory.");
    EXPECT_EQ(kMsgTableNotOpen, 311);
    EXPECT_EQ(kMsgEngineTableNotOpen, 405);
    EXPECT_STREQ(LoadResString(kMsgUnitNotDistance), "The unit is not a distance unit.");
    EXPECT_STREQ(LoadResString(kMsgUnitNotArea), "The unit is not an area unit.");
}

}  // namespace
