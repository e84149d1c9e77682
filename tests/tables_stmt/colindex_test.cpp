// Column indexes over a dBASE table, row fetch and the row-id file.
#include "tables/colindex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/apprec.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/progress.h"
#include "kestrel/expr.h"
#include "kestrel/runstate.h"
#include "tables/idfile.h"
#include "tables/indexfile.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"
#include "tables/rowfetch.h"
#include "tables/servertable.h"
#include "tables/tablerec.h"
#include "tests/support/tablefactory.h"
#include "tests/tables/tables_testutil.h"

namespace {

// A table of kind 1 over a dBASE file with a text and an integer column.
struct Town {
    TableRec* t = nullptr;
    BaseTableRec* b = nullptr;
    // Writes the rows through the ordinary append path and then closes the data file. A test that
    // fetches rows has to open it itself. Rows are numbered from 1 in the order of the list.
    Town(const std::string& name, const std::vector<std::pair<const char*, int>>& rows) {
        std::string base = TestPath(name);
        // Clears what an earlier run left under the same name, so that the table starts with no
        // old data and the index tests start with no old index.
        std::remove((base + ".dbf").c_str());
        std::remove((base + ".IND").c_str());
        b = BaseTableMinNew(name.c_str());
        b->definition = FileNewHandleAny((base + ".TAB").c_str(), kFileKindAnyName);
        b->columns = MakeColumns({{"Name", kColChar, 8, 0}, {"Val", kColInteger, 0, 0}});
        b->columnCount = 2;
        EXPECT_TRUE(BaseFileCreate(0, (base + ".dbf").c_str(), -1, 0, &b->file, kDriverDbase, 2, b->columns,
                                   nullptr, 0));
        EXPECT_TRUE(BaseFileOpen(nullptr, &b->file, 3));
        for (const auto& r : rows) {
            // The cells of the columns are the row buffer: an append writes what they hold, and a
            // later fetch puts the row it read into the same cells.
            SetText(b->columns[0], r.first);
            b->columns[1].cell.lng = r.second;
            std::int32_t row = 0;
            EXPECT_TRUE(BaseFileAppendRow(&b->file, b->columns, &row));
        }
        EXPECT_TRUE(BaseFileClose(&b->file));
        t = TableMinNew(name.c_str(), kTableBase);
        TableMinAddBase(t, b);
    }
    // Also runs when a test has closed the file already. The structure goes before the record that
    // holds it, and the base table goes last because the table points to it.
    ~Town() {
        BaseFileClose(&b->file);
        BaseFileFreeStructure(&b->file, b->columns);
        FileRelease(b->definition);
        TableMinFree(t);
        BaseTableMinFree(b);
    }
};

// The row numbers expected in the tests come from this order. The value 5 stands in rows 1, 3 and
// 5, the names are all different, and by value the rows run 6, 2, then 1, 3 and 5, then 4.
std::vector<std::pair<const char*, int>> SampleRows() {
    return {{"Oslo", 5}, {"Bergen", 3}, {"Alta", 5}, {"Bodo", 9}, {"Moss", 5}, {"Hamar", 1}};
}

// The row stays 0, so the key asks for a value alone. Tests that mean one particular entry set the
// row too. The caller releases the key with IndexKeyClear.
IndexKey IntKey(std::int32_t v) {
    IndexKey k{};
    IndexKeyInit(&k, kValInteger, 0);
    k.cell.lng = v;
    return k;
}

int gPolls = 0;
// Says cancel from the very first call on. The count is global because the callback gets nothing
// but the task, so a test sets it to 0 before installing the poll.
Flag16 CancelAfterFirstPoll(ProgressTask*) {
    return ++gPolls >= 1;
}

}  // namespace

