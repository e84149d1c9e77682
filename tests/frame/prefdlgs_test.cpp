// The folders preference dialog's model: rows, search directories and what OK stores.
#include "frame/prefdlgs.h"

#include <gtest/gtest.h>

#include <string>

#include "core/basics.h"
#include "frame/prefsfile.h"

namespace {

TEST(FolderPrefs, SixteenSearchDirectoriesFillTheList) {
    FolderPrefsModel m;
    FolderPrefsBegin(&m);
    m.search.clear();
    int sel = -1;
    for (int i = 0; i < 16; ++i) sel = SearchDirAdd(&m, sel, ("/data/" + std::to_string(i)).c_str());
    EXPECT_FALSE(SearchDirButtonStates(m, sel).add);
    EXPECT_EQ(SearchDirAdd(&m, sel, "/more"), -1);
    sel = SearchDirRemove(&m, 3);
    EXPECT_EQ(sel, 2);
    EXPECT_TRUE(SearchDirButtonStates(m, sel).add);
    EXPECT_EQ(SearchDirMove(&m, 0, -1), 0);  // not past the top
    EXPECT_EQ(SearchDirMove(&m, 0, 1), 1);
    EXPECT_EQ(m.search[1], "/data/0");
    SearchDirButtons b = SearchDirButtonStates(m, 14);
    EXPECT_TRUE(b.up);
    EXPECT_FALSE(b.down);
}

TEST(FolderPrefs, CancelStoresNothingAndOkStoresTheWholeSection) {
    PrefsCreate();
    char before[256] = "/old/tables";
    PrefsSet(before, 11, 0, 256);
    FolderPrefsModel m;
    FolderPrefsBegin(&m);
    EXPECT_EQ(FolderRowFolder(m, 1), "/old/tables");
    FolderRowModify(&m, 1, "/new/tables");
    FolderRowModify(&m, 3, "/new/workspaces");
    m.search = {"/a", "/b"};
    // Cancel: the copy is dropped.
    char now[256] = {};
    PrefsGet(now, 11, 0, 256);
    EXPECT_STREQ(now, "/old/tables");
    ASSERT_TRUE(FolderPrefsApply(&m));
    PrefsGet(now, 11, 0, 256);
    EXPECT_STREQ(now, "/new/tables");
    PrefsGet(now, 11, 256, 256);
    EXPECT_STREQ(now, "/new/workspaces");
    char list[16] = {};
    PrefsGet(list, 11, 768, 15);
    EXPECT_STREQ(list, "/a;/b");
    std::int16_t flag = 0;
    PrefsGet(&flag, 11, 4864, 2);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(FolderRowTable()[1].kind, 75);
}

}  // namespace
