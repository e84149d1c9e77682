// Print jobs: the application's print procedure runs inside pwl_print_run;
// it begins a document (which gives the print window), draws each page into
// the print window through the ordinary drawing calls, band by band, and
// ends the document. While the document is open a cancel dialog shows the
// title and the status, and every other layer window is disabled.
//
// The job's steps map to the printer driver: starting the document opens
// the job (a printer, or a PDF file written beside its name), a page starts
// by binding the printer context to the job's page, so that the page is
// drawn in vectors, and its end finishes the page; a driver that takes page
// images gets a blank image at the printer's resolution to draw into and,
// at the page's end, that image. The document's end finishes or abandons
// the job.
#include <cstdio>
#include <cstring>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_gdi_state.h"
#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_str.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

struct PrintWindow {
    PwlWindow base;  // first, so the record is also a layer window
    PwlNdc dc;
    PwlWindow* abort_dialog;
    int16_t aborted;
    int16_t failed;
    PwlStringList* disabled;
    int16_t band_pending;
    PwlRect band;
    int32_t page;
    // The job beneath.
    PwlnJob job;
    PwlPrintRecord* record;  // the record the document was begun with
    PwlNobj page_bitmap;
    int16_t vector_page;  // the page under way is drawn onto the job's device
    PwlnPageGeometry geometry;
    char status[64];
};

struct JobState {
    PwlInstance* owner = nullptr;
    PrintWindow* active = nullptr;
    int16_t printing = 0;
};

JobState& js() {
    static JobState s;
    PwlInstance* inst = pwl_app_get_instance();
    if (s.owner != inst) {
        s = JobState{};
        s.owner = inst;
    }
    return s;
}

PrintWindow* asPrint(PwlWindow* w) {
    if (!pwl_win_check_kind(w, kPwlKindPrint)) return nullptr;
    return reinterpret_cast<PrintWindow*>(w);
}

void linkWindow(PwlWindow* w) {
    PwlWinState& s = pwl_ws();
    w->serial = ++s.serial;
    w->next = s.head;
    s.head = w;
    if (s.valid_ptr == w) s.valid_ptr = nullptr;
}

void unlinkWindow(PwlWindow* w) {
    PwlWinState& s = pwl_ws();
    PwlWindow** link = &s.head;
    while (*link && *link != w) link = &(*link)->next;
    if (!*link) return;
    // The layer's per-window drawing state goes while the record is still known.
    w->dc = nullptr;
    pwl_gdi_window_gone(w);
    *link = w->next;
    if (s.cursor == w) s.cursor = w->next;
    if (s.cache_win == w) {
        s.cache_win = nullptr;
        s.cache_native = nullptr;
    }
    if (s.valid_ptr == w) s.valid_ptr = nullptr;
}

void setStatus(PrintWindow* pw, int id, const char* fallback, int page = -1) {
    char text[100];
    const char* t = pwl_res_get_string_or(id, text, sizeof text, fallback);
    if (page >= 0) {
        // The resource text's %d is the page number; nothing else of it is a format.
        const char* at = std::strstr(t, "%d");
        if (at)
            std::snprintf(pw->status, sizeof pw->status, "%.*s%d%s", static_cast<int>(at - t), t, page,
                          at + 2);
        else
            std::snprintf(pw->status, sizeof pw->status, "%s", t);
    } else {
        std::snprintf(pw->status, sizeof pw->status, "%s", t);
    }
    if (pw->abort_dialog)
        if (PwlWindow* c = pwl_ctl_get(pw->abort_dialog, 5)) pwl_win_set_title(c, pw->status);
}

void showCannotPrint() {
    char text[100];
    pwl_msg_error_v("%s", pwl_res_get_string_or(31022, text, sizeof text, "Cannot Print"));
}

int32_t abortDialogProc(PwlWindow* dialog, PwlEvent* e) {
    auto* pw = reinterpret_cast<PrintWindow*>(pwl_win_get_data(dialog));
    if (!e || !pw) return 0;
    if (e->kind == kPwlEvControl && e->control.id == 2) {
        pwl_print_cancel(&pw->base);
        return 1;
    }
    if (e->kind == kPwlEvClose) return 1;  // the dialog closes with its job only
    return 0;
}

// Lets the cancel dialog see its button: pending events of every window are handled.
int abortProc() {
    JobState& s = js();
    if (!s.active) {
        pwl_err_raise(kPwlErrAbortNoPrintWindow);
        return 0;
    }
    if (!s.active->abort_dialog) pwl_err_raise(kPwlErrAbortNoDialog);
    pwl_app_process_pending();
    return s.active && !s.active->aborted ? 1 : 0;
}

