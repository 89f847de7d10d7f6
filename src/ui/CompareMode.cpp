// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/CompareMode.h"

#include "core/app/ProgramContext.h"
#include "core/base/AtomicFile.h"
#include "core/base/TextRoutines.h"
#include "core/base/UserInteraction.h"
#include "core/compare/ComparisonReport.h"
#include "core/document/Document.h"
#include "core/lang/LanguageKeys.h"
#include "print/DisplayText.h"
#include "ui/StringGridAll.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <numeric>

namespace zarn {

namespace {

// The constructor and applyTexts use the same keys, so loading a language retitles all three
// actions.
constexpr const char* CompareWithKey = "&CompareWith_30";
constexpr const char* EndComparisonKey = "&EndComparison_30";
constexpr const char* PrintComparisonKey = "&PrintComparison_30";
// The side pane's width when it comes, at the least.
constexpr int PanelMinWidth = 240;

} // namespace

// Builds the three actions and the hidden side pane. The final setActiveState hides End and Print
// while no earlier file is open.
CompareMode::CompareMode(const Document& document, const ProgramContext& program,
                         UserInteraction& ui, QObject* parent)
    : QObject(parent), document_(document), program_(program), ui_(ui) {
    // The captions are the language's, or the key's English text before a language loads.
    auto action = [&](const char* name, const char* key) {
        auto* a = new QAction(toDisplay(ownKeyText(program.texts(), key)), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    // The separator opens the list that fileCommands returns, ahead of the three actions.
    separator_ = new QAction(this);
    separator_->setSeparator(true);
    separator_->setObjectName(QStringLiteral("CompareSeparator"));
    CompareWith1 = action("CompareWith1", CompareWithKey);
    EndComparison1 = action("EndComparison1", EndComparisonKey);
    PrintComparison1 = action("PrintComparison1", PrintComparisonKey);
    connect(CompareWith1, &QAction::triggered, this, &CompareMode::CompareWith1Click);
    connect(EndComparison1, &QAction::triggered, this, &CompareMode::EndComparison1Click);
    connect(PrintComparison1, &QAction::triggered, this, &CompareMode::printRequested);

    // A side pane of the splitter that scrolls: however much it shows, the main window keeps
    // its size (wrapped labels would otherwise ask for their whole height).
    auto* pane = new QScrollArea;
    pane->setWidgetResizable(true);
    pane->setFrameShape(QFrame::NoFrame);
    pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // PanelCompare and pane_ are the same scroll area; the destructor checks pane_.
    PanelCompare = pane;
    pane_ = pane;
    PanelCompare->setObjectName(QStringLiteral("PanelCompare"));
    auto* contents = new QWidget(pane);
    auto* layout = new QVBoxLayout(contents);
    auto label = [&](const char* name, bool bold) {
        auto* l = new QLabel(contents);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        layout->addWidget(l);
        return l;
    };
    ComparedWithLab = label("ComparedWithLab", false);
    SummaryLab = label("SummaryLab", false);
    EarlierLab = label("EarlierLab", true);
    EarlierValue = label("EarlierValue", false);
    layout->addStretch(1);
    pane->setWidget(contents);
    // The pane is hidden explicitly so that the first successful compareWith finds it hidden, and
    // setActiveState then emits paneShown.
    pane->hide();
    setActiveState();
}

// The pane belongs to the window that shows it; unshown, it is the comparison's.
CompareMode::~CompareMode() {
    // Once a window reparents the pane, Qt deletes it with that parent. Only a pane that never got
    // a parent is deleted here.
    if (pane_ && !pane_->parent())
        delete pane_;
}

// The order here is the order in which the actions appear in the File menu's list.
QList<QAction*> CompareMode::fileCommands() const {
    return {separator_, CompareWith1, EndComparison1, PrintComparison1};
}

// `row` is a model row of the view; showSelected maps it to a document row through shownRows_.
void CompareMode::viewRowChanged(int row) {
    currentRow_ = row;
    showSelected();
}

InspectionView CompareMode::later() const {
    return {document_.tree(), document_.results()};
}

// Any failed read, whatever its cause, shows the same "file does not exist" error, and the
// comparison stays as it was.
void CompareMode::CompareWith1Click() {
    FileDialogRequest request;
    request.title = program_.texts().text("CompareWith_40");
    request.filterName = document_.structFilesTypeName();
    request.extension = document_.extension();
    const auto chosen = ui_.chooseOpenFile(request);
    if (!chosen)
        return;
    const FileBytes file = readRegularFile(*chosen);
    if (!file.ok) {
        ui_.messageDlg(program_.texts().text("FileNotExist_40"), DialogType::Error,
                       {DialogButton::Ok});
        return;
    }
    compareWith(file.bytes, *chosen);
}

// The new earlier file replaces the current one only when comparisonRefusal is empty. On a refusal
// the current comparison is kept and false is returned. A partial read goes on after its warning.
bool CompareMode::compareWith(std::string_view bytes, std::string name) {
    auto earlier = std::make_unique<ComparedInspection>(bytes, std::move(name), program_.texts());
    if (!comparisonRefusal(*earlier).empty()) {
        ui_.messageDlg(program_.texts().text("CmpNoResults_40"), DialogType::Error,
                       {DialogButton::Ok});
        return false;
    }
    // Results the reader emptied or left out would all count as new.
    if (!earlier->readResult().tookWholeFile())
        ui_.messageDlg(program_.texts().text("CmpNotWhole_40"), DialogType::Warning,
                       {DialogButton::Ok});
    earlier_ = std::move(earlier);
    // Setting both stored revisions to the maximum makes refresh see them differ from the
    // document's and recompute against the new earlier file.
    treeRevision_ = tableRevision_ = std::numeric_limits<uint64_t>::max();
    refresh();
    setActiveState();
    applyTexts();
    emit viewChanged();
    return true;
}

// With earlier_ and shownRows_ cleared, showSelected and markView find nothing to show.
// viewChanged lets the view drop its marks.
void CompareMode::EndComparison1Click() {
    earlier_.reset();
    comparison_ = {};
    shownRows_.clear();
    setActiveState();
    emit viewChanged();
}

// Compares again only when the tree's or the results' revision has moved since the last
// comparison. Otherwise comparison_ and the summary text stay cached.
void CompareMode::refresh() {
    if (!earlier_)
        return;
    const auto& tree = document_.tree();
    const auto& table = document_.results();
    if (tree.revision() == treeRevision_ && table.revision() == tableRevision_)
        return;
    comparison_ = compareInspections(earlier_->view(), later(), program_.namef());
    treeRevision_ = tree.revision();
    tableRevision_ = table.revision();
    SummaryLab->setText(toDisplay(program_.texts().text("CmpSummary_20") + ":\n" +
                                  comparisonSummaryText(comparison_.summary, program_.texts())));
}

// paneShown fires only when the pane goes from hidden to shown, with its minimum width, so the
// window makes room once and not on every call.
void CompareMode::setActiveState() {
    const bool on = active();
    EndComparison1->setVisible(on);
    PrintComparison1->setVisible(on);
    const bool showing = !PanelCompare->isHidden();
    PanelCompare->setVisible(on);
    if (on && !showing)
        emit paneShown(PanelMinWidth);
}

// The action captions are always renewed. The labels are renewed only during a comparison, and the
// forced refresh rebuilds the summary in the new language.
void CompareMode::applyTexts() {
    const TLStr& texts = program_.texts();
    CompareWith1->setText(toDisplay(ownKeyText(texts, CompareWithKey)));
    EndComparison1->setText(toDisplay(ownKeyText(texts, EndComparisonKey)));
    PrintComparison1->setText(toDisplay(ownKeyText(texts, PrintComparisonKey)));
    if (!earlier_)
        return;
    ComparedWithLab->setText(
        toDisplay(texts.text("CmpComparedWith_30") + ":\n" + earlier_->name()));
    EarlierLab->setText(toDisplay(texts.text("CmpEarlierValue_30") + ":"));
    treeRevision_ = tableRevision_ = std::numeric_limits<uint64_t>::max();
    refresh();
    showSelected();
}

// shownRows_ takes each view row's source row in view order, so entry r belongs to model row r.
// refresh runs first so that the marks fit the current document.
void CompareMode::markView(StringGridData& grid, const ResultsViewContent& content) {
    shownRows_.clear();
    if (!earlier_)
        return;
    refresh();
    for (const auto& row : content.rows)
        shownRows_.push_back(row.sourceRow);
    markComparedRows(grid, content, comparison_, program_.texts());
    showSelected();
}

void CompareMode::showSelected() {
    if (!earlier_) {
        EarlierValue->clear();
        return;
    }
    // Model row r is data row r of the view (the heading row is fixed).
    const int index = currentRow_;
    // A row of -1, or one past the rows shown, clears the earlier value.
    if (index < 0 || static_cast<size_t>(index) >= shownRows_.size()) {
        EarlierValue->clear();
        return;
    }
    const TLStr& texts = program_.texts();
    const NamefTables& namef = program_.namef();
    // forLaterRow may give null. The text then stays empty and the label ends up cleared.
    const ComparedResult* result = comparison_.forLaterRow(shownRows_[static_cast<size_t>(index)]);
    std::string text;
    if (result) {
        text = comparisonStatus(*result, texts, true) + "\n";
        // An earlierRow above 0 means the result was in the earlier file, and its values are shown
        // one per line. Otherwise the "nothing earlier" text is shown.
        if (result->earlierRow > 0)
            text += text::replaceChar(
                resultValuesText(earlier_->view().table, result->earlierRow, namef), text::CR,
                '\n');
        else
            text += texts.text("CmpNothingEarlier_30");
        // Each earlier result that is gone and sits beside this row is added after a blank line.
        // Its function name goes on one line, with carriage returns turned into spaces, and its
        // values follow, one per line.
        for (const ComparedResult* gone : comparison_.goneBeside(result->laterRow))
            text +=
                "\n\n" + texts.text("CmpGone_20") + ": " +
                text::replaceChar(functionNameForView(gone->function, namef), text::CR, ' ') +
                "\n" +
                text::replaceChar(resultValuesText(earlier_->view().table, gone->earlierRow, namef),
                                  text::CR, '\n');
    }
    EarlierValue->setText(toDisplay(text));
}

// Without an earlier file this is the plain results printout. Otherwise the table is the
// comparison grid, and the report lines name both files.
Printout CompareMode::printout(const ReportContent& base) {
    if (!earlier_)
        return resultsPrintout(base);
    refresh();
    const TLStr& texts = program_.texts();
    StringGridData table;
    fillComparisonGrid(table, comparison_, earlier_->view(), later(), program_.namef(), texts);
    // Page numbering stays as the user set it.
    return comparisonPrintout(
        base, std::move(table),
        comparisonReportLines(comparison_, earlier_->name(), document_.currentFileName(), texts));
}

} // namespace zarn
