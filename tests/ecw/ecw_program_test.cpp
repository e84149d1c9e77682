// ECW images and image links as raster tables through the built program: a
// JPEG 2000 file written by opj_compress, named by a link file or itself
// named ".ecw", registers at its world file's corners and draws its colours;
// an ECW wavelet file, an image-server address and a missing file are
// refused with a clear message; a large draw tells the hard-copy monitor
// PrintWatcher how it goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/ecw/ecw_util.h"
#include "tests/support/progrun.h"
#include "tests/support/testsupport.h"
#include "tests/support/xdesk.h"

namespace {

// Builds the statements that register a raster file as photo.tab, open it, map it and save the
// window as map.png, for the tests below to run in the built program. Each test fills a work
// folder with a picture, a link or a world file, runs the statements and judges the exit code, the
// written photo.tab, the pixels of the PNG or the output of the monitor. The height is three
// quarters of the width in whole inches, so 4 gives 3 and a PNG of 400 by 300 pixels, and 8 gives
// 6; a width that is no multiple of 4 loses the fraction.
std::string MapAndSave(const std::string& file, int inchesWide) {
    const std::string w = std::to_string(inchesWide), h = std::to_string(inchesWide * 3 / 4);
    return std::string(kWorkspaceHeader) + "Register Table \"" + file +
           "\" Type \"RASTER\" CoordSys Earth Projection 8, 104, \"m\", 15, 0, 0.9996, 500000, 0 Into "
           "\"photo.tab\"\n"
           "Open Table \"photo.tab\" As Photo\n"
           "Map From Photo\n"
           "Set Window FrontWindow() Width " +
           w + " Height " + h +
           " Units \"in\"\n"
           "Save Window FrontWindow() As \"map.png\" Type \"PNG\" Width " +
           w + " Units \"in\" Height " + h + " Units \"in\" Resolution 100\nPrint \"done\"\n";
}

}  // namespace

TEST(EcwImages, AJpeg2000FileOpensThroughALinkOrAsEcwAndDrawsAtItsWorldFilesCorners) {
    ORV_REQUIRE_OPJ();
    for (const char* name : {"photo.url", "photo.ecw"}) {
        RunOptions o;
        PrepareRunFolders(&o);
        const std::string work = o.workDir;
        std::string why;
        ASSERT_TRUE(ecwtest::MakeJp2(work, "photo", 300, 200, &why)) << why;
        // 10 m cells, the first one's centre at (500005, 5000995).
        ASSERT_TRUE(WriteTextFile(work + "/photo.j2w", "10\n0\n0\n-10\n500005\n5000995\n"));
        if (std::string(name) == "photo.url") {
            // The link ends in CR LF here and in a bare LF in the monitor test, so both line
            // endings have to be stripped from the file name.
            ASSERT_TRUE(WriteTextFile(work + "/photo.url", "photo.jp2\r\n"));
        } else {
            // Renaming leaves no photo.jp2 behind, so the picture can only come from the .ecw
            // file. The world file keeps its .j2w ending and must still be found.
            ASSERT_EQ(std::rename((work + "/photo.jp2").c_str(), (work + "/photo.ecw").c_str()), 0);
        }
        RunResult run = RunStatements(MapAndSave(name, 4), o);
        ASSERT_TRUE(run.Succeeded()) << name << "\n" << run.Describe();
        const std::string tab = ReadTextFile(work + "/photo.tab");
        // A cell's centre lies half a cell inside the picture: the left edge is 500005 - 5 =
        // 500000 and the top 5000995 + 5 = 5001000. With 300 by 200 cells of 10 m the right edge
        // is 503000 and the bottom 4999000.
        EXPECT_TRUE(TextHas(tab, "(503000,5001000) (300,0)")) << name << "\n" << tab;
        EXPECT_TRUE(TextHas(tab, "(503000,4999000) (300,200)")) << name << "\n" << tab;
        Image map;
        ASSERT_TRUE(map.LoadPng(work + "/map.png"));
        // The picture's place is taken from the map itself, so the checks below do not depend on
        // how the window centres it.
        const Rect area = InkBounds(map);
        ASSERT_FALSE(area.Empty()) << name;
        EXPECT_NEAR(static_cast<double>(area.w) / area.h, 1.5, 0.05) << area.Describe();
        // Columns 140 and 160 lie on either side of the middle, where blue steps from 200 to 40;
        // the others stay 9 or 10 pixels off the edges.
        for (int y : {10, 100, 190})
            for (int x : {10, 140, 160, 290}) {
                unsigned char c[3];
                ecwtest::Colour(x, y, 300, 200, c);
                const Rgb want{c[0], c[1], c[2]};
                // Adding half a pixel before scaling aims at the centre of the source pixel: with
                // an area 400 wide, x = 10 gives 21 * 400 / 600 = 14. The tolerance of 4 covers
                // about three source rows, as green rises by 255 / 199 per row.
                const Rgb got =
                    map.At(area.x + (x * 2 + 1) * area.w / 600, area.y + (y * 2 + 1) * area.h / 400);
                // opj_compress codes losslessly; the map may land a pixel aside.
                EXPECT_TRUE(got.Near(want, 4))
                    << name << " " << x << "," << y << ": " << got.Hex() << " not " << want.Hex();
            }
    }
}

