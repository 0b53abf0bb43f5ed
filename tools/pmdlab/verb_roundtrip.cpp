// pmdlab roundtrip: load a PMD file with the module's loader and export it
// again with PMD_Exporter, both inside one simulated Modeler session.
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>
#include <memory>
#include <string>

#include "hostsim/hostsim.h"
#include "pmx/pmx_file.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/pmd_diff.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct RoundtripOptions {
    std::string input;
    std::string output;
    int major = 9;
    std::string module;
    bool force = false;
};

// Texture names the trip changes. The loader keeps each field for the
// export, so a change means the object lost the record or its image. The
// input is the model as read before the export, which may have replaced
// its file.
void NoteTextures(const RoundtripOptions &options, const LoadedModel &in, const LoadedModel &out) {
    // Surfaces without faces have no faces in the object and do not come back.
    uint32_t next = 0;
    for (uint32_t i = 0; i < in.model.surfaceCount; ++i) {
        const pmd::PmdSurface &before = in.model.surfaces[i];
        if (before.faceVertexCount == 0) continue;
        if (next >= out.model.surfaceCount) break;
        const pmd::PmdSurface &after = out.model.surfaces[next++];
        const std::string was = FieldText(before.textureName), is = FieldText(after.textureName);
        if (was == is) continue;
        const std::string what = "surface " + std::to_string(i) + ": texture \"" + was + "\" ";
        if (is.empty())
            Note(what + "written without one");
        else
            Note(what + "written as \"" + is + "\": the image lies outside the folder of " +
                 options.output);
    }
}

// Every other change the trip made beyond the normalisations an export
// gives every model (as diff brings both files to): faces left out, names
// cut, entries that named nothing. Texture names are noted above.
void NoteChanges(const LoadedModel &in, const LoadedModel &out, const RoundtripOptions &options) {
    constexpr std::size_t kShown = 10;
    uint32_t lost = 0;
    for (uint32_t f = 0; f + 2 < in.model.indexCount; f += 3)
        for (uint32_t k = 0; k < 3; ++k)
            if (in.model.indices[f + k] >= in.model.vertexCount) {
                ++lost;
                break;
            }
    if (lost > 0)
        Note(std::to_string(lost) + (lost == 1 ? " face names" : " faces name") +
             " a vertex past the last one: left out");
    std::vector<std::string> changes;
    for (const PmdDifference &d : DiffPmd(in.header, in.model, out.header, out.model, true))
        if (!(d.section == "surfaces" && d.field == "textureName")) changes.push_back(FormatDifference(d));
    for (std::size_t k = 0; k < changes.size() && k < kShown; ++k) Note("the trip changed " + changes[k]);
    if (changes.size() > kShown)
        Note("and " + std::to_string(changes.size() - kShown) + " more changes: pmdlab diff " + options.input +
             " " + options.output + " lists them");
}

// A field's bytes up to its terminator.
std::string Bytes(const char *field, std::size_t width) {
    const void *nul = std::memchr(field, 0, width);
    return std::string(field, nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : width);
}

// Names the export cut (a field it fills to its last byte loses that one).
void NoteCutNames(const LoadedModel &in, const LoadedModel &out) {
    auto note = [](const std::string &what, const std::string &was, const std::string &is) {
        if (was != is)
            Note(what + " \"" + ShownBytes(was) + "\" written as \"" + ShownBytes(is) + "\"");
    };
    note("the model name", Bytes(in.header.modelName, 20), Bytes(out.header.modelName, 20));
    note("the comment", Bytes(in.header.comment, 256), Bytes(out.header.comment, 256));
    for (uint16_t b = 0; b < in.model.boneCount && b < out.model.boneCount; ++b)
        note("bone " + std::to_string(b), Bytes(in.model.bones[b].name, 20), Bytes(out.model.bones[b].name, 20));
    for (uint16_t s = 1; s < in.model.skinCount && s < out.model.skinCount; ++s)
        note("morph " + std::to_string(s), Bytes(in.model.skins[s].head.name, 20),
             Bytes(out.model.skins[s].head.name, 20));
}

// What of the sections after the bone display list the object had no place
// for, from the input as read before the export.
void NoteExtensions(const LoadedModel &in, uint64_t inputSize) {
    for (const std::string &note : ExtensionLosses(in.model, inputSize)) Note(note);
}

template <class T>
std::vector<std::string> NamesOf(const std::vector<T> &list) {
    std::vector<std::string> names;
    for (const T &e : list) names.push_back(e.name);
    return names;
}

