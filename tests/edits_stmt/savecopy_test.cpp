// Commit Table ... As: a copy of a table, a query or a table with pending
// edits, written beside the requested name and put in place only when whole.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "tables/rowedit.h"
#include "tables/rowfetch.h"
#include "tables/tablerec.h"
#include "tests/edits_stmt/edits_test_util.h"
#include "tests/support/faultvfs.h"

namespace {

// Saves copies of an indexed table with point objects and checks them as bytes on disk, as
// definition text and as rows after opening them. Rows makes predictable insert statements, Listed
// reads an open table back as text, and Set joins the files of a table into one string for
// comparison. The failure test first counts the writes of a complete copy and then refuses them
// one at a time, looking for spare files and damage to the table already there.
const char* const kExts[] = {".TAB", ".DAT", ".MAP", ".ID", ".IND"};

// Gives an empty list when the folder cannot be opened. Names that start with a dot are left out,
// which also drops the folder's own two entries.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

class SaveCopy : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = OrvTestFolder("savecopy");
        // Everything in the folder goes, not just known names, because later checks look for spare
        // files and count what is there.
        for (const std::string& n : Names(dir_)) std::remove((dir_ + "/" + n).c_str());
        ErrClear();
        ASSERT_EQ(RunText("Create Table Sites (Id Integer, Name Char(12), Depth Float) File " +
                          Quote(dir_ + "/sites") +
                          " Create Map For Sites CoordSys Earth Projection 1, 104"
                          " Create Index On Sites (Id)" +
                          Rows("Sites", 0, 3) + " Commit Table Sites"),
                  1)
            << OrvTestQueuedIds();
    }
    void TearDown() override {
        RunText("Close All");
        ErrClear();
    }
    // Insert statements of rows first+1 .. last.
    static std::string Rows(const std::string& table, int first, int last) {
        std::string out;
        for (int i = first + 1; i <= last; ++i) {
            std::string n = std::to_string(i);
            out += " Insert Into " + table + " (Id, Name, Depth, Obj) Values (" + n + ", \"site " + n +
                   "\", " + n + ".5, CreatePoint(" + n + ", " + std::to_string(i * 2) + "))";
        }
        return out;
    }
    // The rows of an open table as "Id Name Depth" texts.
    std::vector<std::string> Listed(const char* alias) {
        std::vector<std::string> out;
        TableRec* t = OrvTestFindTable(alias);
        EXPECT_NE(t, nullptr) << alias;
        if (!t || !AcquireTable(t)) return out;
        for (std::int32_t r = 1; r <= TableRowCount(t); ++r) {
            std::int16_t end = 0;
            if (!FetchRow(t, kFetchRow, r, nullptr, nullptr, &end)) continue;
            std::string line;
            QueryColumn* cols = TableColumns(t);
            for (int c = 0; c < t->columnCount; ++c) {
                char text[64] = {};
                QueryColumnText(&cols[c], text, sizeof text);
                // Values are joined by one blank, and names contain a blank too, so the lines are
                // good for comparing but not for splitting.
                line += (c ? " " : "") + std::string(text);
            }
            out.push_back(line);
        }
        ReleaseTable(t);
        return out;
    }
    // Each file is labelled with its extension, and one that does not exist reads as "<missing>",
    // so a file that appears or vanishes changes the string as well.
    std::string Set(const std::string& stem) {
        std::string all;
        for (const char* e : kExts) all += std::string(e) + "=" + ReadFileText(dir_ + "/" + stem + e) + "\n";
        return all;
    }
    // Relies on spare files carrying a ~ in their names, which no table name in these tests does.
    bool SpareLeft() {
        for (const std::string& n : Names(dir_))
            if (n.find("~") != std::string::npos) return true;
        return false;
    }
    std::string dir_;
    QueuedErrors q_;
};

