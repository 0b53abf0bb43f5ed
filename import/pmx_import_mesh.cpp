// Names, surfaces, the mesh layer with its maps, and layer 0.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "import/pmx_import.h"
#include "import/single_float.h"
#include "import/surface_chunk.h"
#include "objconv/morph_record.h"
#include "objconv/object_layout.h"
#include "objconv/pmx_layout.h"
#include "objconv/texture_fields.h"

namespace pmd {

LWPolID PmxImport::Record() const {
    const float origin[3] = {0, 0, 0};
    const LWPntID point = Point(origin);
    const LWPolID polygon = request->polygon(request->data, LWPOLTYPE_FACE, 0, 1, &point);
    if (polygon) request->polTag(request->data, polygon, LWPTAG_SURF, kSurfaceDefault);
    return polygon;
}

void PmxImport::NameTags(LWPolID polygon, const std::string &name, const std::string &english) const {
    if (!ShownExactly(name)) Tag(polygon, kTagPMXN, name);
    // A NUL would end the tag; the text form keeps every byte.
    if (!english.empty()) Tag(polygon, kTagPMXE, RecordWriter().Text(english).text());
}

void PrepareNames(PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    const std::size_t bones = m.bones.size();
    ctx.boneNames.resize(bones);
    ctx.boneOccurrence.resize(bones);
    std::map<std::string, uint32_t> seen;
    for (std::size_t b = 0; b < bones; ++b) {
        ctx.boneNames[b] = Shown(m.bones[b].name);
        ctx.boneOccurrence[b] = seen[ctx.boneNames[b]]++;
    }
    ctx.views = PmdViewOfBones(m);
    ctx.points.assign(m.vertices.size(), nullptr);
    ctx.heads.assign(bones, nullptr);
    ctx.skelegons.assign(bones, nullptr);
    ctx.boneUsed.assign(bones, 0);
    ctx.morphMaps.resize(m.morphs.size());
    for (std::size_t k = 0; k < m.morphs.size(); ++k)
        ctx.morphMaps[k] = std::to_string(m.morphs[k].panel) + "_" + Shown(m.morphs[k].name);
}

namespace {

// What PMD shows of a material: the toon list slot of a shared toon (none
// for an own toon texture), the edge flag from the edge bit.
PmdSurface SurfaceView(const pmx::Material &mat) {
    PmdSurface s{};
    for (int k = 0; k < 3; ++k) {
        s.diffuse[k] = mat.diffuse[k];
        s.specular[k] = mat.specular[k];
        s.ambient[k] = mat.ambient[k];
    }
    s.alpha = mat.diffuse[3];
    s.specularity = mat.specularPower;
    s.toonIndex = mat.toonKind == 1 && mat.toon >= 0 && mat.toon <= 9 ? static_cast<uint8_t>(mat.toon) : 0xFF;
    s.edgeFlag = (mat.flags & pmx::kEdge) ? 1 : 0;
    s.faceVertexCount = mat.indexCount > 0 ? static_cast<uint32_t>(mat.indexCount) : 0;
    return s;
}

void SetValue(const PmxImport &ctx, LWPntID point, const float *value) {
    ctx.request->vmapVal(ctx.request->data, point, value);
}

void SelectMap(const PmxImport &ctx, LWID type, int dim, const char *name) {
    ctx.request->vmap(ctx.request->data, type, dim, name);
}

// The slots that carry weight, a bone named twice taken once with both shares.
struct Share {
    int32_t bone;
    float weight;
};
int Shares(const pmx::Vertex &v, std::size_t bones, Share (&out)[4]) {
    static const int kSlots[] = {1, 2, 4, 2, 4};
    const int slots = v.deform <= pmx::kQdef ? kSlots[v.deform] : 0;
    int n = 0;
    for (int k = 0; k < slots; ++k) {
        const int32_t bone = v.bones[k];
        const float w = v.deform == pmx::kBdef1 ? 1.0f : v.weights[k];
        if (bone < 0 || static_cast<std::size_t>(bone) >= bones || !(w > 0)) continue;
        int j = 0;
        while (j < n && out[j].bone != bone) ++j;
        if (j == n) out[n++] = Share{bone, 0.0f};
        out[j].weight = Single(out[j].weight + w);
    }
    return n;
}

// The deform type the exporter gives a vertex of n weighted bones.
uint8_t DerivedDeform(int n) { return n <= 1 ? pmx::kBdef1 : n == 2 ? pmx::kBdef2 : pmx::kBdef4; }

// Every bone's share of its vertices, each map selected once: a map is
// taken when a vertex first names it and then given all its values in
// vertex order, so the object is the one writing vertex by vertex would
// make, with a fraction of the selections.
void AddWeights(PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    const std::size_t count = m.vertices.size(), bones = m.bones.size();
    // Bones of one shown name write to one map (the host knows it by the
    // text up to a NUL); the first of them stands for it.
    std::vector<uint32_t> mapOf(bones);
    {
        std::map<std::string, uint32_t> first;
        for (std::size_t b = 0; b < bones; ++b)
            mapOf[b] = first.emplace(ctx.boneNames[b].c_str(), static_cast<uint32_t>(b)).first->second;
    }
    // The shares vertex by vertex, and how many each map takes; maps in
    // the order vertices first name them.
    struct Placed {
        uint32_t vertex;
        uint32_t map;
        float weight;
    };
    std::unique_ptr<Placed[]> shares(new Placed[4 * count]);  // at most four a vertex
    std::size_t placed = 0;
    std::vector<uint32_t> start(bones + 1, 0), order;
    std::vector<uint8_t> keepDeform(count), keepSlots(count);
    for (std::size_t i = 0; i < count; ++i) {
        const pmx::Vertex &v = m.vertices[i];
        const int32_t only = v.bones[0];
        if (v.deform == pmx::kBdef1 && only >= 0 && static_cast<std::size_t>(only) < bones) {
            // Half a model's vertices: the rule gives a one-bone vertex its
            // own type and slot back.
            const uint32_t map = mapOf[only];
            ctx.boneUsed[only] = 1;
            if (start[map]++ == 0) order.push_back(map);
            shares[placed++] = Placed{static_cast<uint32_t>(i), map, 1.0f};
            continue;
        }
        Share found[4];
        const int n = Shares(v, bones, found);
        BoneShare sorted[4];
        for (int k = 0; k < n; ++k) {
            const int32_t bone = found[k].bone;
            const uint32_t map = mapOf[bone];
            ctx.boneUsed[bone] = 1;
            if (start[map]++ == 0) order.push_back(map);
            shares[placed++] = Placed{static_cast<uint32_t>(i), map, found[k].weight};
            // By bone, as the exporter takes them (the bones differ).
            int at = k;
            for (; at > 0 && sorted[at - 1].first > bone; --at) sorted[at] = sorted[at - 1];
            sorted[at] = BoneShare(bone, found[k].weight);
        }
        keepDeform[i] = v.deform != DerivedDeform(n);
        // The slot order rides only where the exporter's own would differ.
        keepSlots[i] = !DefaultSlotsGiveBack(sorted, static_cast<std::size_t>(n), bones == 0 ? -1 : 0, v);
    }
    // Each map's values in vertex order: a stable sort by map.
    uint32_t at = 0;
    for (uint32_t map : order) {
        const uint32_t n = start[map];
        start[map] = at;
        at += n;
    }
    struct Value {
        uint32_t vertex;
        float weight;
    };
    std::unique_ptr<Value[]> byMap(new Value[placed]);
    for (std::size_t k = 0; k < placed; ++k) byMap[start[shares[k].map]++] = Value{shares[k].vertex, shares[k].weight};
    shares.reset();
    std::size_t next = 0;
    for (uint32_t map : order) {
        SelectMap(ctx, LWVMAP_WGHT, 1, ctx.boneNames[map].c_str());
        for (const uint32_t end = start[map]; next < end; ++next)
            SetValue(ctx, ctx.points[byMap[next].vertex], &byMap[next].weight);
    }
    // Maps only where a vertex needs them.
    const auto any = [](const std::vector<uint8_t> &marks) {
        return std::find(marks.begin(), marks.end(), 1) != marks.end();
    };
    if (any(keepDeform)) SelectMap(ctx, LWVMAP_WGHT, 1, kMapDeform);
    for (std::size_t i = 0; i < count; ++i) {
        if (!keepDeform[i]) continue;
        const float deform = m.vertices[i].deform;
        SetValue(ctx, ctx.points[i], &deform);
    }
    // The slot order of the file, so that it comes back as it was.
    if (any(keepSlots)) SelectMap(ctx, kMapTypePMXV, 4, kMapSlots);
    for (std::size_t i = 0; i < count; ++i) {
        if (!keepSlots[i]) continue;
        const pmx::Vertex &v = m.vertices[i];
        const float slots[4] = {static_cast<float>(v.bones[0]), static_cast<float>(v.bones[1]),
                                static_cast<float>(v.bones[2]), static_cast<float>(v.bones[3])};
        SetValue(ctx, ctx.points[i], slots);
    }
}

void AddVertexMaps(PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    const std::size_t count = m.vertices.size();
    SelectMap(ctx, LWVMAP_TXUV, 2, kMapTexture);
    for (std::size_t i = 0; i < count; ++i) {
        const pmx::Vertex &v = m.vertices[i];
        ctx.points[i] = ctx.Point(v.position);
        const float uv[2] = {v.uv[0], Single(1.0f - v.uv[1])};
        SetValue(ctx, ctx.points[i], uv);
    }
    // PMD's edge flag: on (1) turns the outline off, as a zero scale does.
    SelectMap(ctx, LWVMAP_WGHT, 1, kMapEdgeLine);
    for (std::size_t i = 0; i < count; ++i) {
        const float edge = m.vertices[i].edgeScale == 0.0f ? 1.0f : 0.0f;
        SetValue(ctx, ctx.points[i], &edge);
    }
    bool selected = false;
    for (std::size_t i = 0; i < count; ++i) {
        const float scale = m.vertices[i].edgeScale;
        if (scale == 0.0f || scale == 1.0f) continue;
        if (!selected) SelectMap(ctx, LWVMAP_WGHT, 1, kMapEdgeScale);
        selected = true;
        SetValue(ctx, ctx.points[i], &scale);
    }
    SelectMap(ctx, LWVMAP_NORM, 3, kMapNormal);
    for (std::size_t i = 0; i < count; ++i) SetValue(ctx, ctx.points[i], m.vertices[i].normal);

    char name[kAdditionalUvNameSize];
    for (unsigned which = 0; which < m.header.additionalUvCount && which < 4; ++which) {
        FormatAdditionalUvName(name, which + 1);
        SelectMap(ctx, kMapTypePMXV, 4, name);
        for (std::size_t i = 0; i < count; ++i) SetValue(ctx, ctx.points[i], pmx::AdditionalUv(m, i, which));
    }
    const bool sdef = std::any_of(m.vertices.begin(), m.vertices.end(),
                                  [](const pmx::Vertex &v) { return v.deform == pmx::kSdef; });
    if (sdef && m.sdef.size() == count) {
        const char *const names[3] = {kMapSdefC, kMapSdefR0, kMapSdefR1};
        for (int part = 0; part < 3; ++part) {
            SelectMap(ctx, kMapTypePMXV, 3, names[part]);
            for (std::size_t i = 0; i < count; ++i) {
                if (m.vertices[i].deform != pmx::kSdef) continue;
                const pmx::Sdef &s = m.sdef[i];
                SetValue(ctx, ctx.points[i], part == 0 ? s.c : part == 1 ? s.r0 : s.r1);
            }
        }
    }
}

void AddTriangles(const PmxImport &ctx) {
    LWObjectImport *req = ctx.request;
    const pmx::Model &m = *ctx.model;
    const std::size_t triangles = m.indices.size() / 3;
    const std::size_t count = m.vertices.size();
    std::size_t material = 0, left = 0;
    char surface[kSurfaceNameSize] = "";
    for (std::size_t t = 0; t < triangles; ++t) {
        // Materials take consecutive runs of triangles.
        while (left == 0 && material < m.materials.size()) {
            const int32_t indices = m.materials[material].indexCount;
            left = indices > 0 ? static_cast<std::size_t>(indices) / 3 : 0;
            FormatSurfaceName(surface, static_cast<uint32_t>(material++));
        }
        const uint32_t *index = &m.indices[3 * t];
        const bool named = left > 0;
        if (left > 0) --left;
        if (index[0] >= count || index[1] >= count || index[2] >= count) continue;
        const LWPntID corners[3] = {ctx.points[index[0]], ctx.points[index[1]], ctx.points[index[2]]};
        const LWPolID face = req->polygon(req->data, LWPOLTYPE_FACE, 0, 3, corners);
        // Triangles past the last material's run have no surface, as in PMD.
        if (named) ctx.Tag(face, LWPTAG_SURF, surface);
    }
}

}  // namespace

void DefinePmxSurfaces(const PmxImport &ctx) {
    LWObjectImport *req = ctx.request;
    void *fixedColour = const_cast<uint8_t *>(kFixedColourChunk);
    req->surface(req->data, kSurfaceBone, nullptr, static_cast<int>(kFixedColourChunkSize), fixedColour);
    req->surface(req->data, kSurfaceDefault, nullptr, static_cast<int>(kFixedColourChunkSize),
                 fixedColour);
    uint8_t chunk[kSurfaceChunkSize];
    char name[kSurfaceNameSize];
    for (std::size_t i = 0; i < ctx.model->materials.size(); ++i) {
        BuildSurfaceChunk(SurfaceView(ctx.model->materials[i]), chunk);
        FormatSurfaceName(name, static_cast<uint32_t>(i));
        req->surface(req->data, name, nullptr, static_cast<int>(kSurfaceChunkSize), chunk);
    }
}

void BuildPmxMesh(PmxImport &ctx) {
    ctx.request->layer(ctx.request->data, kLayerMesh, kLayerMeshName);
    if (!ctx.model->vertices.empty()) {
        AddVertexMaps(ctx);
        if (!ctx.model->bones.empty()) AddWeights(ctx);
    }
    AddTriangles(ctx);
}

namespace {

// "PMXM": per material, the fields PMD lacks and the values the surface
// shows, so that they come back exactly while the surface keeps them.
std::string MaterialRecord(const pmx::Model &m) {
    RecordWriter out;
    out.Unsigned(static_cast<uint32_t>(m.materials.size()));
    for (const pmx::Material &mat : m.materials) {
        out.Text(mat.name).Text(mat.nameEnglish).Unsigned(mat.flags).Floats(mat.edgeColour, 4);
        out.Float(mat.edgeSize).Signed(mat.texture).Signed(mat.sphereTexture).Unsigned(mat.sphereMode);
        out.Unsigned(mat.toonKind).Signed(mat.toon).Text(mat.memo);
        out.Floats(mat.diffuse, 4).Floats(mat.specular, 3).Float(mat.specularPower).Floats(mat.ambient, 3);
    }
    return out.text();
}

std::string TextureList(const pmx::Model &m) {
    RecordWriter out;
    out.Unsigned(static_cast<uint32_t>(m.textures.size()));
    for (const std::string &t : m.textures) out.Text(t);
    return out.text();
}

// The PMD texture field of each material ("tex*sph", at most 20 bytes), as
// the PMD loader's record keeps it, so that PMD_Exporter writes it whether
// or not the images were found.
std::string TextureFields(const PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    auto path = [&m](int32_t t) {
        return t >= 0 && static_cast<std::size_t>(t) < m.textures.size() ? Shown(m.textures[t]) : std::string();
    };
    std::string record;
    char line[kTextureRecordLineSize + 1];
    char surface[kSurfaceNameSize];
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const pmx::Material &mat = m.materials[i];
        std::string field = path(mat.texture);
        const std::string sphere = mat.sphereMode >= 1 && mat.sphereMode <= 2 ? path(mat.sphereTexture) : "";
        if (!sphere.empty()) field += field.empty() ? sphere : "*" + sphere;
        if (field.empty()) continue;
        field.resize(SjisCutLength(field.data(), field.size(), kNameWidth));
        FormatSurfaceName(surface, static_cast<uint32_t>(i));
        const bool attached = i < ctx.images.size() && ctx.images[i];
        const std::size_t n = AppendTextureRecord(line, record.empty(), surface, attached, field.data(), field.size());
        record.append(line, n);
    }
    return record;
}

// "PMDM": the vertex morphs in file order, so that PMD_Exporter keeps it.
std::string MorphOrder(const PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    std::string record;
    char line[kMorphRecordLineSize + 1];
    for (std::size_t k = 0; k < m.morphs.size(); ++k) {
        const pmx::Morph &morph = m.morphs[k];
        if (morph.type != pmx::kVertexMorph) continue;
        const bool moves = std::any_of(morph.vertices.begin(), morph.vertices.end(),
                                       [&m](const pmx::VertexOffset &o) { return o.vertex < m.vertices.size(); });
        record.append(line, AppendMorphRecord(line, record.empty(), !moves, ctx.morphMaps[k].c_str()));
    }
    return record;
}

}  // namespace

