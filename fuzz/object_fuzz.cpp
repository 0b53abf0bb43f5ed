// An object built in the simulated Modeler from the input (layers, points,
// polygons of any type with any tags, vertex maps, surfaces, foreground and
// selection), then PMD_Exporter and the ten bone commands run on it in the
// input's order with its panel answers; every command the input leaves out
// runs once at the end. The exporter must leave the object as it was and
// write a file that reads back, or nothing; the bone commands must not add
// or remove points or polygons.
#include <cstdio>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "fuzz/object_codec.h"

using fuzzsupport::Fail;

namespace {

// Everything the exporter could change, as text.
std::string Snapshot(const hostsim::Host &host) {
    std::ostringstream s;
    const hostsim::Object *object = host.scene().Current();
    if (!object) return "";
    for (const auto &entry : object->layers) {
        const hostsim::Layer &layer = entry.second;
        s << "L" << entry.first << layer.exists << layer.hasName << layer.name << "|";
        for (const hostsim::Point *p : layer.points)
            s << p->pos[0] << "," << p->pos[1] << "," << p->pos[2] << p->selected << ";";
        for (const hostsim::Polygon *p : layer.polygons) {
            s << p->type << p->selected << p->points.size();
            for (const auto &tag : p->tags) s << tag.first << "=" << tag.second.size() << tag.second;
            s << ";";
        }
    }
    for (const auto &map : object->vmaps) s << map->type << map->name << map->values.size() << ";";
    return s.str();
}

std::string Geometry(const hostsim::Host &host) {
    std::ostringstream s;
    const hostsim::Object *object = host.scene().Current();
    if (!object) return "";
    for (const auto &entry : object->layers)
        s << entry.first << ":" << entry.second.points.size() << "/" << entry.second.polygons.size()
          << " ";
    return s.str();
}

void Export(hostsim::Host &host, const fuzzobject::Step &step) {
    const std::string out = fuzzsupport::ScratchPath("object.pmd");
    std::remove(out.c_str());
    host.QueueRequesterAnswer({step.requesterOk, out});
    const std::string before = Snapshot(host);
    const std::size_t said = host.Messages().size();
    const int result = host.RunCommand("PMD_Exporter");
    fuzzsupport::CheckContract(host, "PMD_Exporter");
    if (result != 0) Fail("PMD_Exporter returned %d", result);
    if (Snapshot(host) != before) Fail("PMD_Exporter changed the object");
    std::FILE *written = std::fopen(out.c_str(), "rb");
    if (written) std::fclose(written);
    if (fuzzsupport::SaidDone(host, said, "PMD Exporter")) {
        fuzzsupport::CheckWrittenPmd(out, nullptr);
        std::remove(out.c_str());
    } else if (written) {
        Fail("PMD_Exporter wrote a file without saying \"Done.\"");
    }
}

void RunStep(hostsim::Host &host, const fuzzobject::Step &step) {
    const char *command = fuzzobject::kCommands[step.command];
    host.ClearQueuedAnswers();  // each step's answers are for its own command
    fuzzobject::Reselect(host, step);
    if (step.command == 0) {
        Export(host, step);
        return;
    }
    host.QueuePanelAnswer(step.answer);
    const std::string before = Geometry(host);
    const int result = host.RunCommand(command);
    fuzzsupport::CheckContract(host, command);
    fuzzsupport::CheckActivation(result, command);
    if (Geometry(host) != before)
        Fail("%s changed the geometry: %s-> %s", command, before.c_str(), Geometry(host).c_str());
}

}  // namespace

// The module is loaded before fuzzing starts, so that its coverage counters
// are there from the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzsupport::FreshHost(9, 2000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    hostsim::Host &host = fuzzsupport::FreshHost(9, 2000);
    const fuzzobject::Decoded run = fuzzobject::Decode(data, size, host);
    host.SetHostVersion(run.major, run.build);
    bool ran[fuzzobject::kCommandCount] = {};
    for (const fuzzobject::Step &step : run.steps) {
        RunStep(host, step);
        ran[step.command] = true;
    }
    for (int c = 0; c < fuzzobject::kCommandCount; ++c) {
        if (ran[c]) continue;
        fuzzobject::Step step;
        step.command = c;
        RunStep(host, step);
    }
    host.ClearSession();
    return 0;
}
