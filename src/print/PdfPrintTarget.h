// SPDX-License-Identifier: GPL-3.0-or-later
// A PDF file as a print job: the page printer's Print sends its page range to it, at the
// document's resolution and paper size. The PDF is made in memory and written at the end by
// the one write path (core/base/AtomicFile.h): a failed write keeps the old file byte for byte,
// a link is written through, a device or FIFO is written into, a folder is refused.
#pragma once

#include "print/PagePrinter.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <string>

namespace zarn {

class PdfPrintTarget : public PrintTarget {
public:
    // `fileName` is the file's name as the system takes it: bytes, never recoded.
    PdfPrintTarget(std::string fileName, const PrinterGeometry& geometry);
    ~PdfPrintTarget() override;

    int copies() const override { return 1; }
    void setCopies(int) override {}
    void beginJob(const QString& title) override;
    bool jobOpen() const override { return painter_.isActive(); }
    void drawPage(const PageSource& document, int page) override;
    void newPage() override;
    void endJob() override;
    void abortJob() override;

private:
    std::string fileName_;
    PrinterGeometry g_;
    QBuffer bytes_;
    QPdfWriter pdf_;
    QPainter painter_;
};

// Writes pages `from` … `to` of the document (0: the first, the last) as a PDF file; the page
// printer's own range is left as it was. EPagePrinter with the reason on failure.
void writePdfPages(TPagePrinter& printer, const std::string& fileName, int from = 0, int to = 0);

} // namespace zarn
