// SPDX-License-Identifier: GPL-3.0-or-later
// Opening File › Inspection Protocol… on a protocol of 500 pages, up to its first page shown
// and painted, against opening it on a protocol of one page in the same run.
#include "BenchQtMain.h"
#include "UiTestSupport.h"
#include "core/inspection/ProtocolDefaults.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/Form1.h"
#include "ui/protocol/ProtocolWindow.h"

#include <QScrollArea>
#include <memory>

using namespace zarn;

namespace {

struct ProtocolFixture {
    test::ProgramDir dir;
    ScriptedInteraction ui;
    TForm1 form{ProgramPaths::resolve("/nonexistent", dir.path()), &ui};
    ProtocolFixture() {
        form.startUp();
        test::fillSample(form.document());
        form.show();
        QApplication::processEvents();
    }
    // A protocol as a large installation has it: per object page 4 blocks, each with its
    // block page and a schedule of 12 typed circuits.
    void makePages(int pages) {
        TProtocol& p = form.document().protocol();
        while (p.pageCount() > 0)
            p.removePage(p.pageCount());
        while (p.pageCount() < pages) {
            const int n = p.pageCount();
            const PageKind kind = n % 9 == 0   ? PageKind::Object
                                  : n % 2 == 1 ? PageKind::Block
                                               : PageKind::BlockMeasurement;
            const TPages e = addNewPage(p, kind, nullptr);
            if (TFormPage* f = p.formPage(e)) {
                f->objectName = "Object " + std::to_string(n / 9);
                f->blockName = "Board " + std::to_string(n);
                f->setEdit(1, std::to_string(n));
            } else {
                TMeasurementPage& m = *p.measurementPage(e);
                m.setObjectName(0, "Object " + std::to_string(n / 9));
                m.setBlockName(0, "Board " + std::to_string(n - 1));
                for (int r = 2; r < 14; ++r) {
                    m.setTableCell(0, 0, r, std::to_string(r - 1));
                    m.setTableCell(0, 1, r, "Circuit " + std::to_string(r - 1));
                    m.setTableCell(0, 5, r, "> 999");
                }
            }
        }
    }
    // Opens the window and waits until its first page is shown and painted.
    void open() {
        ProtocolWindow window(form.undo(), form.operations(), &form);
        window.show();
        window.PageArea->widget()->repaint();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.currentPage());
    }
};

ProtocolFixture& fixture() {
    static std::unique_ptr<ProtocolFixture> f;
    if (!f) {
        f = std::make_unique<ProtocolFixture>();
        bench::releasesBeforeExit().push_back([] { f.reset(); });
    }
    return *f;
}

void OpenProtocol_BaselineOnePage(benchmark::State& state) {
    ProtocolFixture& f = fixture();
    f.makePages(1);
    for (auto _ : state)
        f.open();
}

void OpenProtocol_500Pages(benchmark::State& state) {
    ProtocolFixture& f = fixture();
    f.makePages(500);
    for (auto _ : state)
        f.open();
    state.counters["pages"] = f.form.document().protocol().pageCount();
    state.SetLabel("goal: ms<300");
}

} // namespace

BENCHMARK(OpenProtocol_BaselineOnePage)
    ->Name("OpenProtocol/BaselineOnePage")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenProtocol_500Pages)->Name("OpenProtocol/500Pages")->Unit(benchmark::kMillisecond);

ZARN_QT_BENCHMARK_MAIN()
