// The extension sections from the extension layer: English names, toon
// textures, rigid bodies and joints. An object without that layer gets the
// standard ones: no English names, toon01.bmp ... toon10.bmp, no rigid
// bodies, no joints.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "export/export_context.h"
#include "module/services.h"
#include "objconv/extension_layout.h"

namespace pmd {
namespace {

// Can't be mistaken for a bone: with at most kMaxBones bones the highest index is 65534.
constexpr uint16_t kNoBone = 0xFFFF;
// Group names keep this much of their header layer's name (a line feed and
// a terminator follow it).
constexpr std::size_t kGroupNameKept = kGroupNameWidth - 2;

// Looks from the first marker layer upwards and takes the first layer whose name fits, or gives
// -1. A layer's name is asked for only after the layer is known to exist.
int FindExtensionLayer(const ExportContext *ctx) {
    for (int layer = kLayerFirstMarker; layer < ctx->layerCount; ++layer)
        if (ctx->objects->layerExists(ctx->objectIndex, layer) &&
            IsExtensionLayerName(ctx->objects->layerName(ctx->objectIndex, layer)))
            return layer;
    return -1;
}

struct PolygonList {
    Table<LWPolID> ids;
    std::size_t count;
};

// Takes polygons of every type, as the tags decide later what each one stands for. 0 keeps the
// scan going.
size_t CollectPolygon(void *data, LWPolID polygon) {
    auto *list = static_cast<PolygonList *>(data);
    if (list->count < list->ids.size()) list->ids[list->count++] = polygon;
    return 0;
}

// A name as the exporter stores a bone's or a skin's: the key it is found by.
struct ExportedName {
    char field[kNameWidth];
    std::size_t length;
};
// Bone names in the model are cut to the field width. A name from a tag has to go through the same
// cut, or a long one would never match its bone.
ExportedName AsExported(const char *name) {
    ExportedName out;
    CopyFixedName(out.field, static_cast<int>(sizeof out.field), name);
    out.length = FieldLength(out.field, sizeof out.field);
    return out;
}

// Length without the line feed that ends a group name, so that it compares equal to the plain
// name: "Arms" and a line feed count as 4, not 5.
std::size_t GroupNameLength(const PmdBoneGroup &group) {
    std::size_t length = FieldLength(group.name, sizeof group.name);
    if (length > 0 && group.name[length - 1] == '\n') --length;
    return length;
}

// What the records are found by: bones, skins (by their morph maps) and
// groups, each ranked by name.
struct Keys {
    // The keys point into the model's name fields and the morph map names, so these must stay
    // where they are for as long as the keys are in use.
    Table<NameKey> bones, skins, groups;

    bool Make(const ExportContext *ctx, const PmdModel *m) {
        // Each key carries its entry's own index, which stays usable after ranking has changed the
        // order of the table.
        if (!bones.Allocate(m->boneCount)) return false;
        for (uint16_t b = 0; b < m->boneCount; ++b)
            bones[b] = NameKey{m->bones[b].name,
                               static_cast<uint32_t>(FieldLength(m->bones[b].name, kNameWidth)), 0, b};
        RankNameKeys(bones.data(), bones.size());
        // Skin s came from morph map s - 1.
        const std::size_t skinCount = std::min<std::size_t>(EnglishSkinCount(*m), ctx->morphMaps.size());
        if (!skins.Allocate(skinCount)) return false;
        // The index is that of the morph map, one below the skin's own. EnglishName uses it as it
        // stands to address englishSkinNames.
        for (std::size_t s = 0; s < skinCount; ++s) {
            const char *map = ctx->morphMaps[s].name;
            skins[s] = NameKey{map, static_cast<uint32_t>(std::strlen(map)), 0,
                               static_cast<uint32_t>(s)};
        }
        RankNameKeys(skins.data(), skins.size());
        if (!groups.Allocate(m->boneGroupCount)) return false;
        for (uint8_t g = 0; g < m->boneGroupCount; ++g)
            groups[g] = NameKey{m->boneGroups[g].name,
                                static_cast<uint32_t>(GroupNameLength(m->boneGroups[g])), 0, g};
        RankNameKeys(groups.data(), groups.size());
        return true;
    }

