// The message window in a layout frame: the lines printed into it are drawn
// in the frame and come out on the printed page, one below the other, and a
// later print shows the lines added since, in the font the window was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/deskcase.h"
#include "tests/support/progrun.h"
#include "tests/support/xdesk.h"

namespace {

struct MsgPrintPage {
    int w = 0, h = 0;
    std::string px;
    bool Dark(int x, int y) const {
        return static_cast<unsigned char>(px[static_cast<std::size_t>(y) * w + x]) < 128;
    }
};

bool MsgPrintReadPage(const std::string& pdf, const std::string& base, MsgPrintPage* page) {
    const std::string cmd = "pdftoppm -r 100 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ifstream in(base + ".pgm", std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> page->w >> page->h >> max;
    in.get();
    if (magic != "P5" || page->w <= 0 || page->h <= 0) return false;
    page->px.resize(static_cast<std::size_t>(page->w) * page->h);
    in.read(&page->px[0], static_cast<std::streamsize>(page->px.size()));
    return in.gcount() == static_cast<std::streamsize>(page->px.size());
}

// The lines of text on the page: groups of neighbouring rows holding dark
// pixels, with where the leftmost dark pixel of all stands.
struct TextRows {
    int lines = 0;
    int left = 1 << 30;
    int tallest = 0;  // rows of the tallest line
};
TextRows MsgPrintTextRows(const MsgPrintPage& page) {
    TextRows t;
    int last = -10, start = 0;
    for (int y = 0; y < page.h; ++y) {
        int dark = 0;
        for (int x = 0; x < page.w; ++x)
            if (page.Dark(x, y)) {
                ++dark;
                if (x < t.left) t.left = x;
            }
        if (!dark) continue;
        if (y > last + 1) {
            ++t.lines;
            start = y;
        }
        t.tallest = std::max(t.tallest, y - start + 1);
        last = y;
    }
    return t;
}

class MessagePrintOnDesk : public DeskCase {};

TEST_F(MessagePrintOnDesk, ALayoutFramePrintsTheMessageWindowsLines) {
    if (!ToolPresent("pdftoppm")) GTEST_SKIP() << "poppler-utils are missing";
    const std::string first = options.workDir + "/first.pdf", second = options.workDir + "/second.pdf";
    // Capitals without descenders, so that neighbouring lines never touch.
    const std::string body =
        "Print \"ALPHA ONE\"\nPrint \"BETA TWO\"\nPrint \"GAMMA THREE\"\n"
        "Layout\n"
        "Set CoordSys Layout Units \"in\"\n"
        "Create Frame (1, 1) (7, 6) Pen (1, 1, 0) Brush (2, 16777215, 16777215) Title \"Message\"\n"
        "Dim sheet As Integer\nsheet = FrontWindow()\n"
        "PrintWin Window sheet File \"" +
        first +
        "\"\n"
        "Set Window Message Font (\"Arial\", 0, 20, 0)\n"
        "Print \"DELTA FOUR\"\nPrint \"EPSILON FIVE\"\n"
        "PrintWin Window sheet File \"" +
        second + "\"\n";
    ASSERT_TRUE(WriteTextFile(options.workDir + "/start.kws", std::string(kWorkspaceHeader) + body));
    DeskProgram app;
    WindowInfo frame = LaunchFrame(&app, {"start.kws"});
    ASSERT_NE(frame.id, 0u);
    const bool printed = WaitUntil(
        [&] {
            return std::system(("pdfinfo '" + second + "' >/dev/null 2>&1").c_str()) == 0 &&
                   std::system(("pdfinfo '" + first + "' >/dev/null 2>&1").c_str()) == 0;
        },
        30000);
    ASSERT_TRUE(printed) << "the layout did not print\n" << app.Err();
    MsgPrintPage a, b;
    ASSERT_TRUE(MsgPrintReadPage(first, options.workDir + "/first", &a));
    ASSERT_TRUE(MsgPrintReadPage(second, options.workDir + "/second", &b));
    const TextRows before = MsgPrintTextRows(a), after = MsgPrintTextRows(b);
    // One text line a printed line, not the frame's title in its middle.
    EXPECT_EQ(before.lines, 3) << "the first page";
    EXPECT_EQ(after.lines, 5) << "the second page";
    // The text starts at the frame's left edge, 4 points in: at 100 pixels an
    // inch the frame starts 100 pixels right of the printable area.
    EXPECT_GE(before.left, 100);
    EXPECT_LE(before.left, 100 + 100 + 40) << "the text stands away from the frame's left edge";
    EXPECT_EQ(before.left, after.left);
    // Set Window Message Font: the whole text in the larger font.
    EXPECT_GT(after.tallest * 10, before.tallest * 15) << before.tallest << " " << after.tallest;
    EXPECT_TRUE(app.Running()) << app.Err();
}

}  // namespace
