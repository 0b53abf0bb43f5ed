#include <cstdio>
#include <cstring>

#include "platform/replace_file.h"
#include "pmd/pmd_file.h"

namespace pmd {
namespace {

// Writes blocks until the first one falls short; later ones are skipped.
class BlockWriter {
public:
    explicit BlockWriter(std::FILE *file) : file_(file) {}

    void Write(const void *data, std::size_t size, std::size_t count) {
        if (!ok_ || count == 0) return;
        // A count without its array cannot be written.
        if (!data || std::fwrite(data, size, count, file_) != count) ok_ = false;
    }
    template <class T>
    void Count(T value) {
        Write(&value, sizeof value, 1);
    }
    bool ok() const { return ok_; }

private:
    std::FILE *file_;
    bool ok_ = true;
};

// The extension sections the model holds, in file order.
void WriteExtensions(BlockWriter &out, const PmdModel *m) {
    if (m->extensionSections < kPmdEnglish) return;
    out.Count(m->englishFlag);
    if (m->englishFlag != 0) {
        out.Write(&m->english, sizeof m->english, 1);
        out.Write(m->englishBoneNames, sizeof(PmdEnglishName), m->boneCount);
        out.Write(m->englishSkinNames, sizeof(PmdEnglishName), EnglishSkinCount(*m));
        out.Write(m->englishGroupNames, sizeof(PmdBoneGroup), m->boneGroupCount);
    }
    if (m->extensionSections < kPmdToons) return;
    out.Write(m->toonNames, sizeof m->toonNames, 1);
    if (m->extensionSections < kPmdRigidBodies) return;
    out.Count(m->rigidBodyCount);
    out.Write(m->rigidBodies, sizeof(PmdRigidBody), m->rigidBodyCount);
    if (m->extensionSections < kPmdJoints) return;
    out.Count(m->jointCount);
    out.Write(m->joints, sizeof(PmdJoint), m->jointCount);
}

void WriteModel(BlockWriter &out, const PmdHeader *header, const PmdModel *m) {
    out.Write(header, sizeof *header, 1);
    out.Count(m->vertexCount);
    out.Write(m->vertices, sizeof(PmdVertex), m->vertexCount);
    out.Count(m->indexCount);
    out.Write(m->indices, sizeof(uint16_t), m->indexCount);
    out.Count(m->surfaceCount);
    out.Write(m->surfaces, sizeof(PmdSurface), m->surfaceCount);
    out.Count(m->boneCount);
    out.Write(m->bones, sizeof(PmdBone), m->boneCount);

    out.Count(m->ikCount);
    if (m->ikCount != 0 && !m->ikChains) out.Write(nullptr, 1, 1);
    for (uint16_t i = 0; m->ikChains && i < m->ikCount; ++i) {
        const PmdIkChain &ik = m->ikChains[i];
        out.Write(&ik.head, sizeof ik.head, 1);
        out.Write(ik.chain, sizeof(uint16_t), ik.head.chainLength);
    }
    out.Count(m->skinCount);
    if (m->skinCount != 0 && !m->skins) out.Write(nullptr, 1, 1);
    for (uint16_t i = 0; m->skins && i < m->skinCount; ++i) {
        const PmdSkin &skin = m->skins[i];
        out.Write(&skin.head, sizeof skin.head, 1);
        out.Write(skin.points, sizeof(PmdSkinPoint), skin.head.pointCount);
    }

    out.Count(m->skinDisplayCount);
    out.Write(m->skinDisplay, sizeof(uint16_t), m->skinDisplayCount);
    out.Count(m->boneGroupCount);
    out.Write(m->boneGroups, sizeof(PmdBoneGroup), m->boneGroupCount);
    out.Count(m->boneDisplayCount);
    out.Write(m->boneDisplay, sizeof(PmdBoneDisplay), m->boneDisplayCount);
    WriteExtensions(out, m);
}

}  // namespace

int PmdWriteFile(const char *path, const PmdHeader *header, const PmdModel *model) {
    if (!path || !header || !model || !*path) return -1;
    // Skins and IK records are many small writes: fewer, larger flushes. The
    // buffer is ours (the C library may ignore a size without one) and
    // outlives the stream, which the replacement closes.
    char buffer[1 << 15];
    // A failed export never touches the file it was to replace.
    platform::FileReplacement replacement;
    if (replacement.Begin(path) != platform::ReplaceStatus::kOk) return -1;
    std::FILE *file = replacement.file();
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    BlockWriter out(file);
    WriteModel(out, header, model);
    if (!out.ok()) return 1;  // the temporary goes with the replacement
    switch (replacement.Commit()) {
        case platform::ReplaceStatus::kOk: return 0;
        case platform::ReplaceStatus::kWriteFailed: return 1;
        default: return -1;
    }
}

}  // namespace pmd
