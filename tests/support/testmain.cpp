// Shared main of the test programs: a private settings file, no display, and
// the runtime of the layers the test links started as the program starts it
// (frame/startup.cpp). ORV_TEST_HAS_<LAYER> says which layers are linked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/hookcheck.h"
#include "core/hooks.h"
#include "core/messages.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"
#ifdef ORV_TEST_HAS_GEOMETRY
#include "geometry/mapobject.h"
#endif
#ifdef ORV_TEST_HAS_COORDSYS
#include "coordsys/hooks.h"
#endif
#ifdef ORV_TEST_HAS_TABLES
#include "tables/hooks.h"
#endif
#ifdef ORV_TEST_HAS_SELECTION
#include "selection/hooks.h"
#endif
#ifdef ORV_TEST_HAS_KESTREL
#include "kestrel/hooks.h"
#include "kestrel/variables.h"
#endif
#ifdef ORV_TEST_HAS_RASTER
#include "raster/rasterstart.h"
#endif
#ifdef ORV_TEST_HAS_FRAME
#include "frame/hooks.h"
#endif

namespace {

bool StartRuntime(char* why, std::size_t size) {
    if (!CoreStart(why, size)) return false;
#ifdef ORV_TEST_HAS_GEOMETRY
    if (!ObjScratchInit()) {
        std::snprintf(why, size, "%s", LoadResString(kMsgNoMemoryForObjects));
        return false;
    }
#endif
#ifdef ORV_TEST_HAS_COORDSYS
    CoordSysStart();
#endif
#ifdef ORV_TEST_HAS_TABLES
    TablesStart();
#endif
#ifdef ORV_TEST_HAS_SELECTION
    SelectionStart();
#endif
#ifdef ORV_TEST_HAS_KESTREL
    KestrelStart();
#endif
#ifdef ORV_TEST_HAS_RASTER
    RasterStart();
#endif
#ifdef ORV_TEST_HAS_FRAME
    FrameStart();
#endif
    return true;
}

void StopRuntime() {
#ifdef ORV_TEST_HAS_FRAME
    FrameStop();
#endif
#ifdef ORV_TEST_HAS_RASTER
    RasterStop();
#endif
#ifdef ORV_TEST_HAS_SELECTION
    SelectionStop();
#endif
#ifdef ORV_TEST_HAS_COORDSYS
    CoordSysStop();
#endif
#ifdef ORV_TEST_HAS_GEOMETRY
    ObjScratchShutdown();
#endif
    CoreStop();
}

#ifdef ORV_TEST_HAS_KESTREL
// The variables a test declares go with it: a later test's names are its own
// (a column, a table), whatever order the tests run in.
class DropVariables : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { InteractiveVarsClear(); }
};
#endif

// ORVANE_TEST_SHARDS and ORVANE_TEST_SHARD (orv_test SHARDS) pick this
// program's part of the tests. Google Test's own sharding deals the tests out
// by count, so a shard that draws the long desktop tests runs twice as long as
// another: here each test goes, longest first, to the shard with the fewest
// seconds so far, by the seconds ORVANE_TEST_COSTS lists ("Suite.Name
// seconds" a line). A test the list lacks (or all, with no list) counts as
// the list's average.
// Every shard works out the same split from the same list. A filter given on
// the command line keeps Google Test's sharding of what it selects.
bool PickShardTests() {
    const char* shardsText = getenv("ORVANE_TEST_SHARDS");
    const char* indexText = getenv("ORVANE_TEST_SHARD");
    if (!shardsText || !indexText) return true;
    int shards = std::atoi(shardsText);
    int index = std::atoi(indexText);
    if (shards < 1 || index < 0 || index >= shards) {
        std::fprintf(stderr, "bad shard %s of %s\n", indexText, shardsText);
        return false;
    }
    if (GTEST_FLAG_GET(filter) != "*") {
        setenv("GTEST_TOTAL_SHARDS", shardsText, 1);
        setenv("GTEST_SHARD_INDEX", indexText, 1);
        return true;
    }
    std::map<std::string, double> listed;
    double listedSum = 0;
    if (const char* costs = getenv("ORVANE_TEST_COSTS")) {
        std::ifstream in(costs);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string name;
            double seconds = 0;
            if (fields >> name >> seconds && name[0] != '#' && seconds >= 0) {
                listed[name] = seconds;
                listedSum += seconds;
            }
        }
    }
    double unlisted = listed.empty() ? 1.0 : listedSum / static_cast<double>(listed.size());
    struct ShardTest {
        std::string name;
        double cost;
    };
    std::vector<ShardTest> tests;
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit->total_test_suite_count(); ++s) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(s);
        for (int t = 0; t < suite->total_test_count(); ++t) {
            const ::testing::TestInfo* info = suite->GetTestInfo(t);
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            auto found = listed.find(name);
            tests.push_back({name, found == listed.end() ? unlisted : found->second});
        }
    }
    std::stable_sort(tests.begin(), tests.end(),
                     [](const ShardTest& a, const ShardTest& b) { return a.cost > b.cost; });
    std::vector<double> load(static_cast<std::size_t>(shards), 0.0);
    std::string mine;
    for (const ShardTest& test : tests) {
        std::size_t least = 0;
        for (std::size_t i = 1; i < load.size(); ++i)
            if (load[i] < load[least]) least = i;
        load[least] += test.cost;
        if (least == static_cast<std::size_t>(index)) mine += (mine.empty() ? "" : ":") + test.name;
    }
    // A shard left without a test runs none (an empty filter would run all).
    GTEST_FLAG_SET(filter, mine.empty() ? std::string("-*") : mine);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!PickShardTests()) return 1;
#ifdef ORV_TEST_HAS_KESTREL
    ::testing::UnitTest::GetInstance()->listeners().Append(new DropVariables);
#endif
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string registry = OrvTestTempDir() + "/registry.txt";
    setenv("ORVANE_REGISTRY", registry.c_str(), 1);
    std::string config = OrvTestTempDir() + "/config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // No test reaches the user's own session bus: one that needs a bus starts its own.
    std::string noBus = "unix:path=" + OrvTestTempDir() + "/no-session-bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    // Files a test makes under a relative name land in the private folder, never in the tree.
    std::string work = OrvTestTempDir() + "/work";
    mkdir(work.c_str(), 0700);
    if (chdir(work.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", work.c_str());
        return 1;
    }
    HookCheckSetPartialProgram(1);
    char why[512];
    if (!StartRuntime(why, sizeof why)) {
        std::fprintf(stderr, "cannot start the runtime: %s\n", why);
        return 1;
    }
    int rc = RUN_ALL_TESTS();
    StopRuntime();
    return rc;
}
