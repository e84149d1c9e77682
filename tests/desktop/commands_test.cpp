// Menu commands on the virtual desktop, as a person uses them: the Options
// menu shows the statement window, statements typed there run with Enter,
// and File > Open (Ctrl+O) opens a table or a dBASE file typed into the file
// dialog. What they did is read from the files the statements write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

// The same for lines of text: rows where only a pixel or two differ (the
// blinking caret of an edit field) are left out.
Rect TextChanged(const Image& a, const Image& b) {
    int left = a.width, top = a.height, right = -1, bottom = -1;
    for (int y = 0; y < a.height && y < b.height; ++y) {
        int n = 0, first = -1, last = -1;
        for (int x = 0; x < a.width && x < b.width; ++x)
            if (!a.At(x, y).Near(b.At(x, y), 8)) {
                ++n;
                if (first < 0) first = x;
                last = x;
            }
        if (n < 6) continue;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return right < 0 ? Rect{} : Rect{left, top, right - left + 1, bottom - top + 1};
}

// A shapefile of points (x, y) named "Site 1", "Site 2", ... in longitude and
// latitude on WGS 84: its .shp, .shx, .dbf and .prj as `stem` plus each.
bool WriteSiteShapefile(const std::string& stem, const std::vector<std::pair<double, double>>& points) {
    auto put32 = [](std::string* b, std::uint32_t v, bool big) {
        for (int i = 0; i < 4; ++i) b->push_back(static_cast<char>((v >> (big ? 24 - 8 * i : 8 * i)) & 0xFF));
    };
    auto putDouble = [](std::string* b, double d) {
        unsigned char bytes[8];
        std::memcpy(bytes, &d, 8);  // the machine is little-endian, as the format
        b->append(reinterpret_cast<const char*>(bytes), 8);
    };
    double x1 = points[0].first, y1 = points[0].second, x2 = x1, y2 = y1;
    for (const auto& p : points) {
        x1 = std::min(x1, p.first), x2 = std::max(x2, p.first);
        y1 = std::min(y1, p.second), y2 = std::max(y2, p.second);
    }
    auto header = [&](std::size_t bytes) {
        std::string h;
        put32(&h, 9994, true);
        for (int i = 0; i < 5; ++i) put32(&h, 0, true);
        put32(&h, static_cast<std::uint32_t>(bytes / 2), true);
        put32(&h, 1000, false);
        put32(&h, 1, false);  // points
        for (double d : {x1, y1, x2, y2, 0.0, 0.0, 0.0, 0.0}) putDouble(&h, d);
        return h;
    };
    const std::size_t n = points.size();
    std::string shp = header(100 + n * 28), shx = header(100 + n * 8);
    for (std::size_t i = 0; i < n; ++i) {
        put32(&shx, static_cast<std::uint32_t>((100 + i * 28) / 2), true);
        put32(&shx, 10, true);
        put32(&shp, static_cast<std::uint32_t>(i + 1), true);
        put32(&shp, 10, true);
        put32(&shp, 1, false);
        putDouble(&shp, points[i].first);
        putDouble(&shp, points[i].second);
    }
    // One character column NAME of 10.
    std::string dbf = {0x03, 126, 1, 1};
    put32(&dbf, static_cast<std::uint32_t>(n), false);
    dbf += std::string{static_cast<char>(65), 0, 11, 0};  // header 65 bytes, records 11
    dbf += std::string(20, '\0');
    std::string field = "NAME";
    field.resize(11, '\0');
    field += 'C';
    field += std::string(4, '\0');
    field += static_cast<char>(10);
    field += std::string(15, '\0');
    dbf += field + "\r";
    for (std::size_t i = 0; i < n; ++i) {
        std::string name = "Site " + std::to_string(i + 1);
        name.resize(10, ' ');
        dbf += " " + name;
    }
    dbf += '\x1A';
    const std::string prj =
        "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
        "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
    return WriteTextFile(stem + ".shp", shp) && WriteTextFile(stem + ".shx", shx) &&
           WriteTextFile(stem + ".dbf", dbf) && WriteTextFile(stem + ".prj", prj);
}

class CommandsOnDesk : public DeskCase {
  protected:
    void SetUp() override {
        DeskCase::SetUp();
        if (DeskNotReady()) return;
        std::string why;
        work = options.workDir;
        ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), work));
        ASSERT_TRUE(desk.Launch(&app, {}, options, &why)) << why;
        frame = app.WaitForTitle("Orvane");
        ASSERT_NE(frame.id, 0u) << "no frame window\n" << app.Err();
        shot = desk.WaitForStill(frame.area, 300);
        band = MenuBarBand(shot);
        titles = MenuBarTitles(shot, band);
    }
    void TearDown() override { KeepShotOfFailure("failed-commands-"); }
    bool FileAppears(const std::string& path) {
        return WaitUntil([&] { return !ReadTextFile(path).empty(); }, ScaledMs(15000));
    }
    bool ShowStatementWindow() { return ToggleStatementWindow(&desk, frame, titles); }
    std::string work;
    DeskProgram app;
    WindowInfo frame;
    Image shot;
    Rect band;
    std::vector<Rect> titles;
};