TEST(ColumnIndex, BuildAndSeekModes) {
    Town town("seek", SampleRows());
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    // Column 1 has no index yet, so this call builds one. The third argument is the uniqueness,
    // here off because 5 occurs three times.
    ASSERT_TRUE(TableOpenColumnIndex(town.b, 1, 0, &f, &c)) << OrvTestQueuedIds();
    ASSERT_NE(nullptr, c);
    struct stat st {};
    EXPECT_EQ(0, stat(HandlePath(f->file).c_str(), &st));  // the .IND lies beside the table
    // The seeks below need the index file open; the matching close follows after the last of them.
    ASSERT_TRUE(IndexFileOpenMode(f, 1));
    IndexKey five = IntKey(5);
    IndexKey out{};
    IndexKeyInit(&out, kValInteger, 0);
    // Rows 1, 3 and 5 hold 5; the keys in order: 1 3 5 5 5 9.
    ASSERT_TRUE(IndexSeek(f, c, &out, kSeekFind, &five));
    EXPECT_EQ(5, out.cell.lng);
    // The find stands on the first 5. Two steps reach the other two, and the third meets 9 and
    // reports that the run of equal keys is over.
    EXPECT_TRUE(IndexSeek(f, c, &out, kSeekNextEqual, &five));
    EXPECT_TRUE(IndexSeek(f, c, &out, kSeekNextEqual, &five));
    EXPECT_FALSE(IndexSeek(f, c, &out, kSeekNextEqual, &five));  // on to 9
    // The last step has left the run of fives, so the position is set again before the next move
    // is tried.
    ASSERT_TRUE(IndexSeek(f, c, &out, kSeekFind, &five));
    ASSERT_TRUE(IndexSeek(f, c, &out, kSeekNextDistinct, nullptr));  // from the first of three equal keys
    EXPECT_EQ(9, out.cell.lng);
    EXPECT_EQ(4, out.row);
    ASSERT_TRUE(IndexSeek(f, c, &out, kSeekFirst, nullptr));
    EXPECT_EQ(1, out.cell.lng);
    EXPECT_EQ(6, out.row);
    ASSERT_TRUE(IndexSeek(f, c, &out, kSeekLast, nullptr));
    EXPECT_EQ(9, out.cell.lng);
    // Goes back from 9 over the gap to the value before it, which is 5.
    ASSERT_TRUE(IndexSeek(f, c, &out, kSeekPrevDistinct, nullptr));
    EXPECT_EQ(5, out.cell.lng);
    // Lands on the last of the three fives, so there is an equal key before it for the next step
    // to find.
    ASSERT_TRUE(IndexSeek(f, c, &out, kSeekFindLast, &five));
    EXPECT_EQ(5, out.cell.lng);
    EXPECT_TRUE(IndexSeek(f, c, &out, kSeekPrevEqual, &five));
    IndexKey seven = IntKey(7);
    EXPECT_FALSE(IndexSeek(f, c, &out, kSeekFind, &seven));
    EXPECT_FALSE(IndexSeek(f, c, &out, 13, &seven));  // unknown mode
    IndexFileClose(f);
    IndexKeyClear(&five);
    IndexKeyClear(&seven);
    IndexKeyClear(&out);
    // Asking again with the other uniqueness is refused.
    ErrClear();
    // The column already has an index that allows duplicates. The open one is not converted; the
    // call fails and queues error 390.
    EXPECT_FALSE(TableOpenColumnIndex(town.b, 1, 1, &f, &c));
    EXPECT_TRUE(ErrIsQueued(390));
    ErrClear();
}

TEST(ColumnIndex, TextSearchLongerThanColumnFindsNothing) {
    Town town("text", SampleRows());
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    ASSERT_TRUE(TableOpenColumnIndex(town.b, 0, 0, &f, &c));
    ASSERT_TRUE(IndexFileOpenMode(f, 1));
    IndexKey k{};
    // The key is made wider than the 8 characters of the column. With a width of 8 the long text
    // would be cut before it could be compared.
    IndexKeyInit(&k, kValString, 20);
    // Search keys are made as the index's keys are, through the index's sort table.
    auto search = [&](const char* text) {
        ValueCell v{};
        ParseValue(text, kValString, -1, 0, 1, &v);
        EXPECT_TRUE(MakeFieldKey(&v, &k, 0, IndexFileSortCrc(f)));
        FreeValue(&v);
        return IndexFindEntry(f, c, &k);
    };
    EXPECT_TRUE(search("Bergen"));
    // A successful lookup writes the row of the entry into the search key itself; Bergen is row 2.
    EXPECT_EQ(2, k.row);
    EXPECT_FALSE(search("Bergenxxxx"));  // longer than the 8 characters
    IndexKeyClear(&k);
    IndexFileClose(f);
}

TEST(ColumnIndex, UniqueIndexOverDuplicatesLeavesNoTree) {
    Town town("unique", SampleRows());
    ErrClear();
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    EXPECT_FALSE(TableOpenColumnIndex(town.b, 1, 1, &f, &c));
    EXPECT_TRUE(ErrIsQueued(389));
    ErrClear();
    // A failed build takes the index away from the column but keeps the index file. Its slots must
    // all have root 0, so no half-built tree can be found later.
    EXPECT_EQ(nullptr, town.b->columns[1].index);
    ASSERT_NE(nullptr, town.b->indexFile);
    for (int i = 0; i < town.b->indexFile->slotCount; ++i) EXPECT_EQ(0, town.b->indexFile->slots[i].root);
    // A unique index over the distinct names works.
    EXPECT_TRUE(TableOpenColumnIndex(town.b, 0, 1, &f, &c));
}

