// The whole PMD_X_Loader run on the input as the chosen ".x" file, with the
// panel's switches taken from the input's length; the object it makes must
// hold one point per vertex the reader found.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "xload/x_reader.h"

using fuzzsupport::Fail;

// The module is loaded before fuzzing starts, so that its coverage counters
// are there from the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::FreshHost(9, 2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    hostsim::Host &host = fuzzsupport::FreshHost(size & 4 ? 8 : 9, 2000);
    const std::string path = fuzzsupport::InputAsFile(data, size, ".x");

    int32_t status = 0, vertices = 0, faces = 0;
    {
        std::FILE *file = std::fopen(path.c_str(), "r");
        if (!file) Fail("cannot open %s", path.c_str());
        pmd::XModel model;
        status = pmd::XReadFile(file, &model);
        vertices = model.vertexCount;
        faces = model.faceCount;
        std::fclose(file);
    }

    host.QueueRequesterAnswer({true, path});
    hostsim::PanelAnswer answer;
    answer.values["Flip V(uv)"] = hostsim::ControlValue::OfInt(size & 1 ? 1 : 0);
    answer.values["use VCol"] = hostsim::ControlValue::OfInt(size & 2 ? 1 : 0);
    host.QueuePanelAnswer(answer);
    const int result = host.RunCommand("PMD_X_Loader");
    fuzzsupport::CheckContract(host, "PMD_X_Loader");
    if (result != 0) Fail("PMD_X_Loader returned %d", result);

    const hostsim::Object *object = host.scene().Current();
    if (status != pmd::kXOk) {
        if (object) Fail("reader status %d, yet an object", status);
    } else {
        if (!object) Fail("a file read whole made no object");
        const hostsim::Layer *layer = object->FindLayer(0);
        const std::size_t points = layer ? layer->points.size() : 0;
        const std::size_t polygons = layer ? layer->polygons.size() : 0;
        if (points != static_cast<std::size_t>(vertices))
            Fail("%d vertices read, %zu points made", vertices, points);
        if (polygons > static_cast<std::size_t>(faces))
            Fail("%d faces read, %zu polygons made", faces, polygons);
    }
    host.ClearSession();
    return 0;
}
