#pragma once
// Printing. The default printer is $PRINTER when set, else the system's
// default; a value "pdf:FILE" prints into that PDF file. A print job makes the
// printer page the drawing target (draw.h operations apply to it) and
// restores the previous target afterwards.

#include <functional>
#include <optional>
#include <string>

#include "toolkit/types.h"

namespace quillon::tk {

struct PrintRecord {
    std::string printer;  // printer name, empty for none
    std::string pdfFile;  // set when printing into a PDF file
    bool valid() const { return !printer.empty() || !pdfFile.empty(); }
};

// The default printer's name as the system profile would give it ("" when
// there is none): $PRINTER, else the system's default printer.
std::string default_printer_name();
PrintRecord default_print_record();

struct PageInfo {
    int width = 0;  // printer pixels
    int height = 0;
    int dpiX = 0;
    int dpiY = 0;
};

// Runs `routine` as a print job on `record`. Inside it, call these in order.
// Returns the routine's result, or 0 when the job cannot run.
int run_print_job(const PrintRecord& record, const std::function<int()>& routine);
bool print_start_document(const std::string& title);
PageInfo print_page_info();
bool print_start_page();
// The next band of the page to draw, or false when the page is done. The
// toolkit gives one band covering the whole page.
bool print_next_band(Rect& band);
void print_end_page();
void print_end_document();

}  // namespace quillon::tk