TEST(ColumnIndex, CancelledBuildStopsCleanly) {
    std::vector<std::pair<const char*, int>> rows;
    // Enough rows for the build to ask at least once whether it should stop. The values differ, so
    // duplicates play no part in the failure.
    for (int i = 0; i < 3000; ++i) rows.push_back({"x", i});
    Town town("cancel", rows);
    gPolls = 0;
    ProgressSetCancelPoll(CancelAfterFirstPoll);
    ErrClear();
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    EXPECT_FALSE(TableOpenColumnIndex(town.b, 1, 0, &f, &c));
    // The poll is global. Left in place it would cancel the second build below as well.
    ProgressSetCancelPoll(nullptr);
    // Shows that the poll was really asked, so the failure above is the cancel and not some other
    // error.
    EXPECT_GE(gPolls, 1);
    EXPECT_TRUE(ErrIsQueued(1285));
    ErrClear();
    EXPECT_EQ(nullptr, town.b->columns[1].index);
    for (int i = 0; i < town.b->indexFile->slotCount; ++i) EXPECT_EQ(0, town.b->indexFile->slots[i].root);
    EXPECT_EQ(0, town.b->file.useCount);  // the data file was closed again
    // Without Esc the build runs to the end.
    ASSERT_TRUE(TableOpenColumnIndex(town.b, 1, 0, &f, &c));
    ASSERT_TRUE(IndexFileOpenMode(f, 1));
    // Values start at 0 and rows at 1, so the last value, 2999, belongs to row 3000.
    IndexKey k = IntKey(2999);
    EXPECT_TRUE(IndexFindEntry(f, c, &k));
    EXPECT_EQ(3000, k.row);
    IndexKeyClear(&k);
    IndexFileClose(f);
}

TEST(ColumnIndex, EntriesAddedAndRemoved) {
    Town town("entries", SampleRows());
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    ASSERT_TRUE(TableOpenColumnIndex(town.b, 1, 0, &f, &c));
    ASSERT_TRUE(IndexFileOpenMode(f, 2));
    IndexKey k = IntKey(5);
    // An entry is known by its value and its row together. Of the three fives only the one for row
    // 3 goes, and removing it a second time finds nothing.
    k.row = 3;
    ASSERT_TRUE(IndexRemoveEntry(f, c, &k));
    EXPECT_FALSE(IndexRemoveEntry(f, c, &k));  // gone
    // The table has no row 77. The index takes the entry as given and does not look into the data
    // file.
    k.row = 77;
    ASSERT_TRUE(IndexAddEntry(f, c, &k));
    IndexKey find = IntKey(5);
    std::vector<std::int32_t> rows;
    // The first seek uses one key both to search with and to receive the entry. Later steps write
    // each entry into find and compare against k, whose value stays 5.
    for (Flag16 ok = IndexSeek(f, c, &find, kSeekFind, &find); ok;
         ok = IndexSeek(f, c, &find, kSeekNextEqual, &k))
        rows.push_back(find.row);
    // Only the set of rows matters here, not the order among equal keys.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<std::int32_t>{1, 5, 77}), rows);
    IndexKeyClear(&k);
    IndexKeyClear(&find);
    IndexFileClose(f);
}

TEST(RowFetch, MovesAndEnds) {
    Town town("fetch", SampleRows());
    ASSERT_TRUE(BaseFileOpen(nullptr, &town.b->file, 1));
    std::int32_t id = 0;
    std::int16_t sel = 0, end = 0;
    // On a table that has not been fetched yet, Next begins at row 1.
    ASSERT_TRUE(FetchRow(town.t, kFetchNext, 0, &id, &sel, &end));
    EXPECT_EQ(1, id);
    EXPECT_STREQ("Oslo", ValueText(&town.b->columns[0].cell));
    ASSERT_TRUE(FetchRow(town.t, kFetchRow, 4, &id, &sel, &end));
    EXPECT_EQ(9, town.b->columns[1].cell.lng);
    ASSERT_TRUE(FetchRow(town.t, kFetchRow, 1, &id, &sel, &end));
    // Previous at row 1 runs off the start and clears the row buffers.
    EXPECT_FALSE(FetchRow(town.t, kFetchPrev, 0, &id, &sel, &end));
    EXPECT_EQ(1, end);
    EXPECT_EQ(0, town.t->currentRow);
    EXPECT_STREQ("", ValueText(&town.b->columns[0].cell));
    // Last goes one place behind the six rows, to 7, and reports the end instead of loading a row.
    // That is why the Previous after it arrives at row 6.
    EXPECT_FALSE(FetchRow(town.t, kFetchLast, 0, &id, &sel, &end));
    EXPECT_EQ(7, town.t->currentRow);
    EXPECT_EQ(1, end);
    ASSERT_TRUE(FetchRow(town.t, kFetchPrev, 0, &id, &sel, &end));
    EXPECT_EQ(6, id);
    // A base table has no row list in between, so a number comes back as it went in, even -1.
    EXPECT_EQ(-1, TableObjectRowOf(town.t, -1));
    EXPECT_EQ(3, TableObjectRowOf(town.t, 3));
    BaseFileClose(&town.b->file);
}

