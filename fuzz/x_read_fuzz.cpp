// XReadFile on any text: a known status, tables that match their counts
// after a whole read, and nothing left behind.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "module/alloc.h"
#include "xload/x_reader.h"

using fuzzsupport::Fail;

namespace {

// Runs only for a model read with kXOk. The order matters: the sign checks come first because the
// later casts to size_t would turn a negative count into a huge one, and the index checks further
// down rely on the table sizes proved here.
void CheckModel(const pmd::XModel &m) {
    if (m.vertexCount < 0 || m.faceCount < 0 || m.materialCount < 0)
        Fail("negative counts: %d vertices, %d faces, %d materials", m.vertexCount, m.faceCount,
             m.materialCount);
    if (m.vertices.size() != static_cast<std::size_t>(m.vertexCount))
        Fail("%zu vertex records for %d vertices", m.vertices.size(), m.vertexCount);
    if (m.faces.size() != static_cast<std::size_t>(m.faceCount))
        Fail("%zu face records for %d faces", m.faces.size(), m.faceCount);
    if (m.materials.size() != static_cast<std::size_t>(m.materialCount))
        Fail("%zu material records for %d materials", m.materials.size(), m.materialCount);
    // This list is sized by its capacity, not its count, so slots from namedCount on may be unused
    // and are not looked at.
    if (m.namedCount < 0 || m.namedCount > m.namedCapacity ||
        m.named.size() != static_cast<std::size_t>(m.namedCapacity))
        Fail("named list: %d of %d, %zu records", m.namedCount, m.namedCapacity, m.named.size());
    for (int32_t i = 0; i < m.namedCount; ++i)
        if (!m.named[static_cast<std::size_t>(i)]) Fail("named material %d missing", i);
    if (m.corners.size() != m.cornerCount) Fail("%zu corner records for %u corners", m.corners.size(), m.cornerCount);
    for (const pmd::XFace &face : m.faces) {
        if (face.cornersRead > face.cornerCount) Fail("%u corners read of %u", face.cornersRead, face.cornerCount);
        // The sum is taken in 64 bits so that a large firstCorner cannot wrap round to a small
        // value and pass. A face with no corners read may hold any firstCorner.
        if (face.cornersRead && uint64_t(face.firstCorner) + face.cornersRead > m.cornerCount)
            Fail("a face's corners beyond the table");
        if (face.materialIndex != pmd::kXNoMaterial && face.materialIndex >= m.materials.size())
            Fail("material entry %u of %zu", face.materialIndex, m.materials.size());
        if (!pmd::XFaceSurfaceName(m, face)) Fail("a face without surface name");
    }
    if (m.meshes.size() != static_cast<std::size_t>(m.meshCount)) Fail("mesh records");
    // Running totals prove that the meshes tile both tables without gap or overlap: meshes of 4
    // and 3 vertices must start at 0 and 4, and the table must hold 7.
    int64_t vertices = 0, faces = 0;
    for (const pmd::XMesh &mesh : m.meshes) {
        if (mesh.firstVertex != vertices || mesh.firstFace != faces) Fail("meshes out of order");
        vertices += mesh.vertexCount;
        faces += mesh.faceCount;
        if (mesh.frame >= m.frameCount) Fail("a mesh in frame %d of %d", mesh.frame, m.frameCount);
        if (int64_t(mesh.firstMaterial) + mesh.materialCount > m.materialCount) Fail("a mesh's materials beyond the table");
    }
    if (vertices != m.vertexCount || faces != m.faceCount) Fail("meshes do not add up");
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const pmd::XMaterial &target = pmd::XEntryMaterial(m, i);
        // Compared by address: a reference entry that resolves to itself has found no target.
        if (m.materials[i].reference && &target == &m.materials[i]) Fail("entry %zu names no material", i);
    }
    // Each parent index must be lower than its child's, so walking up the parents cannot loop;
    // frame 0 can only have a negative parent.
    for (int32_t i = 0; i < m.frameCount; ++i)
        if (m.frames[static_cast<std::size_t>(i)].parent >= i) Fail("frame %d inside a later one", i);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzzsupport::InputAsFile(data, size, ".x");
    // The baseline is taken before the model exists, and the inner scope destroys the model before
    // the second count, so blocks it still owns are not mistaken for leaks.
    const long outstanding = pmd::OutstandingAllocations();
    {
        std::FILE *file = std::fopen(path.c_str(), "r");
        if (!file) Fail("cannot open %s", path.c_str());
        pmd::XModel model;
        const int32_t status = pmd::XReadFile(file, &model);
        std::fclose(file);
        switch (status) {
        case pmd::kXOk: CheckModel(model); break;
        case pmd::kXEndInBlock:
        case pmd::kXNoMemory:
        case pmd::kXMalformed:
        case pmd::kXNoFaceCount:
        case pmd::kXNoVertexCount:
        case pmd::kXNotTextX:
        case pmd::kXBinary:
        case pmd::kXCompressed: break;
        // A status newly added to the reader must be listed above, or it fails here.
        default: Fail("XReadFile returned %d", status);
        }
    }
    if (pmd::OutstandingAllocations() != outstanding)
        Fail("%ld blocks left behind", pmd::OutstandingAllocations() - outstanding);
    return 0;
}
