// A LightWave object file as the simulated Modeler loads it, then what a
// user does with it: PMD_Exporter (the file it writes must read back whole),
// a save as an object file that must load again with the same geometry, and
// the ten bone commands on the layer that holds skelegons, which must leave
// the geometry as it was. Odd-sized inputs run as a host 8, the others as 9.
#include <cstdio>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "fuzz/object_codec.h"
#include "hostsim/lwo2.h"

using fuzzsupport::Fail;

namespace {

// Layers with their point and polygon counts, and the polygon types.
std::string Geometry(const hostsim::Object *object) {
    std::ostringstream s;
    if (!object) return s.str();
    for (const auto &entry : object->layers) {
        if (!entry.second.exists) continue;
        s << entry.first << ":" << entry.second.points.size() << "/" << entry.second.polygons.size();
        for (const hostsim::Polygon *p : entry.second.polygons) s << "," << p->type << "." << p->points.size();
        s << " ";
    }
    return s.str();
}

void Export(hostsim::Host &host) {
    const std::string out = fuzzsupport::ScratchPath("lwo.pmd");
    std::remove(out.c_str());
    host.QueueRequesterAnswer({true, out});
    const std::size_t said = host.Messages().size();
    const int result = host.RunCommand("PMD_Exporter");
    fuzzsupport::CheckContract(host, "PMD_Exporter");
    if (result != 0) Fail("PMD_Exporter returned %d", result);
    std::FILE *written = std::fopen(out.c_str(), "rb");
    if (written) std::fclose(written);
    if (fuzzsupport::SaidDone(host, said, "PMD Exporter")) {
        fuzzsupport::CheckWrittenPmd(out, nullptr);
    } else if (written) {
        Fail("PMD_Exporter wrote a file without saying \"Done.\"");
    }
    std::remove(out.c_str());
}

// What we save must load again, and be the same geometry.
void SaveAndReload(hostsim::Host &host) {
    const hostsim::Object *object = host.scene().Current();
    const std::string copy = fuzzsupport::ScratchPath("copy.lwo");
    std::remove(copy.c_str());
    std::string error;
    if (!hostsim::SaveLwo2(host.scene(), *object, copy, &error)) return;  // the format cannot hold it
    hostsim::Scene again;
    if (!hostsim::LoadLwo2(again, copy, &error)) Fail("a saved object does not load: %s", error.c_str());
    const std::string before = Geometry(object), after = Geometry(again.Current());
    if (before != after) Fail("saved and loaded: %s-> %s", before.c_str(), after.c_str());
    std::remove(copy.c_str());
}

// The bone commands on the layer of the first skelegon (else the lowest),
// its first few polygons selected, each command's panel answered OK.
void BoneCommands(hostsim::Host &host) {
    hostsim::Object *object = host.scene().Current();
    for (const auto &entry : object->layers) {
        bool bones = false;
        for (const hostsim::Polygon *p : entry.second.polygons) bones |= p->type == LWPOLTYPE_BONE;
        if (bones) {
            host.scene().foreground = {entry.first};
            break;
        }
    }
    // Some commands take time with the square of the skelegons: a bound
    // keeps one input within milliseconds.
    std::size_t polygons = 0;
    for (int layer : host.scene().foreground)
        if (const hostsim::Layer *l = object->FindLayer(layer)) polygons += l->polygons.size();
    if (polygons > 4096) return;
    fuzzobject::Step step;
    step.reselect = true;
    step.selection = {0, 1, 2};
    for (int c = 1; c < fuzzobject::kCommandCount; ++c) {
        const char *command = fuzzobject::kCommands[c];
        host.ClearQueuedAnswers();
        fuzzobject::Reselect(host, step);
        host.QueuePanelAnswer(hostsim::PanelAnswer{});
        const std::string before = Geometry(host.scene().Current());
        const int result = host.RunCommand(command);
        fuzzsupport::CheckContract(host, command);
        fuzzsupport::CheckActivation(result, command);
        const std::string after = Geometry(host.scene().Current());
        if (after != before) Fail("%s changed the geometry: %s-> %s", command, before.c_str(), after.c_str());
    }
}

}  // namespace

// The module is loaded before fuzzing starts, so that its coverage counters
// are there from the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::FreshHost(9, 2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    hostsim::Host &host = fuzzsupport::FreshHost(size & 1 ? 8 : 9, 2000);
    const std::string in = fuzzsupport::InputAsFile(data, size, ".lwo");
    std::string error;
    if (!hostsim::LoadLwo2(host.scene(), in, &error)) {
        if (!host.scene().objects.empty()) Fail("a refused file left an object: %s", error.c_str());
        host.ClearSession();
        return 0;
    }
    if (!host.scene().Current()) Fail("a loaded file is not the current object");
    Export(host);
    SaveAndReload(host);
    BoneCommands(host);
    host.ClearSession();
    return 0;
}
