// Import, then PMD_Exporter on whatever the loader built: the export must
// succeed on a loaded object, and the file it writes must read back whole
// with the mesh, the bones and the rigid bodies the input file had.
#include <cstdio>

#include "fuzz/fuzz_support.h"


// The module is loaded before fuzzing starts, so that its coverage counters
// are there from the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::FreshHost(9, 2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    hostsim::Host &host = fuzzsupport::FreshHost(size & 1 ? 8 : 9, 2000);
    const std::string in = fuzzsupport::InputAsFile(data, size, ".pmd");
    const fuzzsupport::PmdCounts counts = fuzzsupport::CountPmd(in);
    const hostsim::ImportOutcome outcome = host.ImportObject(in);
    fuzzsupport::CheckContract(host, "Morv_PMD_Loader");
    if (outcome.result != LWOBJIM_OK) {
        host.ClearSession();
        return 0;
    }
    if (counts.rc != 0) fuzzsupport::Fail("imported a file the reader does not read whole");

    const std::string out = fuzzsupport::ScratchPath("export.pmd");
    std::remove(out.c_str());
    host.QueueRequesterAnswer({true, out});
    const std::size_t before = host.Messages().size();
    const int result = host.RunCommand("PMD_Exporter");
    fuzzsupport::CheckContract(host, "PMD_Exporter");
    if (result != 0) fuzzsupport::Fail("PMD_Exporter returned %d", result);
    if (!fuzzsupport::SaidDone(host, before, "PMD Exporter")) {
        std::string said;
        for (std::size_t i = before; i < host.Messages().size(); ++i)
            said += " [" + host.Messages()[i].text + "]";
        fuzzsupport::Fail("a loaded object did not export:%s", said.c_str());
    }
    pmd::PmdModel written{};
    fuzzsupport::CheckWrittenPmd(out, &written);
    // One skelegon per bone, two default bones for none.
    const unsigned bones = counts.bones ? counts.bones : 2;
    if (written.boneCount != bones)
        fuzzsupport::Fail("%u bones in, %u out", counts.bones, written.boneCount);
    // Every vertex goes out once the layer has a triangle.
    if (written.indexCount > 0 && written.vertexCount != counts.vertices)
        fuzzsupport::Fail("%u vertices in, %u out", counts.vertices, written.vertexCount);
    if (counts.indicesInRange && written.indexCount != counts.triangles * 3)
        fuzzsupport::Fail("%u triangles in, %u indices out", counts.triangles, written.indexCount);
    // Every rigid body comes back, on its bone or on none.
    if (counts.extensionLayerFits && written.rigidBodyCount != counts.rigidBodies)
        fuzzsupport::Fail("%u rigid bodies in, %u out", counts.rigidBodies, written.rigidBodyCount);
    std::remove(out.c_str());
    host.ClearSession();
    return 0;
}
