// The file dialogs on the virtual desktop, opened in a folder of tables: the
// Open and Save dialogs lie inside the screen, and their size, type
// and date columns show their texts whole. A column is widened by dragging
// its border in the list's header, as a person does to read a cut text: what
// a cell shows must stay as wide as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/desktop/deskscreen.h"
#include "tests/support/deskcase.h"
#include "tests/support/deskmenus.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

enum class Which { kOpen, kSave };

struct DialogCase {
    const char* name;
    Which which;
    int screenWidth, screenHeight;
};

const DialogCase kCases[] = {
    {"Open", Which::kOpen, 1280, 900},
    {"SaveWorkspace", Which::kSave, 1280, 900},
    {"OpenOnASmallScreen", Which::kOpen, 800, 600},
};

XDesk::Options ScreenOf(const DialogCase& c) {
    XDesk::Options o;
    o.width = c.screenWidth;
    o.height = c.screenHeight;
    return o;
}

bool White(Rgb c) {
    return c.r >= 0xfd && c.g >= 0xfd && c.b >= 0xfd;
}
bool Ink(Rgb c) {
    return c.r + c.g + c.b < 3 * 150;
}
// A header's border: a line darker than the pixels on both sides.
bool Border(const Image& im, int x, int y) {
    auto grey = [&](int px) {
        const Rgb c = im.At(px, y);
        return (c.r + c.g + c.b) / 3;
    };
    return grey(x) + 16 < grey(x - 1) && grey(x) + 16 < grey(x + 1);
}

// The detail list of a file dialog as its pixels show it, in the dialog's
// client coordinates: the white area of the rows, the header above it, and
// the right border of each column from the name's on.
struct FileList {
    Rect rows;
    Rect header;
    std::vector<int> borders;
    // With the borders of the first `columns` columns.
    bool Found(int columns = 3) const {
        return !rows.Empty() && !header.Empty() && static_cast<int>(borders.size()) >= columns;
    }
    // Column 0 is the name's, then size, type and date.
    int Left(int column) const { return column == 0 ? rows.x : borders[column - 1] + 1; }
    int Right(int column) const {
        return column < static_cast<int>(borders.size()) ? borders[column] : rows.Right();
    }
    std::string Describe() const {
        std::string s = "rows " + rows.Describe() + ", header " + header.Describe() + ", borders";
        for (int b : borders) s += " " + std::to_string(b);
        return s;
    }
};

FileList FindList(const Image& im) {
    FileList list;
    // The rows: a wide white run that stays white down its left end for a
    // good height (the folder line and the name field are one line high).
    for (int y = 0; y + 80 < im.height && list.rows.Empty(); ++y) {
        int start = -1;
        for (int x = 0; x <= im.width; ++x) {
            const bool white = x < im.width && White(im.At(x, y));
            if (white && start < 0) start = x;
            if (white || start < 0) continue;
            const int right = x - 1;
            start = (right - start + 1 >= im.width / 3) ? start : -1;
            if (start < 0) continue;
            int down = 0;
            while (y + down < im.height && White(im.At(start, y + down))) ++down;
            if (down >= 80) list.rows = Rect{start, y, right - start + 1, down};
            start = -1;
        }
    }
    if (list.rows.Empty() || list.rows.y < 12) return list;
    // The header's borders, seen just above its bottom line, each running up
    // to the header's top.
    const int probe = list.rows.y - 3;
    for (int x = list.rows.x + 2; x < list.rows.Right() - 2; ++x) {
        if (!Border(im, x, probe)) continue;
        int top = probe;
        while (top > 0 && Border(im, x, top - 1)) --top;
        if (probe - top < 8) continue;
        if (list.header.Empty()) list.header = Rect{list.rows.x, top, list.rows.w, list.rows.y - 1 - top};
        list.borders.push_back(x);
    }
    return list;
}

