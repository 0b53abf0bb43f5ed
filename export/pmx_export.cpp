// PMX_Exporter's model: the PMD model the exporter collected, converted to
// PMX as the PMD to PMX table has it, with what the object keeps of a PMX
// model (objconv/pmx_layout.h) put back wherever the PMD values it follows
// are unchanged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#include "export/export_context.h"
#include "objconv/bone_tags.h"
#include "objconv/extension_layout.h"
#include "objconv/pmx_frames.h"
#include "objconv/pmx_layout.h"
#include "objconv/pmx_rules.h"
#include "objconv/texture_fields.h"
#include "pmx/pmx_file.h"

namespace pmd {
namespace {

using Tags = std::map<LWID, std::string>;

// Room for the values of any map the host holds.
constexpr int kMapValues = 16;

// The polygons of a layer in scan order with the tags we read.
struct PolygonTags {
    LWMeshInfo *mesh;
    // Points at the caller's array, which must outlive the scan.
    const LWID *types;
    std::size_t typeCount;
    bool bonesOnly;
    // One entry per polygon taken, pushed even when it has no tags, so that an entry's place is
    // the polygon's rank in the scan. Bones pairs entries with PMD bones by that rank.
    std::vector<Tags> polygons;
};

size_t ReadPolygonTags(void *data, LWPolID polygon) {
    auto *list = static_cast<PolygonTags *>(data);
    // Polygons of other types get no entry at all; otherwise they would shift the bones after
    // them.
    if (list->bonesOnly && list->mesh->polType(list->mesh, polygon) != LWPOLTYPE_BONE) return 0;
    Tags tags;
    for (std::size_t k = 0; k < list->typeCount; ++k)
        if (const char *text = list->mesh->polTag(list->mesh, polygon, list->types[k]))
            tags[list->types[k]] = text;
    list->polygons.push_back(std::move(tags));
    return 0;
}

// A layer without a mesh gives an empty list, the same as one without polygons. The types are read
// during the call and not kept.
std::vector<Tags> LayerTags(const ExportContext *ctx, int layer, bool bonesOnly, const LWID *types,
                            std::size_t count) {
    LayerMesh mesh(ctx, layer);
    PolygonTags list{mesh.get(), types, count, bonesOnly, {}};
    if (mesh) mesh->scanPolys(mesh.get(), ReadPolygonTags, &list);
    // A member of a local is not moved implicitly; without std::move the whole list would be
    // copied.
    return std::move(list.polygons);
}

// Null means the polygon lacks the tag, while an empty tag gives "". The pointer is good as long
// as the map entry lives.
const char *TagText(const Tags &tags, LWID type) {
    auto it = tags.find(type);
    return it == tags.end() ? nullptr : it->second.c_str();
}

std::string EnglishOf(const Tags &tags) {
    const char *text = TagText(tags, kTagPMXE);
    return text ? RecordReader(text).Text() : std::string();
}

std::string FieldText(const char *field, std::size_t width) {
    // A field can be full to its width with no terminator, so it is measured and copied before
    // Unshown gets a C string.
    std::string sjis(field, FieldLength(field, width));
    return Unshown(sjis.c_str());
}

// Returns the first layer of exactly this name, or -1. The search starts at kLayerFirstMarker, so
// a lower layer of the same name is not found.
int FindLayerNamed(const ExportContext *ctx, const char *name) {
    for (int layer = kLayerFirstMarker; layer < ctx->layerCount; ++layer)
        if (ctx->objects->layerExists(ctx->objectIndex, layer)) {
            const char *n = ctx->objects->layerName(ctx->objectIndex, layer);
            if (n && std::strcmp(n, name) == 0) return layer;
        }
    return -1;
}

// PMD's parent field is 16 bits with 0xFFFF for none: a bone past 32767 is
// no negative number.
int32_t ParentIndex(int16_t parent) {
    // A stored -32768 is the field 0x8000 and gives bone 32768; widening the signed value directly
    // would give a negative index.
    const uint16_t field = static_cast<uint16_t>(parent);
    return field == 0xFFFF ? -1 : field;
}

// The tolerance is absolute up to 1 and grows with a beyond that: around 100 a difference of about
// 0.0001 still passes. The test for equality comes first so that equal infinities match, as their
// difference is a NaN.
bool Near(float a, float b) { return a == b || std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(a)); }

// A map's values for the points, dim floats each, kept in one block (a
// big model has millions); which points have one.
struct MapValues {
    std::size_t dim = 0;
    std::vector<float> values;
    std::vector<uint8_t> has;
    // Tells a map that was found from one that was not. A found map in which no point has a value
    // still counts as present.
    bool present() const { return !has.empty(); }
    // The point's values, or null (also when the map is not there).
    const float *At(uint32_t i) const { return i < has.size() && has[i] ? &values[i * dim] : nullptr; }
};

// The bones by the name records give them: occurrence and shown name.
struct BoneNames {
    // Two bones both shown as "arm" have the keys {"arm", 0} and {"arm", 1}, counted in bone
    // order.
    std::map<std::pair<std::string, uint32_t>, int32_t> index;
    // Gives -1 for a name or occurrence that is gone, which callers take as a reason to drop the
    // entry.
    int32_t Find(uint32_t occurrence, const std::string &shown) const {
        auto it = index.find({shown, occurrence});
        return it == index.end() ? -1 : it->second;
    }
};

class PmxBuilder {
public:
    // Keeps references to the header, the PMD model and the output, so all three must outlive the
    // builder.
    PmxBuilder(ExportContext *ctx, const PmdHeader &header, const PmdModel &pmd, pmx::Model *out)
        : ctx_(ctx), header_(header), pmd_(pmd), m_(*out) {}

    // Runs the conversion once, in an order the steps depend on. The records and the English names
    // come first because later steps look them up. Bones fills the name index that bone morphs and
    // frames resolve against. Morphs records where each kept morph and each skin went, which
    // Frames needs for its elements, and Header tells Frames whether a PMX model is being
    // restored. The steps share their results through the members, so moving one up makes it work
    // on empty tables without any error.
    void Build() {
        const int extension = FindLayerNamed(ctx_, kLayerExtensionName);
        static const LWID kRecordTags[] = {kTagPMXH, kTagPMXO, kTagPMXF, kTagPMXR, kTagPMXJ, kTagPMXY,
                                           kTagPMDR, kTagPMDJ, kTagPMDN, kTagPMXN, kTagPMXE, kTagPMDE};
        // Without the layer records_ stays empty, and the steps that read it fall back to the PMD
        // values.
        if (extension >= 0)
            records_ = LayerTags(ctx_, extension, false, kRecordTags, sizeof kRecordTags / sizeof *kRecordTags);
        EnglishRecords();
        Header();
        Bones();
        Vertices();
        Materials();
        Morphs();
        Frames();
        Physics();
        // Taken before StandardLayout, which works on the whole model and so on its header too.
        const uint8_t encoding = m_.header.encoding;
        pmx::StandardLayout(&m_);
        m_.header.encoding = encoding;  // a UTF-8 model stays UTF-8
    }

private:
    void Header() {
        const char *layerName = ctx_->objects->layerName(ctx_->objectIndex, kLayerHeader);
        std::string shownName = layerName ? layerName : "";
        std::string comment = FieldText(header_.comment, kCommentWidth);
        // The PMD values go in first, so that a missing or broken record still leaves a usable
        // header.
        m_.header.name = Unshown(shownName.c_str());
        m_.header.comment = comment;
        for (const Tags &r : records_) {
            const char *text = TagText(r, kTagPMXH);
            if (!text) continue;
            RecordReader in(text);
            in.Unsigned();  // version: the export's own
            const uint32_t encoding = in.Unsigned();
            in.Unsigned();
            const std::string name = in.Text(), english = in.Text(), keptComment = in.Text();
            const std::string englishComment = in.Text();
            // All fields are read before one is used: a record cut short changes nothing, and the
            // search ends there.
            if (!in.ok()) break;
            // Only the UTF-8 number is taken as such; any other value becomes UTF-16.
            m_.header.encoding = encoding == pmx::kUtf8 ? pmx::kUtf8 : pmx::kUtf16;
            // The kept name may hold characters the layer name cannot show. It is restored only
            // while its shown form still equals the layer name, so a layer the user renamed wins.
            if (Shown(name) == shownName) m_.header.name = name;
            // The comment field holds what fits of the shown comment.
            if (FieldText(header_.comment, kCommentWidth) == Unshown(CutComment(keptComment).c_str()))
                m_.header.comment = keptComment;
            m_.header.nameEnglish = english;
            m_.header.commentEnglish = englishComment;
            // Also tells Frames that a model without frame records had none, so that it does not
            // build them from the PMD lists.
            keptHeader_ = true;
            break;
        }
        // The English block of the PMD model counts only when no header record was taken; an empty
        // English name in a record stays empty.
        if (!keptHeader_ && pmd_.englishFlag) {
            m_.header.nameEnglish = FieldText(pmd_.english.modelName, sizeof pmd_.english.modelName);
            m_.header.commentEnglish = FieldText(pmd_.english.comment, sizeof pmd_.english.comment);
        }
    }

