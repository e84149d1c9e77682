// The table commands on the virtual desktop, as a person uses them: Table >
// Maintenance > Table Structure shows the columns with their index marks and
// adds a column; File > Save Copy As writes a dBASE copy; File > New Table
// makes a table from the columns typed into its dialog and shows it in a
// browser, whose Browse > Pick Fields takes a column out of view; that
// browser opens as big as one of a table with rows, its title whole, and
// the New Table dialog ends just below its controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/mdbcheck.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

const Rgb kInk{0, 0, 0};
const Rgb kWhite{255, 255, 255};

class TablesOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-tables-"); }
    // A dialog of the program other than its frame.
    WindowInfo WaitForDialog(const std::string& title) {
        return desk.WaitForTitle(title, app.Pid(), ScaledMs(10000));
    }
    // A click on a point of a dialog given in dialog units (two pixels each).
    // Where the dialog stands now: the manager may have moved it since it was found.
    void ClickAt(const WindowInfo& dialog, int du_x, int du_y) {
        Rect at = desk.Info(dialog.id).area;
        if (at.Empty()) at = dialog.area;
        desk.Click(at.x + 2 * du_x, at.y + 2 * du_y);
    }
    // File > New Table with "Open new browser" ticked, then Create: the
    // structure dialog (its id 0 when a step failed).
    WindowInfo NewTableStructure() {
        if (!desk.Key("n", kModCtrl)) return {};
        WindowInfo choice = WaitForDialog("New Table");
        EXPECT_NE(choice.id, 0u) << "no New Table dialog\n" << app.Err();
        if (!choice.id) return {};
        Image before = desk.WaitForStill(choice.area, 300);
        ClickAt(choice, 14, 12);  // Open new browser
        const bool ticked = WaitUntil(
            [&] { return CountDiffering(desk.Shot(choice.area), before, {}, 8) > 10; }, ScaledMs(5000));
        EXPECT_TRUE(ticked) << "Open new browser did not tick";
        if (!ticked) return {};
        ClickAt(choice, 175, 13);  // Create...
        WindowInfo dialog = WaitForDialog("New Table Structure");
        EXPECT_NE(dialog.id, 0u) << "no structure dialog\n" << app.Err();
        return dialog;
    }
    // Add in the structure dialog chooses the new row's name for typing.
    void AddColumn(const WindowInfo& dialog, const char* name) {
        const Image now = desk.WaitForStill(dialog.area, 200);
        ClickAt(dialog, 225, 37);  // Add
        ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(dialog.area), now, {}, 8) > 40; },
                              ScaledMs(5000)))
            << "Add changed nothing";
        desk.WaitForStill(dialog.area, 200);
        ASSERT_TRUE(desk.Type(name));
    }
    bool FileHas(const std::string& path, const std::string& text) {
        return WaitUntil([&] { return ReadTextFile(path).find(text) != std::string::npos; }, ScaledMs(15000));
    }
    // Types a path into the file dialog of that title and takes it (found by
    // its title: the dialog or menu it follows may still be closing).
    bool AnswerFileDialog(const std::string& title, const std::string& path) {
        WindowInfo dialog = WaitForDialog(title);
        if (!dialog.id) return false;
        desk.WaitForStill(dialog.area, 300);
        if (!desk.Type(path) || !desk.Key("Return")) return false;
        return desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000));
    }
    // Table > Maintenance > Table Structure of the frame, by a click on the
    // Table menu's title and the mnemonics.
    void ChooseTableStructure() {
        Image start = desk.WaitForStill(frame.area, 300);
        const std::vector<Rect> titles = MenuBarTitles(start, MenuBarBand(start));
        ASSERT_GE(titles.size(), 6u);
        desk.Click(frame.area.x + titles[5].CenterX(), frame.area.y + titles[5].CenterY());
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Table menu";
        ASSERT_TRUE(desk.Key("m"));
        ASSERT_TRUE(WaitUntil([&] { return desk.Popups().size() >= 2; }, ScaledMs(5000)))
            << "no Maintenance menu";
        ASSERT_TRUE(desk.Key("s"));
    }
    DeskProgram app;
    WindowInfo frame;
};

