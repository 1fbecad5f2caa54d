/*
 * Runs print jobs through Qt's printer and painter, one job at a time. run_print_job builds a Job
 * on its stack, publishes it through gJob and calls the caller's routine; the other print
 * functions find their job there and fail or return defaults when there is none. Inside the
 * routine the document is started first, then each page, then its band is fetched and drawn.
 * Cancel only sets a flag, which the page and band calls test and which makes the job's result 0.
 */
#include "toolkit/print.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>

#include <cstdlib>
#include <memory>

#include "toolkit/internal.h"
#include "toolkit/print_internal.h"

namespace quillon::tk {

namespace {

// The painter is declared after the printer so that it is destroyed first; a painter must not
// outlive the device it paints on.
struct Job {
    std::unique_ptr<QPrinter> printer;
    std::unique_ptr<QPainter> painter;
    DrawState draw;
    bool started = false;
    bool bandGiven = false;
    bool aborted = false;
    int page = 0;
    std::string title;
    QPointer<QDialog> abortDialog;
    QLabel* abortText = nullptr;
};

// The abort dialog: application-modal while the job runs, so the only input
// the program takes meanwhile is its Cancel button.
void show_abort_dialog(Job& job) {
    auto* d = new QDialog(state().mainWindow);
    d->setWindowTitle(QStringLiteral("Printing"));
    d->setFixedSize(300, 100);
    job.abortText = new QLabel(d);
    job.abortText->setGeometry(12, 12, 276, 40);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), d);
    cancel->setGeometry(208, 62, 80, 28);
    Job* j = &job;
    // The click only records the wish, because it arrives inside processEvents in the middle of
    // the routine. The captured pointer leads to run_print_job's stack, and that function hides
    // the dialog before it returns.
    QObject::connect(cancel, &QPushButton::clicked, d, [j] { j->aborted = true; });
    d->setWindowModality(Qt::ApplicationModal);
    d->show();
    job.abortDialog = d;
}

void set_abort_text(Job& job) {
    if (job.abortText != nullptr) {
        job.abortText->setText(
            QStringLiteral("Printing \"%1\", page %2").arg(to_qt(job.title)).arg(job.page));
    }
}

// Set only while a routine runs. It also bars a second job from starting inside the first.
Job* gJob = nullptr;

}  // namespace

QPainter* print_painter() {
    return gJob != nullptr ? gJob->painter.get() : nullptr;
}
int print_dpi() {
    return gJob != nullptr && gJob->printer ? gJob->printer->resolution() : 96;
}
DrawState& print_draw_state() {
    static DrawState none;
    return gJob != nullptr ? gJob->draw : none;
}

std::string default_printer_name() {
    if (const char* env = std::getenv("PRINTER"); env != nullptr && *env != '\0') {
        return env;
    }
    return QPrinterInfo::defaultPrinterName().toStdString();
}

PrintRecord default_print_record() {
    PrintRecord r;
    std::string name = default_printer_name();
    // "pdf:out.pdf" becomes pdfFile "out.pdf" with no printer name. A bare "pdf:" leaves both
    // fields empty, so the record is not valid.
    if (name.rfind("pdf:", 0) == 0) {
        r.pdfFile = name.substr(4);
    } else {
        r.printer = name;
    }
    return r;
}

int run_print_job(const PrintRecord& record, const std::function<int()>& routine) {
    if (!record.valid() || gJob != nullptr) {
        return 0;
    }
    Job job;
    job.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!record.pdfFile.empty()) {
        job.printer->setOutputFormat(QPrinter::PdfFormat);
        job.printer->setOutputFileName(QString::fromStdString(record.pdfFile));
    } else {
        job.printer->setPrinterName(QString::fromStdString(record.printer));
        if (!job.printer->isValid()) {
            return 0;
        }
    }
    ToolkitState& s = state();
    // The routine may change the drawing target or destroy that window, so the handle is saved
    // here and put back only if it is still alive.
    Win savedTarget = s.target;
    gJob = &job;
    s.printing = true;
    int result = routine();
    // Covers a routine that returned without print_end_document. The painter has to end while the
    // printer still exists.
    if (job.painter && job.painter->isActive()) {
        job.painter->end();
    }
    s.printing = false;
    gJob = nullptr;
    if (job.abortDialog) {
        job.abortDialog->hide();
        job.abortDialog->deleteLater();
        reactivate_main_window();
    }
    if (alive(savedTarget)) {
        s.target = savedTarget;
    }
    for (Win w : s.live) {
        if (!w->invalid.isEmpty()) {
            post_update(w);
        }
    }
    return job.aborted ? 0 : result;
}

bool print_start_document(const std::string& title) {
    if (gJob == nullptr || gJob->started) {
        return false;
    }
    gJob->printer->setDocName(to_qt(title));
    gJob->painter = std::make_unique<QPainter>();
    // Beginning the painter opens the first page. On failure the painter is dropped, so
    // print_painter gives none, and `started` stays false.
    if (!gJob->painter->begin(gJob->printer.get())) {
        gJob->painter.reset();
        return false;
    }
    gJob->started = true;
    gJob->title = title;
    show_abort_dialog(*gJob);
    set_abort_text(*gJob);
    return true;
}

PageInfo print_page_info() {
    PageInfo info;
    if (gJob == nullptr) {
        return info;
    }
    QRect page = gJob->printer->pageLayout().paintRectPixels(gJob->printer->resolution());
    info.width = page.width();
    info.height = page.height();
    info.dpiX = gJob->printer->resolution();
    info.dpiY = gJob->printer->resolution();
    return info;
}

bool print_start_page() {
    if (gJob == nullptr || !gJob->started || gJob->aborted) {
        return false;
    }
    // The painter begins on the first page; every later one is a new sheet.
    if (gJob->page > 0 && !gJob->printer->newPage()) {
        return false;
    }
    // Each page hands out its band once; without this reset the second page would have nothing to
    // draw.
    gJob->bandGiven = false;
    ++gJob->page;
    set_abort_text(*gJob);
    return true;
}

bool print_next_band(Rect& band) {
    if (gJob == nullptr || !gJob->started || gJob->bandGiven) {
        return false;
    }
    // Between bands the user may press Cancel.
    QCoreApplication::processEvents();
    if (gJob->aborted) {
        gJob->printer->abort();
        return false;
    }
    gJob->bandGiven = true;
    PageInfo info = print_page_info();
    // Rect is in the order top, left, bottom, right, hence height before width.
    band = Rect{0, 0, info.height, info.width};
    return true;
}

// A page needs no closing step: the next print_start_page or the painter's end finishes it.
void print_end_page() {}

void print_end_document() {
    if (gJob != nullptr && gJob->painter && gJob->painter->isActive()) {
        gJob->painter->end();
    }
}

}  // namespace quillon::tk
