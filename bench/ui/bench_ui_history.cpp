// SPDX-License-Identifier: GPL-3.0-or-later
// The History window showing a site, from the query's start to the charts painted: the worker
// reads and reduces the table, the window draws the circuits ticked at first. The four
// inspections of the window tests' site are the reference; a site of 500 circuits × 20
// inspections is the goal's case (under 1 s), and the largest inspection, 65,535 places seven
// times, shows that no size stops the window. AllLines500x20 is what the window did before:
// every circuit's lines drawn on the window thread.
#include "BenchQtMain.h"
#include "UiTestSupport.h"
#include "core/inspection/CircuitHistory.h"
#include "print/HistoryPlot.h"
#include "support/HistoryTables.h"
#include "support/ScriptedInteraction.h"
#include "ui/Form1.h"
#include "ui/HistoryChart.h"
#include "ui/HistoryWindow.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <memory>
#include <stdexcept>

using namespace zarn;

namespace {

struct HistoryFixture {
    test::ProgramDir dir;
    ScriptedInteraction ui;
    TForm1 form{ProgramPaths::resolve("/nonexistent", dir.path()), &ui};
    std::unique_ptr<HistoryWindow> window;
    HistoryFixture() {
        form.startUp();
        window = std::make_unique<HistoryWindow>(form.session(), form.operations().interaction(),
                                                 form.operations(), nullptr);
        window->resize(1000, 720);
        window->show();
        QApplication::processEvents();
    }
    // Shows `table` as the site's history and paints the window.
    void show(const std::shared_ptr<const HistoryTable>& table) {
        QSignalSpy shown(window.get(), &HistoryWindow::historyShown);
        window->showSites(
            {{"site", "Site"}}, [table](const std::string&) { return *table; }, "site");
        if (shown.count() == 0 && !shown.wait(600000))
            throw std::runtime_error("the history never came");
        window->repaint();
        QApplication::processEvents();
    }
};

HistoryFixture& fixture() {
    static std::unique_ptr<HistoryFixture> f;
    if (!f) {
        f = std::make_unique<HistoryFixture>();
        bench::releasesBeforeExit().push_back([] { f.reset(); });
    }
    return *f;
}

void countLines(benchmark::State& state, const HistoryWindow& window) {
    qsizetype series = 0;
    for (HistoryChart* chart : window.charts())
        series += chart->chart()->series().size();
    state.counters["circuits"] = static_cast<double>(historyCircuits(window.table()).size());
    state.counters["series"] = static_cast<double>(series);
}

void History_Site4x4(benchmark::State& state) {
    HistoryFixture& f = fixture();
    const auto table = std::make_shared<const HistoryTable>(test::historyTableOfASite());
    for (auto _ : state)
        f.show(table);
    countLines(state, *f.window);
}

void History_Site500x20(benchmark::State& state) {
    HistoryFixture& f = fixture();
    const auto table = std::make_shared<const HistoryTable>(test::historyTableOfSize(500, 20));
    for (auto _ : state)
        f.show(table);
    countLines(state, *f.window);
    state.SetLabel("goal: ms<1000");
}

// Before: the warnings and every circuit's lines of every column on the window thread.
void History_AllLines500x20(benchmark::State& state) {
    HistoryFixture& f = fixture();
    const HistoryTable table = test::historyTableOfSize(500, 20);
    for (auto _ : state) {
        const std::vector<HistoryWarning> warnings = analyse(table, TrendSettings{});
        QPixmap canvas(1000, 320);
        for (TrendColumn column : measuredColumns(table)) {
            HistoryChart chart(table, column, warnings, historyChartTitle(nullptr, column));
            chart.resize(canvas.size());
            QPainter painter(&canvas);
            chart.render(&painter);
        }
    }
    (void)f;
}

void History_Site65535x7(benchmark::State& state) {
    HistoryFixture& f = fixture();
    const auto table = std::make_shared<const HistoryTable>(test::historyTableOfSize(65535, 7));
    for (auto _ : state)
        f.show(table);
    countLines(state, *f.window);
}

} // namespace

BENCHMARK(History_Site4x4)->Name("History/Site4x4")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(History_Site500x20)
    ->Name("History/Site500x20")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(History_AllLines500x20)
    ->Name("History/AllLines500x20")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(History_Site65535x7)
    ->Name("History/Site65535x7")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

ZARN_QT_BENCHMARK_MAIN()
