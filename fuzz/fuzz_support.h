// What the harnesses share: the input as a file, the simulated Modeler with
// the module loaded once per process, and the checks every harness makes.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostsim/hostsim.h"
#include "pmd/pmd_model.h"

namespace fuzzsupport {

// A per-process scratch directory (under TMPDIR) and a path in it.
std::string ScratchPath(const std::string &name);

// Writes the input to a scratch file with the given extension and returns
// its path.
std::string InputAsFile(const uint8_t *data, std::size_t size, const char *extension);

// Prints the finding and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The host with the module file beside the harness loaded; made at the
// first call, kept for the whole process. Every call starts a fresh session
// (ClearSession) with the given host version.
hostsim::Host &FreshHost(int major, int build);

// Fails when the host saw a contract breach during the last activations.
void CheckContract(const hostsim::Host &host, const char *what);
// Fails unless an activation returned one of the codes a command may give.
void CheckActivation(int result, const char *what);

// True when the host showed info "<title>" / "Done." since message `from`.
bool SaidDone(const hostsim::Host &host, std::size_t from, const char *title);

// Reads a PMD file with the module's reader as the loader asks it: PmdReadFile's
// result, and the reader's reason in *failure when it gives one.
int ReadPmd(const std::string &path, pmd::PmdHeader *header, pmd::PmdModel *model,
            std::string *failure = nullptr);

// What a PMD file holds, read with the module's reader: the reader's result
// and, when it read the whole file, the counts the loader builds from.
struct PmdCounts {
    int rc = 1;  // PmdReadFile's result
    uint32_t vertices = 0, triangles = 0;
    bool indicesInRange = true;  // every triangle names vertices that exist
    uint16_t bones = 0;
    uint32_t rigidBodies = 0;
    bool extensionLayerFits = true;  // the marker layers leave a layer index for it
};
PmdCounts CountPmd(const std::string &path);

// Reads a file the exporter wrote: it must read back whole, and the parts
// the exporter builds itself must hold together. Fills the model's counts.
void CheckWrittenPmd(const std::string &path, pmd::PmdModel *counts);

}  // namespace fuzzsupport

#endif
