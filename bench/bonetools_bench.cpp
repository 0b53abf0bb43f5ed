// PMD_Bn_Refine and PMD_Bn_Init on the real model's skelegons and on a
// generated layer of 5,000, on both host generations.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "hostsim/hostsim.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kBoneLayer = 2;

std::unique_ptr<hostsim::Host> LoadedHost(int major) {
    auto host = std::make_unique<hostsim::Host>();
    std::string error;
    if (!host->LoadModule(hostsim::DefaultModulePath(), &error)) return nullptr;
    host->SetHostVersion(major, 2000);
    return host;
}

// Chains of ten skelegons, each starting at the tip of the one before, with
// "PMDX" numbers as the loader leaves them.
void GenerateLayer(hostsim::Host &host, int count) {
    hostsim::Object *object = host.scene().NewObject("bench");
    object->LayerAt(0);
    host.scene().foreground = {0};
    hostsim::Point *head = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0) {
            const float pos[3] = {static_cast<float>(i), 0, 0};
            head = object->AddPoint(0, pos);
        }
        const float tipPos[3] = {static_cast<float>(i), static_cast<float>(i % 10 + 1), 0};
        hostsim::Point *tip = object->AddPoint(0, tipPos);
        hostsim::Polygon *p = object->AddPolygon(0, LWPOLTYPE_BONE, {head, tip});
        char index[16];
        std::snprintf(index, sizeof index, "%04X", i);
        p->tags[LWID_('P', 'M', 'D', 'X')] = index;
        p->tags[LWID_('P', 'M', 'D', 'B')] = i % 10 == 0 ? "-1 0 0 0" : std::to_string(i - 1) + " 0 0 0";
        head = tip;
    }
}

void RunCommand(benchmark::State &state, const char *command, bool realModel) {
    const int major = static_cast<int>(state.range(0));
    auto host = LoadedHost(major);
    if (!host) {
        state.SkipWithError("module not loaded");
        return;
    }
    if (realModel) {
        const std::string path = testsupport::SharedFixture("gene/Gene_light.pmd");
        if (path.empty() || host->ImportObject(path).result != LWOBJIM_OK) {
            state.SkipWithError("the real model is not here");
            return;
        }
        host->scene().foreground = {kBoneLayer};
    } else {
        GenerateLayer(*host, 5000);
    }
    for (auto _ : state) benchmark::DoNotOptimize(host->RunCommand(command));
    if (!host->ContractViolations().empty()) state.SkipWithError("host contract broken");
}

void BM_RefineRealModel(benchmark::State &state) { RunCommand(state, "PMD_Bn_Refine", true); }
void BM_InitRealModel(benchmark::State &state) { RunCommand(state, "PMD_Bn_Init", true); }
void BM_Refine5000(benchmark::State &state) { RunCommand(state, "PMD_Bn_Refine", false); }
void BM_Init5000(benchmark::State &state) { RunCommand(state, "PMD_Bn_Init", false); }

}  // namespace

BENCHMARK(BM_RefineRealModel)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitRealModel)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refine5000)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Init5000)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