TEST_F(TablesOnDesk, TableStructureAddsAColumnAndSaveCopyAsWritesADbaseCopy) {
    const std::string w = options.workDir;
    ASSERT_TRUE(
        WriteTextFile(w + "/towns.kws", std::string(kWorkspaceHeader) +
                                            "Create Table Towns (Name Char(10), Pop Integer) File \"" + w +
                                            "/Towns.tab\"\n"
                                            "Insert Into Towns (Name, Pop) Values (\"Ash\", 100)\n"
                                            "Commit Table Towns\n"
                                            "Create Index On Towns (Pop)\n"));
    frame = LaunchFrame(&app, {"towns.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);

    // Table > Maintenance > Table Structure: the one table goes straight to the dialog.
    ASSERT_NO_FATAL_FAILURE(ChooseTableStructure());
    WindowInfo dialog = WaitForDialog("Modify Table Structure");
    ASSERT_NE(dialog.id, 0u) << "no structure dialog\n" << app.Err();
    Image shown = desk.WaitForStill(dialog.area, 300);
    KeepShot(shown, "tables-structure");
    // The list (from x 6, y 30 units) draws its rows: the chosen first row in
    // the highlight, and in the index mark column (about 154 units into the
    // list) an empty box for Name and a box with a black tick for Pop.
    const int listX = 12, listY = 60;
    int rowHeight = 0;
    for (int y = listY; y < listY + 40; ++y)
        if (shown.At(listX + 6, y).Near(Rgb{0, 0, 128}, 40)) ++rowHeight;
    ASSERT_GE(rowHeight, 10) << "no chosen row in the highlight";
    auto tickInk = [&](int row) {
        const int cx = listX + 2 + 2 * 154, top = listY + 2 + row * rowHeight;
        return CountColour(shown, kInk, Rect{cx - 3, top + 4, 7, rowHeight - 8}, 40);
    };
    EXPECT_EQ(tickInk(0), 0) << "a tick in Name's index mark";
    EXPECT_GE(tickInk(1), 4) << "no tick in Pop's index mark";

    // Add gives a new row whose name is chosen for typing; OK alters the table.
    AddColumn(dialog, "Note");
    if (HasFatalFailure()) return;
    desk.WaitForStill(dialog.area, 200);
    KeepShot(desk.Shot(dialog.area), "tables-structure-added");
    ClickAt(dialog, 101, 217);
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& x) { return x.id == dialog.id; }, ScaledMs(10000)))
        << app.Err();
    EXPECT_TRUE(FileHas(w + "/Towns.tab", "Note Char (10)")) << ReadTextFile(w + "/Towns.tab") << app.Err();

    // File > Save Copy As, a dBASE name: the copy is written under the table's name.
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("y"));
    ASSERT_TRUE(AnswerFileDialog("Save Copy As", w + "/copy.dbf")) << app.Err();
    // The name given the table's extension is told in a box as the dialog
    // closes; the copy follows once it is read.
    WindowInfo notice = desk.WaitForWindow(
        [&](const WindowInfo& x) {
            return x.viewable && x.pid == app.Pid() && x.id != frame.id && x.title == "Orvane" &&
                   x.area.h < 200;
        },
        ScaledMs(10000));
    ASSERT_NE(notice.id, 0u) << "no notice of the name\n" << app.Err();
    desk.WaitForStill(notice.area, 200);
    desk.Activate(notice.id);
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileHas(w + "/copy.tab", "DBF")) << ReadTextFile(w + "/copy.tab") << app.Err();
    EXPECT_TRUE(WaitUntil([&] { return !ReadTextFile(w + "/copy.dbf").empty(); }, ScaledMs(5000)));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The columns a browser's header band shows: runs of ink in its row of names,
// found in the frame's area below the bars.
std::vector<Rect> HeaderNames(const Image& shot, const Rect& band) {
    std::vector<Rect> runs;
    int start = -1, last = -100;
    for (int x = band.x; x < band.Right(); ++x) {
        bool ink = false;
        for (int y = band.y; y < band.Bottom() && !ink; ++y) ink = shot.At(x, y).Near(kInk, 60);
        if (!ink) continue;
        if (start >= 0 && x - last > 12) {
            runs.push_back(Rect{start, band.y, last - start + 1, band.h});
            start = -1;
        }
        if (start < 0) start = x;
        last = x;
    }
    if (start >= 0) runs.push_back(Rect{start, band.y, last - start + 1, band.h});
    return runs;
}

