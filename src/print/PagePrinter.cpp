// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PagePrinter.h"

#include "core/base/UserInteraction.h"
#include "print/PrintQueue.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zarn {

namespace {

constexpr double kMmPerInch = 25.4;
// Resolution of the fallback geometry: fallbackGeometry and paperGeometry compute every pixel
// length at it.
constexpr int kFallbackDpi = 300;

// Rounds to the nearest pixel. 0.25 in at 300 dpi is exactly 75, and 6 mm (0.2362 in) at 300 dpi
// is 70.87, which becomes 71.
int inchesToPixels(double inches, int dpi) {
    return static_cast<int>(std::lround(inches * dpi));
}

} // namespace

// Builds the geometry used when no printer can be measured, and the unit chooses the paper.
// Millimetres give A4 (210 × 297 mm, 2480 × 3508 px at 300 dpi) with 6 mm offsets of 71 px. Inches
// give Letter (2550 × 3300 px) with 0.25 in offsets of 75 px.
PrinterGeometry fallbackGeometry(TMeasureUnit unit) {
    PrinterGeometry g;
    g.dpiX = kFallbackDpi;
    g.dpiY = kFallbackDpi;
    if (unit == TMeasureUnit::muMillimeters) {
        g.paperWidth = inchesToPixels(210 / kMmPerInch, kFallbackDpi);
        g.paperHeight = inchesToPixels(297 / kMmPerInch, kFallbackDpi);
        g.offsetX = inchesToPixels(6 / kMmPerInch, kFallbackDpi);
    } else {
        g.paperWidth = inchesToPixels(8.5, kFallbackDpi);
        g.paperHeight = inchesToPixels(11, kFallbackDpi);
        g.offsetX = inchesToPixels(0.25, kFallbackDpi);
    }
    // The top offset copies the left one, so both axes get the same unprintable border.
    g.offsetY = g.offsetX;
    // Marks the result as not measured from a printer.
    g.fromPrinter = false;
    return g;
}

// Scans every page size id Qt defines and returns the first whose key matches name, ignoring case.
// The A4 fallback supplies the 300 dpi and the 71 px offsets, and only the paper is replaced by
// the match's pixel size at 300 dpi.
std::optional<PrinterGeometry> paperGeometry(std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
        // Ids that form no valid size are skipped, as are keys that differ from the wanted name.
        if (!size.isValid() || size.key().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        PrinterGeometry g = fallbackGeometry(TMeasureUnit::muMillimeters);
        const QSize pixels = size.sizePixels(kFallbackDpi);
        g.paperWidth = pixels.width();
        g.paperHeight = pixels.height();
        return g;
    }
    // No page size matched.
    return std::nullopt;
}

// --- QPrinterTarget -----------------------------------------------------------------------

QPrinterTarget::QPrinterTarget(QPrinter& printer) : printer_(printer) {}

QPrinterTarget::~QPrinterTarget() {
    // A job still open here was left by an error: nothing of it is sent.
    if (jobOpen())
        abortJob();
}

int QPrinterTarget::copies() const {
    return printer_.copyCount();
}

void QPrinterTarget::setCopies(int copies) {
    printer_.setCopyCount(copies);
}

// Opens a job. On a named native queue it first asks a JobSubmission whether the queue accepts
// jobs, and throws with the queue's reason before anything is drawn. Then it starts a QPainter on
// the printer; a painter that fails to begin is dropped, so jobOpen() stays false.
void QPrinterTarget::beginJob(const QString& title) {
    const std::string queue = printer_.printerName().toStdString();
    // Drops any submission kept from a previous job, so a PDF-format or unnamed printer carries
    // none into endJob.
    submission_.reset();
    if (printer_.outputFormat() == QPrinter::NativeFormat && !queue.empty()) {
        // A queue that rejects jobs would swallow this one without a word.
        submission_ = std::make_unique<JobSubmission>(queue);
        if (const auto& refusal = submission_->queueRefusal())
            throw EPagePrinter("The printer \"" + queue + "\" takes no print job: " + *refusal);
    }
    printer_.setDocName(title);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(&printer_)) {
        painter_.reset();
        throw EPagePrinter("Unable to start the print job on " +
                           printer_.printerName().toStdString());
    }
}

