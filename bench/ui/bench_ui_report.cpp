// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a results view of 9,999 rows written as PDF by `zarnctl report`, as a user runs
// it: a separate process, timed from start to exit, with its peak memory. When LibreOffice is
// installed, the same results as delimited text converted to PDF by `soffice --headless` are the
// baseline; when it is not, the comparison says so and misses its goal.
//
// The same report with a heading logo (a 400 x 100 picture) is measured against the report
// without it, in time and in PDF size; and the largest view a file holds, 65,535 results with
// the logo, in time and peak memory.
#include "BenchQtMain.h"
#include "support/TestDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

// The rows come from the simulated instrument: 9,999 results of one place (the most the results
// table holds besides its identification row), received with `zarnctl receive`.
constexpr int Rows = 9999;

struct ReportFixture {
    QTemporaryDir dir;
    QString structure;
    QString text;
    ReportFixture() {
        QJsonArray records;
        for (int i = 0; i < Rows; ++i) {
            QJsonObject item{{"letter", "R"},
                             {"quantity", 1},
                             {"unit", 5},
                             {"text", QStringLiteral("%1.%2").arg(i % 500).arg(i % 100)}};
            records.append(QJsonObject{
                {"block", 1}, {"element", 1}, {"function", 7}, {"items", QJsonArray{item}}});
        }
        const QString json = dir.filePath(QStringLiteral("fixture.json"));
        QFile f(json);
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(QJsonObject{{"type_code", 16}, {"records", records}}).toJson());
        f.close();

        QProcess sim;
        sim.start(QStringLiteral(ZARN_BIN_DIR "/zarn-sim"),
                  {QStringLiteral("--fixture"), json, QStringLiteral("--once")});
        sim.waitForReadyRead(10000);
        const QString device = QString::fromUtf8(sim.readLine()).trimmed();
        structure = dir.filePath(QStringLiteral("site.zrn"));
        QProcess receive;
        receive.start(QStringLiteral(ZARN_BIN_DIR "/zarnctl"),
                      {QStringLiteral("receive"), QStringLiteral("--port"), device,
                       QStringLiteral("-o"), structure});
        receive.waitForFinished(300000);
        sim.waitForFinished(10000);

        // The same results as TAB-delimited text, as the text export writes them for
        // spreadsheets (multi-line cells joined by spaces).
        QProcess view;
        view.start(QStringLiteral(ZARN_BIN_DIR "/zarnctl"),
                   {QStringLiteral("view"), structure, QStringLiteral("--node"),
                    QStringLiteral("1.1"), QStringLiteral("--json")});
        view.waitForFinished(60000);
        const QJsonObject shown = QJsonDocument::fromJson(view.readAllStandardOutput()).object();
        QStringList lines;
        QJsonArray rows = shown.value(QStringLiteral("rows")).toArray();
        rows.prepend(shown.value(QStringLiteral("headings")));
        for (const QJsonValue& row : rows) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray())
                cells << cell.toString().replace(QLatin1Char('\r'), QLatin1Char(' '));
            lines << cells.join(QLatin1Char('\t'));
        }
        text = dir.filePath(QStringLiteral("site.csv"));
        QFile t(text);
        if (t.open(QIODevice::WriteOnly))
            t.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    }
};

ReportFixture& fixture() {
    static ReportFixture f;
    return f;
}

// A 400 x 100 logo with some detail, so that it does not compress to nothing.
QString writeLogo(const QTemporaryDir& dir) {
    QImage logo(400, 100, QImage::Format_RGB32);
    for (int y = 0; y < logo.height(); ++y)
        for (int x = 0; x < logo.width(); ++x)
            logo.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, ((x + y) * 3) % 256));
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    logo.save(path);
    return path;
}

void writeWithLogo(zarn::test::TestDocument& doc, const QString& logo, const QString& path) {
    doc.heading.setText(zarn::PrintoutHeading::Logo, logo.toStdString());
    doc.heading.setLogoMode(1);
    std::ofstream(path.toStdString(), std::ios::binary) << doc.write();
}

// The 9,999 rows of the first fixture with the logo, and 65,535 results under one root (the most
// a file holds) with it.
struct LogoFixture {
    QString logo;
    QString rows9999;
    QString rows65535;
    LogoFixture() {
        ReportFixture& f = fixture();
        logo = writeLogo(f.dir);
        std::ifstream in(f.structure.toStdString(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        zarn::test::TestDocument received;
        received.read(bytes.str());
        rows9999 = f.dir.filePath(QStringLiteral("logo.zrn"));
        writeWithLogo(received, logo, rows9999);
        // One root of 5 places with 13,107 results each: the results table full.
        zarn::test::TestDocument large;
        zarn::test::fillSample(large.tree, large.table, {1, 5, 13107});
        rows65535 = f.dir.filePath(QStringLiteral("large.zrn"));
        writeWithLogo(large, logo, rows65535);
    }
};

LogoFixture& logoFixture() {
    static LogoFixture f;
    return f;
}

struct Run {
    bool ok = false;
    long peakKb = 0;
};

// Runs a program to its end; the peak resident memory comes from the kernel's accounting.
Run runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    Run run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peakKb = usage.ru_maxrss;
    }
    return run;
}

