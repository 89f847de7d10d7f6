// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HistoryWindow.h"

#include "archive/ArchiveLocation.h"
#include "core/app/FileToWrite.h"
#include "core/base/AtomicFile.h"
#include "core/inspection/CircuitHistory.h"
#include "core/lang/LanguageKeys.h"
#include "core/session/ProgramSession.h"
#include "print/DisplayText.h"
#include "print/HistoryPlot.h"
#include "ui/HistoryChart.h"
#include "ui/JobRunner.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace zarn {

namespace {

// The legend's piece of a circuit's line (and the warning triangle), as the list's icon.
QIcon legendIcon(const HistoryLineStyle& style, bool warned, const QFont& font) {
    const int height = QFontMetrics(font).height();
    QPixmap pixmap(height * 3, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawLegend(painter, {{QString(), style.colour, QPointF(0, 0), style, warned}}, font);
    return QIcon(pixmap);
}

} // namespace

struct HistoryWindow::Shown {
    HistoryTable table;
    std::vector<HistoryWarning> warnings;
};

HistoryWindow::HistoryWindow(ProgramSession& session, UserInteraction& ui, JobRunner& operations,
                             QWidget* parent)
    : QDialog(parent), session_(session), ui_(ui), operations_(operations),
      shown_(std::make_unique<Shown>()) {
    setObjectName(QStringLiteral("HistoryWindow"));
    auto* layout = new QVBoxLayout(this);
    auto* siteRow = new QHBoxLayout;
    layout->addLayout(siteRow);
    SiteLab = new QLabel(this);
    SiteLab->setObjectName(QStringLiteral("SiteLab"));
    SiteBox = new QComboBox(this);
    SiteBox->setObjectName(QStringLiteral("SiteBox"));
    SiteBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SiteLab->setBuddy(SiteBox);
    siteRow->addWidget(SiteLab);
    siteRow->addWidget(SiteBox, 1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 3);
    auto* scroll = new QScrollArea(splitter);
    scroll->setWidgetResizable(true);
    auto* chartsBox = new QWidget(scroll);
    chartsLayout_ = new QVBoxLayout(chartsBox);
    NoValuesLab = new QLabel(chartsBox);
    NoValuesLab->setObjectName(QStringLiteral("NoValuesLab"));
    NoValuesLab->setWordWrap(true);
    NoValuesLab->hide();
    chartsLayout_->addWidget(NoValuesLab);
    chartsLayout_->addStretch(1);
    scroll->setWidget(chartsBox);
    auto* side = new QWidget(splitter);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    CircuitsLab = new QLabel(side);
    CircuitsLab->setObjectName(QStringLiteral("CircuitsLab"));
    CircuitList = new QListWidget(side);
    CircuitList->setObjectName(QStringLiteral("CircuitList"));
    // Wide enough for the legend's piece of line and its warning triangle.
    CircuitList->setIconSize(QSize(QFontMetrics(CircuitList->font()).height() * 3,
                                   QFontMetrics(CircuitList->font()).height()));
    CircuitsLab->setBuddy(CircuitList);
    sideLayout->addWidget(CircuitsLab);
    sideLayout->addWidget(CircuitList, 1);
    // The charts take most of the width; the list keeps what its names need.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({760, 220});

    WarningsLab = new QLabel(this);
    WarningsLab->setObjectName(QStringLiteral("WarningsLab"));
    WarningList = new QListWidget(this);
    WarningList->setObjectName(QStringLiteral("WarningList"));
    WarningList->setWordWrap(true);
    WarningsLab->setBuddy(WarningList);
    layout->addWidget(WarningsLab);
    layout->addWidget(WarningList, 1);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    ExportBtn = new QPushButton(this);
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    ExportBtn->setAutoDefault(false);
    buttons->addWidget(ExportBtn);
    buttons->addStretch(1);
    CloseBtn = new QPushButton(this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->setAutoDefault(false);
    buttons->addWidget(CloseBtn);

    connect(SiteBox, &QComboBox::activated, this, &HistoryWindow::siteChosen);
    connect(CircuitList, &QListWidget::itemChanged, this, &HistoryWindow::circuitTicked);
    connect(ExportBtn, &QPushButton::clicked, this, &HistoryWindow::ExportBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(&operations_, &JobRunner::busyChanged, this, &HistoryWindow::updateButtons);
    resize(1000, 720);
    applyTexts();
    updateButtons();
}

HistoryWindow::~HistoryWindow() = default;

const HistoryTable& HistoryWindow::table() const {
    return shown_->table;
}
const std::vector<HistoryWarning>& HistoryWindow::warnings() const {
    return shown_->warnings;
}

std::string HistoryWindow::text(const char* key) const {
    return ownKeyText(session_.program().texts(), key);
}

void HistoryWindow::applyTexts() {
    auto shown = [this](const char* key) { return toDisplay(text(key)); };
    setWindowTitle(shown("HistCaption_30"));
    SiteLab->setText(shown("HistSite_20"));
    CircuitsLab->setText(shown("HistCircuits_20"));
    WarningsLab->setText(shown("HistWarnings_20"));
    NoValuesLab->setText(shown("HistNoValues_40"));
    ExportBtn->setText(shown("HistExport_30"));
    CloseBtn->setText(shown("ArcClose_20"));
    for (HistoryChart* chart : charts_)
        chart->chart()->setTitle(historyChartTitle(&session_.program().texts(), chart->column()));
    if (WarningList->count() == 1 && shown_->warnings.empty() && !shown_->table.inspections.empty())
        WarningList->item(0)->setText(shown("HistNoWarnings_30"));
}

void HistoryWindow::showSites(std::vector<HistorySite> sites, Query query,
                              const std::string& chosenKey) {
    sites_ = std::move(sites);
    query_ = std::move(query);
    // The language may have changed since the window last showed.
    applyTexts();
    SiteBox->clear();
    int chosen = 0;
    for (size_t i = 0; i < sites_.size(); ++i) {
        QString shown = toDisplay(sites_[i].lines).trimmed();
        shown.replace(QLatin1Char('\n'), QStringLiteral(", "));
        SiteBox->addItem(shown);
        if (sites_[i].key == chosenKey)
            chosen = static_cast<int>(i);
    }
    showTable({});
    if (!sites_.empty()) {
        SiteBox->setCurrentIndex(chosen);
        siteChosen(chosen);
    }
}

void HistoryWindow::siteChosen(int index) {
    if (index < 0 || static_cast<size_t>(index) >= sites_.size() || !query_)
        return;
    // The query takes its key by value: the list may change while it runs.
    const bool started = operations_.start<HistoryTable>(
        [query = query_, key = sites_[static_cast<size_t>(index)].key](UserInteraction&) {
            return query(key);
        },
        [this](HistoryTable table) {
            showTable(std::move(table));
            emit historyShown();
        },
        [this](std::exception_ptr failure) {
            showTable({});
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                ui_.messageDlg(text("ArcCannotUse_40") + "\r" + e.what(), DialogType::Error,
                               {DialogButton::Ok});
            }
            emit historyShown();
        });
    if (!started)
        emit historyShown();
}

void HistoryWindow::showTable(HistoryTable table) {
    shown_->table = std::move(table);
    shown_->warnings = analyse(shown_->table, readTrendSettings(session_.program().settings()));
    for (HistoryChart* chart : charts_)
        delete chart;
    charts_.clear();
    const std::vector<TrendColumn> columns = measuredColumns(shown_->table);
    for (TrendColumn column : columns) {
        auto* chart = new HistoryChart(shown_->table, column, shown_->warnings,
                                       historyChartTitle(&session_.program().texts(), column),
                                       NoValuesLab->parentWidget());
        chart->setObjectName(
            QString::fromLatin1(trendColumnName(column).data(),
                                static_cast<qsizetype>(trendColumnName(column).size())) +
            QStringLiteral("Chart"));
        chartsLayout_->insertWidget(chartsLayout_->count() - 1, chart);
        charts_.push_back(chart);
    }
    NoValuesLab->setVisible(columns.empty() && !sites_.empty());

    // The circuits, each once, in their charts' colour and with the legend's piece of their line;
    // a circuit with a warning in any column is bold and shows the warning triangle.
    const QSignalBlocker quiet(CircuitList);
    CircuitList->clear();
    const std::vector<HistoryCircuitKey> keys = historyCircuits(shown_->table);
    for (size_t k = 0; k < keys.size(); ++k) {
        const auto circuit =
            std::find_if(shown_->table.circuits.begin(), shown_->table.circuits.end(),
                         [&](const HistoryCircuit& c) { return historyCircuitKey(c) == keys[k]; });
        auto* item = new QListWidgetItem(toDisplay(circuitLabel(*circuit)), CircuitList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        item->setData(Qt::UserRole, static_cast<qulonglong>(k));
        const bool warned = historyWarned(shown_->table, shown_->warnings, k);
        item->setForeground(historyColour(k));
        item->setIcon(legendIcon(historyStyle(k), warned, CircuitList->font()));
        if (warned) {
            QFont bold = CircuitList->font();
            bold.setBold(true);
            item->setFont(bold);
        }
    }
    WarningList->clear();
    const TLStr& texts = session_.program().texts();
    for (const HistoryWarning& w : shown_->warnings)
        new QListWidgetItem(toDisplay(warningText(shown_->table, w, &texts)), WarningList);
    if (shown_->warnings.empty() && !shown_->table.inspections.empty())
        new QListWidgetItem(toDisplay(text("HistNoWarnings_30")), WarningList);
    updateButtons();
}

void HistoryWindow::circuitTicked(QListWidgetItem* item) {
    const size_t key = item->data(Qt::UserRole).toULongLong();
    for (HistoryChart* chart : charts_)
        chart->showCircuit(key, item->checkState() == Qt::Checked);
}

void HistoryWindow::updateButtons() {
    const bool idle = !operations_.busy();
    SiteBox->setEnabled(idle);
    ExportBtn->setEnabled(idle && !charts_.empty());
}

void HistoryWindow::ExportBtnClick() {
    if (charts_.empty() || operations_.busy())
        return;
    const TLStr& texts = session_.program().texts();
    FileDialogRequest request{
        text("HistExportTitle_30"), text("HistExportFilter_30"), "png", "", {"svg", "pdf"}};
    // Never over the archive the history is read from.
    std::vector<std::string> inputs;
    if (const archive::Location where = archive::archiveLocation(std::nullopt);
        where.kind == archive::Location::Kind::Sqlite && where.refusal.empty())
        inputs.push_back(where.target);
    const auto name = chooseFileToWrite(ui_, texts, request, inputs);
    if (!name)
        return;
    const std::string suffix =
        QFileInfo(QString::fromStdString(*name)).suffix().toLower().toStdString();
    const std::string format = suffix == "svg" || suffix == "pdf" ? suffix : "png";
    // The title names the site as the window's list does.
    const QByteArray bytes = chartsPicture(
        charts_, format, windowTitle() + QStringLiteral(": ") + SiteBox->currentText(),
        shown_->table, shown_->warnings);
    const WriteResult written = writeFileAtomically(
        *name, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), inputs);
    if (!written.ok)
        ui_.messageDlg(*name + "\r" + text("HistCannotWrite_40") + "\r" + written.message,
                       DialogType::Error, {DialogButton::Ok});
}

void HistoryWindow::done(int result) {
    // A query still running ends first: its answer is for this window.
    if (operations_.busy()) {
        operations_.closeWhenIdle(this, [this, result] { done(result); });
        return;
    }
    QDialog::done(result);
}

} // namespace zarn
