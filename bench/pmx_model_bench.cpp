// The shared model opened and written as PMX beside its PMD twin, on both
// host generations. Goals: loading the PMX within 1.2 times loading the
// PMD (pmx_load_times_pmd); PMX_Exporter's time over the PMX load no more
// than PMD_Exporter's over the PMD load (pmx_export_ratio_over_pmd). Both
// are timed in turn, so that a busy machine slows both alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "hostsim/hostsim.h"
#include "tests/support/test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Models {
    std::string pmd = testsupport::SharedFixture("gene/Gene_light.pmd");
    std::string pmx = testsupport::SharedFixture("gene/Gene_light.pmx");
    bool there() const { return !pmd.empty() && !pmx.empty(); }
};

// One load of the file into a fresh session; its seconds, or -1.
double Load(hostsim::Host &host, const std::string &path) {
    host.ClearSession();
    const auto start = Clock::now();
    const hostsim::ImportOutcome out = host.ImportObject(path);
    const double seconds = Seconds(start);
    return out.result == LWOBJIM_OK ? seconds : -1;
}

// One export of the current object; its seconds.
double Export(hostsim::Host &host, const char *command, const std::string &path) {
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, path});
    const auto start = Clock::now();
    host.RunCommand(command);
    return Seconds(start);
}

bool Ready(benchmark::State &state, hostsim::Host &host, const Models &models) {
    if (!models.there()) {
        state.SkipWithError("the shared fixtures gene/Gene_light.pmd and .pmx are absent");
        return false;
    }
    std::string error;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    host.SetHostVersion(static_cast<int>(state.range(0)), 2000);
    return true;
}

void BM_PmxLoad(benchmark::State &state) {
    Models models;
    hostsim::Host host;
    if (!Ready(state, host, models)) return;
    double pmd = 0, pmx = 0;
    for (auto _ : state) {
        const double a = Load(host, models.pmd), b = Load(host, models.pmx);
        if (a < 0 || b < 0) {
            state.SkipWithError("a load failed");
            return;
        }
        pmd += a;
        pmx += b;
    }
    state.counters["pmx_load_times_pmd"] = pmd > 0 ? pmx / pmd : 0;
}
BENCHMARK(BM_PmxLoad)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_PmxExport(benchmark::State &state) {
    Models models;
    hostsim::Host host;
    if (!Ready(state, host, models)) return;
    testsupport::TempDir dir;
    double pmdLoad = 0, pmdExport = 0, pmxLoad = 0, pmxExport = 0;
    for (auto _ : state) {
        const double a = Load(host, models.pmd);
        const double b = Export(host, "PMD_Exporter", dir.File("out.pmd"));
        const double c = Load(host, models.pmx);
        const double d = Export(host, "PMX_Exporter", dir.File("out.pmx"));
        if (a < 0 || c < 0) {
            state.SkipWithError("a load failed");
            return;
        }
        pmdLoad += a, pmdExport += b, pmxLoad += c, pmxExport += d;
    }
    const double pmdRatio = pmdLoad > 0 ? pmdExport / pmdLoad : 0;
    const double pmxRatio = pmxLoad > 0 ? pmxExport / pmxLoad : 0;
    state.counters["pmd_export_times_load"] = pmdRatio;
    state.counters["pmx_export_times_load"] = pmxRatio;
    state.counters["pmx_export_ratio_over_pmd"] = pmdRatio > 0 ? pmxRatio / pmdRatio : 0;
}
BENCHMARK(BM_PmxExport)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
