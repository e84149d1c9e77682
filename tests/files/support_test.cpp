// Normalisation tables, support-file folders, search paths and directory search.
#include "core/support.h"

#include <cstring>

#include "core/basics.h"
#include "core/collate.h"
#include "core/errors.h"
#include "core/platform.h"
#include "tests/files/files_test.h"
#include "tests/support/testsupport.h"

namespace {
// Checks byte-weight tables and the comparisons built on them, the search for support files,
// directory search and library loading. FullTable writes the source text of a complete table: the
// tokens in head come first and so take the first weights, then each byte from 1 to 255 that is
// not in skip follows as a token of its own. Bytes named in head belong in skip too, or they would
// be set twice. Byte 0 gets no token and keeps weight 0. Support folders and dialog hooks are
// shared by the process, so the test that changes them puts them back.
std::string FullTable(const std::string& head, std::initializer_list<int> skip) {
    std::string t = head;
    for (int b = 1; b < 256; ++b) {
        bool used = false;
        for (int s : skip) used = used || s == b;
        if (!used) {
            char tok[8];
            std::snprintf(tok, sizeof tok, "0x%02x;", b);
            t += tok;
        }
    }
    return t;
}

TEST(Collate, CompilesWeightsAndGroups) {
    unsigned char table[256];
    // The weight starts at 1 and rises by one per token: byte 1 gets 1, byte 2 gets 2, the group
    // in brackets shares 3, and 0x42 gets 4.
    std::string text = FullTable("@0x01;0x01;0x02;(0x41;0x61);0x42;", {1, 2, 0x41, 0x61, 0x42});
    char why[256] = "";
    ASSERT_EQ(NormTableCompile(text.c_str(), table, why, sizeof why), 1) << why;
    EXPECT_EQ(table[1], 1);
    EXPECT_EQ(table[2], 2);
    EXPECT_EQ(table[0x41], 3);
    EXPECT_EQ(table[0x61], 3);
    EXPECT_EQ(table[0x42], 4);
    EXPECT_EQ(table[0], 0);
    // The weight may also follow the at sign as a token of its own.
    std::string split = FullTable("@;0x10;0x01;", {1});
    ASSERT_EQ(NormTableCompile(split.c_str(), table, why, sizeof why), 1) << why;
    EXPECT_EQ(table[1], 0x10);
}

TEST(Collate, TableErrorsAreExplained) {
    unsigned char table[256];
    char why[256];
    // Each table has one fault, and says is a part of the message it must cause: byte 1 given
    // twice, byte 0x20 left out, a value above one byte, a token that is no number, and a start
    // weight above one byte.
    struct Case {
        std::string text;
        const char* says;
    } cases[] = {
        {FullTable("0x01;0x01;", {1}), "set twice"}, {FullTable("", {0x20}), "never set"},
        {FullTable("0x100;", {}), "0x100"},          {FullTable("zz;", {}), "zz"},
        {FullTable("@0x200;", {}), "@0x200"},
    };
    for (const Case& c : cases) {
        // Cleared so that the message of the previous case cannot satisfy this one.
        why[0] = 0;
        EXPECT_EQ(NormTableCompile(c.text.c_str(), table, why, sizeof why), 0) << c.says;
        EXPECT_NE(std::strstr(why, c.says), nullptr) << why;
    }
}

TEST(Collate, LoadedTablesSignaturesAndComparison) {
    ASSERT_NE(NormTableMain(), nullptr);
    EXPECT_EQ(NormSignatureMain(), Crc16(NormTableMain(), 256));
    // The 95 printable ASCII characters, codes 32 to 126.
    EXPECT_EQ(NormSignaturePrintable(), Crc16(NormTableMain() + 32, 95));
    // The pointers are compared, so this is the main table itself and not a copy.
    EXPECT_EQ(NormTableForSignature(0x1234), NormTableMain());
    // The signature checks above compare Crc16 with itself and would pass for any variant; this
    // fixed value pins the variant.
    EXPECT_EQ(Crc16("abc", 3), 0x9738);
    EXPECT_EQ(StrCompareMapped("Roads", "rOADS"), 0);
    // By plain byte value 'B' (0x42) would sort before 'a' (0x61); the weights put the letters in
    // alphabetical order.
    EXPECT_LT(StrCompareMapped("apple", "Banana"), 0);
    EXPECT_GT(StrCompareMapped("b", "A"), 0);
    // When one text begins the other, the shorter one sorts first.
    EXPECT_LT(StrCompareMapped("ab", "abc"), 0);
    EXPECT_EQ(StrCompareMapped("caf\xE9", "CAF\xC9"), 0);  // accented capitals with their small letters
    std::string longA(400, 'a'), longB(400, 'A');
    EXPECT_EQ(StrCompareMapped(longA.c_str(), longB.c_str()), 0);  // through heap copies
    char text[] = "aB";
    // Maps in place, so text is an array and not a literal. 'a' ends up with the weight of 'A'.
    StrMapBytes(text, NormTableMain());
    EXPECT_EQ(static_cast<unsigned char>(text[0]), NormTableMain()['A']);
}

TEST(Support, StandardFoldersInTheirOrder) {
    std::string dir = FilesTestDir("support");
    FolderKey saved[kStdFolderCount];
    // The folder slots outlive this test, so they are kept here and restored at the end.
    for (int i = 0; i < kStdFolderCount; ++i) saved[i] = SupportFolderGet(i);
    std::string program = dir + "program/", user = dir + "user/", local = dir + "local/";
    for (const std::string& d : {program, user, local}) FolderCreateTree(d.c_str());
    SupportFolderSet(kFolderProgram, FolderIntern(program.c_str()));
    SupportFolderSet(kFolderUserProduct, FolderIntern(user.c_str()));
    // The value 0 empties a slot, which keeps real folders of the machine out of the search.
    SupportFolderSet(kFolderLocalEdition, 0);
    SupportFolderSet(kFolderRoamingEdition, 0);
    SupportFolderSet(kFolderCommonEdition, 0);
    WriteBytes(program + "orvane.prj", "program");
    WriteBytes(user + "orvane.prj", "user");
    WriteBytes(local + "pens.pen", "local");
    char name[kPathSize] = "orvane.prj";
    // Both folders hold orvane.prj, and the user's copy wins over the program's. The full path
    // replaces the name in place, hence the kPathSize buffer.
    ASSERT_EQ(FindSupportFile(name, 34, 0), 1);
    EXPECT_EQ(std::string(name), user + "orvane.prj");
    std::strcpy(name, "pens.pen");
    EXPECT_EQ(FindSupportFile(name, 33, 1), 0);  // the local folder was not there at start
    SupportFolderSet(kFolderLocalEdition, FolderIntern(local.c_str()));
    // name was not refilled, so this also relies on the failed search having left it unchanged.
    ASSERT_EQ(FindSupportFile(name, 33, 0), 1);
    EXPECT_EQ(std::string(name), local + "pens.pen");
    SupportSetDialogs(
        [](char* path, const char*, FileKind) {
            std::strcpy(path, "/chosen/file.abb");
            return 2;
        },
        nullptr);
    std::strcpy(name, "none.abb");
    // No folder holds none.abb, so the dialog's answer is taken. The dialog returns 2, but the
    // caller still gets 1.
    ASSERT_EQ(FindSupportFile(name, 14, 1), 1);
    EXPECT_STREQ(name, "/chosen/file.abb");
    SupportSetDialogs(nullptr, nullptr);
    for (int i = 0; i < kStdFolderCount; ++i) SupportFolderSet(i, saved[i]);
}

TEST(Support, FolderSlots) {
    FolderSetForSlot(6, "/proj/lists/");
    FolderSetForSlot(9, "/ignored/");
    char out[kPathSize];
    FolderGetForSlot(6, out, sizeof out);
    EXPECT_STREQ(out, "/proj/lists/");
    // A size of 5 leaves room for four characters and the terminator.
    FolderGetForSlot(6, out, 5);
    EXPECT_STREQ(out, "/pro");
    // An unknown slot clears the buffer, so the old "/pro" does not linger.
    FolderGetForSlot(42, out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST(Support, SearchPathFindsFilesInTrees) {
    std::string dir = FilesTestDir("search");
    FolderCreateTree((dir + "one/two/three").c_str());
    FolderCreateTree((dir + "other").c_str());
    WriteBytes(dir + "one/two/three/roads.TAB", "x");
    SearchPathRec rec = {};
    // The folders are separated by semicolons. The first is empty, so the search must go on to the
    // second and down two levels inside it.
    std::snprintf(rec.list, sizeof rec.list, "%sother;%sone", dir.c_str(), dir.c_str());
    rec.on = 1;
    char out[kPathSize];
    ASSERT_EQ(SearchPathFind(&rec, "roads", 1, out, sizeof out), 1);
    // The name was given without its extension, and the result carries the spelling found on disk.
    EXPECT_EQ(std::string(out), dir + "one/two/three/roads.TAB");
    rec.on = 0;
    EXPECT_EQ(SearchPathFind(&rec, "roads", 1, out, sizeof out), 0);
    std::string named = dir + "one/two/three/roads";
    // The list is still switched off, but a name with its own folder does not need it.
    EXPECT_EQ(SearchPathFind(&rec, named.c_str(), 1, out, sizeof out), 1);
    EXPECT_EQ(FindFileInTree(dir.c_str(), "roads.tab", 1, out, 10), 0);  // does not fit
    // The loaded record belongs to the caller and goes back through SearchPathFree.
    SearchPathRec* loaded = SearchPathLoad();
    ASSERT_NE(loaded, nullptr);
    SearchPathFree(loaded);
}

TEST(Platform, DirectorySearchByAttributes) {
    std::string dir = FilesTestDir("find");
    FolderCreateTree((dir + "folder").c_str());
    WriteBytes(dir + "plain.TAB", "x");
    WriteBytes(dir + ".hidden", "x");
    FindSearch s;
    std::vector<std::string> dirs, files;
    // Asking for directories leaves out plain.TAB. The entries "." and ".." may turn up and are
    // passed over.
    for (Flag16 ok = FindFirstMatching((dir + "*").c_str(), kFindAttrDirectory, &s); ok;
         ok = FindNextMatching(&s))
        if (std::strcmp(s.name, ".") && std::strcmp(s.name, "..")) dirs.push_back(s.name);
    FindEnd(&s);
    EXPECT_EQ(dirs, std::vector<std::string>{"folder"});
    // The pattern is in small letters and still matches plain.TAB.
    for (Flag16 ok = FindFirstMatching((dir + "*.tab").c_str(), kFindAttrNormal, &s); ok;
         ok = FindNextMatching(&s))
        files.push_back(s.name);
    FindEnd(&s);
    EXPECT_EQ(files, std::vector<std::string>{"plain.TAB"});
    EXPECT_EQ(FindFirstMatching((dir + "*.none").c_str(), kFindAttrNormal, &s), 0);
    // The search is ended even though the first call found nothing.
    FindEnd(&s);
    // A leading dot is what makes a file hidden here.
    EXPECT_EQ(FindFirstMatching((dir + "*").c_str(), kFindAttrHidden, &s), 1);
    EXPECT_STREQ(s.name, ".hidden");
    FindEnd(&s);
}

TEST(Platform, LibrariesLoadOnlyFromTheProgramsFolder) {
    EXPECT_EQ(LoadLibraryQuiet("/usr/lib/no-such-library.so"), nullptr);
    EXPECT_EQ(OrvTestQueuedIds(), "1335");
    // A library that exists elsewhere is not loaded from there.
    EXPECT_EQ(LoadLibraryQuiet("/lib/x86_64-linux-gnu/libm.so.6"), nullptr);
    // The same single id again shows that the earlier reading had emptied the queue.
    EXPECT_EQ(OrvTestQueuedIds(), "1335");
    // A bare name is looked up in the program's own folder, so this one loads.
    void* res = LoadLibraryQuiet("libOVRES780.so");
    EXPECT_NE(res, nullptr);
    EXPECT_EQ(OsIsNtClass(), 1);
    EXPECT_EQ(SetHandleCount(515), 1);
}
}  // namespace