void freeWindow(PrintWindow* pw) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    if (pw->page_bitmap && !d->delete_object(pw->page_bitmap)) {
        // Still selected in a context another holder keeps: it goes with that context.
    }
    pw->page_bitmap = nullptr;
    // What the drawing layer kept for the page goes with it, as with any window.
    if (pw->base.draw_state && pw->base.draw_state_free) pw->base.draw_state_free(pw->base.draw_state);
    pw->base.draw_state = nullptr;
    pwl_mem_free(pw);
}

void closeDialog(PrintWindow* pw) {
    if (pw->abort_dialog && pwl_win_is_valid(pw->abort_dialog)) pwl_win_destroy(pw->abort_dialog);
    pw->abort_dialog = nullptr;
}

// Undoes a document begun up to its start (no report).
void undoBegin(PrintWindow* pw, PwlPrintRecord* r) {
    JobState& s = js();
    if (s.active == pw) s.active = nullptr;
    unlinkWindow(&pw->base);
    if (r) r->job_window = nullptr;
    if (pw->disabled) {
        pwl_win_list_enable(pw->disabled, 1);
        pwl_slist_destroy(pw->disabled);
        pw->disabled = nullptr;
    }
}

// The printer context bound to the job's next page, or a fresh white page
// image selected into it.
int32_t startPage(PrintWindow* pw) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    int w = pw->geometry.page_width, h = pw->geometry.page_height;
    if (w <= 0 || h <= 0) return kPwlSpError;
    PwlNativePrintDriver* printer = pwl_native_print_driver();
    if (printer->job_begin_page && printer->job_end_page) {
        if (!printer->job_begin_page(pw->job, pw->dc, w, h)) return kPwlSpError;
        pw->vector_page = 1;
        return 1;
    }
    PwlNobj bmp = d->create_bitmap(w, h, 32, nullptr, 0);
    if (!bmp) return kPwlSpOutOfMemory;
    PwlNobj old = d->select(pw->dc, bmp);
    if (old && old == pw->page_bitmap) d->delete_object(old);
    pw->page_bitmap = bmp;
    return 1;
}

int32_t endPage(PrintWindow* pw) {
    if (pw->vector_page) {
        pw->vector_page = 0;
        return pwl_native_print_driver()->job_end_page(pw->job, pw->dc) ? 1 : kPwlSpError;
    }
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    int bw = 0, bh = 0, bpp = 0;
    if (!pw->page_bitmap || !d->bitmap_info(pw->page_bitmap, &bw, &bh, &bpp)) return kPwlSpError;
    int size = d->bitmap_bits(pw->page_bitmap, nullptr, 0);
    if (size <= 0) return kPwlSpError;
    void* bits = pwl_mem_alloc(static_cast<size_t>(size));
    if (!bits) return kPwlSpOutOfMemory;
    d->bitmap_bits(pw->page_bitmap, bits, size);
    int ok = pwl_native_print_driver()->job_page(pw->job, bits, bw, bh, size / bh);
    pwl_mem_free(bits);
    return ok ? 1 : kPwlSpError;
}

}  // namespace

int16_t pwl_print_run(PwlPrintProc proc, intptr_t data) {
    JobState& s = js();
    if (s.printing) pwl_err_raise(kPwlErrPrintNested);
    pwl_err_set_state(kPwlSoftNone);
    s.printing = 1;
    PwlInstance* inst = pwl_app_get_instance();
    int32_t result = 0;
    if (inst && inst->call_print_proc && proc)
        result = inst->call_print_proc(reinterpret_cast<void*>(proc), data);
    else if (proc)
        result = proc(data);
    if (PrintWindow* open = js().active) {
        // Reported, and ended as cancelled, so no job, file or disabled window outlives the procedure.
        pwl_err_raise(kPwlErrPrintStillOpen);
        open->aborted = 1;
        PwlPrintRecord* r = nullptr;
        pwl_print_end_doc(&open->base, r);
    }
    js().printing = 0;
    return static_cast<int16_t>(result);
}