// The lines of text in the rows: bands of ink in the name column.
std::vector<Rect> TextLines(const Image& im, const FileList& list) {
    std::vector<Rect> lines;
    const Rect names{list.rows.x, list.rows.y, list.Right(0) - list.rows.x, list.rows.h};
    for (int y = names.y; y < names.Bottom(); ++y) {
        bool ink = false;
        for (int x = names.x; x < names.Right() && !ink; ++x) ink = Ink(im.At(x, y));
        if (!ink) continue;
        if (!lines.empty() && lines.back().Bottom() >= y)
            lines.back().h = y - lines.back().y + 1;
        else
            lines.push_back(Rect{names.x, y, names.w, 1});
    }
    return lines;
}

// How wide the ink of each line is within a column (0 for an empty cell).
std::vector<int> CellWidths(const Image& im, const FileList& list, const std::vector<Rect>& lines,
                            int column) {
    std::vector<int> widths;
    for (const Rect& line : lines) {
        int first = -1, last = -1;
        for (int x = list.Left(column) + 1; x < list.Right(column) - 1; ++x)
            for (int y = line.y; y < line.Bottom(); ++y)
                if (Ink(im.At(x, y))) {
                    if (first < 0) first = x;
                    last = x;
                }
        widths.push_back(first < 0 ? 0 : last - first + 1);
    }
    return widths;
}

class FileDialogsOnDesk : public DeskCase, public ::testing::WithParamInterface<DialogCase> {
  protected:
    FileDialogsOnDesk() : DeskCase(ScreenOf(GetParam())) {}
    void SetUp() override {
        DeskCase::SetUp();
        if (DeskNotReady()) return;
        work = options.workDir;
        ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), work));
        // Folders beside the files.
        for (const char* sub : {"/imagery", "/surveys"}) ASSERT_EQ(::mkdir((work + sub).c_str(), 0700), 0);
        // Workspaces for the save dialog.
        for (const char* name : {"/parish.kws", "/rivers.kws"})
            ASSERT_TRUE(
                WriteTextFile(work + name, std::string(kWorkspaceHeader) + "Open Table \"towns.tab\"\n"));
        frame = LaunchFrame(&app, {});
        ASSERT_NE(frame.id, 0u);
        desk.Activate(frame.id);
        desk.WaitForStill(frame.area, 300);
    }
    void TearDown() override { KeepShotOfFailure("failed-filedialogs-"); }

    // A dialog of the program's other than the frame.
    WindowInfo NewDialog(std::vector<unsigned long> besides = {}) {
        besides.push_back(frame.id);
        const long pid = app.Pid();
        return desk.WaitForWindow(
            [&](const WindowInfo& w) {
                return w.viewable && w.pid == pid && !w.overrideRedirect && w.area.w > 200 &&
                       std::find(besides.begin(), besides.end(), w.id) == besides.end();
            },
            ScaledMs(10000));
    }
    // Types the work folder into the file name field and enters it.
    void EnterWork(const WindowInfo& dialog) {
        desk.WaitForStill(dialog.area, 300);
        ASSERT_TRUE(desk.Type(work));
        ASSERT_TRUE(desk.Key("Return"));
    }
    // Waits for a dragged column border to be painted where the drag left it: the
    // column at least (`wider`) or at most `width` pixels wide. A loaded machine paints late.
    bool WaitForColumnWidth(const WindowInfo& dialog, int column, int width, bool wider) {
        const auto reached = [&](const Image& now) {
            const FileList l = FindList(now);
            if (!l.Found(column)) return false;
            const int w = l.Right(column) - l.Left(column);
            return wider ? w >= width : w <= width;
        };
        return reached(desk.WaitForPicture(dialog.area, reached, ScaledMs(5000)));
    }
    // Drags a column's border in the header by dx and waits for the column to
    // reach the width. A loaded desktop may drop the press: while the column
    // keeps its width, its border is still there, and it is dragged again.
    void DragColumnBorder(const WindowInfo& dialog, int column, int x, int y, int dx, int width) {
        const FileList before = FindList(desk.WaitForStill(dialog.area, 300));
        for (int attempt = 0; attempt < 3; ++attempt) {
            desk.Drag(dialog.area.x + x, y, dialog.area.x + x + dx, y, 1, 10);
            if (WaitForColumnWidth(dialog, column, width, dx > 0)) return;
            const FileList now = FindList(desk.WaitForStill(dialog.area, 300));
            if (!before.Found(column) || !now.Found(column) || now.Left(column) != before.Left(column) ||
                now.Right(column) != before.Right(column))
                return;
        }
    }
    std::string work;
    DeskProgram app;
    WindowInfo frame;
};