TEST_F(CommandsOnDesk, StatementsTypedInTheStatementWindowRun) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Type("Open Table \"" + work + "/towns.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    // Ctrl+Enter starts a new line without running the one typed.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table towns As \"" + work + "/typed.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/typed.tab")) << app.Err();
    // A statement that fails leaves the program and the window as they were.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Frobnicate the tables"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table towns As \"" + work + "/after.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/after.tab")) << app.Err();
    // A query typed by hand: its rows are the selection.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Select * From towns"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table Selection As \"" + work + "/picked.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/picked.tab")) << app.Err();
    // A map typed by hand opens over much of the document area.
    Image before = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Map From towns"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return Changed(before, desk.Shot(frame.area)).w > frame.area.w / 2; },
                          ScaledMs(10000)))
        << "changed " << Changed(before, desk.Shot(frame.area)).Describe() << " in " << frame.area.Describe()
        << "\n"
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Enter runs the line it is on once and takes the caret to a new line after
// it: the next statement typed is a line of its own and runs alone, and an
// earlier line run again runs once, the next one typed going below it.
TEST_F(CommandsOnDesk, EnterRunsEachTypedStatementOnceOnALineOfItsOwn) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(ShowStatementWindow());
    auto enter = [&](const std::string& line) { return desk.Type(line) && desk.Key("Return"); };
    ASSERT_TRUE(enter("Create Table Typed (N Integer) File \"" + work + "/typed.tab\""));
    ASSERT_TRUE(enter("Insert Into Typed (N) Values (1)"));
    ASSERT_TRUE(enter("Insert Into Typed (N) Values (2)"));
    // Up to the first Insert, which runs again; then one typed below it.
    ASSERT_TRUE(desk.Key("Up"));
    ASSERT_TRUE(desk.Key("Up"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(enter("Insert Into Typed (N) Values (5)"));
    ASSERT_TRUE(desk.Key("End", kModCtrl));
    ASSERT_TRUE(enter("Commit Table Typed"));
    ASSERT_TRUE(enter("Close Table Typed"));
    ASSERT_TRUE(enter("Create Table TypedDone (N Integer) File \"" + work + "/typeddone.tab\""));
    ASSERT_TRUE(FileAppears(work + "/typeddone.tab")) << app.Err();
    RunResult rows = RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + work +
                                   "/typed.tab\" As T\n"
                                   "Print \"rows \" + TableInfo(T, 8)\n"
                                   "Fetch Rec 1 From T\nPrint T.N\nFetch Rec 2 From T\nPrint T.N\n"
                                   "Fetch Rec 3 From T\nPrint T.N\nFetch Rec 4 From T\nPrint T.N\n");
    ASSERT_TRUE(rows.Succeeded()) << rows.Describe();
    EXPECT_EQ(rows.out, "rows 4\n1\n2\n1\n5\n") << rows.Describe() << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(CommandsOnDesk, ABadStatementShowsItsErrorInTheMessageWindow) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    // The message window keeps out of sight until there is something in it.
    Image empty = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(ShowStatementWindow());
    Image opened = desk.WaitForStill(frame.area, 300);
    const Rect statements = Changed(empty, opened);
    ASSERT_GT(statements.w, 200) << "no statement window: " << statements.Describe();
    ASSERT_TRUE(desk.Type("Frobnicate the tables"));
    Image typed = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return"));
    // The error brings the message window, beside the statement window and
    // not over it. What changes outside the statement window (its caret
    // blinks) is the message window.
    auto outsideStatements = [&](Image im) {
        for (int y = statements.y; y < statements.Bottom(); ++y)
            for (int x = statements.x; x < statements.Right(); ++x) im.Set(x, y, Rgb{0, 0, 0});
        return im;
    };
    const Image before = outsideStatements(typed);
    Rect shown;
    ASSERT_TRUE(WaitUntil(
        [&] {
            shown = Changed(before, outsideStatements(desk.Shot(frame.area)));
            return shown.w > 200 && shown.h > 60;
        },
        ScaledMs(10000)))
        << "no message window came: " << shown.Describe() << "\n"
        << app.Err();
    desk.WaitForStill(frame.area, 300);
    shown = Changed(before, outsideStatements(desk.Shot(frame.area)));
    EXPECT_LT(shown.h, frame.area.h / 2) << shown.Describe();
    EXPECT_TRUE(shown.Bottom() <= statements.y || shown.y >= statements.Bottom())
        << "the message window " << shown.Describe() << " covers the statement window "
        << statements.Describe();
    // The statement window keeps the keyboard: the error's own words, printed
    // from it, come out on the next line of the message window exactly as
    // the error did.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Print \"Unknown statement: Frobnicate.\""));
    Image printing = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return"));
    Rect printed;
    ASSERT_TRUE(WaitUntil(
        [&] {
            printed = TextChanged(printing, desk.Shot(frame.area));
            return printed.w > 60;
        },
        ScaledMs(10000)))
        << "the statement window did not run the next statement\n"
        << app.Err();
    Image after = desk.WaitForStill(frame.area, 300);
    printed = TextChanged(printing, after);
    KeepShot(after, "commands-bad-statement");
    EXPECT_LT(printed.h, 40) << "more than the printed line changed: " << printed.Describe();
    EXPECT_TRUE(shown.Contains(printed.x, printed.y))
        << printed.Describe() << " outside " << shown.Describe();
    // The error stands on the line above, the same pixels.
    const Image second = after.Crop(printed);
    int above = 0;
    for (int up = printed.h; up <= 3 * printed.h && !above; ++up) {
        Rect line = printed;
        line.y -= up;
        if (line.y >= shown.y && CountDiffering(after.Crop(line), second, {}, 16) == 0) above = up;
    }
    EXPECT_GT(above, 0) << "the error's text is not the line above " << printed.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(CommandsOnDesk, UpdateColumnFromTheTableMenuAddsAColumnOfASecondTable) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(ShowStatementWindow());
    const std::string lines[] = {
        "Create Table Towns (Name Char(10), Pop Integer) File \"" + work + "/Towns.tab\"",
        "Insert Into Towns (Name, Pop) Values (\"Ash\", 100)",
        "Create Table Counties (Name Char(10), Total Integer) File \"" + work + "/Counties.tab\"",
        "Insert Into Counties (Name, Total) Values (\"Ash\", 7)",
    };
    for (const std::string& line : lines) {
        ASSERT_TRUE(desk.Type(line));
        ASSERT_TRUE(desk.Key("Return"));
        ASSERT_TRUE(desk.Key("Return", kModCtrl));
    }
    // Table > Update Column.
    const Rect& table = titles[5];
    desk.Click(frame.area.x + table.CenterX(), frame.area.y + table.CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1));
    ASSERT_TRUE(desk.Key("u"));
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.viewable && !w.overrideRedirect && w.pid == app.Pid() && w.id != frame.id;
        },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no Update Column dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    // The dialog's controls stand at two pixels a dialog unit: the lists at
    // x 94 to 250, the source at y 42, the column at 24, the value at 78.
    auto at = [&](int x, int y) { desk.Click(dialog.area.x + 2 * x, dialog.area.y + 2 * y); };
    auto chooseInList = [&](int x, int y, const std::vector<std::string>& keys) {
        Image closed = desk.WaitForStill(frame.area, 150);
        at(x, y);
        // The list drops down over the dialog.
        if (!WaitUntil([&] { return CountDiffering(closed, desk.Shot(frame.area), {}, 8) > 400; },
                       ScaledMs(5000)))
            return false;
        desk.WaitForStill(frame.area, 150);
        for (const std::string& k : keys)
            if (!desk.Key(k)) return false;
        if (!desk.Key("Return")) return false;
        desk.WaitForStill(frame.area, 200);
        return true;
    };
    // The value comes from Counties, the second table listed.
    ASSERT_TRUE(chooseInList(147, 48, {"Down"}));
    // A new column, the last entry of the column list; its values Counties' Total.
    ASSERT_TRUE(chooseInList(172, 30, {"End"}));
    ASSERT_TRUE(chooseInList(172, 84, {"Down"}));
    Image chosen = desk.WaitForStill(dialog.area, 200);
    KeepShot(chosen, "updcol-dialog");
    at(14, 121);  // no browser afterwards
    at(55, 145);  // OK
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)))
        << app.Err();
    // Shown again, the statement window has the keyboard: the table saved
    // there shows the new column.
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Key("End", kModCtrl));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table Towns As \"" + work + "/updated.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(FileAppears(work + "/updated.tab")) << app.Err();
    EXPECT_NE(ReadTextFile(work + "/updated.tab").find("Total"), std::string::npos)
        << ReadTextFile(work + "/updated.tab");
    EXPECT_TRUE(app.Running()) << app.Err();
}

