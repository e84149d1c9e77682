// The automation objects over the interpreter's own loaded applications: a
// compiled program assembled by the test stays loaded for its handlers, and
// clients read and set its globals and call its query handler.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "interchange/autoapps.h"
#include "interchange/hooks.h"
#include "kestrel/filerun.h"
#include "kestrel/program.h"
#include "tests/interchange/busfixture.h"
#include "tests/support/ksxasm.h"
#include "tests/support/testsupport.h"

namespace {

// Counter is declared first and Label second, and the tests lean on that order: item 1 and
// globals[0] are Counter, item 2 is Label. Main only assigns the two globals, so reading 12 and
// "north" later shows that it ran and that its values outlive it. The result line is in postfix
// order, the operands before the & that joins them.
const char kListing[] = R"(version 780
global integer Counter
global string Label
proc Main
  assign g:Counter {12}
  assign g:Label {"north"}
end
proc RemoteQueryHandler result string
  result {"counter is " g:Counter &}
end
)";

// Gives the first value's text, whether that is an object path or a plain string. A failed or
// empty reply becomes "<failed>", so it can't pass for the empty text that detached objects answer
// with.
std::string PathOf(const BusReply& r) {
    return r.ok && !r.values.empty() ? r.values[0].s : std::string("<failed>");
}

class ProgramRunTime : public ::testing::Test {
  protected:
    void SetUp() override {
        REQUIRE_BUS();
        InterchangeStart();
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(ksxasm::Assemble(kListing, &bytes, &error)) << error;
        path = OrvTestFolder("interchange") + "/Tally.ksx";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the run so that the buffered bytes are in the file when the interpreter
        // opens it.
        out.close();
        ASSERT_EQ(RunFileByHeader(path.c_str(), 0, nullptr, 0), 1);
        ASSERT_NE(FirstLoadedApp(), nullptr) << "kept for its handler";
        apps = PathOf(BusGet(BusApp(), "IOrvane", "KSApplications"));
    }
    void TearDown() override {
        // googletest calls TearDown even when SetUp stopped early, so without a bus the ending
        // calls are passed over.
        if (!BusReady()) return;
        // A test may have ended the applications already, so this call must also do with none
        // loaded.
        EndAllApplications();
        InterchangeStop();
    }
    // The index travels as a variant, which lets one helper look up by name or by number. The
    // interface name is left empty, so it serves both the applications and the globals.
    BusReply Item(const std::string& of, const DbusValue& index) {
        return BusCall(of, "", "Item", {index.AsVariant()});
    }
    std::string path, apps;
};

}  // namespace

TEST_F(ProgramRunTime, GlobalsReadAndSetThroughTheBus) {
    EXPECT_EQ(BusGet(apps, "IKSApplications", "Count").values.at(0).i, 1);
    // "tally" finds Tally.ksx: neither the capital nor the extension is needed, and "counter"
    // below finds Counter the same way.
    std::string app = PathOf(Item(apps, DbusValue::Text("tally")));
    ASSERT_NE(app, "/");
    EXPECT_EQ(PathOf(BusGet(app, "IKestrelApplication", "FullName")), path);
    std::string globals = PathOf(BusGet(app, "IKestrelApplication", "KSGlobals"));
    EXPECT_EQ(BusGet(globals, "IKSGlobals", "Count").values.at(0).i, 2);
    std::string counter = PathOf(Item(globals, DbusValue::Text("counter")));
    ASSERT_NE(counter, "/");
    EXPECT_EQ(PathOf(BusGet(counter, "IKSGlobal", "Type")), "Integer");
    EXPECT_EQ(PathOf(BusGet(counter, "IKSGlobal", "Value")), "12");
    EXPECT_TRUE(BusSet(counter, "IKSGlobal", "Value", DbusValue::Text("41")).ok);
    // Reads the program's own storage, to show that the text "41" was turned into an integer and
    // reached the global itself and not just the object on the bus.
    EXPECT_EQ(FirstLoadedApp()->globals[0].lng, 41);
    // Numbers on the bus count from 1, so 2 is Label, while globals[0] above is Counter.
    std::string label = PathOf(Item(globals, DbusValue::Int32(2)));
    EXPECT_EQ(PathOf(BusGet(label, "IKSGlobal", "Value")), "north");
    // The query handler sees the value the client set.
    BusReply answer =
        BusCall(app, "org.orvane.Runtime.IKestrelApplication", "Eval", {DbusValue::Text("anything")});
    EXPECT_EQ(PathOf(answer), "counter is 41") << answer.errorName << " " << answer.errorText;
}

TEST_F(ProgramRunTime, AnEndedProgramLeavesDetachedObjects) {
    std::string app = PathOf(Item(apps, DbusValue::Int32(1)));
    std::string globals = PathOf(BusGet(app, "IKestrelApplication", "KSGlobals"));
    std::string counter = PathOf(Item(globals, DbusValue::Int32(1)));
    ASSERT_NE(counter, "/");
    // The program ends while the client still holds its paths. The applications then count 0,
    // reads answer with empty text instead of an error, and a set reports success though no
    // program is left to take the value.
    EndAllApplications();
    EXPECT_EQ(BusGet(apps, "IKSApplications", "Count").values.at(0).i, 0);
    EXPECT_EQ(PathOf(BusGet(app, "IKestrelApplication", "Name")), "");
    EXPECT_EQ(PathOf(BusGet(counter, "IKSGlobal", "Value")), "");
    EXPECT_TRUE(BusSet(counter, "IKSGlobal", "Value", DbusValue::Text("5")).ok);
}
