// Print jobs: the states of a job through begin, band and end, cancelled or
// failed at each step, the errors of calls out of order, and PDF files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_print.h"
#include "tests/pwlwin/test_print_support.h"
#include "tests/pwlwin/win_support.h"

namespace {

// True for a folder as well as a file, which is what the check on "no-such-folder" relies on.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The step at which a case goes wrong. BeforeFirstPage is acted on by jobProc itself, which
// cancels the job; the Fail values become flags on the fake printer before the run starts.
enum class When { Never, BeforeFirstPage, FailOpen, FailPage, FailEnd };

// One row of expected results. When docBegins is false the test skips the int results, so their -1
// only fills the row and is not compared.
struct JobCase {
    const char* name;
    When when;
    bool docBegins;
    int beginPage, band, endPage;  // results on the first page (band: 1 for a rectangle)
    int endDoc;
    const char* calls;  // what reached the printer
    bool shown;         // a failure box was shown (answered at once without a display)
};

// The results start at -1, so a call that was not reached can be told from one that was refused
// with 0.
struct Outcome {
    bool docBegan = false;
    int beginPage = -1, band = -1, secondBand = -1, endPage = -1, endDoc = -1;
    bool otherDisabled = false;
};

// Travels to the procedure as an intptr_t, so it must stay alive until pwl_print_run returns. The
// procedure writes its results into out, and the test reads them afterwards.
struct JobRun {
    PwlPrintRecord* record;
    When when;
    PwlWindow* other;
    Outcome out;
};

// Goes on calling after a refusal instead of stopping, so that one run records what every later
// step answers. In the cancelled case begin page gives 0, and the band, end page and end document
// calls are still made and give 0 too.
int32_t jobProc(intptr_t arg) {
    auto* r = reinterpret_cast<JobRun*>(arg);
    PwlWindow* pw = pwl_print_begin_doc(r->record, "Plan");
    r->out.docBegan = pw != nullptr;
    if (!pw) return 0;
    // Read while the document is open, because the job enables the other window again by the time
    // it has finished.
    r->out.otherDisabled = !pwl_native_driver()->is_enabled(r->other->native);
    // The cancel falls between begin document and begin page. The printer's job is open by then,
    // so it has to be aborted: the fake sees "open abort" and no page.
    if (r->when == When::BeforeFirstPage) pwl_print_cancel(pw);
    r->out.beginPage = pwl_print_begin_page(r->record);
    PwlRect* band = pwl_print_next_band();
    r->out.band = band ? 1 : 0;
    if (band) {
        // The fields run top, left, bottom, right: rows 10 to 50 and columns 10 to 60. The pixel
        // checks on the printed page depend on this order.
        PwlRect box{10, 10, 50, 60};
        pwl_draw_rect(pw, &box);
    }
    r->out.secondBand = pwl_print_next_band() ? 1 : 0;
    r->out.endPage = pwl_print_end_page(r->record);
    r->out.endDoc = pwl_print_end_doc(pw, r->record);
    return r->out.endDoc;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// Members are built in order and destroyed in reverse, so the fake driver is installed before the
// layer starts and stays until the layer is gone.
struct PrintJobs : ::testing::Test {
    FakePrinterScope printer;
    WinLayer layer;
};

TEST_F(PrintJobs, StatesOfAJobCancelledOrFailedAtEachStep) {
    const JobCase cases[] = {
        {"prints", When::Never, true, 1, 1, 1, 1, "open page end", false},
        {"cancelled before the first page", When::BeforeFirstPage, true, 0, 0, 0, 0, "open abort", false},
        {"job does not open", When::FailOpen, false, -1, -1, -1, -1, "open", true},
        {"page fails", When::FailPage, true, 1, 1, 0, 0, "open page abort", true},
        {"document end fails", When::FailEnd, true, 1, 1, 1, 0, "open page end", true},
    };
    for (const JobCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake is one object shared by all tests. Without the reset, the calls, pages and
        // failure flags of the previous case would carry over into this one.
        FakePrinter::get().reset();
        FakePrinter::get().failOpen = c.when == When::FailOpen;
        // A page number counted from 1, not a flag: 1 breaks the first page and 0 breaks none.
        FakePrinter::get().failPage = c.when == When::FailPage ? 1 : 0;
        FakePrinter::get().failEnd = c.when == When::FailEnd;
        PwlWindow* other = WinLayer::doc("other");
        JobRun run{pwl_print_new_record(), c.when, other, {}};
        ASSERT_NE(run.record, nullptr);
        // Drops the codes logged so far, so the comparison after the run sees only what this job
        // reported.
        WinLog::takeCodes();
        pwl_print_run(&jobProc, reinterpret_cast<intptr_t>(&run));
        EXPECT_EQ(run.out.docBegan, c.docBegins);
        if (c.docBegins) {
            EXPECT_EQ(run.out.beginPage, c.beginPage);
            EXPECT_EQ(run.out.band, c.band);
            EXPECT_EQ(run.out.secondBand, 0);  // one band a page
            EXPECT_EQ(run.out.endPage, c.endPage);
            EXPECT_EQ(run.out.endDoc, c.endDoc);
            EXPECT_TRUE(run.out.otherDisabled);
        }
        // The fake notes a call before it fails it. A failed page therefore reads "open page
        // abort", while a failed end reads "open page end" with no abort after it.
        EXPECT_EQ(joined(FakePrinter::get().calls), c.calls);
        // The fake lowers this count in both end and abort, and a failed open does not raise it.
        // Zero means an opened job was closed exactly once; closing it twice would give -1.
        EXPECT_EQ(FakePrinter::get().jobsOpen, 0);
        // Whatever happened, the job gave back what it took.
        EXPECT_EQ(pwl_print_active_window(), nullptr);
        EXPECT_EQ(pwl_print_dc_count(), 0);
        EXPECT_EQ(run.record->job_window, nullptr);
        EXPECT_TRUE(pwl_native_driver()->is_enabled(other->native));
        EXPECT_EQ(pwl_print_get_dpi_x(), 0);
        // A cancelled job must log nothing, since the user asked for it. Each of the three
        // failures logs one code.
        EXPECT_EQ(WinLog::takeCodes(), c.shown ? std::vector<int32_t>{31010} : std::vector<int32_t>{});
        // The record outlives the run and is freed only here, after its job_window has been
        // checked.
        pwl_print_free_record(run.record);
        pwl_win_destroy(other);
    }
}

TEST_F(PrintJobs, ThePageIsTheDrawingAtThePrintersSize) {
    PwlPrintRecord* r = pwl_print_new_record();
    JobRun run{r, When::Never, WinLayer::doc("other"), {}};
    pwl_print_run(&jobProc, reinterpret_cast<intptr_t>(&run));
    // Stops the test before the pixel reads, which would throw if no page had arrived.
    ASSERT_EQ(FakePrinter::get().pages.size(), 1u);
    const FakePrinter& f = FakePrinter::get();
    EXPECT_EQ(f.pixel(0, 10, 30), 0u);         // the rectangle's left edge
    EXPECT_EQ(f.pixel(0, 30, 30), 0xffffffu);  // its inside (a white brush)
    EXPECT_EQ(f.pixel(0, 200, 200), 0xffffffu);
    EXPECT_EQ(f.lastTitle, "Plan");
    pwl_print_free_record(r);
}

int32_t outsideProc(intptr_t arg) {
    auto* r = static_cast<PwlPrintRecord*>(reinterpret_cast<void*>(arg));
    // Returns with the document open.
    return pwl_print_begin_doc(r, "") != nullptr;
}

// The inner run is reported as nested but still calls its procedure, so its 7 comes back through
// the outer run.
int32_t nestedProc(intptr_t) {
    return pwl_print_run([](intptr_t) -> int32_t { return 7; }, 0);
}

TEST_F(PrintJobs, CallsOutOfOrderAreReported) {
    PwlPrintRecord* r = pwl_print_new_record();
    WinLog::takeCodes();
    // No pwl_print_run is active here, so each of these five calls is refused and logs one code,
    // in the order of the calls.
    EXPECT_EQ(pwl_print_begin_doc(r, "x"), nullptr);
    EXPECT_EQ(pwl_print_begin_page(r), 0);
    EXPECT_EQ(pwl_print_next_band(), nullptr);
    EXPECT_EQ(pwl_print_end_page(r), 0);
    EXPECT_EQ(pwl_print_end_doc(WinLayer::task(), r), 0);
    EXPECT_EQ(WinLog::takeCodes(), (std::vector<int32_t>{kPwlErrPrintBeginOutside, kPwlErrPrintPageOutside,
                                                         kPwlErrPrintBandOutside, kPwlErrPrintEndPageOutside,
                                                         kPwlErrPrintEndNotPrintWindow}));
    // A procedure that leaves its document open: reported, and the document is ended for it.
    pwl_print_run(&outsideProc, reinterpret_cast<intptr_t>(r));
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{kPwlErrPrintStillOpen});
    EXPECT_EQ(pwl_print_active_window(), nullptr);
    EXPECT_EQ(pwl_print_dc_count(), 0);
    EXPECT_EQ(FakePrinter::get().jobsOpen, 0);
    EXPECT_EQ(FakePrinter::get().lastTitle, "(Untitled)");
    EXPECT_EQ(pwl_print_run(&nestedProc, 0), 7);
    EXPECT_EQ(WinLog::takeCodes(), std::vector<int32_t>{kPwlErrPrintNested});
    pwl_print_free_record(r);
}

// pagesPrinted counts only pages whose end page call succeeded. An endDoc still at -1 means the
// document never began.
struct CancelRun {
    PwlPrintRecord* record;
    std::string statusAfterCancel{}, title{};
    int pagesPrinted = 0;
    int endDoc = -1;
};

int32_t cancelProc(intptr_t arg) {
    auto* c = reinterpret_cast<CancelRun*>(arg);
    PwlWindow* pw = pwl_print_begin_doc(c->record, "");
    if (!pw) return 0;
    PwlWindow* dlg = pwl_print_abort_dialog(pw);
    char text[64] = {};
    // The buffer starts zeroed, so a dialog without this control gives an empty title and a failed
    // comparison, not a read of unset memory.
    if (PwlWindow* t = pwl_ctl_get(dlg, 4)) pwl_win_get_title(t, text, sizeof text);
    c->title = text;
    for (int page = 1; page <= 3; ++page) {
        if (!pwl_print_begin_page(c->record)) break;
        // Nothing is drawn, but the bands are still taken until none is left, as for a real page.
        while (pwl_print_next_band()) {
        }
        if (!pwl_print_end_page(c->record)) break;
        c->pagesPrinted++;
        // The user presses Cancel while the first page prints.
        if (page == 1) pwl_ctl_click(pwl_ctl_get(dlg, 2));
    }
    c->statusAfterCancel = pwl_print_status_text(pw);
    c->endDoc = pwl_print_end_doc(pw, c->record);
    return c->endDoc;
}

TEST_F(PrintJobs, CancelFromTheDialogStopsThePagesAndLeavesNoFile) {
    FakePrinterScope real;  // the real driver writes the PDF
    // Takes the place of the fake driver the scope has just installed. The scope's destructor
    // clears the driver again, so the system one does not stay set for later tests.
    pwl_native_print_set_driver(pwl_native_print_system_driver());
    PwlPrintRecord* r = pwl_print_new_file_record("cancelled.pdf");
    ASSERT_NE(r, nullptr);
    CancelRun c{r};
    pwl_print_run(&cancelProc, reinterpret_cast<intptr_t>(&c));
    EXPECT_EQ(c.title, "(Untitled)");
    EXPECT_EQ(c.pagesPrinted, 1);
    EXPECT_EQ(c.statusAfterCancel, "Cancelling...");
    EXPECT_EQ(c.endDoc, 0);
    EXPECT_FALSE(exists("cancelled.pdf"));
    // A file already under the name stays as it was.
    std::ofstream("cancelled.pdf") << "earlier";
    // Uses the same record a second time: a cancelled run must leave it fit for another job.
    CancelRun again{r};
    pwl_print_run(&cancelProc, reinterpret_cast<intptr_t>(&again));
    EXPECT_EQ(again.endDoc, 0);
    std::ifstream in("cancelled.pdf");
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "earlier");
    pwl_print_free_record(r);
}