void BuildPmxHeaderLayer(const PmxImport &ctx) {
    LWObjectImport *req = ctx.request;
    const pmx::Header &h = ctx.model->header;
    req->layer(req->data, kLayerHeader, Shown(h.name).c_str());
    const float origin[3] = {0, 0, 0};
    const LWPntID point = ctx.Point(origin);
    const LWPolID polygon = req->polygon(req->data, LWPOLTYPE_FACE, 0, 1, &point);
    // The PMD view of the comment: what its field holds, escaped.
    char field[kCommentWidth] = {};
    const std::string comment = Shown(h.comment);
    std::memcpy(field, comment.data(), SjisCutLength(comment.data(), comment.size(), kCommentWidth - 1));
    char escaped[kEscapedCommentSize];
    EscapeComment(escaped, field);
    ctx.Tag(polygon, LWPTAG_SURF, kSurfaceDefault);
    ctx.Tag(polygon, LWPTAG_PART, escaped);
    const std::string morphs = MorphOrder(ctx);
    if (!morphs.empty()) ctx.Tag(polygon, kTagPMDM, morphs);
    const std::string fields = TextureFields(ctx);
    if (!fields.empty()) ctx.Tag(polygon, kTagPMDF, fields);
    if (!ctx.model->materials.empty()) ctx.Tag(polygon, kTagPMXM, MaterialRecord(*ctx.model));
    if (!ctx.model->textures.empty()) ctx.Tag(polygon, kTagPMXT, TextureList(*ctx.model));
}

}  // namespace pmd
