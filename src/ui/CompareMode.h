// SPDX-License-Identifier: GPL-3.0-or-later
// Comparing the open document with an earlier inspection of the same installation.
//
// File › Compare with… reads the earlier inspection; from then on the results view marks the
// rows that changed, are new or fail (a colour and a word in the number column), and a side
// panel shows the summary and the earlier value of the selected row. End Comparison restores
// the normal view; Print Comparison composes the comparison as a report of its own. Until the
// user starts a comparison, nothing of the main window looks or works differently.
#pragma once

#include "core/compare/ComparedInspection.h"
#include "core/grid/StringGridData.h"
#include "print/Printout.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QWidget;

namespace zarn {

class Document;
class ProgramContext;
class UserInteraction;
struct ResultsViewContent;

class CompareMode : public QObject {
    Q_OBJECT
public:
    // Compares `document` (read only) with the earlier inspection, in the texts of `program`;
    // asks and tells the user through `ui`. The window that shows the results view places its
    // commands (fileCommands) and its pane (PanelCompare), and tells it the row chosen in the
    // view (viewRowChanged).
    CompareMode(const Document& document, const ProgramContext& program, UserInteraction& ui,
                QObject* parent);
    ~CompareMode() override;

    // Its entries of the File menu, in their order, a separator first.
    QList<QAction*> fileCommands() const;

    bool active() const { return earlier_ != nullptr; }
    // Compares the document with an inspection given as the bytes of a structure file and the
    // name to show: a file's, or one kept elsewhere. False when it holds no results to
    // compare (the reason was shown); an earlier comparison then stays.
    bool compareWith(std::string_view bytes, std::string name);
    const InspectionComparison* comparison() const { return active() ? &comparison_ : nullptr; }

    // The results view was filled for `content`: marks its compared rows.
    void markView(StringGridData& grid, const ResultsViewContent& content);
    // The texts of the language in use, on the commands and the panel.
    void applyTexts();
    // The printed comparison in `base` (what every printout shares): the comparison's table
    // and its counts; the results report of `base` when nothing is compared.
    Printout printout(const ReportContent& base);

    QAction* CompareWith1 = nullptr;
    QAction* EndComparison1 = nullptr;
    QAction* PrintComparison1 = nullptr;
    QWidget* PanelCompare = nullptr;
    QLabel* ComparedWithLab = nullptr;
    QLabel* SummaryLab = nullptr;
    QLabel* EarlierLab = nullptr;
    QLabel* EarlierValue = nullptr;

public slots:
    // File › Compare with…: the user chooses a structure file.
    void CompareWith1Click();
    // Leaves the comparison: the normal view comes back.
    void EndComparison1Click();
    // Data row `row` of the results view is the chosen one (-1: none).
    void viewRowChanged(int row);

signals:
    // Print Comparison was chosen.
    void printRequested();
    // The results view must be filled again (a comparison began or ended).
    void viewChanged();
    // The pane has come: it asks for a share of the window's width, `minWidth` at the least.
    void paneShown(int minWidth);

private:
    InspectionView later() const;
    // Compares again when the document changed since the last comparison.
    void refresh();
    void showSelected();
    void setActiveState();

    const Document& document_;
    const ProgramContext& program_;
    UserInteraction& ui_;
    QAction* separator_ = nullptr;
    QPointer<QWidget> pane_; // PanelCompare, until the window that shows it frees it
    int currentRow_ = -1;
    std::unique_ptr<ComparedInspection> earlier_;
    InspectionComparison comparison_;
    uint64_t treeRevision_ = 0;
    uint64_t tableRevision_ = 0;
    std::vector<int> shownRows_; // source row of each data row of the view
};

} // namespace zarn
