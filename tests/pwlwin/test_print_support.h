#pragma once
// A printer driver for the print tests: the PDF device and one printer
// "Desk" of a small page, jobs kept in memory (every page image), and
// failures on request at the job's open, at a given page or at its end.
#include <cstring>
#include <string>
#include <vector>

#include "platform/native/native_print.h"

struct FakePrinter {
    static FakePrinter& get() {
        static FakePrinter f;
        return f;
    }
    // The page every device reports.
    int width = 400, height = 300, dpi = 600;
    int offsetX = 0, offsetY = 0;
    bool hasPrinter = true;
    bool failOpen = false;
    int failPage = 0;  // 1-based page whose hand-over fails
    bool failEnd = false;
    int32_t marginShift = 0;  // what the page set-up dialog adds to the left margin
    // What happened.
    std::vector<std::string> calls;
    std::vector<std::vector<uint32_t>> pages;  // 0x00RRGGBB
    std::string lastFile, lastTitle;
    int jobsOpen = 0;

    void reset() { *this = FakePrinter{}; }

    static int defaultPrinter(char* name, int size) {
        if (!get().hasPrinter) return 0;
        std::snprintf(name, static_cast<size_t>(size), "Desk");
        return 1;
    }
    static int exists(const char* name) {
        return name &&
               (std::strcmp(name, kPwlnPdfDevice) == 0 || (get().hasPrinter && !std::strcmp(name, "Desk")));
    }
    static int geometry(const char* device, const PwlnPageSetup*, PwlnPageGeometry* out) {
        if (!exists(device)) return 0;
        FakePrinter& f = get();
        *out = PwlnPageGeometry{
            f.width,   f.height,  f.dpi, f.dpi, f.width + 2 * f.offsetX, f.height + 2 * f.offsetY,
            f.offsetX, f.offsetY, 2159,  2794};
        return 1;
    }
    static PwlnJob open(const char* device, const char* file, const char* title, const PwlnPageSetup*) {
        FakePrinter& f = get();
        f.calls.push_back("open");
        f.lastFile = file ? file : "";
        f.lastTitle = title ? title : "";
        if (f.failOpen || !exists(device)) return nullptr;
        f.jobsOpen++;
        return reinterpret_cast<PwlnJob>(&f);
    }
    static int page(PwlnJob, const void* bits, int w, int h, int stride) {
        FakePrinter& f = get();
        f.calls.push_back("page");
        if (f.failPage && static_cast<int>(f.pages.size()) + 1 == f.failPage) return 0;
        std::vector<uint32_t> img(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&img[static_cast<size_t>(y) * w],
                        static_cast<const char*>(bits) + static_cast<size_t>(y) * stride,
                        static_cast<size_t>(w) * 4);
        f.pages.push_back(img);
        return 1;
    }
    static int end(PwlnJob) {
        FakePrinter& f = get();
        f.calls.push_back("end");
        f.jobsOpen--;
        return f.failEnd ? 0 : 1;
    }
    static void abort(PwlnJob) {
        FakePrinter& f = get();
        f.calls.push_back("abort");
        f.jobsOpen--;
    }
    static int dialog(char*, int, PwlnPageSetup*, int32_t*, int32_t*, char*) { return 1; }
    static int pageDialog(char*, int, PwlnPageSetup*, int32_t* margins) {
        if (margins) margins[0] += get().marginShift;
        return 1;
    }

    static PwlNativePrintDriver* driver() {
        // Pages come as images, which the tests read pixel by pixel.
        static PwlNativePrintDriver d = {defaultPrinter, exists, geometry,   open,    page,   end,
                                         abort,          dialog, pageDialog, nullptr, nullptr};
        return &d;
    }
    uint32_t pixel(size_t pageIndex, int x, int y) const {
        return pages.at(pageIndex).at(static_cast<size_t>(y) * width + x) & 0xffffff;
    }
};

// Installs the fake driver for one test.
struct FakePrinterScope {
    FakePrinterScope() {
        FakePrinter::get().reset();
        pwl_native_print_set_driver(FakePrinter::driver());
    }
    ~FakePrinterScope() { pwl_native_print_set_driver(nullptr); }
};
