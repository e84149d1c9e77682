#pragma once
// Printing in the window layer: print records (a printer and its settings),
// the one shared printer context of the process, page metrics, print jobs
// with their print window and cancel dialog, and the layer's own rendering of
// pattern fills on printers.
//
// A print record names its printer by driver, device and port names and
// keeps the settings the job needs (orientation, paper, copies, resolution)
// in a device block of its own; nothing of it is written to files. The
// device "PDF" stands for printing into a file and exists without printers.
#include "platform/native/native_draw.h"
#include "platform/native/native_print.h"
#include "pwlwin/src/pwl_window.h"

// The record's own copy of the printer's settings.
struct PwlDevMode {
    int16_t spec_version;  // nonzero once filled
    int16_t size;          // of this block
    int16_t driver_extra;  // bytes that follow the block (none)
    int16_t pad;
    uint32_t fields;  // kPwlDm* bits: which settings the printer takes
    int16_t orientation;
    int16_t paper_size;
    int16_t paper_length;  // tenths of a millimetre
    int16_t paper_width;
    int16_t copies;
    int16_t print_quality;  // dots per inch
    char device_name[32];
};
enum : uint32_t {
    kPwlDmOrientation = 0x1,
    kPwlDmPaperSize = 0x2,
    kPwlDmCopies = 0x100,
    kPwlDmQuality = 0x400
};

constexpr int kPwlPrintNameArea = 758;
constexpr int kPwlPrintFileName = 262;

struct PwlPrintRecord {
    PwlWindow* job_window;  // the print window of the job begun with this record
    PwlDevMode* dev_mode;   // the record's own block, or null when empty
    // Four 16-bit words (offsets of the driver, device and port names from
    // the area's start, default flags), then the three names.
    uint8_t names[kPwlPrintNameArea];
    char file_name[kPwlPrintFileName];
};

// Device blocks handed to and from the print dialogs: movable memory handles.
struct PwlPrintHandles {
    int32_t size;
    void* owner;
    void* dev_mode;   // a PwlDevMode
    void* dev_names;  // the used part of a name area
};
constexpr int32_t kPwlPrintHandlesSize = 66;

struct PwlPageMetrics {
    int32_t page_height;  // pixels
    int32_t page_width;
    int32_t dpi_x;
    int32_t dpi_y;
};

enum PwlPrintError : int32_t {
    kPwlErrPrintNamesTooLong = 33401,
    kPwlErrPrintDefaultFailed = 33404,
    kPwlErrPrintNotPrintWindow = 33407,
    kPwlErrPrintBeginOutside = 33505,
    kPwlErrPrintEndNotPrintWindow = 33507,
    kPwlErrPrintPageOutside = 33509,
    kPwlErrPrintBandOutside = 33511,
    kPwlErrPrintEndPageOutside = 33513,
    kPwlErrPrintNested = 33515,
    kPwlErrPrintStillOpen = 33516,
};

// Spooler results as the job's steps give them.
enum : int32_t {
    kPwlSpError = -1,
    kPwlSpAppAbort = -2,
    kPwlSpUserAbort = -3,
    kPwlSpOutOfDisk = -4,
    kPwlSpOutOfMemory = -5,
};

// ---------------------------------------------------------------------------
// Records.

PwlPrintRecord* pwl_print_new_record(int32_t* size = nullptr);                                // 206
void pwl_print_free_record(PwlPrintRecord* record);                                           // 205
PwlPrintRecord* pwl_print_copy_record(const PwlPrintRecord* record);                          // 606
PwlFlag pwl_print_validate_record(PwlPrintRecord* record);                                    // 212
PwlFlag pwl_print_setup_dialog(PwlPrintRecord* record);                                       // 209
void pwl_print_record_from_handles(const PwlPrintHandles* handles, PwlPrintRecord* record);   // 277
PwlFlag pwl_print_record_to_handles(const PwlPrintRecord* record, PwlPrintHandles* handles);  // 278
PwlFlag pwl_print_get_file_name(const PwlPrintRecord* record, char** buffer);                 // 630
PwlFlag pwl_print_set_file_name(PwlPrintRecord* record, const char* path);                    // 631
PwlNdc pwl_print_get_dc(PwlPrintRecord* record, int info_only);                               // 600
void pwl_print_release_dc(PwlNdc dc);                                                         // 601
void pwl_print_set_dpi_x(int32_t dpi);                                                        // 628
void pwl_print_set_dpi_y(int32_t dpi);                                                        // 629
int32_t pwl_app_escape(int32_t code, PwlAttrValue argument, int32_t* out1, int32_t* out2, int32_t* out3,
                       int32_t* out4);  // 189
PwlFlag pwl_print_init();               // 210
void pwl_print_term();                  // 211

// A record of the device that prints into a file (no printer needed), with
// the file named; null when memory runs out.
PwlPrintRecord* pwl_print_new_file_record(const char* path);
// A record of a named printer (the PDF device included); null when unknown.
PwlPrintRecord* pwl_print_new_named_record(const char* device);

// The system's print dialog (mode 0) or page set-up dialog (mode 1) over a
// record: the printer, orientation, paper and copies it chooses go into the
// record; the page range and the margins (thousandths of an inch, left,
// right, top, bottom) when given. 1 when the user confirmed.
PwlFlag pwl_print_run_dialog(PwlPrintRecord* record, int mode, int32_t* copies, int32_t* first_page,
                             int32_t* last_page, int32_t margins_thou[4]);