// A browser's header band in the upper half of the frame: the first band of
// rows with a long white run (the document area is grey) that holds ink.
Rect HeaderBand(const Image& shot) {
    int first = -1, left = shot.width, right = -1;
    for (int y = 0; y < shot.height / 2; ++y) {
        int bestStart = -1, bestLength = 0, start = -1;
        for (int x = 0; x <= shot.width; ++x) {
            const bool white = x < shot.width && shot.At(x, y).Near(kWhite, 8);
            if (white && start < 0) start = x;
            if (!white && start >= 0) {
                if (x - start > bestLength) bestLength = x - start, bestStart = start;
                start = -1;
            }
        }
        if (bestLength > 50) {
            if (first < 0) first = y, left = shot.width, right = -1;
            left = std::min(left, bestStart);
            right = std::max(right, bestStart + bestLength);
            continue;
        }
        if (first >= 0) {
            const Rect band{left, first, right - left, y - first};
            if (band.h >= 8 && band.h <= 40 && CountColour(shot, kInk, band, 60) > 20) return band;
            first = -1;
        }
    }
    return {};
}

// A sheet of an open seamless table shares its structure with the other
// sheets: Table Structure shows it without changing it.
TEST_F(TablesOnDesk, TableStructureOfASeamlessSheetOnlyShowsIt) {
    const std::string plane = "CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)";
    ASSERT_TRUE(WriteTextFile(
        options.workDir + "/sheets.kws",
        std::string(kWorkspaceHeader) + "Dim oSheet As Object\nCreate Table West (Name Char(10)) File \"" +
            options.workDir + "/West.tab\"\nCreate Map For West " + plane +
            "\nInsert Into West (Name, Obj) Values (\"w\", CreatePoint(5, 5))\nCommit Table West\nClose "
            "Table "
            "West\nCreate Table Sheets (Path Char(100), Description Char(30)) File \"" +
            options.workDir + "/sheets.tab\"\nCreate Map For Sheets " + plane +
            "\nCreate Region Into Variable oSheet 1 4 (0, 0) (10, 0) (10, 10) (0, 10)\n"
            "Insert Into Sheets (Path, Description, Obj) Values (\"West.tab\", \"West\", oSheet)\n"
            "Commit Table Sheets\nSet Table Sheets Seamless On Preserve\nClose Table Sheets\n"
            // The index read-only, so the sheet is the one table Table Structure may change.
            "Open Table \"" +
            options.workDir + "/sheets.tab\" As Sheets ReadOnly\nOpen Table \"" + options.workDir +
            "/West.tab\"\n"));
    frame = LaunchFrame(&app, {"sheets.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    ASSERT_NO_FATAL_FAILURE(ChooseTableStructure());
    WindowInfo dialog = WaitForDialog("View Table Structure");
    ASSERT_NE(dialog.id, 0u) << "no structure dialog to view\n" << app.Err();
    KeepShot(desk.WaitForStill(dialog.area, 300), "tables-seamless-sheet");
    desk.Activate(dialog.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)));
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(TablesOnDesk, NewTableOpensInABrowserAndPickFieldsTakesAColumnOutOfView) {
    const std::string w = options.workDir;
    frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    Image empty = desk.WaitForStill(frame.area, 300);

    // File > New Table: a browser asked for, a new structure.
    WindowInfo dialog = NewTableStructure();
    ASSERT_NE(dialog.id, 0u);
    desk.WaitForStill(dialog.area, 300);
    // Two columns typed in.
    for (const char* name : {"Town", "Pop"}) {
        AddColumn(dialog, name);
        if (HasFatalFailure()) return;
    }
    desk.WaitForStill(dialog.area, 200);
    KeepShot(desk.Shot(dialog.area), "tables-new-structure");
    ClickAt(dialog, 101, 217);  // Create...
    ASSERT_TRUE(AnswerFileDialog("Create New Table", w + "/Cities.tab")) << app.Err();
    EXPECT_TRUE(FileHas(w + "/Cities.tab", "Pop Char (10)")) << app.Err();

    // The browser shows both columns in its header band.
    Image browsed = desk.WaitForPicture(
        frame.area, [&](const Image& now) { return CountDiffering(now, empty, {}, 30) > 5000; },
        ScaledMs(10000));
    browsed = desk.WaitForStill(frame.area, 300);
    KeepShot(browsed, "tables-new-browser");
    const Rect band = HeaderBand(browsed);
    ASSERT_FALSE(band.Empty()) << "no browser header";
    // Two names, each in its cell of the band.
    const long headerWhite = CountColour(browsed, kWhite, band, 8);
    EXPECT_GE(HeaderNames(browsed, band).size(), 2u) << band.Describe();

    // Browse > Pick Fields: Town, the first column, removed; OK.
    ASSERT_TRUE(desk.Key("alt+b"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Browse menu";
    ASSERT_TRUE(desk.Key("p"));
    WindowInfo fields = WaitForDialog("Pick Fields");
    ASSERT_NE(fields.id, 0u) << "no Pick Fields dialog\n" << app.Err();
    Image picking = desk.WaitForStill(fields.area, 300);
    KeepShot(picking, "tables-pick-fields");
    ClickAt(fields, 143, 67);  // Remove
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(fields.area), picking, {}, 8) > 20; },
                          ScaledMs(5000)))
        << "Remove changed nothing";
    ClickAt(fields, 125, 177);  // OK
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& x) { return x.id == fields.id; }, ScaledMs(10000)))
        << app.Err();
    // The header keeps one cell: about half its white, and the first name is gone from its place.
    // The dialog may have stood over the header: both are waited for, then
    // checked on the settled picture, once the browser has painted where it was.
    const Rect firstName = HeaderNames(browsed, band).front();
    bool repainted = false;
    desk.WaitForPicture(
        frame.area,
        [&](const Image& now) {
            return CountColour(now, kWhite, band, 8) < headerWhite * 3 / 4 &&
                   CountDiffering(now, browsed, firstName, 30) > firstName.w * firstName.h / 8;
        },
        ScaledMs(10000), &repainted);
    const Image picked = desk.WaitForStill(frame.area, 300);
    KeepShot(picked, "tables-picked");
    EXPECT_LT(CountColour(picked, kWhite, band, 8), headerWhite * 3 / 4);
    EXPECT_TRUE(repainted) << "the browser still shows both columns";
    EXPECT_GT(CountDiffering(picked, browsed, firstName, 30), firstName.w * firstName.h / 8);
    ASSERT_TRUE(app.Running()) << app.Err();
}

