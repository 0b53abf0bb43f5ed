// The files a file benchmark reads: their size, and a skip when one is absent.
#ifndef BENCH_BENCH_FILES_H
#define BENCH_BENCH_FILES_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

}  // namespace benchdata

#endif