    // The English names the user edits: "PMDE" records by kind, owner and
    // occurrence; the first record that names one gives it.
    void EnglishRecords() {
        for (const Tags &r : records_) {
            const char *text = TagText(r, kTagPMDE);
            if (!text) continue;
            char kind = 0;
            uint32_t occurrence = 0;
            const char *english = ParseEnglishName(text, &kind, &occurrence);
            const char *owner = TagText(r, kTagPMDN);
            // The owner is a separate tag on the same polygon, "" if missing. emplace leaves an
            // existing key alone, which is what lets the first record win.
            if (english) english_.emplace(std::make_tuple(kind, std::string(owner ? owner : ""), occurrence), english);
        }
    }
    // The pointer goes into english_, which is not changed after EnglishRecords, so it holds for
    // the rest of the build. Null means no record.
    const char *EnglishRecord(char kind, const std::string &owner, uint32_t occurrence) const {
        auto it = english_.find(std::make_tuple(kind, owner, occurrence));
        return it == english_.end() ? nullptr : it->second.c_str();
    }

    static std::string CutComment(const std::string &utf8) {
        const std::string shown = Shown(utf8);
        // The field's limit is in bytes of the shown form, so the cut is made there and not on the
        // UTF-8 text. One byte is held back for the terminator.
        return shown.substr(0, SjisCutLength(shown.data(), shown.size(), kCommentWidth - 1));
    }

    void Bones() {
        static const LWID kBoneTags[] = {kTagBONE, kTagPMXB, kTagPMXL, kTagPMXN, kTagPMXE};
        // The last argument is the number of tags in the array above and must change with it.
        skelegons_ = LayerTags(ctx_, kLayerBones, true, kBoneTags, 5);
        const std::size_t n = pmd_.boneCount;
        // The layer may hold fewer bones than the PMD model. Padding with empty tag sets keeps
        // every index below n valid, and such bones fall back to their PMD fields.
        skelegons_.resize(std::max(skelegons_.size(), n));
        std::vector<bool> knee(n);
        std::map<std::string, uint32_t> seen;
        std::vector<uint32_t> occurrence(n);
        static const char kKnee[] = "\x82\xd0\x82\xb4";  // ひざ
        for (std::size_t b = 0; b < n; ++b) {
            const char *bone = TagText(skelegons_[b], kTagBONE);
            const std::string shown = bone ? bone : FieldText(pmd_.bones[b].name, kNameWidth);
            // Counts from 0 within one name, in bone order, as the records do; the second bone of
            // a name has 1.
            occurrence[b] = seen[shown]++;
            boneNames_.index[{shown, occurrence[b]}] = static_cast<int32_t>(b);
            // True for names ending in ひざ, four bytes in this encoding. The length is tested first
            // because a shorter name would make the start position wrap and compare throw.
            knee[b] = shown.size() >= 4 && shown.compare(shown.size() - 4, 4, kKnee) == 0;
        }
        // Each bone's first IK record, found once rather than per bone.
        std::vector<int32_t> ikOf(n, -1);
        // Records whose root is not a bone of the model are passed over, so ikOf is never written
        // out of range.
        for (uint16_t r = 0; r < pmd_.ikCount; ++r)
            if (pmd_.ikChains[r].head.root < n && ikOf[pmd_.ikChains[r].head.root] < 0)
                ikOf[pmd_.ikChains[r].head.root] = r;
        m_.bones.resize(n);
        for (std::size_t b = 0; b < n; ++b) {
            const PmdBone &pb = pmd_.bones[b];
            const Tags &tags = skelegons_[b];
            // Gathers what ResolveBone weighs: the links, positions and IK as they are now, beside
            // the kept PMX record if there is one.
            BoneOnExport now;
            now.links = {ParentIndex(pb.parent), pb.tip, pb.type, pb.refer};
            std::memcpy(now.head, pb.head, sizeof now.head);
            // A tip that names no bone cannot be used as an index; tipHead then keeps its initial
            // value.
            if (pb.tip < n) std::memcpy(now.tipHead, pmd_.bones[pb.tip].head, sizeof now.tipHead);
            if (ikOf[b] >= 0) {
                const PmdIkChain &ik = pmd_.ikChains[ikOf[b]];
                now.ik.present = true;
                now.ik.target = ik.head.tip;
                now.ik.loopCount = ik.head.param1;
                now.ik.param2 = ik.head.param2;
                for (uint8_t k = 0; ik.chain && k < ik.head.chainLength; ++k) now.ik.chain.push_back(ik.chain[k]);
            }
            if (const char *text = TagText(tags, kTagPMXB))
                now.kept = ParsePmxBone(text, &now.pmx, &now.shownType);
            if (now.kept) {
                // The links come from the chain as it is now, not from the record. They have to be
                // in place before the limits are parsed, because the limits are written into them.
                for (int32_t link : now.ik.chain) {
                    pmx::IkLink l;
                    l.bone = link;
                    now.pmx.ikLinks.push_back(l);
                }
                if (const char *limits = TagText(tags, kTagPMXL)) ParseIkLimits(limits, &now.pmx.ikLinks);
            }
            pmx::Bone &out = m_.bones[b];
            ResolveBone(now, knee, &out);
            const char *bone = TagText(tags, kTagBONE);
            // The tag is the name as shown and may have been edited, so it is passed with the kept
            // full name. A bone without the tag takes the PMD field.
            out.name = bone ? Unshown(bone, TagText(tags, kTagPMXN)) : FieldText(pb.name, kNameWidth);
            std::memcpy(out.position, pb.head, sizeof out.position);
            out.nameEnglish = EnglishOf(tags);
            // The edited English name is looked up by shown name and occurrence, so two bones of
            // one name can have different ones.
            if (bone)
                out.nameEnglish =
                    ResolveEnglishName(out.nameEnglish, EnglishRecord(kEnglishBone, bone, occurrence[b]));
            // For a bone without a PMX record the PMD file's own English name replaces what was
            // set above.
            if (!now.kept && pmd_.englishFlag && pmd_.englishBoneNames)
                out.nameEnglish = FieldText(pmd_.englishBoneNames[b].name, kNameWidth);
            if (!now.kept) fromPmd_.push_back(b);
        }
        // Converted bones deform no earlier than their parents.
        for (std::size_t b : fromPmd_) {
            const int32_t parent = m_.bones[b].parent;
            // A parent on layer 2 lifts a converted child from 0 to 2, while a child already on 3
            // stays. Bones with a kept record are left on their own layer.
            if (parent >= 0 && static_cast<std::size_t>(parent) < n && m_.bones[b].layer < m_.bones[parent].layer)
                m_.bones[b].layer = m_.bones[parent].layer;
        }
    }

