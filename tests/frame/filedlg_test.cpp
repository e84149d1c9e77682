// The file dialogs' file types: filters from kinds, pattern lists and matching.
#include "dialogs/filedlg.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/basics.h"
#include "dialogs/prefsfile.h"
#include "tests/support/testsupport.h"

namespace {

// Stands in for a caller's kind routine. Index 0 gives kind 1 (*.tab) and every other index gives
// kind 3 (*.kws), so a third description would repeat the workspace pattern.
FileKind TableThenWorkspace(int i) {
    return i == 0 ? 1 : 3;
}

TEST(FileFilters, KindRoutineGivesOneEntryPerDescription) {
    std::vector<FilterEntry> f = FilterBuild("Tables;Workspaces", TableThenWorkspace, 1);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, "Tables (*.tab)");
    EXPECT_EQ(f[0].patterns, "*.tab");
    EXPECT_EQ(f[1].description, "Workspaces (*.kws)");
    EXPECT_EQ(f[1].patterns, "*.kws");
    // The length is given because a std::string made from the literal alone would end at the first
    // zero byte. Each text carries its own terminator and one more zero closes the list: 15 + 6 +
    // 19 + 6 + 1 = 47.
    EXPECT_EQ(FilterBytes(f), std::string("Tables (*.tab)\0*.tab\0Workspaces (*.kws)\0*.kws\0\0", 47));
}

TEST(FileFilters, DescriptionAloneAddsAllFiles) {
    // With no routine the last argument is the kind of the single description, and a second entry
    // for all files follows. The routine in the test above gets no such extra entry.
    std::vector<FilterEntry> f = FilterBuild("Tables", nullptr, 1);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].patterns, "*.tab");
    EXPECT_EQ(f[1].description, "All Files");
    EXPECT_EQ(f[1].patterns, "*.*");
    // A kind without an extension.
    f = FilterBuild("Anything", nullptr, 0);
    EXPECT_EQ(f[0].patterns, "*.*");
    // Neither: only kind 36 has a filter.
    EXPECT_TRUE(FilterBuild(nullptr, nullptr, 1).empty());
}

TEST(FileFilters, PatternsAndStringsOfKinds) {
    // The case is part of the result: this list has "*.TAB" for kind 1, while the built filter
    // above has "*.tab".
    EXPECT_EQ(FilterPatternsForKind(1), "*.TAB");
    EXPECT_EQ(FilterPatternsForKind(0), "*.*");
    EXPECT_EQ(FilterPatternsForKind(20), "*.wk1;*.wks");
    EXPECT_NE(FilterPatternsForKind(44).find("*.png"), std::string::npos);
    // Both numbers fit 3310 plus the kind: 3310 + 1 = 3311 and 3310 + 85 = 3395. Kind 36 is a gap
    // in that run and 86 lies past its end, and both give 0.
    EXPECT_EQ(KindFilterString(1), 3311);
    EXPECT_EQ(KindFilterString(36), 0);
    EXPECT_EQ(KindFilterString(85), 3395);
    EXPECT_EQ(KindFilterString(86), 0);
}

TEST(FileFilters, MatchingIgnoresCase) {
    EXPECT_TRUE(FilterMatches("*.tab;*.kws", "PARCELS.TAB"));
    EXPECT_TRUE(FilterMatches("*.tab;*.kws", "start.Kws"));
    EXPECT_FALSE(FilterMatches("*.tab;*.kws", "parcels.dat"));
    // "*.*" takes a name without any dot, so it is not compared literally.
    EXPECT_TRUE(FilterMatches("*.*", "README"));
}

}  // namespace