TEST(RowFetch, EmptyTable) {
    Town town("emptyfetch", {});
    ASSERT_TRUE(BaseFileOpen(nullptr, &town.b->file, 1));
    std::int16_t end = 0;
    // With no rows, Next already stands at 1, one past the end, while First falls back to 0. Both
    // report the end, and the id and selection pointers may be null.
    EXPECT_FALSE(FetchRow(town.t, kFetchNext, 0, nullptr, nullptr, &end));
    EXPECT_EQ(1, town.t->currentRow);
    EXPECT_EQ(1, end);
    EXPECT_FALSE(FetchRow(town.t, kFetchFirst, 0, nullptr, nullptr, &end));
    EXPECT_EQ(0, town.t->currentRow);
    BaseFileClose(&town.b->file);
}

TEST(RowFetch, FetchStatementPassesOverRowsThatDoNotLoad) {
    Town town("stmt", SampleRows());
    ASSERT_TRUE(BaseFileOpen(nullptr, &town.b->file, 3));
    ASSERT_TRUE(BaseFileDeleteRow(&town.b->file, 2));
    ASSERT_TRUE(BaseFileDeleteRow(&town.b->file, 3));
    // The statement finds the table by its name, the one given to the Town above, not by a
    // pointer.
    ASSERT_TRUE(FetchStatementMove("stmt", kFetchFirst, 0));
    EXPECT_EQ(1, town.t->currentRow);
    // Rows 2 and 3 are deleted, so one Next goes from row 1 straight to row 4.
    ASSERT_TRUE(FetchStatementMove("stmt", kFetchNext, 0));
    EXPECT_EQ(4, town.t->currentRow);
    EXPECT_STREQ("Bodo", ValueText(&town.b->columns[0].cell));
    ErrClear();
    EXPECT_FALSE(FetchStatementMove("nosuch", kFetchNext, 0));
    EXPECT_TRUE(ErrIsQueued(405));
    ErrClear();
    BaseFileClose(&town.b->file);
}

TEST(RowFetch, QueryRowsComeFromTheRowIdFile) {
    Town town("query", SampleRows());
    ASSERT_TRUE(BaseFileOpen(nullptr, &town.b->file, 1));
    std::string ids = TestPath("query.ids");
    std::string bytes;
    // The file is a plain run of four-byte integers, one for each result row: result row 1 is base
    // row 4, row 2 is base row 1 and row 3 is base row 6.
    for (std::int32_t r : {4, 1, 6}) bytes += std::string(reinterpret_cast<const char*>(&r), 4);
    WriteAll(ids, bytes);
    TableRec* q = TableMinNew("Q", kTableQuery);
    q->bases[0] = town.b;
    q->baseCount = 1;
    q->resultRows = 3;
    q->rowIdFile = FileNewHandleAny(ids.c_str(), kFileKindAnyName);
    std::int32_t id = 0;
    // Result row 2 leads to base row 1, and the fetch fills the buffers of the base table, so Oslo
    // is read from the cells of town.
    ASSERT_TRUE(FetchRow(q, kFetchRow, 2, &id, nullptr, nullptr));
    EXPECT_EQ(1, id);
    EXPECT_STREQ("Oslo", ValueText(&town.b->columns[0].cell));
    EXPECT_EQ(6, TableObjectRowOf(q, 3));
    EXPECT_EQ(4, TableBaseRowOf(q, 1, town.b));
    EXPECT_EQ(0, TableObjectRowOf(q, 9));  // beyond the file
    EXPECT_FALSE(FetchRow(q, kFetchRow, 4, &id, nullptr, nullptr));
    FileRelease(q->rowIdFile);
    // Frees the query alone; the base table it refers to still belongs to town.
    TableMinFree(q);
    BaseFileClose(&town.b->file);
}

