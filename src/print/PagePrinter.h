// SPDX-License-Identifier: GPL-3.0-or-later
// TPagePrinter: holds a document of pages in printer device pixels and sends a range of them to
// a printer or a PDF file. The document is a PageSource that draws any page on demand straight
// onto the device (the results report): nothing is recorded and replayed, and a long report
// keeps only what it needs to draw each page again.
//
// The geometry is the printer's: its resolution, paper size and unprintable offsets. A page has
// its origin at the top-left corner of the printable area, so it draws unchanged on the
// printer. A machine without printers gets a fixed geometry (300 dpi, A4 with 6 mm offsets, or
// Letter with 0.25 in offsets when measuring in inches), so that reports can still be previewed
// and written as PDF there.
//
// Showing the pages is the job of PagePrinterView (src/ui), which follows currentPage();
// progress and Cancel while printing go through UserInteraction, so zarnctl prints the same way.
#pragma once

#include "core/app/PrintMargins.h"

#include <QObject>
#include <QPainter>
#include <QPoint>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QPrinter;

namespace zarn {

class JobSubmission;
class UserInteraction;

// Errors of the page printer; the message is the text shown to the user.
class EPagePrinter : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Cancel was requested while pages were being sent; Print catches it.
class ECancelPrinting : public EPagePrinter {
public:
    ECancelPrinting() : EPagePrinter("Printing Cancelled") {}
};

// Cancel (or a close of the window that waits for them) was requested while a printout's pages
// were being composed: nothing of them is kept.
class ECancelComposing : public EPagePrinter {
public:
    ECancelComposing() : EPagePrinter("Composing Cancelled") {}
};

enum class TMeasureUnit { muInches, muMillimeters };
enum class TPrinterOrientation { poPortrait, poLandscape };

// The printer as the pages see it; every length in device pixels.
struct PrinterGeometry {
    int dpiX = 300;
    int dpiY = 300;
    int paperWidth = 0;
    int paperHeight = 0;
    int offsetX = 0;          // unprintable left offset; the right one is the same
    int offsetY = 0;          // unprintable top offset; the bottom one is the same
    bool fromPrinter = false; // false: the stand-in of a machine without printers
    bool operator==(const PrinterGeometry&) const = default;
};

// The stand-in geometry: A4 with 6 mm offsets for millimetres, Letter with 0.25 in offsets
// for inches, portrait, at 300 dpi.
PrinterGeometry fallbackGeometry(TMeasureUnit unit);

// The stand-in geometry on a named paper ("A4", "Letter", "Legal", "A5", …: the page sizes Qt
// knows, in any case), portrait at 300 dpi with 6 mm offsets; nullopt for a name it does not
// know.
std::optional<PrinterGeometry> paperGeometry(std::string_view name);

// The pages of a document. A page is drawn with one device pixel as one unit of the painter's
// current coordinates and the origin at the printable area's corner; it sets every pen, brush
// and font it uses, so it looks the same on any painter.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    // The page area in device pixels: paper minus the left and top offsets.
    virtual QSize pageSize() const = 0;
    // Draws page n (from 1 to pageCount()).
    virtual void drawPage(QPainter& painter, int page) const = 0;
    // A print job has ended, on the thread that drew its pages. What the drawing kept for the
    // next page in that thread's fonts (shaped text) goes now: those fonts end with the thread,
    // and the next job may run on another.
    virtual void jobEnded() const {}
};

// Where Print sends pages: one printer job. QPrinterTarget is the real one; tests count
// page breaks through their own.
class PrintTarget {
public:
    virtual ~PrintTarget() = default;
    virtual int copies() const = 0;
    virtual void setCopies(int copies) = 0;
    // Starts the job; EPagePrinter when the printer refuses.
    virtual void beginJob(const QString& title) = 0;
    virtual bool jobOpen() const = 0;
    // Draws page n of the document at the origin of the current printer page.
    virtual void drawPage(const PageSource& document, int page) = 0;
    // Starts the next printer page; EPagePrinter on failure.
    virtual void newPage() = 0;
    // Ends the job normally (whatever was sent is printed).
    virtual void endJob() = 0;
    // Discards the job.
    virtual void abortJob() = 0;
};

// A job on a QPrinter, through a QPainter that lives from beginJob to endJob or abortJob.
class QPrinterTarget : public PrintTarget {
public:
    explicit QPrinterTarget(QPrinter& printer);
    ~QPrinterTarget() override;
    int copies() const override;
    void setCopies(int copies) override;
    void beginJob(const QString& title) override;
    bool jobOpen() const override;
    void drawPage(const PageSource& document, int page) override;
    void newPage() override;
    void endJob() override;
    void abortJob() override;

private:
    QPrinter& printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<JobSubmission> submission_; // of the job on a system queue
};

class TPagePrinter : public QObject {
    Q_OBJECT
public:
    // Measures against the system's default printer (the first printer when none is the
    // default), or the stand-in when there is none.
    explicit TPagePrinter(QObject* parent = nullptr);
    ~TPagePrinter() override;

