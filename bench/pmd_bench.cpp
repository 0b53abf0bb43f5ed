// PmdReadFile and PmdWriteFile against a plain single fread / fwrite of the
// same file: on a generated model of about a million vertices and on the
// real model. Goal: the reader within 1.5x of the plain read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"

namespace {

// Gives zeroed memory from the module's own allocator, since PmdFreeModel later takes the finished
// model. The result can be null, which MakeLargeModel checks.
template <class T>
T *Take(std::size_t count) {
    return static_cast<T *>(pmd::AllocZeroed(count, sizeof(T)));
}

// A grid of side x side vertices with two triangles per cell, and bones,
// IK records, skins and display lists of a typical character's size.
bool MakeLargeModel(uint32_t side, pmd::PmdModel *m) {
    *m = pmd::PmdModel{};
    // For side 1000 this makes 1,000,000 vertices and 999 * 999 * 6 = 5,988,006 indices. Every
    // count is set before the allocations below, which take their sizes from them.
    m->vertexCount = side * side;
    m->indexCount = (side - 1) * (side - 1) * 6;
    m->surfaceCount = 16;
    m->boneCount = 200;
    m->ikCount = 8;
    m->skinCount = 60;
    m->skinDisplayCount = 59;
    m->boneGroupCount = 10;
    m->boneDisplayCount = 190;
    m->vertices = Take<pmd::PmdVertex>(m->vertexCount);
    m->indices = Take<uint16_t>(m->indexCount);
    m->surfaces = Take<pmd::PmdSurface>(m->surfaceCount);
    m->bones = Take<pmd::PmdBone>(m->boneCount);
    m->ikChains = Take<pmd::PmdIkChain>(m->ikCount);
    m->skins = Take<pmd::PmdSkin>(m->skinCount);
    m->skinDisplay = Take<uint16_t>(m->skinDisplayCount);
    m->boneGroups = Take<pmd::PmdBoneGroup>(m->boneGroupCount);
    m->boneDisplay = Take<pmd::PmdBoneDisplay>(m->boneDisplayCount);
    // One test covers all the arrays. On false the caller still frees the model, which holds
    // whatever was allocated so far.
    if (!m->vertices || !m->indices || !m->surfaces || !m->bones || !m->ikChains || !m->skins ||
        !m->skinDisplay || !m->boneGroups || !m->boneDisplay)
        return false;
    // Fields not set here stay zero from the allocation. With side 1000, vertex 1001 lies at x 1,
    // y 1 and belongs to bone 1001 % 200 = 1.
    for (uint32_t i = 0; i < m->vertexCount; ++i) {
        pmd::PmdVertex &v = m->vertices[i];
        v.position[0] = static_cast<float>(i % side);
        v.position[1] = static_cast<float>(i / side);
        v.normal[2] = -1.0f;
        v.boneIndex[0] = static_cast<uint16_t>(i % m->boneCount);
        v.boneWeight = 100;
    }
    uint32_t k = 0;
    for (uint32_t y = 0; y + 1 < side; ++y) {
        for (uint32_t x = 0; x + 1 < side; ++x) {
            // Indices wrap at 16 bits, as they would in such a file.
            const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            // The two triangles a-c-b and b-c-d share the edge b-c and run the same way round. In
            // the first cell of a grid of side 1000 they are 0, 1000, 1 and 1, 1000, 1001.
            const uint32_t corners[6] = {a, c, b, b, c, d};
            // At side 1000 the corner 65,536 is stored as 0 and 70,000 as 4,464, so every index
            // still fits the 16-bit array. The total of k must equal indexCount, which six per
            // cell ensures.
            for (uint32_t corner : corners) m->indices[k++] = static_cast<uint16_t>(corner);
        }
    }
    // Integer division gives 5,988,006 / 16 = 374,250 for each surface, a multiple of three and so
    // whole triangles. Another side or surface count needs the same look.
    for (uint32_t i = 0; i < m->surfaceCount; ++i) m->surfaces[i].faceVertexCount = m->indexCount / m->surfaceCount;
    // The chain arrays hang from the individual records, so they can be allocated only once the
    // record array exists. Each length must match its array.
    for (uint16_t i = 0; i < m->ikCount; ++i) {
        m->ikChains[i].head.chainLength = 4;
        m->ikChains[i].chain = Take<uint16_t>(4);
        if (!m->ikChains[i].chain) return false;
    }
    for (uint16_t i = 0; i < m->skinCount; ++i) {
        // One large skin and 59 small ones come to 20,000 + 59 * 500 = 49,500 points, each skin
        // with an array of its own.
        m->skins[i].head.pointCount = i == 0 ? 20000 : 500;
        m->skins[i].points = Take<pmd::PmdSkinPoint>(m->skins[i].head.pointCount);
        if (!m->skins[i].points) return false;
    }
    return true;
}

// The files, made once: the generated one in a temporary directory.
struct Files {
    // Lives as long as the static Files object, so the generated file and the output path stay
    // usable for all benchmarks of the run.
    testsupport::TempDir dir;
    std::string generated;
    std::string real;
    std::string output;