TEST(IdFile, EntriesAndPadding) {
    std::string path = TestPath("parts.ID");
    std::remove(path.c_str());
    BaseTableRec* b = BaseTableMinNew("Parts");
    // There is no data file here. The count is set by hand because closing the id file pads it up
    // to this number of rows.
    b->file.rowCount = 10;
    MapPartRec& part = b->mapPart;
    part.owner = b;
    ASSERT_TRUE(MapPartIdCreate(&part, nullptr, path.c_str(), kFileKindAnyName));
    ASSERT_TRUE(MapPartIdOpenMode(&part, kFileAccessUpdate));
    void* data = part.locatorData;
    std::int32_t pos = -1;
    // Rows are numbered from 1, so entry 0 is refused for reading as well as for writing.
    EXPECT_FALSE(IdFileRead(0, &pos, data));
    EXPECT_FALSE(IdFileWrite(0, 5, data));
    EXPECT_FALSE(IdFileRead(1, &pos, data));  // beyond the end of the empty file
    // An entry takes 4 bytes, so writing number 1000 stretches the file to 4000 bytes. The entries
    // skipped over read as zero, which means that the row has no object.
    ASSERT_TRUE(IdFileWrite(1000, 12345, data));
    EXPECT_EQ(4000, FileGetLength(part.idFile));
    ASSERT_TRUE(IdFileRead(1000, &pos, data));
    EXPECT_EQ(12345, pos);
    EXPECT_FALSE(IdFileRead(999, &pos, data));  // a zero entry: no object
    EXPECT_EQ(0, pos);
    ASSERT_TRUE(MapPartIdClose(&part));
    // A table of 10 rows whose file holds 3 entries is padded to 40 bytes on close.
    ASSERT_TRUE(MapPartIdDelete(&part));
    ASSERT_TRUE(MapPartIdCreate(&part, nullptr, path.c_str(), kFileKindAnyName));
    ASSERT_TRUE(MapPartIdOpenMode(&part, kFileAccessUpdate));
    // Three entries are 12 bytes. The close adds seven zero entries, which makes 10 * 4 = 40.
    for (int r = 1; r <= 3; ++r) ASSERT_TRUE(IdFileWrite(r, r * 10, part.locatorData));
    ASSERT_TRUE(MapPartIdClose(&part));
    struct stat st {};
    ASSERT_EQ(0, stat(HandlePath(part.idFile).c_str(), &st));
    EXPECT_EQ(40, st.st_size);
    // The part lies inside the base table record, so it is released before that record is freed.
    MapPartIdRelease(&part);
    BaseTableMinFree(b);
}

TEST(MapPart, AccessorsAndRowCacheArea) {
    MapPartRec part{};
    part.storageKind = 4;
    part.counterA = 5;
    // For this storage kind the hint is a flat 100, whatever the counter says. For kind 1, tested
    // below, it is the counter itself.
    EXPECT_EQ(100, MapPartSizeHint(&part));
    EXPECT_FALSE(MapPartNeedsStyleWalk(&part));
    part.storageKind = 1;
    EXPECT_EQ(5, MapPartSizeHint(&part));
    IntRect r{};
    EXPECT_TRUE(MapPartLoadBounds(&part, &r));  // no extent: the fixed rectangle
    EXPECT_EQ(-1000000, r.x1);
    EXPECT_EQ(1000000, r.y2);
    BaseTableRec* b = BaseTableMinNew("Server");
    MapPartRec& sp = b->mapPart;
    sp.owner = b;
    ASSERT_TRUE(RowCacheCreate(&sp));
    // The second rectangle lies wholly within the area. The third reaches x 110, past the edge at
    // 100, and a partial overlap does not count as covered.
    IntRect area{0, 0, 100, 100}, inside{10, 10, 90, 90}, across{10, 10, 110, 90};
    EXPECT_FALSE(RowCacheCovers(&sp, &inside));  // nothing cached yet
    sp.rowCache->area = area;
    EXPECT_TRUE(RowCacheCovers(&sp, &inside));
    EXPECT_FALSE(RowCacheCovers(&sp, &across));
    RowCacheInvalidate(&sp);
    EXPECT_FALSE(RowCacheCovers(&sp, &inside));
    RowCacheFree(&sp);
    // The cache can also be reached through the file record, and that pointer has to be cleared
    // with it.
    EXPECT_EQ(nullptr, b->file.rowCache);
    BaseTableMinFree(b);
    ServerSpatialDesc d{};
    IntRect out{};
    // A zeroed description has no extent to give, so the call reports failure.
    EXPECT_FALSE(ServerPartBounds(&d, &out));
}