    // --- the printer ----------------------------------------------------------------------
    // The printer that pages are measured against and printed on. A printer set-up dialog
    // changes it in place; call printerChanged() afterwards and compose the report again.
    QPrinter& printer();
    void printerChanged();
    // Measures against the queue `name` on its default paper, as a job sent there is printed.
    void usePrinter(const QString& name);
    // Whether a real printer stands behind the geometry.
    bool hasPrinter() const;
    // Whether the printer is only the first queue there is, as no default printer is set:
    // nobody chose it yet. Choosing one (usePrinter, printerChanged) ends that.
    bool printerGuessed() const { return printerGuessed_; }
    // A fixed geometry instead of the printer's (tests; reproducible PDF output); nullopt
    // goes back to the printer.
    void setFixedGeometry(std::optional<PrinterGeometry> geometry);
    // The geometry in effect, as measured at the last change through this class.
    PrinterGeometry geometry() const;

    // --- properties -----------------------------------------------------------------------
    TMeasureUnit measureUnit() const { return measureUnit_; }
    // Converts the margins to the new unit.
    void setMeasureUnit(TMeasureUnit unit);
    // Margins from the paper edge, in measureUnit(). Every set clamps the value between
    // the side's unprintable offset and the paper size minus that offset.
    double marginLeft() const { return marginLeft_; }
    double marginRight() const { return marginRight_; }
    double marginTop() const { return marginTop_; }
    double marginBottom() const { return marginBottom_; }
    void setMarginLeft(double value);
    void setMarginRight(double value);
    void setMarginTop(double value);
    void setMarginBottom(double value);
    // Ignored without a printer.
    TPrinterOrientation orientation() const;
    void setOrientation(TPrinterOrientation orientation);

    int copies() const { return copies_; }
    void setCopies(int copies); // 0 (or less) is stored as 1
    bool collate() const { return collate_; }
    void setCollate(bool on) { collate_ = on; }
    bool abortOnCancel() const { return abortOnCancel_; }
    void setAbortOnCancel(bool on) { abortOnCancel_ = on; }
    bool showProgress() const { return showProgress_; }
    void setShowProgress(bool on) { showProgress_ = on; }
    // The job title; "<Unknown>" without a printer until one is set.
    QString title() const;
    void setTitle(const QString& title);

    // Page range to print; 0 means the first (last) page. Kept ordered: a to-page below the
    // from-page lowers the from-page, a from-page above the to-page raises the to-page.
    int printFromPage() const { return printFromPage_; }
    int printToPage() const { return printToPage_; }
    void setPrintFromPage(int page);
    void setPrintToPage(int page);

    // --- geometry, in measureUnit() unless said otherwise -----------------------------------
    double paperWidth() const;
    double paperHeight() const;
    double offsetLeft() const; // unprintable offsets; right equals left, bottom equals top
    double offsetTop() const;
    double printableWidth() const;  // paper width − left and right margins
    double printableHeight() const; // paper height − top and bottom margins
    int unitsToPixelsX(double value) const;
    int unitsToPixelsY(double value) const;
    // The same rule for any resolution: a length in `unit` to pixels at `dpi`, rounded.
    static int unitsToPixels(double value, TMeasureUnit unit, int dpi);
    // The printer's resolution; the stand-in's 300 dpi without a printer.
    int pixelsPerInchX() const;
    int pixelsPerInchY() const;
    // Device pixels of the top-left margin corner on a page.
    QPoint drawOrigin() const;
    // The paper and its unprintable offsets in millimetres, whatever measureUnit() is.
    PaperMm paperMillimetres() const;
    // Size of a page in device pixels: paper minus the left and top offsets.
    QSize pageSize() const;

    // --- the document ---------------------------------------------------------------------
    int pageCount() const;
    // The page shown; 0 when none.
    int currentPage() const { return currentPage_; }
    // Shows page n; EPagePrinter "PageNumber must be between 1 and <PageCount>" when out of
    // range; with no pages, currentPage() becomes 0.
    void showPage(int page);
    // Makes `document` the document and shows page 1.
    void setDocument(std::shared_ptr<const PageSource> document);
    // The document; null before the first one. Its pages are drawn in device pixels.
    const PageSource* document() const { return document_.get(); }
    // Draws page n (from 1) of the document, leaving the painter's state as it was; nothing
    // when out of range.
    void drawPage(QPainter& painter, int page) const;

    // --- output -------------------------------------------------------------------------
    // Sends the page range to printer(); false when cancelled. Progress and Cancel go
    // through interaction when given and showProgress() is on.
    bool print(UserInteraction* interaction = nullptr);
    // The same, to any job (tests, other printers).
    bool print(PrintTarget& target, UserInteraction* interaction = nullptr);

signals:
    // The shown page changed (setDocument, showPage): the view scrolls and repaints.
    void pageShown(int page);
    // Paper size or orientation changed: the view recomputes its ranges.
    void geometryChanged();

private:
    void clampMargins();
    PrinterGeometry measureGeometry() const;
    void refreshGeometry();
    double toUnits(int pixels, int dpi) const;

    std::unique_ptr<QPrinter> printer_;
    std::optional<PrinterGeometry> fixedGeometry_;
    PrinterGeometry geometry_; // measured when the printer, unit or orientation change
    TMeasureUnit measureUnit_ = TMeasureUnit::muInches;
    double marginLeft_ = 0;
    double marginRight_ = 0;
    double marginTop_ = 0;
    double marginBottom_ = 0;
    int copies_ = 1;
    bool collate_ = true;
    bool printerGuessed_ = false;
    bool abortOnCancel_ = false;
    bool showProgress_ = true;
    QString title_;
    int printFromPage_ = 0;
    int printToPage_ = 0;

    std::shared_ptr<const PageSource> document_;
    int currentPage_ = 0;
};

} // namespace zarn
