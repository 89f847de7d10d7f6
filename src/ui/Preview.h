// SPDX-License-Identifier: GPL-3.0-or-later
// TPreview: the print preview. It composes the results report (or the inspection protocol, or
// both as the inspection report) on its page printer, shows it with zoom and page navigation,
// prints a page range, and saves the pages as PDF.
//
// Printing, writing the PDF and composing the results report run on the operation runner's
// worker thread. The protocol's printouts are composed on the window thread: the protocol
// window stays open and editable meanwhile, and the protocol is read while composing. While an
// operation runs (its own or another's), the preview's buttons are disabled and the view is
// held: the window thread reads nothing of the page printer until the operation has ended.
#pragma once

#include "core/grid/StringGridData.h"
#include "print/ProtocolReport.h"
#include "print/ResultsReport.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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
class TProtocol;
class TSelectPages;
class UserInteraction;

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

    // What the report shows, asked for at every composition.
    void setContentSource(std::function<ReportContent()> source) {
        contentSource_ = std::move(source);
    }
    // The results of every board, which the inspection report prints after the protocol.
    void setBoardsSource(std::function<std::vector<StringGridData>()> source) {
        boardsSource_ = std::move(source);
    }
    // The margins dialog that Margins shows, and the page-range dialog of Print. The margins'
    // settings keep the findings switch too.
    void setDialogs(TMargins* margins, TSelectPages* selectPages);
    // Where Print sends the pages; null sends them to the page printer's printer.
    void setPrintTarget(PrintTarget* target) { printTarget_ = target; }

    // What composeReport lays out: the results report of the content source, or `protocol`
    // alone or followed by that results report (the inspection report), as one document. The
    // protocol must outlive its printout here; Results is the default.
    enum class Printout { Results, Protocol, InspectionReport };
    void setPrintout(Printout printout, const TProtocol* protocol = nullptr);
    Printout printout() const { return printout_; }

    // Composes the whole report anew and shows the window (unless `show` is false: to print
    // or save the pages at once). False when it could not be composed (the reason was shown).
    bool composeReport(bool show = true);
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
    // while the preview holds a protocol.
    QCheckBox* FindingsBox = nullptr;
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
    void IcoExitClick();
    // Chooses a zoom item (0 … 13).
    void ZoomChange(int item);
    // A typed zoom, confirmed with Enter.
    void ZoomEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showInFront();
    // The language's texts of the preview's own buttons (after the language changed).
    void applyTexts();
    // A text of the preview's own keys: the language's, or the key's English fallback.
    QString ownText(std::string_view key) const;
    void printPages();
    // Runs `operation` on the worker with the page printer in its hands; its error is shown.
    // Nothing while another operation runs.
    void runOnWorker(const std::function<void(UserInteraction&)>& operation);
    void busyChanged(bool busy);
    void showPage(int page);
    // The decimal digits of the zoom box's text.
    int zoomValue() const;

    const TLStr& texts_;
    JobRunner& operations_;
    UserInteraction& ui_; // the window thread's
    std::unique_ptr<TPagePrinter> prn_;
    std::unique_ptr<ResultsReport> report_;
    std::unique_ptr<ProtocolReport> protocolReport_;
    Printout printout_ = Printout::Results;
    const TProtocol* protocol_ = nullptr;
    std::function<ReportContent()> contentSource_;
    std::function<std::vector<StringGridData>()> boardsSource_;
    TMargins* margins_ = nullptr;
    TSelectPages* selectPages_ = nullptr;
    TPrinterSetup* printerSetup_ = nullptr;
    PrintTarget* printTarget_ = nullptr;
};

} // namespace zarn
