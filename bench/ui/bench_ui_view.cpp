// SPDX-License-Identifier: GPL-3.0-or-later
// Refreshing the results view, widget work included: the rows of the selected node are
// selected, formatted, put into the grid and the visible part is painted.
#include "BenchQtMain.h"
#include "UiTestSupport.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/Form1.h"
#include "ui/StringGridAll.h"

#include <QTreeView>
#include <memory>

using namespace zarn;

namespace {

// Built once and shared by both view benchmarks: after start-up it holds one root with 1,000
// places of 10 results each.
struct ViewFixture {
    test::ProgramDir dir;
    ScriptedInteraction ui;
    TForm1 form{ProgramPaths::resolve("/nonexistent", dir.path()), &ui};
    ViewFixture() {
        form.startUp();
        // One root with 1,000 places of 10 results each: 10,000 rows.
        test::fillSample(form.document(), {1, 1000, 10});
        form.document().tree().setSelected(form.document().tree().firstNode());
        // A normal state and a fixed size keep the grid's visible part the same from run to run.
        form.setWindowState(Qt::WindowNoState);
        form.resize(1280, 800);
        form.show();
        QApplication::processEvents();
    }
    void refresh(NodeHandle node) {
        form.document().tree().setSelected(node);
        form.refreshView();
        // The repaint paints the visible rows synchronously, so painting falls inside the timed
        // refresh and not in a later event.
        form.findChild<TStringGridAll*>(QStringLiteral("TabelaV"))->viewport()->repaint();
        QApplication::processEvents();
    }
};

// Built lazily on first use. Its release is registered with bench::releasesBeforeExit, so the form
// is destroyed there and not during static destruction.
ViewFixture& fixture() {
    static std::unique_ptr<ViewFixture> f;
    if (!f) {
        f = std::make_unique<ViewFixture>();
        bench::releasesBeforeExit().push_back([] { f.reset(); });
    }
    return *f;
}

void ViewRefresh_BaselineLeaf(benchmark::State& state) {
    ViewFixture& f = fixture();
    // Child 500 of the root is one place with 10 results, the small baseline next to the whole
    // root.
    const NodeHandle leaf =
        f.form.document().tree().child(f.form.document().tree().firstNode(), 500);
    for (auto _ : state)
        f.refresh(leaf);
    // Read after the loop, the counter reports the grid of the last refresh.
    state.counters["rows"] =
        f.form.findChild<TStringGridAll*>(QStringLiteral("TabelaV"))->rowCount() - 1;
}

// Selecting the root fills the grid with all 10,000 rows.
void ViewRefresh_Root10000(benchmark::State& state) {
    ViewFixture& f = fixture();
    const NodeHandle root = f.form.document().tree().firstNode();
    for (auto _ : state)
        f.refresh(root);
    state.counters["rows"] =
        f.form.findChild<TStringGridAll*>(QStringLiteral("TabelaV"))->rowCount() - 1;
    state.SetLabel("goal: ms<150");
}

} // namespace

BENCHMARK(ViewRefresh_BaselineLeaf)
    ->Name("ViewRefresh/BaselineLeaf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ViewRefresh_Root10000)->Name("ViewRefresh/Root10000")->Unit(benchmark::kMillisecond);

ZARN_QT_BENCHMARK_MAIN()
