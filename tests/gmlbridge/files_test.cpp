// The GML library's file kinds, extensions, temporary names, folders and the
// loading of a library beside a module.
#include "gmlbridge/base/files.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "core/path.h"
#include "gmlbridge/gmlbridge.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/support/testsupport.h"

namespace {

// The lookup ignores case. It answers 0 for a name without an extension, with an empty one or with
// an unknown one; kind 0 has no extension of its own, so the answer cannot be mistaken for a real
// kind.
TEST(GmlFileKinds, ExtensionsByKindAndKindsByExtension) {
    EXPECT_STREQ(UtilFileExtension(kUtilFileKindXml), ".xml");
    EXPECT_STREQ(UtilFileExtension(1), ".TAB");
    EXPECT_STREQ(UtilFileExtension(71), ".swf");
    for (int kind : {0, 37, -1, 72}) EXPECT_EQ(UtilFileExtension(kind), nullptr) << kind;
    EXPECT_EQ(UtilFileExtensionIndex("parcels.tab"), 1);
    EXPECT_EQ(UtilFileExtensionIndex("PARCELS.Tab"), 1);
    EXPECT_EQ(UtilFileExtensionIndex("map.PNG"), 65);
    EXPECT_EQ(UtilFileExtensionIndex("noextension"), 0);
    EXPECT_EQ(UtilFileExtensionIndex("ends.with."), 0);
    EXPECT_EQ(UtilFileExtensionIndex("unknown.zzz"), 0);
}

TEST(GmlFileKinds, SetFileExtensionReplacesAKnownOneAndRemovesTheBlanksBeforeIt) {
    // Only the last extension is looked at, so the ".TAB" in the first row stays. A null extension
    // keeps the old one but still closes up the blanks. ".old" is not a known extension, so ".xml"
    // is added after it. Blanks at the start of the name go too.
    struct Case {
        const char* path;
        const char* extension;
        const char* want;
    } cases[] = {
        {"/data/base.TAB   .XML", ".xml", "/data/base.TAB.xml"},
        {"/data/base.TAB   .XML", nullptr, "/data/base.TAB.XML"},
        {"/data/report", ".xml", "/data/report.xml"},
        {"/data/report.old", ".xml", "/data/report.old.xml"},
        {"/data/   padded.txt", ".xml", "/data/padded.xml"},
    };
    for (const Case& c : cases) {
        // The path is edited in place, so each literal is first copied into a writable buffer.
        char path[256];
        std::snprintf(path, sizeof path, "%s", c.path);
        UtilSetFileExtension(path, c.extension);
        EXPECT_STREQ(path, c.want) << c.path;
    }
    // A name part at its longest loses the extension's last character.
    char path[256];
    // 252 characters and ".xml" make 256, one too many for a buffer of 256 bytes with its
    // terminator, so 255 remain.
    std::string name(252, 'n');
    std::snprintf(path, sizeof path, "%s", name.c_str());
    UtilSetFileExtension(path, ".xml");
    EXPECT_EQ(std::string(path), name + ".xm");
}

// The last dash is the right one even when the folder has dashes too; stoul stops at the ".TMP"
// after the digits.
unsigned long CounterOf(const std::string& name) {
    std::size_t dash = name.rfind('-');
    return std::stoul(name.substr(dash + 1));
}

TEST(GmlFileKinds, TemporaryNamesDifferByTheCounterAndPassExistingFiles) {
    const std::string folder = OrvTestFolder("gmltemp");
    char first[260], second[260];
    // A fixed start makes the expected names exact: 41 first, then 42.
    UtilTempCounterSetForTest(41);
    EXPECT_EQ(UtilTempFileName(first, folder.c_str()), -1);
    EXPECT_EQ(UtilTempFileName(second, folder.c_str()), -1);
    const std::string tid = std::to_string(static_cast<long>(syscall(SYS_gettid)));
    EXPECT_EQ(std::string(first), folder + "/~MAP" + tid + "-41.TMP");
    EXPECT_EQ(CounterOf(second), 42u);
    // Only a name is made; creating the file is left to the caller.
    EXPECT_FALSE(OrvTestFileExists(first));
    // A file of the next name is passed over.
    std::ofstream(folder + "/~MAP" + tid + "-43.TMP") << "taken";
    char third[260];
    UtilTempFileName(third, folder.c_str());
    EXPECT_EQ(CounterOf(third), 44u);
    // After 999,999 the counter starts again at 0.
    UtilTempCounterSetForTest(999999);
    UtilTempFileName(first, folder.c_str());
    UtilTempFileName(second, folder.c_str());
    EXPECT_EQ(CounterOf(first), 999999u);
    EXPECT_EQ(CounterOf(second), 0u);
    // Without a folder, the library's temporary folder.
    UtilSetTempFolder(UtilMakeFolderName(folder.c_str()));
    UtilTempFileName(third, nullptr);
    EXPECT_EQ(std::string(third).rfind(folder + "/~MAP", 0), 0u);
    // The folder is a setting of the whole library, so it is cleared again for the tests that
    // follow.
    UtilSetTempFolder(0);
    EXPECT_TRUE(UtilDeleteFile((folder + "/~MAP" + tid + "-43.TMP").c_str()));
    // Deleting a file that does not exist counts as success.
    EXPECT_TRUE(UtilDeleteFile((folder + "/never-made").c_str()));
}

TEST(GmlFileKinds, AFolderListAtItsLimitGivesTheEmptyFolder) {
    FolderListSetLimit(kUtilFolderListLimit);
    FolderKey key = 1;
    int made = 0;
    // Every folder is new and over 200 characters long, so the list fills up. The count includes
    // the failed call that ends the loop, so more than 100 means that at least 100 folders were
    // taken. The bound of 1000 ends the loop if no call fails.
    for (; key != 0 && made < 1000; ++made) {
        std::string folder = "/gml-limit/" + std::to_string(made) + "/" + std::string(200, 'f');
        key = UtilMakeFolderName(folder.c_str());
    }
    // The limit is lifted before the checks, since the last one has to add a folder again.
    FolderListSetLimit(0);
    EXPECT_EQ(key, 0);
    EXPECT_GT(made, 100);
    char text[kPathSize];
    FolderGetText(0, text);
    EXPECT_STREQ(text, "");
    // The folder text gets its separator.
    FolderGetText(UtilMakeFolderName("/gml-one"), text);
    EXPECT_STREQ(text, "/gml-one/");
}

TEST(GmlFileKinds, ALibraryIsLoadedFromItsModulesFolderAlone) {
    // The handle keeps the bridge loaded while its file name is asked for and used to find the
    // folder. It is closed only before the case that needs the module absent.
    void* bridge = dlopen(GmlLibraryPath(kGmlBridgeLibrary).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(bridge, nullptr);
    char module[4096];
    ASSERT_TRUE(UtilModuleFileName(kGmlBridgeLibrary, module, sizeof module));
    EXPECT_EQ(std::string(module), GmlLibraryPath(kGmlBridgeLibrary));
    // The working folder belongs to the whole process, so loading must leave it as it was, after a
    // success and after a failure.
    char before[4096], after[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    void* texts = nullptr;
    EXPECT_TRUE(UtilLoadLibraryBeside("Lexibank", kGmlBridgeLibrary, &texts));
    EXPECT_NE(texts, nullptr);
    if (texts) dlclose(texts);
    // A start value other than null shows that a failed load sets the result to null.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_FALSE(UtilLoadLibraryBeside("NoSuchLibrary", kGmlBridgeLibrary, &none));
    EXPECT_EQ(none, nullptr);
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    dlclose(bridge);
    // Without that module loaded, the program's own folder (where no text library is).
    void* fromProgram = nullptr;
    EXPECT_FALSE(UtilLoadLibraryBeside("Lexibank", "libNotLoaded.so", &fromProgram));
}

}  // namespace
