// A map window printed into a PDF file with no printer and no display: the
// page, turned into an image with pdftoppm, shows the map's colours where the
// map lies on it, and white around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "frame/winprint.h"
#include "kestrel/runstate.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "platform/native/native_print.h"
#include "tests/support/ppm.h"
#include "tests/support/runtext.h"

TEST(MapPrint, MapWindowPrintsToPdfHeadless) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pdftoppm is not installed";
    }
    ASSERT_TRUE(MapWinHostEnsure());
    MapWinStart();
    ErrClear();
    pwl_native_print_set_driver(nullptr);
    PrintRecordReset();
    // One blue square that fills the middle of the view.
    ASSERT_TRUE(
        RunText("Create Table PrintSquare (N Integer) File \"printsquare.tab\"\n"
                "Create Map For PrintSquare CoordSys NonEarth Units \"m\" Bounds (0, 0) (1000, 1000)\n"
                "Dim sq As Object\n"
                "Create Region Into Variable sq 1 4 (0, 0) (100, 0) (100, 100) (0, 100) Pen (1, 2, 255) "
                "Brush (2, 255, 255)\n"
                "Insert Into PrintSquare (N, Obj) Values (1, sq)\n"
                "Map From PrintSquare\n"));
    PwlWindow* w = MapWinLastWindow();
    ASSERT_NE(nullptr, w);
    ASSERT_EQ(PrintToFileSet(w, "map.pdf"), 1);
    ErrClear();
    Flag16 printed = PrintWindow(w);
    char text[400] = {};
    ErrCollectText(1, text, sizeof text);
    ASSERT_EQ(printed, 1) << text;
    ASSERT_EQ(std::system("pdftoppm -r 50 -singlefile map.pdf mappage >/dev/null 2>&1"), 0);
    Ppm page;
    ASSERT_TRUE(ReadPpm("mappage.ppm", &page));
    ASSERT_GT(page.width, 100);
    // The map sits centred on the page: its middle is the square's blue, the corners are paper.
    std::uint32_t middle = page.at(page.width / 2, page.height / 2);
    EXPECT_LT((middle >> 16) & 0xFF, 60u) << std::hex << middle;
    EXPECT_LT((middle >> 8) & 0xFF, 60u) << std::hex << middle;
    EXPECT_GT(middle & 0xFF, 180u) << std::hex << middle;
    // Paper is white to within the PDF rasteriser's rounding.
    auto paper = [](std::uint32_t p) {
        return (p >> 16 & 0xFF) > 0xF0 && (p >> 8 & 0xFF) > 0xF0 && (p & 0xFF) > 0xF0;
    };
    EXPECT_TRUE(paper(page.at(2, 2))) << std::hex << page.at(2, 2);
    EXPECT_TRUE(paper(page.at(page.width - 3, page.height - 3)));
    RunText("Close All\n");
    MapWinStop();
    ErrClear();
}
