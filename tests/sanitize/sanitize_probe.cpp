// One deliberate fault per run, to show that the sanitizer leg fails on it:
// the test suite is only as strict as the options it runs under.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostsim/hostsim.h"

namespace {

void *volatile g_keep;  // the optimiser must not drop what the faults touch

int Leak() {
    g_keep = std::malloc(64);
    g_keep = nullptr;  // the only pointer to the block is gone
    return 0;
}

int HeapOverflow(int past) {
    volatile char *block = static_cast<char *>(std::calloc(8, 1));
    g_keep = const_cast<char *>(block);
    block[past] = 1;
    std::free(g_keep);
    return 0;
}

int Misaligned() {
    alignas(4) unsigned char bytes[8] = {0};
    g_keep = bytes;
    float *field = reinterpret_cast<float *>(static_cast<unsigned char *>(g_keep) + 1);
    *field = 1.0f;
    return 0;
}

int SignedOverflow(int n) {
    volatile int big = INT32_MAX;
    return big + n;
}

// A value record shorter than an LWValue handed to a control: the host
// writes the whole record.
int ShortValue() {
    hostsim::Host host;
    auto *panels = static_cast<LWPanelFuncs *>(hostsim::Host::Global()(LWPANELFUNCS_GLOBAL, 0));
    LWPanelID panel = panels->create(const_cast<char *>("probe"), nullptr);
    LWPanControlDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.type = LWT_INTEGER;
    LWControl *control = panels->addControl(panel, const_cast<char *>("NumControl"), &desc,
                                            const_cast<char *>("n"));
    g_keep = std::calloc(1, 12);  // room for an integer's record only
    control->get(control, CTL_VALUE, static_cast<LWValue *>(g_keep));
    std::free(g_keep);
    panels->destroy(panel);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    const char *fault = argc > 1 ? argv[1] : "";
    if (std::strcmp(fault, "none") == 0) return 0;
    if (std::strcmp(fault, "leak") == 0) return Leak();
    if (std::strcmp(fault, "heap-overflow") == 0) return HeapOverflow(argc + 6);  // one past the end
    if (std::strcmp(fault, "misaligned") == 0) return Misaligned();
    if (std::strcmp(fault, "signed-overflow") == 0) return SignedOverflow(argc);  // INT32_MAX + 2
    if (std::strcmp(fault, "short-value") == 0) return ShortValue();
    std::fprintf(stderr,
                 "usage: sanitize_probe none|leak|heap-overflow|misaligned|signed-overflow|short-value\n");
    return 2;
}