TEST_P(FileDialogsOnDesk, SizesTypesAndDatesShowWholeInsideTheScreen) {
    const DialogCase& c = GetParam();
    ASSERT_TRUE(c.which == Which::kOpen ? desk.Key("o", kModCtrl) : desk.Key("alt+f"));
    if (c.which == Which::kSave) {
        ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
        ASSERT_TRUE(desk.Key("w"));
    }
    WindowInfo dialog = NewDialog();
    ASSERT_NE(dialog.id, 0u) << "no file dialog\n" << app.Err();
    EnterWork(dialog);
    // The listing's rows come in; the caret of the name field blinks every half second.
    desk.WaitForStill(dialog.area, 300);
    dialog = desk.Info(dialog.id);
    const Rect screen = desk.Screen();
    const Rect outer = dialog.frame.Empty() ? dialog.area : dialog.frame;
    EXPECT_TRUE(outer.x >= 0 && outer.y >= 0 && outer.Right() <= screen.w && outer.Bottom() <= screen.h)
        << "the dialog at " << outer.Describe() << " leaves the screen " << screen.Describe();

    FileList list = FindList(desk.WaitForStill(dialog.area, 300));
    ASSERT_TRUE(list.Found()) << "no detail list: " << list.Describe();
    // A click on the list's blank foot puts the name's completions away.
    desk.Click(dialog.area.x + list.rows.CenterX(), dialog.area.y + list.rows.Bottom() - 6);
    ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)));
    Image shot = desk.WaitForStill(dialog.area, 300);
    KeepShot(shot, std::string("file-dialog-columns-") + c.name);
    list = FindList(shot);
    ASSERT_TRUE(list.Found()) << list.Describe();
    const std::vector<Rect> lines = TextLines(shot, list);
    ASSERT_GE(lines.size(), 2u) << "the folder's entries are not listed: " << list.Describe();

    const char* names[] = {"name", "size", "type", "date"};
    for (int column = 1; column <= 3; ++column) {
        const std::vector<int> before = CellWidths(shot, list, lines, column);
        const int filled =
            static_cast<int>(std::count_if(before.begin(), before.end(), [](int w) { return w > 0; }));
        // Folders have no size, files have; everything has a type and a date.
        const int files = 2;
        ASSERT_GE(filled, column == 1 ? files : static_cast<int>(lines.size()))
            << "empty " << names[column] << " cells";
        // Its right border 40 pixels to the right, in the header, and back.
        const int border = std::min(list.Right(column), list.rows.Right() - 2);
        const int y = dialog.area.y + list.header.CenterY();
        const int narrow = list.Right(column) - list.Left(column);
        DragColumnBorder(dialog, column, border, y, 40, narrow + 25);
        const Image widened = desk.WaitForStill(dialog.area, 300);
        const FileList wider = FindList(widened);
        ASSERT_TRUE(wider.Found(column)) << wider.Describe();
        ASSERT_GE(wider.Right(column) - wider.Left(column), list.Right(column) - list.Left(column) + 25)
            << "the drag did not widen the " << names[column]
            << " column (is its border beyond the list's edge?): " << list.Describe() << " then "
            << wider.Describe();
        const std::vector<int> after = CellWidths(widened, wider, TextLines(widened, wider), column);
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_LE(std::abs(after[i] - before[i]), 1)
                << "line " << i << " of the " << names[column] << " column showed " << before[i]
                << " pixels of its text, " << after[i] << " when wider";
        if (HasFailure())
            KeepShot(widened, std::string("file-dialog-widened-") + c.name + "-" + names[column]);
        const int moved = std::min(wider.Right(column), wider.rows.Right() - 2);
        const int wide = wider.Right(column) - wider.Left(column);
        DragColumnBorder(dialog, column, moved, y, -40, wide - 25);
        shot = desk.WaitForStill(dialog.area, 300);
        list = FindList(shot);
        ASSERT_TRUE(list.Found(std::min(column + 1, 3))) << list.Describe();
    }
    // A column the user widened stays wide when the folder is listed again
    // (a folder made in it while the dialog is open).
    {
        const int border = std::min(list.Right(1), list.rows.Right() - 2);
        const int y = dialog.area.y + list.header.CenterY();
        DragColumnBorder(dialog, 1, border, y, 40, list.Right(1) - list.Left(1) + 25);
        const FileList wide = FindList(desk.WaitForStill(dialog.area, 300));
        ASSERT_TRUE(wide.Found(1)) << wide.Describe();
        ASSERT_GE(wide.Right(1) - wide.Left(1), list.Right(1) - list.Left(1) + 25) << wide.Describe();
        ASSERT_EQ(::mkdir((work + "/zz-later").c_str(), 0700), 0);
        Image relisted;
        ASSERT_TRUE(WaitUntil(
            [&] {
                relisted = desk.WaitForStill(dialog.area, 300);
                return TextLines(relisted, FindList(relisted)).size() > lines.size();
            },
            ScaledMs(10000)))
            << "the new folder is not listed";
        const FileList still = FindList(desk.WaitForStill(dialog.area, 1000));
        ASSERT_TRUE(still.Found(1)) << still.Describe();
        EXPECT_EQ(still.Right(1) - still.Left(1), wide.Right(1) - wide.Left(1))
            << "the listing undid the user's width: " << wide.Describe() << " then " << still.Describe();
    }
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(desk.WaitForNoWindow([&](const WindowInfo& w) { return w.id == dialog.id; }));
    EXPECT_TRUE(app.Running()) << app.Err();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FileDialogsOnDesk, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return info.param.name; });