PwlWindow* pwl_print_begin_doc(PwlPrintRecord* r, const char* title) {
    JobState& s = js();
    if (!s.printing) {
        // No job outside the print procedure: nothing would end it.
        pwl_err_raise(kPwlErrPrintBeginOutside);
        return nullptr;
    }
    if (!r) return nullptr;
    auto* pw = static_cast<PrintWindow*>(pwl_mem_alloc_zeroed(sizeof(PrintWindow)));
    if (!pw) return nullptr;
    pw->base.kind = kPwlKindPrint;
    pw->base.type = kPwlTypePrint;
    pw->base.top = &pw->base;

    // The cancel dialog (its record refers to the print window through its data word).
    pw->abort_dialog = pwl_dlg_create_from_res(kPwlTypeModeless, 9055, 0xffffffffu,
                                               reinterpret_cast<void*>(&abortDialogProc),
                                               reinterpret_cast<PwlAttrValue>(pw));
    if (!pw->abort_dialog) {
        showCannotPrint();
        freeWindow(pw);
        return nullptr;
    }
    setStatus(pw, 31006, "Initializing");
    char untitled[100];
    const char* shown =
        title && *title ? title : pwl_res_get_string_or(31007, untitled, sizeof untitled, "(Untitled)");
    if (PwlWindow* c = pwl_ctl_get(pw->abort_dialog, 4)) pwl_win_set_title(c, shown);

    pw->dc = pwl_print_get_dc(r, 0);
    if (!pw->dc) {
        closeDialog(pw);
        showCannotPrint();
        freeWindow(pw);
        return nullptr;
    }
    pwl_print_dc_geometry(pw->dc, &pw->geometry);
    pw->base.dc = pw->dc;
    // The abort procedure needs no installing: the job calls it between its steps.

    if (PwlAttrValue hook = pwl_attr_get(nullptr, kPwlAttrPrintStartHook)) {
        PwlInstance* inst = pwl_app_get_instance();
        if (inst && inst->call_print_start_hook)
            inst->call_print_start_hook(reinterpret_cast<void*>(hook), reinterpret_cast<intptr_t>(pw->dc));
    }

    setStatus(pw, 31008, "(Starting Document)");
    pw->disabled = pwl_win_list_enabled(nullptr);
    // The cancel dialog stays usable.
    if (pw->disabled)
        for (PwlStringElem* e = pwl_slist_first(pw->disabled); e;) {
            PwlStringElem* next = pwl_slist_next(pw->disabled, e);
            if (pwl_win_from_word(e->data) == pw->abort_dialog) pwl_slist_remove(pw->disabled, e);
            e = next;
        }
    if (pw->disabled) pwl_win_list_enable(pw->disabled, 0);
    linkWindow(&pw->base);
    s.active = pw;
    r->job_window = &pw->base;
    pw->record = r;

    char device[256];
    std::snprintf(device, sizeof device, "%s", pwl_print_device_name(r));
    PwlnPageSetup setup{1, 1, 1, pw->geometry.dpi_x};
    if (r->dev_mode) {
        if (r->dev_mode->fields & kPwlDmOrientation) setup.orientation = r->dev_mode->orientation;
        if (r->dev_mode->fields & kPwlDmPaperSize) setup.paper = r->dev_mode->paper_size;
    }
    // Copies are the print procedure's: it begins each page once for each copy.
    const char* docName = title && *title ? title : "(Untitled)";
    pw->job = pwl_native_print_driver()->job_open(device, r->file_name, docName, &setup);
    if (!pw->job && !pw->aborted) {
        undoBegin(pw, r);
        pwl_print_report_error(kPwlSpError);
        closeDialog(pw);
        pwl_print_release_dc(pw->dc);
        freeWindow(pw);
        return nullptr;
    }

    setStatus(pw, 31009, "(Started Document)");
    abortProc();
    if (pw->aborted) {
        if (pw->job) pwl_native_print_driver()->job_abort(pw->job);
        pw->job = nullptr;
        undoBegin(pw, r);
        closeDialog(pw);
        pwl_print_release_dc(pw->dc);
        freeWindow(pw);
        return nullptr;
    }
    pwl_win_set_clip(&pw->base, nullptr);
    pwl_print_set_dpi_x(pw->geometry.dpi_x);
    pwl_print_set_dpi_y(pw->geometry.dpi_y);
    return &pw->base;
}

PwlFlag pwl_print_begin_page(PwlPrintRecord* r) {
    JobState& s = js();
    if (!s.printing || !s.active) pwl_err_raise(kPwlErrPrintPageOutside);
    PrintWindow* pw = r ? asPrint(r->job_window) : nullptr;
    if (!pw) return 0;
    if (pw == s.active) abortProc();
    if (pw->aborted || pw->failed) return 0;
    pw->page++;
    pw->band_pending = 1;
    setStatus(pw, 31012, "(Starting Page %d)", pw->page);
    int32_t result = startPage(pw);
    if (result < 0 && !pw->aborted) {
        pwl_print_report_error(result);
        pw->failed = 1;
    }
    return result >= 0 ? 1 : 0;
}

