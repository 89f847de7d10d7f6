// SPDX-License-Identifier: GPL-3.0-or-later
// The text export of a large structure: 2,000 nodes and 10,000 result rows (a long day's
// measurements), with two measurement tables. The baseline copies the same cells
// into one string with the delimiters and nothing else.
#include "support/ExportDocument.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace zarn;

// The fixture has 200 root nodes, each with 9 children, which makes 2,000 nodes. It also has
// result rows, heading texts, a namef table and one filled measurement table.
struct Doc : test::ExportDocument {
    Doc() {
        for (int role = 0; role < 7; ++role)
            texts.set("VGlava" + std::to_string(role) + "_0", "Heading$" + std::to_string(role));
        namef.load({"funkcija12=RCD$trip time", "funkcija3=Insulation$resistance", "velicina1=R",
                    "velicina4=Riso", "velicina3=U", "enota2=kOhm", "enota3=MOhm", "enota4=V",
                    "enota5=ms"});
        heading.setText(PrintoutHeading::Op1, "Elektro Meritve");
        heading.setText(PrintoutHeading::Site1, "Site");
        for (int r = 1; r <= 200; ++r) {
            const NodeHandle root = node(NoNode, "Distribution board " + std::to_string(r), r);
            for (int l = 1; l <= 9; ++l)
                node(root, "Socket circuit " + std::to_string(l), l);
        }
        results.setCell(1, 0, "MI 3100\r1234\r1.0\rSN 20240001\r\r\r\r");
        // block = 1 + i / 50 runs from 1 to 200. element = 1 + (i / 5) % 9 cycles through 1 to 9,
        // five rows each. For example, i = 57 gives block 2 and element 3. Odd and even i
        // alternate between the two functions.
        for (int i = 0; i < 9999; ++i) {
            const int block = 1 + i / 50;
            const int element = 1 + (i / 5) % 9;
            const int n = row("1\r" + std::to_string(block) + "\r" + std::to_string(element),
                              "\rDistribution board " + std::to_string(block) +
                                  "\rSocket circuit " + std::to_string(element) + "\r6,13",
                              i % 2 ? "12\rRCD test" : "3\rInsulation", "001002>999\r004005 0.41!",
                              "AAAPASS");
            results.setCell(col::MValues, n, "003004 230");
        }
        // A single block measurement page is added. Its first table gets rows 2 to 201 in 11
        // columns, each cell holding two values separated by \r.
        protocol.addBlockMeasurementPage();
        auto& table = protocol.blockMeasurementPage(1)->table(0);
        for (int r = 2; r < 202; ++r)
            for (int c = 0; c < 11; ++c)
                TProtocol::setTableCell(table, c, r, "0.35\r0.36");
    }
};

Doc& doc() {
    // The fixture is static, so it is built once, on the first benchmark's first call. That
    // happens before its timing loop starts.
    static Doc d;
    return d;
}

void ExportBaselineConcat(benchmark::State& state) {
    const Doc& d = doc();
    size_t size = 0;
    for (auto _ : state) {
        std::string out;
        // The size from the previous iteration is reserved. After the first pass, no iteration has
        // to grow the string while appending.
        out.reserve(size);
        for (int r = 1; r < d.results.rowCount(); ++r) {
            // Columns 1 to 6 each get a trailing tab, and every row from 1 ends with CRLF.
            for (int c = 1; c <= 6; ++c) {
                out += d.results.cell(c, r);
                out += '\t';
            }
            out += "\r\n";
        }
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
}

void ExportBuild(benchmark::State& state) {
    const Doc& d = doc();
    size_t bytes = 0;
    for (auto _ : state) {
        const auto out = buildTextExport(d.source(), {});
        bytes = out->size();
        benchmark::DoNotOptimize(out->data());
    }
    // The size of the last build is multiplied by the iteration count. This assumes every build of
    // the same document has the same size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.SetLabel("goal: ms<100");
}

// Building and writing the file (temporary file, fsync, rename), as File › Export does.
void ExportFile(benchmark::State& state) {
    const Doc& d = doc();
    const auto dir = std::filesystem::temp_directory_path() / "zarn_bench_export";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "large.TXT").string();
    // Every iteration writes to the same path, replacing the file from the previous one.
    for (auto _ : state) {
        if (!writeTextExport(d.source(), {}, path).ok)
            state.SkipWithError("write failed");
    }
    state.SetLabel("goal: ms<100");
}

} // namespace

// No iteration counts are set here, so the framework chooses how many to run.
BENCHMARK(ExportBaselineConcat)->Name("Export/Baseline_Concat")->Unit(benchmark::kMillisecond);
BENCHMARK(ExportBuild)->Name("Export/Build")->Unit(benchmark::kMillisecond);
BENCHMARK(ExportFile)->Name("Export/File")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