// A job counts as open only while the painter exists and is active; endJob and abortJob both reset
// it.
bool QPrinterTarget::jobOpen() const {
    return painter_ && painter_->isActive();
}

void QPrinterTarget::drawPage(const PageSource& document, int page) {
    // Saving and restoring around the document keeps pens, transforms and clipping set by one page
    // from reaching the next.
    painter_->save();
    document.drawPage(*painter_, page);
    painter_->restore();
}

void QPrinterTarget::newPage() {
    if (!printer_.newPage())
        throw EPagePrinter("Unable to start a new page on the printer");
}

// The painter is reset before any check can throw, so jobOpen() is false afterwards whatever the
// outcome. A printer in error state counts as a refusal even when end() succeeded. A queue's own
// refusal of the submitted job is checked last.
void QPrinterTarget::endJob() {
    const bool ended = painter_->end(); // hands the job to the print system
    painter_.reset();
    if (!ended || printer_.printerState() == QPrinter::Error)
        throw EPagePrinter("The printer did not accept the print job");
    if (submission_) {
        if (const auto refusal = submission_->jobRefusal())
            throw EPagePrinter("The printer \"" + printer_.printerName().toStdString() +
                               "\" refused the print job: " + *refusal);
    }
}

// The print run is aborted before the painter ends, so ending the painter closes an aborted run.
// The painter is ended only if it is still active, and is then released.
void QPrinterTarget::abortJob() {
    printer_.abort();
    if (painter_ && painter_->isActive())
        painter_->end();
    painter_.reset();
}

// --- TPagePrinter -------------------------------------------------------------------------

TPagePrinter::TPagePrinter(QObject* parent) : QObject(parent) {
    // Without a default, the first printer there is: a lone queue is the user's printer.
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // The available printers are queried only when there is no default; printerGuessed_ records
    // that the choice was not the user's.
    if (info.isNull() && !QPrinterInfo::availablePrinters().isEmpty()) {
        info = QPrinterInfo::availablePrinters().first();
        printerGuessed_ = true;
    }
    // With no printer info a default QPrinter is made; hasPrinter() decides later whether it can
    // be measured.
    printer_ = info.isNull() ? std::make_unique<QPrinter>(QPrinter::HighResolution)
                             : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // A new printer keeps the paper of the one before where it can; the user's printer has
    // its own.
    if (!info.isNull() && info.defaultPageSize().isValid())
        printer_->setPageSize(info.defaultPageSize());
    // The geometry must be measured before the margins below are derived from it.
    refreshGeometry();
    const PrinterGeometry g = geometry();
    // Margins start at the unprintable offsets: with the inch fallback, 75 px at 300 dpi gives
    // 0.25 in on each side.
    marginLeft_ = marginRight_ = toUnits(g.offsetX, g.dpiX);
    marginTop_ = marginBottom_ = toUnits(g.offsetY, g.dpiY);
}

TPagePrinter::~TPagePrinter() = default;

QPrinter& TPagePrinter::printer() {
    return *printer_;
}

// Called after the QPrinter was changed in place. The geometry is measured again, margins are
// clamped to the new paper, and views are told through geometryChanged. Clamping must follow the
// refresh because clampMargins reads the refreshed geometry.
void TPagePrinter::printerChanged() {
    printerGuessed_ = false;
    refreshGeometry();
    clampMargins();
    emit geometryChanged();
}

// Naming the queue alone keeps the previous paper. Taking the queue's default page size, when it
// has a valid one, makes the measurement match the paper a job sent there prints on.
void TPagePrinter::usePrinter(const QString& name) {
    printer_->setPrinterName(name);
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (!info.isNull() && info.defaultPageSize().isValid())
        printer_->setPageSize(info.defaultPageSize());
    printerChanged();
}

// A printer counts only with native output, a valid QPrinter and a non-empty name. A QPrinter set
// to PDF output therefore uses the fallback or fixed geometry.
bool TPagePrinter::hasPrinter() const {
    return printer_->outputFormat() == QPrinter::NativeFormat && printer_->isValid() &&
           !printer_->printerName().isEmpty();
}

