// Mail through the desktop's mail program: the attachment's name, the menu
// item without a mail program, and the hand-over with its result.
#include "frame/mail.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "frame_support.h"
#include "res/msgids.h"
#include "tests/support/testsupport.h"

namespace {

// Swaps PATH for the lifetime of the object. The old value comes back in the destructor, so it is
// restored even when an ASSERT leaves the test early. A PATH that was not set is remembered as an
// empty string.
struct PathGuard {
    std::string old;
    explicit PathGuard(const std::string& path) {
        const char* p = std::getenv("PATH");
        old = p ? p : "";
        setenv("PATH", path.c_str(), 1);
    }
    ~PathGuard() { setenv("PATH", old.c_str(), 1); }
};

TEST(Mail, DisplayNameDropsFolderFirstCharacterAndExtension) {
    // The second argument picks the extension: 1 gives KWS and 0 gives WMF. Here /tmp/x/ goes
    // first, then the ~, then .TMP is replaced, which leaves AB12.KWS.
    EXPECT_EQ(MailDisplayName("/tmp/x/~AB12.TMP", 1), "AB12.KWS");
    EXPECT_EQ(MailDisplayName("~AB12.TMP", 0), "AB12.WMF");
    EXPECT_EQ(MailResultMessage(0), 0);
    EXPECT_EQ(MailResultMessage(3), static_cast<int>(kMsgMailNoClient));
    EXPECT_EQ(MailResultMessage(1), static_cast<int>(kMsgMailFailed));
}

TEST(Mail, WithoutAMailProgramTheItemGoes) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    PathGuard path(OrvTestFolder("nomail"));
    // Item 30 is in the menu at this point, so its absence in the loop below shows that the
    // queries in between took it out.
    ASSERT_TRUE(MenuCreateRecord(1, "File;Open)102;Send~30)115;"));
    EXPECT_FALSE(IsMailInstalled());
    EXPECT_FALSE(MailAvailable());
    MenuRec* m = MenuFind(1);
    ASSERT_NE(m, nullptr);
    for (const MenuItemRec& it : m->items) EXPECT_NE(it.itemId, 30);
    QueuedErrors q;
    MailUnload();
    EXPECT_FALSE(SendDocumentsByMail());
    EXPECT_TRUE(ErrIsQueued(kMsgMailProgramMissing));
    ErrClear();
}

TEST(Mail, WorkspaceIsHandedToTheMailProgram) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    std::string bin = OrvTestFolder("mailbin");
    std::string log = OrvTestFolder("mailbin") + "/args.txt";
    std::string script = bin + "/xdg-email";
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The doubled percent sign reaches the script as a single one. The script writes each argument
    // on its own line and exits with 0, the result that stands for success.
    std::fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s'\nexit 0\n", log.c_str());
    std::fclose(f);
    // Without the execute permission the script could not be started as a program.
    chmod(script.c_str(), 0755);
    // The script's folder comes first, so it is found ahead of an xdg-email installed on the
    // machine.
    PathGuard path(bin + ":/usr/bin:/bin");
    MailUnload();
    EXPECT_TRUE(IsMailInstalled());
    EXPECT_TRUE(MailSendDocument(nullptr, 1));
    std::string args = OrvTestReadFile(log);
    EXPECT_EQ(args.substr(0, 9), "--attach\n");
    EXPECT_NE(args.find(".KWS"), std::string::npos);
    // The log reads --attach, newline, path, newline. Skipping the first 9 characters and dropping
    // 10 in total leaves the bare path.
    std::string attached = args.substr(9, args.size() - 10);
    EXPECT_TRUE(OrvTestFileExists(attached));
    MailUnload();  // the end of the run removes what was handed over
    EXPECT_FALSE(OrvTestFileExists(attached));
}

}  // namespace
