// A drawing opened in the desktop program: the import's options dialog and
// the save dialog are answered with OK, the table is made and its map shows
// the drawing's lines in their layers' colours.
#include <filesystem>
#include <string>

#include "tests/fileio/fileio_support.h"
#include "tests/support/deskcase.h"
#include "tests/support/xdesk.h"

namespace fs = std::filesystem;

namespace {

// Three layers (red, green and blue: colours 1, 3 and 5), a thick polyline
// on each across the drawing.
std::string ThreeLayerDrawing() {
    std::string s =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$EXTMIN\n10\n0\n20\n0\n9\n$"
        "EXTMAX\n10\n100\n20\n60\n"
        "0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n3\n";
    const char* names[] = {"ROADS", "RIVERS", "WALLS"};
    const char* colours[] = {"1", "3", "5"};
    for (int i = 0; i < 3; ++i)
        s += std::string("0\nLAYER\n2\n") + names[i] + "\n70\n0\n62\n" + colours[i] + "\n6\nCONTINUOUS\n";
    s += "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 3; ++i) {
        // A closed rectangle: a region in the layer's colour.
        std::string y1 = std::to_string(5 + 20 * i), y2 = std::to_string(15 + 20 * i);
        s += std::string("0\nLWPOLYLINE\n8\n") + names[i] + "\n90\n4\n70\n1\n10\n0\n20\n" + y1 +
             "\n10\n100\n20\n" + y1 + "\n10\n100\n20\n" + y2 + "\n10\n0\n20\n" + y2 + "\n";
    }
    return s + "0\nENDSEC\n0\nEOF\n";
}

long Near(const Image& im, Rgb c) {
    return CountColour(im, c, {}, 40);
}

class DxfOpen : public DeskCase {};

TEST_F(DxfOpen, ADrawingOnTheCommandLineIsImportedAndMapped) {
    std::string why;
    std::string dxf = options.workDir + "/town.dxf";
    ASSERT_TRUE(WriteTextFile(dxf, ThreeLayerDrawing()));
    DeskProgram app;
    ASSERT_TRUE(desk.Launch(&app, {dxf}, options, &why)) << why;
    // The options of the import: every layer selected, one table.
    WindowInfo importDialog = desk.WaitForTitle("DXF Import Information", app.Pid());
    ASSERT_NE(importDialog.id, 0u) << app.Err();
    desk.Activate(importDialog.id);
    desk.WaitForStill(importDialog.area);
    desk.Key("Return");
    // The table's name, proposed beside the drawing.
    WindowInfo save = desk.WaitForTitle("Save Imported Table As", app.Pid());
    if (!save.id) {
        for (const WindowInfo& w : desk.Windows(true)) std::fprintf(stderr, "window '%s'\n", w.title.c_str());
        KeepShot(desk.Shot(), "dxf-nosave");
    }
    ASSERT_NE(save.id, 0u) << app.Err();
    desk.Activate(save.id);
    KeepShot(desk.WaitForStill(save.area), "dxf-save");
    desk.Key("Return");
    std::string table;
    bool madeTable = WaitUntil(
        [&] {
            for (const char* name : {"/town.TAB", "/town.tab"})
                if (FileThere(options.workDir + name)) table = options.workDir + name;
            return !table.empty();
        },
        20000);
    if (!madeTable) {
        for (const WindowInfo& w : desk.Windows(true)) std::fprintf(stderr, "window '%s'\n", w.title.c_str());
        KeepShot(desk.Shot(), "dxf-notable");
    }
    ASSERT_TRUE(madeTable) << app.Err();
    EXPECT_TRUE(FileThere(table.substr(0, table.size() - 4) + (table.back() == 'B' ? ".MAP" : ".map")));
    // The map of the new table shows the three regions in their colours.
    WindowInfo frame = app.WaitForTitle("Orvane");
    ASSERT_NE(frame.id, 0u);
    bool held = false;
    Image shot = desk.WaitForPicture(
        desk.Info(frame.id).area,
        [&](const Image& im) {
            return Near(im, Rgb{255, 0, 0}) > 500 && Near(im, Rgb{0, 255, 0}) > 500 &&
                   Near(im, Rgb{0, 0, 255}) > 500;
        },
        20000, &held);
    KeepShot(shot, "dxf-open");
    EXPECT_TRUE(held) << "red " << Near(shot, Rgb{255, 0, 0}) << " green " << Near(shot, Rgb{0, 255, 0})
                      << " blue " << Near(shot, Rgb{0, 0, 255}) << "\n"
                      << app.Err();
    RunResult r = app.Close();
    (void)r;
}

}  // namespace