    // Values of a map for every point, by vertex index; none when the map
    // is not there.
    MapValues PointValues(LWMeshInfo *mesh, LWID type, const char *name, int dim) {
        MapValues values;
        void *map = mesh->pntVLookup(mesh, type, name);
        // A map of another dimension is treated as missing, since its values would be read with
        // the wrong stride.
        if (!map || mesh->pntVSelect(mesh, map) != dim) return values;
        values.dim = static_cast<std::size_t>(dim);
        values.values.resize(pmd_.vertexCount * values.dim);
        values.has.resize(pmd_.vertexCount);
        // The host writes as many floats as the map has, so the buffer is sized for the largest
        // map and not for dim.
        float v[kMapValues];
        // pointList runs in vertex order, which is what makes the result indexable by vertex. A
        // point without a value keeps has at 0, so At gives null for it and not zeros.
        for (uint32_t i = 0; i < pmd_.vertexCount; ++i)
            if (mesh->pntVGet(mesh, ctx_->pointList[i].id, v)) {
                values.has[i] = 1;
                std::copy(v, v + dim, &values.values[i * values.dim]);
            }
        return values;
    }

    void Vertices() {
        const uint32_t count = pmd_.vertexCount;
        m_.vertices.resize(count);
        // Copied before the early returns below, so the faces are there even when the mesh cannot
        // be had.
        m_.indices.assign(ctx_->faceIndices.begin(), ctx_->faceIndices.end());
        if (count == 0) return;
        LayerMesh mesh(ctx_, kLayerMesh);
        if (!mesh) return;
        LWMeshInfo *mi = mesh.get();
        // Every bone's weight of every point, as the collection found them,
        // by vertex; the heaviest four are kept.
        std::vector<uint32_t> first(static_cast<std::size_t>(count) + 1, 0);
        for (std::size_t k = 0; k < ctx_->weightCount; ++k) ++first[ctx_->weights[k].vertex + 1];
        // Weights on vertices 0, 0 and 2 of three give the counts 0, 2, 0, 1 and the starts 0, 2,
        // 2, 3: vertex 1 has an empty range.
        for (uint32_t i = 0; i < count; ++i) first[i + 1] += first[i];
        std::vector<BoneShare> shares(ctx_->weightCount);
        {
            // A separate set of write positions, because first is still needed unchanged when the
            // vertices are filled.
            std::vector<uint32_t> next(first.begin(), first.end() - 1);
            for (std::size_t k = 0; k < ctx_->weightCount; ++k) {
                const BoneWeight &w = ctx_->weights[k];
                shares[next[w.vertex]++] = BoneShare(w.bone, w.value);
            }
        }
        const MapValues deform = PointValues(mi, LWVMAP_WGHT, kMapDeform, 1);
        const MapValues slots = PointValues(mi, kMapTypePMXV, kMapSlots, 4);
        const MapValues scale = PointValues(mi, LWVMAP_WGHT, kMapEdgeScale, 1);
        const char *const sdefNames[3] = {kMapSdefC, kMapSdefR0, kMapSdefR1};
        MapValues sdef[3];
        for (int k = 0; k < 3; ++k) sdef[k] = PointValues(mi, kMapTypePMXV, sdefNames[k], 3);
        std::vector<MapValues> uvs;
        char name[kAdditionalUvNameSize];
        for (unsigned which = 1; which <= 4; ++which) {
            FormatAdditionalUvName(name, which);
            auto values = PointValues(mi, kMapTypePMXV, name, 4);
            // The header holds just a count of UV sets, so they must be numbered without a gap:
            // with maps 1 and 3 present, only the first is written.
            if (!values.present()) break;
            uvs.push_back(std::move(values));
        }
        m_.header.additionalUvCount = static_cast<uint8_t>(uvs.size());
        // One flat block by vertex, then set, then four values. With two sets, the second of
        // vertex 3 starts at (3 * 2 + 1) * 4 = 28. Points without a value keep the zeros.
        m_.additionalUvs.assign(static_cast<std::size_t>(count) * uvs.size() * 4, 0.0f);
        bool anySdef = false;
        for (uint32_t i = 0; i < count; ++i) {
            const PmdVertex &pv = pmd_.vertices[i];
            pmx::Vertex &out = m_.vertices[i];
            std::memcpy(out.position, pv.position, sizeof out.position);
            std::memcpy(out.normal, pv.normal, sizeof out.normal);
            std::memcpy(out.uv, pv.uv, sizeof out.uv);
            // A PMD edge flag that is set means no edge, hence scale 0.
            out.edgeScale = pv.edgeFlag ? 0.0f : 1.0f;
            const float *edge = scale.At(i);
            // The kept scale is used only while it says the same as the flag. A scale of 0.5 comes
            // back with the flag clear; once the flag is set, the 0 from above stands.
            if (edge && (edge[0] != 0.0f) == (pv.edgeFlag == 0)) out.edgeScale = edge[0];
            // Passes the vertex's own slice of shares, which Weights may reorder without touching
            // its neighbours.
            Weights(shares.data() + first[i], first[i + 1] - first[i], deform.At(i), slots.At(i), &out);
            anySdef = anySdef || out.deform == pmx::kSdef;
            for (std::size_t k = 0; k < uvs.size(); ++k)
                if (const float *uv = uvs[k].At(i))
                    std::copy(uv, uv + 4, &m_.additionalUvs[(i * uvs.size() + k) * 4]);
        }
        if (anySdef) {
            // The SDEF points run parallel to the vertices, so one SDEF vertex means an entry for
            // each vertex; those of other types keep their initial values.
            m_.sdef.resize(count);
            for (uint32_t i = 0; i < count; ++i) {
                if (m_.vertices[i].deform != pmx::kSdef) continue;
                float *const parts[3] = {m_.sdef[i].c, m_.sdef[i].r0, m_.sdef[i].r1};
                for (int k = 0; k < 3; ++k)
                    if (const float *part = sdef[k].At(i)) std::copy(part, part + 3, parts[k]);
            }
        }
    }

