// The whole import of the real model through the simulated Modeler, beside
// reading the same file alone. Goal: the import within 25 times the read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>
#include <sys/resource.h>

#include "bench/in_turn.h"
#include "hostsim/hostsim.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"

namespace {

// An empty path is how the callers learn that the fixture is absent, so both test it before
// anything else.
std::string ModelPath() { return testsupport::SharedFixture("gene/Gene_light.pmd"); }

// The value is the high-water mark of the whole process and does not fall when memory is freed, so
// a benchmark run later also reports what an earlier one reached. A maximum of 51200 kilobytes
// gives 50.
double PeakMemoryMb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// One read of the file as the loader does it; false when it fails.
bool ReadOnce(const std::string &path) {
    char failure[64] = {};
    LWObjectImport request{};
    request.result = LWOBJIM_NOREC;
    request.filename = path.c_str();
    request.failedBuf = failure;
    request.failedLen = sizeof failure;
    pmd::PmdHeader header;
    // Zeroed at the start because PmdFreeModel below runs even when the read failed.
    pmd::PmdModel model{};
    const int read = pmd::PmdReadFile(&request, &header, &model);
    benchmark::DoNotOptimize(model.vertices);
    pmd::PmdFreeModel(&model);
    return read == 0;
}

void BM_PmdReadFile(benchmark::State &state) {
    const std::string path = ModelPath();
    if (path.empty()) {
        state.SkipWithError("the shared fixture gene/Gene_light.pmd is absent");
        return;
    }
    for (auto _ : state)
        if (!ReadOnce(path)) {
            state.SkipWithError("PmdReadFile failed");
            return;
        }
    state.counters["peak_MB"] = PeakMemoryMb();
}
BENCHMARK(BM_PmdReadFile)->Unit(benchmark::kMillisecond);

void BM_ImportActivation(benchmark::State &state) {
    const std::string path = ModelPath();
    if (path.empty()) {
        state.SkipWithError("the shared fixture gene/Gene_light.pmd is absent");
        return;
    }
    hostsim::Host host;
    std::string error;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The read alone before each import, so that a busy machine slows both
    // alike; times_read is the median of the pairs.
    std::vector<double> ratios;
    for (auto _ : state) {
        state.PauseTiming();
        const double readSeconds = benchdata::Timed([&] { ReadOnce(path); });
        state.ResumeTiming();
        hostsim::ImportOutcome out;
        const double importSeconds = benchdata::Timed([&] { out = host.ImportObject(path); });
        if (out.result != LWOBJIM_OK) {
            state.SkipWithError("the import failed");
            return;
        }
        ratios.push_back(importSeconds / readSeconds);
        state.PauseTiming();
        host.scene().objects.clear();
        host.scene().images.clear();
        host.scene().current = -1;
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = PeakMemoryMb();
    state.counters["times_read"] = benchdata::Median(ratios);
}
BENCHMARK(BM_ImportActivation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
