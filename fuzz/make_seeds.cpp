// Writes the seed corpora of the harnesses from the project's own models: the
// bundled sample, the small model of the tests, an empty model, the ".x"
// texts of the X tests and ".x" versions of the models, and objects built by
// importing those into the simulated Modeler. Given the real model, it adds
// the model, a cut-down copy of it and their ".x" and object versions.
//
//   make_seeds OUTDIR [REAL.pmd [REAL.pmx]]
//
// OUTDIR gets pmd/, x/, object/ and lwo/ (the imported models saved as
// object files, and the LightWave files of Debian's assimp-testmodels where
// they are installed), and pmx/ (small PMX files of every encoding, version
// and index size the tests build, and the real PMX model when given). Nothing
// here is committed: the seeds are made at fuzz time.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/object_codec.h"
#include "hostsim/hostsim.h"
#include "hostsim/lwo2.h"
#include "pmd/pmd_file.h"
#include "pmd/pmd_sample.h"
#include "tests/pmx/pmx_bytes.h"
#include "tests/xload/x_samples.h"
#include "tools/pmdlab/sample_model.h"

namespace {

using pmd::PmdModel;

bool WriteText(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

bool WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A PMD file read whole; released with the object.
struct Loaded {
    explicit Loaded(const std::string &path) {
        char failed[256] = {0};
        LWObjectImport request{};
        request.filename = path.c_str();
        request.failedBuf = failed;
        request.failedLen = sizeof failed;
        ok = pmd::PmdReadFile(&request, &header, &model) == 0;
    }
    ~Loaded() { pmd::PmdFreeModel(&model); }
    bool ok = false;
    pmd::PmdHeader header{};
    PmdModel model{};
};

// The real model cut down to a few triangles of every material, the vertices
// they use and the morph points on those, every bone and IK chain, and the
// start of each display list: small enough to mutate quickly, and the
// object made from it fits the object harness's bounds.
bool WriteReduced(const Loaded &in, const std::string &path) {
    const PmdModel &m = in.model;
    constexpr uint32_t kTrianglesPerSurface = 30;
    std::vector<uint16_t> indices;
    std::vector<pmd::PmdSurface> surfaces(m.surfaces, m.surfaces + m.surfaceCount);
    std::map<uint32_t, uint32_t> vertexOf;  // old vertex -> new
    std::vector<pmd::PmdVertex> vertices;
    uint32_t start = 0;
    for (pmd::PmdSurface &s : surfaces) {
        const uint32_t triangles = std::min(s.faceVertexCount / 3, kTrianglesPerSurface);
        uint32_t kept = 0;
        for (uint32_t t = 0; t < triangles && start + 3 * t + 2 < m.indexCount; ++t, ++kept)
            for (uint32_t c = 0; c < 3; ++c) {
                const uint32_t old = m.indices[start + 3 * t + c];
                auto at = vertexOf.find(old);
                if (at == vertexOf.end()) {
                    at = vertexOf.emplace(old, static_cast<uint32_t>(vertices.size())).first;
                    vertices.push_back(old < m.vertexCount ? m.vertices[old] : pmd::PmdVertex{});
                }
                indices.push_back(static_cast<uint16_t>(at->second));
            }
        start += s.faceVertexCount;
        s.faceVertexCount = 3 * kept;
    }

    std::vector<pmd::PmdSkin> skins;
    std::vector<std::vector<pmd::PmdSkinPoint>> points;
    std::map<uint32_t, uint32_t> skinOf;
    if (m.skinCount > 0) {
        std::map<uint32_t, uint32_t> baseOf;  // old base entry -> new
        std::vector<pmd::PmdSkinPoint> base;
        for (uint32_t k = 0; k < m.skins[0].head.pointCount; ++k) {
            auto at = vertexOf.find(m.skins[0].points[k].index);
            if (at == vertexOf.end()) continue;
            baseOf[k] = static_cast<uint32_t>(base.size());
            pmd::PmdSkinPoint p = m.skins[0].points[k];
            p.index = at->second;
            base.push_back(p);
        }
        points.push_back(base);
        skins.push_back(m.skins[0]);
        skinOf[0] = 0;
        for (uint16_t s = 1; s < m.skinCount && skins.size() < 40; ++s) {
            std::vector<pmd::PmdSkinPoint> moved;
            for (uint32_t k = 0; k < m.skins[s].head.pointCount; ++k) {
                auto at = baseOf.find(m.skins[s].points[k].index);
                if (at == baseOf.end()) continue;
                pmd::PmdSkinPoint p = m.skins[s].points[k];
                p.index = at->second;
                moved.push_back(p);
            }
            if (moved.empty()) continue;
            skinOf[s] = static_cast<uint32_t>(skins.size());
            skins.push_back(m.skins[s]);
            points.push_back(moved);
        }
        for (std::size_t s = 0; s < skins.size(); ++s) {
            skins[s].head.pointCount = static_cast<uint32_t>(points[s].size());
            skins[s].points = points[s].empty() ? nullptr : points[s].data();
        }
    }
    std::vector<uint16_t> skinDisplay;
    for (uint8_t i = 0; i < m.skinDisplayCount && skinDisplay.size() < 12; ++i) {
        auto at = skinOf.find(m.skinDisplay[i]);
        if (at != skinOf.end() && at->second) skinDisplay.push_back(static_cast<uint16_t>(at->second));
    }

    PmdModel out{};
    out.vertices = vertices.data();
    out.vertexCount = static_cast<uint32_t>(vertices.size());
    out.indices = indices.data();
    out.indexCount = static_cast<uint32_t>(indices.size());
    out.surfaces = surfaces.data();
    out.surfaceCount = static_cast<uint32_t>(surfaces.size());
    out.bones = m.bones;
    out.boneCount = m.boneCount;
    out.ikChains = m.ikChains;
    out.ikCount = m.ikCount;
    out.skins = skins.data();
    out.skinCount = static_cast<uint16_t>(skins.size());
    out.skinDisplay = skinDisplay.data();
    out.skinDisplayCount = static_cast<uint8_t>(skinDisplay.size());
    out.boneGroups = m.boneGroups;
    out.boneGroupCount = m.boneGroupCount;
    out.boneDisplay = m.boneDisplay;
    out.boneDisplayCount = std::min<uint32_t>(m.boneDisplayCount, 24);
    return pmd::PmdWriteFile(path.c_str(), &in.header, &out) == 0;
}

// A model as a ".x" text in the layout the X reader expects: mesh, normals,
// texture coordinates, vertex colours from the edge flags, and a material
// list with one inline material per surface, textures named.
std::string AsXText(const PmdModel &m) {
    std::string x = "xof 0302txt 0032\n";
    char line[256];
    auto add = [&](const char *format, auto... values) {
        std::snprintf(line, sizeof line, format, values...);
        x += line;
    };
    const uint32_t triangles = m.indexCount / 3;
    x += "Mesh model {\n";
    add(" %u;\n", m.vertexCount);
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        const pmd::PmdVertex &v = m.vertices[i];
        add(" %f;%f;%f;%s\n", v.position[0], v.position[1], v.position[2],
            i + 1 < m.vertexCount ? "," : ";");
    }
    add(" %u;\n", triangles);
    for (uint32_t t = 0; t < triangles; ++t)
        add(" 3;%u,%u,%u;%s\n", m.indices[3 * t], m.indices[3 * t + 1], m.indices[3 * t + 2],
            t + 1 < triangles ? "," : ";");
    x += " MeshNormals {\n";
    add("  %u;\n", m.vertexCount);
    for (uint32_t i = 0; i < m.vertexCount; ++i) {
        const pmd::PmdVertex &v = m.vertices[i];
        add("  %f;%f;%f;%s\n", v.normal[0], v.normal[1], v.normal[2],
            i + 1 < m.vertexCount ? "," : ";");
    }
    add("  %u;\n", triangles);
    for (uint32_t t = 0; t < triangles; ++t)
        add("  3;%u,%u,%u;%s\n", m.indices[3 * t], m.indices[3 * t + 1], m.indices[3 * t + 2],
            t + 1 < triangles ? "," : ";");
    x += " }\n MeshTextureCoords {\n";
    add("  %u;\n", m.vertexCount);
    for (uint32_t i = 0; i < m.vertexCount; ++i)
        add("  %f;%f;%s\n", m.vertices[i].uv[0], m.vertices[i].uv[1], i + 1 < m.vertexCount ? "," : ";");
    x += " }\n MeshVertexColors {\n";
    add("  %u;\n", m.vertexCount);
    for (uint32_t i = 0; i < m.vertexCount; ++i)
        add("  %u;%f;%f;%f;1.000000;%s\n", i, m.vertices[i].edgeFlag ? 1.0 : 0.0, 0.5, 0.25,
            i + 1 < m.vertexCount ? "," : ";");
    x += " }\n";
    if (m.surfaceCount > 0 && triangles > 0) {
        x += " MeshMaterialList {\n";
        add("  %u;\n  %u;\n", m.surfaceCount, triangles);
        uint32_t surface = 0, used = 0;
        for (uint32_t t = 0; t < triangles; ++t) {
            while (surface + 1 < m.surfaceCount && used >= m.surfaces[surface].faceVertexCount / 3) {
                ++surface;
                used = 0;
            }
            ++used;
            add("  %u%s\n", surface, t + 1 < triangles ? "," : ";;");
        }
        for (uint32_t s = 0; s < m.surfaceCount; ++s) {
            const pmd::PmdSurface &f = m.surfaces[s];
            x += "  Material {\n";
            add("   %f;%f;%f;%f;;\n", f.diffuse[0], f.diffuse[1], f.diffuse[2], f.alpha);
            add("   %f;\n", f.specularity);
            add("   %f;%f;%f;;\n", f.specular[0], f.specular[1], f.specular[2]);
            add("   %f;%f;%f;;\n", f.ambient[0], f.ambient[1], f.ambient[2]);
            char texture[21] = {0};
            std::memcpy(texture, f.textureName, 20);
            if (texture[0] && static_cast<unsigned char>(texture[0]) != 0xFD)
                add("   TextureFilename {\n    \"%s\";\n   }\n", texture);
            x += "  }\n";
        }
        x += " }\n";
    }
    x += "}\n";
    return x;
}

// PMX seeds: both encodings, both versions, each index size, additional
// UVs, a globals count above 8, and a 2.1 file that ends after its joints.
void WritePmxSeeds(const std::string &dir, const std::string &real) {
    struct Seed {
        const char *name;
        float version;
        uint8_t encoding, uvs, size;
        bool extraGlobals;
    };
    const Seed seeds[] = {
        {"v20_utf16_1", 2.0f, 0, 0, 1, false}, {"v20_utf8_4", 2.0f, 1, 1, 4, false},
        {"v21_utf16_2", 2.1f, 0, 4, 2, false}, {"v21_utf8_1", 2.1f, 1, 2, 1, true},
        {"v20_utf16_2", 2.0f, 0, 4, 2, true},
    };
    for (const Seed &s : seeds) {
        pmxtest::Layout layout;
        layout.version = s.version;
        layout.encoding = s.encoding;
        layout.additionalUvs = s.uvs;
        layout.vertex = layout.texture = layout.material = s.size;
        layout.bone = layout.morph = layout.rigid = s.size;
        if (s.extraGlobals) layout.extraGlobals = {7, 0};
        const pmxtest::PmxBytes file = pmxtest::FullModel(layout);
        WriteBytes(dir + s.name + ".pmx", file.bytes);
        if (s.version != 2.0f) {
            const std::size_t joints = file.marks[file.marks.size() - 2].offset;
            WriteBytes(dir + s.name + "_no_soft.pmx",
                       std::vector<uint8_t>(file.bytes.begin(), file.bytes.begin() + joints));
        }
    }
    if (!real.empty()) {
        std::ifstream from(real, std::ios::binary);
        std::ofstream(dir + "real.pmx", std::ios::binary) << from.rdbuf();
    }
}

// Steps that run every command once with answers that make it work.
fuzzobject::Decoded EveryCommand(int major, int build) {
    fuzzobject::Decoded run;
    run.major = major;
    run.build = build;
    for (int c = 0; c < fuzzobject::kCommandCount; ++c) {
        fuzzobject::Step step;
        step.command = c;
        const std::string name = fuzzobject::kCommands[c];
        if (name == "PMD_Bn_Param") {
            step.answer.values["Bone Type"] = hostsim::ControlValue::OfInt(4);
            step.answer.values["\x8E\x51\x8F\xC6\x90\xE6"] = hostsim::ControlValue::OfInt(1);
        } else if (name == "PMD_IK_Param") {
            step.answer.values["IK Param1"] = hostsim::ControlValue::OfInt(15);
            step.answer.values["IK Param2"] = hostsim::ControlValue::OfFloat(0.5);
        } else if (name == "PMD_Bn_SelType") {
            step.answer.values["Bone Type"] = hostsim::ControlValue::OfInt(2);
        } else if (name == "PMD_PntNorm") {
            step.answer.values["Point Normal"] = hostsim::ControlValue::OfInt(1);
        }
        // Parent and chain commands take two or three skelegons, the others
        // work on the first one selected.
        step.reselect = true;
        if (name == "PMD_Bn_Parent") step.selection = {2, 1};
        else if (name == "PMD_IK_Chain") step.selection = {3, 4, 5};
        else if (name == "PMD_IK_Param" || name == "PMD_Bn_SelIK" || name == "PMD_Bn_Info")
            step.selection = {3};  // the controller PMD_IK_Chain made
        else step.selection = {1};
        run.steps.push_back(step);
    }
    // The commands again after the others changed the tags.
    std::vector<fuzzobject::Step> again(run.steps.rbegin(), run.steps.rend());
    // The point normals cleared first, set the second time.
    again.front().answer.values["Point Normal"] = hostsim::ControlValue::OfInt(0);
    run.steps.insert(run.steps.end(), again.begin(), again.begin() + 6);
    return run;
}

// The current object of host with the given foreground and selection,
// encoded with steps that run every command.
void WriteObjectSeed(hostsim::Host &host, const std::string &path, std::set<int> foreground,
                     int major, int build) {
    hostsim::Object *object = host.scene().Current();
    if (!object) return;
    host.scene().foreground = foreground;
    // A few skelegons and points selected, as for the chain commands.
    for (int layer : foreground) {
        const hostsim::Layer *l = object->FindLayer(layer);
        if (!l) continue;
        for (std::size_t i = 0; i < l->polygons.size() && i < 4; ++i) l->polygons[i]->selected = true;
        for (std::size_t i = 0; i < l->points.size() && i < 3; ++i) l->points[i]->selected = true;
    }
    WriteBytes(path, fuzzobject::Encode(host, EveryCommand(major, build)));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make_seeds OUTDIR [REAL.pmd [REAL.pmx]]\n");
        return 2;
    }
    const std::string out = argv[1];
    const std::string real = argc > 2 ? argv[2] : "";
    for (const char *sub : {"", "/pmd", "/x", "/object", "/lwo", "/work", "/pmx"}) mkdir((out + sub).c_str(), 0755);
    WritePmxSeeds(out + "/pmx/", argc > 3 ? argv[3] : "");
    const std::string pmdDir = out + "/pmd/", xDir = out + "/x/", objectDir = out + "/object/";
    const std::string lwoDir = out + "/lwo/";
    const std::string work = out + "/work/";