    // The rule for weights: the kept slot order while the weight maps still
    // name those bones, the kept deform type while it holds them.
    // deform: the kept type's one value, slots: the kept order's four, or
    // null. The vertex's weights are sorted in place.
    void Weights(BoneShare *list, std::size_t count, const float *deform, const float *slots,
                 pmx::Vertex *out) const {
        if (count > 4) {
            // The four heaviest, their shares renormalised.
            std::sort(list, list + count, [](const BoneShare &a, const BoneShare &b) {
                // Equal weights are ordered by bone index, so that which bone falls out as the
                // fifth does not depend on the order of the input.
                return a.second != b.second ? a.second > b.second : a.first < b.first;
            });
            count = 4;
            float sum = 0;
            for (std::size_t k = 0; k < count; ++k) sum += list[k].second;
            // Weights 0.4, 0.3, 0.1, 0.1 and 0.1 keep the first four; divided by 0.9 the heaviest
            // becomes about 0.444. Lists of four or fewer are not rescaled.
            for (std::size_t k = 0; k < count; ++k) list[k].second /= sum;
        }
        SortShares(list, count);
        const int n = static_cast<int>(count);
        // The smallest type that holds the bones; a vertex without weights is BDEF1.
        uint8_t type = n <= 1 ? pmx::kBdef1 : n == 2 ? pmx::kBdef2 : pmx::kBdef4;
        if (deform) {
            const int kept = static_cast<int>(deform[0]);
            // How many bones the kept type has room for: one, two or four.
            const int holds = kept == pmx::kBdef1 ? 1 : kept == pmx::kBdef2 || kept == pmx::kSdef ? 2 : 4;
            // The kept type survives losing bones but not outgrowing its room: BDEF4 stays with
            // two bones left, while BDEF2 with three gives way to the type chosen by count. Values
            // outside the known range are ignored.
            if (kept >= 0 && kept <= pmx::kQdef && n <= holds) type = static_cast<uint8_t>(kept);
        }
        out->deform = type;
        const int slotCount = SlotCount(type);
        int32_t bones[4] = {-1, -1, -1, -1};
        float weights[4] = {0, 0, 0, 0};
        bool kept = false;
        if (slots) {
            kept = true;
            // Each bone that has weight now must be among the kept slots. The reverse is not asked
            // for: a slot whose bone lost its weight keeps its place with weight 0.
            for (std::size_t j = 0; j < count; ++j) {
                bool found = false;
                for (int k = 0; k < slotCount; ++k) found = found || static_cast<int32_t>(slots[k]) == list[j].first;
                kept = kept && found;
            }
            if (kept) {
                for (int k = 0; k < slotCount; ++k) {
                    bones[k] = static_cast<int32_t>(slots[k]);
                    for (std::size_t j = 0; j < count; ++j)
                        if (list[j].first == bones[k]) weights[k] = list[j].second;
                    for (int j = 0; j < k; ++j)
                        if (bones[j] == bones[k]) weights[k] = 0;  // a bone named twice: its weight once
                }
            }
        }
        if (!kept) {
            // Without a matching order the slots are filled afresh, with bone 0 as the filler, or
            // -1 in a model that has no bones.
            DefaultSlots(list, count, type, pmd_.boneCount > 0 ? 0 : -1, out);
            return;
        }
        std::copy(bones, bones + 4, out->bones);
        std::copy(weights, weights + 4, out->weights);
        // BDEF1 has a single bone and the format stores no weight for it, so it is full whatever
        // the weight map says.
        if (type == pmx::kBdef1) out->weights[0] = 1.0f;
        // For two-bone types the format stores just the first weight. Deriving the second, 0.3
        // from 0.7, keeps the model equal to what a reader of the file gets.
        if (slotCount == 2) out->weights[1] = 1.0f - out->weights[0];
    }

    void Materials() {
        // The surfaces in the order the exporter gave them materials.
        std::vector<std::string> surfaces;
        for (uint32_t f = 0; f < ctx_->faceCount; ++f) {
            const char *s = ctx_->faceList[f].surface;
            // Comparing with the last name alone relies on the faces being grouped by surface; a
            // surface that came back later would be entered twice and shift those after it.
            if (surfaces.empty() || surfaces.back() != s) surfaces.push_back(s);
        }
        // The record on layer 0.
        std::vector<pmx::Material> kept;
        {
            static const LWID kHeaderTags[] = {kTagPMXM, kTagPMXT};
            const std::vector<Tags> header = LayerTags(ctx_, kLayerHeader, false, kHeaderTags, 2);
            for (const Tags &t : header) {
                if (const char *list = TagText(t, kTagPMXT)) {
                    RecordReader in(list);
                    const uint32_t n = in.Unsigned();
                    // The kept textures go in first and in their order, because the kept materials
                    // name them by index. TextureIndex later appends behind them.
                    for (uint32_t k = 0; k < n && in.ok(); ++k) m_.textures.push_back(in.Text());
                }
                if (const char *text = TagText(t, kTagPMXM)) kept = ParseMaterials(text);
            }
        }
        // Each surface the loader named has its material; a surface renamed
        // since takes the first material no surface of its name claims.
        const uint32_t count = pmd_.surfaceCount;
        std::vector<int32_t> keptOf(count, -1);
        std::vector<bool> claimed(kept.size(), false);
        for (uint32_t i = 0; i < count && i < surfaces.size(); ++i) {
            unsigned index = 0;
            // surf2 takes record 2 if it is free. The claim stops a second surface with the same
            // number from using the record again.
            if (std::sscanf(surfaces[i].c_str(), "surf%u", &index) == 1 && index < kept.size() && !claimed[index]) {
                claimed[index] = true;
                keptOf[i] = static_cast<int32_t>(index);
            }
        }
        std::size_t unclaimed = 0;
        // A second pass, so that surfaces with a loader name get their own records before the
        // renamed ones take what is left. With three records and the surfaces surf0, Skin and
        // surf2, Skin gets record 1.
        for (uint32_t i = 0; i < count && i < surfaces.size(); ++i) {
            if (keptOf[i] >= 0) continue;
            while (unclaimed < kept.size() && claimed[unclaimed]) ++unclaimed;
            // Surfaces beyond the records keep -1 and are converted from PMD alone.
            if (unclaimed == kept.size()) break;
            claimed[unclaimed] = true;
            keptOf[i] = static_cast<int32_t>(unclaimed);
        }
        m_.materials.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            pmx::Material &out = m_.materials[i];
            const int32_t k = keptOf[i];
            Material(pmd_.surfaces[i], k >= 0 ? &kept[k] : nullptr, i, &out);
            // The English name rides in a record naming the surface as the
            // loader named it.
            std::string owner = i < surfaces.size() ? surfaces[i] : std::string();
            if (k >= 0) {
                char loaded[kSurfaceNameSize];
                FormatSurfaceName(loaded, static_cast<uint32_t>(k));
                // Compared before owner is overwritten, since the surface's present name is what
                // shows the renaming. The English record is still looked up under the loader's
                // name.
                if (owner != loaded) ConvertedName(i, &out);  // renamed: PMD gives it no name
                owner = loaded;
            }
            out.nameEnglish = ResolveEnglishName(out.nameEnglish, EnglishRecord(kEnglishMaterial, owner, 0));
        }
    }

    // A material PMD gives no name: "材質N", "MaterialN".
    static void ConvertedName(uint32_t i, pmx::Material *out) {
        // Counts from 1, so surface 0 is material 1. The buffer has room for the prefix and the
        // longest 32-bit number.
        char name[32];
        std::snprintf(name, sizeof name, "\xE6\x9D\x90\xE8\xB3\xAA%u", i + 1);  // 材質N
        out->name = name;
    }

    // The fields are taken in the order they were written, which CountMaterials in the PMD
    // exporter follows as well; a change to the record must be made in both.
    static std::vector<pmx::Material> ParseMaterials(const char *text) {
        std::vector<pmx::Material> list;
        RecordReader in(text);
        const uint32_t n = in.Unsigned();
        for (uint32_t k = 0; k < n && in.ok(); ++k) {
            pmx::Material mat;
            mat.name = in.Text();
            mat.nameEnglish = in.Text();
            mat.flags = static_cast<uint8_t>(in.Unsigned());
            in.Floats(mat.edgeColour, 4);
            mat.edgeSize = in.Float();
            mat.texture = in.Signed();
            mat.sphereTexture = in.Signed();
            mat.sphereMode = static_cast<uint8_t>(in.Unsigned());
            mat.toonKind = static_cast<uint8_t>(in.Unsigned());
            mat.toon = in.Signed();
            mat.memo = in.Text();
            in.Floats(mat.diffuse, 4);
            in.Floats(mat.specular, 3);
            mat.specularPower = in.Float();
            in.Floats(mat.ambient, 3);
            // An entry cut short is dropped, and as the loop ends with it, the places of the
            // earlier ones still match their surface numbers.
            if (in.ok()) list.push_back(mat);
        }
        return list;
    }

