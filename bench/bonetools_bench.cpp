// PMD_Bn_Refine, PMD_Bn_Init and PMD_Bn_Parent on the real model's skelegons
// and on generated layers of 5,000, on both host generations. The deep layer
// is one chain: the check that no link closes a loop walks its whole height.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

// Chains of chainLength skelegons, each starting at the tip of the one
// before; numbered: with "PMDX" and "PMDB" as the loader leaves them, else
// as built in Modeler, without tags.
void GenerateLayer(hostsim::Host &host, int count, int chainLength = 10, bool numbered = true) {
    hostsim::Object *object = host.scene().NewObject("bench");
    object->LayerAt(0);
    host.scene().foreground = {0};
    hostsim::Point *head = nullptr;
    for (int i = 0; i < count; ++i) {
        const int link = i % chainLength;
        if (link == 0) {
            const float pos[3] = {static_cast<float>(i), 0, 0};
            head = object->AddPoint(0, pos);
        }
        const float tipPos[3] = {static_cast<float>(i - link), static_cast<float>(link + 1), 0};
        hostsim::Point *tip = object->AddPoint(0, tipPos);
        hostsim::Polygon *p = object->AddPolygon(0, LWPOLTYPE_BONE, {head, tip});
        if (numbered) {
            char index[16];
            std::snprintf(index, sizeof index, "%04X", i);
            p->tags[LWID_('P', 'M', 'D', 'X')] = index;
            p->tags[LWID_('P', 'M', 'D', 'B')] =
                link == 0 ? "-1 0 0 0" : std::to_string(i - 1) + " 0 0 0";
        }
        head = tip;
    }
}

enum class Layer { RealModel, Chains, DeepUntagged };

void RunCommand(benchmark::State &state, const char *command, Layer layer) {
    const int major = static_cast<int>(state.range(0));
    auto host = LoadedHost(major);
    if (!host) {
        state.SkipWithError("module not loaded");
        return;
    }
    if (layer == Layer::RealModel) {
        const std::string path = testsupport::SharedFixture("gene/Gene_light.pmd");
        if (path.empty() || host->ImportObject(path).result != LWOBJIM_OK) {
            state.SkipWithError("the real model is not here");
            return;
        }
        host->scene().foreground = {kBoneLayer};
    } else if (layer == Layer::Chains) {
        GenerateLayer(*host, 5000);
    } else {
        GenerateLayer(*host, 5000, 5000, false);
    }
    const int foreground = *host->scene().foreground.begin();
    const std::vector<hostsim::Polygon *> &polygons =
        host->scene().Current()->LayerAt(foreground).polygons;
    const bool selects = std::string(command) == "PMD_Bn_Parent";
    for (auto _ : state) {
        if (selects) {
            // The first, the last and every hundredth: each commit clears the selection.
            state.PauseTiming();
            for (std::size_t i = 0; i < polygons.size(); i += 100) polygons[i]->selected = true;
            polygons.back()->selected = true;
            state.ResumeTiming();
        }
        if (layer == Layer::DeepUntagged) {
            // Untagged again, so every run links by geometry.
            state.PauseTiming();
            for (hostsim::Polygon *p : polygons) p->tags.clear();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(host->RunCommand(command));
    }
    if (!host->ContractViolations().empty()) state.SkipWithError("host contract broken");
}

void BM_RefineRealModel(benchmark::State &state) {
    RunCommand(state, "PMD_Bn_Refine", Layer::RealModel);
}
void BM_InitRealModel(benchmark::State &state) { RunCommand(state, "PMD_Bn_Init", Layer::RealModel); }
void BM_Refine5000(benchmark::State &state) { RunCommand(state, "PMD_Bn_Refine", Layer::Chains); }
void BM_Init5000(benchmark::State &state) { RunCommand(state, "PMD_Bn_Init", Layer::Chains); }
void BM_Parent5000(benchmark::State &state) { RunCommand(state, "PMD_Bn_Parent", Layer::Chains); }
void BM_InitDeep5000(benchmark::State &state) {
    RunCommand(state, "PMD_Bn_Init", Layer::DeepUntagged);
}
// A layer never numbered: the geometry links every bone.
void BM_RefineDeep5000(benchmark::State &state) {
    RunCommand(state, "PMD_Bn_Refine", Layer::DeepUntagged);
}

}  // namespace

BENCHMARK(BM_RefineRealModel)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitRealModel)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Refine5000)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Init5000)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parent5000)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitDeep5000)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefineDeep5000)->ArgName("host")->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
