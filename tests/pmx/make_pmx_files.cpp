// Writes the PMX files the workbench tests read, into the folder given:
//   full.pmx       2.0, UTF-16LE, one-byte indices, four additional UVs,
//                  with its texture files beside it
//   v21/full.pmx   2.1, UTF-8, two-byte indices, no texture files
//   faulty.pmx     full.pmx with a parent loop, an index naming nothing,
//                  BDEF4 weights adding up to 0.75 and SDEF on one bone
//   changed.pmx    full.pmx with one bone moved and one morph renamed
//   layout.pmx     full.pmx in UTF-8 with four-byte indices and 9 globals
//   cut.pmx        full.pmx cut short inside the bone section
//   v22.pmx        full.pmx claiming version 2.2
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pmx/pmx_file.h"
#include "tests/pmx/pmx_bytes.h"

namespace {

bool Save(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool SaveModel(const std::string &path, const pmx::Model &model) {
    std::string reason;
    if (pmx::WritePmxFile(path.c_str(), model, &reason) == pmx::WriteStatus::kOk) return true;
    std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
    return false;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pmx_files FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    pmxtest::Layout plain;
    plain.additionalUvs = 4;
    const pmxtest::PmxBytes full = pmxtest::FullModel(plain);
    pmxtest::Layout newer;
    newer.version = 2.1f;
    newer.encoding = 1;
    newer.vertex = newer.texture = newer.material = newer.bone = newer.morph = newer.rigid = 2;
    newer.additionalUvs = 4;

    pmx::Model model;
    std::string reason;
    if (pmx::ReadPmx(full.bytes.data(), full.bytes.size(), &model, &reason) != pmx::ReadStatus::kOk) {
        std::fprintf(stderr, "full model: %s\n", reason.c_str());
        return 1;
    }
    pmx::Model faulty = model;
    faulty.bones[0].parent = 3;           // 0 -> 3 -> 1 -> 0
    faulty.materials[0].texture = 9;      // of 2 textures
    faulty.vertices[2].weights[0] = 0.25f;  // BDEF4 adds up to 0.75
    faulty.vertices[3].bones[1] = faulty.vertices[3].bones[0];  // SDEF on one bone
    pmx::Model changed = model;
    changed.bones[1].position[1] = 9.5f;
    changed.morphs[2].name = "ボーンモーフ";

    pmx::Model layout = model;
    layout.header.encoding = pmx::kUtf8;
    layout.header.vertexIndexSize = layout.header.textureIndexSize = layout.header.materialIndexSize = 4;
    layout.header.boneIndexSize = layout.header.morphIndexSize = layout.header.rigidBodyIndexSize = 4;
    layout.header.extraGlobals = {0};

    std::vector<uint8_t> cut(full.bytes.begin(), full.bytes.begin() + full.marks[6].offset + 30);
    std::vector<uint8_t> v22 = full.bytes;
    const float version = 2.2f;
    std::memcpy(&v22[4], &version, 4);

    std::string v21dir = dir + "/v21";
    const bool ok = Save(dir + "/full.pmx", full.bytes) && Save(dir + "/tex/body.png", {}) &&
                    Save(dir + "/env.sph", {}) && Save(v21dir + "/full.pmx", pmxtest::FullModel(newer).bytes) &&
                    SaveModel(dir + "/faulty.pmx", faulty) && SaveModel(dir + "/changed.pmx", changed) &&
                    SaveModel(dir + "/layout.pmx", layout) &&
                    Save(dir + "/cut.pmx", cut) && Save(dir + "/v22.pmx", v22);
    if (!ok) std::fprintf(stderr, "cannot write the files in %s\n", dir.c_str());
    return ok ? 0 : 1;
}
