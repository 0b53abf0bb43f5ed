// The whole PMD import: the input offered to Morv_PMD_Loader as a ".pmd"
// file inside the simulated Modeler, the host contract checked afterwards.
// The loader builds an object exactly when the reader reads the whole file,
// with one point per vertex and one skelegon per bone.
#include "fuzz/fuzz_support.h"

using fuzzsupport::Fail;

// The module is loaded before fuzzing starts, so that its coverage counters
// are there from the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::FreshHost(9, 2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The host generation and the colour-tag switch (off for builds 1165 to
    // 1531) come from the input's length, which most mutations keep.
    hostsim::Host &host = fuzzsupport::FreshHost(size & 1 ? 8 : 9, size & 2 ? 1200 : 2000);
    const std::string path = fuzzsupport::InputAsFile(data, size, ".pmd");
    const fuzzsupport::PmdCounts counts = fuzzsupport::CountPmd(path);
    const hostsim::ImportOutcome outcome = host.ImportObject(path);
    fuzzsupport::CheckContract(host, "Morv_PMD_Loader");
    if (outcome.activation != 0) Fail("the loader returned %d", outcome.activation);
    const hostsim::Object *object =
        host.scene().objects.empty() ? nullptr : host.scene().objects.back().get();
    switch (outcome.result) {
    case LWOBJIM_OK: {
        if (counts.rc != 0) Fail("an object from a file the reader gives %d", counts.rc);
        if (!outcome.doneCalled || !object) Fail("result 0 without an object");
        if (!fuzzsupport::SaidDone(host, 0, "PMD Loader")) Fail("no \"Done.\"");
        for (int layer = 0; layer < 4; ++layer)
            if (!object->FindLayer(layer)) Fail("imported object without layer index %d", layer);
        const hostsim::Layer &mesh = *object->FindLayer(1);
        if (mesh.points.size() != counts.vertices)
            Fail("%u vertices, %zu points", counts.vertices, mesh.points.size());
        if (mesh.polygons.size() > counts.triangles ||
            (counts.indicesInRange && mesh.polygons.size() != counts.triangles))
            Fail("%u triangles, %zu polygons", counts.triangles, mesh.polygons.size());
        std::size_t skelegons = 0;
        for (const hostsim::Polygon *p : object->FindLayer(2)->polygons)
            if (p->type == LWPOLTYPE_BONE) ++skelegons;
        if (skelegons != counts.bones) Fail("%u bones, %zu skelegons", counts.bones, skelegons);
        break;
    }
    case LWOBJIM_NOREC:
    case LWOBJIM_FAILED:
        if (object || outcome.doneCalled) Fail("result %d, yet an object", outcome.result);
        if (outcome.result == LWOBJIM_FAILED && outcome.failure.empty())
            Fail("failed without a failure text");
        if (outcome.result != (counts.rc == 1 ? LWOBJIM_NOREC : LWOBJIM_FAILED))
            Fail("result %d for a file the reader gives %d", outcome.result, counts.rc);
        break;
    default:
        Fail("the loader left result %d", outcome.result);
    }
    host.ClearSession();
    return 0;
}
