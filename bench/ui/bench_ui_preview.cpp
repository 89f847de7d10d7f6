// SPDX-License-Identifier: GPL-3.0-or-later
// The print preview of the largest results view a file holds: 65,535 results under one root,
// opened in the main window as a user opens the file, then File › Print Preview. Each run is
// a process of its own (the benchmark runs itself with --child), so that its peak memory is
// the preview's and the document's, as the user's program has them: the time until page 1 is
// on screen, the time until the whole report is composed, and the peak memory.
#include "BenchQtMain.h"
#include "UiTestSupport.h"
#include "print/PagePrinter.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"
#include "ui/Form1.h"
#include "ui/JobRunner.h"
#include "ui/PagePrinterView.h"
#include "ui/Preview.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>

using namespace zarn;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The child: opens the file, previews the first root and prints
// "first_page_ms total_ms peak_kb_before peak_kb pages".
int previewChild(int argc, char** argv) {
    if (argc < 3)
        return 2;
    test::ProgramDir dir;
    ScriptedInteraction ui;
    TForm1 form{ProgramPaths::resolve("/nonexistent", dir.path()), &ui};
    form.startUp();
    form.openStartupFile(argv[2]);
    form.show();
    QCoreApplication::processEvents();
    const long before = peakKb();

    const auto start = Clock::now();
    form.PrintPreview1Click();
    auto* preview = form.findChild<TPreview*>();
    if (!preview)
        return 3;
    // The composition is a job: the pages are there once it has ended.
    while (form.operations().busy()) {
        QEventLoop ended;
        QObject::connect(&form.operations(), &JobRunner::ended, &ended, &QEventLoop::quit);
        ended.exec();
    }
    // Page 1 painted on screen.
    preview->PrnView->viewport()->repaint();
    const double firstPage = msSince(start);
    QCoreApplication::processEvents();
    const double total = msSince(start);
    std::printf("%.3f %.3f %ld %ld %d\n", firstPage, total, before, peakKb(),
                preview->Prn().pageCount());
    return 0;
}

struct PreviewFixture {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("large.zrn"));
    PreviewFixture() {
        // One root of 5 places with 13,107 results each: the results table full.
        test::TestDocument doc;
        test::fillSample(doc.tree, doc.table, {1, 5, 13107});
        std::ofstream(file.toStdString(), std::ios::binary) << doc.write();
    }
};

void Preview_Root65535Rows(benchmark::State& state) {
    static PreviewFixture f;
    double firstPage = 0;
    double kbBefore = 0;
    double kb = 0;
    int pages = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), f.file});
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the preview process failed");
            break;
        }
        const QStringList fields =
            QString::fromUtf8(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        if (fields.size() != 5) {
            state.SkipWithError("the preview process gave no figures");
            break;
        }
        firstPage = std::max(firstPage, fields[0].toDouble());
        state.SetIterationTime(fields[1].toDouble() / 1000.0);
        kbBefore = std::max(kbBefore, fields[2].toDouble());
        kb = std::max(kb, fields[3].toDouble());
        pages = fields[4].toInt();
    }
    state.counters["first_page_ms"] = firstPage;
    state.counters["peak_MB"] = kb / 1024.0;
    state.counters["peak_MB_before_preview"] = kbBefore / 1024.0;
    state.counters["pages"] = pages;
    state.SetLabel("goal: ms<2000 goal: first_page_ms<500 goal: peak_MB<200");
}

const bool registered = [] {
    bench::childRun() = previewChild;
    benchmark::RegisterBenchmark("Preview/Root65535Rows", Preview_Root65535Rows)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
    return true;
}();

} // namespace

ZARN_QT_BENCHMARK_MAIN()
