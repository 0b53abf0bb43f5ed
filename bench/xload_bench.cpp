// XReadFile on a generated mesh of one million vertices and two million
// triangles, beside plain reads of the same file. The goal: the reader takes
// at most twice the time of reading the file's lines (BM_XReadAgainstLines
// times both in turn, so that a busy machine slows both alike, and reports
// the ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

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

    GeneratedFile() : path(dir.File("grid.x")) {
        std::FILE *f = std::fopen(path.c_str(), "w");
        if (!f) return;
        std::fprintf(f, "xof 0302txt 0032\n");
        // The template and the material stand ahead of the mesh, so the reader has to get past
        // both before it meets the vertices.
        std::fprintf(f, "template Vector {\n <3d82ab5e-62da-11cf-ab39-0020af71e433>\n FLOAT x;\n}\n");
        std::fprintf(f, "Material grid {\n 0.8;0.8;0.8;1.0;;\n 32.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n}\n");
        std::fprintf(f, "Mesh grid {\n %d;\n", kGrid * kGrid);
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                std::fprintf(f, " %.6f;%.6f;%.6f;%c\n", x * 0.01, y * 0.01, (x ^ y) * 0.0001,
                             x == kGrid - 1 && y == kGrid - 1 ? ';' : ',');
        const int cells = (kGrid - 1) * (kGrid - 1);
        std::fprintf(f, " %d;\n", cells * 2);
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x) {
                // The corners go round the cell as a, b, c, d, and the diagonal a-c splits it. The
                // first cell writes the faces 0,1,1001 and 0,1001,1000.
                const int a = y * kGrid + x, b = a + 1, c = a + kGrid + 1, d = a + kGrid;
                // True only for x and y both 998, the final cell, whose second triangle ends the
                // face list.
                const bool last = x + 2 == kGrid && y + 2 == kGrid;
                std::fprintf(f, " 3;%d,%d,%d;,\n 3;%d,%d,%d;%c\n", a, b, c, a, c, d, last ? ';' : ',');
            }
        // The texture coordinates are nested in the mesh, so the mesh's own brace is closed only
        // after theirs. They run from 0 to 0.999.
        std::fprintf(f, " MeshTextureCoords {\n  %d;\n", kGrid * kGrid);
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                std::fprintf(f, "  %.6f;%.6f;%c\n", x / double(kGrid), y / double(kGrid),
                             x == kGrid - 1 && y == kGrid - 1 ? ';' : ',');
        std::fprintf(f, " }\n}\n");
        // Taken before fclose, while the position still stands at the end of what was written. It
        // stays 0 if the file could not be created.
        bytes = std::ftell(f);
        std::fclose(f);
    }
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
