// Menu statements and the application command ids: the definition texts the
// statements build (kept by the frame's statements when no menus are shown)
// and the command numbers behind items that call program procedures.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/errors.h"
#include "frame/menustmts.h"
#include "kestrel/filerun.h"
#include "kestrel/menustmt.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/runtext.h"
#include "kestrel/statements.h"
#include "tests/support/ksxasm.h"
#include "tests/support/testsupport.h"

namespace {

// Gathers the lines a test's Print statements write. It is a global because the print hook takes a
// plain function, which has no access to the fixture.
std::string gOut;
void Capture(const char* text) {
    gOut += text;
    gOut += "\n";
}

// The menu model, the print hook and the loaded applications outlive a single test, so the fixture
// resets them on both sides of each one.
class Menus : public ::testing::Test {
  protected:
    void SetUp() override {
        MenuModelReset();
        gOut.clear();
        SetPrintOutput(Capture);
    }
    void TearDown() override {
        // Ending an application also takes its items out of the menus, so this comes before the
        // model is emptied.
        EndAllApplications();
        MenuModelReset();
        SetPrintOutput(nullptr);
        ErrClear();
    }
    // Returns the ids of the errors the statement queued, as text: "" for none, "922" for that
    // one. They are read while `queued` is still in scope.
    static std::string Run(const char* text) {
        QueuedErrors queued;
        RunStatementText(text, 0);
        return OrvTestQueuedIds();
    }
};

TEST_F(Menus, CommandIdsGrowByTenAndReuseFreedEntries) {
    AppRec a{}, b{};
    std::vector<int> ids;
    // Eleven entries are one more than ten, so the table has to grow. Targets 100 to 104 belong to
    // a, 105 to 110 to b.
    for (int i = 0; i < 11; ++i) {
        int id = 0;
        ASSERT_EQ(RegisterAppCommandId(i < 5 ? &a : &b, 100 + i, &id), 1);
        ids.push_back(id);
    }
    EXPECT_EQ(ids.front(), 32000);
    EXPECT_EQ(ids[10], 32010);
    EXPECT_GE(AppCommandTableSize(), 20);
    AppRec* owner = nullptr;
    std::intptr_t target = 0;
    ASSERT_EQ(AppCommandLookup(32003, &owner, &target), 1);
    EXPECT_EQ(owner, &a);
    EXPECT_EQ(target, 103);
    int found = 0;
    EXPECT_EQ(AppCommandFind(&b, 107, &found), 1);
    EXPECT_EQ(found, 32007);
    // Freeing one target of a leaves its other entries; the freed id comes back first.
    AppCommandsFree(&a, 102);
    EXPECT_EQ(AppCommandLookup(32002, &owner, &target), 0);
    int again = 0;
    ASSERT_EQ(RegisterAppCommandId(&b, 999, &again), 1);
    EXPECT_EQ(again, 32002);
    // A target of -1 frees every entry of the owner. The entries of b stay, including 32002, which
    // it took over from a.
    AppCommandsFree(&a, -1);
    EXPECT_FALSE(AppHasCommands(&a));
    EXPECT_TRUE(AppHasCommands(&b));
    // The table hands back pointers to a and b, which are locals, so no entry may outlive this
    // test.
    AppCommandsFree(&b, -1);
    EXPECT_FALSE(AppHasCommands(&b));
}

TEST_F(Menus, CreateMenuBuildsEscapedItemTexts) {
    EXPECT_EQ(Run("Create Menu \"Other\" As \"Plain\" Calling 101"), "");
    EXPECT_EQ(
        Run("Create Menu \"Tools\" As \"Run;It\" ID 5 HelpMsg \"a/b\" Calling 301, \"Sub\" As \"Other\""),
        "");
    EXPECT_EQ(MenuModelText("Tools"), "Run\\;It~5?a\\/b)301;Sub)Other");
    EXPECT_EQ(MenuModelText("Other"), "Plain)101");
    // An unknown submenu stops the statement.
    EXPECT_EQ(Run("Create Menu \"Bad\" As \"x\" As \"Nowhere\""), "922");
    // So does an unknown menu of Alter Menu.
    EXPECT_EQ(Run("Alter Menu \"x\" Add \"y\""), "922");

    EXPECT_EQ(Run("Alter Menu Item ID 5 Text \"Go\""), "");
    EXPECT_EQ(MenuModelText("Tools"), "Go~5?a\\/b)301;Sub)Other");
    EXPECT_EQ(Run("Alter Menu \"Tools\" Add \"More\" Calling 302"), "");
    EXPECT_EQ(MenuModelText("Tools"), "Go~5?a\\/b)301;Sub)Other;More)302");
    // Remove ID 5 is the item with ID 5, not command 5; Remove 302 is command 302.
    EXPECT_EQ(Run("Alter Menu \"Tools\" Remove ID 5, 302"), "");
    EXPECT_EQ(MenuModelText("Tools"), "Sub)Other");
    EXPECT_EQ(Run("Alter Menu \"Tools\" Remove \"Sub\""), "");
    EXPECT_EQ(MenuModelText("Tools"), "");
    // Alter Menu Item As makes an item open a submenu; an unknown submenu stops it.
    EXPECT_EQ(Run("Create Menu \"Third\" As \"Go\" Calling 303"), "");
    EXPECT_EQ(Run("Alter Menu Item 303 As \"Other\""), "");
    EXPECT_EQ(MenuModelText("Third"), "Go)Other");
    EXPECT_EQ(Run("Alter Menu Item 303 As \"Nowhere\""), "922");
    EXPECT_EQ(MenuModelText("Third"), "Go)Other");
    EXPECT_EQ(Run("Create Menu Bar As \"Tools\", \"Other\""), "");
    EXPECT_EQ(MenuModelBar(), "BAR;)Tools;)Other");
    EXPECT_EQ(Run("Create Menu Bar As Default"), "");
    EXPECT_EQ(MenuModelBar(), "");
    EXPECT_EQ(Run("Alter Menu Item"), "1701");
}

TEST_F(Menus, ItemsCallingProceduresShareIdsAndGoWithTheirProgram) {
    const char* listing = R"(version 780
proc Main
  stmt Create Menu {"Program"} As {"One"} Calling Picked #1027 {"Two"} Calling Picked
end
proc Picked
  stmt Print {"picked"}
end
)";
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(ksxasm::Assemble(listing, &bytes, &error)) << error;
    std::string path = OrvTestFolder("menus") + "/menu.ksx";
    {
        // The inner block closes the stream, so the bytes are on disk before the program is run
        // from that path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_EQ(RunFileByHeader(path.c_str(), 0, nullptr, 0), 1);
    // Both items call the same procedure of the same program, so they share one id.
    EXPECT_EQ(MenuModelText("Program"), "One)32000;Two)32000");
    KsxApp* app = FirstLoadedApp();
    ASSERT_NE(app, nullptr);  // its menu commands keep it loaded
    EXPECT_TRUE(AppHasCommands(app));
    // Main has already returned here; the command id alone leads back to Picked.
    EXPECT_EQ(RunAppCommand(32000), 1);
    EXPECT_EQ(gOut, "picked\n");
    EndApplication(app, 0);
    EXPECT_EQ(FirstLoadedApp(), nullptr);
    AppRec* owner = nullptr;
    std::intptr_t target = 0;
    EXPECT_EQ(AppCommandLookup(32000, &owner, &target), 0);
    // Its items left the menus with it.
    EXPECT_EQ(MenuModelText("Program"), "");
}

}  // namespace
