// The registration that containers read: written by "orvanepro -RegServer"
// (which runs the map server beside it), removed by "-UnregServer", and
// only under the user's own data folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

// True for an entry of whatever kind, a file as well as a folder. A failed stat counts as absent,
// so a missing parent folder also gives false.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Keeps the program's path up to and including its last slash: "/opt/x/orvanepro" gives
// "/opt/x/geoframe.drv". With no slash, rfind gives npos, npos + 1 wraps to 0, and the bare file
// name is left.
std::string ServerPath() {
    const std::string& program = OrvProgramPath();
    return program.substr(0, program.rfind('/') + 1) + "geoframe.drv";
}

}  // namespace

TEST(GeoframeRegistration, RegServerWritesTheEntriesAndUnregServerRemovesThem) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string data = options.folder + "/data";
    // PrepareRunFolders has to come first, because the data folder is built from options.folder.
    // The variable points the registration into this run's own folder, away from the real user's
    // entries.
    options.env.push_back({"XDG_DATA_HOME", data});
    RunResult reg = RunProgram({"-RegServer"}, options);
    ASSERT_TRUE(reg.Succeeded()) << reg.Describe();
    const std::string runtime = data + "/applications/orvane-orvane-runtime-780.desktop";
    const std::string map = data + "/applications/orvane-orvane-map.desktop";
    // Both entries are asserted, not just expected, since their text is read further down.
    ASSERT_TRUE(Exists(runtime));
    ASSERT_TRUE(Exists(map));
    EXPECT_TRUE(Exists(data + "/dbus-1/services/org.orvane.Runtime.service"));
    EXPECT_TRUE(Exists(data + "/dbus-1/services/org.orvane.Map.service"));
    const std::string mapEntry = ReadTextFile(map);
    // The class, its server started with -Embedding, and the localized verbs.
    EXPECT_NE(mapEntry.find("Exec=" + ServerPath() + " -Embedding"), std::string::npos) << mapEntry;
    EXPECT_NE(mapEntry.find("CLSID\\{1D42EC71-7B28-11CE-B83D-00AA002C4F58}\\ProgID=Orvane.Map"),
              std::string::npos);
    EXPECT_NE(mapEntry.find("CLSID\\{1D42EC71-7B28-11CE-B83D-00AA002C4F58}\\Verb\\0=&Edit,0,2"),
              std::string::npos);
    // The closing newline pins the end of the value: this entry holds the bare server path, with
    // no -Embedding after it as in the Exec line.
    EXPECT_NE(mapEntry.find("Orvane.Map\\protocol\\StdFileEditing\\server=" + ServerPath() + "\n"),
              std::string::npos);
    const std::string runtimeEntry = ReadTextFile(runtime);
    EXPECT_NE(runtimeEntry.find("Orvane.Runtime.780\\CLSID={6A5287B8-7C5F-4944-8413-C229309D3216}"),
              std::string::npos)
        << runtimeEntry;
    EXPECT_NE(ReadTextFile(data + "/dbus-1/services/org.orvane.Runtime.service").find(" -Automation"),
              std::string::npos);

    // The same options carry the same XDG_DATA_HOME, so the removal looks where the entries were
    // written. The four files were seen to exist above, which gives the checks for their absence a
    // meaning.
    RunResult unreg = RunProgram({"-UnregServer"}, options);
    ASSERT_TRUE(unreg.Succeeded()) << unreg.Describe();
    EXPECT_FALSE(Exists(runtime));
    EXPECT_FALSE(Exists(map));
    EXPECT_FALSE(Exists(data + "/dbus-1/services/org.orvane.Map.service"));
    EXPECT_FALSE(Exists(data + "/dbus-1/services/org.orvane.Runtime.service"));
}

TEST(GeoframeRegistration, TheServerStartedByHandRegistersItselfAndEnds) {
    RunOptions options;
    PrepareRunFolders(&options);
    const std::string data = options.folder + "/data";
    options.env.push_back({"XDG_DATA_HOME", data});
    ChildSpec spec;
    spec.argv = {ServerPath()};
    // The environment is built from options, so XDG_DATA_HOME must already have been pushed by
    // now.
    spec.env = ProgramEnvironment(options);
    spec.dir = options.workDir;
    spec.errFile = options.folder + "/server.err";
    ChildProcess server;
    std::string why;
    ASSERT_TRUE(server.Start(spec, &why)) << why;
    // Without -Embedding it writes the registration and ends, no window shown.
    ASSERT_TRUE(WaitUntil([&] { return !server.Running(); }, ScaledMs(20000))) << ReadTextFile(spec.errFile);
    // The exit code is read only after the wait has seen the process end.
    EXPECT_EQ(server.ExitCode(), 0) << ReadTextFile(spec.errFile);
    EXPECT_TRUE(Exists(data + "/applications/orvane-orvane-map.desktop"));
    EXPECT_TRUE(Exists(data + "/dbus-1/services/org.orvane.Map.service"));
}