// The document area's grey, which the windows in it stand on.
bool AreaGrey(const Rgb& p) {
    return p.Near(Rgb{159, 159, 159}, 6);
}

// The box of what stands on the document area of a frame's picture: every
// pixel that is not the area's grey between the bars above and below it.
Rect OnTheArea(const Image& shot) {
    const int x0 = shot.width - 30;
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height; ++y)
        if (AreaGrey(shot.At(x0, y))) {
            if (top < 0) top = y;
            bottom = y;
        }
    if (top < 0) return {};
    int left = shot.width, right = -1, up = shot.height, down = -1;
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (!AreaGrey(shot.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                up = std::min(up, y);
                down = std::max(down, y);
            }
    return right < 0 ? Rect{} : Rect{left, up, right - left + 1, down - up + 1};
}

// The width of the title in a front window's title bar: the widest run of
// light columns (the text on the bar's blue, gaps of 6 pixels at most)
// in the bar's rows, the top 20 rows of `window`.
int TitleTextWidth(const Image& shot, const Rect& window) {
    int best = 0, start = -1, last = -100;
    for (int x = window.x; x < window.Right(); ++x) {
        bool light = false;
        for (int y = window.y + 3; y < window.y + 18 && !light; ++y) {
            const Rgb c = shot.At(x, y);
            light = c.r > 200 && c.g > 200 && c.b > 200;
        }
        if (!light) continue;
        if (start < 0 || x - last > 6) {
            if (start >= 0) best = std::max(best, last - start + 1);
            start = x;
        }
        last = x;
    }
    return start < 0 ? best : std::max(best, last - start + 1);
}

