// Options > Preferences pages driven as a user would. Styles: each sample opens its
// editor, OK stores section 4 and the new default styles are the ones new
// objects take at once and, through the preferences file, in the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatch.h"
#include "commands/dlgvalues.h"
#include "core/basics.h"
#include "core/dates.h"
#include "core/errors.h"
#include "core/messages.h"
#include "dialogs/hooks.h"
#include "dialogs/prefdlgs.h"
#include "dialogs/prefsfile.h"
#include "frame/winprint.h"
#include "geometry/mapobject.h"
#include "geometry/stylegroup.h"
#include "geometry/stylerec.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "res/msgids.h"
#include "tests/commands/dlgdrive.h"
#include "tests/frame/frame_support.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"

namespace {

std::function<void(PwlWindow*)> gStylesAct;
void StylesDriver(PwlWindow* dialog, void*) {
    if (gStylesAct) gStylesAct(dialog);
}

// A cell chosen in a picture control's grid: the grid tells its dialog.
void PrefsPick(PwlWindow* d, int id, int cell) {
    DialogsGetHooks().pickerSelect(d, id, cell);
    DlgDriveEvent(d, id, kPwlCtlBitmapView);
}

PenStyle StoredPen(int offset) {
    unsigned char raw[kStoredPenSize] = {};
    PrefsGet(raw, 4, offset, kStoredPenSize);
    PenStyle pen{};
    UnpackPenRecord(raw, &pen);
    return pen;
}

StyleGroup StoredBlock() {
    unsigned char raw[kStoredStyleBlockSize] = {};
    PrefsGet(raw, 4, kPrefsStyleBlockAt, kStoredStyleBlockSize);
    StyleGroup g{};
    UnpackStyleBlock(raw, &g);
    return g;
}

// The built-in preferences, taken as unchanged (no file of an earlier test).
void FreshPrefs() {
    PrefsReset();
    PrefsMarkSaved();
}

struct PrefsPages : ::testing::Test {
    FrameRun* run = nullptr;
    void SetUp() override {
        run = new FrameRun(true);
        ASSERT_TRUE(run->ok);
        CommandsStart();
        PrefsCreate();
        pwl_dlg_set_test_driver(StylesDriver, nullptr);
        ErrClear();
    }
    void TearDown() override {
        pwl_dlg_set_test_driver(nullptr, nullptr);
        gStylesAct = nullptr;
        CommandsStop();
        ErrClear();
        delete run;
    }
    // Opens the page through its menu command; in the Styles dialog clicks the
    // sample `sample`, and in the editor that opens picks `cell` of picker
    // `picker`, then closes both with `finish` (1 OK, 2 Cancel).
    static void RunPage(int sample, int picker, int cell, int finish) {
        gStylesAct = [=](PwlWindow* d) {
            if (DlgDriveTitle(d) == "Styles") {
                DlgDriveEvent(d, sample, kPwlCtlBitmapView);
                DlgDrivePress(d, finish);
            } else {
                PrefsPick(d, picker, cell);
                DlgDrivePress(d, 1);
            }
        };
        CommandRecord record{218, 0};
        DispatchCommand(&record);
    }
};

TEST_F(PrefsPages, EachSampleEditsItsOwnPlaceAndOkMakesTheBlockCurrent) {
    CurrentStyles.linePen = PenStyle{1, 2, 0, 0};
    struct Case {
        int sample, picker, cell;
        const char* what;
        std::function<void()> check;
    };
    const Case cases[] = {
        // The line sample: 4 pixels wide lines for new objects, at once and stored.
        {5, 8, 3, "default line",
         [] {
             EXPECT_EQ(CurrentStyles.linePen.width, 4);
             EXPECT_EQ(StoredBlock().linePen.width, 4);
         }},
        // The region sample: a red fill for new regions.
        {4, 5, 4, "default region",
         [] {
             EXPECT_EQ(CurrentStyles.brush.foreColour, 0xFF0000u);
             EXPECT_EQ(StoredBlock().brush.foreColour, 0xFF0000u);
         }},
        // The selection's pen: stored at 38, the styles of new objects untouched.
        {8, 8, 3, "selection pen",
         [] {
             EXPECT_EQ(StoredPen(38).width, 4);
             EXPECT_EQ(StoredPen(24).pattern, 0u);
         }},
        // The editing target's pen: stored at 24.
        {11, 8, 2, "target pen", [] { EXPECT_EQ(StoredPen(24).width, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunPage(c.sample, c.picker, c.cell, 1);
        c.check();
    }
    EXPECT_TRUE(PrefsChanged());
}

TEST_F(PrefsPages, CancelKeepsTheSectionAndTheCurrentStyles) {
    const PenStyle before = CurrentStyles.linePen;
    unsigned char section[kMapPrefsSectionSize] = {};
    PrefsGet(section, 4, 0, kMapPrefsSectionSize);
    RunPage(5, 8, 3, 2);
    RunPage(8, 8, 3, 2);
    unsigned char after[kMapPrefsSectionSize] = {};
    PrefsGet(after, 4, 0, kMapPrefsSectionSize);
    EXPECT_EQ(std::string(section, section + sizeof section), std::string(after, after + sizeof after));
    EXPECT_EQ(CurrentStyles.linePen.width, before.width);
    EXPECT_FALSE(PrefsChanged());
}

// The file the dialog's OK leads to is read by the next run of the program,
// whose new objects take the stored styles.
TEST_F(PrefsPages, StoredDefaultStylesAreInForceInTheNextRun) {
    RunPage(5, 8, 3, 1);
    RunPage(4, 5, 4, 1);
    RunOptions options;
    options.folder = NewRunFolder("prefstyles");
    PrepareRunFolders(&options);
    std::filesystem::create_directories(options.configHome + "/orvane");
    ASSERT_TRUE(PrefsSaveTo((options.configHome + "/orvane/orvane.prf").c_str()));
    RunResult ran =
        RunStatements(std::string(kWorkspaceHeader) +
                          "Print CurrentLinePen()\n"
                          "Print CurrentBrush()\n"
                          "Create Table T (A Integer) File \"t.tab\"\n"
                          "Create Map For T CoordSys NonEarth Units \"m\" Bounds (0, 0) (10, 10)\n"
                          "Insert Into T (Obj) Values (CreateLine(1, 1, 5, 5))\n"
                          "Fetch First From T\n"
                          "Print ObjectInfo(T.Obj, 2)\n"
                          "Close All\n",
                      options);
    ASSERT_TRUE(ran.Succeeded()) << ran.Describe();
    // Once for the current pen and once for the new line's own.
    const std::size_t first = ran.out.find("Pen (4, 2,");
    ASSERT_NE(first, std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("Pen (4, 2,", first + 1), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find(", 16711680,"), std::string::npos) << ran.out;
    // A run without the file keeps the program's own defaults.
    RunResult plain = RunStatements(std::string(kWorkspaceHeader) + "Print CurrentLinePen()\n");
    ASSERT_TRUE(plain.Succeeded()) << plain.Describe();
    EXPECT_NE(plain.out.find("Pen (1, 2,"), std::string::npos) << plain.out;
}

// The address and window option pages, each a script of clicks with OK or
// Cancel, and the words the section holds afterwards.
TEST_F(PrefsPages, AddressAndWindowDefaultPagesStoreTheirWordsOnlyOnOk) {
    struct Case {
        const char* what;
        std::int32_t command;
        std::function<void(PwlWindow*)> clicks;
        int finish;
        int section, offset;
        std::int16_t expected;
    };
    const std::string second = LoadResString(kStrChoiceSecond);
    const Case cases[] = {
        {"number after the street", 213, [](PwlWindow* d) { DlgDrivePress(d, 5); }, 1, 6, 0, 1},
        {"and back before it, cancelled", 213, [](PwlWindow* d) { DlgDrivePress(d, 4); }, 2, 6, 0, 1},
        {"copy in true colour", 216, [](PwlWindow* d) { DlgDrivePress(d, 4); }, 1, 13, 0, 1},
        {"printing through a picture", 216, [](PwlWindow* d) { DlgDrivePress(d, 7); }, 1, 13, 4, 2},
        {"printing dither", 216, [&](PwlWindow* d) { EXPECT_TRUE(DlgDriveChoose(d, 12, second.c_str())); }, 1,
         13, 14, 2},
        {"export border, cancelled", 216, [](PwlWindow* d) { DlgDrivePress(d, 13); }, 2, 13, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gStylesAct = [&](PwlWindow* d) {
            c.clicks(d);
            DlgDrivePress(d, c.finish);
        };
        CommandRecord record{c.command, 0};
        DispatchCommand(&record);
        std::int16_t word = -1;
        PrefsGet(&word, c.section, c.offset, 2);
        EXPECT_EQ(word, c.expected);
    }
    // A window without options of its own prints with the stored defaults.
    WinOptionBlock block{};
    WinOptionBlockGet(nullptr, 2, &block);
    EXPECT_EQ(block.w[1], 2);
    EXPECT_EQ(block.w[2], 2);
}

// The system settings page: a script of clicks and typing per case, the word
// stored afterwards, and a number out of range keeping the page open.
TEST_F(PrefsPages, SystemSettingsStoreWhatWasChosenAndRefuseBadNumbers) {
    struct Case {
        const char* what;
        std::function<void(PwlWindow*)> clicks;
        int offset;
        std::int16_t expected;
        bool closes;
    };
    const Case cases[] = {
        {"monochrome display", [](PwlWindow* d) { DlgDrivePress(d, 5); }, 0, 1, true},
        {"undo rows", [](PwlWindow* d) { DlgDriveType(d, 16, "25"); }, 66, 25, true},
        {"too many undo rows", [](PwlWindow* d) { DlgDriveType(d, 16, "900"); }, 66, 25, false},
        {"a width without a height is no measured size",
         [](PwlWindow* d) {
             DlgDriveType(d, 12, "10");
             DlgDriveType(d, 14, "");
         },
         24, 0, true},
        {"a year window",
         [](PwlWindow* d) {
             DlgDrivePress(d, 21);
             DlgDriveType(d, 22, "50");
         },
         1174, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stayed = false;
        gStylesAct = [&](PwlWindow* d) {
            if (DlgDriveTitle(d) != "System Settings") {
                DlgDrivePress(d, 1);
                return;
            }
            c.clicks(d);
            DlgDrivePress(d, 1);
            stayed = pwl_win_is_valid(d) != 0;
            if (stayed) DlgDrivePress(d, 2);
        };
        CommandRecord record{210, 0};
        DispatchCommand(&record);
        EXPECT_EQ(stayed, !c.closes);
        std::int16_t word = -1;
        PrefsGet(&word, 0, c.offset, 2);
        EXPECT_EQ(word, c.expected);
    }
    EXPECT_EQ(DateWindowGet(), 50);
    // The next run expands two-digit years by the stored window.
    RunOptions options;
    options.folder = NewRunFolder("prefsystem");
    PrepareRunFolders(&options);
    std::filesystem::create_directories(options.configHome + "/orvane");
    ASSERT_TRUE(PrefsSaveTo((options.configHome + "/orvane/orvane.prf").c_str()));
    const std::string year = std::string(kWorkspaceHeader) + "Print Year(StringToDate(\"1/2/40\"))\n";
    RunResult ran = RunStatements(year, options);
    ASSERT_TRUE(ran.Succeeded()) << ran.Describe();
    EXPECT_NE(ran.out.find("2040"), std::string::npos) << ran.out;
    DateWindowSet(-1);
}

// The start-up page: its three workspace boxes hang together. Each case is a
// row of clicks from the defaults, then what the boxes show and OK stores.
TEST_F(PrefsPages, StartupBoxesKeepTheirRulesAndOkStoresTheSections) {
    struct Case {
        const char* what;
        std::vector<int> clicks;
        std::int16_t flags, reopen;  // section 0 word 6, section 1 word 2
        bool askEnabled, askChecked;
    };
    const Case cases[] = {
        {"save at exit", {7}, 0x1, 0, true, false},
        {"asking turns saving on", {8}, 0x11, 0, true, true},
        {"reopening while saving is off saves, and asking is off", {9}, 0x1, 1, false, false},
        {"reopening hides a chosen question", {8, 9}, 0x11, 1, false, false},
        {"reopening off again asks", {7, 9, 9}, 0x11, 0, true, true},
        {"no saving, no reopening", {9, 7}, 0x0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshPrefs();
        bool enabled = false, checked = false;
        gStylesAct = [&](PwlWindow* d) {
            for (int id : c.clicks) DlgDrivePress(d, id);
            PwlWindow* ask = pwl_ctl_get(d, 8);
            enabled = ask && ask->native && pwl_native_driver()->is_enabled(ask->native);
            checked = DlgIsChecked(d, 8);
            DlgDrivePress(d, 1);
        };
        CommandRecord record{211, 0};
        DispatchCommand(&record);
        std::int16_t flags = -1, reopen = -1;
        PrefsGet(&flags, 0, 6, 2);
        PrefsGet(&reopen, 1, 2, 2);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(reopen, c.reopen);
        EXPECT_EQ(enabled, c.askEnabled);
        EXPECT_EQ(checked, c.askChecked);
    }
    // The captions name the start-up workspace; Cancel stores nothing.
    FreshPrefs();
    std::string caption;
    gStylesAct = [&](PwlWindow* d) {
        char text[128] = "";
        pwl_win_get_title(pwl_ctl_get(d, 7), text, sizeof text);
        caption = text;
        DlgDrivePress(d, 7);
        DlgDrivePress(d, 11);
        DlgDrivePress(d, 2);
    };
    CommandRecord record{211, 0};
    DispatchCommand(&record);
    EXPECT_NE(caption.find("orvane.kws"), std::string::npos) << caption;
    EXPECT_FALSE(PrefsChanged());
}

// The map window page: a row of clicks per case and the word section 4
// holds afterwards; a snap distance out of range keeps the page open.
TEST_F(PrefsPages, MapWindowPageStoresItsWords) {
    struct Case {
        const char* what;
        std::function<void(PwlWindow*)> clicks;
        int finish, offset;
        std::int16_t expected;
        bool closes;
    };
    const Case cases[] = {
        {"keep the scale", [](PwlWindow* d) { DlgDrivePress(d, 5); }, 1, 0, 1, true},
        {"metric units", [](PwlWindow* d) { DlgDrivePress(d, 14); }, 1, 22, 1, true},
        {"Cartesian distances", [](PwlWindow* d) { DlgDrivePress(d, 25); }, 1, 54, 1, true},
        {"clip by overlay", [](PwlWindow* d) { DlgDrivePress(d, 30); }, 1, 314, 2, true},
        {"grid coordinates, cancelled", [](PwlWindow* d) { DlgDrivePress(d, 37); }, 2, 56, 0, true},
        {"snap distance", [](PwlWindow* d) { DlgDriveType(d, 13, "12"); }, 1, 20, 12, true},
        {"snap distance too far", [](PwlWindow* d) { DlgDriveType(d, 13, "51"); }, 1, 20, 12, false},
        {"snap circle off", [](PwlWindow* d) { DlgDrivePress(d, 39); }, 1, 1050, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool stayed = false;
        gStylesAct = [&](PwlWindow* d) {
            c.clicks(d);
            DlgDrivePress(d, c.finish);
            stayed = pwl_win_is_valid(d) != 0;
            if (stayed) DlgDrivePress(d, 2);
        };
        CommandRecord record{212, 0};
        DispatchCommand(&record);
        EXPECT_EQ(stayed, !c.closes);
        std::int16_t word = -1;
        PrefsGet(&word, 4, c.offset, 2);
        EXPECT_EQ(word, c.expected);
    }
    // The next run's new maps take the stored units, distance type and clipping.
    RunOptions options;
    options.folder = NewRunFolder("prefmapwin");
    PrepareRunFolders(&options);
    std::filesystem::create_directories(options.configHome + "/orvane");
    ASSERT_TRUE(PrefsSaveTo((options.configHome + "/orvane/orvane.prf").c_str()));
    const std::string map =
        std::string(kWorkspaceHeader) +
        "Create Table T (A Integer) File \"t.tab\"\n"
        "Create Map For T CoordSys Earth Projection 8, 104, \"m\", -93, 0, 0.9996, 500000, 0\n"
        "Map From T\n"
        "Print MapperInfo(FrontWindow(), 12)\n"
        "Print MapperInfo(FrontWindow(), 20)\n"
        "Print MapperInfo(FrontWindow(), 23)\n";
    RunResult ran = RunStatements(map, options);
    ASSERT_TRUE(ran.Succeeded()) << ran.Describe();
    EXPECT_EQ(ran.out, "km\n1\n2\n") << ran.Describe();
    RunResult plain = RunStatements(map);
    ASSERT_TRUE(plain.Succeeded()) << plain.Describe();
    EXPECT_EQ(plain.out, "mi\n0\n0\n") << plain.Describe();
}

// The year window described under its box, by the window typed; a number
// that cannot be a window brings the stored one back.
TEST_F(PrefsPages, SystemSettingsDescribeTheYearWindow) {
    struct Case {
        const char* typed;
        const char* low;
        const char* high;
        std::int16_t inForce;
    };
    const Case cases[] = {
        {"50", "00 to 49 are read as 2000 to 2049", "50 to 99 are read as 1950 to 1999", 50},
        {"5", "00 to 04 are read as 2000 to 2004", "05 to 99 are read as 1905 to 1999", 5},
        {"0", "", "00 to 99 are read as 1900 to 1999", 0},
        {"120", "00 to 29 are read as 2000 to 2029", "30 to 99 are read as 1930 to 1999", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        FreshPrefs();
        DateWindowSet(-1);
        std::string low, high, shown, noneLow;
        gStylesAct = [&](PwlWindow* d) {
            if (DlgDriveTitle(d) != "System Settings") {
                DlgDrivePress(d, 1);
                return;
            }
            noneLow = DlgControlText(d, 23);
            DlgDrivePress(d, 21);
            DlgDriveType(d, 22, c.typed);
            low = DlgControlText(d, 23);
            high = DlgControlText(d, 24);
            shown = DlgControlText(d, 22);
            DlgDrivePress(d, 2);
        };
        CommandRecord record{210, 0};
        DispatchCommand(&record);
        EXPECT_EQ(noneLow, LoadResString(kStrYearWindowNoneFirst));
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        EXPECT_EQ(shown, std::to_string(c.inForce));
        // In force at once, kept in the section only by OK.
        EXPECT_EQ(DateWindowGet(), c.inForce);
        std::int16_t stored = 0;
        PrefsGet(&stored, 0, 1174, 2);
        EXPECT_EQ(stored, -1);
    }
    DateWindowSet(-1);
}

// Opening the last session again: the session is written at the end of one
// run into the settings folder and opened at the start of the next.
TEST_F(PrefsPages, TheSessionWrittenAtExitOpensAgainAtTheNextStart) {
    gStylesAct = [](PwlWindow* d) {
        DlgDrivePress(d, 9);
        DlgDrivePress(d, 1);
    };
    CommandRecord record{211, 0};
    DispatchCommand(&record);
    RunOptions options;
    options.folder = NewRunFolder("prefstartup");
    PrepareRunFolders(&options);
    std::filesystem::create_directories(options.configHome + "/orvane");
    ASSERT_TRUE(PrefsSaveTo((options.configHome + "/orvane/orvane.prf").c_str()));
    RunResult first = RunStatements(std::string(kWorkspaceHeader) +
                                        "Create Table Parcels (A Integer) File \"parcels.tab\"\n"
                                        "Insert Into Parcels (A) Values (7)\n"
                                        "Commit Table Parcels\n",
                                    options);
    ASSERT_TRUE(first.Succeeded()) << first.Describe();
    const std::string session = options.configHome + "/orvane/orvane.kws";
    ASSERT_TRUE(std::filesystem::exists(session)) << first.Describe();
    RunResult second = RunStatements(std::string(kWorkspaceHeader) +
                                         "Print NumTables()\n"
                                         "Print TableInfo(1, 1)\n"
                                         "Close All\n",
                                     options);
    ASSERT_TRUE(second.Succeeded()) << second.Describe();
    EXPECT_EQ(second.out, "1\nParcels\n") << second.Describe();
    // Without the preference nothing is written.
    RunOptions plain;
    plain.folder = NewRunFolder("prefnostartup");
    PrepareRunFolders(&plain);
    RunResult none =
        RunStatements(std::string(kWorkspaceHeader) + "Create Table P (A Integer) File \"p.tab\"\n", plain);
    ASSERT_TRUE(none.Succeeded()) << none.Describe();
    EXPECT_FALSE(std::filesystem::exists(plain.configHome + "/orvane/orvane.kws"));
}

// The screen size stored for paper conversions sets the resolution the next
// run converts window sizes with: half the width, twice the pixels per inch.
TEST_F(PrefsPages, AStoredScreenSizeSetsThePaperResolutionOfTheNextRun) {
    const std::string text = std::string(kWorkspaceHeader) +
                             "Create Table T (A Integer) File \"t.tab\"\n"
                             "Create Map For T CoordSys NonEarth Units \"m\" Bounds (0, 0) (100, 100)\n"
                             "Map From T\n"
                             "Print WindowInfo(FrontWindow(), 4)\n";
    double widths[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        const std::int16_t measured = 1;
        const double width = i == 0 ? 10.0 : 5.0, height = width * 9 / 16;
        PrefsSet(&measured, 0, 24, 2);
        PrefsSet(&width, 0, 16, 8);
        PrefsSet(&height, 0, 8, 8);
        RunOptions options;
        options.folder = NewRunFolder("prefscreen");
        PrepareRunFolders(&options);
        std::filesystem::create_directories(options.configHome + "/orvane");
        ASSERT_TRUE(PrefsSaveTo((options.configHome + "/orvane/orvane.prf").c_str()));
        RunResult ran = RunStatements(text, options);
        ASSERT_TRUE(ran.Succeeded()) << ran.Describe();
        widths[i] = std::stod(ran.out);
    }
    ASSERT_GT(widths[1], 0);
    EXPECT_NEAR(widths[0] / widths[1], 2.0, 0.05) << widths[0] << " " << widths[1];
}

}  // namespace
