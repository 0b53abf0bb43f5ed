// The exporter's costs: point normals of a large layer, and the export of
// the real model after its import in both host generations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include "bench/in_turn.h"
#include "export/point_normals.h"
#include "hostsim/hostsim.h"
#include "module/alloc.h"
#include "tests/support/test_support.h"

namespace {

// A grid of triangles read through a mesh info of our own.
struct GridMesh {
    LWMeshInfo info{};
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<int, 3>> triangles;

    explicit GridMesh(int side) {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                points.push_back({float(x), float(y), std::sin(float(x * y) * 0.01f)});
        for (int y = 0; y + 1 < side; ++y)
            for (int x = 0; x + 1 < side; ++x) {
                const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
                triangles.push_back({a, b, d});
                triangles.push_back({a, d, c});
            }
        info.priv = this;
        info.numPolygons = [](LWMeshInfo *m) { return int(Self(m)->triangles.size()); };
        info.scanPolys = [](LWMeshInfo *m, LWPolScanFunc *f, void *d) {
            for (std::size_t i = 0; i < Self(m)->triangles.size(); ++i)
                if (size_t r = f(d, reinterpret_cast<LWPolID>(i + 1))) return r;
            return size_t{0};
        };
        info.polSize = [](LWMeshInfo *, LWPolID) { return 3; };
        info.polVertex = [](LWMeshInfo *m, LWPolID p, int v) {
            const int point = Self(m)->triangles[reinterpret_cast<uintptr_t>(p) - 1][v];
            return reinterpret_cast<LWPntID>(uintptr_t(point) + 1);
        };
        info.pntBasePos = [](LWMeshInfo *m, LWPntID id, LWFVector pos) {
            const auto &p = Self(m)->points[reinterpret_cast<uintptr_t>(id) - 1];
            pos[0] = p[0], pos[1] = p[1], pos[2] = p[2];
        };
    }
    static GridMesh *Self(LWMeshInfo *m) { return static_cast<GridMesh *>(m->priv); }
};

void BM_PointNormals30000(benchmark::State &state) {
    GridMesh mesh(174);  // 30,276 points, 59,858 triangles
    std::vector<LWPntID> ids;
    for (std::size_t i = 0; i < mesh.points.size(); ++i) ids.push_back(reinterpret_cast<LWPntID>(i + 1));
    for (auto _ : state) {
        float *normals = pmd::ComputePointNormals(&mesh.info, ids.data(), int(ids.size()));
        benchmark::DoNotOptimize(normals);
        pmd::Release(normals);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(ids.size()));
}
BENCHMARK(BM_PointNormals30000)->Unit(benchmark::kMillisecond);

// What the host's answers cannot undercut: one call through a function
// table per question, to a function that answers at once.
extern "C" int NoValue(LWMeshInfo *, LWPntID point, float *, void *) { return point == nullptr; }

double BareCallSeconds(uint64_t questions) {
    LWMeshInfo table{};
    table.pntVIDGet = NoValue;
    LWMeshInfo *volatile mesh = &table;  // asked afresh per call, as through the module's pointer
    int found = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t q = 0; q < questions; ++q) {
        LWMeshInfo *m = mesh;
        found += m->pntVIDGet(m, reinterpret_cast<LWPntID>(q + 1), nullptr, nullptr);
    }
    benchmark::DoNotOptimize(found);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The exporter's loop over a run of points: the module's side of a question.
[[gnu::noinline]] std::size_t AskAll(LWMeshInfo *mesh, const std::vector<LWPntID> &ids, float *values) {
    auto *const valueOf = mesh->pntVGet;
    std::size_t found = 0;
    for (LWPntID id : ids) found += static_cast<std::size_t>(valueOf(mesh, id, values));
    return found;
}

// One vertex-map question as the host answers it, against a bare call,
// measured in turn: every point of a layer of the real model's size asked
// about a morph map that moves one point in eight (in runs, as a morph
// moves a region), most answers "none".
void BM_HostQuestion(benchmark::State &state) {
    hostsim::Host host;
    auto made = std::make_unique<hostsim::Object>();
    hostsim::Object *object = made.get();
    host.scene().AddObject(std::move(made));
    constexpr int kPoints = 28646;
    std::vector<LWPntID> ids;
    std::size_t moved = 0;
    hostsim::VMap *morph = object->GetVMap(LWVMAP_MORF, "0_a", 3);
    for (int i = 0; i < kPoints; ++i) {
        const float pos[3] = {float(i), 0, 0};
        hostsim::Point *point = object->AddPoint(1, pos);
        ids.push_back(reinterpret_cast<LWPntID>(point));
        if ((i / 64) % 8 == 0) {
            morph->values[point] = {0.5f, 0.25f, 0.125f};
            ++moved;
        }
    }
    auto *objects = static_cast<LWObjectFuncs *>(hostsim::Host::Global()(LWOBJECTFUNCS_GLOBAL, 0));
    LWMeshInfo *mesh = objects ? objects->layerMesh(0, 1) : nullptr;
    if (!mesh) {
        state.SkipWithError("no mesh of layer 1");
        return;
    }
    mesh->pntVSelect(mesh, mesh->pntVLookup(mesh, LWVMAP_MORF, "0_a"));
    float values[3];
    std::vector<double> ratios;
    std::size_t found = 0;
    for (auto _ : state) {
        const double host = benchdata::Timed([&] { found = AskAll(mesh, ids, values); });
        const double bare = BareCallSeconds(ids.size());
        state.SetIterationTime(host);
        ratios.push_back(host / bare);
    }
    mesh->destroy(mesh);
    if (found != moved) state.SkipWithError("the map's values were not all found");
    state.counters["ns_per_question"] =
        benchmark::Counter(double(ids.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["times_bare_call"] = benchdata::Median(ratios);
}
BENCHMARK(BM_HostQuestion)->UseManualTime()->Unit(benchmark::kMicrosecond);

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void ClearScene(hostsim::Host &host) {
    host.scene().objects.clear();
    host.scene().images.clear();
    host.scene().current = -1;
    host.ClearMessages();
}

// Each iteration imports the model into a fresh scene and exports it, both
// timed, so that a busy machine slows the two alike; the figures are the
// medians of the iterations' ratios. The time shown is the export's.
void BM_RealModel(benchmark::State &state, bool exportToo) {
    const std::string model = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (model.empty()) {
        state.SkipWithError("../shared is absent");
        return;
    }
    testsupport::TempDir dir;
    hostsim::Host host;
    std::string error;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    host.SetHostVersion(static_cast<int>(state.range(0)), 0);
    std::vector<double> ratios, bareRatios;
    uint64_t questions = 0;
    for (auto _ : state) {
        ClearScene(host);
        auto start = std::chrono::steady_clock::now();
        const bool imported = host.ImportObject(model).result == 0;
        const double importSeconds = Seconds(start);
        if (!imported) {
            state.SkipWithError("the loader did not take the model");
            break;
        }
        if (!exportToo) {
            state.SetIterationTime(importSeconds);
            continue;
        }
        const uint64_t questionsBefore = host.VertexMapQuestions();
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File("out.pmd")});
        start = std::chrono::steady_clock::now();
        host.RunCommand("PMD_Exporter");
        const double exportSeconds = Seconds(start);
        state.SetIterationTime(exportSeconds);
        questions = host.VertexMapQuestions() - questionsBefore;
        ratios.push_back(exportSeconds / importSeconds);
        bareRatios.push_back(BareCallSeconds(questions) / importSeconds);
    }
    if (!ratios.empty()) {
        state.counters["times_import"] = benchdata::Median(ratios);
        // The vertex-map questions one export asks, and what they would cost
        // against a host answering each at once.
        state.counters["host_questions"] = static_cast<double>(questions);
        state.counters["bare_calls_times_import"] = benchdata::Median(bareRatios);
    }
}
BENCHMARK_CAPTURE(BM_RealModel, Export, true)
    ->Arg(8)->Arg(9)->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealModel, Import, false)->Arg(8)->Arg(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
