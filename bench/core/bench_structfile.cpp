// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and saving the largest structure a file may hold (2,000 nodes, 65,536 rows of 10
// columns), each compared with plain reading and writing of the same bytes: getline over the
// file, and the system calls of a safe replacement of it.
#include "core/structfile/StructFile.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace {

using namespace zarn;

using test::TempDir;
using test::TestDocument;

struct Fixture {
    TempDir dir{"zarn-bench-structfile"};
    std::string path;
    std::string bytes;
    Fixture() {
        TestDocument d;
        fillLarge(d);
        bytes = d.write();
        path = dir.write("large.zs", bytes);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void OpenBaselineGetline(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        std::ifstream in(f.path, std::ios::binary);
        std::string line;
        size_t lines = 0;
        while (std::getline(in, line))
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

void OpenReader(benchmark::State& state) {
    const auto& f = fixture();
    TestDocument d; // opening replaces the document in memory, as the program does
    for (auto _ : state) {
        const auto result = readStructureFile(f.path, d.parts, {});
        if (!result.trusted || d.table.rowCount() != structfile::MaxRows ||
            d.tree.nodeCount() != 2000)
            state.SkipWithError("the file did not read back");
        benchmark::DoNotOptimize(d.table.rowCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
    state.SetLabel("goal: ratio<=2");
}

// Every save variant makes the file durable (fsync), as a save must. The reference is the
// plain system calls of a safe replacement, which the writer makes too: the bytes into a new
// file beside the target, fsync, rename over the target, fsync of the folder (without the
// last two, a crash could leave neither the old file nor the new one). Writing over the target
// in place with one write and one fsync is shown beside it, to see what the safety costs.
bool writeDurably(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                    ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

void SaveBaselineReplace(benchmark::State& state) {
    const auto& f = fixture();
    const std::string target = f.dir.file("baseline.zs");
    const std::string temporary = f.dir.file(".baseline.zs.tmp");
    for (auto _ : state) {
        const int folder = ::open(f.dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!writeDurably(temporary, f.bytes) || ::rename(temporary.c_str(), target.c_str()) != 0 ||
            folder < 0 || ::fsync(folder) != 0)
            state.SkipWithError("write failed");
        ::close(folder);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
}

void SaveInPlace(benchmark::State& state) {
    const auto& f = fixture();
    const std::string target = f.dir.file("inplace.zs");
    for (auto _ : state) {
        if (!writeDurably(target, f.bytes))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
    state.SetLabel("one write and fsync over the old file: not safe, for comparison");
}

void SaveWriter(benchmark::State& state) {
    const auto& f = fixture();
    TestDocument d;
    fillLarge(d);
    const std::string target = f.dir.file("writer.zs");
    for (auto _ : state) {
        if (!saveStructureFile(target, d.parts, structfile::ProductFamily, {}).ok)
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes.size()));
    state.SetLabel("goal: ratio<=1.5");
}

} // namespace

BENCHMARK(OpenBaselineGetline)->Name("Open/Baseline_Getline")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenReader)->Name("Open/Reader")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveBaselineReplace)
    ->Name("Save/Baseline_WriteFsyncRename")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SaveInPlace)->Name("Save/PlainWriteFsyncInPlace")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveWriter)->Name("Save/Writer")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