int pdfPages(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(30000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

void ReportPdf_BaselineLibreOfficeText(benchmark::State& state) {
    const std::string soffice =
        QStandardPaths::findExecutable(QStringLiteral("soffice")).toStdString();
    if (soffice.empty()) {
        state.SkipWithError("LibreOffice (soffice) is not installed: no reference to compare with");
        for (auto _ : state) {
        }
        return;
    }
    ReportFixture& f = fixture();
    const std::string outDir = f.dir.filePath(QStringLiteral("office")).toStdString();
    const std::string profile =
        "-env:UserInstallation=file://" + f.dir.filePath(QStringLiteral("profile")).toStdString();
    for (auto _ : state) {
        if (!runProgram({soffice, profile, "--headless", "--infilter=CSV:9,34,76", "--convert-to",
                         "pdf", "--outdir", outDir, f.text.toStdString()})
                 .ok) {
            state.SkipWithError("soffice failed");
            break;
        }
    }
    state.counters["pages"] =
        pdfPages(QString::fromStdString(outDir) + QStringLiteral("/site.pdf"));
}

// `zarnctl report FILE --node NODE -o PDF`, timed per run; the pages, the peak memory and the
// PDF's size as counters. The PDF stays, for comparing pages before and after a change
// (scripts/compare-pdf-pages.py) when ZARN_BENCH_PDF_DIR names a folder for them.
void runReport(benchmark::State& state, const QString& structure, const char* node,
               const QString& pdfPath) {
    const std::string pdf = pdfPath.toStdString();
    // ZARNCTL runs another build's zarnctl, as in the other benchmarks that run it: the same
    // reports before a change.
    const QString other = qEnvironmentVariable("ZARNCTL");
    const std::string zarnctl = other.isEmpty() ? ZARN_BIN_DIR "/zarnctl" : other.toStdString();
    long peak = 0;
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Run run =
            runProgram({zarnctl, "report", structure.toStdString(), "--node", node, "-o", pdf});
        if (!run.ok) {
            state.SkipWithError("zarnctl report failed");
            break;
        }
        totalMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        peak = std::max(peak, run.peakKb);
    }
    // ZARN_BENCH_PDF_DIR keeps a copy of each PDF, to compare the pages of two builds.
    if (const QString keep = qEnvironmentVariable("ZARN_BENCH_PDF_DIR"); !keep.isEmpty()) {
        const QString copy = QDir(keep).filePath(QFileInfo(pdfPath).fileName());
        QFile::remove(copy);
        QFile::copy(pdfPath, copy);
    }
    const int pages = pdfPages(pdfPath);
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = double(peak) / 1024.0;
    state.counters["pdf_MB"] = double(QFile(pdfPath).size()) / (1024.0 * 1024.0);
    if (pages > 0 && state.iterations() > 0)
        state.counters["ms_per_page"] = totalMs / double(state.iterations()) / pages;
}

void ReportPdf_Zarnctl10000Rows(benchmark::State& state) {
    ReportFixture& f = fixture();
    runReport(state, f.structure, "1.1", f.dir.filePath(QStringLiteral("site.pdf")));
    // Without LibreOffice there is no ratio, and the goal is missed rather than skipped.
    state.SetLabel("goal: ratio<=0.33 goal: peak_MB<300");
}

// The same report without a logo is the baseline of the one with it.
void ReportLogo_BaselineNoLogo9999Rows(benchmark::State& state) {
    ReportFixture& f = fixture();
    runReport(state, f.structure, "1.1", f.dir.filePath(QStringLiteral("nologo.pdf")));
}

void ReportLogo_Logo9999Rows(benchmark::State& state) {
    ReportFixture& f = fixture();
    LogoFixture& l = logoFixture();
    const QString pdf = f.dir.filePath(QStringLiteral("logo.pdf"));
    runReport(state, l.rows9999, "1.1", pdf);
    const qint64 without = QFile(f.dir.filePath(QStringLiteral("nologo.pdf"))).size();
    if (without > 0)
        state.counters["size_ratio"] = double(QFile(pdf).size()) / double(without);
    state.SetLabel("goal: ratio<=1.2 goal: size_ratio<=1.2");
}

void ReportLarge_Zarnctl65535RowsLogo(benchmark::State& state) {
    ReportFixture& f = fixture();
    runReport(state, logoFixture().rows65535, "1", f.dir.filePath(QStringLiteral("large.pdf")));
    state.SetLabel("goal: ms<10000 goal: peak_MB<300");
}

const bool registered = [] {
    // Without LibreOffice the baseline reports so, and the goal against it is missed.
    benchmark::RegisterBenchmark("ReportPdf/BaselineLibreOfficeText",
                                 ReportPdf_BaselineLibreOfficeText)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(2);
    benchmark::RegisterBenchmark("ReportPdf/Zarnctl10000Rows", ReportPdf_Zarnctl10000Rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("ReportLogo/BaselineNoLogo9999Rows",
                                 ReportLogo_BaselineNoLogo9999Rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("ReportLogo/Logo9999Rows", ReportLogo_Logo9999Rows)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("ReportLarge/Zarnctl65535RowsLogo",
                                 ReportLarge_Zarnctl65535RowsLogo)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    return true;
}();

} // namespace

ZARN_QT_BENCHMARK_MAIN()