    // The bone a rigid body's "PMDA" text names, or none.
    const NameKey *Bone(const char *text, FieldRange *range) const {
        uint32_t occurrence = 0;
        const char *name = ParseNumberedName(text, &occurrence, UINT32_MAX, "bone occurrence", range);
        if (!name) return nullptr;
        const ExportedName exported = AsExported(name);
        return FindNameKey(bones.data(), bones.size(), exported.field, exported.length, occurrence);
    }
};

class ExtensionCollector {
public:
    ExtensionCollector(ExportContext *ctx, PmdModel *model, LWMeshInfo *mesh)
        : ctx_(ctx), m_(model), mesh_(mesh) {}

    ExportStatus Run(const PolygonList &polygons) {
        if (!keys_.Make(ctx_, m_)) return kExportNoMemory;
        // The first English header decides whether English names go in.
        std::size_t bodies = 0, joints = 0;
        LWPolID header = nullptr;
        for (std::size_t i = 0; i < polygons.count; ++i) {
            const LWPolID polygon = polygons.ids[i];
            bodies += Tag(polygon, kTagPMDR) != nullptr;
            joints += Tag(polygon, kTagPMDJ) != nullptr;
            if (!header && Tag(polygon, kTagPMDH)) header = polygon;
        }
        if (!rigidBodies_.Allocate(bodies) || !bodyNumbers_.Allocate(bodies) ||
            !joints_.Allocate(joints) || !byNumber_.Allocate(bodies))
            return kExportNoMemory;
        if (header && !EnglishHeader(header)) return kExportNoMemory;
        for (std::size_t i = 0; i < polygons.count && !range_.field; ++i) Record(polygons.ids[i]);
        if (range_.field) {
            Refuse();
            return kExportStop;
        }
        ResolveJoints();
        m_->rigidBodyCount = static_cast<uint32_t>(bodyCount_);
        m_->rigidBodies = rigidBodies_.Detach();
        m_->jointCount = static_cast<uint32_t>(jointCount_);
        if (jointCount_ > 0) m_->joints = joints_.Detach();
        return kExportOk;
    }

private:
    const char *Tag(LWPolID polygon, LWID type) const { return mesh_->polTag(mesh_, polygon, type); }

    // Which record the first value that does not fit is in, for the message.
    void Blame(const char *kind, LWPolID polygon) {
        if (!range_.field || record_[0]) return;
        const char *name = polygon ? Tag(polygon, kTagPMDN) : nullptr;
        if (name && *name)
            std::snprintf(record_, sizeof record_, "%s \"%.100s\"", kind, name);
        else
            std::snprintf(record_, sizeof record_, "%s", kind);
    }

    // A value is never wrapped into its field: the export stops, saying
    // which record and field hold it.
    void Refuse() const {
        char text[320];
        if (range_.bits)
            std::snprintf(text, sizeof text,
                          "%s: %s %s has more than the 8 hexadecimal digits of a float; nothing was written.",
                          record_, range_.field, range_.value);
        else
            std::snprintf(text, sizeof text, "%s: %s %s does not fit (0 to %u); nothing was written.",
                          record_, range_.field, range_.value, static_cast<unsigned>(range_.max));
        if (LWMessageFuncs *messages = GetMessageFuncs(ctx_->global)) messages->warning(text, nullptr);
    }

    // A polygon gives at most one record: the first tag found, in the order tested here, decides
    // its kind.
    void Record(LWPolID polygon) {
        if (const char *text = Tag(polygon, kTagPMDR)) {
            RigidBody(polygon, text);
        } else if (const char *text = Tag(polygon, kTagPMDJ)) {
            Joint(polygon, text);
        } else if (const char *text = Tag(polygon, kTagPMDT)) {
            Toon(text);
        } else if (const char *text = Tag(polygon, kTagPMDE)) {
            // With the flag at 0 no English name arrays have been created, so there is nothing to
            // write into.
            if (m_->englishFlag != 0) EnglishName(polygon, text);
        }
    }

    void RigidBody(LWPolID polygon, const char *text) {
        PmdRigidBody &body = rigidBodies_[bodyCount_];
        uint32_t number = 0;
        ParseRigidBody(text, &body, &number, &range_);
        Blame("rigid body", polygon);
        FillNameField(body.name, sizeof body.name, Tag(polygon, kTagPMDN));
        body.bone = kNoBone;
        if (const char *bone = Tag(polygon, kTagPMDA)) {
            const NameKey *found = keys_.Bone(bone, &range_);
            Blame("rigid body", polygon);
            if (found)
                body.bone = static_cast<uint16_t>(found->index);
            else
                FollowAncestor(Tag(polygon, kTagPMDU), &body);  // its bone was deleted or renamed
        }
        bodyNumbers_[bodyCount_++] = number;
    }