// The dark pixels of the column name in a browser's header cell, cropped to
// their box: the first white run of 40 pixels or more below the title bar
// in `window`, over the rows it stays white at its two ends.
Image HeaderName(const Image& shot, const Rect& window) {
    for (int y = window.y + 20; y < window.Bottom(); ++y) {
        int start = -1;
        for (int x = window.x; x <= window.Right(); ++x) {
            const bool white = x < window.Right() && shot.At(x, y).Near(kWhite, 8);
            if (white && start < 0) start = x;
            if (white || start < 0) continue;
            if (x - start < 40) {
                start = -1;
                continue;
            }
            const int left = start, right = x - 1;
            int bottom = y;
            while (bottom + 1 < window.Bottom() && shot.At(left, bottom + 1).Near(kWhite, 8) &&
                   shot.At(right, bottom + 1).Near(kWhite, 8))
                ++bottom;
            int x1 = right, y1 = bottom, x2 = -1, y2 = -1;
            for (int py = y; py <= bottom; ++py)
                for (int px = left; px <= right; ++px)
                    if (shot.At(px, py).Near(kInk, 60)) {
                        x1 = std::min(x1, px);
                        y1 = std::min(y1, py);
                        x2 = std::max(x2, px);
                        y2 = std::max(y2, py);
                    }
            // A name cut at the cell's edge would touch it.
            if (x2 < 0 || x2 >= right - 2) return {};
            return shot.Crop(Rect{x1, y1, x2 - x1 + 1, y2 - y1 + 1});
        }
    }
    return {};
}