TEST_F(SaveCopy, TheCopyHoldsThePendingEditsAndMatchesATableWrittenDirectly) {
    // Row 4 is not committed, so it can reach the copy only from the pending edits.
    ASSERT_EQ(RunText(Rows("Sites", 3, 4)), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Commit Table Sites As " + Quote(dir_ + "/copy")), 1) << OrvTestQueuedIds();
    // The source keeps its edit.
    EXPECT_TRUE(TableHasPendingEdit(OrvTestFindTable("Sites")));
    EXPECT_FALSE(SpareLeft());
    // The same table written by the statements themselves.
    ASSERT_EQ(RunText("Create Table Direct (Id Integer, Name Char(12), Depth Float) File " +
                      Quote(dir_ + "/direct") +
                      " Create Map For Direct CoordSys Earth Projection 1, 104"
                      " Create Index On Direct (Id)" +
                      Rows("Direct", 0, 4) + " Commit Table Direct Close Table Direct"),
              1)
        << OrvTestQueuedIds();
    // Equal bytes in all five files mean that neither the table's name nor the detour through
    // pending edits shows in the copy.
    EXPECT_EQ(Set("copy"), Set("direct"));
    ASSERT_EQ(RunText("Open Table " + Quote(dir_ + "/copy")), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Listed("Copy"), Listed("Sites"));
    EXPECT_EQ(Listed("Copy").size(), 4u);
    // The index came along and answers.
    ASSERT_EQ(RunText("Select * From Copy Where Id = 4 Into Found"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(TableRowCount(OrvTestFindTable("Found")), 1);
}

TEST_F(SaveCopy, AQueryKeepsTheIndexOfAPlainColumnOnly) {
    // Rows 2 and 3 have depths 2.5 and 3.5, so the computed column holds 5 and 7. It has no name
    // of its own and is saved as _COL2, without an index, while Id keeps its index.
    ASSERT_EQ(RunText("Select Id, Depth * 2 From Sites Where Id > 1 Into Deep"), 1) << OrvTestQueuedIds();
    ASSERT_EQ(RunText("Commit Table Deep As " + Quote(dir_ + "/deep")), 1) << OrvTestQueuedIds();
    std::string def = ReadFileText(dir_ + "/deep.TAB");
    EXPECT_NE(def.find("Id Integer Index 1"), std::string::npos) << def;
    EXPECT_NE(def.find("_COL2 Float ;"), std::string::npos) << def;
    EXPECT_EQ(def.find("_COL2 Float Index"), std::string::npos) << def;
    ASSERT_EQ(RunText("Open Table " + Quote(dir_ + "/deep") + " As DeepCopy"), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Listed("DeepCopy"), (std::vector<std::string>{"2 5", "3 7"}));
}

TEST_F(SaveCopy, AnotherCoordinateSystemTransformsTheObjects) {
    ASSERT_EQ(RunText("Commit Table Sites As " + Quote(dir_ + "/utm") +
                      " CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0"),
              1)
        << OrvTestQueuedIds();
    const std::string utm = "CoordSys Earth Projection 8, 104, \"m\", 3, 0, 0.9996, 500000, 0";
    // Read in the copy's own system, every point lies within a few hundred
    // kilometres of the false easting, in metres.
    ASSERT_EQ(RunText("Open Table " + Quote(dir_ + "/utm") + " Set " + utm +
                      " Select * From Utm Where CentroidX(Obj) > 100000 And CentroidX(Obj) < 900000"
                      " And CentroidY(Obj) > 100000 Into Far"),
              1)
        << OrvTestQueuedIds();
    EXPECT_EQ(TableRowCount(OrvTestFindTable("Far")), 3);
    // The coordinate system belongs to the session and would outlast the closed tables.
    RunText("Set CoordSys Earth Projection 1, 104");
}

TEST_F(SaveCopy, RefusalsLeaveNoFileBehind) {
    struct Case {
        std::string text;
        MessageId id;
    };
    // A table may not be saved onto its own files, even when the name is spelt in other case. An
    // id of 0 means that only the refusal is checked, not which error is queued.
    const Case cases[] = {
        {"Commit Table Sites As " + Quote(dir_ + "/sites"), 432},
        {"Commit Table Sites As " + Quote(dir_ + "/SITES"), 432},
        {"Commit Table Nowhere As " + Quote(dir_ + "/x"), 0},
        {"Commit Table Sites As " + Quote(dir_ + "/x") + " Version 12", 854},
        {"Commit Table Sites As " + Quote(dir_ + "/x") + " Type ODBC", 0},
    };
    const std::string before = Set("sites");
    const std::size_t files = Names(dir_).size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ErrClear();
        EXPECT_EQ(RunText(c.text), 0);
        if (c.id) {
            EXPECT_TRUE(ErrIsQueued(c.id)) << OrvTestQueuedIds();
        }
        // The number of files is unchanged, so neither a part of x nor a spare file is left.
        EXPECT_EQ(Names(dir_).size(), files);
    }
    EXPECT_EQ(Set("sites"), before);
}

TEST_F(SaveCopy, AFailedWriteLeavesTheOldTableWholeAndNoSpareFiles) {
    // A table of that name is already there, spelt in another case.
    ASSERT_EQ(RunText("Create Table Old (Id Integer) File " + Quote(dir_ + "/DEST") +
                      " Insert Into Old (Id) Values (7) Commit Table Old Close Table Old"),
              1)
        << OrvTestQueuedIds();
    std::string old;
    // Old has no map and no index, so these two files are compared.
    for (const char* e : {".TAB", ".DAT"}) old += ReadFileText(dir_ + "/DEST" + e);
    int writes = 0;
    {
        // With no fault set, the scope merely counts the writes of a whole copy, which gives the
        // loop below its upper bound.
        FaultVfsScope count(WriteFault::None, 0, dir_);
        ASSERT_EQ(RunText("Commit Table Sites As " + Quote(dir_ + "/probe")), 1) << OrvTestQueuedIds();
        writes = count.Writes();
    }
    ASSERT_GT(writes, 5);
    for (int at = 1; at <= writes; ++at) {
        SCOPED_TRACE(at);
        ErrClear();
        Flag16 ok = 0;
        {
            // Refuses the write numbered `at` as if the disk were full. The scope ends before the
            // checks, so they run on the normal file layer.
            FaultVfsScope scope(WriteFault::Enospc, at, dir_);
            ok = RunText("Commit Table Sites As " + Quote(dir_ + "/dest"));
        }
        EXPECT_FALSE(SpareLeft());
        if (ok) {
            // Done after all (a write the file layer could retry): the new table is whole.
            ASSERT_EQ(RunText("Open Table " + Quote(dir_ + "/dest") + " As Dest"), 1) << OrvTestQueuedIds();
            EXPECT_EQ(Listed("Dest").size(), 3u);
            RunText("Close Table Dest");
            // The old table has been replaced by now, so comparing with `old` in a further round
            // would fail.
            break;
        }
        std::string now;
        for (const char* e : {".TAB", ".DAT"}) now += ReadFileText(dir_ + "/DEST" + e);
        EXPECT_EQ(now, old);
        // The copy was asked for as dest while the old table is DEST; a failed copy may not leave
        // a second spelling behind.
        EXPECT_EQ(ReadFileText(dir_ + "/dest.TAB"), "<missing>");
    }
}

TEST_F(SaveCopy, ADbaseCopyWithAnOlderVersion) {
    ASSERT_EQ(
        RunText("Commit Table Sites As " + Quote(dir_ + "/flat") + " Type DBF Charset \"WindowsLatin1\""), 1)
        << OrvTestQueuedIds();
    EXPECT_NE(ReadFileText(dir_ + "/flat.DBF"), "<missing>");
    // The rows go to the .DBF file, but the objects still need their .MAP.
    EXPECT_NE(ReadFileText(dir_ + "/flat.MAP"), "<missing>");
    std::string def = ReadFileText(dir_ + "/flat.TAB");
    EXPECT_NE(def.find("Type DBF"), std::string::npos) << def;
    ASSERT_EQ(RunText("Open Table " + Quote(dir_ + "/flat")), 1) << OrvTestQueuedIds();
    EXPECT_EQ(Listed("Flat").size(), 3u);
    ASSERT_EQ(RunText("Commit Table Sites As " + Quote(dir_ + "/v450") + " Version 450"), 1)
        << OrvTestQueuedIds();
    // rfind from position 0 matches only at the very start, so this tests that the definition
    // begins with the requested version.
    EXPECT_EQ(ReadFileText(dir_ + "/v450.TAB").rfind("!table\r\n!version 450\r\n", 0), 0u);
}

}  // namespace
