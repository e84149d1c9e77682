/*
 * Print record calls that yield null or zero and leave a caller's metrics untouched.
 */
#include "pwlwin/src/pwl_print_min.h"

PwlPrintRecord* pwl_print_new_record() {
    return nullptr;
}

PwlFlag pwl_print_get_page_metrics(PwlPrintRecord* record, PwlPageMetrics* out) {
    if (!record || !out) return 0;
    return 0;
}

void pwl_print_free_record(PwlPrintRecord*) {}
