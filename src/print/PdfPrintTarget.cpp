// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PdfPrintTarget.h"

#include "core/base/AtomicFile.h"
#include "core/lang/TextEncoding.h"

#include <QPageLayout>
#include <algorithm>
#include <utility>

namespace zarn {

// The PDF is written into the in-memory bytes_ first. The file is written only in endJob, so an
// aborted or failed job leaves no file.
PdfPrintTarget::PdfPrintTarget(std::string fileName, const PrinterGeometry& g)
    : fileName_(std::move(fileName)), g_(g), pdf_(&bytes_) {
    bytes_.open(QIODevice::WriteOnly);
    // Resolution follows the horizontal dpi; drawPage scales each axis from the geometry's dpi to
    // the writer's.
    pdf_.setResolution(g.dpiX);
    pdf_.setCreator(QStringLiteral("zarn"));
    // Paper size in inches: 2550 × 3300 px at 300 dpi is 8.5 × 11 in.
    const double w = g.paperWidth / double(g.dpiX);
    const double h = g.paperHeight / double(g.dpiY);
    // The size is given short side first, and the orientation comes from the longer side. An 11 ×
    // 8.5 in paper becomes an 8.5 × 11 in size in landscape. Zero margins make the PDF page the
    // whole paper.
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Inch, QString(),
                         QPageSize::FuzzyMatch);
    pdf_.setPageLayout(QPageLayout(size, w > h ? QPageLayout::Landscape : QPageLayout::Portrait,
                                   QMarginsF(0, 0, 0, 0)));
}

// An unfinished job is closed here without writing the file.
PdfPrintTarget::~PdfPrintTarget() {
    if (painter_.isActive())
        painter_.end();
}

void PdfPrintTarget::beginJob(const QString& title) {
    pdf_.setTitle(title);
    // A failed begin throws, with control characters in the file name escaped.
    if (!painter_.begin(&pdf_))
        throw EPagePrinter("cannot write " + escapeControls(fileName_) + ": the PDF was not begun");
}

void PdfPrintTarget::drawPage(const PageSource& document, int page) {
    // The pages start at the printable area's corner, the PDF page at the paper's.
    painter_.save();
    // Scaling first keeps both the translation and the document's drawing in geometry pixels; with
    // equal dpi the scale is 1.
    painter_.scale(double(pdf_.logicalDpiX()) / g_.dpiX, double(pdf_.logicalDpiY()) / g_.dpiY);
    // Offsets of 75 px at 300 dpi put the page content 0.25 in from the PDF page edge.
    painter_.translate(g_.offsetX, g_.offsetY);
    document.drawPage(painter_, page);
    painter_.restore();
}

void PdfPrintTarget::newPage() {
    if (!pdf_.newPage())
        throw EPagePrinter("cannot write " + escapeControls(fileName_) + ": no new page");
}

void PdfPrintTarget::endJob() {
    if (!painter_.end())
        throw EPagePrinter("cannot write " + escapeControls(fileName_) + ": the PDF was not ended");
    // The buffer now holds the complete PDF. It is written in one atomic step, and a failed write
    // throws with its message.
    const QByteArray& pdf = bytes_.data();
    const WriteResult written = writeFileAtomically(
        fileName_, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size())));
    if (!written.ok)
        throw EPagePrinter("cannot write " + escapeControls(fileName_) + ": " + written.message);
}

// Ending the painter only closes the in-memory PDF; no file is written.
void PdfPrintTarget::abortJob() {
    if (painter_.isActive())
        painter_.end();
}

// Prints the range from..to into fileName as one copy, then puts the printer's range and copies
// back on success or exception. From and to follow the printer's rules for 0.
void writePdfPages(TPagePrinter& printer, const std::string& fileName, int from, int to) {
    const int savedFrom = printer.printFromPage();
    const int savedTo = printer.printToPage();
    const int savedCopies = printer.copies();
    // The from-page is zeroed first so setting the to-page cannot lower it. It is set last, so the
    // saved ordered pair comes back as it was.
    const auto restore = [&] {
        printer.setPrintFromPage(0);
        printer.setPrintToPage(savedTo);
        printer.setPrintFromPage(savedFrom);
        printer.setCopies(savedCopies);
    };
    // A start page with an open end means through the last page: from 3 to 0 on 10 pages becomes
    // 3..10. Otherwise setting from-page 3 against a to-page of 0 would raise the to-page to 3 and
    // print only page 3.
    if (from > 0 && to == 0)
        to = printer.pageCount();
    printer.setPrintFromPage(0);
    printer.setPrintToPage(to);
    printer.setPrintFromPage(from);
    // One copy, since copies in a PDF would only repeat pages.
    printer.setCopies(1);
    try {
        PdfPrintTarget pdf(fileName, printer.geometry());
        // The cancel result is not used; with no interaction passed, no progress or Cancel is
        // shown.
        printer.print(pdf);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

} // namespace zarn
