// A print job's page drawn through a drawing context into a PDF file: text
// stays text, shapes are drawn as they are, and the raster operations that
// need the page's pixels (exclusive-or feedback, inverting) leave no mark.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/native/native_draw.h"
#include "platform/native/native_print.h"
#include "tests/pwlwin/win_support.h"
#include "tests/support/ppm.h"

namespace {

std::string PrintPageOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(PrintPage, FeedbackNeverReachesAPageWhileShapesAndTextDo) {
    WinLayer layer;
    ASSERT_TRUE(layer.ok);
    PwlNativePrintDriver* printer = pwl_native_print_driver();
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    ASSERT_TRUE(printer->job_begin_page && printer->job_end_page);
    const std::string dir = testing::TempDir() + "printpage";
    std::filesystem::create_directories(dir);
    const std::string pdf = dir + "/page.pdf";
    const PwlnPageSetup setup{1, 1, 1, 300};
    PwlnPageGeometry g{};
    ASSERT_TRUE(printer->geometry(kPwlnPdfDevice, &setup, &g));
    PwlnJob job = printer->job_open(kPwlnPdfDevice, pdf.c_str(), "page", &setup);
    ASSERT_NE(job, nullptr);
    PwlNdc dc = d->memory_dc(nullptr);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(printer->job_begin_page(job, dc, g.page_width, g.page_height));
    // Copied: a red square (native colours: red in the low byte) and a text.
    PwlNobj red = d->create_brush(PWLN_BS_SOLID, 0, 0x0000FF, nullptr);
    d->fill_rect(dc, 300, 300, 900, 900, red);
    d->set_text_color(dc, 0);
    d->set_bk_mode(dc, 0);
    d->text_out(dc, 300, 1200, "Searchable words", 16);
    // Feedback: a thick exclusive-or outline and an inverted square to the right.
    PwlNobj pen = d->create_pen(PWLN_PS_SOLID, 12, 0x000000);
    PwlNobj oldPen = d->select(dc, pen);
    PwlNobj hollow = d->create_brush(PWLN_BS_NULL, 0, 0, nullptr);
    PwlNobj oldBrush = d->select(dc, hollow);
    d->set_rop2(dc, PWLN_R2_XORPEN);
    d->rectangle(dc, 1200, 300, 1800, 900);
    d->move_to(dc, 1200, 300);
    d->line_to(dc, 1800, 900);
    d->set_rop2(dc, PWLN_R2_COPYPEN);
    d->invert_rect(dc, 1200, 1000, 1800, 1600);
    ASSERT_TRUE(printer->job_end_page(job, dc));
    d->select(dc, oldPen);
    d->select(dc, oldBrush);
    d->delete_object(pen);
    d->delete_object(hollow);
    d->delete_object(red);
    d->delete_dc(dc);
    ASSERT_TRUE(printer->job_end(job));

    EXPECT_NE(PrintPageOutput("pdftotext '" + pdf + "' -").find("Searchable words"), std::string::npos);
    EXPECT_EQ(PrintPageOutput("pdfimages -list '" + pdf + "' | tail -n +3"), "");
    ASSERT_EQ(
        std::system(("pdftoppm -r 50 -singlefile '" + pdf + "' '" + dir + "/page' >/dev/null 2>&1").c_str()),
        0);
    Ppm page;
    ASSERT_TRUE(ReadPpm(dir + "/page.ppm", &page));
    // 300 dots an inch drawn at 50: a sixth, from the printable area's corner.
    const int ox = g.offset_x / 6, oy = g.offset_y / 6;
    auto count = [&](int x1, int y1, int x2, int y2, auto pred) {
        int n = 0;
        for (int y = oy + y1 / 6; y < oy + y2 / 6; ++y)
            for (int x = ox + x1 / 6; x < ox + x2 / 6; ++x) n += pred(page.at(x, y));
        return n;
    };
    auto isRed = [](std::uint32_t p) {
        return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60;
    };
    auto isInk = [](std::uint32_t p) {
        return (p >> 16 & 0xFF) < 200 || (p >> 8 & 0xFF) < 200 || (p & 0xFF) < 200;
    };
    EXPECT_GT(count(320, 320, 880, 880, isRed), 80 * 80);
    EXPECT_EQ(count(1150, 250, 1850, 1650, isInk), 0) << "feedback reached the page";
}

}  // namespace
