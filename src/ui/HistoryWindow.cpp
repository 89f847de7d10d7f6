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
#include <map>
#include <utility>

namespace zarn {

namespace {

// The values a chart draws at most when it first shows: more circuits are ticked by hand.
constexpr size_t MaxChartValues = 2000;
// The circuits from which the list gives every row the size of its first.
constexpr size_t UniformListFrom = 1000;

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

// A site's history as the worker reads and reduces it, for the window to show.
struct HistoryWindow::Shown {
    HistoryTable table;
    std::vector<HistoryWarning> warnings;
    std::vector<TrendColumn> columns;
    std::vector<std::vector<HistorySeries>> series; // parallel to columns
    std::pair<int64_t, int64_t> dates;
    // Per circuit of historyCircuits: its name, whether it is warned and ticked at first.
    std::vector<QString> labels;
    std::vector<bool> warned;
    std::vector<bool> ticked;
    bool loading = false;

    // Everything but the drawing, on the worker: the warnings, each column's lines, and the
    // circuits ticked at first (the warned ones first) so that no chart draws more than
    // MaxChartValues values.
    void reduce(const TrendSettings& settings) {
        warnings = analyse(table, settings);
        const HistoryCircuitIndex index = historyCircuitIndex(table);
        warned = historyWarnedKeys(index, warnings);
        labels.assign(index.keys.size(), QString());
        for (size_t i = 0; i < table.circuits.size(); ++i)
            if (labels[index.keyOf[i]].isEmpty())
                labels[index.keyOf[i]] = toDisplay(circuitLabel(table.circuits[i]));
        columns = measuredColumns(table);
        series.clear();
        for (TrendColumn column : columns)
            series.push_back(historySeries(table, column, warnings, index, warned));
        dates = historyDateRange(table, warnings);
        // Each circuit's values in each column.
        std::vector<std::vector<size_t>> values(index.keys.size(),
                                                std::vector<size_t>(columns.size(), 0));
        for (size_t c = 0; c < columns.size(); ++c)
            for (const HistorySeries& line : series[c])
                values[line.key][c] += line.values.size();
        ticked.assign(index.keys.size(), false);
        std::vector<size_t> drawn(columns.size(), 0);
        for (const bool warnedFirst : {true, false})
            for (size_t k = 0; k < index.keys.size(); ++k) {
                if (warned[k] != warnedFirst)
                    continue;
                bool fits = true;
                for (size_t c = 0; c < columns.size(); ++c)
                    fits = fits && drawn[c] + values[k][c] <= MaxChartValues;
                if (!fits)
                    continue;
                ticked[k] = true;
                for (size_t c = 0; c < columns.size(); ++c)
                    drawn[c] += values[k][c];
            }
    }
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
    ChoiceLab = new QLabel(chartsBox);
    ChoiceLab->setObjectName(QStringLiteral("ChoiceLab"));
    ChoiceLab->setWordWrap(true);
    ChoiceLab->hide();
    chartsLayout_->addWidget(ChoiceLab);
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
    NoValuesLab->setText(shown(shown_->loading ? "HistLoading_30" : "HistNoValues_40"));
    ChoiceLab->setText(shown("HistTooMany_40"));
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
    showTable(std::make_shared<Shown>());
    if (!sites_.empty()) {
        SiteBox->setCurrentIndex(chosen);
        siteChosen(chosen);
    }
}

void HistoryWindow::siteChosen(int index) {
    if (index < 0 || static_cast<size_t>(index) >= sites_.size() || !query_)
        return;
    // The query takes its key by value: the list may change while it runs. The history is read
    // and reduced on the worker; meanwhile the window says it is loading.
    const bool started = operations_.start<std::shared_ptr<Shown>>(
        [query = query_, key = sites_[static_cast<size_t>(index)].key,
         settings = readTrendSettings(session_.program().settings())](UserInteraction&) {
            auto out = std::make_shared<Shown>();
            out->table = query(key);
            out->reduce(settings);
            return out;
        },
        [this](std::shared_ptr<Shown> read) {
            showTable(std::move(read));
            emit historyShown();
        },
        [this](std::exception_ptr failure) {
            showTable(std::make_shared<Shown>());
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                ui_.messageDlg(text("ArcCannotUse_40") + "\r" + e.what(), DialogType::Error,
                               {DialogButton::Ok});
            }
            emit historyShown();
        });
    if (!started) {
        emit historyShown();
        return;
    }
    auto loading = std::make_shared<Shown>();
    loading->loading = true;
    showTable(std::move(loading));
}

void HistoryWindow::showTable(std::shared_ptr<Shown> read) {
    shown_ = std::move(read);
    for (HistoryChart* chart : charts_)
        delete chart;
    charts_.clear();
    for (size_t c = 0; c < shown_->columns.size(); ++c) {
        const TrendColumn column = shown_->columns[c];
        auto* chart = new HistoryChart(
            shown_->table, column, std::move(shown_->series[c]), shown_->dates, shown_->ticked,
            historyChartTitle(&session_.program().texts(), column), NoValuesLab->parentWidget());
        chart->setObjectName(
            QString::fromLatin1(trendColumnName(column).data(),
                                static_cast<qsizetype>(trendColumnName(column).size())) +
            QStringLiteral("Chart"));
        chartsLayout_->insertWidget(chartsLayout_->count() - 1, chart);
        charts_.push_back(chart);
    }
    shown_->series.clear();
    NoValuesLab->setText(toDisplay(text(shown_->loading ? "HistLoading_30" : "HistNoValues_40")));
    NoValuesLab->setVisible(shown_->columns.empty() && !sites_.empty());
    ChoiceLab->setVisible(std::find(shown_->ticked.begin(), shown_->ticked.end(), false) !=
                          shown_->ticked.end());

    // The circuits, each once, in their charts' colour and with the legend's piece of their line;
    // a circuit with a warning in any column is bold and shows the warning triangle. The icons
    // repeat with the styles: each is painted once.
    const QSignalBlocker quiet(CircuitList);
    CircuitList->clear();
    // Measuring every name of a long list would hold the window: its rows are alike then.
    CircuitList->setUniformItemSizes(shown_->labels.size() > UniformListFrom);
    std::map<std::pair<size_t, bool>, QIcon> icons;
    QFont bold = CircuitList->font();
    bold.setBold(true);
    for (size_t k = 0; k < shown_->labels.size(); ++k) {
        // Filled before it is listed: a listed item tells the list of every change.
        auto* item = new QListWidgetItem(shown_->labels[k]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(shown_->ticked[k] ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, static_cast<qulonglong>(k));
        const bool warned = shown_->warned[k];
        item->setForeground(historyColour(k));
        const HistoryLineStyle style = historyStyle(k);
        const auto look = std::pair{k % 32, warned};
        auto icon = icons.find(look);
        if (icon == icons.end())
            icon = icons.emplace(look, legendIcon(style, warned, CircuitList->font())).first;
        item->setIcon(icon->second);
        if (warned)
            item->setFont(bold);
        CircuitList->addItem(item);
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