// A button of the program's own in the print dialogs that follow (label
// null: none), for the options of the window being printed; a press calls
// `pressed` with `context` while the dialog stays open. Slot 0 is the
// options of the window's kind, slot 1 the window's printing options.
void pwl_print_set_dialog_button(int slot, const char* label, void (*pressed)(void* context), void* context);

// Internal.
int32_t pwl_print_record_size(const PwlPrintRecord* record);
PwlFlag pwl_print_record_is_valid(const PwlPrintRecord* record);
PwlFlag pwl_print_reset_record(PwlPrintRecord* record);
// The three names of a valid record (empty texts otherwise).
const char* pwl_print_driver_name(const PwlPrintRecord* record);
const char* pwl_print_device_name(const PwlPrintRecord* record);
const char* pwl_print_port_name(const PwlPrintRecord* record);
// Fills the name area from three names; 0 (33401) when they do not fit.
PwlFlag pwl_print_set_names(PwlPrintRecord* record, const char* driver, const char* device, const char* port);
// 0 when two records hold different printers or settings; see the .cpp.
int pwl_print_record_compare(const PwlPrintRecord* before, const PwlPrintRecord* after);
PwlFlag pwl_print_get_page_metrics(PwlPrintRecord* record, PwlPageMetrics* out);
// The whole sheet and the printable area's corner on it, in dots.
PwlFlag pwl_print_get_paper(PwlPrintRecord* record, int32_t* width, int32_t* height, int32_t* offset_x,
                            int32_t* offset_y);
PwlRect* pwl_print_get_page_rect(PwlWindow* window, PwlRect* out);
int32_t pwl_print_get_dpi_x();
int32_t pwl_print_get_dpi_y();
PwlFlag pwl_print_report_error(int32_t result);
// The geometry of the shared context's printer (0 when none is held).
PwlFlag pwl_print_dc_geometry(PwlNdc dc, PwlnPageGeometry* out);
// How many references the shared context has.
int pwl_print_dc_count();
// The pattern-rectangle escape does not exist here: always 0, so callers draw
// in the ordinary way.
PwlFlag pwl_print_draw_pattern_rect(PwlWindow* window, PwlNdc dc, const PwlRect* rect, PwlColor color);

// ---------------------------------------------------------------------------
// Print jobs.

using PwlPrintProc = int32_t (*)(intptr_t data);

int16_t pwl_print_run(PwlPrintProc proc, intptr_t data);                    // 214
PwlWindow* pwl_print_begin_doc(PwlPrintRecord* record, const char* title);  // 207
PwlFlag pwl_print_begin_page(PwlPrintRecord* record);                       // 213
PwlRect* pwl_print_next_band();                                             // 208
PwlFlag pwl_print_end_page(PwlPrintRecord* record);                         // 204
PwlFlag pwl_print_end_doc(PwlWindow* window, PwlPrintRecord* record);       // 203

// The active print window (null outside a document) and its state.
PwlWindow* pwl_print_active_window();
PwlFlag pwl_print_is_printing();
int32_t pwl_print_page_number(PwlWindow* window);
// The job's Cancel: what the cancel dialog's button does.
void pwl_print_cancel(PwlWindow* window);
PwlFlag pwl_print_aborted(PwlWindow* window);
PwlFlag pwl_print_failed(PwlWindow* window);
// The status line of the cancel dialog, as last set.
const char* pwl_print_status_text(PwlWindow* window);
// The cancel dialog, for tests that press its button.
PwlWindow* pwl_print_abort_dialog(PwlWindow* window);

// ---------------------------------------------------------------------------
// Pattern fills drawn by the layer on printers. Each gives 1 when the shape is
// completely drawn and 0 when the caller must draw it in the ordinary way.

PwlFlag pwl_print_fill_ellipse(PwlWindow* window, PwlNdc dc, const PwlRect* rect, int brush_flag);
PwlFlag pwl_print_fill_pie(PwlWindow* window, PwlNdc dc, const PwlRect* rect, PwlPoint start, PwlPoint end,
                           int brush_flag);
PwlFlag pwl_print_fill_rect(PwlWindow* window, PwlNdc dc, const PwlRect* rect, int brush_flag);
PwlFlag pwl_print_fill_round_rect(PwlWindow* window, PwlNdc dc, const PwlRect* rect, int cw, int ch,
                                  int brush_flag);
PwlFlag pwl_print_fill_polygon(PwlWindow* window, PwlNdc dc, const int32_t* xy, int count, int brush_flag);

// The scale of one axis: tile size and cell boundaries for a pattern of n cells.
struct PwlPatternScale {
    int32_t tile;
    int32_t bounds[33];
    int32_t cells;
};
void pwl_print_scale(int32_t printer_dpi, int32_t screen_dpi, int32_t cells, PwlPatternScale* out);
// The scale of each axis as the fills use it now (printer and screen resolutions).
void pwl_print_scale_x(int32_t cells, PwlPatternScale* out);
void pwl_print_scale_y(int32_t cells, PwlPatternScale* out);

struct PwlPatternRect {
    int32_t left, top, right, bottom;  // cells; right and bottom outside
    int16_t spans_width, spans_height;
};
// Covers the ink cells of a w x h matrix (row-major, nonzero = ink) with
// rectangles, largest first; gives the count written (at most w * h).
int pwl_print_pattern_rects(const uint8_t* ink, int w, int h, PwlPatternRect* out);
