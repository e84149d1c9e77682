// The GML library's start and end, through the built library loaded by name
// from the program's library folder as the program loads it, and copies of it
// beside a missing or an incomplete text library.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gmlbridge/base/errorlist.h"
#include "gmlbridge/base/init.h"
#include "gmlbridge/gmlbridge.h"
#include "tests/gmlbridge/gmltest.h"
#include "tests/support/testsupport.h"

namespace {
namespace fs = std::filesystem;

// One load of a library file: its start and end entries.
struct LoadedBridge {
    void* module = nullptr;
    GmlInitUtilitiesFn init = nullptr;
    GmlUtilTermFn term = nullptr;
    explicit LoadedBridge(const std::string& path) {
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) return;
        init = reinterpret_cast<GmlInitUtilitiesFn>(dlsym(module, kGmlInitUtilitiesName));
        term = reinterpret_cast<GmlUtilTermFn>(dlsym(module, kGmlUtilTermName));
    }
    ~LoadedBridge() {
        if (module) dlclose(module);
    }
    bool Start() { return init && init(kGmlBridgeLibrary, false, nullptr); }
    void End() {
        if (term) term();
    }
};

// A folder holding a copy of the library and, when given, a text library.
std::string FolderWithCopy(const std::string& name, const std::string& textLibrary) {
    const std::string folder = OrvTestFolder(name);
    fs::copy_file(GmlLibraryPath(kGmlBridgeLibrary), folder + "/" + kGmlBridgeLibrary,
                  fs::copy_options::overwrite_existing);
    if (!textLibrary.empty())
        fs::copy_file(textLibrary, folder + "/libLexibank.so", fs::copy_options::overwrite_existing);
    return folder;
}

TEST(GmlLibraryLoad, StartsOnceEndsAndStartsAgain) {
    LoadedBridge bridge(GmlLibraryPath(kGmlBridgeLibrary));
    ASSERT_NE(bridge.module, nullptr) << dlerror();
    ASSERT_NE(bridge.init, nullptr);
    ASSERT_NE(bridge.term, nullptr);
    ASSERT_TRUE(bridge.Start());
    // A second start is refused without effect.
    EXPECT_FALSE(bridge.Start());
    bridge.End();
    // Nothing of the first start is left to refuse the next.
    ASSERT_TRUE(bridge.Start());
    bridge.End();
    bridge.End();
}

TEST(GmlLibraryLoad, ExportsOnlyItsEntries) {
    LoadedBridge bridge(GmlLibraryPath(kGmlBridgeLibrary));
    ASSERT_NE(bridge.module, nullptr);
    // The utility layer and the program's code it runs stay inside.
    EXPECT_EQ(dlsym(bridge.module, "UtilAlloc"), nullptr);
    EXPECT_EQ(dlsym(bridge.module, "_Z9UtilAllocmPPvbb"), nullptr);
    EXPECT_EQ(dlsym(bridge.module, "_Z14StrCopyBoundedPcPKcm"), nullptr);
    // So do the coordinate systems and the program's routines under them.
    EXPECT_EQ(dlsym(bridge.module, "_Z12ParseSrsNamePKcb"), nullptr);
    EXPECT_EQ(dlsym(bridge.module, "_Z12Proj8ForwardPK6DPointPS_PK11CoordSysRecj"), nullptr);
}

TEST(GmlLibraryLoad, DoesNotStartWithoutItsTextLibrary) {
    const std::string folder = FolderWithCopy("bridge-alone", "");
    {
        LoadedBridge bridge(folder + "/" + kGmlBridgeLibrary);
        ASSERT_NE(bridge.module, nullptr) << dlerror();
        EXPECT_FALSE(bridge.Start());
        // The steps before were undone: with the text library in place a start
        // succeeds in the same load.
        fs::copy_file(GmlLibraryPath("libLexibank.so"), folder + "/libLexibank.so");
        EXPECT_TRUE(bridge.Start());
        bridge.End();
    }
    fs::remove(folder + "/libLexibank.so");
}

TEST(GmlLibraryLoad, DoesNotStartWithoutTheSortTables) {
    const std::string folder = FolderWithCopy("bridge-nosort", ORV_GML_NOSORT_LEXIBANK);
    LoadedBridge bridge(folder + "/" + kGmlBridgeLibrary);
    ASSERT_NE(bridge.module, nullptr) << dlerror();
    EXPECT_FALSE(bridge.Start());
    EXPECT_FALSE(bridge.Start());
}

TEST(GmlLibraryStart, AHeapManagerThatExistsStopsTheStartBeforeTheErrorList) {
    cResourceDLL* source = UtilGetTextSource();
    ASSERT_TRUE(HeapManager::Create(0, nullptr));
    EXPECT_FALSE(UtilInitCreate(0, nullptr, kUtilOpenFileCap, false, nullptr, kUtilCacheBlocks,
                                kUtilCacheBlockSize, kGmlBridgeLibrary));
    EXPECT_FALSE(UtilErrorListExists());
    EXPECT_FALSE(UtilInitialised());
    HeapManager::Destroy();
    UtilSetTextSource(source);
}

// The national agency's reader as the library exports it by name, for hosts
// that use it without the host-facing import object.
TEST(GmlLibraryLoad, TheAgencyReaderIsExportedByName) {
    LoadedBridge bridge(GmlLibraryPath(kGmlBridgeLibrary));
    ASSERT_NE(bridge.module, nullptr) << dlerror();
    ASSERT_TRUE(bridge.Start());
    using CreateFn = void* (*)(const char*);
    using DestroyFn = long (*)(void*);
    auto create = reinterpret_cast<CreateFn>(dlsym(bridge.module, "CreateOVOSGBImport"));
    auto destroy = reinterpret_cast<DestroyFn>(dlsym(bridge.module, "DestroyOVGMLImport"));
    auto row = reinterpret_cast<GmlRowDataFn>(dlsym(bridge.module, kGmlRowDataName));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    ASSERT_NE(row, nullptr);
    const std::string folder = OrvTestFolder("agency-export");
    const std::string product = folder + "/product.gml", other = folder + "/other.gml";
    ASSERT_TRUE(WriteTextFile(product,
                              "<?xml version=\"1.0\"?><osgb:FeatureCollection xmlns:osgb=\""
                              "http://www.ordnancesurvey.co.uk/xml/namespaces/osgb\"/>"));
    ASSERT_TRUE(WriteTextFile(other, "<?xml version=\"1.0\"?><FeatureCollection/>"));
    void* reader = create(product.c_str());
    EXPECT_NE(reader, nullptr);
    EXPECT_EQ(destroy(reader), 0);
    EXPECT_EQ(create(other.c_str()), nullptr);
    EXPECT_EQ(destroy(nullptr), 0);
    // Outside a host's Row there is no row data to reach.
    EXPECT_EQ(row(1), nullptr);
    bridge.End();
}

}  // namespace