TEST(RowFetch, JoinFollowsTheIndexOfItsFirstTable) {
    Town counties("counties", {{"North", 10}, {"South", 20}, {"West", 30}});
    // The value of a town is the number of its county: Oslo and Moss belong to South, Tromso to
    // North and Bergen to West.
    Town towns("towns", {{"Oslo", 20}, {"Tromso", 10}, {"Bergen", 30}, {"Moss", 20}});
    IndexFile* fa = nullptr;
    IndexColumn* ca = nullptr;
    IndexFile* fb = nullptr;
    IndexColumn* cb = nullptr;
    ASSERT_TRUE(TableOpenColumnIndex(counties.b, 1, 0, &fa, &ca));
    ASSERT_TRUE(TableOpenColumnIndex(towns.b, 1, 0, &fb, &cb));
    TableRec* join = TableMinNew("J", kTableJoin);
    join->bases[0] = counties.b;
    join->bases[1] = towns.b;
    join->baseCount = 2;
    join->joinByIndex = 1;
    // The calloc matters: fields of the step that are not set here start out as zero.
    join->joinSteps = static_cast<JoinStep*>(std::calloc(1, sizeof(JoinStep)));
    JoinStep& s = join->joinSteps[0];
    s.kind = 20;
    s.a = counties.b;
    s.b = towns.b;
    s.columnA = 1;
    s.columnB = 1;
    IndexKeyInit(&s.found, kValInteger, 0);
    IndexKeyInit(&s.search, kValInteger, 0);
    s.refA = IndexRef{kRefDirect, 0, fa, ca, nullptr, nullptr, nullptr};
    s.refB = IndexRef{kRefDirect, 0, fb, cb, nullptr, nullptr, nullptr};
    ASSERT_TRUE(BaseFileOpen(nullptr, &counties.b->file, 1));
    ASSERT_TRUE(BaseFileOpen(nullptr, &towns.b->file, 1));
    std::int32_t id = 0;
    // A row of this join is a row of the second table, whose value is looked up in the index of
    // the first. Row 2 is Tromso with 10, and 10 leads to North.
    ASSERT_TRUE(FetchRow(join, kFetchRow, 2, &id, nullptr, nullptr));
    EXPECT_EQ(2, id);
    EXPECT_STREQ("Tromso", ValueText(&towns.b->columns[0].cell));
    EXPECT_STREQ("North", ValueText(&counties.b->columns[0].cell));
    ASSERT_TRUE(FetchRow(join, kFetchNext, 0, &id, nullptr, nullptr));
    EXPECT_STREQ("West", ValueText(&counties.b->columns[0].cell));
    // The join row of a county row: the first town of that county.
    EXPECT_EQ(2, TableFindDerivedRow(join, 1, counties.b));
    EXPECT_EQ(3, TableFindDerivedRow(join, 3, counties.b));
    EXPECT_EQ(1, counties.b->file.useCount);  // the walk opened and closed it once more
    // Releasing the index a join reads through queues the join's close.
    TableQueuedStatementsClear();
    // The step still refers to this index column. The release marks the join as closing and queues
    // a statement to close it, so the test can still free the join itself.
    IndexColumnRelease(ca);
    EXPECT_EQ(1, join->closing);
    ASSERT_EQ(1, TableQueuedStatementCount());
    EXPECT_STREQ("close table J", TableQueuedStatement(0));
    TableQueuedStatementsClear();
    BaseFileClose(&counties.b->file);
    BaseFileClose(&towns.b->file);
    // The keys lie inside the step, so they are cleared before the join is freed.
    IndexKeyClear(&s.found);
    IndexKeyClear(&s.search);
    TableMinFree(join);
}

TEST(ColumnIndex, StaleIndexIsRebuilt) {
    Town town("stale", SampleRows());
    IndexFile* f = nullptr;
    IndexColumn* c = nullptr;
    ASSERT_TRUE(TableOpenColumnIndex(town.b, 1, 0, &f, &c));
    std::string indexPath = HandlePath(f->file);
    // Make the index older than the data file.
    struct utimbuf old {};
    // Puts the time of the index in 2001, well before the data file that was just written. The
    // time check below uses the same number to see that the file was written again.
    old.actime = old.modtime = 1000000000;
    ASSERT_EQ(0, utime(indexPath.c_str(), &old));
    ASSERT_TRUE(TableRebuildStaleIndexes(town.b));
    struct stat st {};
    ASSERT_EQ(0, stat(indexPath.c_str(), &st));
    EXPECT_GT(st.st_mtime, 1000000000);
    ASSERT_NE(nullptr, town.b->columns[1].index);
    // Goes through the base table and not through f and c, since a rebuild may have replaced the
    // objects those two pointed to.
    ASSERT_TRUE(IndexFileOpenMode(town.b->indexFile, 1));
    IndexKey k = IntKey(9);
    EXPECT_TRUE(IndexFindEntry(town.b->indexFile, town.b->columns[1].index, &k));
    EXPECT_EQ(4, k.row);
    IndexKeyClear(&k);
    IndexFileClose(town.b->indexFile);
    // An index that is newer than the data is left alone.
    ASSERT_TRUE(TableRebuildStaleIndexes(town.b));
}

