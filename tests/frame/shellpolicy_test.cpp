// Shell and policy helpers: policies from the settings, waiting for a
// program, the module folder, the open results and the replace question.
#include "frame/shellpolicy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/boxes.h"
#include "core/errors.h"
#include "core/registry.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

// Here value is the name of the registry value and number is its data. The write is prepared first
// and carried out by WriteRegistrySettings. A failed ASSERT leaves only this helper, not the
// calling test.
void WritePolicy(const char* key, const char* value, int number) {
    PrepareRegistryWrite(kRegRootCurrentUser, key, nullptr, number, value, kRegWriteNumber);
    ASSERT_TRUE(WriteRegistrySettings());
}

TEST(Policies, OnlyTheValueOneSetsAFlag) {
    const char* explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
    const char* dialogs = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\ComDlg32";
    WritePolicy(explorer, "NoRecentDocsHistory", 1);
    WritePolicy(explorer, "NoNetConnectDisconnect", 2);
    WritePolicy(dialogs, "NoPlacesBar", 1);
    // The policy functions answer from the last read, so the values written have no effect until
    // this call.
    PoliciesRead();
    EXPECT_TRUE(PolicyNoRecentDocs());
    EXPECT_FALSE(PolicyNoNetButtons());
    EXPECT_TRUE(PolicyNoPlacesBar());
    EXPECT_FALSE(PolicyNoFileMru());  // never written
    // Turns the two flags off again, which also shows that a new read clears a flag set by an
    // earlier one.
    WritePolicy(explorer, "NoRecentDocsHistory", 0);
    WritePolicy(dialogs, "NoPlacesBar", 0);
    PoliciesRead();
    EXPECT_FALSE(PolicyNoRecentDocs());
}

TEST(RunProgram, WaitsOrTimesOut) {
    // A limit of 0 waits until the program ends; with 100 the three-second sleep is given up and
    // reported as a failure.
    EXPECT_TRUE(RunProgramWait("sleep 0.05", 0));
    EXPECT_FALSE(RunProgramWait("sleep 3", 100));
    EXPECT_FALSE(RunProgramWait("no-such-program-here", 0));
    // Quoted words stay whole and no shell reads the line.
    std::string out = OrvTestFolder("run") + "/a b.txt";
    EXPECT_TRUE(RunProgramWait(("touch \"" + out + "\"").c_str(), 0));
    EXPECT_TRUE(OrvTestFileExists(out));
    // The text reaches echo as plain words, so the command succeeds but the touch inside it never
    // runs.
    EXPECT_TRUE(RunProgramWait("echo $(touch /tmp/should-not-exist-orv)", 0));
    EXPECT_FALSE(OrvTestFileExists("/tmp/should-not-exist-orv"));
}

TEST(ModuleFolder, ProgramFolderEndsWithASlash) {
    char out[260];
    ModuleFolderGet(nullptr, out);
    // Also makes the index of the last character below valid.
    ASSERT_GT(std::strlen(out), 1u);
    EXPECT_EQ(out[0], '/');
    EXPECT_EQ(out[std::strlen(out) - 1], '/');
    ModuleFolderGet("libno-such-module.so", out);
    EXPECT_EQ(out[0], '/');  // the empty path made absolute
}

TEST(ShellOpen, ResultsAreReported) {
    QueuedErrors q;
    // Exit code 0 becomes 33, above the range of failures, while 2 stays 2 and 3 becomes 31.
    EXPECT_EQ(ShellResultOfExit(0, "x"), 33);
    EXPECT_EQ(ShellResultOfExit(2, "/no/such/file.pdf"), 2);
    EXPECT_EQ(ShellResultOfExit(3, "x"), 31);
    ShellReportResult(2, "a.pdf");
    EXPECT_TRUE(ErrIsQueued(kMsgOpenNotFound));
    ShellReportResult(29, "a.pdf");
    EXPECT_TRUE(ErrIsQueued(kMsgOpenProgramBusy));
    ShellReportResult(40, "a.pdf");
    // The result 40 counts as success and adds no message, so the two from before remain.
    EXPECT_EQ(ErrCount(), 2);
    ErrClear();
}

TEST(ShellOpen, ReplaceQuestionTakesTheAnswer) {
    FrameSetQuestionAnswer(1);
    // The answer 1 means do not replace and 0 means replace, so the function returns the opposite
    // of the number set.
    EXPECT_FALSE(AskReplaceFile("/data/parcels.tab"));
    FrameSetQuestionAnswer(0);
    EXPECT_TRUE(AskReplaceFile("/data/parcels.tab"));
    FrameSetQuestionAnswer(0);
}

}  // namespace