    Files() {
        pmd::PmdModel model;
        const std::string path = dir.File("large.pmd");
        // MakeLargeModel resets the model before it allocates, so the uninitialised variable above
        // is never read. The path is kept only when both building and writing succeed; otherwise
        // generated stays empty and Ready skips the benchmarks that need it.
        if (MakeLargeModel(1000, &model) &&
            pmd::PmdWriteFile(path.c_str(), &pmd::PMD_HEADER_TEMPLATE, &model) == 0)
            generated = path;
        pmd::PmdFreeModel(&model);
        real = testsupport::SharedFixture("gene/Gene_light.pmd");
        output = dir.File("out.pmd");
    }
};

// Built on the first call, not at program start: the registrations below hold only function
// pointers. Asking for the real model also builds the generated one, but the benchmarks fetch
// their path before the timed loop, so that cost is not measured.
Files &TheFiles() {
    static Files files;
    return files;
}

using PathOf = const std::string &(*)();
const std::string &Generated() { return TheFiles().generated; }
const std::string &Real() { return TheFiles().real; }

// Finds the size by seeking to the end, and returns -1 when the file cannot be opened.
long FileSize(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

// SkipWithError only marks the benchmark and does not leave the function, so a caller must return
// by itself on false.
bool Ready(benchmark::State &state, const std::string &path) {
    if (path.empty()) {
        state.SkipWithError("file not available (shared fixtures absent or generation failed)");
        return false;
    }
    return true;
}

void PmdRead(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    char failed[16];  // the longest failure label and its NUL
    for (auto _ : state) {
        // The request is built anew for each read, so no iteration sees what an earlier one left
        // in it.
        LWObjectImport request{};
        request.result = LWOBJIM_NOREC;
        request.filename = path.c_str();
        request.failedBuf = failed;
        request.failedLen = sizeof failed;
        pmd::PmdHeader header;
        pmd::PmdModel model;
        if (pmd::PmdReadFile(&request, &header, &model) != 0) {
            state.SkipWithError("PmdReadFile failed");
            break;
        }
        benchmark::DoNotOptimize(model.vertices);
        // Freeing is inside the timed loop, as the plain read also pays for its own malloc and
        // free.
        pmd::PmdFreeModel(&model);
    }
    state.SetBytesProcessed(state.iterations() * FileSize(path));
}

// The whole file into a buffer of its size with one fread.
void PlainRead(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    const long size = FileSize(path);
    for (auto _ : state) {
        std::FILE *f = std::fopen(path.c_str(), "rb");
        void *buffer = std::malloc(static_cast<std::size_t>(size));
        const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), f);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        std::fclose(f);
        // Compared only after the buffer and the file are released, so leaving the loop here leaks
        // neither.
        if (got != static_cast<std::size_t>(size)) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

struct LoadedModel {
    pmd::PmdHeader header{};
    // Zeroed because the destructor frees the model whether or not the read succeeded.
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
    // Loaded once outside the loop, so only the writing is timed. Each iteration overwrites the
    // same output file.
    LoadedModel loaded(path);
    const std::string &out = TheFiles().output;
    for (auto _ : state) {
        if (!loaded.ok || pmd::PmdWriteFile(out.c_str(), &loaded.header, &loaded.model) != 0) {
            state.SkipWithError("PmdWriteFile failed");
            break;
        }
    }
    // Counts the size of the file written, not of the one loaded.
    state.SetBytesProcessed(state.iterations() * FileSize(out));
}

// The same bytes out of one buffer with one fwrite.
void PlainWrite(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    const std::string &out = TheFiles().output;
    for (auto _ : state) {
        std::FILE *f = std::fopen(out.c_str(), "wb");
        const std::size_t put = f ? std::fwrite(bytes.data(), 1, bytes.size(), f) : 0;
        // The C library may hold back data until fclose, so a full disk can show up only there;
        // its result counts as part of the write. The order of the tests keeps fclose from being
        // called on a null file.
        if (!f || std::fclose(f) != 0 || put != bytes.size()) {
            state.SkipWithError("plain write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

// UseRealTime makes wall time the basis of the rates and of the iteration count, so waiting for
// the disk counts, which CPU time would leave out.
BENCHMARK_CAPTURE(PmdRead, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainRead, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmdRead, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainRead, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmdWrite, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainWrite, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmdWrite, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainWrite, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