TEST(RowFetch, PendingEditAnswersForItsRows) {
    Town town("edited", SampleRows());
    // The edit keeps its rows in memory and an index of 5-byte keys: the row, then the kind.
    PendingEdit edit{};
    // The edit uses the same column cells as the table, so a row taken from the edit arrives in
    // the buffers the caller reads anyway.
    edit.columns = town.b->columns;
    edit.columnCount = 2;
    ASSERT_TRUE(BaseFileCreate(0, nullptr, -1, 1, &edit.data, kDriverMemory, 2, nullptr, nullptr, 0));
    IndexFile index{};
    ASSERT_TRUE(IndexFileOpen(nullptr, nullptr, 0, 1, &index));
    IndexColumn column{};
    ASSERT_TRUE(IndexFileOpenMode(&index, 2));
    ASSERT_TRUE(IndexColumnCreate(&index, &column, kValTextBuf, 5, 0));
    // Packs the row number into four bytes and the kind into the fifth. The bytes may be zero, so
    // they are copied by length and not as text. The row of the key holds the record number within
    // the edit's data.
    auto addRecord = [&](std::int32_t row, std::uint8_t kind, std::int32_t record) {
        std::uint8_t enc[5];
        KeyEncodeInt32(row, enc);
        enc[4] = kind;
        std::memcpy(const_cast<char*>(ValueText(&column.key.cell)), enc, 5);
        column.key.row = record;
        ASSERT_TRUE(IndexAddEntry(&index, &column, &column.key));
    };
    SetText(town.b->columns[0], "Edited");
    town.b->columns[1].cell.lng = 99;
    std::int32_t record = 1;
    ASSERT_TRUE(BaseFileAppendRow(&edit.data, town.b->columns, &record));
    // Row 2 leads to the edited record 1. Row 3 is marked deleted and needs no record, so it gets
    // 0.
    addRecord(2, kEditWritten, 1);
    addRecord(3, kEditDeleted, 0);
    IndexFileClose(&index);
    edit.index = &index;
    edit.indexColumn = &column;
    edit.mapHighRow = 3;  // the highest row the index holds
    ASSERT_TRUE(IndexKeyInit(&edit.key, kValTextBuf, 5));
    town.b->edit = &edit;
    ASSERT_TRUE(BaseFileOpen(nullptr, &town.b->file, 1));
    ASSERT_TRUE(FetchRow(town.t, kFetchRow, 2, nullptr, nullptr, nullptr));
    EXPECT_STREQ("Edited", ValueText(&town.b->columns[0].cell));
    EXPECT_EQ(99, town.b->columns[1].cell.lng);
    EXPECT_FALSE(FetchRow(town.t, kFetchRow, 3, nullptr, nullptr, nullptr));  // deleted in the edit
    ASSERT_TRUE(FetchRow(town.t, kFetchRow, 4, nullptr, nullptr, nullptr));   // not in the edit: the file's
    EXPECT_STREQ("Bodo", ValueText(&town.b->columns[0].cell));
    // With the edit passed by, the same row comes from the file and still reads Bergen: a pending
    // edit does not touch the data.
    town.b->bypassEdit = 1;
    ASSERT_TRUE(FetchRow(town.t, kFetchRow, 2, nullptr, nullptr, nullptr));
    EXPECT_STREQ("Bergen", ValueText(&town.b->columns[0].cell));
    // The edit is a local that ends before town does, so it is detached here and the destructor of
    // town never sees it.
    town.b->edit = nullptr;
    BaseFileClose(&town.b->file);
    IndexKeyClear(&edit.key);
    IndexKeyClear(&column.key);
    IndexFileFree(&index);
    // No columns are passed because they belong to town, which frees them itself.
    BaseFileFreeStructure(&edit.data, nullptr);
}

TEST(ScanPlan, ExpressionIndexIsBuiltOnceAndReused) {
    Town town("exprindex", SampleRows());
    ASSERT_TRUE(BaseFileOpen(nullptr, &town.b->file, 1));
    MemHandle code = nullptr;
    std::uint8_t info = 0;
    // An expression without columns gives 6 for each row, so the number of entries can be checked
    // apart from the data.
    ASSERT_TRUE(CompileExpressionText("2 * 3", &code, &info)) << OrvTestQueuedIds();
    IndexFile* f1 = nullptr;
    IndexColumn* c1 = nullptr;
    std::int32_t n1 = 0;
    ASSERT_TRUE(TableExprIndex(town.t, code, 0, &f1, &c1, &n1)) << OrvTestQueuedIds();
    EXPECT_EQ(6, n1);
    // Index numbers start at 1 and slots at 0, hence the minus one. An unchanged root later shows
    // that the tree was not built again.
    std::int32_t root = f1->slots[c1->number - 1].root;
    IndexFile* f2 = nullptr;
    IndexColumn* c2 = nullptr;
    std::int32_t n2 = 0;
    ASSERT_TRUE(TableExprIndex(town.t, code, 0, &f2, &c2, &n2));
    EXPECT_EQ(c1, c2);  // the cached entry, not a rebuild
    EXPECT_EQ(root, f2->slots[c2->number - 1].root);
    EXPECT_EQ(6, n2);
    // Every key is 6 and carries its row.
    ASSERT_TRUE(IndexFileOpenMode(f2, 1));
    IndexKey k{};
    // Type and width are taken from the index, since the expression decides what kind of value the
    // keys hold.
    IndexKeyInit(&k, c2->key.cell.type, c2->key.width);
    std::int32_t rows = 0;
    for (Flag16 ok = IndexFirstEntry(f2, c2, &k); ok; ok = IndexNextEntry(f2, c2, &k)) {
        double x = 0;
        KeyValueToDouble(&k, &x);
        EXPECT_DOUBLE_EQ(6, x);
        ++rows;
    }
    EXPECT_EQ(6, rows);
    IndexKeyClear(&k);
    IndexFileClose(f2);
    // A kind whose expression indexes are never reused builds again.
    town.t->specialKind = 6;
    std::int32_t n3 = 0;
    ASSERT_TRUE(TableExprIndex(town.t, code, 0, &f2, &c2, &n3));
    EXPECT_EQ(6, n3);
    // Drops the cached expression indexes; the file and column pointers obtained above must not be
    // used after this.
    TableExprIndexFree(town.t);
    EXPECT_EQ(nullptr, town.t->exprCache);
    FreeExprCode(&code);
    BaseFileClose(&town.b->file);
}

