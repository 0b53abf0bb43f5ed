// The files a file benchmark reads: their size, a skip when one is absent,
// and the plain read and write the readers and writers are measured against.
#ifndef BENCH_BENCH_FILES_H
#define BENCH_BENCH_FILES_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace benchdata {

inline long FileSize(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return -1;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return size;
}

inline bool Ready(benchmark::State &state, const std::string &path) {
    if (path.empty()) {
        state.SkipWithError("file not available (shared fixtures absent or generation failed)");
        return false;
    }
    return true;
}

// The whole file into a buffer of its size with one fread.
inline bool ReadPlain(const std::string &path, long size) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    void *buffer = std::malloc(static_cast<std::size_t>(size));
    const std::size_t got = buffer ? std::fread(buffer, 1, static_cast<std::size_t>(size), f) : 0;
    benchmark::DoNotOptimize(buffer);
    std::free(buffer);
    std::fclose(f);
    return got == static_cast<std::size_t>(size);
}

// The same bytes out of one buffer with one fwrite, over the existing file.
inline bool WritePlain(const std::string &out, const std::vector<unsigned char> &bytes) {
    std::FILE *f = std::fopen(out.c_str(), "wb");
    const std::size_t put = f ? std::fwrite(bytes.data(), 1, bytes.size(), f) : 0;
    return f && std::fclose(f) == 0 && put == bytes.size();
}

}  // namespace benchdata

#endif
