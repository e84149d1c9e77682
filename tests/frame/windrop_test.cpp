// Windows dropped on the frame from another instance: the data's version
// is checked first (a newer one refused with message 330, nothing run), then
// the text runs as a workspace the user opens would (its header checked).
#include "frame/windrop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/byteorder.h"
#include "core/errors.h"
#include "kestrel/runtext.h"
#include "tests/frame/frame_support.h"
#include "tests/support/testsupport.h"

namespace {

std::string DropData(std::uint16_t version, const std::string& text) {
    std::string data = WindowWorkspaceData(text);
    PutU16(reinterpret_cast<unsigned char*>(data.data()), version);
    return data;
}

TEST(WindowDrop, TheVersionAndTheHeaderAreCheckedBeforeAnythingRuns) {
    FrameRun run(true);
    ASSERT_TRUE(run.ok);
    const std::string dir = OrvTestFolder("windrop");
    const std::string make = "Create Table Dropped (A Integer) File \"" + dir + "/Dropped.tab\"\n";
    // The data carries its version first, then the text with a closing zero.
    const std::string data = WindowWorkspaceData("x");
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(GetU16(reinterpret_cast<const unsigned char*>(data.data())), 780);
    EXPECT_EQ(data[3], '\0');
    struct Case {
        std::uint16_t version;
        std::string text;
        bool runs;
        const char* message;
    };
    const Case cases[] = {
        {781, "!Workspace\n!Version 780\n" + make, false, "330"},
        {780, "Not a workspace\n" + make, false, ""},
        {780, "!Workspace\n!Version 900\n" + make, false, ""},
        {780, "!Workspace\n!Version 780\n!Charset WindowsLatin1\n" + make, true, ""},
    };
    for (const Case& c : cases) {
        ErrClear();
        ExecStatementText("Close All", 0);
        std::remove((dir + "/Dropped.tab").c_str());
        const std::string bytes = DropData(c.version, c.text);
        EXPECT_EQ(WindowWorkspaceDropped(bytes.data(), static_cast<int>(bytes.size()), 10, 10) != 0, c.runs)
            << c.text;
        EXPECT_EQ(!OrvTestReadFile(dir + "/Dropped.tab").empty(), c.runs) << c.text;
        if (*c.message) {
            EXPECT_NE(OrvTestQueuedIds().find(c.message), std::string::npos) << OrvTestQueuedIds();
        }
    }
    ExecStatementText("Close All", 0);
    ErrClear();
}

}  // namespace
