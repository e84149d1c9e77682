// A map printed by PrintWin into a PDF, fitted to the page: the picture takes
// the page's width and shows what the window shows, so an object's printed
// size follows from the map's zoom, whatever size the window was given since.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "tests/support/ppm.h"
#include "tests/support/progrun.h"

namespace {

// The width and height of the blue on the first page of a PDF, in pixels at
// 50 dots an inch, and the page's width; all 0 when it cannot be read.
struct BlueBox {
    int width = 0, height = 0, pageWidth = 0;
};

BlueBox MapPrintBlue(const std::string& pdf) {
    PpmBox b;
    int pageWidth = 0;
    if (!PdfFirstPageBlue(pdf, pdf + ".page", &b, &pageWidth)) return BlueBox{};
    return BlueBox{b.w, b.h, pageWidth};
}

// A square of 100 m in a map 300 m wide prints a third of the picture's
// width; the window's new width keeps the zoom, and the print follows it.
TEST(MapPrintProgram, AWindowsNewSizeKeepsTheSquaresPrintedSize) {
    if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are missing";
    struct Case {
        const char* label;
        const char* size;  // the window's size when it prints
    };
    const Case cases[] = {
        {"first", "Width 3 Units \"in\" Height 2 Units \"in\""},
        {"wider", "Width 4 Units \"in\""},
        {"larger", "Width 5 Units \"in\" Height 3 Units \"in\""},
        {"narrower", "Width 2.5 Units \"in\""},
    };
    std::string body = std::string(kWorkspaceHeader) + BlueSquareTable("sq.tab") +
                       "Map From Sq\n"
                       "Set Window FrontWindow() Width 3 Units \"in\" Height 2 Units \"in\"\n"
                       "Set Map Center (450, 450) Zoom 300 Units \"m\"\n";
    for (const Case& c : cases)
        body +=
            std::string("Set Window FrontWindow() ") + c.size + "\nPrintWin File \"" + c.label + ".pdf\"\n";
    RunOptions o;
    PrepareRunFolders(&o);
    const RunResult r = RunStatements(body, o, "sized.kws");
    ASSERT_TRUE(r.Succeeded()) << r.Describe();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const BlueBox b = MapPrintBlue(o.workDir + "/" + c.label + ".pdf");
        ASSERT_GT(b.pageWidth, 0);
        // The picture takes the page's width but for a few printer dots.
        EXPECT_NEAR(b.width, b.pageWidth / 3.0, 3) << b.width << " of " << b.pageWidth;
        EXPECT_NEAR(b.height, b.width, 2);
    }
}

}  // namespace