// A table's new browser opens as a browser of a table of the same columns
// does when it has rows: as wide as its column and with room for rows below
// its header, not a window of its header alone. Its title shows whole, as
// in a browser opened wide, and so does the column's name in the header.
TEST_F(TablesOnDesk, ANewTablesBrowserOpensAsBigAsABrowserOfRows) {
    const std::string w = options.workDir;
    // A table of the same name and column with rows, in a folder of its own.
    std::filesystem::create_directories(w + "/ref");
    std::string make = std::string(kWorkspaceHeader) + "Create Table Cities (Town Char (10)) File \"" + w +
                       "/ref/Cities.tab\"\n";
    for (const char* town : {"Arden", "Bree", "Carn", "Dale", "Esk"})
        make += std::string("Insert Into Cities (Town) Values (\"") + town + "\")\n";
    ASSERT_TRUE(WriteTextFile(w + "/ref.kws", make + "Commit Table Cities\nBrowse * From Cities\n"));
    // Its browser opened wide, where the title has room.
    ASSERT_TRUE(WriteTextFile(w + "/wide.kws", std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                                   "/ref/Cities.tab\"\nBrowse * From Cities Width 4 Units "
                                                   "\"in\" Height 2 Units \"in\"\n"));
    Rect reference;
    Image name;
    int titleWidth = 0;
    for (const char* workspace : {"ref.kws", "wide.kws"}) {
        DeskProgram first;
        WindowInfo shown = LaunchFrame(&first, {workspace});
        ASSERT_NE(shown.id, 0u);
        Image im = desk.WaitForPicture(
            shown.area, [&](const Image& now) { return !HeaderName(now, OnTheArea(now)).Empty(); },
            ScaledMs(10000));
        im = desk.WaitForStill(shown.area, 300);
        KeepShot(im, std::string("tables-rows-browser-") + workspace);
        const Rect box = OnTheArea(im);
        ASSERT_FALSE(box.Empty()) << "no browser of the table of rows\n" << first.Err();
        if (reference.Empty()) {
            reference = box;
            name = HeaderName(im, box);
        } else {
            titleWidth = TitleTextWidth(im, box);
        }
        first.Close();
    }
    ASSERT_GT(titleWidth, 40) << "no title in the wide browser";
    ASSERT_FALSE(name.Empty()) << "no column name in the browser of rows";

    frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    WindowInfo dialog = NewTableStructure();
    ASSERT_NE(dialog.id, 0u);
    desk.WaitForStill(dialog.area, 300);
    AddColumn(dialog, "Town");
    if (HasFatalFailure()) return;
    desk.WaitForStill(dialog.area, 200);
    ClickAt(dialog, 101, 217);  // Create...
    ASSERT_TRUE(AnswerFileDialog("Create New Table", w + "/Cities.tab")) << app.Err();

    Image browsed = desk.WaitForPicture(
        frame.area, [&](const Image& im) { return !HeaderName(im, OnTheArea(im)).Empty(); }, ScaledMs(10000));
    browsed = desk.WaitForStill(frame.area, 300);
    KeepShot(browsed, "tables-new-one-column");
    const Rect window = OnTheArea(browsed);
    ASSERT_FALSE(window.Empty()) << "no browser of the new table\n" << app.Err();
    EXPECT_GE(window.w, reference.w) << window.Describe() << " against " << reference.Describe();
    EXPECT_GE(window.h, reference.h) << window.Describe() << " against " << reference.Describe();
    EXPECT_NEAR(TitleTextWidth(browsed, window), titleWidth, 2) << "the title is cut short";
    const Image shownName = HeaderName(browsed, window);
    ASSERT_FALSE(shownName.Empty()) << "no whole column name in the header";
    EXPECT_EQ(CountDiffering(shownName, name, {}, 60), 0) << "the column's name is not drawn whole";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// File > New Table's dialog ends a margin below its lowest control, the
// Help button: no empty band under it.
TEST_F(TablesOnDesk, TheNewTableDialogEndsBelowItsLowestControl) {
    frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("n", kModCtrl));
    WindowInfo choice = WaitForDialog("New Table");
    ASSERT_NE(choice.id, 0u) << "no New Table dialog\n" << app.Err();
    choice = desk.Info(choice.id);
    const Image shown = desk.WaitForStill(choice.area, 300);
    KeepShot(shown, "tables-new-table-dialog");
    const std::vector<int> rows = RowsWithContent(shown);
    ASSERT_FALSE(rows.empty()) << "an empty dialog";
    // Eight units (two pixels each) of margin at most, as between the controls and the sides.
    EXPECT_LE(shown.height - 1 - rows.back(), 2 * 8 + 2)
        << "an empty band of " << shown.height - 1 - rows.back() << " pixels under the controls";
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace

namespace {

// Save Copy As proposes the table's own file name, its extension in the case
// the file has: taken as it stands it is the table's file (the dialog asks
// before replacing it), never a second file beside it that differs only in
// the case of its extension.
TEST_F(TablesOnDesk, SaveCopyAsProposesTheTablesNameInItsOwnCase) {
    const std::string w = options.workDir;
    ASSERT_TRUE(WriteTextFile(w + "/towns.kws", std::string(kWorkspaceHeader) +
                                                    "Create Table Towns (Name Char(10)) File \"" + w +
                                                    "/towns.tab\"\n"
                                                    "Insert Into Towns (Name) Values (\"Ash\")\n"
                                                    "Commit Table Towns\n"));
    frame = LaunchFrame(&app, {"towns.kws"});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("y"));
    WindowInfo files = WaitForDialog("Save Copy As");
    ASSERT_NE(files.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(files.area, 300);
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo question = desk.WaitForWindow(
        [&](const WindowInfo& x) {
            return x.viewable && x.pid == app.Pid() && x.id != frame.id && x.id != files.id &&
                   x.title == "Save Copy As";
        },
        ScaledMs(10000));
    EXPECT_NE(question.id, 0u) << "the proposed name is not the table's file\n" << app.Err();
    EXPECT_TRUE(ReadTextFile(w + "/towns.TAB").empty()) << "a copy beside the table";
    if (question.id) {
        desk.WaitForStill(question.area, 200);
        ASSERT_TRUE(desk.Key("Escape"));
        ASSERT_TRUE(
            desk.WaitForNoWindow([&](const WindowInfo& x) { return x.id == question.id; }, ScaledMs(5000)));
    }
    desk.Activate(files.id);
    ASSERT_TRUE(desk.Key("Escape"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& x) { return x.id == files.id; }, ScaledMs(5000)));
    desk.WaitForStill(frame.area, 500);
    EXPECT_TRUE(ReadTextFile(w + "/towns.TAB").empty()) << "a copy beside the table";
    EXPECT_TRUE(app.Running()) << app.Err();
}

// File > Save Copy As with the projection button: the chooser's other
// projection is the copy's; then a copy into an Access database, whose new
// table's dialog names the table (read back with mdbtools).
TEST_F(TablesOnDesk, SaveCopyAsTakesTheProjectionButtonAndWritesAnAccessCopy) {
    ORV_REQUIRE_MDB_TOOLS();
    const std::string w = options.workDir;
    ASSERT_TRUE(
        WriteTextFile(w + "/towns.kws", std::string(kWorkspaceHeader) +
                                            "Create Table Towns (Name Char(10), Pop Integer) File \"" + w +
                                            "/towns.tab\"\n"
                                            "Create Map For Towns CoordSys Earth Projection 1, 104\n"
                                            "Insert Into Towns (Name, Pop, Obj) Values (\"Ash\", 100, "
                                            "CreatePoint(5, 55))\n"
                                            "Commit Table Towns\n"));
    frame = LaunchFrame(&app, {"towns.kws"});
    ASSERT_NE(frame.id, 0u);
    auto saveCopy = [&] {
        desk.Activate(frame.id);
        desk.WaitForStill(frame.area, 300);
        EXPECT_TRUE(desk.Key("alt+f"));
        EXPECT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
        EXPECT_TRUE(desk.Key("y"));
        WindowInfo files = WaitForDialog("Save Copy As");
        EXPECT_NE(files.id, 0u) << "no file dialog\n" << app.Err();
        if (files.id) desk.WaitForStill(files.area, 300);
        return files;
    };
    // The projection button (Alt+P): another projection of the list.
    WindowInfo files = saveCopy();
    ASSERT_NE(files.id, 0u);
    ASSERT_TRUE(desk.Key("alt+p"));
    WindowInfo chooser = WaitForDialog("Choose Projection");
    ASSERT_NE(chooser.id, 0u) << "no projection chooser\n" << app.Err();
    desk.WaitForStill(chooser.area, 300);
    // The list's second member (from y 48 units, rows of some 7 units), then OK.
    const Image listed = desk.WaitForStill(chooser.area, 200);
    ClickAt(chooser, 60, 59);
    EXPECT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(chooser.area), listed, {}, 8) > 40; },
                          ScaledMs(5000)))
        << "the click chose nothing";
    desk.WaitForStill(chooser.area, 200);
    ClickAt(chooser, 65, 149);
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& x) { return x.id == chooser.id; }, ScaledMs(10000)))
        << app.Err();
    desk.Activate(files.id);
    desk.WaitForStill(files.area, 200);
    ASSERT_TRUE(desk.Type(w + "/moved.tab"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& x) { return x.id == files.id; }, ScaledMs(10000)));
    std::string moved;
    ASSERT_TRUE(WaitUntil(
        [&] {
            RunResult r = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + w +
                                            "/moved.tab\" As M\nPrint TableInfo(M, 29)\n",
                                        options);
            moved = r.out;
            return r.Succeeded() && moved.find("CoordSys") != std::string::npos;
        },
        ScaledMs(15000)))
        << moved << app.Err();
    EXPECT_EQ(moved.find("Earth Projection 1, 104"), std::string::npos) << moved;

    // An Access database: the new table's dialog takes the proposed name.
    files = saveCopy();
    ASSERT_NE(files.id, 0u);
    ASSERT_TRUE(desk.Type(w + "/towns copy.mdb"));
    ASSERT_TRUE(desk.Key("Return"));
    WindowInfo named = desk.WaitForWindow(
        [&](const WindowInfo& x) {
            return x.viewable && x.pid == app.Pid() && x.id != frame.id && x.title != "Save Copy As";
        },
        ScaledMs(10000));
    // The name given the table's extension may be told first.
    for (int i = 0; i < 2 && named.id && named.title != "New Access Table"; ++i) {
        desk.WaitForStill(named.area, 200);
        desk.Activate(named.id);
        ASSERT_TRUE(desk.Key("Return"));
        named = WaitForDialog("New Access Table");
    }
    ASSERT_NE(named.id, 0u) << "no new Access table dialog\n" << app.Err();
    desk.WaitForStill(named.area, 300);
    ClickAt(named, 229, 45);  // OK
    // The name proposed is the database's file name made a table name.
    ASSERT_TRUE(WaitUntil([&] { return MdbToolRows(w + "/towns copy.mdb", "towns_copy").size() == 2; },
                          ScaledMs(15000)))
        << ::testing::PrintToString(MdbToolTables(w + "/towns copy.mdb")) << app.Err();
    EXPECT_EQ(MdbToolRows(w + "/towns copy.mdb", "towns_copy"),
              (std::vector<std::string>{"ORV_ID|Name|Pop", "1|Ash|100"}));
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