// The Save Workspace dialog offers the workspaces' own type, named by its
// pattern, which lists the two workspaces of the folder, and All Files, which
// lists its tables too.
class SaveTypesOnDesk : public DeskCase {
  protected:
    void TearDown() override { KeepShotOfFailure("failed-filetypes-"); }
    DeskProgram app;
};

TEST_F(SaveTypesOnDesk, TheWorkspaceTypeAndAllFiles) {
    if (DeskNotReady()) return;
    const std::string work = options.workDir;
    ASSERT_TRUE(CopyFolderFiles(OrvExamplesPath("data"), work));
    for (const char* name : {"/parish.kws", "/rivers.kws"})
        ASSERT_TRUE(WriteTextFile(work + name, std::string(kWorkspaceHeader) + "Open Table \"towns.tab\"\n"));
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("w"));
    const long pid = app.Pid();
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && !w.overrideRedirect && w.id != frame.id && w.area.w > 200;
        },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no Save Workspace dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Type(work));
    ASSERT_TRUE(desk.Key("Return"));
    auto listed = [&](std::size_t* count) {
        const Image shot = desk.WaitForStill(dialog.area, 300);
        const FileList list = FindList(shot);
        *count = list.Found() ? TextLines(shot, list).size() : 0;
        return shot;
    };
    std::size_t own = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            listed(&own);
            return own == 2;
        },
        ScaledMs(10000)))
        << "the workspaces' type lists " << own << " entries";
    // A click on the list's blank foot puts the name's completions away.
    dialog = desk.Info(dialog.id);
    const FileList list = FindList(desk.Shot(dialog.area));
    ASSERT_TRUE(list.Found()) << list.Describe();
    desk.Click(dialog.area.x + list.rows.CenterX(), dialog.area.y + list.rows.Bottom() - 6);
    ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)));
    desk.WaitForStill(dialog.area, 300);
    // The type list is the dialog's last line; its second entry, All Files,
    // reads unlike the first.
    const Rect typeLine{0, dialog.area.h - 40, dialog.area.w, 30};
    const Image firstType = desk.Shot(dialog.area).Crop(typeLine);
    desk.Click(dialog.area.x + dialog.area.w / 2, dialog.area.Bottom() - 25);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "the type list did not open";
    ASSERT_TRUE(desk.Key("Down"));
    ASSERT_TRUE(desk.Key("Return"));
    std::size_t all = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            KeepShot(listed(&all), "save-workspace-all-files");
            return all > own + 3;
        },
        ScaledMs(10000)))
        << "All Files lists " << all << " entries";
    EXPECT_GT(CountDiffering(firstType, desk.Shot(dialog.area).Crop(typeLine), {}, 40), 30)
        << "the two types read alike";
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(app.Running()) << app.Err();
}

