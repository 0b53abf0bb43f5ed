// The extension layer: English names, toon textures, rigid bodies and
// joints, one single-point polygon per record with its values in tags.
#include <cstring>

#include "import/import_context.h"
#include "objconv/bone_tags.h"
#include "objconv/extension_layout.h"

namespace pmd {

namespace {

// Which of the equally named entries each one is, by entry index.
void Occurrences(NameKey *keys, std::size_t count, Table<uint32_t> &occurrence) {
    RankNameKeys(keys, count);
    // The ranking may reorder the keys, so each result goes back through the index stored in the
    // key and not through k.
    for (std::size_t k = 0; k < count; ++k) occurrence[keys[k].index] = keys[k].occurrence;
}

// Starts a key for RankNameKeys with its occurrence at 0. Width bounds the length, so a field
// filled to its last byte is measured too.
NameKey KeyOf(const char *text, std::size_t width, std::size_t index) {
    return NameKey{text, static_cast<uint32_t>(FieldLength(text, width)), 0,
                   static_cast<uint32_t>(index)};
}

// A polygon on a point of its own at the origin, as the marker layers have.
LWPolID Record(const ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    const float origin[3] = {0, 0, 0};
    const LWPntID point = ctx.Point(origin);
    const LWPolID polygon = req->polygon(req->data, LWPOLTYPE_FACE, 0, 1, &point);
    // Uses the default surface that DefineSurfaces registers. The caller hangs its value tags on
    // the returned polygon.
    ctx.Tag(polygon, LWPTAG_SURF, kSurfaceDefault);
    return polygon;
}

// A name field as a tag; an empty name has none.
void NameTag(const ImportContext &ctx, LWPolID polygon, LWID tagType, const char *field,
             std::size_t width) {
    char text[kCommentWidth + 1];
    // Cutting the width to kCommentWidth keeps the last byte of text free for the terminator,
    // which a full field does not bring itself.
    const std::size_t length = FieldLength(field, width < kCommentWidth ? width : kCommentWidth);
    if (length == 0) return;
    std::memcpy(text, field, length);
    text[length] = '\0';
    ctx.Tag(polygon, tagType, text);
}

// Splits one English name over two tags: kTagPMDE holds kind, occurrence and English text,
// kTagPMDN the owner's name. With two bones of one name only the occurrence tells their records
// apart, so the two tags have to stay on one polygon.
void EnglishRecord(const ImportContext &ctx, EnglishKind kind, uint32_t occurrence,
                   const char *owner, std::size_t ownerLength, const char *english,
                   std::size_t width) {
    const std::size_t length = FieldLength(english, width);
    if (length == 0) return;  // no English name: nothing to keep
    const LWPolID polygon = Record(ctx);
    char text[kEnglishNameTextSize];
    FormatEnglishName(text, kind, occurrence, english, length);
    ctx.Tag(polygon, kTagPMDE, text);
    NameTag(ctx, polygon, kTagPMDN, owner, ownerLength);
}

void EnglishRecords(const ImportContext &ctx) {
    const PmdModel &m = *ctx.model;
    // This record is made even when the English model name and comment are both empty, because its
    // kTagPMDH also carries the English flag.
    const LWPolID header = Record(ctx);
    char text[kNumberedNameTextSize];
    FormatNumberedName(text, m.englishFlag, m.english.modelName,
                       FieldLength(m.english.modelName, sizeof m.english.modelName));
    ctx.Tag(header, kTagPMDH, text);
    NameTag(ctx, header, kTagPMDC, m.english.comment, sizeof m.english.comment);

    // The table pointer is part of the condition, so a model without this table simply adds no
    // records. The occurrences come from AllocateExtensionTables, which has to have run before.
    for (uint16_t b = 0; m.englishBoneNames && b < m.boneCount; ++b)
        EnglishRecord(ctx, kEnglishBone, ctx.boneOccurrence[b], m.bones[b].name, kNameWidth,
                      m.englishBoneNames[b].name, sizeof m.englishBoneNames[b].name);
    for (uint32_t s = 0; m.englishSkinNames && s < EnglishSkinCount(m); ++s) {
        // The owner is the map name as FormatSkinName wrote it, not the raw field. Entry s belongs
        // to skin s + 1, since the base skin has no English name.
        const char *map = ctx.skinMapNames[s].text;
        EnglishRecord(ctx, kEnglishSkin, ctx.skinOccurrence[s], map, std::strlen(map),
                      m.englishSkinNames[s].name, sizeof m.englishSkinNames[s].name);
    }
    for (uint8_t g = 0; m.englishGroupNames && g < m.boneGroupCount; ++g) {
        const char *group = ctx.groupLayerNames[g].text + 2;  // after "--"
        EnglishRecord(ctx, kEnglishGroup, ctx.groupOccurrence[g], group, std::strlen(group),
                      m.englishGroupNames[g].name, sizeof m.englishGroupNames[g].name);
    }
}

void ToonRecords(const ImportContext &ctx) {
    char text[kNumberedNameTextSize];
    // Every slot gets a record, even one with an empty name, unlike the English names, where an
    // empty one is skipped.
    for (int slot = 0; slot < kPmdToonCount; ++slot) {
        const PmdToonName &toon = ctx.model->toonNames[slot];
        const LWPolID polygon = Record(ctx);
        FormatNumberedName(text, static_cast<uint32_t>(slot), toon.name,
                           FieldLength(toon.name, sizeof toon.name));
        ctx.Tag(polygon, kTagPMDT, text);
    }
}

// Where the body's bone was and what was above it, for the day it is deleted.
void BodyBoneTag(const ImportContext &ctx, LWPolID polygon, uint16_t b) {
    // The caller must have checked b against boneCount, as it indexes the bones directly here.
    const PmdModel &m = *ctx.model;
    uint16_t path[kMaxAncestors];
    const std::size_t length =
        AncestorPath(path, b, m.boneCount, [&](std::size_t i) { return m.bones[i].parent; });
    BodyAncestor ancestors[kBodyAncestorsMax];
    std::size_t count = 0;
    // Stops at the shorter of the path and kBodyAncestorsMax, so entries further along the path
    // are dropped and the array is never overrun.
    for (; count < length && count < kBodyAncestorsMax; ++count) {
        const PmdBone &up = m.bones[path[count]];
        // The occurrence goes with the name, so that an ancestor sharing its name with other bones
        // can still be told from them.
        ancestors[count] = BodyAncestor{ctx.boneOccurrence[path[count]], up.name,
                                        FieldLength(up.name, kNameWidth)};
    }
    float head[3];
    std::memcpy(head, m.bones[b].head, sizeof head);
    char text[kBodyBoneTextSize];
    FormatBodyBone(text, head, ancestors, count);
    ctx.Tag(polygon, kTagPMDU, text);
}

void RigidBodyRecords(const ImportContext &ctx) {
    const PmdModel &m = *ctx.model;
    char values[kRigidBodyTextSize];
    char bone[kNumberedNameTextSize];
    for (uint32_t r = 0; r < m.rigidBodyCount; ++r) {
        const PmdRigidBody &body = m.rigidBodies[r];
        const LWPolID polygon = Record(ctx);
        FormatRigidBody(values, body, r);
        ctx.Tag(polygon, kTagPMDR, values);
        NameTag(ctx, polygon, kTagPMDN, body.name, sizeof body.name);
        // Named by its bone, so that it stays on it whatever the bones'
        // order becomes. An index that names no bone leaves it on none.
        const uint16_t b = body.bone;
        // Has to come after the tags above: with 10 bones, a body on bone 65535 keeps its values
        // and name and only goes without kTagPMDA and kTagPMDU.
        if (b >= m.boneCount) continue;
        // The number is the bone's occurrence among its namesakes, not its index, which would
        // change when bones are reordered.
        FormatNumberedName(bone, ctx.boneOccurrence[b], m.bones[b].name,
                           FieldLength(m.bones[b].name, kNameWidth));
        ctx.Tag(polygon, kTagPMDA, bone);
        BodyBoneTag(ctx, polygon, b);
    }
}

void JointRecords(const ImportContext &ctx) {
    const PmdModel &m = *ctx.model;
    char values[kJointTextSize];
    for (uint32_t j = 0; j < m.jointCount; ++j) {
        const PmdJoint &joint = m.joints[j];
        const LWPolID polygon = Record(ctx);
        FormatJoint(values, joint);
        ctx.Tag(polygon, kTagPMDJ, values);
        // A joint with an empty name gets no kTagPMDN, but its values are recorded all the same.
        NameTag(ctx, polygon, kTagPMDN, joint.name, sizeof joint.name);
    }
}

}  // namespace

// Fills the name and occurrence tables that the record builders index without checks, so it must
// succeed before BuildExtensionLayer runs. False means that memory ran out, and some tables may
// then be allocated already.
bool ImportContext::AllocateExtensionTables() {
    const PmdModel &m = *model;
    if (m.extensionSections == kPmdNoExtension) return true;
    const uint32_t skins = EnglishSkinCount(m);
    // One key table serves bones, skins and groups in turn, so it takes the largest count: 100
    // bones, 30 skins and 8 groups need 100 keys.
    std::size_t most = m.boneCount > skins ? m.boneCount : skins;
    if (most < m.boneGroupCount) most = m.boneGroupCount;
    Table<NameKey> keys;
    if (!keys.Allocate(most) || !boneOccurrence.Allocate(m.boneCount) ||
        !skinOccurrence.Allocate(skins) || !groupOccurrence.Allocate(m.boneGroupCount) ||
        !skinMapNames.Allocate(skins) || !groupLayerNames.Allocate(m.boneGroupCount))
        return false;

    for (uint16_t b = 0; b < m.boneCount; ++b) keys[b] = KeyOf(m.bones[b].name, kNameWidth, b);
    // Each ranking must be finished before the next loop refills keys.
    Occurrences(keys.data(), m.boneCount, boneOccurrence);

    for (uint32_t s = 0; s < skins; ++s) {
        // The s + 1 steps over the base skin, so entry 0 is skin 1. The text has to be written
        // before KeyOf measures it.
        FormatSkinName(skinMapNames[s].text, m.skins[s + 1].head);
        keys[s] = KeyOf(skinMapNames[s].text, kSkinNameSize, s);
    }
    Occurrences(keys.data(), skins, skinOccurrence);

    for (uint8_t g = 0; g < m.boneGroupCount; ++g) {
        FormatGroupLayerName(groupLayerNames[g].text, m.boneGroups[g]);
        // The width shrinks by the same 2 as the start moves on, so the scan cannot pass the end
        // of the buffer.
        keys[g] = KeyOf(groupLayerNames[g].text + 2, kGroupLayerNameSize - 2, g);
    }
    Occurrences(keys.data(), m.boneGroupCount, groupOccurrence);
    return true;
}

void BuildExtensionLayer(const ImportContext &ctx, long layerIndex) {
    const PmdModel &m = *ctx.model;
    // The sections are compared as ordered levels, so a model that reaches the toons has passed
    // the English level too. A zero flag still leaves the English records out.
    const bool english = m.extensionSections >= kPmdEnglish && m.englishFlag != 0;
    const bool toons = m.extensionSections >= kPmdToons;
    if (!english && !toons) return;  // a file without them gets the standard ones back
    // Layer indices are 16-bit; past the last one the records have no place.
    if (layerIndex > INT16_MAX) return;
    LWObjectImport *req = ctx.request;
    // The layer is opened before any record, as points and polygons go to the layer opened last.
    // The check above keeps the cast in range.
    req->layer(req->data, static_cast<int16_t>(layerIndex), kLayerExtensionName);
    if (english) EnglishRecords(ctx);
    if (toons) ToonRecords(ctx);
    // Called whichever part opened the layer; a count of 0 makes the loop add nothing.
    RigidBodyRecords(ctx);
    JointRecords(ctx);
}

}  // namespace pmd
