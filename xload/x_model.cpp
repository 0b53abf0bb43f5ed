// The XModel's own bookkeeping: ownership, faces, and which material and
// surface name each face takes.
#include "xload/x_model.h"

#include "objconv/object_layout.h"

namespace pmd {

XModel::XModel()
    : vertexCount(0),
      faceCount(0),
      cornerCount(0),
      materialCount(0),
      namedCount(0),
      namedCapacity(0),
      meshCount(0),
      frameCount(0),
      flags(0),
      version(0),
      floatBits(0),
      options() {}

// Entries of materials are records inside their table, so only their texts are released here. Each
// named record is an allocation of its own and goes after its texts.
XModel::~XModel() {
    for (XMaterial &material : materials) XReleaseMaterialTexts(&material);
    // A record placed in the list whose header then failed sits beyond namedCount.
    for (XMaterial *material : named) {
        // The list grows ten slots at a time, so slots past the last record must hold null to be
        // skipped.
        if (!material) continue;
        XReleaseMaterialTexts(material);
        Release(material);
    }
}

// The pointers are cleared because a replaced material list releases its entries while they still
// lie in the table, which the destructor may visit again.
void XReleaseMaterialTexts(XMaterial *material) {
    Release(material->name);
    Release(material->textureFile);
    material->name = nullptr;
    material->textureFile = nullptr;
}

const uint32_t *XFaceCorners(const XModel &model, const XFace &face) {
    static const uint32_t kNone[1] = {kXNoVertex};
    if (face.cornersRead == 0 || face.firstCorner >= model.corners.size()) return kNone;
    return model.corners.data() + face.firstCorner;
}

bool XFaceBuildable(const XModel &model, const XFace &face) {
    const uint32_t n = face.cornerCount;
    if (n < 3 || n > kXMaxCorners || face.cornersRead != n) return false;
    const uint32_t *corners = XFaceCorners(model, face);
    const uint32_t vertices = static_cast<uint32_t>(model.vertexCount);
    // Three distinct corners in one pass: the first, the first other, and one
    // that is neither.
    uint32_t second = kXNoVertex;
    bool third = false;
    // Corners 4,4,7,9 make 7 the second and 9 the third; 4,7,4,7 never finds a third. The loop
    // runs on after a third is found, since later corners still need the range check.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = corners[i];
        // Also rejects kXNoVertex, which is above any int32_t count.
        if (c >= vertices) return false;
        if (c == corners[0]) continue;
        if (second == kXNoVertex)
            second = c;
        else if (c != second)
            third = true;
    }
    return third;
}

const XMaterial &XEntryMaterial(const XModel &model, std::size_t entry) {
    const XMaterial &material = model.materials[entry];
    // Reference 0 gives -1 here, so the entry stands for itself.
    const int32_t named = material.reference - 1;
    if (named >= 0 && named < model.namedCount) return *model.named[static_cast<std::size_t>(named)];
    return material;
}

bool XEntryMakesSurface(const XModel &model, std::size_t entry) {
    const XMaterial &material = model.materials[entry];
    const XMaterial &target = XEntryMaterial(model, entry);
    // If entries 2 and 5 name the same material, its firstUse is 3: entry 2 matches, entry 5 does
    // not.
    return &target == &material || target.firstUse == static_cast<int32_t>(entry) + 1;
}

const char *XFaceSurfaceName(const XModel &model, const XFace &face) {
    const XMaterial *material = nullptr;
    if (face.materialIndex < model.materials.size())
        material = &XEntryMaterial(model, face.materialIndex);
    else if (model.namedCount > 0)
        material = model.named[0];
    return material && material->name ? material->name : kSurfaceDefault;
}

int32_t XGenerateMaterialNames(XModel *model) {
    for (std::size_t i = 0; i < model->materials.size(); ++i) {
        XMaterial &material = model->materials[i];
        // Skipped entries still use up their number.
        if (material.reference > 0) continue;
        // Named as the loader names the surfaces of a PMD model.
        char name[kSurfaceNameSize];
        FormatSurfaceName(name, static_cast<uint32_t>(i));
        // Copied before the old name is released, so a failed copy leaves the entry intact.
        char *copy = CopyText(name);
        if (!copy) return kXNoMemory;
        Release(material.name);
        material.name = copy;
    }
    return kXOk;
}

}  // namespace pmd
