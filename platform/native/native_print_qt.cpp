// Printers over Qt's print support. A page is drawn onto the job's device
// through the printer context bound to the job's painter, in vectors; pages
// that arrive as finished images at the job's resolution are placed one to
// one on the printable area.
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSaveFile>
#include <cstring>
#include <memory>

#include "platform/native/native_draw_qt.h"
#include "platform/native/native_print.h"
#include "platform/native/native_text_qt.h"

// Fills the table of print calls with versions built on Qt: printer and geometry queries, jobs
// painting onto a printer or a PDF writer, and the two dialogs. An opened job takes each page
// either as a finished image or between a begin and an end call with a drawing context bound to
// its painter. Both ways share the page count and the failed flag, which stops further pages and
// makes the closing call abort. Ending or aborting deletes the job. Callers reach the functions
// through gPrintDriver, which can point to another table.
struct PwlnPrintJob_ {
    // Members are destroyed from the last up, so the painter goes before its device and the writer
    // before the file it writes into.
    std::unique_ptr<QSaveFile> file;
    std::unique_ptr<QPdfWriter> pdf;
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    // Finished pages; zero makes jobNextPage begin the painter instead of asking for a new page.
    int pages = 0;
    bool failed = false;
    PwlNdc bound = nullptr;  // the context drawing the page under way
};