PwlRect* pwl_print_next_band() {
    JobState& s = js();
    if (!s.printing || !s.active) {
        pwl_err_raise(kPwlErrPrintBandOutside);
        if (!s.active) return nullptr;
    }
    PrintWindow* pw = s.active;
    if (pw->aborted || pw->failed || !pw->band_pending) return nullptr;
    pw->band_pending = 0;
    pwl_gdi().update_rect = kPwlWholeRect;
    pw->band = kPwlWholeRect;
    return &pw->band;
}

PwlFlag pwl_print_end_page(PwlPrintRecord* r) {
    JobState& s = js();
    if (!s.printing || !s.active) pwl_err_raise(kPwlErrPrintEndPageOutside);
    PrintWindow* pw = r ? asPrint(r->job_window) : nullptr;
    if (!pw) return 0;
    if (pw == s.active) abortProc();
    if (pw->aborted || pw->failed) return 0;
    setStatus(pw, 31013, "(Finishing Page %d)", pw->page);
    int32_t result = endPage(pw);
    if (result < 0 && !pw->aborted) {
        pwl_print_report_error(result);
        pw->failed = 1;
    }
    return result >= 0 ? 1 : 0;
}

PwlFlag pwl_print_end_doc(PwlWindow* w, PwlPrintRecord* r) {
    PrintWindow* pw = asPrint(w);
    if (!pw) {
        pwl_err_raise(kPwlErrPrintEndNotPrintWindow);
        return 0;
    }
    pwl_print_set_dpi_x(0);
    pwl_print_set_dpi_y(0);
    bool cancelled = pw->aborted || pw->failed;
    bool endFailed = false;
    if (!cancelled) {
        setStatus(pw, 31010, "(Ending Document)");
        int ok = pwl_native_print_driver()->job_end(pw->job);
        pw->job = nullptr;
        if (!ok) {
            endFailed = true;
            if (!pw->aborted) pwl_print_report_error(kPwlSpError);
        }
    } else if (pw->job) {
        // Cancelled or failed: nothing stays under the requested name.
        pwl_native_print_driver()->job_abort(pw->job);
        pw->job = nullptr;
    }
    PwlNdc dc = pw->dc;
    pw->dc = nullptr;
    pw->base.dc = nullptr;
    // The page image goes before the context, so the context holds nothing of the job.
    if (pw->page_bitmap) {
        PwlNativeDrawDriver* d = pwl_gdi_drv();
        PwlNobj blank = d->create_bitmap(1, 1, 32, nullptr, 0);
        if (blank && d->select(dc, blank) == pw->page_bitmap) {
            d->delete_object(pw->page_bitmap);
            pw->page_bitmap = blank;
        } else if (blank) {
            d->delete_object(blank);
        }
    }
    pwl_print_release_dc(dc);
    if (!r) r = pw->record;
    PwlPrintRecord* owner = r && r->job_window == w ? r : nullptr;
    undoBegin(pw, owner);
    closeDialog(pw);
    freeWindow(pw);
    return !cancelled && !endFailed ? 1 : 0;
}

PwlWindow* pwl_print_active_window() {
    return js().active ? &js().active->base : nullptr;
}

PwlFlag pwl_print_is_printing() {
    return js().printing;
}

int32_t pwl_print_page_number(PwlWindow* w) {
    PrintWindow* pw = asPrint(w);
    return pw ? pw->page : 0;
}

void pwl_print_cancel(PwlWindow* w) {
    PrintWindow* pw = asPrint(w);
    if (!pw) return;
    setStatus(pw, 31005, "Cancelling...");
    pw->aborted = 1;
}

PwlFlag pwl_print_aborted(PwlWindow* w) {
    PrintWindow* pw = asPrint(w);
    return pw ? pw->aborted : 0;
}

PwlFlag pwl_print_failed(PwlWindow* w) {
    PrintWindow* pw = asPrint(w);
    return pw ? pw->failed : 0;
}

const char* pwl_print_status_text(PwlWindow* w) {
    PrintWindow* pw = asPrint(w);
    return pw ? pw->status : "";
}

PwlWindow* pwl_print_abort_dialog(PwlWindow* w) {
    PrintWindow* pw = asPrint(w);
    return pw ? pw->abort_dialog : nullptr;
}

PwlRect* pwl_print_get_page_rect(PwlWindow* w, PwlRect* out) {
    PrintWindow* pw = asPrint(w);
    if (!pw) {
        pwl_err_raise(kPwlErrPrintNotPrintWindow);
        return out;
    }
    if (out)
        *out = PwlRect{
            0, 0, static_cast<int16_t>(pw->geometry.page_height < 32767 ? pw->geometry.page_height : 32767),
            static_cast<int16_t>(pw->geometry.page_width < 32767 ? pw->geometry.page_width : 32767)};
    return out;
}
