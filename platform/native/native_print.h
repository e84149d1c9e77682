#pragma once
// Printers beneath the window layer: the printers the system knows (CUPS
// through Qt's print support), their page geometry, print jobs whose pages
// are drawn in vectors through a drawing context (or handed over as whole
// page images), and the system's print and page set-up dialogs. A job
// printed to a file writes PDF; the file appears under its name only when the
// job ends well. The calls go through one table of function pointers so
// tests can swap in failing or recording ones.
#include <cstdint>

#include "platform/native/native_draw.h"

// The device that writes PDF files; it exists with or without printers.
constexpr const char* kPwlnPdfDevice = "PDF";
constexpr const char* kPwlnPdfDriver = "pdf";

// What a job or a metric query asks of the printer.
struct PwlnPageSetup {
    int32_t orientation;  // 1 portrait, 2 landscape
    int32_t paper;        // paper code: 1 letter, 5 legal, 8 A3, 9 A4, 11 A5 (others: letter)
    int32_t copies;       // at least 1
    int32_t dpi;          // dots per inch of the page images; 0 takes 300
};

struct PwlnPageGeometry {
    int32_t page_width, page_height;          // the printable area in dots
    int32_t dpi_x, dpi_y;                     // dots per inch
    int32_t physical_width, physical_height;  // the whole sheet in dots
    int32_t offset_x, offset_y;               // the printable area's corner on the sheet
    int32_t paper_width, paper_length;        // tenths of a millimetre
};

typedef struct PwlnPrintJob_* PwlnJob;

struct PwlNativePrintDriver {
    // The default printer's name (0: none is installed).
    int (*default_printer)(char* name, int size);
    int (*printer_exists)(const char* name);
    // The geometry of a device (kPwlnPdfDevice or a printer) for a set-up; 0 for an unknown device.
    int (*geometry)(const char* device, const PwlnPageSetup* setup, PwlnPageGeometry* out);
    // A job on a device, or into a file (PDF) when `file` is not empty; null on failure.
    PwlnJob (*job_open)(const char* device, const char* file, const char* title, const PwlnPageSetup* setup);
    // One page: 32-bit pixels 0x00RRGGBB, rows of `stride` bytes, the printable area's size.
    int (*job_page)(PwlnJob job, const void* bits, int width, int height, int stride);
    int (*job_end)(PwlnJob job);  // 1 when every page reached the device or the file
    void (*job_abort)(PwlnJob job);
    // The system's dialogs over a set-up; 1 when the user confirmed. `device`
    // (at least 256 bytes) may change; the page range and margins only when given.
    // `file` (262 bytes, may be null) is the file the user chose to print into, empty for none.
    int (*print_dialog)(char* device, int size, PwlnPageSetup* setup, int32_t* first_page, int32_t* last_page,
                        char* file);
    int (*page_dialog)(char* device, int size, PwlnPageSetup* setup, int32_t margins_thou[4]);
    // Pages in vectors: from begin to end, what is drawn through `dc` goes
    // onto the job's next page as it is drawn (text as text in embedded
    // fonts, lines and regions as paths, images at their own resolution);
    // width x height is the printable area in dots. A driver without these
    // takes each page as an image (job_page).
    int (*job_begin_page)(PwlnJob job, PwlNdc dc, int width, int height);
    int (*job_end_page)(PwlnJob job, PwlNdc dc);
};

// Buttons of the program's own that the system's print dialog shows beside
// its buttons while set (null: none in that slot), for the options of the
// window being printed; a press calls `pressed` with `context`, the dialog open.
struct PwlnPrintDialogButton {
    const char* label;  // UTF-8, with an '&' before the mnemonic
    void (*pressed)(void* context);
    void* context;
};
constexpr int kPwlnPrintDialogButtons = 2;
// `slot` 0 .. kPwlnPrintDialogButtons - 1, shown in that order.
void pwl_native_print_set_dialog_button(int slot, const PwlnPrintDialogButton* button);

PwlNativePrintDriver* pwl_native_print_driver();
// Tests replace the table (null restores the system's).
void pwl_native_print_set_driver(PwlNativePrintDriver* driver);
// The system's own table, for tests that wrap it.
PwlNativePrintDriver* pwl_native_print_system_driver();