// A fixed geometry takes precedence over any printer in measureGeometry. Refreshing, clamping and
// signalling follow as for a printer change.
void TPagePrinter::setFixedGeometry(std::optional<PrinterGeometry> geometry) {
    fixedGeometry_ = geometry;
    refreshGeometry();
    clampMargins();
    emit geometryChanged();
}

// Returns the cached value, which changes only through refreshGeometry. Changes made directly to
// printer() stay unseen until printerChanged().
PrinterGeometry TPagePrinter::geometry() const {
    return geometry_;
}

void TPagePrinter::refreshGeometry() {
    geometry_ = measureGeometry();
}

// Precedence: a fixed geometry first, then the fallback for the current unit when there is no
// printer, then the printer's own measurement in device pixels. Offsets are the distance from the
// paper's top-left corner to the printable rect's. A reading with any non-positive dpi or paper
// size also falls back.
PrinterGeometry TPagePrinter::measureGeometry() const {
    if (fixedGeometry_)
        return *fixedGeometry_;
    if (!hasPrinter())
        return fallbackGeometry(measureUnit_);
    PrinterGeometry g;
    g.dpiX = printer_->logicalDpiX();
    g.dpiY = printer_->logicalDpiY();
    const QRectF paper = printer_->paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer_->pageRect(QPrinter::DevicePixel);
    g.paperWidth = static_cast<int>(std::lround(paper.width()));
    g.paperHeight = static_cast<int>(std::lround(paper.height()));
    g.offsetX = static_cast<int>(std::lround(printable.left() - paper.left()));
    g.offsetY = static_cast<int>(std::lround(printable.top() - paper.top()));
    g.fromPrinter = true;
    if (g.dpiX <= 0 || g.dpiY <= 0 || g.paperWidth <= 0 || g.paperHeight <= 0)
        return fallbackGeometry(measureUnit_);
    return g;
}

// Divides by dpi to get inches, then scales to millimetres when that is the unit: 75 px at 300 dpi
// is 0.25 in or 6.35 mm.
double TPagePrinter::toUnits(int pixels, int dpi) const {
    const double inches = static_cast<double>(pixels) / dpi;
    return measureUnit_ == TMeasureUnit::muMillimeters ? inches * kMmPerInch : inches;
}

void TPagePrinter::setMeasureUnit(TMeasureUnit unit) {
    // Returning early keeps the margins from being scaled again for an unchanged unit.
    if (unit == measureUnit_)
        return;
    // Margins are scaled in place: 0.25 in becomes 6.35 mm, and back.
    const double factor = unit == TMeasureUnit::muMillimeters ? kMmPerInch : 1 / kMmPerInch;
    measureUnit_ = unit;
    marginLeft_ *= factor;
    marginRight_ *= factor;
    marginTop_ *= factor;
    marginBottom_ *= factor;
    // Without a printer the stand-in paper follows the unit.
    refreshGeometry();
    // Clamping follows the refresh because the paper may have changed, for example from Letter to
    // A4 for the fallback. Its 71 px offset is about 6.01 mm, so a 6.35 mm margin stays.
    clampMargins();
    emit geometryChanged();
}

namespace {

// Keeps value between offset and paper minus offset: with offset 0.25 and paper 8.5, 0 becomes
// 0.25 and 9 becomes 8.25.
double clampMargin(double value, double offset, double paper) {
    // NaN would pass every comparison; treat it as no margin.
    if (std::isnan(value))
        return offset;
    return std::max(offset, std::min(value, paper - offset));
}

} // namespace

// Each setter clamps against the current geometry; margin changes never emit geometryChanged.
void TPagePrinter::setMarginLeft(double value) {
    marginLeft_ = clampMargin(value, offsetLeft(), paperWidth());
}

void TPagePrinter::setMarginRight(double value) {
    // The right margin uses the left offset, because the geometry holds one horizontal offset for
    // both sides.
    marginRight_ = clampMargin(value, offsetLeft(), paperWidth());
}

void TPagePrinter::setMarginTop(double value) {
    marginTop_ = clampMargin(value, offsetTop(), paperHeight());
}

void TPagePrinter::setMarginBottom(double value) {
    // The bottom margin uses the top offset, because the geometry holds one vertical offset for
    // both sides.
    marginBottom_ = clampMargin(value, offsetTop(), paperHeight());
}

