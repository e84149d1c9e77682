// Paths, file names, kinds and folders.
#include <unistd.h>

#include <cstring>

#include "core/errors.h"
#include "core/file.h"
#include "core/path.h"
#include "tests/files/files_test.h"
#include "tests/support/testsupport.h"

namespace {
// The path is rewritten in place, so the buffer has the full path size. The copy into it is
// unchecked, so inputs must be shorter than kPathSize.
std::string Abs(const char* in) {
    char buf[kPathSize];
    std::strcpy(buf, in);
    PathMakeAbsolute(buf);
    return buf;
}

TEST(Paths, MakeAbsoluteTable) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    // Both kinds of slash are accepted, repeated ones are merged, and a drive letter is dropped. A
    // step up from the root stays at the root, so the third one in the last row changes nothing.
    // Names such as "..b" and ".c" are ordinary names.
    struct Case {
        const char* in;
        std::string want;
    } cases[] = {
        {"/a/./b/../c.tab", "/a/c.tab"},
        {"/../x", "/x"},
        {"/", "/"},
        {"/a/b/", "/a/b"},
        {"//server//share/x", "/server/share/x"},
        {"\\data\\roads.tab", "/data/roads.tab"},
        {"C:\\data\\roads.tab", "/data/roads.tab"},
        {"a/b", here + "/a/b"},
        {"./a/../b", here + "/b"},
        {"/a/..b/.c", "/a/..b/.c"},
        {"/a/b/../../..", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(Abs(c.in), c.want) << c.in;
}

TEST(Paths, TooLongPathsAreRefused) {
    std::string longName = "/" + std::string(300, 'x');
    FileName n;
    EXPECT_EQ(FileNameParse(longName.c_str(), &n, 0), 0);
    // Each part is shorter than the name refused above, but together they make 1 + 200 + 1 + 70 =
    // 272 characters, so the whole path has a limit too.
    std::string deep = "/" + std::string(200, 'a') + "/" + std::string(70, 'b');
    EXPECT_EQ(FileNameParse(deep.c_str(), &n, 0), 0);
    EXPECT_EQ(OrvTestQueuedIds(), "19703");
    EXPECT_EQ(FileNewHandleAny(deep.c_str(), 0), 0);
    // These tests have no fixture to clear the messages, so the one from the last call is dropped
    // here.
    ErrClear();
}

TEST(Paths, ParseWithKinds) {
    // Kind 5 puts its extension in place of ".tab", while ".old" is kept as part of the name and
    // ".ind" is added after it. Kind 3 adds nothing to a bare name. Trailing blanks are dropped.
    struct Case {
        const char* in;
        FileKind kind;
        const char* name;
    } cases[] = {
        {"/w/map1", 5, "map1.MAP"},         {"/w/map1", 3, "map1"},
        {"/w/roads.tab", 5, "roads.map"},   {"/w/roads.old", 7, "roads.old.ind"},
        {"/w/roads.tab  ", 1, "roads.tab"}, {"/w/Roads.TAB", 6, "Roads.ID"},
    };
    for (const Case& c : cases) {
        FileName n;
        ASSERT_EQ(FileNameParse(c.in, &n, c.kind), 1) << c.in;
        EXPECT_STREQ(n.name, c.name) << c.in;
        char folder[kPathSize];
        FolderGetText(n.folder, folder);
        EXPECT_STREQ(folder, "/w/");
        EXPECT_EQ(n.kind, c.kind);
    }
}

TEST(Paths, SetExtensionTable) {
    // A known extension such as ".txt" is replaced, but ".old" stays and the new one follows it.
    // Blanks around the base name go. A single "." leaves a bare dot at the end, and an empty
    // extension leaves this name as it is.
    struct Case {
        const char* in;
        const char* ext;
        const char* want;
    } cases[] = {
        {"/d/roads.txt", ".TAB", "/d/roads.TAB"},
        {"/d/roads.old", ".TAB", "/d/roads.old.TAB"},
        {"/d/roads .dbf", ".TAB", "/d/roads.TAB"},
        {"/d/  roads", ".TAB", "/d/roads.TAB"},
        {"/d/x.tab", ".", "/d/x."},
        {"/d/noext", "", "/d/noext"},
    };
    for (const Case& c : cases) {
        char buf[kPathSize];
        std::strcpy(buf, c.in);
        EXPECT_STREQ(PathSetExtension(buf, c.ext), c.want) << c.in;
    }
}

// Companion files follow the case the user wrote the extension in.
TEST(Paths, KindExtensionKeepsTheCaseOfTheName) {
    // Only an extension wholly in lower case gives a lower-case result. Mixed case, no extension,
    // or one without letters, such as ".001", gives upper case.
    struct Case {
        const char* in;
        FileKind kind;
        const char* want;
    } cases[] = {
        {"/d/parcels.tab", 17, "/d/parcels.dat"},
        {"/d/parcels.tab", 5, "/d/parcels.map"},
        {"/d/parcels.tab", 1, "/d/parcels.tab"},
        {"/d/Parcels.TAB", 6, "/d/Parcels.ID"},
        {"/d/parcels.Tab", 17, "/d/parcels.DAT"},
        {"/d/parcels", 1, "/d/parcels.TAB"},
        {"/d/v2/parcels.001", 17, "/d/v2/parcels.001.DAT"},
    };
    for (const Case& c : cases) {
        char buf[kPathSize];
        EXPECT_STREQ(PathCopyWithKindExt(buf, c.in, c.kind), c.want) << c.in << " kind " << c.kind;
    }
}

TEST(Paths, SplitDropCompanionAlias) {
    char p[kPathSize] = "/data/sub/roads.tab \t";
    char name[kFileNameSize];
    // The path is cut in place to its folder, with the slash kept, and the blank and tab at the
    // end do not reach the name.
    PathSplitName(p, name);
    EXPECT_STREQ(p, "/data/sub/");
    EXPECT_STREQ(name, "roads.tab");
    char out[kPathSize];
    // Only the last extension is removed.
    EXPECT_STREQ(PathDropExtension("/d/a.b.c", out), "/d/a.b");
    // A ".tab" name is reduced to its bare dot, ready for another extension; the ".dbf" name gets
    // ".TAB" instead.
    EXPECT_STREQ(PathCompanionName(out, "/d/x.tab"), "/d/x.");
    EXPECT_STREQ(PathCompanionName(out, "/d/x.dbf"), "/d/x.TAB");
    char alias[40];
    // The last extension is dropped, other characters that do not fit become underscores, and a
    // leading digit gets one in front. The long name is cut to 30 characters.
    struct Case {
        const char* in;
        const char* want;
    } aliases[] = {
        {"C:\\data\\1st street.tab", "_1st_street"},
        {"/d/roads.tab", "roads"},
        {"/d/a-b c.x.tab", "a_b_c_x"},
        {"/d/very_long_name_for_a_table_of_roads.tab", "very_long_name_for_a_table_of_"},
    };
    for (const Case& c : aliases) EXPECT_STREQ(PathToAlias(c.in, alias), c.want) << c.in;
}

TEST(Paths, KindTable) {
    EXPECT_STREQ(FileKindExtension(1), ".TAB");
    EXPECT_FALSE(FileKindForced(1));
    EXPECT_TRUE(FileKindForced(5));
    EXPECT_STREQ(FileKindExtension(44), ".BIL");
    EXPECT_STREQ(FileKindExtension(85), ".csv");
    EXPECT_TRUE(FileKindForced(84));
    // The result is an empty string, not a null pointer, which this comparison would refuse.
    EXPECT_STREQ(FileKindExtension(86), "");
}

TEST(Paths, HandlesNameFoldersAndRelativePaths) {
    std::string dir = FilesTestDir("relative");
    HandleScope scope;
    FileHandle base = scope.New(dir + "base.tab", 1);
    char out[kPathSize];
    FileGetFolder(base, out);
    EXPECT_EQ(std::string(out), dir);
    FileGetName(base, out);
    EXPECT_STREQ(out, "base.tab");
    FileGetPath(base, out);
    EXPECT_EQ(std::string(out), dir + "base.tab");
    // Neither the folder "sub" nor the file exists: a handle only names a path, and nothing is
    // opened here.
    FileHandle sub = scope.New(dir + "sub/t.tab", 1);
    FileGetRelativeName(sub, out, base);
    EXPECT_STREQ(out, "sub/t.tab");
    char rel[kPathSize] = "other\\x.tab";
    // The path is taken from the folder of the base file, not from the current folder, and its
    // backslash is turned.
    PathResolveRelative(rel, base);
    EXPECT_EQ(std::string(rel), dir + "other/x.tab");
    char absolute[kPathSize] = "/abs/./y.tab";
    // An absolute path ignores the base and is only tidied.
    PathResolveRelative(absolute, base);
    EXPECT_STREQ(absolute, "/abs/y.tab");
    FileGetPath(999, out);
    // A bad handle still writes to the buffer, so the caller does not read the path left from
    // before.
    EXPECT_STREQ(out, "");
    EXPECT_EQ(OrvTestQueuedIds(), "367");
    // A companion handle from a base handle gets the kind's extension, in the base name's case.
    FileHandle idx = FileNewHandleFor(base, nullptr, 7);
    FileGetName(idx, out);
    EXPECT_STREQ(out, "base.ind");
    // This handle was not made through the scope, so it is released by hand.
    FileRelease(idx);
}

TEST(Paths, CaseInsensitiveLookupAndFolders) {
    std::string dir = FilesTestDir("case");
    ASSERT_EQ(FolderCreateTree((dir + "Sub/Deeper").c_str()), 1);
    EXPECT_EQ(PathIsFolder((dir + "Sub/Deeper").c_str()), 1);
    // A folder that is already there counts as success.
    EXPECT_EQ(FolderCreateTree((dir + "Sub").c_str()), 1);
    WriteBytes(dir + "Sub/Deeper/Data.TXT", "x");
    char out[kPathSize];
    // Every part of the path is matched without regard to case, not just the file name, and the
    // result has the spelling found on disk.
    ASSERT_EQ(PathFindCase((dir + "sub/deeper/data.txt").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir + "Sub/Deeper/Data.TXT");
    EXPECT_EQ(PathFindCase((dir + "sub/nothing.txt").c_str(), out, sizeof out), 0);
    EXPECT_EQ(PathFileExists((dir + "SUB/deeper/data.txt").c_str(), 0), 1);
    EXPECT_EQ(PathFileExists((dir + "SUB/deeper/data").c_str(), 4), 0);  // kind 4 does not force .TXT
    EXPECT_EQ(PathAccess((dir + "sub/DEEPER/data.txt").c_str(), 4), 0);
    EXPECT_EQ(FolderCreateTree(nullptr), 0);
}

TEST(Paths, ListingScopeFindsNamesAndNoticesRemovals) {
    std::string dir = FilesTestDir("listing");
    WriteBytes(dir + "Roads.TAB", "t");
    WriteBytes(dir + "Roads.DAT", "d");
    char out[kPathSize];
    {
        // While this object lives, a folder's listing is kept between look-ups. The braces end its
        // life before the last part of the test.
        PathListingScope listings;
        ASSERT_EQ(PathFindCase((dir + "roads.tab").c_str(), out, sizeof out), 1);
        EXPECT_EQ(std::string(out), dir + "Roads.TAB");
        EXPECT_EQ(PathFindCase((dir + "roads.map").c_str(), out, sizeof out), 0);
        // Made after the folder was listed, under its exact name: found all the same.
        WriteBytes(dir + "roads.id", "i");
        ASSERT_EQ(PathFindCase((dir + "roads.id").c_str(), out, sizeof out), 1);
        // Removed after the listing: not found.
        ASSERT_EQ(std::remove((dir + "Roads.DAT").c_str()), 0);
        // The kept listing dates from before the removal, so a name in it is not enough to report
        // the file as found.
        EXPECT_EQ(PathFindCase((dir + "roads.dat").c_str(), out, sizeof out), 0);
    }
    // Without the scope every look-up lists the folder again.
    WriteBytes(dir + "Roads.MAP", "m");
    ASSERT_EQ(PathFindCase((dir + "roads.map").c_str(), out, sizeof out), 1);
    EXPECT_EQ(std::string(out), dir + "Roads.MAP");
}

TEST(Paths, EnterAndLeaveFolder) {
    std::string dir = FilesTestDir("enter");
    HandleScope scope;
    // The file itself is never written, because entering needs only its folder.
    FileHandle h = scope.New(dir + "f.txt");
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    char saved[2 * kPathSize];
    FileEnterFolder(h, saved);
    char now[4096];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    // getcwd gives no slash at the end, so one is added. It also resolves symbolic links, so the
    // test folder's path must not contain any.
    EXPECT_EQ(std::string(now) + "/", dir);
    // The current folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    FileLeaveFolder(saved);
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, before);
}
}  // namespace
