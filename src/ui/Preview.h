// SPDX-License-Identifier: GPL-3.0-or-later
// TPreview: the print preview. It composes a printout (the results report, the comparison, the
// protocol or the inspection report: a value its source makes, src/print/Printout.h) on its
// page printer, shows it with zoom and page navigation, prints a page range, and saves the
// pages as PDF.
//
// Composing, printing and writing the PDF are jobs of the job runner: each starts on the
// worker and the window thread goes on at once. The printout is asked of its source on the
// window thread when a composition starts, as a copy of what it prints, so nothing the user
// does meanwhile changes the pages being composed. While a job runs (its own or another's),
// the preview's buttons are disabled and the view is held: the window thread reads nothing of
// the page printer until the job has ended.
#pragma once

#include "print/Printout.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;

namespace zarn {

class JobRunner;
class PagePrinterView;
class PrintTarget;
class TLStr;
class TMargins;
class TPrinterSetup;
class TPagePrinter;
class TSelectPages;
class UserInteraction;
class WorkWindow;

class TPreview : public QWidget {
    Q_OBJECT
public:
    // The zoom box's fixed percentages, items 0 … 11; items 12 and 13 are Page Width and
    // Whole Page.
    static constexpr std::array<int, 12> ZoomPresets = {25,  50,  75,  100, 125, 150,
                                                        175, 200, 250, 300, 350, 400};
    static constexpr int PageWidthItem = 12;
    static constexpr int WholePageItem = 13;
    // The zoom a user may type, in percent.
    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = ZoomPresets.back();
    // The preset zoom-in (zoom-out) selects from zoom z.
    static int zoomInItem(int z);
    static int zoomOutItem(int z);
    // A typed zoom: digits with an optional "%", from MinZoom to MaxZoom; nothing otherwise.
    static std::optional<int> typedZoom(std::string_view text);

    TPreview(const TLStr& texts, JobRunner& operations, QWidget* parent = nullptr);
    ~TPreview() override;

    // What the preview composes, asked for on the window thread at every composition (the
    // margins, the paper or the findings switch changed).
    void setPrintoutSource(std::function<Printout()> source) { source_ = std::move(source); }
    // The results report of what `source` gives, its grid copied at every composition.
    void setContentSource(std::function<ReportContent()> source);
    // The margins dialog that Margins shows, and the page-range dialog of Print. The margins'
    // settings keep the findings switch too.
    void setDialogs(TMargins* margins, TSelectPages* selectPages);
    // Where Print sends the pages; null sends them to the page printer's printer.
    void setPrintTarget(PrintTarget* target) { printTarget_ = target; }

    // Starts composing the source's printout anew and shows the window (unless `show` is
    // false: to print or save the pages at once); `then` runs on the window thread once the
    // pages are composed. False when it could not start: another job runs, or the margins
    // leave no room (the reason was shown).
    bool composeReport(bool show = true, std::function<void()> then = {});
    void updateNavigation();

    TPagePrinter& Prn() { return *prn_; }
    // The printer set-up dialog of IcoPrintSet, made at its first use, in the language's texts.
    TPrinterSetup* printerSetup();
    PagePrinterView* PrnView = nullptr;
    QWidget* PanelIcons = nullptr;
    QToolButton* IcoLeftK = nullptr;
    QToolButton* IcoLeft = nullptr;
    QToolButton* IcoRight = nullptr;
    QToolButton* IcoRightK = nullptr;
    QToolButton* IcoZoomOut = nullptr;
    QToolButton* IcoZoomIn = nullptr;
    QToolButton* IcoPrintSet = nullptr;
    QToolButton* IcoMargins = nullptr;
    QToolButton* IcoPrint = nullptr;
    QToolButton* IcoSavePdf = nullptr;
    // Whether a printed protocol shows the checks' findings (ZARN.INI, remembered); shown
    // while the printout holds a protocol.
    QCheckBox* FindingsBox = nullptr;
    // Whether the inspection report ends with its circuits' history from the archive
    // (ZARN.INI, remembered, off at first); shown while the printout is an inspection report.
    QCheckBox* HistoryBox = nullptr;
    QToolButton* IcoExit = nullptr;
    QComboBox* Zoom = nullptr;
    QLabel* Page = nullptr;

public slots:
    void IcoLeftKClick();
    void IcoLeftClick();
    void IcoRightClick();
    void IcoRightKClick();
    void IcoZoomInClick();
    void IcoZoomOutClick();
    void IcoPrintSetClick();
    void IcoMarginsClick();
    void IcoPrintClick();
    void IcoSavePdfClick();
    void FindingsBoxClick(bool on);
    void HistoryBoxClick(bool on);
    void IcoExitClick();
    // Chooses a zoom item (0 … 13).
    void ZoomChange(int item);
    // A typed zoom, confirmed with Enter.
    void ZoomEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Closed while its job runs (Escape, Stop, the close button), the preview goes at once and
    // the job is cancelled: a composition stops within moments, and the windows come back.
    void closeEvent(QCloseEvent* event) override;

private:
    void showInFront();
    // The language's texts of the preview's own buttons (after the language changed).
    void applyTexts();
    // A text of the preview's own keys: the language's, or the key's English fallback.
    QString ownText(std::string_view key) const;
    // Select Pages, then the pages chosen are printed.
    void choosePagesAndPrint();
    void printPages();
    // Starts `job` on the worker with the page printer in its hands; its error is shown, and
    // `then` follows its success. Nothing while another job runs.
    bool startJob(std::function<void(UserInteraction&)> job, std::function<void()> then = {});
    void busyChanged(bool busy);
    void showPage(int page);
    // The decimal digits of the zoom box's text.
    int zoomValue() const;

    const TLStr& texts_;
    JobRunner& operations_;
    UserInteraction& ui_; // the window thread's
    std::unique_ptr<TPagePrinter> prn_;
    std::unique_ptr<PrintoutComposer> composer_;
    std::function<Printout()> source_;
    // The name Save as PDF proposes: the last composed printout's.
    std::string pdfName_ = "report.pdf";
    // What the desktop's interaction opens while a composition runs belongs to the preview.
    std::unique_ptr<WorkWindow> work_;
    TMargins* margins_ = nullptr;
    TSelectPages* selectPages_ = nullptr;
    TPrinterSetup* printerSetup_ = nullptr;
    PrintTarget* printTarget_ = nullptr;
};

} // namespace zarn