std::vector<unsigned char> ReadWholeFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A PMX trip: what came back otherwise than it was, section by section.
void NotePmxChanges(const std::string &in, const std::string &out) {
    const std::vector<unsigned char> a = ReadWholeFile(in), b = ReadWholeFile(out);
    if (a == b) return;
    pmx::Model was, is;
    std::string why;
    if (pmx::ReadPmxFile(in.c_str(), &was, &why) != pmx::ReadStatus::kOk ||
        pmx::ReadPmxFile(out.c_str(), &is, &why) != pmx::ReadStatus::kOk)
        return;
    std::vector<std::string> changed;
    auto section = [&](const char *name, std::size_t before, std::size_t after, bool namesSame) {
        if (before != after)
            changed.push_back(std::string(name) + " (" + std::to_string(before) + " -> " + std::to_string(after) + ")");
        else if (!namesSame)
            changed.push_back(std::string(name) + " (names)");
    };
    section("vertices", was.vertices.size(), is.vertices.size(), true);
    section("faces", was.indices.size() / 3, is.indices.size() / 3, was.indices == is.indices);
    section("textures", was.textures.size(), is.textures.size(), was.textures == is.textures);
    section("materials", was.materials.size(), is.materials.size(), NamesOf(was.materials) == NamesOf(is.materials));
    section("bones", was.bones.size(), is.bones.size(), NamesOf(was.bones) == NamesOf(is.bones));
    section("morphs", was.morphs.size(), is.morphs.size(), NamesOf(was.morphs) == NamesOf(is.morphs));
    section("display frames", was.frames.size(), is.frames.size(), NamesOf(was.frames) == NamesOf(is.frames));
    section("rigid bodies", was.rigidBodies.size(), is.rigidBodies.size(),
            NamesOf(was.rigidBodies) == NamesOf(is.rigidBodies));
    section("joints", was.joints.size(), is.joints.size(), NamesOf(was.joints) == NamesOf(is.joints));
    section("soft bodies", was.softBodies.size(), is.softBodies.size(), NamesOf(was.softBodies) == NamesOf(is.softBodies));
    std::string text = "the PMX file is not byte for byte the input";
    for (std::size_t k = 0; k < changed.size(); ++k) text += (k ? ", " : "; changed: ") + changed[k];
    if (changed.empty()) text += " (the same records; values differ)";
    Note(text);
}

// A trip with a PMX file on either side: the loader that takes IN, the
// exporter OUT names.
void RunPmx(const RoundtripOptions &options) {
    RequireReadable(options.input);
    RequireWritable(options.output, {options.input}, options.force);
    hostsim::Host host;
    LoadModuleOrFail(host, options.module);
    host.SetHostVersion(options.major, 0);
    std::string error, notes;
    bool writeFailed = false;
    if (!ConvertModel(host, options.input, options.output, &error, &notes, &writeFailed)) {
        Complain(error);
        Fail(writeFailed || host.scene().Current() == nullptr ? kExitFileError : kExitFailed);
    }
    Wrote(options.output);
    if (!notes.empty()) Note(notes);
    if (KindOf(options.input) == ModelFile::Pmx && KindOf(options.output) == ModelFile::Pmx)
        NotePmxChanges(options.input, options.output);
}

void Run(const RoundtripOptions &options, nlohmann::ordered_json *document) {
    (*document)["input"] = options.input;
    const ModelFile from = KindOf(options.input), to = KindOf(options.output);
    if ((from == ModelFile::Pmx || to == ModelFile::Pmx) && from != ModelFile::Lwo && to != ModelFile::Lwo &&
        from != ModelFile::Unknown && to != ModelFile::Unknown) {
        RunPmx(options);
        return;
    }
    LoadedModel before;
    ReadOrFail(before, options.input);
    const uint64_t inputSize = FileSize(options.input);
    RequireWritable(options.output, {options.input}, options.force);
    RequireExtension("roundtrip", options.output, {".pmd"}, "PMD files");
    hostsim::Host host;
    LoadModuleOrFail(host, options.module);
    host.SetHostVersion(options.major, 0);
    const hostsim::ImportOutcome imported = host.ImportObject(HostPath(options.input));
    if (imported.result != 0) {
        Complain("cannot read " + options.input + ": " + ImportFailure(imported));
        Fail(kExitFileError);
    }
    host.ClearMessages();
    const ExportReport report = ExportCurrentObject(host, HostPath(options.output));
    if (!report.done) {
        Complain(ExportFailure(report, options.output, inputSize));
        Fail(report.writeFailed ? kExitFileError : kExitFailed);
    }
    Wrote(options.output);
    if (!report.notes.empty()) Note(report.notes);
    LoadedModel after;
    if (!after.Read(options.output)) return;
    NoteTextures(options, before, after);
    NoteCutNames(before, after);
    NoteChanges(before, after, options);
    NoteExtensions(before, inputSize);
}

}  // namespace

void AddRoundtripVerb(CLI::App &app) {
    auto options = std::make_shared<RoundtripOptions>();
    CLI::App *verb = app.add_subcommand(
        "roundtrip",
        "Load a PMD or PMX file into the simulated Modeler and export it with PMD_Exporter or "
        "PMX_Exporter (by OUT's extension); notes what the trip could not keep");
    verb->add_option("IN", options->input, "PMD or PMX file to load")->required();
    verb->add_option("OUT", options->output, "PMD or PMX file the exporter writes")->required();
    verb->add_option("--host-version", options->major, "Host major version (8: normals computed here)")
        ->check(CLI::Range(1, 15));
    verb->add_option("--module", options->module, "Module file (default: next to pmdlab)");
    verb->add_flag("--force", options->force, "Write OUT even when it is IN");
    ReportOnce(verb, [options](bool, nlohmann::ordered_json *document) {
        Run(*options, document);
        return kExitOk;
    });
}

}  // namespace pmdlab
