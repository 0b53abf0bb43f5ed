// XReadFile on a generated mesh of one million vertices and two million
// triangles, beside plain reads of the same file. The goal: the reader takes
// at most twice the time of reading the file's lines (BM_XReadAgainstLines
// times both in turn, so that a busy machine slows both alike, and reports
// the ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/large_models.h"
#include "tests/support/test_support.h"
#include "xload/x_model.h"
#include "xload/x_reader.h"

namespace {

// Gives 1,000,000 vertices and 2 * 999 * 999 = 1,996,002 triangles. The face checks in
// BM_XReadFile and ReadX are computed from it, so they follow a change.
constexpr int kGrid = 1000;  // kGrid x kGrid vertices

struct GeneratedFile {
    // Must stay declared before path: members are initialised in this order, and the constructor
    // calls dir.File to set path.
    testsupport::TempDir dir;
    std::string path;
    long long bytes = 0;

    GeneratedFile() : path(dir.File("grid.x")), bytes(benchdata::WriteGridX(path, kGrid)) {}
};

// The file is generated on the first call and then shared. Each benchmark calls this before its
// loop, which keeps the generation out of the timings.
const GeneratedFile &File() {
    static GeneratedFile file;
    return file;
}

void BM_XReadFile(benchmark::State &state) {
    const GeneratedFile &file = File();
    for (auto _ : state) {
        std::FILE *f = std::fopen(file.path.c_str(), "r");
        // A fresh model for every iteration, so the timing includes allocating its arrays and
        // destroying them.
        pmd::XModel model;
        const int32_t status = pmd::XReadFile(f, &model);
        std::fclose(f);
        // The face count is checked as well as the status, so that a read that stopped early
        // cannot pass for a fast one.
        if (status != pmd::kXOk || model.faceCount != 2 * (kGrid - 1) * (kGrid - 1)) {
            state.SkipWithError("the generated file did not read");
            break;
        }
        benchmark::DoNotOptimize(model.vertices.data());
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

// The same bytes in large blocks: what the disk and the C library give.
void BM_PlainRead(benchmark::State &state) {
    const GeneratedFile &file = File();
    // Static, so that the 64 KB do not lie on the stack.
    static char block[1 << 16];
    for (auto _ : state) {
        std::FILE *f = std::fopen(file.path.c_str(), "r");
        std::size_t total = 0, n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

// The same bytes line by line, without any parsing.
void BM_PlainLines(benchmark::State &state) {
    const GeneratedFile &file = File();
    // Longer than any line the generator writes, so each fgets takes one whole line and the count
    // is the true number of lines.
    char line[128];
    for (auto _ : state) {
        std::FILE *f = std::fopen(file.path.c_str(), "r");
        std::size_t lines = 0;
        while (std::fgets(line, sizeof line, f)) ++lines;
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

// The same loop as in BM_PlainLines, as a function so that BM_XReadAgainstLines can time it
// between two clock readings.
std::size_t ReadLines(const GeneratedFile &file) {
    char line[128];
    std::FILE *f = std::fopen(file.path.c_str(), "r");
    std::size_t lines = 0;
    while (std::fgets(line, sizeof line, f)) ++lines;
    std::fclose(f);
    return lines;
}

// The model is destroyed on return, so its release falls within the time measured by the caller.
bool ReadX(const GeneratedFile &file) {
    std::FILE *f = std::fopen(file.path.c_str(), "r");
    pmd::XModel model;
    const int32_t status = pmd::XReadFile(f, &model);
    std::fclose(f);
    benchmark::DoNotOptimize(model.vertices.data());
    return status == pmd::kXOk && model.faceCount == 2 * (kGrid - 1) * (kGrid - 1);
}

// Each iteration reads the lines, then the model; the time is the reader's.
void BM_XReadAgainstLines(benchmark::State &state) {
    using Clock = std::chrono::steady_clock;
    const GeneratedFile &file = File();
    double lines = 0, reader = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(ReadLines(file));
        const Clock::time_point middle = Clock::now();
        const bool read = ReadX(file);
        const Clock::time_point end = Clock::now();
        // Checked before the sums grow, so a failed read adds to neither side of the ratio.
        if (!read) {
            state.SkipWithError("the generated file did not read");
            break;
        }
        lines += std::chrono::duration<double>(middle - start).count();
        const double took = std::chrono::duration<double>(end - middle).count();
        reader += took;
        // Reports the reader's part alone. It works together with UseManualTime in the
        // registration below.
        state.SetIterationTime(took);
    }
    // The sum in seconds becomes milliseconds, and kAvgIterations divides it by the number of
    // iterations.
    state.counters["lines_ms"] = benchmark::Counter(lines * 1e3, benchmark::Counter::kAvgIterations);
    // A ratio of the sums, not a mean of ratios, so long iterations weigh more. Lines of 0.2 and
    // 0.4 s against reads of 0.3 and 0.6 s give 0.9 / 0.6 = 1.5.
    state.counters["reader_per_lines"] = lines > 0 ? reader / lines : 0;
    state.SetBytesProcessed(state.iterations() * file.bytes);
}

BENCHMARK(BM_XReadFile)->Unit(benchmark::kMillisecond);
// The three seconds are counted in manual time, that is the reader's alone, so the run lasts
// longer by all the line reading.
BENCHMARK(BM_XReadAgainstLines)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
