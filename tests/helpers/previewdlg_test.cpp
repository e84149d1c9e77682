// The script open-file dialog's export, loaded by name: what it answers
// without showing anything (the dialog itself is shown in tests/desktop).
#include "helpers/previewdlg/previewdlg.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ScriptOpenDialog, NullArgumentsOrNoDisplayAnswerZeroAndChangeNothing) {
    void* library = dlopen(ORV_PREVIEWDLG_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto open = reinterpret_cast<decltype(&GetOpenFileNameKS)>(dlsym(library, "GetOpenFileNameKS"));
    ASSERT_NE(open, nullptr);
    char filter[] = "Tables|*.tab|All|*.*||";
    char file[32] = "                               ";
    OPENFILENAMEA ofn{};
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    EXPECT_EQ(open(&ofn, nullptr), 0);
    EXPECT_EQ(open(nullptr, "|"), 0);
    // This process shows no windows: as if the user cancelled.
    EXPECT_EQ(open(&ofn, "|;"), 0);
    EXPECT_STREQ(filter, "Tables|*.tab|All|*.*||");
    EXPECT_EQ(std::string(file), std::string(31, ' '));
    // Left loaded: the toolkit the library brings into this process is not
    // made to be unloaded again.
}
