#include <cstdio>
#include <cstring>

#include "platform/files.h"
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

// Longest path the writer takes (PATH_MAX without its NUL on Linux; far
// beyond what Windows opens).
constexpr std::size_t kMaxPathLength = 4095;

// A new file beside the target ("name.~N"), so a failed export never
// touches the file it was to replace. Null when none can be created.
std::FILE *CreateTemporary(const char *path, char *tempPath, std::size_t room) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(tempPath, room, "%s.~%d", path, attempt);
        std::FILE *existing = platform::OpenFile(tempPath, "rb");
        if (existing) {
            std::fclose(existing);
            continue;
        }
        return platform::OpenFile(tempPath, "wb");
    }
    return nullptr;
}

}  // namespace

int PmdWriteFile(const char *path, const PmdHeader *header, const PmdModel *model) {
    if (!path || !header || !model || !*path) return -1;
    // The temporary name on the stack: writing a model takes no memory, so
    // running out of it never looks like a file that cannot be written.
    char tempPath[kMaxPathLength + sizeof ".~99"];
    if (std::strlen(path) > kMaxPathLength) return -1;

    std::FILE *file = CreateTemporary(path, tempPath, sizeof tempPath);
    if (!file) return -1;
    // Skins and IK records are many small writes: fewer, larger flushes. The
    // buffer is ours (the C library may ignore a size without one) and
    // outlives the stream, which is closed below.
    char buffer[1 << 15];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    BlockWriter out(file);
    WriteModel(out, header, model);
    const bool closed = std::fclose(file) == 0;  // the last bytes reach the disk here
    if (!out.ok() || !closed) {
        platform::RemoveFile(tempPath);
        return 1;
    }
    if (!platform::RenameOver(tempPath, path)) {
        platform::RemoveFile(tempPath);
        return -1;
    }
    return 0;
}

}  // namespace pmd
