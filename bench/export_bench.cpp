// The exporter's costs: point normals of a large layer, and the export of
// the real model after its import in both host generations.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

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

// The import of the model into a fresh scene, in seconds (the best of a few).
double ImportSeconds(hostsim::Host &host, const std::string &model) {
    double best = 0;
    for (int k = 0; k < 5; ++k) {
        const auto start = std::chrono::steady_clock::now();
        host.ImportObject(model);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (k == 0 || seconds < best) best = seconds;
        host.scene().objects.clear();
        host.scene().images.clear();
        host.scene().current = -1;
    }
    return best;
}

// What the host's answers cannot undercut: one call through a function
// table per question, to a function that answers at once.
extern "C" int NoValue(LWMeshInfo *, LWPntID point, float *, void *) { return point == nullptr; }

double BareCallSeconds(uint64_t questions) {
    LWMeshInfo table{};
    table.pntVIDGet = NoValue;
    LWMeshInfo *volatile mesh = &table;  // asked afresh per call, as through the module's pointer
    double best = 0;
    for (int k = 0; k < 5; ++k) {
        int found = 0;
        const auto start = std::chrono::steady_clock::now();
        for (uint64_t q = 0; q < questions; ++q) {
            LWMeshInfo *m = mesh;
            found += m->pntVIDGet(m, reinterpret_cast<LWPntID>(q + 1), nullptr, nullptr);
        }
        benchmark::DoNotOptimize(found);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (k == 0 || seconds < best) best = seconds;
    }
    return best;
}

// Import once per run, then export repeatedly; the import alone for scale
// (each import into a scene of its own, as the export's was).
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
    const double importSeconds = exportToo ? ImportSeconds(host, model) : 0;
    if (exportToo && host.ImportObject(model).result != 0) {
        state.SkipWithError("the loader did not take the model");
        return;
    }
    double exportSeconds = 0;
    const uint64_t questionsBefore = host.VertexMapQuestions();
    for (auto _ : state) {
        if (exportToo) {
            host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File("out.pmd")});
            const auto start = std::chrono::steady_clock::now();
            host.RunCommand("PMD_Exporter");
            exportSeconds +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } else {
            host.ImportObject(model);
            state.PauseTiming();
            host.scene().objects.clear();
            host.scene().images.clear();
            host.scene().current = -1;
            state.ResumeTiming();
        }
        host.ClearMessages();
    }
    if (exportToo && state.iterations() > 0 && importSeconds > 0) {
        const double runs = static_cast<double>(state.iterations());
        state.counters["times_import"] = exportSeconds / runs / importSeconds;
        // The vertex-map questions the collection steps ask, and what they
        // would cost against a host answering each at once.
        const uint64_t questions =
            (host.VertexMapQuestions() - questionsBefore) / static_cast<uint64_t>(state.iterations());
        state.counters["host_questions"] = static_cast<double>(questions);
        state.counters["bare_calls_times_import"] = BareCallSeconds(questions) / importSeconds;
    }
}
BENCHMARK_CAPTURE(BM_RealModel, Export, true)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealModel, Import, false)->Arg(8)->Arg(9)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
