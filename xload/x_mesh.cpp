// The X model's points, maps and faces in one mesh edit.
#include "xload/x_import.h"

namespace pmd {

// Adds all points first, then map values mesh by mesh, then faces, because both later steps look
// points up by vertex index.
int32_t XBuildMesh(const LWModCommand *local, XModel *model) {
    Table<LWPntID> points;
    // Allocated before the edit begins, so running out of memory leaves no edit open.
    if (!points.Allocate(model->vertices.size())) return kXNoMemory;
    MeshEditOp *edit = local->editBegin(0, 0, OPSEL_USER);
    if (!edit) return AFUNC_BADGLOBAL;
    EDStateRef state = edit->state;

    for (std::size_t i = 0; i < model->vertices.size(); ++i) {
        const XVertex &v = model->vertices[i];
        double xyz[3] = {v.x, v.y, v.z};
        points[i] = edit->addPoint(state, xyz);
    }
    // Maps hold the points of the meshes that gave their values.
    const bool colours = (model->flags & kXVertexColorsRead) && (model->flags & kXUseVertexColors);
    for (const XMesh &mesh : model->meshes) {
        // A mesh owns a run of the shared vertex list: first 8 and count 4 cover 8 to 11.
        const std::size_t first = static_cast<std::size_t>(mesh.firstVertex);
        const std::size_t end = first + static_cast<std::size_t>(mesh.vertexCount);
        if (mesh.flags & kXTexCoordsRead) {
            for (std::size_t i = first; i < end; ++i) {
                XVertex &v = model->vertices[i];
                // The flipped value is stored back, 0.25 becoming 0.75. A second build of the same
                // model would turn it back.
                if (model->flags & kXFlipV) v.v = 1.0f - v.v;
                float uv[2] = {v.u, v.v};
                edit->pntVMap(state, points[i], LWVMAP_TXUV, model->options.uvMapName, 2, uv);
            }
        }
        if (colours && (mesh.flags & kXVertexColorsRead)) {
            for (std::size_t i = first; i < end; ++i) {
                const XVertex &v = model->vertices[i];
                float rgba[4] = {v.r, v.g, v.b, v.a};
                edit->pntVMap(state, points[i], LWVMAP_RGBA, model->options.vcolMapName, 4, rgba);
            }
        }
    }
    // Fixed room is enough because XFaceBuildable refuses faces with more than kXMaxCorners
    // corners or with a corner that names no vertex.
    LWPntID corners[kXMaxCorners];
    for (const XFace &face : model->faces) {
        if (!XFaceBuildable(*model, face)) continue;
        const uint32_t *indices = XFaceCorners(*model, face);
        for (uint32_t i = 0; i < face.cornerCount; ++i) corners[i] = points[indices[i]];
        // Corners keep the file's order, and the surface is given by name.
        const LWPolID polygon = edit->addFace(state, XFaceSurfaceName(*model, face),
                                              static_cast<int>(face.cornerCount), corners);
        // A null text removes any colour tag.
        if (polygon) edit->polTag(state, polygon, LWPTAG_COLR, nullptr);
    }
    // Commits the points, maps and faces together. AttachMaps needs this done before it can find
    // the UV map.
    edit->done(state, EDERR_NONE, 0);
    return kXOk;
}

}  // namespace pmd
