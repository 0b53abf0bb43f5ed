// The PMX reader and writer against a plain program doing the same job with
// the same bytes: on a generated model of a million vertices and on the
// shared PMX model. Goals: reading within 1.5x of the plain read, writing
// within 1.5x of the plain write. The ratios come from the two sides timed
// one right after the other in each iteration (median of the iterations).
//
// Reading (ReadAgainstPlain, reader_per_plain):
//   plain:  fopen, malloc a buffer of the file's size, one fread of the whole
//           file into it, free, fclose.
//   reader: ReadPmxFile into a fresh pmx::Model, which is then destroyed.
//   tables_per_plain: the model's largest tables alone (vertex, SDEF,
//           additional UV, face index and morph offset arrays of the model's
//           sizes) allocated, every element written, and freed: what any
//           reader that builds these records must do beyond reading the bytes.
// The heap is held steady for both sides (glibc): blocks below 32 MiB come
// from the heap and freed memory is kept, so the plain read of the shared
// model reuses a buffer already in memory whatever the reader freed before
// it (the fastest a plain read can be), while a block of the generated
// file's size is mapped fresh each time, for either side, as it would be in
// any program.
// Writing (WriteAgainstPlain; nothing is synced to the disk; each side
// writes over its own output of the iteration before, so that none waits for
// the disk to take the file another side has just written):
//   plain:   fopen "wb" over the existing output, one fwrite of the file's
//            bytes from memory, fclose (writer_per_plain).
//   replace: the same bytes with one fwrite through platform::FileReplacement
//            (a new file beside the output, renamed over it), the way the
//            writer replaces a file (writer_per_replace).
//   writer:  WritePmxFile of the model read from the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/bench_files.h"
#include "bench/in_turn.h"
#include "platform/replace_file.h"
#include "pmx/pmx_file.h"
#include "tests/support/test_support.h"

namespace {

#if defined(__GLIBC__)
[[maybe_unused]] const bool kSteadyHeap = mallopt(M_MMAP_THRESHOLD, 32 << 20) && mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif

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
    std::string generated, real, output, plainOutput, replacedOutput;

    Files() {
        const std::string path = dir.File("large.pmx");
        if (pmx::WritePmxFile(path.c_str(), MakeLargeModel(1000), nullptr) == pmx::WriteStatus::kOk) generated = path;
        real = testsupport::SharedFixture("gene/Gene_light.pmx");
        output = dir.File("out.pmx");
        plainOutput = dir.File("plain.pmx");
        replacedOutput = dir.File("replaced.pmx");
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
using benchdata::ReadPlain;
using benchdata::Ready;
using benchdata::WritePlain;

// One read with the reader into a model destroyed after it; false when it fails.
bool ReadWithReader(const std::string &path) {
    pmx::Model model;
    if (pmx::ReadPmxFile(path.c_str(), &model, nullptr) != pmx::ReadStatus::kOk) return false;
    benchmark::DoNotOptimize(model.vertices.data());
    return true;
}

// The model's largest tables made as a reader must make them (every element
// written), then freed.
void MakeTables(const pmx::Model &shape) {
    std::vector<pmx::Vertex> vertices(shape.vertices.size());
    std::vector<pmx::Sdef> sdef(shape.sdef.size());
    std::vector<float> uvs(shape.additionalUvs.size());
    std::vector<uint32_t> indices(shape.indices.size());
    std::vector<std::vector<pmx::VertexOffset>> offsets;
    std::vector<std::vector<pmx::UvOffset>> uvOffsets;
    for (const pmx::Morph &morph : shape.morphs) {
        offsets.emplace_back(morph.vertices.size());
        uvOffsets.emplace_back(morph.uvs.size());
    }
    benchmark::DoNotOptimize(vertices.data());
    benchmark::DoNotOptimize(sdef.data());
    benchmark::DoNotOptimize(uvs.data());
    benchmark::DoNotOptimize(indices.data());
    benchmark::DoNotOptimize(offsets.data());
    benchmark::DoNotOptimize(uvOffsets.data());
}

void ReadAgainstPlain(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    const long size = FileSize(path);
    pmx::Model shape;
    if (pmx::ReadPmxFile(path.c_str(), &shape, nullptr) != pmx::ReadStatus::kOk) {
        state.SkipWithError("ReadPmxFile failed");
        return;
    }
    std::vector<double> ratios, tables, plainTimes;
    for (auto _ : state) {
        bool plain = false, reader = false;
        const double plainSeconds = benchdata::Timed([&] { plain = ReadPlain(path, size); });
        const double readerSeconds = benchdata::Timed([&] { reader = ReadWithReader(path); });
        const double tablesSeconds = benchdata::Timed([&] { MakeTables(shape); });
        if (!plain || !reader) {
            state.SkipWithError("a read failed");
            break;
        }
        state.SetIterationTime(readerSeconds);
        ratios.push_back(readerSeconds / plainSeconds);
        tables.push_back(tablesSeconds / plainSeconds);
        plainTimes.push_back(plainSeconds * 1e3);
    }
    state.counters["reader_per_plain"] = benchdata::Median(ratios);
    state.counters["tables_per_plain"] = benchdata::Median(tables);
    state.counters["plain_ms"] = benchdata::Median(plainTimes);
    state.SetBytesProcessed(state.iterations() * size);
}

// The same bytes with one fwrite into a file that then replaces the output.
bool WriteReplacing(const std::string &out, const std::vector<unsigned char> &bytes) {
    return platform::ReplaceFileWith(out.c_str(), bytes.data(), bytes.size()) == platform::ReplaceStatus::kOk;
}

void WriteAgainstPlain(benchmark::State &state, PathOf pathOf) {
    const std::string &path = pathOf();
    if (!Ready(state, path)) return;
    pmx::Model model;
    const bool read = pmx::ReadPmxFile(path.c_str(), &model, nullptr) == pmx::ReadStatus::kOk;
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
    const Files &files = TheFiles();
    const std::string &out = files.output;
    std::vector<double> ratios, replaceRatios, plainTimes;
    for (auto _ : state) {
        bool plain = false, replaced = false, writer = false;
        const double plainSeconds = benchdata::Timed([&] { plain = WritePlain(files.plainOutput, bytes); });
        const double replaceSeconds = benchdata::Timed([&] { replaced = WriteReplacing(files.replacedOutput, bytes); });
        const double writerSeconds = benchdata::Timed([&] {
            writer = read && pmx::WritePmxFile(out.c_str(), model, nullptr) == pmx::WriteStatus::kOk;
        });
        if (!plain || !replaced || !writer) {
            state.SkipWithError("a write failed");
            break;
        }
        state.SetIterationTime(writerSeconds);
        ratios.push_back(writerSeconds / plainSeconds);
        replaceRatios.push_back(writerSeconds / replaceSeconds);
        plainTimes.push_back(plainSeconds * 1e3);
    }
    if (FileSize(out) != static_cast<long>(bytes.size())) state.SkipWithError("the written file differs in size");
    state.counters["writer_per_plain"] = benchdata::Median(ratios);
    state.counters["writer_per_replace"] = benchdata::Median(replaceRatios);
    state.counters["plain_ms"] = benchdata::Median(plainTimes);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(ReadAgainstPlain, generated, &Generated)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(ReadAgainstPlain, real, &Real)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(WriteAgainstPlain, generated, &Generated)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(WriteAgainstPlain, real, &Real)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
