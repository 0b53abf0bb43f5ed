// Morph maps, the marker layers of the display frames, and the extension
// layer: the PMD records (English names, toons, rigid bodies, joints) and
// the PMX ones beside them (header, morphs, frames, soft bodies).
#include <cstring>
#include <map>

#include "import/pmx_import.h"
#include "import/single_float.h"
#include "objconv/bone_tags.h"
#include "objconv/extension_layout.h"
#include "objconv/object_layout.h"
#include "objconv/pmx_frames.h"
#include "objconv/pmx_layout.h"

namespace pmd {

namespace {

// Puts a PMX model's morphs, display frames and records into the object through the host's import
// request. BuildPmxMorphMaps writes vertex and UV offsets onto points that must already be in
// ctx.points. BuildPmxMarkerLayers then adds layers that carry a name and one point, and returns
// the next layer index, which BuildPmxExtensionLayer takes for its own layer. There each record is
// a polygon from ctx.Record() with text tags hung on it, most of the PMX ones filled through a
// RecordWriter. All stages share the PmxImport context, whose name lists run parallel to the
// model's bones and morphs.
bool IsUvMorph(uint8_t type) { return type >= pmx::kUvMorph && type <= pmx::kUv4Morph; }

// With count 3, indices 0 to 2 pass, while -1 and 3 fail. Callers ask this before they subscript a
// list with an index read from the model.
bool Names(int32_t index, std::size_t count) {
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// The layer call must come first: the point goes onto the layer opened last. An index above 32767
// makes neither layer nor point.
void MarkerLayer(const PmxImport &ctx, long index, const std::string &name) {
    if (index > INT16_MAX) return;  // past the last layer there is no place
    ctx.request->layer(ctx.request->data, static_cast<int16_t>(index), name.c_str());
    const float origin[3] = {0, 0, 0};
    ctx.Point(origin);
}

// A bone named the way records name it: which of the bones of its shown
// name, and that name.
void BoneByName(const PmxImport &ctx, RecordWriter &out, int32_t bone) {
    // A bone index outside the model still writes both fields, as -1 and an empty text, so the
    // fields after it keep their places.
    if (!Names(bone, ctx.boneNames.size())) {
        out.Signed(-1).Text("");
        return;
    }
    out.Signed(static_cast<int32_t>(ctx.boneOccurrence[bone])).Text(ctx.boneNames[bone]);
}

}  // namespace

// Needs one entry in ctx.points for each model vertex, in the model's order. Each vmap call
// selects the map that the vmapVal calls after it write to, so a map's values must follow its own
// vmap call. Kinds other than vertex and UV get no map here; their offsets go into MorphRecord.
void BuildPmxMorphMaps(PmxImport &ctx) {
    LWObjectImport *req = ctx.request;
    const pmx::Model &m = *ctx.model;
    const std::size_t count = m.vertices.size();
    for (std::size_t k = 0; k < m.morphs.size(); ++k) {
        const pmx::Morph &morph = m.morphs[k];
        if (morph.type == pmx::kVertexMorph) {
            req->vmap(req->data, LWVMAP_MORF, 3, ctx.morphMaps[k].c_str());
            // Offsets that name a vertex outside the model are skipped, since o.vertex subscripts
            // ctx.points directly.
            for (const pmx::VertexOffset &o : morph.vertices)
                if (o.vertex < count) req->vmapVal(req->data, ctx.points[o.vertex], o.offset);
        } else if (IsUvMorph(morph.type)) {
            req->vmap(req->data, kMapTypePMXV, 4, ctx.morphMaps[k].c_str());
            for (const pmx::UvOffset &o : morph.uvs)
                if (o.vertex < count) req->vmapVal(req->data, ctx.points[o.vertex], o.offset);
        }
    }
}

// Layers are numbered in one run from kLayerFirstMarker: the view's morphs, then each group
// followed by its bones. Two morphs and one group of three bones take 2 + 1 + 3 = 6 indices, so
// the result is kLayerFirstMarker + 6. The kLayerMorphs layer has its own index and is not part of
// the run.
long BuildPmxMarkerLayers(const PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    MarkerLayer(ctx, kLayerMorphs, kLayerMorphsName);
    const PmdFrameView view = PmdViewOfFrames(m.frames, m.bones.size(), m.morphs);
    long next = kLayerFirstMarker;
    for (const FrameEntry &e : view.morphs) MarkerLayer(ctx, next++, ctx.morphMaps[e.index]);
    for (const PmdFrameView::Group &group : view.groups) {
        MarkerLayer(ctx, next++, kGroupLayerPrefix + Shown(m.frames[group.frame].name));
        for (const FrameEntry &e : group.bones) MarkerLayer(ctx, next++, ctx.boneNames[e.index]);
    }
    // The count goes on even where MarkerLayer made no layer for want of room, so
    // BuildPmxExtensionLayer then gets an index past INT16_MAX too and makes nothing.
    return next;
}

namespace {

// The shown name is tested before ctx.Record(), so an empty English name leaves no polygon behind.
// The occurrence tells apart owners that share a name.
void EnglishRecord(const PmxImport &ctx, EnglishKind kind, uint32_t occurrence, const std::string &owner,
                   const std::string &english) {
    const std::string shown = Shown(english);
    if (shown.empty()) return;
    const LWPolID polygon = ctx.Record();
    char text[kEnglishNameTextSize];
    FormatEnglishName(text, kind, occurrence, shown.c_str(), shown.size());
    ctx.Tag(polygon, kTagPMDE, text);
    if (!owner.empty()) ctx.Tag(polygon, kTagPMDN, owner);
}

void PmdRecords(const PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    const LWPolID header = ctx.Record();
    char text[kNumberedNameTextSize];
    const std::string english = Shown(m.header.nameEnglish);
    FormatNumberedName(text, 1, english.c_str(), english.size());
    ctx.Tag(header, kTagPMDH, text);
    const std::string comment = Shown(m.header.commentEnglish);
    if (!comment.empty()) ctx.Tag(header, kTagPMDC, comment);
    RecordWriter pmxHeader;
    uint32_t versionBits;
    // Copies the version's bytes instead of converting its value, so nothing is rounded: a float32
    // 2.0 goes in as the bits 0x40000000.
    std::memcpy(&versionBits, &m.header.version, sizeof versionBits);
    pmxHeader.Unsigned(versionBits).Unsigned(m.header.encoding).Unsigned(m.header.additionalUvCount);
    // These texts are passed as the model holds them, while the PMDH and PMDC tags above carry the
    // form Shown gives.
    pmxHeader.Text(m.header.name).Text(m.header.nameEnglish).Text(m.header.comment);
    pmxHeader.Text(m.header.commentEnglish);
    ctx.Tag(header, kTagPMXH, pmxHeader.text());

    for (std::size_t b = 0; b < m.bones.size(); ++b)
        EnglishRecord(ctx, kEnglishBone, ctx.boneOccurrence[b], ctx.boneNames[b], m.bones[b].nameEnglish);
    std::map<std::string, uint32_t> seen;
    for (std::size_t k = 0; k < m.morphs.size(); ++k) {
        // Other kinds have no English record here; the extension layer hands both names of every
        // morph to NameTags.
        if (m.morphs[k].type != pmx::kVertexMorph) continue;
        // The first morph of a map name gets 0, the next of the same name 1. The count rises even
        // when the English name is empty and EnglishRecord writes nothing, so it is a place among
        // the morphs, not among the records.
        const uint32_t occurrence = seen[ctx.morphMaps[k]]++;
        EnglishRecord(ctx, kEnglishSkin, occurrence, ctx.morphMaps[k], m.morphs[k].nameEnglish);
    }
    // The bone groups' English names: what the frames shown as groups have.
    seen.clear();
    // The loop binds to the groups member of the returned view, which keeps that temporary whole
    // until the loop ends.
    for (const PmdFrameView::Group &group : PmdViewOfFrames(m.frames, m.bones.size(), m.morphs).groups) {
        const pmx::DisplayFrame &frame = m.frames[group.frame];
        const std::string name = PmdGroupName(frame.name);
        EnglishRecord(ctx, kEnglishGroup, seen[name]++, name, frame.nameEnglish);
    }
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        char surface[kSurfaceNameSize];
        FormatSurfaceName(surface, static_cast<uint32_t>(i));
        // The surface name is formed from the material's index, so no occurrence is needed to tell
        // two materials apart.
        EnglishRecord(ctx, kEnglishMaterial, 0, surface, m.materials[i].nameEnglish);
    }
    for (int slot = 0; slot < kPmdToonCount; ++slot) {
        const LWPolID polygon = ctx.Record();
        // An array, not a pointer to the literal, because the two digits are overwritten. Slot 0
        // gives toon01.bmp and slot 9 toon10.bmp, while the number stored beside the name stays
        // the slot counted from 0.
        char toon[] = "toon00.bmp";
        toon[4] = static_cast<char>('0' + (slot + 1) / 10);
        toon[5] = static_cast<char>('0' + (slot + 1) % 10);
        FormatNumberedName(text, static_cast<uint32_t>(slot), toon, sizeof toon - 1);
        ctx.Tag(polygon, kTagPMDT, text);
    }
}

// Where the body's bone was and what was above it, for the day it is
// deleted: the exporter then hangs the body on the nearest bone left.
void BodyBoneTag(const PmxImport &ctx, LWPolID polygon, std::size_t b) {
    uint16_t path[kMaxAncestors];
    const std::size_t length =
        AncestorPath(path, b, ctx.views.size(), [&](std::size_t i) { return ctx.views[i].parent; });
    BodyAncestor ancestors[kBodyAncestorsMax];
    std::size_t count = 0;
    // Stops at whichever ends first, the path or the room in ancestors; what lies further along
    // the path is left out.
    for (; count < length && count < kBodyAncestorsMax; ++count) {
        // Must stay a reference: the entry below keeps name.data(), which would dangle after this
        // pass if the name were a local copy.
        const std::string &name = ctx.boneNames[path[count]];
        ancestors[count] = BodyAncestor{ctx.boneOccurrence[path[count]], name.data(),
                                        SjisCutLength(name.data(), name.size(), kNameWidth)};
    }
    char text[kBodyBoneTextSize];
    FormatBodyBone(text, ctx.model->bones[b].position, ancestors, count);
    ctx.Tag(polygon, kTagPMDU, text);
}

// Every body gets a record, numbered by its place r in the model, so no body shifts the numbers of
// those after it.
void RigidBodyRecords(const PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    char values[kRigidBodyTextSize];
    for (std::size_t r = 0; r < m.rigidBodies.size(); ++r) {
        const pmx::RigidBody &body = m.rigidBodies[r];
        const bool onBone = Names(body.bone, m.bones.size());
        // PMD keeps the position from the bone's head.
        PmdRigidBody view{};
        // 0xFFFF marks a body without a bone; its position then stays the model's own.
        view.bone = onBone ? static_cast<uint16_t>(body.bone) : 0xFFFF;
        view.group = body.group;
        view.mask = body.mask;
        view.shape = body.shape;
        for (int k = 0; k < 3; ++k) {
            view.size[k] = body.size[k];
            // A body at height 12.5 on a bone at height 10 is stored as 2.5. Single cuts the
            // difference to float32, so that both builds write the same digits.
            view.position[k] = onBone ? Single(body.position[k] - m.bones[body.bone].position[k])
                                      : body.position[k];
            view.rotation[k] = body.rotation[k];
        }
        view.mass = body.mass;
        view.linearDamping = body.linearDamping;
        view.angularDamping = body.angularDamping;
        view.restitution = body.restitution;
        view.friction = body.friction;
        view.mode = body.mode;
        const LWPolID polygon = ctx.Record();
        FormatRigidBody(values, view, static_cast<uint32_t>(r));
        ctx.Tag(polygon, kTagPMDR, values);
        const std::string name = Shown(body.name);
        if (!name.empty()) ctx.Tag(polygon, kTagPMDN, name);
        if (onBone) {
            char bone[kNumberedNameTextSize];
            const std::string &boneName = ctx.boneNames[body.bone];
            FormatNumberedName(bone, ctx.boneOccurrence[body.bone], boneName.c_str(), boneName.size());
            ctx.Tag(polygon, kTagPMDA, bone);
            BodyBoneTag(ctx, polygon, static_cast<std::size_t>(body.bone));
        }
        // Keeps what the PMD view loses: the position before the subtraction, which rounding may
        // keep from being worked back exactly, and the bone index with its sign. The relative
        // position goes beside them.
        ctx.Tag(polygon, kTagPMXR,
                RecordWriter().Floats(body.position, 3).Floats(view.position, 3).Signed(body.bone).text());
        ctx.NameTags(polygon, body.name, body.nameEnglish);
    }
}

void JointRecords(const PmxImport &ctx) {
    const pmx::Model &m = *ctx.model;
    char values[kJointTextSize];
    for (const pmx::Joint &joint : m.joints) {
        PmdJoint view{};
        // The cast wraps a negative index: -1 becomes 4294967295.
        view.bodyA = static_cast<uint32_t>(joint.bodyA);
        view.bodyB = static_cast<uint32_t>(joint.bodyB);
        for (int k = 0; k < 3; ++k) {
            view.position[k] = joint.position[k];
            view.rotation[k] = joint.rotation[k];
            view.linearMin[k] = joint.linearMin[k];
            view.linearMax[k] = joint.linearMax[k];
            view.angularMin[k] = joint.angularMin[k];
            view.angularMax[k] = joint.angularMax[k];
            view.springLinear[k] = joint.springLinear[k];
            view.springAngular[k] = joint.springAngular[k];
        }
        const LWPolID polygon = ctx.Record();
        FormatJoint(values, view);
        ctx.Tag(polygon, kTagPMDJ, values);
        const std::string name = Shown(joint.name);
        if (!name.empty()) ctx.Tag(polygon, kTagPMDN, name);
        // The view has no place filled from the joint's type, so it goes into a tag of its own.
        ctx.Tag(polygon, kTagPMXJ, RecordWriter().Unsigned(joint.type).text());
        ctx.NameTags(polygon, joint.name, joint.nameEnglish);
    }
}

// "PMXO": type, panel, the name of its map (vertex and UV kinds) and the
// offsets of the other kinds; bones by name, morphs and materials by place.
std::string MorphRecord(const PmxImport &ctx, std::size_t k) {
    const pmx::Morph &morph = ctx.model->morphs[k];
    RecordWriter out;
    // The type leads because it decides which fields follow the map name.
    out.Unsigned(morph.type).Unsigned(morph.panel).Text(ctx.morphMaps[k]);
    switch (morph.type) {
    // Both kinds share one list and one layout; only the type written above tells them apart.
    case pmx::kGroupMorph:
    case pmx::kFlipMorph:
        out.Unsigned(static_cast<uint32_t>(morph.groups.size()));
        for (const pmx::GroupOffset &o : morph.groups) out.Signed(o.morph).Float(o.ratio);
        break;
    case pmx::kBoneMorph:
        out.Unsigned(static_cast<uint32_t>(morph.bones.size()));
        for (const pmx::BoneOffset &o : morph.bones) {
            BoneByName(ctx, out, o.bone);
            out.Floats(o.translation, 3).Floats(o.rotation, 4);
        }
        break;
    case pmx::kMaterialMorph:
        out.Unsigned(static_cast<uint32_t>(morph.materials.size()));
        for (const pmx::MaterialOffset &o : morph.materials) {
            out.Signed(o.material).Unsigned(o.operation).Floats(o.diffuse, 4).Floats(o.specular, 3);
            out.Float(o.specularPower).Floats(o.ambient, 3).Floats(o.edgeColour, 4).Float(o.edgeSize);
            out.Floats(o.textureTint, 4).Floats(o.sphereTint, 4).Floats(o.toonTint, 4);
        }
        break;
    case pmx::kImpulseMorph:
        out.Unsigned(static_cast<uint32_t>(morph.impulses.size()));
        for (const pmx::ImpulseOffset &o : morph.impulses)
            out.Signed(o.rigidBody).Unsigned(o.local).Floats(o.velocity, 3).Floats(o.torque, 3);
        break;
    default:
        break;  // vertex and UV kinds: in their maps
    }
    return out.text();
}

std::string FrameRecord(const PmxImport &ctx, const pmx::DisplayFrame &frame) {
    RecordWriter out;
    out.Unsigned(frame.special).Text(frame.name).Text(frame.nameEnglish);
    out.Unsigned(static_cast<uint32_t>(frame.elements.size()));
    for (const pmx::FrameElement &e : frame.elements) {
        // The target goes first because it sets the length of the element: a bone takes two more
        // fields, occurrence and name, anything else one index.
        out.Unsigned(e.target);
        if (e.target == 0) BoneByName(ctx, out, e.index);
        else out.Signed(e.index);
    }
    return out.text();
}

// Fields carry no labels, so their order is the format, and a change here must be matched wherever
// the record is read.
std::string SoftBodyRecord(const pmx::SoftBody &s) {
    RecordWriter out;
    out.Text(s.name).Text(s.nameEnglish).Unsigned(s.shape).Signed(s.material).Unsigned(s.group);
    out.Unsigned(s.mask).Unsigned(s.flags).Signed(s.bendingDistance).Signed(s.clusterCount);
    out.Float(s.totalMass).Float(s.margin).Signed(s.aeroModel).Floats(s.config, 12).Floats(s.cluster, 6);
    // Iterations and coefficients are written without a count, unlike the anchors and pins below.
    for (int32_t it : s.iterations) out.Signed(it);
    for (uint32_t c : s.materialCoefficients) out.Unsigned(c);
    out.Unsigned(static_cast<uint32_t>(s.anchors.size()));
    for (const pmx::SoftAnchor &a : s.anchors) out.Signed(a.rigidBody).Unsigned(a.vertex).Unsigned(a.nearMode);
    out.Unsigned(static_cast<uint32_t>(s.pins.size()));
    for (uint32_t p : s.pins) out.Unsigned(p);
    return out.text();
}

}  // namespace

// Past INT16_MAX the whole layer is left out, records included. Otherwise it must be opened before
// the first ctx.Record(), so that the polygons land on it.
void BuildPmxExtensionLayer(const PmxImport &ctx, long layerIndex) {
    if (layerIndex > INT16_MAX) return;
    const pmx::Model &m = *ctx.model;
    ctx.request->layer(ctx.request->data, static_cast<int16_t>(layerIndex), kLayerExtensionName);
    PmdRecords(ctx);
    RigidBodyRecords(ctx);
    JointRecords(ctx);
    // Every morph gets a record, in the model's order, even one whose offsets are in a map: group
    // offsets name other morphs by their place.
    for (std::size_t k = 0; k < m.morphs.size(); ++k) {
        const LWPolID polygon = ctx.Record();
        ctx.Tag(polygon, kTagPMXO, MorphRecord(ctx, k));
        ctx.NameTags(polygon, m.morphs[k].name, m.morphs[k].nameEnglish);
    }
    // The order in which the two arguments are worked out is open, which does no harm here:
    // FrameRecord only builds text and makes no polygon.
    for (const pmx::DisplayFrame &frame : m.frames) ctx.Tag(ctx.Record(), kTagPMXF, FrameRecord(ctx, frame));
    for (const pmx::SoftBody &s : m.softBodies) ctx.Tag(ctx.Record(), kTagPMXY, SoftBodyRecord(s));
}

}  // namespace pmd