// Re-applies each setter's clamp in the current unit after the geometry changed.
void TPagePrinter::clampMargins() {
    marginLeft_ = clampMargin(marginLeft_, offsetLeft(), paperWidth());
    marginRight_ = clampMargin(marginRight_, offsetLeft(), paperWidth());
    marginTop_ = clampMargin(marginTop_, offsetTop(), paperHeight());
    marginBottom_ = clampMargin(marginBottom_, offsetTop(), paperHeight());
}

// With a fixed geometry the orientation comes from its shape: wider than tall is landscape. With
// neither a printer nor a fixed geometry it is always portrait. Otherwise the printer's page
// layout decides.
TPrinterOrientation TPagePrinter::orientation() const {
    if (fixedGeometry_ || !hasPrinter())
        return fixedGeometry_ && fixedGeometry_->paperWidth > fixedGeometry_->paperHeight
                   ? TPrinterOrientation::poLandscape
                   : TPrinterOrientation::poPortrait;
    return printer_->pageLayout().orientation() == QPageLayout::Landscape
               ? TPrinterOrientation::poLandscape
               : TPrinterOrientation::poPortrait;
}

void TPagePrinter::setOrientation(TPrinterOrientation orientation) {
    if (fixedGeometry_) {
        // Swapping only when the orientation differs keeps a repeated call from turning the paper
        // back. Dpi and offsets swap along with the sides, so each axis keeps its own values.
        if (orientation != this->orientation()) {
            std::swap(fixedGeometry_->paperWidth, fixedGeometry_->paperHeight);
            std::swap(fixedGeometry_->offsetX, fixedGeometry_->offsetY);
            std::swap(fixedGeometry_->dpiX, fixedGeometry_->dpiY);
        }
    } else if (hasPrinter()) {
        // The QPrinter turns the paper itself; refreshGeometry below then measures the turned
        // page.
        printer_->setPageOrientation(orientation == TPrinterOrientation::poLandscape
                                         ? QPageLayout::Landscape
                                         : QPageLayout::Portrait);
    } else {
        return; // the stand-in paper stays upright
    }
    refreshGeometry();
    clampMargins();
    emit geometryChanged();
}

void TPagePrinter::setCopies(int copies) {
    // Zero and negative counts become 1.
    copies_ = std::max(1, copies);
}

QString TPagePrinter::title() const {
    // Only this getter substitutes "<Unknown>"; title_ keeps exactly what was set.
    if (title_.isEmpty() && !hasPrinter())
        return QStringLiteral("<Unknown>");
    return title_;
}

void TPagePrinter::setTitle(const QString& title) {
    title_ = title;
}

// Raising the to-page keeps from ≤ to. With to-page 3, setting from-page 5 makes both 5. A to-page
// of 0 is raised too, so from-page 5 with to-page 0 prints page 5 only.
void TPagePrinter::setPrintFromPage(int page) {
    printFromPage_ = page;
    if (printFromPage_ > printToPage_)
        printToPage_ = printFromPage_;
}

// Lowering the from-page keeps from ≤ to: to-page 2 with from-page 4 makes both 2. To-page 0 also
// sets a higher from-page to 0, so the whole document prints.
void TPagePrinter::setPrintToPage(int page) {
    printToPage_ = page;
    if (printToPage_ < printFromPage_)
        printFromPage_ = printToPage_;
}

// --- geometry -----------------------------------------------------------------------------

double TPagePrinter::paperWidth() const {
    // Each length converts the cached pixel geometry into the current unit, using the dpi of its
    // own axis.
    const PrinterGeometry g = geometry();
    return toUnits(g.paperWidth, g.dpiX);
}

double TPagePrinter::paperHeight() const {
    const PrinterGeometry g = geometry();
    return toUnits(g.paperHeight, g.dpiY);
}

double TPagePrinter::offsetLeft() const {
    const PrinterGeometry g = geometry();
    return toUnits(g.offsetX, g.dpiX);
}

double TPagePrinter::offsetTop() const {
    const PrinterGeometry g = geometry();
    return toUnits(g.offsetY, g.dpiY);
}

