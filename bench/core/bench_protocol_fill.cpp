// SPDX-License-Identifier: GPL-3.0-or-later
// Fill from Results on the largest file: 65,535 results as the simulated instrument sends
// them (continuity, insulation, loop impedance, RCD, earth resistance, voltage), decoded and
// put into a tree as a reception does, with the English texts. The baseline reads the same
// structure file's bytes into a document, which every fill of a file comes after; the fill
// makes the pages and the schedules from nothing, fills them again, and checks them.
//
// ProtocolFillCost pairs `zarnctl protocol fill` with `zarnctl convert` of the filled file in
// the same run: the convert reads the filled file and writes it; the fill reads the file
// (without a protocol, or filled a year before), fills it and writes it. The fill may cost at
// most 1.3 times the convert. The command's checks afterwards are ProtocolFill/Check.
#include "core/base/IniFile.h"
#include "core/base/TextRoutines.h"
#include "core/comm/RecordDecoder.h"
#include "core/inspection/ProtocolCheck.h"
#include "core/inspection/ProtocolFill.h"
#include "core/instrument/ResultsReception.h"
#include "sim/InstrumentSimulator.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zarn;

struct Doc {
    test::TestDocument d;
    NamefTables namef;
    std::string bytes;
    std::string filled; // the same file after a fill

    Doc() {
        const auto lng = IniDocument::load(std::string(ZARN_DATA_DIR) + "/ENGLISH.LNG");
        if (!lng)
            throw std::runtime_error("ENGLISH.LNG not found");
        namef.load(lng->entries("NAMEF"));
        for (const std::string& key : lng->keys("LANGUAGE"))
            if (key.starts_with("Glava"))
                d.texts.set(key, text::replaceChar(lng->read("LANGUAGE", key), '$', '\r'));
        d.heading.setText(PrintoutHeading::Site1, "Site");
        d.table.setCell(1, 0, "INSTALLATION TESTER\rMI 16\r\rSN 1\r\r\r\r");
        for (const std::string& payload : generatedRecords(structfile::MaxRows - 1))
            insertReceivedRow(d.table, decodeRecord(payload, namef).cells);
        ScriptedInteraction ui;
        rebuildTreeFromResults(d.table, d.tree, ui, d.texts);
        bytes = d.write();
        fillProtocol(d.protocol, source(), {});
        filled = d.write();
        d.protocol.clearProtocol(nullptr);
    }

    ProtocolSource source() const { return {d.tree, d.table, d.heading, namef}; }
};

Doc& doc() {
    static Doc d;
    return d;
}

void ProtocolFillBaselineReadFile(benchmark::State& state) {
    Doc& d = doc();
    test::TestDocument target;
    for (auto _ : state) {
        const auto result = target.read(d.bytes);
        benchmark::DoNotOptimize(result.trusted);
    }
    state.SetLabel(std::to_string(d.d.table.resultCount()) + " results");
}

void ProtocolFillFromNothing(benchmark::State& state) {
    Doc& d = doc();
    const ProtocolSource source = d.source();
    FillReport report;
    for (auto _ : state) {
        TProtocol protocol(d.d.texts);
        report = fillProtocol(protocol, source, {});
        benchmark::DoNotOptimize(report.cellsFilled);
    }
    state.counters["pages"] = report.pagesAdded;
    state.counters["rows"] = report.rowsAdded;
    state.counters["cells"] = report.cellsFilled;
    state.SetLabel("goal: ms<100");
}

void ProtocolFillAgain(benchmark::State& state) {
    Doc& d = doc();
    const ProtocolSource source = d.source();
    TProtocol protocol(d.d.texts);
    fillProtocol(protocol, source, {});
    for (auto _ : state) {
        const FillReport report = fillProtocol(protocol, source, {});
        benchmark::DoNotOptimize(report.cellsFilled);
    }
    state.SetLabel("goal: ms<100");
}

void ProtocolFillCheck(benchmark::State& state) {
    Doc& d = doc();
    const ProtocolSource source = d.source();
    TProtocol protocol(d.d.texts);
    fillProtocol(protocol, source, {});
    size_t findings = 0;
    for (auto _ : state) {
        const auto list = checkProtocol(protocol, CheckLimits{}, &source);
        findings = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["findings"] = static_cast<double>(findings);
}

// A document to read into, with the texts of the measurement tables.
struct Target {
    test::TestDocument t;
    explicit Target(const Doc& d) { t.texts = d.d.texts; }
    ProtocolSource source(const Doc& d) const { return {t.tree, t.table, t.heading, d.namef}; }
};

void ProtocolFillCostBaselineConvert(benchmark::State& state) {
    Doc& d = doc();
    Target target(d);
    size_t written = 0;
    for (auto _ : state) {
        const auto result = target.t.read(d.filled);
        benchmark::DoNotOptimize(result.trusted);
        written = target.t.write().size();
    }
    state.counters["bytes"] = static_cast<double>(written);
}

// Reads `file`, fills it and writes it, as `zarnctl protocol fill` does before its checks.
void fillFile(benchmark::State& state, const std::string& file) {
    Doc& d = doc();
    Target target(d);
    size_t written = 0;
    for (auto _ : state) {
        const auto result = target.t.read(file);
        benchmark::DoNotOptimize(result.trusted);
        const ProtocolSource source = target.source(d);
        const FillReport report = fillProtocol(target.t.protocol, source, {});
        benchmark::DoNotOptimize(report.cellsFilled);
        written = target.t.write().size();
    }
    state.counters["bytes"] = static_cast<double>(written);
    state.SetLabel("goal: ratio<=1.3");
}

void ProtocolFillCostNewProtocol(benchmark::State& state) {
    fillFile(state, doc().bytes);
}

void ProtocolFillCostFilledBefore(benchmark::State& state) {
    fillFile(state, doc().filled);
}

} // namespace

BENCHMARK(ProtocolFillCostBaselineConvert)
    ->Name("ProtocolFillCost/BaselineConvert")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolFillCostNewProtocol)
    ->Name("ProtocolFillCost/NewProtocol")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolFillCostFilledBefore)
    ->Name("ProtocolFillCost/FilledBefore")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolFillBaselineReadFile)
    ->Name("ProtocolFill/BaselineReadFile")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolFillFromNothing)->Name("ProtocolFill/FromNothing")->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolFillAgain)->Name("ProtocolFill/Again")->Unit(benchmark::kMillisecond);
BENCHMARK(ProtocolFillCheck)->Name("ProtocolFill/Check")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
