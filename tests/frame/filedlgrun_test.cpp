// The entry points of the open and save dialogs.
#include "dialogs/filedlgrun.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "core/errors.h"
#include "frame_support.h"
#include "pwlwin/src/pwl_ctl.h"
#include "tests/support/testsupport.h"

namespace {

struct Checked {
    int calls = 0;
    int asked = 0;  // whether the dialog shows the projection button (event 3)
    int step = 0;
    FileKind kind = 0;
    std::string path;
    Flag16 answer = 1;
};

Flag16 Check(int step, FileKind kind, const char* path, void* data) {
    auto* c = static_cast<Checked*>(data);
    if (step == 3) {
        ++c->asked;
        return 0;
    }
    ++c->calls;
    c->step = step;
    c->kind = kind;
    c->path = path ? path : "";
    return c->answer;
}

TEST(FileDlgEntries, OpenMultiGivesTheChosenFilesAndTheirCount) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    std::string chosen = OrvTestFolder("dlgmulti") + "/Parcels.dbf";
    pwl_dlg_set_test_file(chosen.c_str());
    std::vector<std::string> list{"stale"};
    char path[260] = {};
    FileKind kind = 1;
    std::int32_t option = 7, count = -1;
    EXPECT_EQ(FileDlgOpenMulti(&list, path, "Open", 0, &kind, &option, &count, 0), 2);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], chosen);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(kind, 18);
    EXPECT_EQ(option, 7);
    // Cancelled: an empty list and no count, the kind as it was.
    pwl_dlg_set_test_file("");
    kind = 63;
    EXPECT_EQ(FileDlgOpenMulti(&list, path, "Open", 0, &kind, &option, &count, 0), 1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kind, 63);
    // The single-file entry gives the same answer as the dialog.
    pwl_dlg_set_test_file(chosen.c_str());
    kind = 1;
    EXPECT_EQ(FileDlgOpen(path, "Open", 0, &kind, nullptr), 2);
    EXPECT_EQ(std::string(path), chosen);
    pwl_dlg_set_test_file(nullptr);
    ErrClear();
}

TEST(FileDlgEntries, SaveEntriesRunTheCallersCheckOnTheChosenName) {
    FrameRun run;
    ASSERT_TRUE(run.ok);
    std::string folder = OrvTestFolder("dlgsaveas");
    pwl_dlg_set_test_file((folder + "/map").c_str());
    struct Case {
        int entry;  // 0 SaveAs, 1 SaveEx, 2 SaveFull
        Flag16 answer;
        int expected;
    };
    const Case cases[] = {{0, 1, 2}, {0, 0, 1}, {1, 1, 2}, {1, 0, 1}, {2, 1, 2}, {2, 0, 1}};
    for (const Case& c : cases) {
        Checked checked;
        checked.answer = c.answer;
        char path[260] = {};
        FileKind kind = 64;
        std::int32_t option = 0;
        int got = c.entry == 0 ? FileDlgSaveAs(path, "Save", 0x400 | 0x10000, &kind, Check, &checked)
                  : c.entry == 1
                      ? FileDlgSaveEx(path, "Save", 0x400 | 0x10000, &kind, Check, &checked, 0)
                      : FileDlgSaveFull(path, "Save", 0x400 | 0x10000, &kind, Check, &checked, &option, 0);
        EXPECT_EQ(got, c.expected) << c.entry << " " << c.answer;
        EXPECT_EQ(checked.calls, 1);
        EXPECT_EQ(checked.step, 1);
        // Only the full dialog asks whether it shows the projection button.
        EXPECT_EQ(checked.asked, c.entry == 2 ? 1 : 0);
        EXPECT_EQ(checked.kind, 64);
        // The check sees the name with the kind's extension already put on.
        EXPECT_EQ(checked.path, folder + "/map.png");
    }
    pwl_dlg_set_test_file(nullptr);
    ErrClear();
}

}  // namespace
