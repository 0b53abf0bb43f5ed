// The PMX reader and writer against a plain single fread / fwrite of the
// same file: on a generated model of a million vertices and on the shared
// PMX model. Goals: reading within 1.5x of the plain read, writing within
// 1.5x of the plain write.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "pmx/pmx_file.h"
#include "tests/support/test_support.h"

namespace {

// A grid of side x side vertices, two triangles per cell, weighted as
// characters are (BDEF1, BDEF2, BDEF4 and some SDEF), with bones, morphs
// and physics of a typical character's size.
pmx::Model MakeLargeModel(uint32_t side) {
    pmx::Model m;
    m.header.name = "大きなモデル";
    m.header.comment = "generated for the benchmark";
    const uint32_t count = side * side;
    m.vertices.resize(count);
    m.sdef.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        pmx::Vertex &v = m.vertices[i];
        v.position[0] = static_cast<float>(i % side);
        v.position[1] = static_cast<float>(i / side);
        v.normal[2] = -1.0f;
        v.uv[0] = static_cast<float>(i % side) / side;
        v.deform = static_cast<uint8_t>(i % 16 == 0 ? 3u : i % 3);  // SDEF every 16th
        for (int k = 0; k < 4; ++k) v.bones[k] = static_cast<int32_t>((i + k) % 200);
        v.weights[0] = 0.5f;
        v.weights[1] = v.weights[2] = 0.25f;
        v.weights[3] = 0.0f;
    }
    for (uint32_t y = 0; y + 1 < side; ++y) {
        for (uint32_t x = 0; x + 1 < side; ++x) {
            const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            for (uint32_t corner : {a, c, b, b, c, d}) m.indices.push_back(corner);
        }
    }
    for (int t = 0; t < 8; ++t) m.textures.push_back("tex\\part" + std::to_string(t) + ".png");
    m.materials.resize(16);
    for (pmx::Material &mat : m.materials) {
        mat.name = "材質";
        mat.indexCount = static_cast<int32_t>(m.indices.size() / 16);
        mat.texture = 1;
    }
    m.materials.back().indexCount += static_cast<int32_t>(m.indices.size() % 16);
    m.bones.resize(200);
    for (std::size_t b = 0; b < m.bones.size(); ++b) {
        m.bones[b].name = "ボーン" + std::to_string(b);
        m.bones[b].parent = static_cast<int32_t>(b) - 1;
        if (b % 25 == 24) {
            m.bones[b].flags |= pmx::kIk;
            m.bones[b].ikTarget = static_cast<int32_t>(b - 1);
            m.bones[b].ikLinks.resize(3);
        }
    }
    m.morphs.resize(60);
    for (std::size_t k = 0; k < m.morphs.size(); ++k) {
        m.morphs[k].name = "モーフ" + std::to_string(k);
        m.morphs[k].vertices.resize(2000);
        for (std::size_t p = 0; p < 2000; ++p) m.morphs[k].vertices[p].vertex = static_cast<uint32_t>(k * 2000 + p);
    }
    m.frames.resize(2);
    m.rigidBodies.resize(60);
    m.joints.resize(60);
    pmx::StandardLayout(&m);
    return m;
}

struct Files {
    testsupport::TempDir dir;
    std::string generated, real, output;

    Files() {
        const std::string path = dir.File("large.pmx");
        if (pmx::WritePmxFile(path.c_str(), MakeLargeModel(1000), nullptr) == pmx::WriteStatus::kOk) generated = path;
        real = testsupport::SharedFixture("gene/Gene_light.pmx");
        output = dir.File("out.pmx");
    }
};

Files &TheFiles() {
    static Files files;
    return files;
}

using PathOf = const std::string &(*)();
const std::string &Generated() { return TheFiles().generated; }
const std::string &Real() { return TheFiles().real; }

using benchdata::FileSize;
using benchdata::Ready;

void PmxRead(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    for (auto _ : state) {
        pmx::Model model;
        if (pmx::ReadPmxFile(path.c_str(), &model, nullptr) != pmx::ReadStatus::kOk) {
            state.SkipWithError("ReadPmxFile failed");
            break;
        }
        benchmark::DoNotOptimize(model.vertices.data());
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
        const std::size_t got = f && buffer ? std::fread(buffer, 1, static_cast<std::size_t>(size), f) : 0;
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
        if (f) std::fclose(f);
        if (got != static_cast<std::size_t>(size)) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void PmxWrite(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    pmx::Model model;
    const bool read = pmx::ReadPmxFile(path.c_str(), &model, nullptr) == pmx::ReadStatus::kOk;
    const std::string &out = TheFiles().output;
    for (auto _ : state) {
        if (!read || pmx::WritePmxFile(out.c_str(), model, nullptr) != pmx::WriteStatus::kOk) {
            state.SkipWithError("WritePmxFile failed");
            break;
        }
    }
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
        if (!f || std::fclose(f) != 0 || put != bytes.size()) {
            state.SkipWithError("plain write failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(PmxRead, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainRead, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmxRead, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainRead, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmxWrite, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainWrite, generated, &Generated)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PmxWrite, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(PlainWrite, real, &Real)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
