// PmdReadFile and PmdWriteFile against a plain single fread / fwrite of the
// same file: on a generated model of about a million vertices and on the
// real model. Goal: the reader within 1.5x of the plain read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/large_models.h"
#include "module/alloc.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"

namespace {

// The files, made once: the generated one in a temporary directory.
struct Files {
    testsupport::TempDir dir;
    std::string generated;
    std::string real;
    std::string output;

    Files() {
        const std::string path = dir.File("large.pmd");
        if (benchdata::WriteLargeModel(path)) generated = path;
        real = testsupport::SharedFixture("gene/Gene_light.pmd");
        output = dir.File("out.pmd");
    }
};

Files &TheFiles() {
    static Files files;
    return files;
}

using PathOf = const std::string &(*)();
const std::string &Generated() { return TheFiles().generated; }
const std::string &Real() { return TheFiles().real; }

long FileSize(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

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
        if (got != static_cast<std::size_t>(size)) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * size);
}

struct LoadedModel {
    pmd::PmdHeader header{};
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
    LoadedModel loaded(path);
    const std::string &out = TheFiles().output;
    for (auto _ : state) {
        if (!loaded.ok || pmd::PmdWriteFile(out.c_str(), &loaded.header, &loaded.model) != 0) {
            state.SkipWithError("PmdWriteFile failed");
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