namespace {

struct KindCase {
    FileDlgType type;
    int position;
    FileKind kind;
};

// Positions count from 0. A position past the list falls back instead of failing: the open list
// has ten entries, so position 10 gives kind 1 as position 0 does, and position 12 of the window
// images gives 31 like position 0.
TEST(FileDlgTypes, PositionsGiveKinds) {
    const KindCase cases[] = {
        {kFileDlgOpenTables, 0, 1},     {kFileDlgOpenTables, 2, 63},     {kFileDlgOpenTables, 9, 20},
        {kFileDlgOpenTables, 10, 1},    {kFileDlgImport, 5, 81},         {kFileDlgScriptSources, 3, 0},
        {kFileDlgScriptProjects, 1, 0}, {kFileDlgScriptProjects, 0, 42}, {kFileDlgQueries, 4, 67},
        {kFileDlgReports, 0, 70},       {kFileDlgSaveTable, 3, 63},      {kFileDlgSaveTable, 7, 1},
        {kFileDlgExport, 4, 85},        {kFileDlgWindowImage, 6, 48},    {kFileDlgWindowImage, 0, 31},
        {kFileDlgWindowImage, 12, 31},  {kFileDlgSaveScript, 3, 0},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(FileDlgKindOfPosition(c.type, c.position), c.kind) << c.type << " " << c.position;
}

// This direction is not the inverse of the one above. Position 4 of the queries gives kind 67, but
// kind 67 gives position 1; for saving a table, position 3 gives 63, yet 63 gives position 0.
// Position 0 is also the answer for kind 99, so it does not prove that a kind is in the list.
TEST(FileDlgTypes, KindsGivePositions) {
    const KindCase cases[] = {
        {kFileDlgOpenTables, 2, 63}, {kFileDlgOpenTables, 0, 1},   {kFileDlgOpenTables, 0, 99},
        {kFileDlgImport, 6, 27},     {kFileDlgSaveTable, 1, 2},    {kFileDlgSaveTable, 0, 63},
        {kFileDlgExport, 4, 85},     {kFileDlgWindowImage, 9, 47}, {kFileDlgSaveScript, 2, 42},
        {kFileDlgSaveScript, 3, 37}, {kFileDlgQueries, 1, 67},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(FileDlgPositionOfKind(c.type, c.kind), c.position) << c.type << " " << c.kind;
    EXPECT_EQ(FileDlgFamilyItem(2), 520);
    EXPECT_EQ(FileDlgFamilyItem(4), 0);
}

TEST(FileDlgTypes, FlagsChooseTheListAndItsFilter) {
    EXPECT_EQ(FileDlgTypeForFlags(0, 0x200), kFileDlgOpenTables);
    EXPECT_EQ(FileDlgTypeForFlags(0, 0x4), kFileDlgImport);
    EXPECT_EQ(FileDlgTypeForFlags(1, 0x8), kFileDlgSaveTable);
    // The extra flag changes only the string, 2065 instead of 2020; the dialog type passed is the
    // same in both calls.
    EXPECT_EQ(FileDlgListString(kFileDlgSaveTable, 0x8 | 0x200000), 2065);
    EXPECT_EQ(FileDlgListString(kFileDlgSaveTable, 0x8), 2020);
    std::vector<FilterEntry> f = FileDlgFilter(kFileDlgOpenTables, 0);
    // An assertion rather than an expectation, because the lines below index into the list.
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[0].patterns, "*.tab");
    EXPECT_EQ(f[2].patterns, "*.mdb");
    EXPECT_EQ(f[5].patterns, "*.shp");
    f = FileDlgFilter(kFileDlgWindowImage, 0);
    ASSERT_EQ(f.size(), 10u);
    EXPECT_EQ(f[5].description, "PNG (*.png)");
}

TEST(PlacesBar, PreferenceFoldersThatExistBecomePlaces) {
    PrefsCreate();
    std::string tables = OrvTestFolder("places_tables");
    char folder[260] = {};
    // PrefsSet is told 260 bytes, so every buffer here has that full size, with the text at its
    // start.
    std::snprintf(folder, sizeof folder, "%s", tables.c_str());
    PrefsSet(folder, 11, 0, 260);
    char gone[260] = "/no/such/folder";
    PrefsSet(gone, 11, 6914, 260);
    char empty[260] = {};
    PrefsSet(empty, 11, 5122, 260);
    PrefsSet(empty, 11, 256, 260);
    PlacesRecord r;
    // A false result does not mean an empty record: the folder that exists is still in it, as the
    // next lines check.
    EXPECT_FALSE(PlacesBuild(&r));  // one folder is missing
    ASSERT_EQ(r.places.size(), 1u);
    EXPECT_EQ(r.places[0].folder, tables);
    EXPECT_EQ(r.places[0].label, "Tables Folder");
    // The search ignores a trailing slash and gives the index of the place, or -1 when no place
    // has that folder.
    EXPECT_EQ(PlacesFind(&r, (tables + "/").c_str()), 0);
    EXPECT_EQ(PlacesFind(&r, "/tmp"), -1);
    // The same record is built again below, so its first contents are released here.
    PlacesFree(&r);
    // Without any folder the default data folder is the one place.
    PrefsSet(empty, 11, 0, 260);
    PrefsSet(empty, 11, 6914, 260);
    ASSERT_TRUE(PlacesBuild(&r));
    ASSERT_EQ(r.places.size(), 1u);
    EXPECT_EQ(r.places[0].label, "Tables Folder");
}

}  // namespace

#include "core/errors.h"
#include "frame_support.h"
#include "kestrel/runtext.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"

namespace {

TEST(FileDlgRun, ChosenFileGivesTheKindOfItsType) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    // The extension is in capitals and the kind starts as 1, so the 76 below must come from the
    // chosen name, with case ignored.
    std::string chosen = OrvTestFolder("dlg") + "/Roads.SHP";
    pwl_dlg_set_test_file(chosen.c_str());
    char path[260] = {};
    FileKind kind = 1;
    // The dialog answers 2 for a chosen file and 1 for a cancelled one.
    EXPECT_EQ(OpenFileDialogRun(path, "Open", 0, &kind), 2);
    EXPECT_EQ(std::string(path), chosen);
    EXPECT_EQ(kind, 76);
    // Nothing chosen: cancelled, the kind untouched.
    pwl_dlg_set_test_file("");
    kind = 63;
    EXPECT_EQ(OpenFileDialogRun(path, "Open", 0, &kind), 1);
    EXPECT_EQ(kind, 63);
    // Saving a window as PNG, the extension forced from the kind.
    pwl_dlg_set_test_file((OrvTestFolder("dlg") + "/map").c_str());
    kind = 64;
    EXPECT_EQ(SaveFileDialogRun(path, "Save", 0x400 | 0x10000, &kind, nullptr, nullptr), 2);
    EXPECT_EQ(std::string(path), OrvTestFolder("dlg") + "/map.png");
    // Null takes the prepared answer away, whereas the empty string above means a cancelled
    // dialog. Without this the next test would inherit the answer.
    pwl_dlg_set_test_file(nullptr);
    ErrClear();
}

TEST(FileDlgRun, OpenTablesFileCannotBeSavedOver) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    std::string tab = OrvTestFolder("dlgsave") + "/parcels.tab";
    std::string create = "Create Table Parcels (Name Char(10)) File \"" + tab + "\"";
    ASSERT_TRUE(RunStatementText(create.c_str(), 1));
    QueuedErrors q;
    char path[260];
    std::snprintf(path, sizeof path, "%s", tab.c_str());
    // The path is that of the open table's own file, so it is refused even with no flags set.
    EXPECT_FALSE(SaveNameCheck(path, 0, 1));
    EXPECT_TRUE(ErrIsQueued(kMsgSaveNameInUse));
    ErrClear();
    std::string other = OrvTestFolder("dlgsave") + "/other.tab";
    std::snprintf(path, sizeof path, "%s", other.c_str());
    EXPECT_TRUE(SaveNameCheck(path, 0, 1));
    // A new table's name (0x20): a free alias passes, one in use does not.
    EXPECT_TRUE(SaveNameCheck(path, 0x20, 1));
    // A different file in another folder, but its last part gives the alias Parcels, which the
    // open table already has. The alias decides here, not the path.
    std::string taken = OrvTestFolder("dlgsave") + "/sub/parcels.tab";
    std::snprintf(path, sizeof path, "%s", taken.c_str());
    EXPECT_FALSE(SaveNameCheck(path, 0x20, 1));
    ErrClear();
    // A table's name (0x40) stays the table's own; it is refused when the
    // open table's data file or definition has that name.
    std::snprintf(path, sizeof path, "%s", other.c_str());
    EXPECT_TRUE(SaveNameCheck(path, 0x40, 1));
    EXPECT_EQ(std::string(path), other);
    std::string data = OrvTestFolder("dlgsave") + "/parcels.dat";
    std::snprintf(path, sizeof path, "%s", data.c_str());
    EXPECT_FALSE(SaveNameCheck(path, 0x40, 1));
    ErrClear();
    ASSERT_TRUE(RunStatementText("Close Table Parcels", 1));
}

}  // namespace
