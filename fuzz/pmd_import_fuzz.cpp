// The whole PMD import: the input offered to Morv_PMD_Loader as a ".pmd"
// file inside the simulated Modeler, the host contract checked afterwards.
#include "fuzz/fuzz_support.h"

namespace {

// The host generation and the colour-tag switch come from the input's length,
// which most mutations keep.
void HostFor(std::size_t size, int *major, int *build) {
    *major = size & 1 ? 8 : 9;
    *build = size & 2 ? 1200 : 2000;  // 1165..1531: no colour tags
}

}  // namespace

// The module is loaded before fuzzing starts, so that its coverage counters
// are there from the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::FreshHost(9, 2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    int major = 0, build = 0;
    HostFor(size, &major, &build);
    hostsim::Host &host = fuzzsupport::FreshHost(major, build);
    const std::string path = fuzzsupport::InputAsFile(data, size, ".pmd");
    const hostsim::ImportOutcome outcome = host.ImportObject(path);
    fuzzsupport::CheckContract(host, "Morv_PMD_Loader");
    if (outcome.activation != 0) fuzzsupport::Fail("the loader returned %d", outcome.activation);
    const bool made = !host.scene().objects.empty();
    switch (outcome.result) {
    case LWOBJIM_OK:
        if (!outcome.doneCalled || !made) fuzzsupport::Fail("result 0 without an object");
        if (!fuzzsupport::SaidDone(host, 0, "PMD Loader")) fuzzsupport::Fail("no \"Done.\"");
        for (int layer = 0; layer < 4; ++layer)
            if (!host.scene().objects.back()->FindLayer(layer))
                fuzzsupport::Fail("imported object without layer index %d", layer);
        break;
    case LWOBJIM_NOREC:
    case LWOBJIM_FAILED:
        if (made || outcome.doneCalled) fuzzsupport::Fail("result %d, yet an object", outcome.result);
        if (outcome.result == LWOBJIM_FAILED && outcome.failure.empty())
            fuzzsupport::Fail("failed without a failure text");
        break;
    default:
        fuzzsupport::Fail("the loader left result %d", outcome.result);
    }
    host.ClearSession();
    return 0;
}