TEST(ScanPlan, PlanKindRules) {
    BaseTableRec* b = BaseTableMinNew("Big");
    BaseTableRec* other = BaseTableMinNew("Other");
    b->columns = MakeColumns({{"A", kColInteger, 0, 0}});
    b->columnCount = 1;
    IndexColumn fake{};
    b->columns[0].index = &fake;
    TableRec* q = TableMinNew("Q", kTableQuery);
    q->bases[0] = b;
    q->baseCount = 1;
    struct Case {
        std::int32_t baseRows, queryRows;
        int plan;
    } cases[] = {{100, 5, kPlanExpression}, {100, 20, kPlanQueryRows}, {10, 0, kPlanExpression},
                 {9, 0, kPlanQueryRows},    {100, 11, kPlanQueryRows}, {100, 10, kPlanExpression}};
    // The cases draw the line at a tenth of the base rows: 10 of 100 still takes the expression
    // index, 11 does not. An empty result follows the same plan only from 10 base rows on, as 10/0
    // and 9/0 show.
    for (const Case& c : cases) {
        b->file.rowCount = c.baseRows;
        q->resultRows = c.queryRows;
        int has = 0;
        EXPECT_EQ(c.plan, IndexPlanKindForColumn(q, b, 0, 0, 0, &has)) << c.baseRows << "/" << c.queryRows;
        EXPECT_EQ(1, has);
    }
    TableRec* join = TableMinNew("J", kTableJoin);
    join->bases[0] = b;
    join->bases[1] = other;
    join->baseCount = 2;
    EXPECT_EQ(kPlanExpression, IndexPlanKindForColumn(join, b, 0, 0, 0, nullptr));  // not the last base table
    TableRec* base = TableMinNew("B", kTableBase);
    base->bases[0] = b;
    base->baseCount = 1;
    // For a plain base table the index of the column can be used directly, so no row counts
    // matter.
    EXPECT_EQ(kPlanBaseIndex, IndexPlanKindForColumn(base, b, 0, 0, 0, nullptr));
    b->columns[0].index = nullptr;
    EXPECT_EQ(kPlanNone, IndexPlanKindForColumn(base, b, 0, 0, 1, nullptr));  // an index is required
    b->readOnly = 1;
    // The column has no index now and the table is read-only. With no index demanded, the plan
    // falls back to an expression index.
    EXPECT_EQ(kPlanExpression, IndexPlanKindForColumn(base, b, 0, 0, 0, nullptr));
    TableMinFree(q);
    TableMinFree(join);
    TableMinFree(base);
    BaseTableMinFree(b);
    BaseTableMinFree(other);
}

TEST(RowFetch, CompiledProgramKeepsItsOwnPosition) {
    Town town("program", SampleRows());
    ASSERT_TRUE(BaseFileOpen(nullptr, &town.b->file, 1));
    // Leaves the table at row 4. If the program took over this position, its first Next would give
    // 5.
    ASSERT_TRUE(FetchRow(town.t, kFetchRow, 4, nullptr, nullptr, nullptr));
    AppRec app{};
    std::uint8_t savedMode = GetRunMode();
    SetRunningApp(&app);
    SetRunMode(2);
    // The program never fetched the table: Next starts at row 1.
    ASSERT_TRUE(FetchStatementMove("program", kFetchNext, 0));
    EXPECT_EQ(1, town.t->currentRow);
    ASSERT_NE(nullptr, app.savedPositions);
    // The program's own place is kept in a list in the app record, which now has an entry for this
    // table at row 1.
    EXPECT_EQ(1, app.savedPositions->row);
    // Someone else moves the table; the program's Next goes on from its own row.
    FetchRow(town.t, kFetchRow, 5, nullptr, nullptr, nullptr);
    ASSERT_TRUE(FetchStatementMove("program", kFetchNext, 0));
    EXPECT_EQ(2, town.t->currentRow);
    // Removes the entry for this table. It was the only one, so the list is empty again.
    AppTablePositionsForget(town.t);
    EXPECT_EQ(nullptr, app.savedPositions);
    // Mode and running app are global, and the app is a local of this test. Both are put back so
    // that later tests do not reach a record that is gone.
    SetRunMode(savedMode);
    SetRunningApp(nullptr);
    BaseFileClose(&town.b->file);
}