    // PMD files: the sample (its texture stays out of the corpus), the
    // tests' small model, an empty model, the real one and its cut-down copy.
    std::string error;
    std::vector<std::string> models;
    if (!pmdlab::WriteSampleModel(work + "sample.pmd", &error)) {
        std::fprintf(stderr, "make_seeds: %s\n", error.c_str());
        return 1;
    }
    models.push_back("sample");
    {
        pmd::PmdHeader header;
        PmdModel model{};
        if (pmd::MakeSampleModel(&header, &model)) {
            pmd::PmdWriteFile((work + "small.pmd").c_str(), &header, &model);
            models.push_back("small");
        }
        pmd::PmdFreeModel(&model);
        const PmdModel empty{};
        pmd::PmdWriteFile((work + "empty.pmd").c_str(), &pmd::PMD_HEADER_TEMPLATE, &empty);
        models.push_back("empty");
    }
    if (!real.empty()) {
        Loaded in(real);
        if (!in.ok || !WriteReduced(in, work + "real_small.pmd")) {
            std::fprintf(stderr, "make_seeds: cannot read %s\n", real.c_str());
            return 1;
        }
        models.push_back("real_small");
        std::ifstream from(real, std::ios::binary);
        std::ofstream(pmdDir + "real.pmd", std::ios::binary) << from.rdbuf();
    }
    for (const std::string &name : models) {
        std::ifstream from(work + name + ".pmd", std::ios::binary);
        std::ofstream(pmdDir + name + ".pmd", std::ios::binary) << from.rdbuf();
    }