// File > Open's Raster image type lists every picture the raster engine
// opens, the kinds its handlers read (a photo map's .map, an .ecw) too.
TEST_F(SaveTypesOnDesk, TheRasterImageTypeListsWhatTheHandlersOpen) {
    if (DeskNotReady()) return;
    const std::string work = options.workDir + "/pictures";
    ASSERT_EQ(::mkdir(work.c_str(), 0700), 0);
    for (const char* name : {"/area.map", "/photo.png", "/coast.ecw", "/notes.txt", "/list.csv"})
        ASSERT_TRUE(WriteTextFile(work + name, "x"));
    WindowInfo frame = LaunchFrame(&app, {});
    ASSERT_NE(frame.id, 0u);
    desk.Activate(frame.id);
    desk.WaitForStill(frame.area, 300);
    ASSERT_TRUE(desk.Key("alt+f"));
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "no File menu";
    ASSERT_TRUE(desk.Key("o"));
    const long pid = app.Pid();
    WindowInfo dialog = desk.WaitForWindow(
        [&](const WindowInfo& w) {
            return w.pid == pid && !w.overrideRedirect && w.id != frame.id && w.area.w > 200;
        },
        ScaledMs(10000));
    ASSERT_NE(dialog.id, 0u) << "no Open dialog\n" << app.Err();
    desk.WaitForStill(dialog.area, 300);
    ASSERT_TRUE(desk.Type(work));
    ASSERT_TRUE(desk.Key("Return"));
    auto listed = [&]() -> std::size_t {
        const Image shot = desk.WaitForStill(dialog.area, 300);
        const FileList list = FindList(shot);
        return list.Found() ? TextLines(shot, list).size() : 0;
    };
    // The tables' type first: nothing of the folder is a table.
    dialog = desk.Info(dialog.id);
    ASSERT_TRUE(WaitUntil([&] { return FindList(desk.Shot(dialog.area)).Found(); }, ScaledMs(10000)));
    const FileList list = FindList(desk.Shot(dialog.area));
    desk.Click(dialog.area.x + list.rows.CenterX(), dialog.area.y + list.rows.Bottom() - 6);
    ASSERT_TRUE(WaitUntil([&] { return DroppedMenus(desk).empty(); }, ScaledMs(5000)));
    desk.WaitForStill(dialog.area, 300);
    desk.Click(dialog.area.x + dialog.area.w / 2, dialog.area.Bottom() - 25);
    ASSERT_TRUE(WaitForMenus(desk, 1)) << "the type list did not open";
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(desk.Key("Down"));  // Raster image, the seventh
    ASSERT_TRUE(desk.Key("Return"));
    std::size_t pictures = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            pictures = listed();
            return pictures == 3;
        },
        ScaledMs(10000)))
        << "Raster image lists " << pictures << " entries, not the .map, .png and .ecw";
    KeepShot(desk.Shot(dialog.area), "open-raster-type");
    ASSERT_TRUE(desk.Key("Escape"));
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