// What a menu command writes into the statement window joins the history with
// the caret after it and nothing selected: the next statement typed goes on a
// line of its own instead of replacing every line before it.
TEST_F(CommandsOnDesk, TypingAfterAnEchoedStatementKeepsTheHistory) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    const Image hidden = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(ShowStatementWindow());
    const Rect window = Changed(hidden, desk.WaitForStill(frame.area, 300));
    ASSERT_GT(window.h, 60) << window.Describe();
    ASSERT_TRUE(desk.Type("Open Table \"" + work + "/towns.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    // Window > New Browser Window: the table's browser, its Browse statement echoed.
    const Image before = desk.WaitForStill(frame.area, 300);
    const Rect& windowMenu = titles[titles.size() - 2];
    desk.Click(frame.area.x + windowMenu.CenterX(), frame.area.y + windowMenu.CenterY());
    ASSERT_TRUE(WaitForMenus(desk, 1));
    ASSERT_TRUE(desk.Key("b"));
    ASSERT_TRUE(WaitUntil([&] { return Changed(before, desk.Shot(frame.area)).w > 100; }, ScaledMs(10000)))
        << app.Err();
    // Hidden and shown again, the statement window is in front with the keyboard.
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Type("Print 7"));
    ASSERT_TRUE(desk.Key("Return"));
    // Three lines of text: the typed Open Table, the echoed Browse, the Print.
    const Rect text{window.x + 6, window.y + 28, window.w - 30, window.h - 36};
    auto lines = [&] {
        const std::vector<int> rows = RowsWithContent(desk.Shot(frame.area), text, 40);
        int n = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (i == 0 || rows[i] != rows[i - 1] + 1) ++n;
        return n;
    };
    EXPECT_TRUE(WaitUntil([&] { return lines() >= 3; }, ScaledMs(5000)))
        << lines() << " lines of text in " << text.Describe() << "\n"
        << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// The Open dialog's Lotus type lists the worksheets beside the tables.
TEST_F(CommandsOnDesk, FileOpenListsLotusWorksheetsUnderTheirType) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(desk.Key("o", kModCtrl));
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    // Into the folder of the example data (rivers.wk1 with the tables).
    ASSERT_TRUE(desk.Type(work));
    ASSERT_TRUE(desk.Key("Return"));
    desk.WaitForStill(dialog.area, 500);
    // The file list: right of the places, between the folder line and the
    // name line. A click on its blank foot puts the name's completions away.
    const Rect list{dialog.area.w / 4, 63, dialog.area.w * 3 / 4 - 12, dialog.area.h - 63 - 90};
    desk.Click(dialog.area.x + list.CenterX(), dialog.area.y + list.Bottom() - 10);
    ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)));
    auto entries = [&] {
        const std::vector<int> rows = RowsWithContent(desk.Shot(dialog.area), list, 60);
        int n = 0;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (i == 0 || rows[i] != rows[i - 1] + 1) ++n;
        return n;
    };
    const Image tables = desk.WaitForStill(dialog.area, 300);
    KeepShot(tables, "file-open-tables");
    const int tableEntries = entries();
    ASSERT_GE(tableEntries, 2) << "the tables are not listed";
    // The type list, the last of its entries.
    desk.Click(dialog.area.x + dialog.area.w / 2, dialog.area.Bottom() - 28);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no type list";
    ASSERT_TRUE(desk.Key("End"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)));
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(dialog.area), tables, list, 40) > 20; },
                          ScaledMs(5000)))
        << "the list did not change";
    KeepShot(desk.WaitForStill(dialog.area, 300), "file-open-lotus");
    EXPECT_EQ(entries(), 1) << "not one worksheet listed";
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(CommandsOnDesk, FileOpenOpensTheTableTypedIntoTheDialog) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    // The statement window first, so that it can tell what the dialog opened.
    ASSERT_TRUE(ShowStatementWindow());
    const Image beforeOpen = desk.WaitForStill(frame.area, 300);

    ASSERT_TRUE(desk.Key("o", kModCtrl));
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    // Its title is the command's, not a text the dialog loaded after it.
    EXPECT_EQ(desk.Info(dialog.id).title, "Open");
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Type(work + "/towns.tab"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }, ScaledMs(10000)));
    // The table opens in a map window after the dialog has gone: on a busy
    // machine the frame can hold still a while before the map shows.
    ASSERT_TRUE(WaitUntil([&] { return CountDiffering(desk.Shot(frame.area), beforeOpen, {}, 8) > 15000; },
                          ScaledMs(20000)))
        << "no map window after the dialog\n"
        << app.Err();
    desk.WaitForStill(frame.area, 300);

    // The table's map window now covers the statement window: hiding and
    // showing it again brings it to the front, with the table to save.
    // Shown again, it has the keyboard.
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Key("End", kModCtrl));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Commit Table towns As \"" + work + "/opened.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/opened.tab")) << app.Err();

    // A dBASE file typed into the dialog is registered beside itself and opened.
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Export towns Into \"" + work + "/rows.dbf\" Type \"DBF\""));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(FileAppears(work + "/rows.dbf")) << app.Err();
    ASSERT_TRUE(desk.Key("o", kModCtrl));
    WindowInfo again = desk.WaitForWindow(
        [&](const WindowInfo& w) { return w.viewable && w.pid == app.Pid() && w.id != frame.id; },
        ScaledMs(10000));
    ASSERT_NE(again.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(again.area, 300);
    ASSERT_TRUE(desk.Type(work + "/rows.dbf"));
    ASSERT_TRUE(desk.Key("Return"));
    EXPECT_TRUE(FileAppears(work + "/rows.tab")) << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// A shapefile typed into the Open dialog is registered and opened: the
// registration asks where its table goes and then its options (the
// character set, its projection shown by name, the cache), and the table
// opens in a map.
TEST_F(CommandsOnDesk, FileOpenRegistersAndOpensAShapefile) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(WriteSiteShapefile(work + "/sites", {{-3.2, 55.9}, {-0.1, 51.5}, {-2.6, 51.45}}));
    const Image before = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("o", kModCtrl));
    auto nextDialog = [&](unsigned long after) {
        return desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.viewable && !w.overrideRedirect && w.pid == app.Pid() && w.id != frame.id &&
                       w.id != after;
            },
            ScaledMs(10000));
    };
    WindowInfo open = nextDialog(0);
    ASSERT_NE(open.id, 0u) << "no file dialog\n" << app.Err();
    desk.WaitForStill(open.area, 300);
    ASSERT_TRUE(desk.Type(work + "/sites.shp"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == open.id; }, ScaledMs(10000)));
    // Where the table of the shapefile goes.
    WindowInfo where = nextDialog(open.id);
    ASSERT_NE(where.id, 0u) << "no dialog for the table's place\n" << app.Err();
    EXPECT_NE(desk.Info(where.id).title.find("Shapefile"), std::string::npos) << desk.Info(where.id).title;
    desk.WaitForStill(where.area, 300);
    desk.Activate(where.id);
    ASSERT_TRUE(desk.Key("a", kModCtrl));
    ASSERT_TRUE(desk.Type(work + "/sites.tab"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == where.id; }, ScaledMs(10000)));
    // Its options; OK takes them as they are offered.
    WindowInfo options = nextDialog(where.id);
    ASSERT_NE(options.id, 0u) << "no shapefile options\n" << app.Err();
    EXPECT_EQ(desk.Info(options.id).title, "Shapefile Options");
    const Image offered = desk.WaitForStill(desk.Info(options.id).area, 300);
    KeepShot(offered, "shapefile-options");
    // The projection chosen (the shapefile's own) stands by name right of its
    // button, under the character set: dark letters there.
    const Rect named{offered.width * 33 / 100, offered.height * 24 / 100, offered.width * 55 / 100,
                     offered.height * 18 / 100};
    EXPECT_GT(CountColour(offered, Rgb{0, 0, 0}, named, 90), 40) << "the chosen projection is not shown";
    desk.Activate(options.id);
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(
        desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == options.id; }, ScaledMs(10000)));
    // The table opens in a map.
    ASSERT_TRUE(FileAppears(work + "/sites.tab")) << app.Err();
    ASSERT_TRUE(WaitUntil([&] { return Changed(before, desk.Shot(frame.area)).w > frame.area.w / 3; },
                          ScaledMs(10000)))
        << app.Err();
    // The registration is whole: its rows and the shapefile's own system.
    RunResult rows =
        RunStatements(std::string(kWorkspaceHeader) + "Open Table \"" + work +
                      "/sites.tab\" As S\n"
                      "Print \"rows \" + TableInfo(S, 8)\n"
                      "Fetch Rec 2 From S\nPrint S.NAME + \" \" + Round(CentroidX(S.obj), 0.01)\n");
    ASSERT_TRUE(rows.Succeeded()) << rows.Describe();
    EXPECT_EQ(rows.out, "rows 3\nSite 2 -0.1\n") << rows.Describe();
    EXPECT_TRUE(app.Running()) << app.Err();
}