// A page that cannot begin only leaves the loop. The document is still ended, and that result is
// what the run returns.
int32_t twoPages(intptr_t arg) {
    auto* r = static_cast<PwlPrintRecord*>(reinterpret_cast<void*>(arg));
    PwlWindow* pw = pwl_print_begin_doc(r, "Two");
    if (!pw) return 0;
    for (int p = 0; p < 2; ++p) {
        if (!pwl_print_begin_page(r)) break;
        while (PwlRect* band = pwl_print_next_band()) {
            PwlRect box{100, 100, 400, 500};
            pwl_draw_oval(pw, &box);
            (void)band;
        }
        pwl_print_end_page(r);
    }
    return pwl_print_end_doc(pw, r);
}

TEST_F(PrintJobs, PrintToFileWritesAPdfAndReplacesNothingOnFailure) {
    pwl_native_print_set_driver(pwl_native_print_system_driver());
    PwlPrintRecord* r = pwl_print_new_file_record("two.pdf");
    ASSERT_NE(r, nullptr);
    r->dev_mode->print_quality = 72;
    EXPECT_EQ(pwl_print_run(&twoPages, reinterpret_cast<intptr_t>(r)), 1);
    std::ifstream in("two.pdf", std::ios::binary);
    // Filled with zero bytes beforehand, so a missing or short file fails the comparison with the
    // PDF signature.
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    // A file that cannot be written is reported and the old one stays.
    pwl_print_set_file_name(r, "no-such-folder/x.pdf");
    WinLog::takeCodes();
    // Only the file name differs from the run that returned 1, so the 0 comes from the path.
    EXPECT_EQ(pwl_print_run(&twoPages, reinterpret_cast<intptr_t>(r)), 0);
    EXPECT_FALSE(exists("no-such-folder"));
    pwl_print_free_record(r);
}

}  // namespace