    // Finds the path by exact comparison or appends it. The list only grows here, so indices given
    // out before stay good.
    int32_t TextureIndex(const std::string &path) {
        for (std::size_t k = 0; k < m_.textures.size(); ++k)
            if (m_.textures[k] == path) return static_cast<int32_t>(k);
        m_.textures.push_back(path);
        return static_cast<int32_t>(m_.textures.size() - 1);
    }

    void Material(const PmdSurface &s, const pmx::Material *kept, uint32_t i, pmx::Material *out) {
        // This array and the two below must list the same eleven values in the same order, as they
        // are compared and written by position.
        const float now[11] = {s.diffuse[0], s.diffuse[1], s.diffuse[2], s.alpha, s.specularity,
                               s.specular[0], s.specular[1], s.specular[2], s.ambient[0], s.ambient[1], s.ambient[2]};
        if (kept) {
            *out = *kept;
            const float then[11] = {kept->diffuse[0], kept->diffuse[1], kept->diffuse[2], kept->diffuse[3],
                                    kept->specularPower, kept->specular[0], kept->specular[1], kept->specular[2],
                                    kept->ambient[0], kept->ambient[1], kept->ambient[2]};
            float *const fields[11] = {&out->diffuse[0], &out->diffuse[1], &out->diffuse[2], &out->diffuse[3],
                                       &out->specularPower, &out->specular[0], &out->specular[1], &out->specular[2],
                                       &out->ambient[0], &out->ambient[1], &out->ambient[2]};
            // Each value is judged alone: editing one colour channel replaces that channel, while
            // the others keep their exact kept values and not the rounded ones of the PMD model.
            for (int k = 0; k < 11; ++k)
                if (!Near(now[k], then[k])) *fields[k] = now[k];
            const bool edge = s.edgeFlag != 0;
            // Only the edge bit follows PMD; the other kept flags have no say here and stay.
            if (edge != ((kept->flags & pmx::kEdge) != 0))
                out->flags = static_cast<uint8_t>(edge ? out->flags | pmx::kEdge : out->flags & ~pmx::kEdge);
            // The slot PMD would show for the kept toon: shared toons 0 to 9 by number, anything
            // else as 0xFF. A material with its own toon file therefore keeps it as long as the
            // PMD side also says 0xFF.
            const uint8_t shownToon = kept->toonKind == 1 && kept->toon >= 0 && kept->toon <= 9
                                          ? static_cast<uint8_t>(kept->toon) : 0xFF;
            if (shownToon != s.toonIndex) Toon(s.toonIndex, out);
        } else {
            out->diffuse[0] = now[0], out->diffuse[1] = now[1], out->diffuse[2] = now[2];
            out->diffuse[3] = s.alpha;
            out->specularPower = s.specularity;
            std::copy(s.specular, s.specular + 3, out->specular);
            std::copy(s.ambient, s.ambient + 3, out->ambient);
            uint8_t flags = 0;
            // One PMD flag turns on two PMX ones, the edge and the ground shadow.
            if (s.edgeFlag) flags |= pmx::kEdge | pmx::kGroundShadow;
            if (s.alpha < 1.0f) flags |= pmx::kDoubleSided;
            // An alpha of exactly 0.98f is the one value that leaves both self-shadow flags off.
            if (s.alpha != 0.98f) flags |= pmx::kSelfShadowMap | pmx::kSelfShadow;
            out->flags = flags;
            ConvertedName(i, out);
            char name[32];
            std::snprintf(name, sizeof name, "Material%u", i + 1);
            out->nameEnglish = name;
            Toon(s.toonIndex, out);
            // Only a converted material reads the PMD texture field; a kept one has its textures
            // by index from the record.
            Textures(s, out);
        }
        // The index count follows the present faces even for a kept material, or the materials
        // would no longer divide up the index list.
        out->indexCount = static_cast<int32_t>(s.faceVertexCount);
    }

    // A toon list slot: the shared toon of that number, or the list's own file.
    void Toon(uint8_t index, pmx::Material *out) {
        out->toonKind = 0;
        out->toon = -1;
        // 0xFF and other numbers past the list leave the material without a toon, as set just
        // above.
        if (index >= kPmdToonCount) return;
        const std::string name = FieldText(pmd_.toonNames[index].name, sizeof pmd_.toonNames[index].name);
        unsigned n = 0;
        char rest[4] = {};
        // toon05.bmp reads as 5 with "p" left over and becomes shared toon 4. The length and the
        // ending are checked too, because sscanf alone would take toon5.bmp or a name with more
        // text behind it.
        if (std::sscanf(name.c_str(), "toon%2u.bm%1s", &n, rest) == 2 && n >= 1 && n <= 10 &&
            name.size() == 10 && name.compare(6, 4, ".bmp") == 0) {
            out->toonKind = 1;
            out->toon = static_cast<int32_t>(n - 1);
        } else if (!name.empty()) {
            out->toon = TextureIndex(name);
        }
    }

    // "tex*sph": the texture and the sphere map of a PMD field.
    void Textures(const PmdSurface &s, pmx::Material *out) {
        // The field "a.bmp*b.spa" gives the texture a.bmp and the sphere map b.spa.
        const std::string field = FieldText(s.textureName, kNameWidth);
        std::size_t start = 0;
        while (start <= field.size() && !field.empty()) {
            std::size_t end = field.find('*', start);
            if (end == std::string::npos) end = field.size();
            const std::string part = field.substr(start, end - start);
            if (!part.empty()) {
                if (IsSphereMapName(part.c_str(), part.size())) {
                    out->sphereTexture = TextureIndex(part);
                    const char last = static_cast<char>(std::tolower(static_cast<unsigned char>(part.back())));
                    // The last letter decides: "spa" gives mode 2 and "sph" mode 1.
                    out->sphereMode = last == 'a' ? 2 : 1;
                } else if (out->texture < 0) {
                    // The first plain part is the texture and later ones are ignored.
                    out->texture = TextureIndex(part);
                }
            }
            // Past the last part this is size + 1, which ends the loop.
            start = end + 1;
        }
    }

