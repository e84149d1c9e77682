// Shared main of the test programs: a private settings file, no display, and
// the runtime of the layers the test links started as the program starts it
// (frame/startup.cpp). ORV_TEST_HAS_<LAYER> says which layers are linked.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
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
