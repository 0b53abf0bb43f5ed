// The host never throws into the module: the simulated Modeler running out of
// memory inside any of its operations answers with a failure value, as a
// real host does, and the module goes on with its own handling. Every
// allocation the program makes goes through the operator new below, which
// can be told to fail; each one that fails while the module runs must be
// caught at the host boundary or reach the test outside the activation,
// never the module (whose guard would hide it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tests/support/test_support.h"

namespace {

long g_failAt = 0;  // the n-th allocation from arming fails; 0: none
long g_seen = 0;
long g_thrown = 0;

// Null where the failure falls; whoever asked decides what follows.
void *TryAllocate(std::size_t size) {
    if (g_failAt > 0 && ++g_seen == g_failAt) return nullptr;
    return std::malloc(size ? size : 1);
}

void *Allocate(std::size_t size) {
    const bool failing = g_failAt > 0 && g_seen + 1 == g_failAt;
    if (void *p = TryAllocate(size)) return p;
    if (failing) ++g_thrown;
    throw std::bad_alloc();
}

}  // namespace

void *operator new(std::size_t size) { return Allocate(size); }
void *operator new[](std::size_t size) { return Allocate(size); }
// The forms that answer null throw nothing: nothing to catch at the boundary.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept { return TryAllocate(size); }
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept { return TryAllocate(size); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

using hostsim::Host;

struct Activation {
    const char *what;
    bool import;        // the import itself, else a command on the imported model
    const char *command;
    int layer;          // foreground layer for the command
};

const Activation kRuns[] = {
    {"import", true, nullptr, 0},
    {"export", false, "PMD_Exporter", 1},
    {"bone info", false, "PMD_Bn_Info", 2},
    {"bone parameters", false, "PMD_Bn_Param", 2},
    {"renumbering", false, "PMD_Bn_Refine", 2},
    {"bone init", false, "PMD_Bn_Init", 2},
    {"select by type", false, "PMD_Bn_SelType", 2},
    {"point normals", false, "PMD_PntNorm", 1},
};

TEST(HostBoundary, RunningOutOfMemoryInTheHostNeverReachesTheModule) {
    testsupport::TempDir dir;
    const std::string model = dir.File("sample.pmd");
    {
        pmd::PmdHeader header;
        pmd::PmdModel m{};
        ASSERT_TRUE(pmd::MakeSampleModel(&header, &m));
        ASSERT_EQ(pmd::PmdWriteFile(model.c_str(), &header, &m), 0);
        pmd::PmdFreeModel(&m);
    }
    Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    for (const Activation &run : kRuns) {
        long caughtAtBoundary = 0;
        for (long nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(run.what) + ", allocation " + std::to_string(nth));
            host.ClearSession();
            host.SetHostVersion(9, 2000);
            host.SetDesktopSize(1024, 768);
            if (!run.import) {
                ASSERT_EQ(host.ImportObject(model).result, 0);
                host.scene().foreground = {run.layer};
                for (hostsim::Point *p : host.scene().Current()->LayerAt(run.layer).points) p->selected = true;
                host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File("out.pmd")});
                host.QueuePanelAnswer(hostsim::PanelAnswer{});
            }
            const uint64_t before = host.BoundaryFailures();
            g_seen = g_thrown = 0;
            g_failAt = nth;
            bool escaped = false;
            int result = 0;
            try {
                result = run.import ? host.ImportObject(model).activation : host.RunCommand(run.command);
            } catch (const std::bad_alloc &) {
                escaped = true;  // in the host's own code around the activation
            }
            g_failAt = 0;
            const uint64_t caught = host.BoundaryFailures() - before;
            caughtAtBoundary += static_cast<long>(caught);
            EXPECT_EQ(g_thrown, static_cast<long>(caught) + (escaped ? 1 : 0))
                << "an allocation failure went into the module";
            if (!escaped) {
                EXPECT_TRUE(result == 0 || result == 2) << result;
            }
            if (g_thrown == 0) break;  // the run needs fewer allocations than nth
            if (nth > 200000) {
                ADD_FAILURE() << "no end to the allocations";
                break;
            }
        }
        EXPECT_GT(caughtAtBoundary, 0) << run.what << ": no failure reached a host operation";
    }
}

}  // namespace
