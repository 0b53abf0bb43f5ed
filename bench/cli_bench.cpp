// Whole pmdlab processes against the system's own tools, each pair run in
// turn so that a busy machine slows both alike; the figures are medians of
// the pairs. `pmdlab rewrite` against `cat IN > OUT` on a PMD file of a
// million vertices (goal: rewrite_per_cat at most 1.5), and `pmdlab xload`
// on an X file of a million vertices against reading it with `cat` (its
// peak memory as a multiple of the file's size; goal: at most 6).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/in_turn.h"
#include "bench/large_models.h"
#include "tests/support/test_support.h"

extern char **environ;

namespace {

struct Run {
    bool ok = false;
    double seconds = 0;
    double peakBytes = 0;
};

// argv with stdout into out (created or truncated, as a shell's > does) and
// stderr dropped.
Run Spawn(const std::vector<std::string> &argv, const std::string &out) {
    Run run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
    return run;
}

struct Inputs {
    testsupport::TempDir dir;
    std::string pmd = dir.File("large.pmd");
    std::string x = dir.File("grid.x");
    long long xBytes = 0;
    bool pmdMade = false;
    Inputs() {
        pmdMade = benchdata::WriteLargeModel(pmd);
        xBytes = benchdata::WriteGridX(x, 1000);
    }
};

Inputs &TheInputs() {
    static Inputs inputs;
    return inputs;
}

void BM_RewriteAgainstCat(benchmark::State &state) {
    Inputs &in = TheInputs();
    if (!in.pmdMade) {
        state.SkipWithError("the large model was not written");
        return;
    }
    const std::string copied = in.dir.File("cat.pmd"), rewritten = in.dir.File("rewritten.pmd");
    std::vector<double> cat, rewrite, ratio;
    for (auto _ : state) {
        const Run c = Spawn({"cat", in.pmd}, copied);
        const Run r = Spawn({PMDLAB, "rewrite", in.pmd, rewritten}, "/dev/null");
        if (!c.ok || !r.ok) {
            state.SkipWithError("cat or pmdlab rewrite failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        cat.push_back(c.seconds);
        rewrite.push_back(r.seconds);
        ratio.push_back(r.seconds / c.seconds);
    }
    state.counters["cat_ms"] = benchdata::Median(cat) * 1e3;
    state.counters["rewrite_ms"] = benchdata::Median(rewrite) * 1e3;
    state.counters["rewrite_per_cat"] = benchdata::Median(ratio);
}
BENCHMARK(BM_RewriteAgainstCat)->UseManualTime()->MinTime(3)->Unit(benchmark::kMillisecond);

void BM_XLoadAgainstCat(benchmark::State &state) {
    Inputs &in = TheInputs();
    if (in.xBytes <= 0) {
        state.SkipWithError("the X file was not written");
        return;
    }
    std::vector<double> cat, xload, ratio, peak;
    for (auto _ : state) {
        const Run c = Spawn({"cat", in.x}, "/dev/null");
        const Run r = Spawn({PMDLAB, "xload", in.x}, "/dev/null");
        if (!c.ok || !r.ok) {
            state.SkipWithError("cat or pmdlab xload failed");
            break;
        }
        state.SetIterationTime(r.seconds);
        cat.push_back(c.seconds);
        xload.push_back(r.seconds);
        ratio.push_back(r.seconds / c.seconds);
        peak.push_back(r.peakBytes / static_cast<double>(in.xBytes));
    }
    state.counters["file_mb"] = static_cast<double>(in.xBytes) / 1e6;
    state.counters["xload_ms"] = benchdata::Median(xload) * 1e3;
    state.counters["xload_per_cat"] = benchdata::Median(ratio);
    state.counters["peak_per_file_size"] = benchdata::Median(peak);
}
BENCHMARK(BM_XLoadAgainstCat)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