namespace {

// A slot is shown only with both label and pressed set. The label's pointer is kept, not its text,
// so the caller must keep the text alive.
PwlnPrintDialogButton gDialogButtons[kPwlnPrintDialogButtons] = {};

// Nobody could answer a dialog on these platforms, so both dialog calls return 1 for a given
// set-up and leave their arguments untouched.
bool headless() {
    QString p = QGuiApplication::platformName();
    return p == QLatin1String("offscreen") || p == QLatin1String("minimal");
}

QPageSize::PageSizeId paperId(int32_t paper) {
    switch (paper) {
        case 5:
            return QPageSize::Legal;
        case 8:
            return QPageSize::A3;
        case 9:
            return QPageSize::A4;
        case 11:
            return QPageSize::A5;
        default:
            return QPageSize::Letter;
    }
}

// The reverse of paperId for its five sizes. Any other size comes back as 1, so A6 chosen in a
// dialog turns into letter.
int32_t paperCode(const QPageSize& size) {
    switch (size.id()) {
        case QPageSize::Legal:
            return 5;
        case QPageSize::A3:
            return 8;
        case QPageSize::A4:
            return 9;
        case QPageSize::A5:
            return 11;
        default:
            return 1;
    }
}

int dpiOf(const PwlnPageSetup* s) {
    return s && s->dpi > 0 ? s->dpi : 300;
}

QPageLayout::Orientation orientationOf(const PwlnPageSetup* s) {
    return s && s->orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void copyName(const QString& name, char* out, int size) {
    if (!out || size <= 0) return;
    QByteArray b = name.toUtf8();
    int n = std::min<int>(b.size(), size - 1);
    std::memcpy(out, b.constData(), static_cast<size_t>(n));
    out[n] = 0;
}

bool isPdf(const char* device) {
    return device && std::strcmp(device, kPwlnPdfDevice) == 0;
}

void applySetup(QPrinter& p, const PwlnPageSetup* s) {
    p.setResolution(dpiOf(s));
    p.setPageSize(QPageSize(paperId(s ? s->paper : 1)));
    p.setPageOrientation(orientationOf(s));
    p.setCopyCount(s && s->copies > 0 ? s->copies : 1);
}

int defaultPrinter(char* name, int size) {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        // Without a default, the first printer the system lists stands in.
        const QStringList names = QPrinterInfo::availablePrinterNames();
        if (names.isEmpty()) return 0;
        copyName(names.first(), name, size);
        return 1;
    }
    copyName(info.printerName(), name, size);
    return 1;
}

int printerExists(const char* name) {
    if (!name || !*name) return 0;
    if (isPdf(name)) return 1;
    return QPrinterInfo::availablePrinterNames().contains(QString::fromUtf8(name)) ? 1 : 0;
}

// Portrait letter at 300 dots per inch on the PDF device gives 2550 x 3300 dots, all of them
// printable, and 2159 x 2794 tenths of a millimetre. For a printer, its own rectangles replace the
// computed ones unless the paper rectangle is empty.
int geometry(const char* device, const PwlnPageSetup* s, PwlnPageGeometry* out) {
    if (!out || !printerExists(device)) return 0;
    int dpi = dpiOf(s);
    QPageSize size(paperId(s ? s->paper : 1));
    QRect sheet = size.rectPixels(dpi);
    if (orientationOf(s) == QPageLayout::Landscape) sheet = sheet.transposed();
    QRect printable(0, 0, sheet.width(), sheet.height());
    if (!isPdf(device)) {
        QPrinter p(QPrinterInfo::printerInfo(QString::fromUtf8(device)), QPrinter::HighResolution);
        applySetup(p, s);
        QRectF pr = p.pageRect(QPrinter::DevicePixel);
        QRectF full = p.paperRect(QPrinter::DevicePixel);
        if (full.width() > 0 && full.height() > 0) {
            // The printer's rectangles already follow the orientation from applySetup, so they
            // aren't turned again. Subtracting the paper's corner makes the offset relative to the
            // sheet.
            sheet = QRect(0, 0, qRound(full.width()), qRound(full.height()));
            printable = QRect(qRound(pr.left() - full.left()), qRound(pr.top() - full.top()),
                              qRound(pr.width()), qRound(pr.height()));
        }
    }
    QSizeF mm = size.size(QPageSize::Millimeter);
    if (orientationOf(s) == QPageLayout::Landscape) mm.transpose();
    *out = PwlnPageGeometry{printable.width(),
                            printable.height(),
                            dpi,
                            dpi,
                            sheet.width(),
                            sheet.height(),
                            printable.left(),
                            printable.top(),
                            qRound(mm.width() * 10),
                            qRound(mm.height() * 10)};
    return 1;
}

// A named file wins over the device. The caller owns the returned job until jobEnd or jobAbort
// deletes it; on the early returns the unique_ptr frees it.
PwlnJob jobOpen(const char* device, const char* file, const char* title, const PwlnPageSetup* s) {
    auto job = std::make_unique<PwlnPrintJob_>();
    QString docTitle = pwl_qt_text(title ? title : "");
    if (file && *file) {
        // Written beside the name and renamed over it at the end only.
        job->file = std::make_unique<QSaveFile>(QString::fromUtf8(file));
        if (!job->file->open(QIODevice::WriteOnly)) return nullptr;
        job->pdf = std::make_unique<QPdfWriter>(job->file.get());
        job->pdf->setResolution(dpiOf(s));
        // Zero margins make the whole sheet printable, which is what geometry reports for the PDF
        // device.
        job->pdf->setPageLayout(QPageLayout(QPageSize(paperId(s ? s->paper : 1)), orientationOf(s),
                                            QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        job->pdf->setTitle(docTitle);
        job->pdf->setCreator(QStringLiteral("Orvane"));
        return job.release();
    }
    if (isPdf(device) || !printerExists(device)) return nullptr;
    job->printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(QString::fromUtf8(device)),
                                              QPrinter::HighResolution);
    applySetup(*job->printer, s);
    job->printer->setDocName(docTitle);
    if (!job->printer->isValid()) return nullptr;
    return job.release();
}

QPagedPaintDevice* jobDevice(PwlnJob job) {
    return job->pdf ? static_cast<QPagedPaintDevice*>(job->pdf.get())
                    : static_cast<QPagedPaintDevice*>(job->printer.get());
}

// The painter on the job's next page: the first page begins the painting.
bool jobNextPage(PwlnJob job) {
    QPagedPaintDevice* dev = jobDevice(job);
    if (job->pages == 0) {
        if (!job->painter.begin(dev)) {
            job->failed = true;
            return false;
        }
        // Maps print crisp: images are stored without lossy compression.
        job->painter.setRenderHint(QPainter::LosslessImageRendering);
        job->painter.setRenderHint(QPainter::Antialiasing);
    } else if (!dev->newPage()) {
        job->failed = true;
        return false;
    }
    return true;
}

void jobUnbind(PwlnJob job) {
    if (job->bound) pwl_native_draw_bind_page(job->bound, nullptr, nullptr, 0, 0);
    job->bound = nullptr;
}

int jobBeginPage(PwlnJob job, PwlNdc dc, int width, int height) {
    if (!job || job->failed || job->bound || !dc || width <= 0 || height <= 0) return 0;
    if (!jobNextPage(job)) return 0;
    if (!pwl_native_draw_bind_page(dc, &job->painter, jobDevice(job), width, height)) {
        // The page has already begun on the device and can't be taken back, so a failed bind
        // spoils the whole job.
        job->failed = true;
        return 0;
    }
    job->bound = dc;
    return 1;
}

// Only the context that began the page can end it. The count rises here and not at the begin, so
// jobEnd has to count a page that was left open.
int jobEndPage(PwlnJob job, PwlNdc dc) {
    if (!job || !job->bound || job->bound != dc) return 0;
    jobUnbind(job);
    job->pages++;
    return job->failed ? 0 : 1;
}

int jobPage(PwlnJob job, const void* bits, int width, int height, int stride) {
    if (!job || job->failed || job->bound || !bits || width <= 0 || height <= 0) return 0;
    if (!jobNextPage(job)) return 0;
    QImage page(static_cast<const uchar*>(bits), width, height, stride, QImage::Format_RGB32);
    job->painter.drawImage(QPoint(0, 0), page);
    job->pages++;
    return 1;
}

// The order matters: the painter has to end before its device goes, and the writer is destroyed
// while the file it writes into still exists. The handle is dead afterwards.
void jobAbort(PwlnJob job) {
    if (!job) return;
    jobUnbind(job);
    if (job->painter.isActive()) job->painter.end();
    if (job->printer) job->printer->abort();
    job->pdf.reset();
    if (job->file) job->file->cancelWriting();
    delete job;
}

// Each path taken with a job deletes it, so the handle must not be used or aborted after this
// call, whatever it returns.
int jobEnd(PwlnJob job) {
    if (!job) return 0;
    // A page still being drawn is ended with the job.
    if (job->bound) {
        jobUnbind(job);
        job->pages++;
    }
    if (job->failed) {
        jobAbort(job);
        return 0;
    }
    // A document of no pages still makes a valid file of one empty page.
    if (job->pages == 0) {
        if (!job->painter.begin(jobDevice(job))) {
            jobAbort(job);
            return 0;
        }
    }
    bool ok = job->painter.end();
    // Destroying the writer first leaves nothing to be written into the file once commit has put
    // it in place.
    job->pdf.reset();
    if (job->file) ok = job->file->commit() && ok;
    delete job;
    return ok ? 1 : 0;
}

void setupFromPrinter(const QPrinter& p, PwlnPageSetup* s) {
    s->orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    s->paper = paperCode(p.pageLayout().pageSize());
    s->copies = p.copyCount() > 0 ? p.copyCount() : 1;
}

int printDialog(char* device, int size, PwlnPageSetup* s, int32_t* first, int32_t* last, char* file) {
    if (!s) return 0;
    // A run without a display takes the dialog's default answer: the set-up as it stands.
    if (headless()) return 1;
    // Printing into a named file shows the dialog too (its options are the window's);
    // the file device without a file has nothing to choose.
    const bool toFile = isPdf(device) && file && *file;
    // The PDF device without a file, or an unknown printer, counts as confirmed with the set-up
    // unchanged.
    if (!toFile && (isPdf(device) || !printerExists(device))) return 1;
    QPrinter p(toFile ? QPrinterInfo() : QPrinterInfo::printerInfo(QString::fromUtf8(device)),
               QPrinter::HighResolution);
    if (toFile) p.setOutputFormat(QPrinter::PdfFormat);
    applySetup(p, s);
    // A last page of 2147483647, which this function writes when no range was chosen, goes in as
    // 65535. A first page below 1 sets no range.
    if (first && last && *first >= 1) p.setFromTo(*first, *last < 65535 ? *last : 65535);
    if (file && *file) p.setOutputFileName(QString::fromUtf8(file));
    QPrintDialog dlg(&p);
    int result = 0;
    bool ownButtons = false;
    for (const PwlnPrintDialogButton& button : gDialogButtons) {
        if (!button.label || !button.pressed) continue;
        ownButtons = true;
        if (auto* box = dlg.findChild<QDialogButtonBox*>()) {
            // ActionRole neither accepts nor rejects the dialog, so it is still open after the
            // press.
            QPushButton* b = box->addButton(QString::fromUtf8(button.label), QDialogButtonBox::ActionRole);
            const PwlnPrintDialogButton pressed = button;
            QDialog* shown = &dlg;
            QObject::connect(b, &QPushButton::clicked, b, [pressed, shown] {
                // The program's own dialog takes the input meanwhile.
                shown->setEnabled(false);
                pressed.pressed(pressed.context);
                shown->setEnabled(true);
                shown->activateWindow();
            });
        }
    }
    if (ownButtons) {
        // Not modal to Qt, so that the program's dialog over it takes input;
        // the window layer keeps the program's other windows disabled.
        dlg.setWindowModality(Qt::NonModal);
        // show returns at once, so this loop holds the call until finished brings the result.
        QEventLoop wait;
        QObject::connect(&dlg, &QDialog::finished, &wait, [&result, &wait](int r) {
            result = r;
            wait.quit();
        });
        dlg.show();
        wait.exec();
    } else {
        result = dlg.exec();
    }
    if (result != QDialog::Accepted) return 0;
    // The user may pick a PDF file inside the dialog. The device then becomes "PDF" and the file
    // name goes out below, which together lead jobOpen to its file branch.
    if (p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty()) {
        copyName(QString::fromUtf8(kPwlnPdfDevice), device, size);
    } else {
        copyName(p.printerName(), device, size);
    }
    setupFromPrinter(p, s);
    if (file) copyName(p.outputFileName(), file, 262);
    if (first && last) {
        if (p.printRange() == QPrinter::PageRange) {
            *first = p.fromPage();
            *last = p.toPage();
        } else {
            *first = 1;
            *last = 2147483647;
        }
    }
    return 1;
}

// Cancelling leaves the device, set-up and margins as they were. The margins come as left, right,
// top, bottom in thousandths of an inch, while QMarginsF takes left, top, right, bottom, hence the
// crossed indexes; 1250 goes in as 1.25 inches.
int pageDialog(char* device, int size, PwlnPageSetup* s, int32_t margins[4]) {
    if (!s) return 0;
    if (headless()) return 1;
    QPrinter p(QPrinter::HighResolution);
    if (!isPdf(device) && printerExists(device)) p.setPrinterName(QString::fromUtf8(device));
    applySetup(p, s);
    if (margins)
        p.setPageMargins(
            QMarginsF(margins[0] / 1000.0, margins[2] / 1000.0, margins[1] / 1000.0, margins[3] / 1000.0),
            QPageLayout::Inch);
    QPageSetupDialog dlg(&p);
    if (dlg.exec() != QDialog::Accepted) return 0;
    if (!isPdf(device)) copyName(p.printerName(), device, size);
    setupFromPrinter(p, s);
    if (margins) {
        QMarginsF m = p.pageLayout().margins(QPageLayout::Inch);
        margins[0] = qRound(m.left() * 1000);
        margins[1] = qRound(m.right() * 1000);
        margins[2] = qRound(m.top() * 1000);
        margins[3] = qRound(m.bottom() * 1000);
    }
    return 1;
}

// The entries go by position and must follow the order of the fields in PwlNativePrintDriver.
PwlNativePrintDriver gSystem = {defaultPrinter, printerExists, geometry,   jobOpen,      jobPage,   jobEnd,
                                jobAbort,       printDialog,   pageDialog, jobBeginPage, jobEndPage};
PwlNativePrintDriver* gPrintDriver = &gSystem;

}  // namespace

void pwl_native_print_set_dialog_button(int slot, const PwlnPrintDialogButton* button) {
    if (slot < 0 || slot >= kPwlnPrintDialogButtons) return;
    gDialogButtons[slot] = button ? *button : PwlnPrintDialogButton{};
}

PwlNativePrintDriver* pwl_native_print_driver() {
    return gPrintDriver;
}

// The pointer is kept, not a copy of the table, so a test's table must live until another is set.
void pwl_native_print_set_driver(PwlNativePrintDriver* driver) {
    gPrintDriver = driver ? driver : &gSystem;
}

// Doesn't follow gPrintDriver, so a wrapping table can forward to it without calling itself.
PwlNativePrintDriver* pwl_native_print_system_driver() {
    return &gSystem;
}
