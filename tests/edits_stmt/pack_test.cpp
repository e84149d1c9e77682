// Pack Table and Alter Table when the disk fails them: a write refused at
// any point of the copy, or a rename refused while the files are placed,
// leaves the table's files as they were, byte for byte, no spare file behind,
// and the table open with its rows; once nothing fails the rewrite is whole.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/fileos.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/rowpass.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "tests/support/faultvfs.h"

namespace {

const char* const kPackExts[] = {".TAB", ".DAT", ".MAP", ".ID", ".IND"};

std::vector<std::string> PackNames(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// The n-th rename of the file layer refused.
int gPackRenameAt = 0, gPackRenames = 0;
int PackFailingRename(const char* from, const char* to, int noReplace) {
    if (++gPackRenames == gPackRenameAt) {
        errno = EACCES;
        return -1;
    }
    return FileOsDefault()->rename(from, to, noReplace);
}

class PackFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("pack");
        for (const std::string& n : PackNames(dir_)) std::remove((dir_ + "/" + n).c_str());
        ErrClear();
        std::string text =
            "Create Table Sites (Id Integer, Name Char(12)) File " + Quote(dir_ + "/sites") +
            " Create Map For Sites CoordSys Earth Projection 1, 104 Create Index On Sites (Id)";
        for (int i = 1; i <= 6; ++i) {
            const std::string n = std::to_string(i);
            text += " Insert Into Sites (Id, Name, Obj) Values (" + n + ", \"site " + n + "\", CreatePoint(" +
                    n + ", " + n + "))";
        }
        ASSERT_EQ(RunText(text + " Commit Table Sites"), 1) << OrvTestQueuedIds();
        TableRec* t = OrvTestFindTable("Sites");
        ASSERT_NE(t, nullptr);
        ASSERT_TRUE(TableDeleteRows(t->bases[0], 2, 0));
        ASSERT_TRUE(TableDeleteRows(t->bases[0], 5, 0));
        ASSERT_EQ(RunText("Commit Table Sites"), 1) << OrvTestQueuedIds();
    }
    void TearDown() override {
        FileOsSet(nullptr);
        RunText("Close All");
        ErrClear();
    }
    std::string Files() {
        std::string all;
        for (const char* e : kPackExts)
            all += std::string(e) + "=" + ReadFileText(dir_ + "/sites" + e) + "\n";
        return all;
    }
    bool SpareLeft() {
        for (const std::string& n : PackNames(dir_))
            if (n.find('~') != std::string::npos) return true;
        return false;
    }
    // The live rows' ids in order, and the number of rows the file holds.
    std::string Ids(std::int32_t* rows) {
        std::string out;
        TableRec* t = OrvTestFindTable("Sites");
        if (!t || !AcquireTable(t)) return "<closed>";
        *rows = TableRowCount(t);
        for (std::int32_t r = 1; r <= *rows; ++r) {
            std::int16_t end = 0;
            if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, &end) || end) continue;
            char text[32] = {};
            QueryColumnText(&TableColumns(t)[0], text, sizeof text);
            out += std::string(text) + " ";
        }
        ReleaseTable(t);
        return out;
    }
    void FailEveryStep(const std::string& statement);
    std::string dir_;
    QueuedErrors q_;
};

// `statement` rewrites the table named ^T.
void PackFaults::FailEveryStep(const std::string& statement) {
    auto on = [&](const char* table) {
        std::string text = statement;
        text.replace(text.find("^T"), 2, table);
        return text;
    };
    const std::string before = Files();
    std::int32_t rows = 0;
    ASSERT_EQ(Ids(&rows), "1 3 4 6 ");
    ASSERT_EQ(rows, 6);
    int writes = 0;
    {
        // How many writes a whole pack makes, on a copy of the table.
        ASSERT_EQ(RunText("Commit Table Sites As " + Quote(dir_ + "/probe")), 1) << OrvTestQueuedIds();
        FaultVfsScope count(WriteFault::None, 0, dir_);
        ASSERT_EQ(RunText("Open Table " + Quote(dir_ + "/probe") + " As Probe " + on("Probe")), 1)
            << OrvTestQueuedIds();
        writes = count.Writes();
        RunText("Close Table Probe");
    }
    ASSERT_GT(writes, 3);
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE(at);
        ErrClear();
        Flag16 ok = 0;
        {
            FaultVfsScope scope(WriteFault::Enospc, at, dir_);
            ok = RunText(on("Sites"));
        }
        ASSERT_FALSE(ok) << "the pack wrote fewer times than the probe";
        EXPECT_EQ(Files(), before);
        EXPECT_FALSE(SpareLeft());
        EXPECT_EQ(Ids(&rows), "1 3 4 6 ");
    }
    // The renames that place the new files fail one after the other.
    FileOsVfs failing = *FileOsDefault();
    failing.rename = PackFailingRename;
    for (gPackRenameAt = 1;; ++gPackRenameAt) {
        SCOPED_TRACE(gPackRenameAt);
        ASSERT_LT(gPackRenameAt, 40);
        gPackRenames = 0;
        ErrClear();
        FileOsSet(&failing);
        const Flag16 ok = RunText(on("Sites"));
        FileOsSet(nullptr);
        if (ok) {
            // Only a pack that met no failed rename succeeds.
            EXPECT_LT(gPackRenames, gPackRenameAt);
            break;
        }
        EXPECT_EQ(Files(), before);
        EXPECT_FALSE(SpareLeft());
        EXPECT_EQ(Ids(&rows), "1 3 4 6 ");
    }
    // Rewritten: the rows closed up and the objects with them.
    EXPECT_EQ(Ids(&rows), "1 3 4 6 ");
    EXPECT_EQ(rows, 4);
    EXPECT_FALSE(SpareLeft());
}

TEST_F(PackFaults, AFailedWriteOrRenameLeavesTheTableAsItWas) {
    FailEveryStep("Pack Table ^T Graphic Data");
}

// A new structure is written the same way, and fails the same way.
TEST_F(PackFaults, AFailedWriteOrRenameOfANewStructureLeavesTheTableAsItWas) {
    FailEveryStep("Alter Table ^T (Add Note Char(4) Modify Name Char(20))");
}

}  // namespace