    void Morphs() {
        std::vector<std::string> mapOf(pmd_.skinCount);
        // Skin 0 is the base and has no map, so skin s goes with map s - 1. A skin beyond the
        // list, or a map without a name, keeps an empty name.
        for (uint16_t s = 1; s < pmd_.skinCount && s - 1u < ctx_->morphMaps.size(); ++s)
            mapOf[s] = ctx_->morphMaps[s - 1].name ? ctx_->morphMaps[s - 1].name : "";
        std::vector<bool> claimed(pmd_.skinCount);
        // The skins by map name, so that each record finds its own at once.
        skinsByMap_.clear();
        for (uint16_t s = 1; s < pmd_.skinCount; ++s) skinsByMap_.push_back(s);
        // KeptOffsets searches this by binary search, so the order must not change while records
        // are read. Skins of one map name lie in skin order, and the earliest is claimed first.
        std::sort(skinsByMap_.begin(), skinsByMap_.end(),
                  [&](uint16_t x, uint16_t y) { return std::tie(mapOf[x], x) < std::tie(mapOf[y], y); });
        // Kept morphs, in their order; a record whose map is gone is dropped
        // and the morphs that name others follow the new places.
        std::vector<const Tags *> kept;
        for (const Tags &r : records_)
            if (TagText(r, kTagPMXO)) kept.push_back(&r);
        // From a record's place to the morph's new place, -1 for a record that was dropped.
        std::vector<int32_t> newIndex(kept.size(), -1);
        std::vector<pmx::Morph> morphs;
        skinMorph_.assign(pmd_.skinCount, -1);
        LayerMesh mesh(ctx_, kLayerMesh);
        std::map<std::string, uint32_t> seen;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            RecordReader in(TagText(*kept[k], kTagPMXO));
            pmx::Morph morph;
            morph.type = static_cast<uint8_t>(in.Unsigned());
            morph.panel = static_cast<uint8_t>(in.Unsigned());
            const std::string map = in.Text();
            if (!in.ok()) continue;
            // The shown name is what follows the first underscore of the map name; a map without
            // one is shown whole.
            const std::size_t cut = map.find('_');
            const std::string shown = cut == std::string::npos ? map : map.substr(cut + 1);
            morph.name = Unshown(shown.c_str(), TagText(*kept[k], kTagPMXN));
            morph.nameEnglish = EnglishOf(*kept[k]);
            if (morph.type == pmx::kVertexMorph)
                morph.nameEnglish =
                    ResolveEnglishName(morph.nameEnglish, EnglishRecord(kEnglishSkin, map, seen[map]++));
            // KeptOffsets reports the skin it took through this member, so it is cleared for each
            // record; otherwise a morph without a skin would inherit the last one.
            claimedSkin_ = -1;
            if (!KeptOffsets(in, map, mapOf, claimed, mesh.get(), &morph)) continue;
            newIndex[k] = static_cast<int32_t>(morphs.size());
            if (claimedSkin_ >= 0) skinMorph_[claimedSkin_] = newIndex[k];
            morphs.push_back(std::move(morph));
        }
        // Done after all records are placed, because a group can name a morph that comes later. If
        // the second of three records is dropped, newIndex is 0, -1, 1 and an entry that named 2
        // now names 1. An entry whose morph is gone stays, with -1.
        for (pmx::Morph &morph : morphs)
            for (pmx::GroupOffset &g : morph.groups)
                g.morph = g.morph >= 0 && static_cast<std::size_t>(g.morph) < newIndex.size() ? newIndex[g.morph] : -1;
        // Skins of the PMD model no record claims: new morph maps, or a PMD model.
        for (uint16_t s = 1; s < pmd_.skinCount; ++s) {
            if (claimed[s]) continue;
            pmx::Morph morph;
            morph.type = pmx::kVertexMorph;
            morph.panel = pmd_.skins[s].head.type;
            morph.name = FieldText(pmd_.skins[s].head.name, kNameWidth);
            // The English list has no entry for the base skin, hence s - 1.
            if (pmd_.englishFlag && pmd_.englishSkinNames)
                morph.nameEnglish = FieldText(pmd_.englishSkinNames[s - 1].name, kNameWidth);
            SkinOffsets(s, &morph);
            skinMorph_[s] = static_cast<int32_t>(morphs.size());
            morphs.push_back(std::move(morph));
        }
        keptMorphIndex_ = std::move(newIndex);
        m_.morphs = std::move(morphs);
    }

    void SkinOffsets(uint16_t s, pmx::Morph *morph) const {
        const PmdSkin &skin = pmd_.skins[s];
        const PmdSkin &base = pmd_.skins[0];
        if (skin.points) morph->vertices.reserve(morph->vertices.size() + skin.head.pointCount);
        for (uint32_t p = 0; skin.points && p < skin.head.pointCount; ++p) {
            // A skin's point names an entry of the base skin's list, not a vertex. If entry 2 of
            // the base is vertex 120, a point with index 2 moves vertex 120. Entries past the base
            // list are skipped.
            const uint32_t entry = skin.points[p].index;
            if (!base.points || entry >= base.head.pointCount) continue;
            pmx::VertexOffset o;
            o.vertex = base.points[entry].index;
            std::copy(skin.points[p].offset, skin.points[p].offset + 3, o.offset);
            morph->vertices.push_back(o);
        }
    }

    // Fills the morph from the rest of its record and returns false when it has to be dropped. The
    // reader must stand just behind the map name. Vertex and UV offsets come from the object's
    // present maps, not from the record; the other kinds are read in full from it.
    bool KeptOffsets(RecordReader &in, const std::string &map, const std::vector<std::string> &mapOf,
                     std::vector<bool> &claimed, LWMeshInfo *mesh, pmx::Morph *morph) {
        switch (morph->type) {
        case pmx::kVertexMorph:
            for (auto at = std::lower_bound(skinsByMap_.begin(), skinsByMap_.end(), map,
                                            [&](uint16_t s, const std::string &name) { return mapOf[s] < name; });
                 at != skinsByMap_.end() && mapOf[*at] == map; ++at)
                if (!claimed[*at]) {
                    // Marks the skin as used, so that a second record of the same map takes the
                    // next skin of that name and Morphs does not add this one again.
                    claimed[*at] = true;
                    claimedSkin_ = *at;
                    SkinOffsets(*at, morph);
                    return true;
                }
            return false;  // its map is gone
        case pmx::kGroupMorph:
        case pmx::kFlipMorph: {
            const uint32_t n = in.Unsigned();
            // The check of the reader ends the loop early when a damaged count is larger than the
            // record.
            for (uint32_t k = 0; k < n && in.ok(); ++k) {
                pmx::GroupOffset o;
                o.morph = in.Signed();
                o.ratio = in.Float();
                morph->groups.push_back(o);
            }
            return in.ok();
        }
        case pmx::kBoneMorph: {
            const uint32_t n = in.Unsigned();
            for (uint32_t k = 0; k < n && in.ok(); ++k) {
                pmx::BoneOffset o;
                const int32_t occurrence = in.Signed();
                const std::string name = in.Text();
                in.Floats(o.translation, 3);
                in.Floats(o.rotation, 4);
                // Bones are recorded by name and occurrence because their indices may have changed
                // since; a negative occurrence stands for no bone.
                o.bone = occurrence < 0 ? -1 : boneNames_.Find(static_cast<uint32_t>(occurrence), name);
                if (o.bone >= 0) morph->bones.push_back(o);  // a bone that is gone leaves its entry
            }
            return in.ok();
        }
        case pmx::kMaterialMorph: {
            const uint32_t n = in.Unsigned();
            for (uint32_t k = 0; k < n && in.ok(); ++k) {
                pmx::MaterialOffset o;
                o.material = in.Signed();
                o.operation = static_cast<uint8_t>(in.Unsigned());
                in.Floats(o.diffuse, 4);
                in.Floats(o.specular, 3);
                o.specularPower = in.Float();
                in.Floats(o.ambient, 3);
                in.Floats(o.edgeColour, 4);
                o.edgeSize = in.Float();
                in.Floats(o.textureTint, 4);
                in.Floats(o.sphereTint, 4);
                in.Floats(o.toonTint, 4);
                morph->materials.push_back(o);
            }
            return in.ok();
        }
        case pmx::kImpulseMorph: {
            const uint32_t n = in.Unsigned();
            for (uint32_t k = 0; k < n && in.ok(); ++k) {
                pmx::ImpulseOffset o;
                o.rigidBody = in.Signed();
                o.local = static_cast<uint8_t>(in.Unsigned());
                in.Floats(o.velocity, 3);
                in.Floats(o.torque, 3);
                morph->impulses.push_back(o);
            }
            return in.ok();
        }
        default:
            // Takes the UV kinds as one unbroken range of type numbers; any other type, or a
            // missing mesh, drops the morph.
            if (morph->type < pmx::kUvMorph || morph->type > pmx::kUv4Morph || !mesh) return false;
            {
                const MapValues values = PointValues(mesh, kMapTypePMXV, map.c_str(), 4);
                if (!values.present()) return false;
                // The values are indexed by vertex, so i is the vertex number itself. A point
                // without a value gets no offset.
                for (uint32_t i = 0; i < pmd_.vertexCount; ++i) {
                    const float *offset = values.At(i);
                    if (!offset) continue;
                    pmx::UvOffset o;
                    o.vertex = i;
                    std::copy(offset, offset + 4, o.offset);
                    morph->uvs.push_back(o);
                }
            }
            return true;
        }
    }

    void Frames() {
        bool any = false;
        for (const Tags &r : records_) {
            const char *text = TagText(r, kTagPMXF);
            if (!text) continue;
            // Set before the record is parsed: even a broken one shows that the model had frames,
            // so none are built from PMD.
            any = true;
            RecordReader in(text);
            pmx::DisplayFrame frame;
            frame.special = static_cast<uint8_t>(in.Unsigned());
            frame.name = in.Text();
            frame.nameEnglish = in.Text();
            const uint32_t n = in.Unsigned();
            for (uint32_t k = 0; k < n && in.ok(); ++k) {
                pmx::FrameElement e;
                e.target = static_cast<uint8_t>(in.Unsigned());
                // Bones are found by name and occurrence. Morphs were recorded by their old place,
                // which keptMorphIndex_ turns into the new one, so Morphs must have run.
                if (e.target == 0) {
                    const int32_t occurrence = in.Signed();
                    const std::string name = in.Text();
                    e.index = occurrence < 0 ? -1 : boneNames_.Find(static_cast<uint32_t>(occurrence), name);
                } else {
                    const int32_t kept = in.Signed();
                    e.index = kept >= 0 && static_cast<std::size_t>(kept) < keptMorphIndex_.size()
                                  ? keptMorphIndex_[kept] : -1;
                }
                // An element whose bone or morph is gone is left out and the rest of the frame
                // stays.
                if (e.index >= 0) frame.elements.push_back(e);
            }
            if (in.ok()) m_.frames.push_back(std::move(frame));
        }
        // A PMX model keeps its frames, none when it had none.
        if (any || keptHeader_) {
            // Brings the kept frames into line with the morph list and bone groups as the layers
            // have them now, before the English names are given, since it can change which frames
            // there are.
            FollowPmdLists(&m_.frames, m_.morphs, m_.bones.size(), ListsNow(), LayerNames());
            std::map<std::string, uint32_t> seen;
            // Goes over the frames PMD shows as bone groups; the other frames keep the English
            // name of their record.
            for (const PmdFrameView::Group &group : PmdViewOfFrames(m_.frames, m_.bones.size(), m_.morphs).groups) {
                pmx::DisplayFrame &frame = m_.frames[group.frame];
                const std::string name = PmdGroupName(frame.name);
                frame.nameEnglish =
                    ResolveEnglishName(frame.nameEnglish, EnglishRecord(kEnglishGroup, name, seen[name]++));
            }
            return;
        }
        // From the PMD lists: Root with bone 0, the expressions, the groups.
        pmx::DisplayFrame root;
        root.name = "Root";
        root.nameEnglish = "Root";
        root.special = 1;
        if (pmd_.boneCount > 0) root.elements.push_back({0, 0});
        pmx::DisplayFrame faces;
        faces.name = "\xE8\xA1\xA8\xE6\x83\x85";  // 表情
        faces.nameEnglish = "Exp";
        faces.special = 1;
        for (uint8_t j = 0; j < pmd_.skinDisplayCount; ++j) {
            const uint16_t s = pmd_.skinDisplay[j];
            // The base skin has no morph and is passed over here, as is a number past the skins.
            if (s < skinMorph_.size() && skinMorph_[s] >= 0) faces.elements.push_back({1, skinMorph_[s]});
        }
        m_.frames.push_back(root);
        m_.frames.push_back(faces);
        for (uint8_t g = 0; g < pmd_.boneGroupCount; ++g) {
            pmx::DisplayFrame frame;
            std::string name = FieldText(pmd_.boneGroups[g].name, kGroupNameWidth);
            // A PMD group name can end in a line feed, which is not part of the name.
            if (!name.empty() && name.back() == '\n') name.pop_back();
            frame.name = name;
            if (pmd_.englishFlag && pmd_.englishGroupNames) {
                std::string english = FieldText(pmd_.englishGroupNames[g].name, kGroupNameWidth);
                if (!english.empty() && english.back() == '\n') english.pop_back();
                frame.nameEnglish = english;
            }
            // Display entries number the groups from 1, so group g is found as g + 1 and entries
            // with 0 match none.
            for (uint32_t e = 0; e < pmd_.boneDisplayCount; ++e)
                if (pmd_.boneDisplay[e].group == g + 1 && pmd_.boneDisplay[e].bone < pmd_.boneCount)
                    frame.elements.push_back({0, pmd_.boneDisplay[e].bone});
            m_.frames.push_back(std::move(frame));
        }
    }

    // The morph list and bone groups the marker layers give.
    PmdLists ListsNow() const {
        PmdLists now;
        for (uint8_t j = 0; j < pmd_.skinDisplayCount; ++j) {
            const uint16_t s = pmd_.skinDisplay[j];
            if (s < skinMorph_.size() && skinMorph_[s] >= 0) now.morphs.push_back(skinMorph_[s]);
        }
        for (uint8_t g = 0; g < pmd_.boneGroupCount; ++g) {
            // The name is left in the field's own bytes, without the conversion that Frames makes
            // for PMX text. Only the closing line feed is taken off.
            const char *field = pmd_.boneGroups[g].name;
            std::size_t length = FieldLength(field, kGroupNameWidth);
            if (length > 0 && field[length - 1] == '\n') --length;
            PmdLists::Group group{std::string(field, length), {}};
            for (uint32_t e = 0; e < pmd_.boneDisplayCount; ++e)
                if (pmd_.boneDisplay[e].group == g + 1 && pmd_.boneDisplay[e].bone < pmd_.boneCount)
                    group.bones.push_back(pmd_.boneDisplay[e].bone);
            now.groups.push_back(std::move(group));
        }
        return now;
    }

    // A marker layer names the first bone, or the first morph of its kind,
    // of its name.
    ListNames LayerNames() const {
        ListNames names;
        std::map<std::string, int32_t> firstBone;
        for (std::size_t b = 0; b < pmd_.boneCount; ++b) {
            const std::string name(pmd_.bones[b].name, FieldLength(pmd_.bones[b].name, kNameWidth));
            // emplace returns the existing entry when the name is already there. Bones named A, B,
            // A give 0, 1, 0.
            names.bone.push_back(firstBone.emplace(name, static_cast<int32_t>(b)).first->second);
        }
        names.morph.resize(m_.morphs.size());
        // Each morph starts out naming itself; this stays so for morphs that no skin stands for,
        // such as group morphs.
        for (std::size_t k = 0; k < names.morph.size(); ++k) names.morph[k] = static_cast<int32_t>(k);
        std::map<std::pair<uint8_t, std::string>, int32_t> firstMorph;
        for (std::size_t s = 1; s < pmd_.skinCount && s < skinMorph_.size(); ++s) {
            if (skinMorph_[s] < 0) continue;
            const PmdSkinHead &head = pmd_.skins[s].head;
            const std::string name(head.name, FieldLength(head.name, kNameWidth));
            // The skin type is part of the key, so two morphs of one name in different panels do
            // not merge.
            const auto first = firstMorph.emplace(std::make_pair(head.type, name), skinMorph_[s]).first;
            names.morph[skinMorph_[s]] = first->second;
        }
        return names;
    }

    void Physics() {
        std::vector<const Tags *> bodies, joints;
        for (const Tags &r : records_) {
            if (TagText(r, kTagPMDR)) bodies.push_back(&r);
            if (TagText(r, kTagPMDJ)) joints.push_back(&r);
        }
        // Records are paired with bodies by order alone. If one was added or removed, the counts
        // differ and no record is used, as the names would shift to the wrong bodies.
        const bool pairBodies = bodies.size() == pmd_.rigidBodyCount;
        for (uint32_t r = 0; r < pmd_.rigidBodyCount; ++r) {
            const PmdRigidBody &b = pmd_.rigidBodies[r];
            pmx::RigidBody out;
            out.name = FieldText(b.name, sizeof b.name);
            out.bone = b.bone < pmd_.boneCount ? b.bone : -1;
            out.group = b.group;
            out.mask = b.mask;
            out.shape = b.shape;
            std::copy(b.size, b.size + 3, out.size);
            std::copy(b.rotation, b.rotation + 3, out.rotation);
            // PMD places a body relative to its bone and PMX in model space. An offset of 1.5 from
            // a bone at height 10 gives 11.5; a body without a bone is taken as it is.
            for (int k = 0; k < 3; ++k)
                out.position[k] = out.bone >= 0 ? b.position[k] + pmd_.bones[out.bone].head[k] : b.position[k];
            out.mass = b.mass;
            out.linearDamping = b.linearDamping;
            out.angularDamping = b.angularDamping;
            out.restitution = b.restitution;
            out.friction = b.friction;
            out.mode = b.mode;
            if (pairBodies) {
                const Tags &tags = *bodies[r];
                out.name = Unshown(TagText(tags, kTagPMDN) ? TagText(tags, kTagPMDN) : "", TagText(tags, kTagPMXN));
                out.nameEnglish = EnglishOf(tags);
                if (const char *kept = TagText(tags, kTagPMXR)) {
                    RecordReader in(kept);
                    float model[3], shown[3];
                    in.Floats(model, 3);
                    in.Floats(shown, 3);
                    bool same = in.ok();
                    // The kept model position is put back only while the PMD position has exactly
                    // the bits the record noted beside it. That avoids the rounding of the sum
                    // above, and a body moved even slightly takes the sum.
                    for (int k = 0; k < 3; ++k) same = same && std::memcmp(&shown[k], &b.position[k], 4) == 0;
                    if (same) std::copy(model, model + 3, out.position);
                }
            }
            m_.rigidBodies.push_back(out);
        }
        // The same pairing by order as for the bodies, judged separately, so a changed number of
        // bodies does not cost the joints their records.
        const bool pairJoints = joints.size() == pmd_.jointCount;
        for (uint32_t j = 0; j < pmd_.jointCount; ++j) {
            const PmdJoint &p = pmd_.joints[j];
            pmx::Joint out;
            out.name = FieldText(p.name, sizeof p.name);
            out.bodyA = static_cast<int32_t>(p.bodyA);
            out.bodyB = static_cast<int32_t>(p.bodyB);
            std::copy(p.position, p.position + 3, out.position);
            std::copy(p.rotation, p.rotation + 3, out.rotation);
            std::copy(p.linearMin, p.linearMin + 3, out.linearMin);
            std::copy(p.linearMax, p.linearMax + 3, out.linearMax);
            std::copy(p.angularMin, p.angularMin + 3, out.angularMin);
            std::copy(p.angularMax, p.angularMax + 3, out.angularMax);
            std::copy(p.springLinear, p.springLinear + 3, out.springLinear);
            std::copy(p.springAngular, p.springAngular + 3, out.springAngular);
            if (pairJoints) {
                const Tags &tags = *joints[j];
                out.name = Unshown(TagText(tags, kTagPMDN) ? TagText(tags, kTagPMDN) : "", TagText(tags, kTagPMXN));
                out.nameEnglish = EnglishOf(tags);
                if (const char *kept = TagText(tags, kTagPMXJ)) {
                    RecordReader in(kept);
                    const uint32_t type = in.Unsigned();
                    // A number past 5, or a record that cannot be read, leaves the joint at its
                    // initial type.
                    if (in.ok() && type <= 5) out.type = static_cast<uint8_t>(type);
                }
            }
            m_.joints.push_back(out);
        }
        // PMD has no soft bodies, so these come from the records alone.
        for (const Tags &r : records_)
            if (const char *text = TagText(r, kTagPMXY)) SoftBody(text);
    }

    void SoftBody(const char *text) {
        RecordReader in(text);
        pmx::SoftBody s;
        s.name = in.Text();
        s.nameEnglish = in.Text();
        s.shape = static_cast<uint8_t>(in.Unsigned());
        s.material = in.Signed();
        s.group = static_cast<uint8_t>(in.Unsigned());
        s.mask = static_cast<uint16_t>(in.Unsigned());
        s.flags = static_cast<uint8_t>(in.Unsigned());
        s.bendingDistance = in.Signed();
        s.clusterCount = in.Signed();
        s.totalMass = in.Float();
        s.margin = in.Float();
        s.aeroModel = in.Signed();
        in.Floats(s.config, 12);
        in.Floats(s.cluster, 6);
        // The number of values read follows from the size of the array in the struct, so changing
        // it there changes the record format.
        for (int32_t &it : s.iterations) it = in.Signed();
        for (uint32_t &c : s.materialCoefficients) c = in.Unsigned();
        const uint32_t anchors = in.Unsigned();
        for (uint32_t k = 0; k < anchors && in.ok(); ++k) {
            pmx::SoftAnchor a;
            a.rigidBody = in.Signed();
            a.vertex = in.Unsigned();
            a.nearMode = static_cast<uint8_t>(in.Unsigned());
            s.anchors.push_back(a);
        }
        const uint32_t pins = in.Unsigned();
        for (uint32_t k = 0; k < pins && in.ok(); ++k) s.pins.push_back(in.Unsigned());
        // The body is added only if the whole record was read, so a damaged anchor or pin count
        // does not leave a partial one.
        if (in.ok()) m_.softBodies.push_back(std::move(s));
    }

    ExportContext *ctx_;
    const PmdHeader &header_;
    const PmdModel &pmd_;
    pmx::Model &m_;
    // Morphs and Physics keep pointers to its entries, so it must not change once Build has filled
    // it.
    std::vector<Tags> records_;
    std::vector<Tags> skelegons_;
    BoneNames boneNames_;
    // Bones without a PMX record, in rising order; the layer step at the end of Bones goes through
    // them.
    std::vector<std::size_t> fromPmd_;
    // The place of each kept morph by its record's place, -1 when dropped; it stays empty until
    // Morphs has run.
    std::vector<int32_t> keptMorphIndex_;
    std::map<std::tuple<char, std::string, uint32_t>, std::string> english_;
    std::vector<int32_t> skinMorph_;  // the PMX morph of each skin
    int32_t claimedSkin_ = -1;
    std::vector<uint16_t> skinsByMap_;  // skins 1.. by map name, then place
    bool keptHeader_ = false;
};

}  // namespace

// Returns 0 when the file is written, -1 when memory runs out and 1 for any other failure to
// write.
int ExportWritePmx(ExportContext *ctx, const PmdHeader &header, const PmdModel &model, const char *path) {
    try {
        pmx::Model out;
        // The whole model is built in memory before the path is used, so running out of memory
        // here leaves a file already there untouched.
        PmxBuilder(ctx, header, model, &out).Build();
        std::string reason;
        switch (pmx::WritePmxFile(path, out, &reason)) {
        case pmx::WriteStatus::kOk:
            return 0;
        case pmx::WriteStatus::kOutOfMemory:
            return -1;
        default:
            return 1;
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

}  // namespace pmd
