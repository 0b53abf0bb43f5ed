// XReadFile on any text: a known status, tables that match their counts
// after a whole read, and nothing left behind.
#include <cstdio>

#include "fuzz/fuzz_support.h"
#include "module/alloc.h"
#include "xload/x_reader.h"

using fuzzsupport::Fail;

namespace {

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
    if (m.namedCount < 0 || m.namedCount > m.namedCapacity ||
        m.named.size() != static_cast<std::size_t>(m.namedCapacity))
        Fail("named list: %d of %d, %zu records", m.namedCount, m.namedCapacity, m.named.size());
    for (int32_t i = 0; i < m.namedCount; ++i)
        if (!m.named[static_cast<std::size_t>(i)]) Fail("named material %d missing", i);
    const int32_t surfaces = pmd::XSurfaceCount(m);
    if (surfaces < 0 || surfaces > pmd::XMaterialsInUse(m))
        Fail("%d surfaces of %d materials in use", surfaces, pmd::XMaterialsInUse(m));
    for (int32_t i = 0; i < surfaces; ++i)
        if (!pmd::XMaterialInUse(m, i)) Fail("no material %d of %d", i, surfaces);
    for (const pmd::XFace &face : m.faces)
        if (!pmd::XFaceSurfaceName(m, face)) Fail("a face without surface name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzzsupport::InputAsFile(data, size, ".x");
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
        case pmd::kXNotTextX: break;
        default: Fail("XReadFile returned %d", status);
        }
    }
    if (pmd::OutstandingAllocations() != outstanding)
        Fail("%ld blocks left behind", pmd::OutstandingAllocations() - outstanding);
    return 0;
}
