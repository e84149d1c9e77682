// The places bar inside the open and save dialogs: one button per preference
// folder, a click that opens its folder and keeps the typed name, the button
// of the current folder checked, and the radio buttons that show one bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/basics.h"
#include "dialogs/filedlg.h"
#include "dialogs/prefsfile.h"
#include "frame_support.h"
#include "platform/native/native.h"
#include "tests/support/testsupport.h"

namespace {

// Writes the whole 260-byte field from a zeroed buffer, so a shorter folder leaves nothing behind
// of a longer one stored earlier.
void SetFolder(int offset, const std::string& folder) {
    char text[260] = {};
    std::snprintf(text, sizeof text, "%s", folder.c_str());
    PrefsSet(text, 11, offset, 260);
}

// Resolves symbolic links, so that a folder compares equal as text however it was reached. A
// folder that cannot be resolved comes back unchanged.
std::string Real(const std::string& folder) {
    char buffer[4096];
    return realpath(folder.c_str(), buffer) ? buffer : folder;
}

// The places the dialogs are given, as bytes with their zeros.
std::string PlaceBytes() {
    PlacesRecord r;
    PlacesBuild(&r);
    // The bytes are copied into a string of their own before the record is freed.
    std::string bytes = PlacesBytes(&r);
    PlacesFree(&r);
    return bytes;
}

// What the current test does in place of the user. Drive runs it while the dialog is up, and its
// return value is what Show gives back; with none set, the result is 1.
std::function<int(void*)> gUser;
int Drive(void* dialog, void*) {
    return gUser ? gUser(dialog) : 1;
}

struct Places : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(run.ok);
        PrefsCreate();
        tables = Real(OrvTestFolder("places_t"));
        workspaces = Real(OrvTestFolder("places_w"));
        other = Real(OrvTestFolder("places_o"));
        SetFolder(0, tables);
        // This folder does not exist and the next one is empty, so neither gets a button. That
        // leaves two places: the tables folder at index 0 and the workspaces folder at index 1.
        SetFolder(6914, "/no/such/place");
        SetFolder(5122, "");
        SetFolder(256, workspaces);
        pwl_native_file_dialog_set_driver(Drive, nullptr);
    }
    void TearDown() override {
        // Both are dropped after each test, because gUser holds a lambda that captures the test's
        // locals by reference.
        pwl_native_file_dialog_set_driver(nullptr, nullptr);
        gUser = nullptr;
    }
    int Show(PwlNativeFileDialog* fd) { return pwl_native_driver()->file_dialog(fd); }
    FrameRun run;
    std::string tables, workspaces, other;
};

std::string Label(void* d, int i) {
    char t[128] = {};
    pwl_native_fdlg_place_label(d, i, t, sizeof t);
    return t;
}
std::string Name(void* d) {
    char t[300] = {};
    pwl_native_fdlg_name(d, t, sizeof t);
    return t;
}
std::string Directory(void* d) {
    char t[4096] = {};
    pwl_native_fdlg_directory(d, t, sizeof t);
    return t;
}

TEST_F(Places, BytesHoldLabelAndFolderOfEachExistingPlace) {
    std::string bytes = PlaceBytes();
    EXPECT_EQ(std::memcmp(FileDlgPlacesBytes(), bytes.data(), bytes.size()), 0);
    std::string want = std::string("Tables Folder") + '\0' + tables + '\0';
    ASSERT_EQ(bytes.compare(0, want.size(), want), 0);
    // Two places, then the closing empty text.
    int texts = 0;
    // Each step skips one text and its zero, and an empty text stops the walk. Two places give
    // label, folder, label, folder, hence four texts.
    for (std::size_t i = 0; i < bytes.size() && bytes[i]; i += std::strlen(bytes.c_str() + i) + 1) ++texts;
    EXPECT_EQ(texts, 4);
    EXPECT_EQ(bytes.back(), '\0');
    // The last two bytes are the zero ending the last folder and the closing empty text.
    EXPECT_EQ(bytes[bytes.size() - 2], '\0');
}