TEST(EcwImages, WhatCannotBeReadIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        const char* content;
        const char* reason;
    } cases[] = {
        {"wave.ecw", "\x01\x02 not a JPEG 2000 codestream, as an ECW wavelet file is not",
         "ECW wavelet files cannot be decoded by this version of Orvane"},
        {"server.url", "ecwp://images.example/maps/coast.ecw\n",
         "Image server addresses cannot be opened by this version of Orvane"},
        {"gone.url", "gone.jp2\n", "File not found"},
    };
    for (const Case& c : cases) {
        RunOptions o;
        PrepareRunFolders(&o);
        ASSERT_TRUE(WriteTextFile(o.workDir + "/" + c.name, c.content));
        RunResult run = RunStatements(MapAndSave(c.name, 4), o);
        // Three things are checked for each refusal: the program fails, it says why, and it leaves
        // no photo.tab.
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_TRUE(TextHas(run.err, c.reason)) << c.name << "\n" << run.Describe();
        EXPECT_FALSE(OrvTestFileExists(o.workDir + "/photo.tab")) << c.name;
    }
}

// A draw wider than the monitor's cutoff sends its progress to the monitor
// when it runs: the start of the plot and, after its last strip, its end.
TEST(EcwImages, ALargeDrawTellsThePrintWatcherHowItGoes) {
    ORV_REQUIRE_OPJ();
    for (bool enabled : {true, false}) {
        RunOptions o;
        PrepareRunFolders(&o);
        const std::string work = o.workDir;
        std::string why;
        ASSERT_TRUE(ecwtest::MakeJp2(work, "photo", 1200, 300, &why)) << why;
        ASSERT_TRUE(WriteTextFile(work + "/photo.j2w", "10\n0\n0\n-10\n500005\n5000995\n"));
        // The link holds the full path, and the monitor is expected to report the plot under that
        // same path.
        ASSERT_TRUE(WriteTextFile(work + "/photo.url", work + "/photo.jp2\n"));
        // A cutoff of 100 acts as 500: the 800-pixel picture is a large draw.
        ASSERT_TRUE(WriteTextFile(o.registry, std::string("[HKEY_CURRENT_USER\\Software\\ZQT\\Brightfold]\n"
                                                          "\"Monitor Enable\"=dword:0000000") +
                                                  (enabled ? "1" : "0") +
                                                  "\n\"Monitor Display Size Cutoff\"=dword:00000064\n"));
        // Monitor and program meet in this folder, so the variable must be in the options before
        // either environment is made. It is open to the owner alone, as the XDG rules ask of a
        // runtime folder.
        const std::string runtime = o.folder + "/runtime";
        std::error_code made;
        std::filesystem::create_directories(runtime, made);
        ASSERT_FALSE(made) << runtime << ": " << made.message();
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, made);
        o.env.push_back({"XDG_RUNTIME_DIR", runtime});
        ChildSpec spec;
        spec.argv = {ORV_PRINTWATCHER};
        spec.env = ProgramEnvironment(o);
        spec.outFile = o.folder + "/watcher.txt";
        ChildProcess watcher;
        ASSERT_TRUE(watcher.Start(spec, &why)) << why;
        // The program must not draw before the monitor listens, or its messages would have nobody
        // to receive them.
        ASSERT_TRUE(WaitUntil([&] { return OrvTestFileExists(runtime + "/brightfold-print-watcher"); },
                              ScaledMs(10000)))
            << "the monitor does not listen";
        RunResult run = RunStatements(MapAndSave("photo.url", 8), o);
        ASSERT_TRUE(run.Succeeded()) << run.Describe();
        if (enabled) {
            // The monitor is a process of its own and may write its last line after the program
            // has ended, so the file is polled.
            ASSERT_TRUE(WaitUntil([&] { return TextHas(ReadTextFile(spec.outFile), "Job Done at Block"); },
                                  ScaledMs(10000)))
                << ReadTextFile(spec.outFile);
            EXPECT_TRUE(TextHas(ReadTextFile(spec.outFile), "Start Plot of '" + work + "/photo.jp2'"))
                << ReadTextFile(spec.outFile);
            // The end comes with the last strip.
            const std::string out = ReadTextFile(spec.outFile);
            unsigned have = 0, total = 0, strip = 0, strips = 0;
            // The wait above has found this text, so find cannot return npos here. Four converted
            // numbers mean that the whole wording up to the strip count matched.
            ASSERT_EQ(std::sscanf(out.c_str() + out.find("Job Done"),
                                  "Job Done at Block %u of %u in strip. Strip %u of %u strips.", &have,
                                  &total, &strip, &strips),
                      4)
                << out;
            EXPECT_EQ(strip, strips) << out;
            // At 8 inches and 100 pixels to the inch, 1200 by 300 cells draw as 800 by 200 pixels,
            // enough for two strips.
            EXPECT_GT(strips, 1u) << "strips of 100 lines: " << out;
        } else {
            EXPECT_EQ(ReadTextFile(spec.outFile), "") << "without the monitor enabled nothing is sent";
        }
        watcher.Stop(2000);
    }
}
