// The shared model opened and written as PMX beside its PMD twin, on both
// host generations. Goals: loading the PMX within 1.2 times loading the
// PMD (pmx_load_times_pmd); PMX_Exporter's time over the PMX load no more
// than PMD_Exporter's over the PMD load (pmx_export_ratio_over_pmd). Both
// are timed in turn, so that a busy machine slows both alike: each
// iteration runs both sides, and a figure is the median of the iterations'
// ratios. The time shown is the PMX side's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/in_turn.h"
#include "hostsim/hostsim.h"
#include "tests/support/test_support.h"

namespace {

struct Models {
    std::string pmd = testsupport::SharedFixture("gene/Gene_light.pmd");
    std::string pmx = testsupport::SharedFixture("gene/Gene_light.pmx");
    bool there() const { return !pmd.empty() && !pmx.empty(); }
};

// One load of the file into a fresh session; its seconds, or -1.
double Load(hostsim::Host &host, const std::string &path) {
    host.ClearSession();
    int result = -1;
    const double seconds = benchdata::Timed([&] { result = host.ImportObject(path).result; });
    return result == LWOBJIM_OK ? seconds : -1;
}

// One export of the current object; its seconds.
double Export(hostsim::Host &host, const char *command, const std::string &path) {
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, path});
    return benchdata::Timed([&] { host.RunCommand(command); });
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
    std::vector<double> ratios;
    for (auto _ : state) {
        const double a = Load(host, models.pmd), b = Load(host, models.pmx);
        if (a <= 0 || b < 0) {
            state.SkipWithError("a load failed");
            return;
        }
        state.SetIterationTime(b);
        ratios.push_back(b / a);
    }
    state.counters["pmx_load_times_pmd"] = benchdata::Median(ratios);
}
BENCHMARK(BM_PmxLoad)->Arg(8)->Arg(9)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);

void BM_PmxExport(benchmark::State &state) {
    Models models;
    hostsim::Host host;
    if (!Ready(state, host, models)) return;
    testsupport::TempDir dir;
    std::vector<double> pmdRatios, pmxRatios, over;
    for (auto _ : state) {
        const double a = Load(host, models.pmd);
        const double b = Export(host, "PMD_Exporter", dir.File("out.pmd"));
        const double c = Load(host, models.pmx);
        const double d = Export(host, "PMX_Exporter", dir.File("out.pmx"));
        if (a <= 0 || c <= 0 || b <= 0) {
            state.SkipWithError("a load failed");
            return;
        }
        state.SetIterationTime(d);
        pmdRatios.push_back(b / a);
        pmxRatios.push_back(d / c);
        over.push_back((d / c) / (b / a));
    }
    state.counters["pmd_export_times_load"] = benchdata::Median(pmdRatios);
    state.counters["pmx_export_times_load"] = benchdata::Median(pmxRatios);
    state.counters["pmx_export_ratio_over_pmd"] = benchdata::Median(over);
}
BENCHMARK(BM_PmxExport)->Arg(8)->Arg(9)->UseManualTime()->MinTime(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
