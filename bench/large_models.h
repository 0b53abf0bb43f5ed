// The large inputs the benchmarks share: a PMD model of about a million
// vertices and a DirectX text mesh of a million vertices.
#ifndef BENCH_LARGE_MODELS_H
#define BENCH_LARGE_MODELS_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "module/alloc.h"
#include "pmd/pmd_file.h"

namespace benchdata {

template <class T>
T *Take(std::size_t count) {
    return static_cast<T *>(pmd::AllocZeroed(count, sizeof(T)));
}

// A grid of side x side vertices with two triangles per cell, and bones,
// IK records, skins and display lists of a typical character's size.
inline bool MakeLargeModel(uint32_t side, pmd::PmdModel *m) {
    *m = pmd::PmdModel{};
    m->vertexCount = side * side;
    m->indexCount = (side - 1) * (side - 1) * 6;
    m->surfaceCount = 16;
    m->boneCount = 200;
    m->ikCount = 8;
    m->skinCount = 60;
    m->skinDisplayCount = 59;
    m->boneGroupCount = 10;
    m->boneDisplayCount = 190;
    m->vertices = Take<pmd::PmdVertex>(m->vertexCount);
    m->indices = Take<uint16_t>(m->indexCount);
    m->surfaces = Take<pmd::PmdSurface>(m->surfaceCount);
    m->bones = Take<pmd::PmdBone>(m->boneCount);
    m->ikChains = Take<pmd::PmdIkChain>(m->ikCount);
    m->skins = Take<pmd::PmdSkin>(m->skinCount);
    m->skinDisplay = Take<uint16_t>(m->skinDisplayCount);
    m->boneGroups = Take<pmd::PmdBoneGroup>(m->boneGroupCount);
    m->boneDisplay = Take<pmd::PmdBoneDisplay>(m->boneDisplayCount);
    if (!m->vertices || !m->indices || !m->surfaces || !m->bones || !m->ikChains || !m->skins ||
        !m->skinDisplay || !m->boneGroups || !m->boneDisplay)
        return false;
    for (uint32_t i = 0; i < m->vertexCount; ++i) {
        pmd::PmdVertex &v = m->vertices[i];
        v.position[0] = static_cast<float>(i % side);
        v.position[1] = static_cast<float>(i / side);
        v.normal[2] = -1.0f;
        v.boneIndex[0] = static_cast<uint16_t>(i % m->boneCount);
        v.boneWeight = 100;
    }
    uint32_t k = 0;
    for (uint32_t y = 0; y + 1 < side; ++y) {
        for (uint32_t x = 0; x + 1 < side; ++x) {
            // Indices wrap at 16 bits, as they would in such a file.
            const uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            const uint32_t corners[6] = {a, c, b, b, c, d};
            for (uint32_t corner : corners) m->indices[k++] = static_cast<uint16_t>(corner);
        }
    }
    for (uint32_t i = 0; i < m->surfaceCount; ++i) m->surfaces[i].faceVertexCount = m->indexCount / m->surfaceCount;
    for (uint16_t i = 0; i < m->ikCount; ++i) {
        m->ikChains[i].head.chainLength = 4;
        m->ikChains[i].chain = Take<uint16_t>(4);
        if (!m->ikChains[i].chain) return false;
    }
    for (uint16_t i = 0; i < m->skinCount; ++i) {
        m->skins[i].head.pointCount = i == 0 ? 20000 : 500;
        m->skins[i].points = Take<pmd::PmdSkinPoint>(m->skins[i].head.pointCount);
        if (!m->skins[i].points) return false;
    }
    return true;
}

// The model above with side 1000 (a million vertices) written to path.
inline bool WriteLargeModel(const std::string &path) {
    pmd::PmdModel model;
    const bool written = MakeLargeModel(1000, &model) &&
                         pmd::PmdWriteFile(path.c_str(), &pmd::PMD_HEADER_TEMPLATE, &model) == 0;
    pmd::PmdFreeModel(&model);
    return written;
}

// A DirectX text mesh of grid x grid vertices, two triangles per cell and
// texture coordinates; its size in bytes, or -1.
inline long long WriteGridX(const std::string &path, int grid) {
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f) return -1;
    std::fprintf(f, "xof 0302txt 0032\n");
    std::fprintf(f, "template Vector {\n <3d82ab5e-62da-11cf-ab39-0020af71e433>\n FLOAT x;\n}\n");
    std::fprintf(f, "Material grid {\n 0.8;0.8;0.8;1.0;;\n 32.0;\n 0.0;0.0;0.0;;\n 0.0;0.0;0.0;;\n}\n");
    std::fprintf(f, "Mesh grid {\n %d;\n", grid * grid);
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x)
            std::fprintf(f, " %.6f;%.6f;%.6f;%c\n", x * 0.01, y * 0.01, (x ^ y) * 0.0001,
                         x == grid - 1 && y == grid - 1 ? ';' : ',');
    const int cells = (grid - 1) * (grid - 1);
    std::fprintf(f, " %d;\n", cells * 2);
    for (int y = 0; y + 1 < grid; ++y)
        for (int x = 0; x + 1 < grid; ++x) {
            const int a = y * grid + x, b = a + 1, c = a + grid + 1, d = a + grid;
            const bool last = x + 2 == grid && y + 2 == grid;
            std::fprintf(f, " 3;%d,%d,%d;,\n 3;%d,%d,%d;%c\n", a, b, c, a, c, d, last ? ';' : ',');
        }
    std::fprintf(f, " MeshTextureCoords {\n  %d;\n", grid * grid);
    for (int y = 0; y < grid; ++y)
        for (int x = 0; x < grid; ++x)
            std::fprintf(f, "  %.6f;%.6f;%c\n", x / double(grid), y / double(grid),
                         x == grid - 1 && y == grid - 1 ? ';' : ',');
    std::fprintf(f, " }\n}\n");
    const long long bytes = std::ftell(f);
    return std::fclose(f) == 0 ? bytes : -1;
}

}  // namespace benchdata

#endif