TEST_F(Places, ClickingAPlaceOpensItsFolderAndKeepsTheTypedName) {
    std::string bytes = PlaceBytes();
    PwlNativeFileDialog fd{};
    fd.save = 1;
    fd.directory = tables.c_str();
    fd.places = bytes.c_str();
    // The start value -2 differs from -1, which stands for no checked place, so a callback that
    // never ran cannot pass as a result.
    int count = 0, atStart = -2, afterClick = -2, elsewhere = -2, back = -2;
    std::string label0, nameAfter, dirAfter;
    gUser = [&](void* d) {
        count = pwl_native_fdlg_place_count(d);
        label0 = Label(d, 0);
        atStart = pwl_native_fdlg_checked_place(d);
        pwl_native_fdlg_set_name(d, "roads.tab");
        pwl_native_fdlg_click_place(d, 1);
        afterClick = pwl_native_fdlg_checked_place(d);
        nameAfter = Name(d);
        dirAfter = Directory(d);
        pwl_native_fdlg_go_to(d, other.c_str());
        elsewhere = pwl_native_fdlg_checked_place(d);
        pwl_native_fdlg_go_to(d, tables.c_str());
        back = pwl_native_fdlg_checked_place(d);
        // Ends in the workspaces folder again, so the returned file must join that folder with the
        // name typed before the first click.
        pwl_native_fdlg_click_place(d, 1);
        return 2;
    };
    EXPECT_EQ(Show(&fd), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(label0, "Tables Folder");
    EXPECT_EQ(atStart, 0);
    EXPECT_EQ(afterClick, 1);
    EXPECT_EQ(nameAfter, "roads.tab");
    EXPECT_EQ(dirAfter, workspaces);
    EXPECT_EQ(elsewhere, -1);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(std::string(fd.file), workspaces + "/roads.tab");
}

TEST_F(Places, RadioButtonsShowOneBarAtATime) {
    std::string bytes = PlaceBytes();
    PwlNativeFileDialog fd{};
    fd.directory = other.c_str();
    fd.places = bytes.c_str();
    // One row per step (start, after choosing 0, after choosing 1); the first column holds bar 1
    // and the second bar 0. Exactly one of them should be visible in each row.
    int states[3][2] = {};
    gUser = [&](void* d) {
        states[0][0] = pwl_native_fdlg_bar_visible(d, 1);
        states[0][1] = pwl_native_fdlg_bar_visible(d, 0);
        pwl_native_fdlg_choose_places(d, 0);
        states[1][0] = pwl_native_fdlg_bar_visible(d, 1);
        states[1][1] = pwl_native_fdlg_bar_visible(d, 0);
        pwl_native_fdlg_choose_places(d, 1);
        states[2][0] = pwl_native_fdlg_bar_visible(d, 1);
        states[2][1] = pwl_native_fdlg_bar_visible(d, 0);
        return 1;
    };
    EXPECT_EQ(Show(&fd), 1);
    EXPECT_EQ(states[0][0], 1);
    EXPECT_EQ(states[0][1], 0);
    EXPECT_EQ(states[1][0], 0);
    EXPECT_EQ(states[1][1], 1);
    EXPECT_EQ(states[2][0], 1);
    EXPECT_EQ(states[2][1], 0);
}

TEST_F(Places, NoPlacesLeaveTheDialogAsItIs) {
    PwlNativeFileDialog fd{};
    fd.directory = other.c_str();
    // Starting at -1 makes the zeros expected below prove that the callback really ran.
    int count = -1, system = -1;
    gUser = [&](void* d) {
        count = pwl_native_fdlg_place_count(d);
        system = pwl_native_fdlg_bar_visible(d, 0);
        return 1;
    };
    EXPECT_EQ(Show(&fd), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(system, 0);  // no bar of ours, so no radio state either
}

}  // namespace