    // X texts: the tests' layouts, and every model written as one.
    WriteText(xDir + "top_level_materials.x", xsamples::TopLevelMaterials());
    WriteText(xDir + "framed_mesh.x", xsamples::FramedMesh());
    WriteText(xDir + "framed_mesh_crlf.x", xsamples::WithCrlf(xsamples::FramedMesh()));
    WriteText(xDir + "quad.x", std::string(xsamples::kHeader) + xsamples::kTemplates + xsamples::kQuadMesh);
    WriteText(xDir + "two_framed_meshes.x", xsamples::TwoFramedMeshes("red.bmp"));
    for (const std::string &name : models) {
        Loaded in(work + name + ".pmd");
        if (in.ok) WriteText(xDir + name + ".x", AsXText(in.model));
    }

    // Objects: each model imported, with the mesh, the skelegons or the
    // header layer in the foreground, in both host generations; and the
    // object the X loader makes.
    hostsim::Host host;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        std::fprintf(stderr, "make_seeds: %s\n", error.c_str());
        return 1;
    }
    for (const std::string &name : models) {
        for (int layer : {0, 1, 2}) {
            const int major = layer == 1 ? 8 : 9;
            host.ClearSession();
            host.SetHostVersion(major, 2000);
            if (host.ImportObject(work + name + ".pmd").result != LWOBJIM_OK) continue;
            if (layer == 0) {
                std::string why;
                hostsim::SaveLwo2(host.scene(), *host.scene().Current(), lwoDir + name + ".lwo", &why);
            }
            WriteObjectSeed(host, objectDir + name + "_layer" + std::to_string(layer + 1) + ".bin",
                            {layer}, major, 2000);
        }
    }
    for (const char *x : {"framed_mesh.x", "top_level_materials.x"}) {
        host.ClearSession();
        host.SetHostVersion(9, 2000);
        host.QueueRequesterAnswer({true, xDir + x});
        hostsim::PanelAnswer ok;
        host.QueuePanelAnswer(ok);
        host.RunCommand("PMD_X_Loader");
        WriteObjectSeed(host, objectDir + std::string(x) + ".bin", {0}, 9, 2000);
        std::string why;
        if (host.scene().Current())
            hostsim::SaveLwo2(host.scene(), *host.scene().Current(), lwoDir + x + ".lwo", &why);
    }
    // Object files other programs wrote, small enough to mutate.
    std::error_code ec;
    const std::filesystem::path assimp = "/usr/share/assimp/models/LWO/LWO2";
    int copied = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(assimp, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".lwo") continue;
        if (it->file_size() > 256 * 1024) continue;
        std::filesystem::copy_file(it->path(), lwoDir + "assimp" + std::to_string(copied++) + ".lwo", ec);
    }
    return 0;
}
