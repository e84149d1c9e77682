#pragma once
// Stand-in for the print records until printing exists: there is no printer.
#include "pwlwin/src/pwl.h"

struct PwlPrintRecord;

struct PwlPageMetrics {
    int32_t page_height;  // pixels
    int32_t page_width;
    int32_t dpi_x;
    int32_t dpi_y;
};

// A print record of the default printer, or null when there is none.
PwlPrintRecord* pwl_print_new_record();
PwlFlag pwl_print_get_page_metrics(PwlPrintRecord* record, PwlPageMetrics* out);
void pwl_print_free_record(PwlPrintRecord* record);