    // A body whose bone is gone goes to the nearest bone above it that is
    // left, or to none; either way its position is rewritten so that it
    // stays where it was (readers take a body on no bone as on bone 0).
    void FollowAncestor(const char *text, PmdRigidBody *body) {
        float head[3];
        BodyAncestor ancestors[kBodyAncestorsMax];
        std::size_t count = 0;
        if (!ParseBodyBone(text, head, ancestors, &count)) {
            ++ctx_->unattachedBodies;
            return;
        }
        const NameKey *found = nullptr;
        for (std::size_t k = 0; k < count && !found; ++k) {
            char name[kNameWidth + 1];
            std::memcpy(name, ancestors[k].name, ancestors[k].length);
            name[ancestors[k].length] = '\0';
            const ExportedName exported = AsExported(name);
            found = FindNameKey(keys_.bones.data(), keys_.bones.size(), exported.field, exported.length,
                                ancestors[k].occurrence);
        }
        if (found) {
            body->bone = static_cast<uint16_t>(found->index);
            ++ctx_->followedBodies;
        } else {
            ++ctx_->unattachedBodies;
        }
        const uint32_t origin = found ? found->index : 0;
        if (origin >= m_->boneCount) return;
        float position[3], to[3];
        std::memcpy(position, body->position, sizeof position);
        std::memcpy(to, m_->bones[origin].head, sizeof to);
        for (int k = 0; k < 3; ++k)
            position[k] = static_cast<float>(static_cast<double>(head[k]) + position[k] - to[k]);
        std::memcpy(body->position, position, sizeof position);
    }

    void Joint(LWPolID polygon, const char *text) {
        PmdJoint &joint = joints_[jointCount_];
        const bool named = ParseJoint(text, &joint, &range_);
        Blame("joint", polygon);
        if (!named) {
            ++ctx_->droppedJoints;
            return;
        }
        FillNameField(joint.name, sizeof joint.name, Tag(polygon, kTagPMDN));
        ++jointCount_;
    }

    // The first record of a slot gives its name.
    void Toon(const char *text) {
        uint32_t slot = 0;
        const char *name = ParseNumberedName(text, &slot, kPmdToonCount - 1, "slot", &range_);
        Blame("toon texture record", nullptr);
        if (!name || range_.field || toonSet_[slot]) return;
        toonSet_[slot] = true;
        FillNameField(m_->toonNames[slot].name, sizeof m_->toonNames[slot].name, name);
    }

    // False when out of memory. A flag of 0 leaves the names out.
    bool EnglishHeader(LWPolID polygon) {
        uint32_t flag = 0;
        const char *name = ParseNumberedName(Tag(polygon, kTagPMDH), &flag, UINT8_MAX, "flag", &range_);
        Blame("English header", nullptr);
        if (!name || flag == 0) return true;
        m_->englishFlag = static_cast<uint8_t>(flag);
        FillNameField(m_->english.modelName, sizeof m_->english.modelName, name);
        FillNameField(m_->english.comment, sizeof m_->english.comment, Tag(polygon, kTagPMDC));
        return EmptyNames(&m_->englishBoneNames, m_->boneCount) &&
               EmptyNames(&m_->englishSkinNames, EnglishSkinCount(*m_)) &&
               EmptyNames(&m_->englishGroupNames, m_->boneGroupCount);
    }

    template <class Name>
    static bool EmptyNames(Name **names, std::size_t count) {
        Table<Name> table(count);
        // A count of 0 rightly gives an empty table, so only a table that is empty despite a
        // positive count means out of memory.
        if (count > 0 && table.empty()) return false;
        for (Name &name : table) FillNameField(name.name, sizeof name.name, nullptr);
        *names = table.Detach();
        return true;
    }

