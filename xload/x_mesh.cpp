// The X model's points, maps and faces in one mesh edit.
#include "xload/x_import.h"

namespace pmd {

namespace {
// Only faces whose corners all name points of the table are built.
bool Buildable(const XFace &face, int32_t vertexCount) {
    if (face.cornerCount == 0 || face.cornerCount > 4) return false;
    for (uint32_t i = 0; i < face.cornerCount; ++i)
        if (face.corners[i] >= static_cast<uint32_t>(vertexCount)) return false;
    return true;
}
}  // namespace

int32_t XBuildMesh(const LWModCommand *local, XModel *model) {
    Table<LWPntID> points;
    if (!points.Allocate(model->vertices.size())) return kXNoMemory;
    MeshEditOp *edit = local->editBegin(0, 0, OPSEL_USER);
    if (!edit) return AFUNC_BADGLOBAL;
    EDStateRef state = edit->state;

    for (std::size_t i = 0; i < model->vertices.size(); ++i) {
        const XVertex &v = model->vertices[i];
        double xyz[3] = {v.x, v.y, v.z};
        points[i] = edit->addPoint(state, xyz);
    }
    if (model->flags & kXTexCoordsRead) {
        if (model->flags & kXFlipV)
            for (XVertex &v : model->vertices) v.v = 1.0f - v.v;
        for (std::size_t i = 0; i < model->vertices.size(); ++i) {
            float uv[2] = {model->vertices[i].u, model->vertices[i].v};
            edit->pntVMap(state, points[i], LWVMAP_TXUV, model->options.uvMapName, 2, uv);
        }
    }
    if ((model->flags & kXVertexColorsRead) && (model->flags & kXUseVertexColors)) {
        for (std::size_t i = 0; i < model->vertices.size(); ++i) {
            const XVertex &v = model->vertices[i];
            float rgba[4] = {v.r, v.g, v.b, v.a};
            edit->pntVMap(state, points[i], LWVMAP_RGBA, model->options.vcolMapName, 4, rgba);
        }
    }
    const int32_t vertexCount = static_cast<int32_t>(points.size());
    for (const XFace &face : model->faces) {
        if (!Buildable(face, vertexCount)) continue;
        LWPntID corners[4];
        for (uint32_t i = 0; i < face.cornerCount; ++i) corners[i] = points[face.corners[i]];
        const LWPolID polygon = edit->addFace(state, XFaceSurfaceName(*model, face),
                                              static_cast<int>(face.cornerCount), corners);
        // A null text removes any colour tag.
        if (polygon) edit->polTag(state, polygon, LWPTAG_COLR, nullptr);
    }
    edit->done(state, EDERR_NONE, 0);
    return kXOk;
}

}  // namespace pmd