double TPagePrinter::printableWidth() const {
    // Margins are measured from the paper edge, so the printable width subtracts only them and not
    // the offsets.
    return paperWidth() - marginLeft_ - marginRight_;
}

double TPagePrinter::printableHeight() const {
    return paperHeight() - marginTop_ - marginBottom_;
}

// Example: 6.35 mm at 300 dpi is 0.25 in, which is 75 px; inches pass through unchanged.
int TPagePrinter::unitsToPixels(double value, TMeasureUnit unit, int dpi) {
    const double inches = unit == TMeasureUnit::muMillimeters ? value / kMmPerInch : value;
    return inchesToPixels(inches, dpi);
}

int TPagePrinter::unitsToPixelsX(double value) const {
    return unitsToPixels(value, measureUnit_, geometry().dpiX);
}

int TPagePrinter::unitsToPixelsY(double value) const {
    return unitsToPixels(value, measureUnit_, geometry().dpiY);
}

int TPagePrinter::pixelsPerInchX() const {
    return geometry().dpiX;
}

int TPagePrinter::pixelsPerInchY() const {
    return geometry().dpiY;
}

// The document's origin is the printable corner, so the margin corner lies at margin minus offset.
// A 1 in margin with a 0.25 in offset at 300 dpi is 225 px.
QPoint TPagePrinter::drawOrigin() const {
    return {unitsToPixelsX(marginLeft_ - offsetLeft()), unitsToPixelsY(marginTop_ - offsetTop())};
}

PaperMm TPagePrinter::paperMillimetres() const {
    const PrinterGeometry g = geometry();
    // Converts with each axis's dpi whatever measureUnit_ is. The last two fields give the size of
    // one pixel: 0.0847 mm at 300 dpi.
    const auto mm = [](int pixels, int dpi) { return pixels * kMmPerInch / dpi; };
    return {mm(g.paperWidth, g.dpiX),
            mm(g.paperHeight, g.dpiY),
            mm(g.offsetX, g.dpiX),
            mm(g.offsetY, g.dpiY),
            mm(1, g.dpiX),
            mm(1, g.dpiY)};
}

QSize TPagePrinter::pageSize() const {
    const PrinterGeometry g = geometry();
    // Only the left and top offsets are subtracted: Letter at 300 dpi gives 2475 × 3225. Each side
    // is at least 1 px.
    return {std::max(1, g.paperWidth - g.offsetX), std::max(1, g.paperHeight - g.offsetY)};
}

// --- the document -------------------------------------------------------------------------

void TPagePrinter::setDocument(std::shared_ptr<const PageSource> document) {
    document_ = std::move(document);
    // The current page is 1 when the new document has pages and 0 otherwise. Views are notified
    // even if the number is unchanged.
    currentPage_ = pageCount() > 0 ? 1 : 0;
    emit pageShown(currentPage_);
}

int TPagePrinter::pageCount() const {
    return document_ ? document_->pageCount() : 0;
}

void TPagePrinter::showPage(int page) {
    // A valid page is shown. An invalid one throws while pages exist and leaves currentPage_ as it
    // was. With no pages, the shown page resets to 0.
    if (page >= 1 && page <= pageCount()) {
        currentPage_ = page;
        emit pageShown(currentPage_);
        return;
    }
    if (pageCount() > 0)
        throw EPagePrinter("PageNumber must be between 1 and " + std::to_string(pageCount()));
    currentPage_ = 0;
    emit pageShown(currentPage_);
}

void TPagePrinter::drawPage(QPainter& painter, int page) const {
    // When the page is out of range, including when there is no document, nothing is drawn.
    if (page < 1 || page > pageCount())
        return;
    painter.save();
    document_->drawPage(painter, page);
    painter.restore();
}

// --- output -------------------------------------------------------------------------------

bool TPagePrinter::print(UserInteraction* interaction) {
    // The target lives only for this call, and its destructor aborts a job still open.
    QPrinterTarget target(*printer_);
    return print(target, interaction);
}