TEST_F(CommandsOnDesk, ASetMapTypedInTheStatementWindowRepaintsTheMap) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Type("Open Table \"" + work + "/towns.tab\""));
    ASSERT_TRUE(desk.Key("Return"));
    Image before = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Map From towns"));
    ASSERT_TRUE(desk.Key("Return"));
    ASSERT_TRUE(WaitUntil([&] { return Changed(before, desk.Shot(frame.area)).w > frame.area.w / 2; },
                          ScaledMs(10000)))
        << "changed " << Changed(before, desk.Shot(frame.area)).Describe() << " in " << frame.area.Describe()
        << "\n"
        << app.Err();
    // The map covers the statement window: shown again, it has the keyboard.
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(ShowStatementWindow());
    ASSERT_TRUE(desk.Key("End", kModCtrl));
    ASSERT_TRUE(desk.Key("Return", kModCtrl));
    ASSERT_TRUE(desk.Type("Set Map Zoom 20 Units \"mi\""));
    Image ready = desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("Return"));
    // With no other action the map's towns change: the zoom is drawn by the
    // next paint. The map opens in the frame's top half, the statement window
    // in its bottom half, so the dark pixels of the top half tell.
    auto mapChanged = [&] {
        Image now = desk.Shot(frame.area);
        long n = 0;
        for (int y = 0; y < now.height / 2 && y < ready.height; ++y)
            for (int x = 0; x < now.width && x < ready.width; ++x) {
                bool darkNow = now.At(x, y).r < 60 && now.At(x, y).g < 60 && now.At(x, y).b < 60;
                bool darkBefore = ready.At(x, y).r < 60 && ready.At(x, y).g < 60 && ready.At(x, y).b < 60;
                if (darkNow != darkBefore) ++n;
            }
        return n > 200;
    };
    EXPECT_TRUE(WaitUntil(mapChanged, ScaledMs(5000))) << "the map did not repaint\n" << app.Err();
    EXPECT_TRUE(app.Running()) << app.Err();
}

// Options > Preference Pages opens each page its item names.
TEST_F(CommandsOnDesk, ThePreferencePagesMenuOpensThePagesItNames) {
    ASSERT_GE(titles.size(), 9u) << "menu titles in " << band.Describe();
    const struct {
        const char* key;
        const char* title;
    } pages[] = {{"t", "Startup"}, {"m", "Map Window"}, {"a", "Address Matching"}, {"w", "Output Settings"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.title);
        desk.Activate(frame.id);
        const Rect& options = titles[6];
        desk.Click(frame.area.x + options.CenterX(), frame.area.y + options.CenterY());
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no Options menu";
        ASSERT_TRUE(desk.Key("g"));
        ASSERT_TRUE(WaitForMenus(desk, 2)) << "no pages";
        ASSERT_TRUE(desk.Key(page.key));
        WindowInfo dialog = desk.WaitForTitle(page.title, app.Pid());
        ASSERT_NE(dialog.id, 0u) << app.Err();
        desk.Activate(dialog.id);
        ASSERT_TRUE(desk.Key("Escape"));
        ASSERT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    }
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