    void EnglishName(LWPolID polygon, const char *text) {
        char kind = 0;
        uint32_t occurrence = 0;
        const char *english = ParseEnglishName(text, &kind, &occurrence, &range_);
        Blame("English name of", polygon);
        if (!english || range_.field) return;
        const char *owner = Tag(polygon, kTagPMDN);
        if (!owner) owner = "";
        if (kind == kEnglishBone) {
            const ExportedName exported = AsExported(owner);
            const NameKey *bone = FindNameKey(keys_.bones.data(), keys_.bones.size(), exported.field,
                                              exported.length, occurrence);
            if (bone) FillOnce(m_->englishBoneNames[bone->index].name, kNameWidth, english);
        } else if (kind == kEnglishSkin) {
            const NameKey *skin = FindNameKey(keys_.skins.data(), keys_.skins.size(), owner,
                                              std::strlen(owner), occurrence);
            if (skin) FillOnce(m_->englishSkinNames[skin->index].name, kNameWidth, english);
        } else if (kind == kEnglishGroup) {
            const std::size_t length = std::min(std::strlen(owner), kGroupNameKept);
            const NameKey *group =
                FindNameKey(keys_.groups.data(), keys_.groups.size(), owner, length, occurrence);
            if (group) FillOnce(m_->englishGroupNames[group->index].name, kGroupNameWidth, english);
        }
    }

    // The first record that names an entry gives its English name.
    static void FillOnce(char *field, std::size_t width, const char *english) {
        // An empty first byte means not yet named. A record with an empty text leaves it so, and a
        // later record can still fill the field.
        if (field[0] == '\0') FillNameField(field, width, english);
    }

    // Joints name their rigid bodies by the numbers the bodies had when the
    // file was loaded; a joint whose body is gone is left out.
    void ResolveJoints() {
        // Number in the upper half, position in the lower: number 5 at position 2 becomes 5 * 2^32
        // + 2. Sorting orders by number first, and the position comes back by dropping the upper
        // half.
        for (std::size_t r = 0; r < bodyCount_; ++r)
            byNumber_[r] = static_cast<uint64_t>(bodyNumbers_[r]) << 32 | r;
        std::sort(byNumber_.begin(), byNumber_.end());
        auto find = [this](uint32_t number, uint32_t *index) {
            // The smallest value an entry with this number can have, so the search lands on its
            // lowest position. When two bodies share a number, the first one scanned is used.
            const uint64_t first = static_cast<uint64_t>(number) << 32;
            const uint64_t *at = std::lower_bound(byNumber_.begin(), byNumber_.end(), first);
            if (at == byNumber_.end() || *at >> 32 != number) return false;
            *index = static_cast<uint32_t>(*at);
            return true;
        };
        std::size_t kept = 0;
        for (std::size_t j = 0; j < jointCount_; ++j) {
            // Works on a copy, because the first lookup may already have replaced bodyA when the
            // second one fails.
            PmdJoint joint = joints_[j];
            if (!find(joint.bodyA, &joint.bodyA) || !find(joint.bodyB, &joint.bodyB)) {
                ++ctx_->droppedJoints;
                continue;
            }
            // Closes the gaps in place. kept never runs ahead of j, so no joint is overwritten
            // before it has been read.
            joints_[kept++] = joint;
        }
        jointCount_ = kept;
    }

    ExportContext *ctx_;
    PmdModel *m_;
    LWMeshInfo *mesh_;
    Keys keys_;
    Table<PmdRigidBody> rigidBodies_;
    Table<uint32_t> bodyNumbers_;
    Table<uint64_t> byNumber_;  // number << 32 | position, sorted
    Table<PmdJoint> joints_;
    std::size_t bodyCount_ = 0, jointCount_ = 0;
    bool toonSet_[kPmdToonCount] = {};
    FieldRange range_;      // the first value that does not fit
    char record_[128] = {};  // the record that holds it
};

}  // namespace

ExportStatus ExportCollectExtensions(ExportContext *ctx, PmdModel *model) {
    // Set before the first return, so an object without an extension layer gets it as well.
    model->extensionSections = kPmdJoints;
    // Standard names go in first; records of the layer then replace single slots.
    for (int slot = 0; slot < kPmdToonCount; ++slot) StandardToonName(&model->toonNames[slot], slot);
    const int layer = FindExtensionLayer(ctx);
    if (layer < 0) return kExportOk;
    LayerMesh mesh(ctx, layer);
    if (!mesh) return kExportStop;
    const int count = mesh->numPolygons(mesh.get());
    // An extension layer without polygons counts like a missing one: the standard names stay and
    // the export goes on.
    if (count <= 0) return kExportOk;
    PolygonList polygons{Table<LWPolID>(), 0};
    if (!polygons.ids.Allocate(static_cast<std::size_t>(count))) return kExportNoMemory;
    mesh->scanPolys(mesh.get(), CollectPolygon, &polygons);
    return ExtensionCollector(ctx, model, mesh.get()).Run(polygons);
}

}  // namespace pmd