bool TPagePrinter::print(PrintTarget& target, UserInteraction* interaction) {
    // The pages being sent stay whole even if events run meanwhile compose a new document.
    const std::shared_ptr<const PageSource> document = document_;
    // A count of 0 covers both no document and an empty one, and nothing to print counts as
    // success.
    const int count = document ? document->pageCount() : 0;
    if (count == 0)
        return true;
    // 0 stands for the document's ends, and pages past the end are cut to it. With 5 pages, from 0
    // to 0 gives 1..5, and from 7 to 9 gives 5..5.
    const int first = printFromPage_ != 0 ? std::min(printFromPage_, count) : 1;
    const int last = printToPage_ != 0 ? std::min(printToPage_, count) : count;
    if (first < 1 || last < first)
        return true; // a negative range names no page

    const int rangeLength = last - first + 1;
    // Computed in 64 bits so copies times range length cannot overflow int; total is the number of
    // pages the job sends.
    const int64_t total = int64_t(copies_) * rangeLength;
    // Progress is reported only when it is enabled and an interaction was given; a null progress
    // skips all reporting below.
    UserInteraction* progress = showProgress_ ? interaction : nullptr;

    // Whatever happens: the progress display goes, and the printer gets its copies back
    // unless a job is still open.
    struct Restore {
        const PageSource& document;
        PrintTarget& target;
        UserInteraction* progress;
        int copies;
        bool progressShown = false;
        // Runs on every exit from print, whether normal, cancelled or throwing. The document drops
        // its per-thread drawing state and a shown progress display is hidden. The saved copy
        // count is put back only once no job is open.
        ~Restore() {
            document.jobEnded();
            if (progressShown)
                progress->progressHide();
            if (!target.jobOpen())
                target.setCopies(copies);
        }
    } restore{*document, target, progress, target.copies()};

    // Copies come from sending pages repeatedly, so the target must print the job once. Otherwise
    // copies_ 2 on a printer set to 2 copies would give 4 of each page.
    target.setCopies(1);
    if (progress)
        progress->clearCancel();

    int64_t sent = 0;
    // Sends one page: checks Cancel, shows the progress display on the first page only, then
    // labels and advances it. It draws the page and starts a new printer page except after the
    // last one, so the job ends with no blank page.
    auto send = [&](int pageNumber) {
        // The progress display always offers Cancel (the program never hides it).
        if (progress) {
            // Cancel is checked before each page, so pages already sent stay in the job; the
            // thrown ECancelPrinting reaches the handler below.
            if (progress->cancelRequested())
                throw ECancelPrinting();
            if (!restore.progressShown) {
                progress->progressShow(title().toStdString());
                progress->progressCancelVisible(true);
                restore.progressShown = true;
            }
            std::string pageText = "Page " + std::to_string(pageNumber);
            // The total is shown only for ranges starting at page 1. First 1, last 3 and two
            // copies give "Page 2 of 3 x 2 Copies".
            if (first == 1) {
                pageText += " of " + std::to_string(rangeLength);
                if (copies_ > 1)
                    pageText += " x " + std::to_string(copies_) + " Copies";
            }
            progress->progressLabels("Sending Pages To Printer", pageText);
        }
        target.drawPage(*document, pageNumber);
        ++sent;
        if (progress)
            progress->progressPosition(static_cast<int>(sent * 100 / total));
        if (sent < total)
            target.newPage();
    };

    try {
        target.beginJob(title_);
        // Collated, copies are the outer loop and pages go 1,2,3,1,2,3. Otherwise each page
        // repeats copies_ times: 1,1,2,2,3,3.
        if (collate_) {
            for (int copy = 1; copy <= copies_; ++copy)
                for (int p = first; p <= last; ++p)
                    send(p);
        } else {
            for (int p = first; p <= last; ++p)
                for (int copy = 1; copy <= copies_; ++copy)
                    send(p);
        }
        target.endJob();
    } catch (const ECancelPrinting&) {
        // A cancel with a job open aborts it when abortOnCancel_ is set. Otherwise the job is
        // ended, so the pages already sent are printed. Either way print returns false.
        if (target.jobOpen()) {
            if (abortOnCancel_)
                target.abortJob();
            else
                target.endJob();
        }
        return false;
    } catch (...) {
        // Half a job is worse than none: drop what was sent, then report.
        if (target.jobOpen())
            target.abortJob();
        // The caught exception is rethrown after aborting, and Restore still runs during
        // unwinding.
        throw;
    }
    return true;
}

} // namespace zarn
