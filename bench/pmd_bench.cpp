// PmdReadFile and PmdWriteFile against a plain single fread / fwrite of the
// same file: on a generated model of about a million vertices and on the
// real model. Goal: the reader within 1.5x of the plain read
// (ReadAgainstPlain, both timed in turn).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/in_turn.h"
#include "bench/large_models.h"
#include "module/alloc.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"

namespace {

// The files, made once: the generated one in a temporary directory.
struct Files {
    // Declared ahead of the paths, so it is built before them and destroyed after them.
    testsupport::TempDir dir;
    // Stays empty when the large model could not be written; Ready then skips each benchmark that
    // asks for this path.
    std::string generated;
    std::string real;
    // One output path for all the write benchmarks: WritePlain truncates it on opening, so every
    // plain write starts from an empty file.
    std::string output;

    Files() {
        const std::string path = dir.File("large.pmd");
        if (benchdata::WriteLargeModel(path)) generated = path;
        real = testsupport::SharedFixture("gene/Gene_light.pmd");
        output = dir.File("out.pmd");
    }
};

// The static is built on the first call, from inside a running benchmark, so merely registering
// the benchmarks writes no file. That first call makes the generated model even when only the real
// one is asked for.
Files &TheFiles() {
    static Files files;
    return files;
}

using PathOf = const std::string &(*)();
// Passed to the benchmarks as function pointers and called in their bodies, which puts off
// building the files until a benchmark runs.
const std::string &Generated() { return TheFiles().generated; }
const std::string &Real() { return TheFiles().real; }

using benchdata::FileSize;
using benchdata::ReadPlain;
using benchdata::Ready;
using benchdata::WritePlain;

// One read with the module's reader; false when it fails.
bool ReadWithReader(const std::string &path) {
    char failed[16];  // the longest failure label and its NUL
    LWObjectImport request{};
    request.result = LWOBJIM_NOREC;
    request.filename = path.c_str();
    request.failedBuf = failed;
    request.failedLen = sizeof failed;
    pmd::PmdHeader header;
    pmd::PmdModel model;
    if (pmd::PmdReadFile(&request, &header, &model) != 0) return false;
    benchmark::DoNotOptimize(model.vertices);
    // Freeing counts towards the reader's time, just as ReadPlain's malloc and free count towards
    // the plain read's.
    pmd::PmdFreeModel(&model);
    return true;
}

void PmdRead(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    for (auto _ : state)
        if (!ReadWithReader(path)) {
            // SkipWithError does not leave a range-for over the state by itself; the break has to.
            state.SkipWithError("PmdReadFile failed");
            break;
        }
    // Bytes of all iterations together, from which the library works out the throughput: 10 passes
    // over a 40 MB file count as 400 MB.
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void PlainRead(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    // Taken once before the loop, so the timed part opens, allocates, reads and closes but does
    // not look up the size.
    const long size = FileSize(path);
    for (auto _ : state)
        if (!ReadPlain(path, size)) {
            state.SkipWithError("short read");
            break;
        }
    state.SetBytesProcessed(state.iterations() * size);
}

// Both reads in each iteration (goal: reader_per_plain at most 1.5); the
// time shown is the reader's.
void ReadAgainstPlain(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    const long size = FileSize(path);
    std::vector<double> ratios;
    for (auto _ : state) {
        // Timed drops what its callable returns, so the lambdas hand their success out through
        // these captured flags.
        bool plain = false, reader = false;
        const double plainSeconds = benchdata::Timed([&] { plain = ReadPlain(path, size); });
        const double readerSeconds = benchdata::Timed([&] { reader = ReadWithReader(path); });
        if (!plain || !reader) {
            state.SkipWithError("a read failed");
            break;
        }
        // Under UseManualTime this is the only time the library sees, so each completed iteration
        // must set it; the plain read's time enters only through the ratio.
        state.SetIterationTime(readerSeconds);
        ratios.push_back(readerSeconds / plainSeconds);
    }
    // The median shrugs off a disturbed pair: ratios of 1.2, 1.3 and 4.0 give 1.3. With no
    // completed pair it is 0.
    state.counters["reader_per_plain"] = benchdata::Median(ratios);
}

// A model read once, ahead of the timed loop, and kept with its header for writing back
// repeatedly. The destructor frees it on every way out of the benchmark, after a failed read too,
// which is why the model starts value-initialised.
struct LoadedModel {
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    bool ok = false;
    explicit LoadedModel(const std::string &path) {
        char failed[16];  // the longest failure label and its NUL
        LWObjectImport request{};
        request.filename = path.c_str();
        request.failedBuf = failed;
        request.failedLen = sizeof failed;
        ok = pmd::PmdReadFile(&request, &header, &model) == 0;
    }
    ~LoadedModel() { pmd::PmdFreeModel(&model); }
};

void PmdWrite(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    LoadedModel loaded(path);
    const std::string &out = TheFiles().output;
    for (auto _ : state) {
        // Testing ok first keeps a model that failed to load away from the writer.
        if (!loaded.ok || pmd::PmdWriteFile(out.c_str(), &loaded.header, &loaded.model) != 0) {
            state.SkipWithError("PmdWriteFile failed");
            break;
        }
    }
    // The size of the file just written, not of the input, since the writer builds its output from
    // the loaded model.
    state.SetBytesProcessed(state.iterations() * FileSize(out));
}

void PlainWrite(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    // Held in memory beforehand, so the loop times writing alone.
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    const std::string &out = TheFiles().output;
    for (auto _ : state)
        if (!WritePlain(out, bytes)) {
            state.SkipWithError("plain write failed");
            break;
        }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// Both writes in each iteration; the time shown is the writer's.
void WriteAgainstPlain(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    LoadedModel loaded(path);
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    const std::string &out = TheFiles().output;
    std::vector<double> ratios;
    for (auto _ : state) {
        bool plain = false, writer = false;
        // Both sides write the same output path, one after the other: the plain side copies ready
        // bytes, the writer lays out the model anew.
        const double plainSeconds = benchdata::Timed([&] { plain = WritePlain(out, bytes); });
        const double writerSeconds = benchdata::Timed([&] {
            writer = loaded.ok && pmd::PmdWriteFile(out.c_str(), &loaded.header, &loaded.model) == 0;
        });
        if (!plain || !writer) {
            state.SkipWithError("a write failed");
            break;
        }
        state.SetIterationTime(writerSeconds);
        ratios.push_back(writerSeconds / plainSeconds);
    }
    state.counters["writer_per_plain"] = benchdata::Median(ratios);
}

// Wall-clock time, so that waiting for the disk counts as well as processor time. The second
// argument becomes part of the name, as in PmdRead/generated, and the third arrives as pathOf.
BENCHMARK_CAPTURE(PmdRead, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainRead, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmdRead, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainRead, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmdWrite, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainWrite, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmdWrite, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainWrite, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
// The paired benchmarks use manual time, because wall-clock time would take in both halves of the
// pair.
BENCHMARK_CAPTURE(ReadAgainstPlain, generated, &Generated)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(ReadAgainstPlain, real, &Real)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(WriteAgainstPlain, generated, &Generated)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(WriteAgainstPlain, real, &Real)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be global.
BENCHMARK_MAIN();
