// Find Using, Find Options and Find of an address that is not in the table.
#include "kestrel/findstmt.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/sessioncs.h"
#include "core/errors.h"
#include "kestrel/cmdinfo.h"
#include "kestrel/runstate.h"
#include "tables/tablerec.h"
#include "tests/kestrel/kestrel_test_util.h"
#include "tests/support/runtext.h"

namespace {

// Gives each test a fresh pair of tables. Places has a map, a row and an index on Name only; Plain
// has none of these, and the error cases depend on those differences.
class FindTest : public ::testing::Test {
  protected:
    QueuedErrors errors;
    // Captured when the fixture is constructed, before SetUp runs a Set CoordSys, so TearDown can
    // put the session's system back.
    std::uint8_t savedSystem = CurrentCoordSysIndex();
    void SetUp() override {
        FindSettingsReset();
        std::string dir = OrvTestFolder("find");
        // Table files left by an earlier run are deleted first, so the Create Table statements
        // start from an empty place.
        for (const char* name : {"places", "plain"})
            for (const char* ext : {".tab", ".dat", ".map", ".id", ".ind"})
                std::remove((dir + "/" + name + ext).c_str());
        const std::string program =
            "Set CoordSys Earth Projection 1, 104\n"
            "Create Table Places (Name Char(20), Kind Char(10)) File \"" +
            dir +
            "/places\"\n"
            "Create Map For Places CoordSys Earth Projection 1, 104\n"
            "Insert Into Places Values (\"High Street\", \"street\")\n"
            "Commit Table Places\n"
            "Create Index On Places (Name)\n"
            "Create Table Plain (Name Char(20)) File \"" +
            dir + "/plain\"\n";
        ASSERT_EQ(RunText(program), 1) << OrvTestQueuedIds();
    }
    void TearDown() override {
        for (TableRec* t = TableUserListFirst(); t;) {
            // The link is read before the close, because the record must not be used afterwards.
            TableRec* next = t->next;
            CloseTableRec(t, 1);
            t = next;
        }
        FindSettingsReset();
        SetCurrentCoordSysIndex(savedSystem);
        OrvTestQueuedIds();
    }
};

TEST_F(FindTest, SettingsAndErrors) {
    struct Case {
        const char* text;
        const char* ids;  // null: succeeds
    };
    // The cases share one session and their order matters. The plain Find must come first, while
    // no table is set, to give 874. Places (Kind) is refused with 873 as the main column, having
    // no index, yet is accepted as the refine column.
    const Case cases[] = {
        {"Find \"1 High Street\"", "874"},
        {"Find Using Nowhere (Name)", "311"},
        {"Find Using Plain (Name)", "318"},
        {"Find Using Places (Zip)", "319"},
        {"Find Using Places (Kind)", "873"},
        {"Find Using Places (Name) Refine Using Places (Kind)", nullptr},
        {"Find Options Inset 51 Percent", "731"},
        {"Find Options Inset 50 Percent Abbrs Off ClosestAddr", nullptr},
        {"Find Options Offset -1 Distance Units \"m\"", "730"},
        {"Find Options Offset 20 Distance Units \"m\"", nullptr},
    };
    for (const Case& c : cases) {
        Flag16 ok = RunText(c.text);
        std::string ids = OrvTestQueuedIds();
        if (c.ids) {
            EXPECT_EQ(ok, 0) << c.text;
            // Only the start of the list is compared, so further errors queued after the expected
            // one do not fail the case.
            EXPECT_EQ(ids.substr(0, std::strlen(c.ids)), c.ids) << c.text << " gave " << ids;
        } else {
            EXPECT_EQ(ok, 1) << c.text << " gave " << ids;
        }
    }
    // These values add up over the accepted statements: the last one sets only the offset, and the
    // inset of 50 and the two switches from the statement before it must survive. Columns count
    // from zero, so Name is 0 and Kind is 1.
    const FindSettings* s = FindCurrentSettings();
    EXPECT_NE(s->table, nullptr);
    EXPECT_EQ(s->column, 0);
    EXPECT_NE(s->refineTable, nullptr);
    EXPECT_EQ(s->refineColumn, 1);
    EXPECT_EQ(s->inset, 50);
    EXPECT_EQ(s->insetUnits, -1);
    EXPECT_EQ(s->abbreviations, 0);
    EXPECT_EQ(s->closestAddress, 1);
    EXPECT_EQ(s->offset, 20);
}

TEST_F(FindTest, AnAddressThatIsNotFoundStillSucceeds) {
    ASSERT_EQ(RunText("Find Using Places (Name)"), 1) << OrvTestQueuedIds();
    // The statement itself returns 1; that the address was not found shows only in the command
    // info read below.
    ASSERT_EQ(RunText("Find \"1 High Street\", \"Town\" Interactive"), 1) << OrvTestQueuedIds();
    ValueCell v{};
    ASSERT_TRUE(GetCommandInfo(&v, 3));
    // Preset to a value that fails the check, so a conversion that writes nothing is noticed; x
    // below is preset for the same reason.
    std::int32_t code = 1;
    ValueToInt(&v, &code);
    EXPECT_LT(code, 1);
    FreeValue(&v);
    ASSERT_TRUE(GetCommandInfo(&v, 1));
    double x = 1;
    ValueToDouble(&v, &x);
    EXPECT_EQ(x, 0);
    FreeValue(&v);
}

}  // namespace
