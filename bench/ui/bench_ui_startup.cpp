// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up to the first shown window with the English language: the zarn program itself,
// launched with --exit-when-shown, and the same work in-process without the process start.
#include "BenchQtMain.h"
#include "UiTestSupport.h"
#include "ui/Form1.h"

#include <QProcess>

using namespace zarn;

namespace {

// Each iteration starts the zarn program as a separate process and waits up to 10 s for it to
// exit. A timeout or a non-zero exit code ends the whole run with an error, so the times are never
// averaged over failed starts.
void Startup_Program(benchmark::State& state) {
    test::ProgramDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A platform the caller has already chosen is kept; only when none is set does the child run
    // offscreen, with no display needed.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = QStringLiteral(ZARN_BIN_DIR "/zarn");
    const QStringList args{QStringLiteral("--program-dir"), QString::fromStdString(dir.path()),
                           QStringLiteral("--exit-when-shown")};
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForFinished(10000) || p.exitCode() != 0) {
            state.SkipWithError("zarn did not start");
            break;
        }
    }
    state.SetLabel("goal: ms<400");
}

// The same start-up without the process: paths are resolved once outside the timed loop, and each
// iteration builds, starts and shows a fresh form.
void Startup_InProcess(benchmark::State& state) {
    test::ProgramDir dir;
    const ProgramPaths paths = ProgramPaths::resolve("/nonexistent", dir.path());
    for (auto _ : state) {
        TForm1 form(paths);
        if (!form.startUp()) {
            state.SkipWithError("start-up failed");
            break;
        }
        form.show();
        // Pending events run inside the iteration, so the work that showing queues is timed too.
        QApplication::processEvents();
    }
}

} // namespace

// A fixed ten iterations, because every one of them costs a process start.
BENCHMARK(Startup_Program)
    ->Name("Startup/EnglishProgram")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(Startup_InProcess)->Name("Startup/EnglishInProcess")->Unit(benchmark::kMillisecond);

ZARN_QT_BENCHMARK_MAIN()
