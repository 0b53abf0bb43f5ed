/*
 * Compares two PMD models record by record and lists the fields that differ. Differ runs one pass
 * per section, and the passes write to one list; sections of unequal length give a count
 * difference and are then compared over the length they share. The flag norm_ selects what equal
 * means: without it fields are compared as stored, with it both sides are first reduced to what
 * the object and the export keep, such as cut names, weight shares and morphs by vertex. In that
 * mode an index in the result can count reduced records instead of file records.
 */
#include "tools/pmdlab/pmd_diff.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "objconv/object_layout.h"
#include "platform/sjis.h"

namespace pmdlab {
namespace {

using namespace pmd;

// A name up to its terminator, cut to keep bytes as the export cuts names:
// whole characters only.
std::string Name(const char *field, std::size_t width, std::size_t keep) {
    const std::size_t n = FieldLength(field, width);
    return std::string(field, SjisCutLength(field, n, keep));
}

std::string Hex(const std::string &bytes) { return ShownBytes(bytes); }
std::string Num(double v) { return ShownNumber(v); }

class Differ {
public:
    // Only references are kept, so the headers and models must outlive the Differ.
    Differ(const PmdHeader &ha, const PmdModel &a, const PmdHeader &hb, const PmdModel &b,
           bool normalise)
        : ha_(ha), a_(a), hb_(hb), b_(b), norm_(normalise) {}

    std::vector<PmdDifference> Run() {
        Header();
        Vertices();
        Indices();
        Surfaces();
        Bones();
        IkChains();
        if (norm_) {
            SkinsNormalised();
        } else {
            SkinsExact();
        }
        BoneGroups();
        BoneDisplay();
        // The extension sections get the same list to add to. It is moved out right after, so a
        // Differ serves for one run.
        DiffExtensions(a_, b_, norm_, &out_);
        return std::move(out_);
    }

private:
    void Add(const char *section, long index, const std::string &field, const std::string &a,
             const std::string &b) {
        out_.push_back(PmdDifference{section, index, field, a, b});
    }
    void Count(const char *section, uint64_t a, uint64_t b) {
        if (a != b) Add(section, -1, "count", Num(double(a)), Num(double(b)));
    }
    // Exact mode compares the whole field, so bytes after the terminator count too; normalised
    // mode compares the text before it, cut to keep bytes. Two names that differ only in the
    // padding after the NUL are different in one mode and equal in the other.
    void Text(const char *section, long index, const char *field, const char *a, const char *b,
              std::size_t width, std::size_t keep) {
        const std::string ta = norm_ ? Name(a, width, keep) : std::string(a, width);
        const std::string tb = norm_ ? Name(b, width, keep) : std::string(b, width);
        if (ta != tb) Add(section, index, field, Hex(ta), Hex(tb));
    }
    // A tolerance takes effect only in normalised mode. Otherwise the bits are compared, so 0.0
    // and -0.0 differ while two NaNs of the same bits are equal, the reverse of what == would say.
    void Float(const char *section, long index, const std::string &field, float a, float b,
               double tolerance = 0.0) {
        const bool same = norm_ && tolerance > 0 ? std::fabs(double(a) - b) <= tolerance
                                                 : std::memcmp(&a, &b, sizeof a) == 0;
        if (!same) Add(section, index, field, Num(a), Num(b));
    }
    // The floats of packed records need not be aligned: copied out, not read in place.
    void Floats(const char *section, long index, const char *field, const void *a, const void *b,
                int n) {
        // There are three suffixes, so n must not exceed 3.
        static const char *axis[] = {".x", ".y", ".z"};
        for (int k = 0; k < n; ++k) {
            float x, y;
            std::memcpy(&x, static_cast<const char *>(a) + k * sizeof x, sizeof x);
            std::memcpy(&y, static_cast<const char *>(b) + k * sizeof y, sizeof y);
            Float(section, index, std::string(field) + axis[k], x, y);
        }
    }
    void Int(const char *section, long index, const std::string &field, long a, long b) {
        if (a != b) Add(section, index, field, Num(double(a)), Num(double(b)));
    }

    // magic and version are compared in exact mode only. In normalised mode at most 19 of the 20
    // name bytes and 255 of the 256 comment bytes count.
    void Header() {
        Text("header", -1, "modelName", ha_.modelName, hb_.modelName, 20, 19);
        Text("header", -1, "comment", ha_.comment, hb_.comment, 256, 255);
        if (!norm_) {
            Text("header", -1, "magic", ha_.magic, hb_.magic, 3, 3);
            Float("header", -1, "version", ha_.version, hb_.version);
        }
    }

    // Weight shares per bone, as the object holds them.
    std::map<uint16_t, int> Shares(const PmdVertex &v, uint16_t bones) const {
        // An index beyond the bones counts as bone 0: 3/7 with weight 60 in a model of 5 bones
        // gives 60 to bone 3 and 40 to bone 0. The shares are added, not assigned, so that 3/3
        // gives bone 3 the full 100.
        std::map<uint16_t, int> shares;
        uint16_t b0 = v.boneIndex[0] < bones ? v.boneIndex[0] : 0;
        uint16_t b1 = v.boneIndex[1] < bones ? v.boneIndex[1] : 0;
        shares[b0] += v.boneWeight;
        if (v.boneWeight != 100) shares[b1] += 100 - v.boneWeight;
        // Zero shares are dropped so that equal influence compares equal: 3/4 with weight 0 and
        // 4/4 with weight 100 both come to bone 4 alone. erase returns the next iterator, so the
        // loop has no step of its own.
        for (auto it = shares.begin(); it != shares.end();)
            it = it->second == 0 ? shares.erase(it) : std::next(it);
        return shares;
    }

    void Vertices() {
        Count("vertices", a_.vertexCount, b_.vertexCount);
        const uint32_t n = std::min(a_.vertexCount, b_.vertexCount);
        for (uint32_t i = 0; i < n; ++i) {
            const PmdVertex &va = a_.vertices[i], &vb = b_.vertices[i];
            Floats("vertices", i, "position", va.position, vb.position, 3);
            Floats("vertices", i, "normal", va.normal, vb.normal, 3);
            Float("vertices", i, "uv.u", va.uv[0], vb.uv[0]);
            Float("vertices", i, "uv.v", va.uv[1], vb.uv[1], 1e-6);
            if (norm_) {
                // Any non-zero edge flag counts as set, so 1 and 2 are equal here but 0 and 1 are
                // not. A difference in shares is shown with the stored indices and weight, not
                // with the shares.
                if ((va.edgeFlag != 0) != (vb.edgeFlag != 0))
                    Int("vertices", i, "edgeFlag", va.edgeFlag, vb.edgeFlag);
                if (Shares(va, a_.boneCount) != Shares(vb, b_.boneCount))
                    Add("vertices", i, "bones",
                        Num(va.boneIndex[0]) + "/" + Num(va.boneIndex[1]) + " " + Num(va.boneWeight),
                        Num(vb.boneIndex[0]) + "/" + Num(vb.boneIndex[1]) + " " + Num(vb.boneWeight));
            } else {
                Int("vertices", i, "edgeFlag", va.edgeFlag, vb.edgeFlag);
                Int("vertices", i, "boneIndex[0]", va.boneIndex[0], vb.boneIndex[0]);
                Int("vertices", i, "boneIndex[1]", va.boneIndex[1], vb.boneIndex[1]);
                Int("vertices", i, "boneWeight", va.boneWeight, vb.boneWeight);
            }
        }
    }

    void Indices() {
        Count("indices", a_.indexCount, b_.indexCount);
        const uint32_t n = std::min(a_.indexCount, b_.indexCount);
        for (uint32_t i = 0; i < n; ++i) Int("indices", i, "vertex", a_.indices[i], b_.indices[i]);
    }

    // Packs toon and edge flag into one byte, which Decode takes apart. Toon 3 with edge 1 gives
    // 31 and comes back unchanged. Toon 255 gives 2550, which is 246 after the modulo, hence the
    // special case from 246 up. An edge flag above 9 spills into the toon: 3 and 12 give 42, read
    // back as 4 and 2.
    static int ToonCode(const PmdSurface &s) { return (s.toonIndex * 10 + s.edgeFlag) % 256; }
    static void Decode(int k, int *toon, int *edge) {
        if (k >= 246) {
            *toon = 255, *edge = k - 246;
        } else {
            *toon = k / 10, *edge = k % 10;
        }
    }

    // Surfaces without faces carry no face in the object and do not come back.
    std::vector<const PmdSurface *> SurfacesOf(const PmdModel &m) const {
        std::vector<const PmdSurface *> surfaces;
        for (uint32_t i = 0; i < m.surfaceCount; ++i)
            if (!norm_ || m.surfaces[i].faceVertexCount != 0) surfaces.push_back(&m.surfaces[i]);
        return surfaces;
    }

    void Surfaces() {
        std::vector<const PmdSurface *> sa = SurfacesOf(a_), sb = SurfacesOf(b_);
        Count("surfaces", sa.size(), sb.size());
        const std::size_t n = std::min(sa.size(), sb.size());
        for (std::size_t i = 0; i < n; ++i) {
            const PmdSurface &x = *sa[i], &y = *sb[i];
            // This is the position in the filtered list: if the file's first surface has no faces,
            // surfaces[0] in a normalised result is its second one.
            const long at = static_cast<long>(i);
            Floats("surfaces", at, "diffuse", x.diffuse, y.diffuse, 3);
            Float("surfaces", at, "alpha", x.alpha, y.alpha, 1e-6);
            Float("surfaces", at, "specularity", x.specularity, y.specularity);
            Floats("surfaces", at, "specular", x.specular, y.specular, 3);
            Floats("surfaces", at, "ambient", x.ambient, y.ambient, 3);
            int toonA = x.toonIndex, edgeA = x.edgeFlag, toonB = y.toonIndex, edgeB = y.edgeFlag;
            if (norm_) {
                Decode(ToonCode(x), &toonA, &edgeA);
                Decode(ToonCode(y), &toonB, &edgeB);
            }
            Int("surfaces", at, "toonIndex", toonA, toonB);
            Int("surfaces", at, "edgeFlag", edgeA, edgeB);
            Int("surfaces", at, "faceVertexCount", x.faceVertexCount, y.faceVertexCount);
            // Kept whole as the file had it.
            Text("surfaces", at, "textureName", x.textureName, y.textureName, 20, 20);
        }
    }

    void Bones() {
        Count("bones", a_.boneCount, b_.boneCount);
        const uint16_t n = std::min(a_.boneCount, b_.boneCount);
        for (uint16_t i = 0; i < n; ++i) {
            const PmdBone &x = a_.bones[i], &y = b_.bones[i];
            Text("bones", i, "name", x.name, y.name, 20, 19);
            Int("bones", i, "parent", x.parent, y.parent);
            Int("bones", i, "tip", x.tip, y.tip);
            Int("bones", i, "type", x.type, y.type);
            Int("bones", i, "refer", x.refer, y.refer);
            Floats("bones", i, "head", x.head, y.head, 3);
        }
    }

    // The records as the object keeps them: on the root's skelegon, in file
    // order; one whose root is no bone has no skelegon to ride on.
    std::vector<const PmdIkChain *> IkRecords(const PmdModel &m, bool asLoaded) const {
        std::vector<const PmdIkChain *> records;
        for (uint16_t i = 0; i < m.ikCount; ++i)
            if (!asLoaded || m.ikChains[i].head.root < m.boneCount) records.push_back(&m.ikChains[i]);
        return records;
    }

    // The tolerance on param2 is half a unit of the sixth decimal plus about one float rounding
    // step of the value: for 0.5 it is 5e-7 + 6e-8. Records pair up by position, after normalised
    // mode has left out those whose root is no bone.
    void IkChains() {
        const std::vector<const PmdIkChain *> ra = IkRecords(a_, norm_), rb = IkRecords(b_, norm_);
        Count("ikChains", ra.size(), rb.size());
        const std::size_t n = std::min(ra.size(), rb.size());
        for (std::size_t r = 0; r < n; ++r) {
            const PmdIkChain &x = *ra[r], &y = *rb[r];
            const long i = static_cast<long>(r);
            Int("ikChains", i, "root", x.head.root, y.head.root);
            Int("ikChains", i, "tip", x.head.tip, y.head.tip);
            Int("ikChains", i, "chainLength", x.head.chainLength, y.head.chainLength);
            Int("ikChains", i, "param1", x.head.param1, y.head.param1);
            // The tag text holds six decimals.
            Float("ikChains", i, "param2", x.head.param2, y.head.param2,
                  5e-7 + std::fabs(x.head.param2) * 1.2e-7);
            // Only the links both chains have are compared, as a difference in length is already
            // reported above. If either pointer is null the links are passed over.
            const int len = std::min(x.head.chainLength, y.head.chainLength);
            for (int k = 0; k < len; ++k)
                if (x.chain && y.chain && x.chain[k] != y.chain[k])
                    Int("ikChains", i, "chain[" + std::to_string(k) + "]", x.chain[k], y.chain[k]);
        }
    }

    // Points are compared as stored, so a morph's index is a position in the base's list and a
    // reordered base shows up as differences. The display list belongs to this pass because
    // normalised mode compares it by morph names instead.
    void SkinsExact() {
        Count("skins", a_.skinCount, b_.skinCount);
        const uint16_t n = std::min(a_.skinCount, b_.skinCount);
        for (uint16_t i = 0; i < n; ++i) {
            const PmdSkin &x = a_.skins[i], &y = b_.skins[i];
            Text("skins", i, "name", x.head.name, y.head.name, 20, 20);
            Int("skins", i, "type", x.head.type, y.head.type);
            Int("skins", i, "pointCount", x.head.pointCount, y.head.pointCount);
            const uint32_t m = std::min(x.head.pointCount, y.head.pointCount);
            for (uint32_t k = 0; k < m; ++k) {
                const std::string f = "points[" + std::to_string(k) + "]";
                Int("skins", i, (f + ".index").c_str(), x.points[k].index, y.points[k].index);
                Floats("skins", i, (f + ".offset").c_str(), x.points[k].offset, y.points[k].offset,
                       3);
            }
        }
        Count("skinDisplay", a_.skinDisplayCount, b_.skinDisplayCount);
        const uint8_t d = std::min(a_.skinDisplayCount, b_.skinDisplayCount);
        for (uint8_t i = 0; i < d; ++i)
            Int("skinDisplay", i, "skin", a_.skinDisplay[i], b_.skinDisplay[i]);
    }

    // offsets is keyed by the model's vertex, not by the position in the base skin, so two models
    // that order their base differently can still hold equal morphs.
    struct Morph {
        std::string key;   // "type_name" as the object's map
        uint8_t type;
        std::string name;
        std::map<uint32_t, std::vector<float>> offsets;  // vertex -> offset
    };

    // The morphs a model's skins make in the object and bring back in an
    // export, in the file's order, those that move nothing included.
    std::vector<Morph> Morphs(const PmdModel &m, bool asLoaded, std::string *problem) const {
        std::vector<Morph> morphs;
        if (m.skinCount == 0) return morphs;
        const PmdSkin &base = m.skins[0];
        for (uint16_t s = 1; s < m.skinCount; ++s) {
            const PmdSkin &skin = m.skins[s];
            Morph morph;
            morph.name = Name(skin.head.name, 20, 20);
            morph.type = skin.head.type;
            if (asLoaded) morph.name = Name(skin.head.name, 20, 19);
            morph.key = std::to_string(morph.type) + "_" + morph.name;
            for (uint32_t k = 0; k < skin.head.pointCount; ++k) {
                const uint32_t at = skin.points[k].index;
                // A point beyond the base leads to no vertex and is left out. The message is only
                // noted here; the caller reports it when the two models differ in it.
                if (at >= base.head.pointCount) {
                    if (problem) *problem = "skin point beyond the base skin";
                    continue;
                }
                const float *o = skin.points[k].offset;
                // Goes from base position to vertex: if base point 4 holds vertex 120, a morph
                // point with index 4 is stored under 120. If two points lead to the same vertex,
                // the later one replaces the earlier.
                morph.offsets[base.points[at].index] = std::vector<float>(o, o + 3);
            }
            morphs.push_back(std::move(morph));
        }
        return morphs;
    }

    // The base an export rebuilds: every vertex some morph moves.
    static std::set<uint32_t> Moved(const std::vector<Morph> &morphs) {
        // The set yields each vertex once in rising order: morphs moving 5 and 9, and 2 and 9,
        // give 2, 5, 9. An entry with a zero offset counts as well.
        std::set<uint32_t> moved;
        for (const Morph &m : morphs)
            for (const auto &entry : m.offsets) moved.insert(entry.first);
        return moved;
    }

    // The display list as the morphs it names (by category and cut name); an
    // entry naming the base has no morph to name after the trip.
    static std::vector<std::string> DisplayedMorphs(const PmdModel &m, const std::vector<Morph> &morphs) {
        // morphs must come from Morphs on the same model with asLoaded set, as names are cut to 19
        // bytes here and longer ones would not match.
        std::vector<std::string> shown;
        for (uint8_t i = 0; i < m.skinDisplayCount; ++i) {
            const uint16_t s = m.skinDisplay[i];
            if (s == 0 || s >= m.skinCount) continue;
            const PmdSkinHead &h = m.skins[s].head;
            const std::string name = Name(h.name, 20, 19);
            bool present = false;
            for (const Morph &morph : morphs) present |= morph.type == h.type && morph.name == name;
            if (present) shown.push_back(std::to_string(h.type) + "_" + name);
        }
        return shown;
    }

    void SkinsNormalised() {
        std::string problemA, problemB;
        const std::vector<Morph> ma = Morphs(a_, true, &problemA), mb = Morphs(b_, true, &problemB);
        if (problemA != problemB) Add("skins", -1, "points", problemA, problemB);
        const std::set<uint32_t> movedA = Moved(ma), movedB = Moved(mb);
        // The base counts as one more skin, but only if there are morphs: a model with just a base
        // counts 0, like one without skins.
        Count("skins", ma.empty() ? 0 : ma.size() + 1, mb.empty() ? 0 : mb.size() + 1);
        Int("skins", 0, "pointCount", static_cast<long>(movedA.size()), static_cast<long>(movedB.size()));
        auto x = movedA.begin(), y = movedB.begin();
        // Pairs by rank, not by vertex, so one missing vertex shifts those after it: 2, 5, 9
        // against 2, 9 gives 5 against 9 at points[1], and the walk ends with the shorter set.
        for (uint32_t k = 0; x != movedA.end() && y != movedB.end(); ++k, ++x, ++y)
            Int("skins", 0, "points[" + std::to_string(k) + "].index", *x, *y);
        const std::size_t n = std::min(ma.size(), mb.size());
        for (std::size_t i = 0; i < n; ++i) {
            const long at = static_cast<long>(i + 1);
            if (ma[i].name != mb[i].name) Add("skins", at, "name", Hex(ma[i].name), Hex(mb[i].name));
            Int("skins", at, "type", ma[i].type, mb[i].type);
            Int("skins", at, "pointCount", static_cast<long>(ma[i].offsets.size()),
                static_cast<long>(mb[i].offsets.size()));
            // This loop compares the shared vertices and finds those only the first model moves;
            // the next loop finds those only the second moves.
            for (const auto &entry : ma[i].offsets) {
                auto found = mb[i].offsets.find(entry.first);
                const std::string f = "vertex " + std::to_string(entry.first);
                if (found == mb[i].offsets.end()) {
                    Add("skins", at, f, "moved", "not moved");
                    continue;
                }
                Floats("skins", at, f.c_str(), entry.second.data(), found->second.data(), 3);
            }
            for (const auto &entry : mb[i].offsets)
                if (!ma[i].offsets.count(entry.first))
                    Add("skins", at, "vertex " + std::to_string(entry.first), "not moved", "moved");
        }
        const std::vector<std::string> da = DisplayedMorphs(a_, ma), db = DisplayedMorphs(b_, mb);
        Count("skinDisplay", da.size(), db.size());
        for (std::size_t i = 0; i < std::min(da.size(), db.size()); ++i)
            if (da[i] != db[i]) Add("skinDisplay", static_cast<long>(i), "skin", Hex(da[i]), Hex(db[i]));
    }

    static std::string GroupName(const PmdBoneGroup &g, bool norm) {
        if (!norm) return std::string(g.name, sizeof g.name);
        // The bytes up to the terminator: a line feed there or not counts.
        return Name(g.name, sizeof g.name, sizeof g.name);
    }

    void BoneGroups() {
        Count("boneGroups", a_.boneGroupCount, b_.boneGroupCount);
        const uint8_t n = std::min(a_.boneGroupCount, b_.boneGroupCount);
        for (uint8_t i = 0; i < n; ++i) {
            const std::string x = GroupName(a_.boneGroups[i], norm_), y = GroupName(b_.boneGroups[i], norm_);
            if (x != y) Add("boneGroups", i, "name", Hex(x), Hex(y));
        }
    }

    // (group, bone) pairs; as the object keeps them, grouped by group in
    // list order, each bone layer naming the first bone of its name.
    std::vector<std::pair<long, long>> DisplayEntries(const PmdModel &m) const {
        // Exact mode returns the list as stored. Normalised mode drops entries whose group,
        // counted from 1, or whose bone does not exist.
        std::vector<std::pair<long, long>> entries;
        for (uint32_t i = 0; i < m.boneDisplayCount; ++i) {
            const PmdBoneDisplay &d = m.boneDisplay[i];
            long bone = d.bone;
            if (norm_) {
                if (d.group < 1 || d.group > m.boneGroupCount || d.bone >= m.boneCount) continue;
                // A bone layer finds the first bone of its name, both cut.
                const std::string name = Name(m.bones[d.bone].name, 20, 19);
                // If bones 2 and 7 share a cut name, an entry for 7 becomes 2. The search is sure
                // to hit, at d.bone at the latest.
                for (uint16_t b = 0; b < m.boneCount; ++b)
                    if (Name(m.bones[b].name, 20, 19) == name) {
                        bone = b;
                        break;
                    }
            }
            entries.emplace_back(long{d.group}, bone);
        }
        // The sort has to be stable, as the order within a group is part of what is compared:
        // (2,5), (1,3), (2,1) becomes (1,3), (2,5), (2,1).
        if (norm_)
            std::stable_sort(entries.begin(), entries.end(), [](const std::pair<long, long> &x,
                                                                const std::pair<long, long> &y) {
                return x.first < y.first;
            });
        return entries;
    }

    void BoneDisplay() {
        const std::vector<std::pair<long, long>> da = DisplayEntries(a_), db = DisplayEntries(b_);
        Count("boneDisplay", da.size(), db.size());
        for (std::size_t i = 0; i < std::min(da.size(), db.size()); ++i) {
            Int("boneDisplay", static_cast<long>(i), "bone", da[i].second, db[i].second);
            Int("boneDisplay", static_cast<long>(i), "group", da[i].first, db[i].first);
        }
    }

    const PmdHeader &ha_;
    const PmdModel &a_;
    const PmdHeader &hb_;
    const PmdModel &b_;
    bool norm_;
    std::vector<PmdDifference> out_;
};

}  // namespace

// Each NUL turns into a space, so a whole field can be shown past its terminator.
std::string ShownBytes(const std::string &bytes) {
    std::string printable;
    for (char c : bytes) printable += c ? c : ' ';
    return platform::SjisToUtf8(printable);
}

// Nine significant digits tell any two finite floats apart, so a difference in bits also shows in
// the text: 0.1f prints as 0.100000001. Whole numbers below a billion print without an exponent.
std::string ShownNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::vector<PmdDifference> DiffPmd(const PmdHeader &headerA, const PmdModel &a,
                                   const PmdHeader &headerB, const PmdModel &b, bool normalise) {
    return Differ(headerA, a, headerB, b, normalise).Run();
}

// For example bones[3].parent: 2 | -1, with the first model on the left. An index of -1, as used
// for counts and the header, leaves out the brackets.
std::string FormatDifference(const PmdDifference &d) {
    std::string where = d.section;
    if (d.index >= 0) where += "[" + std::to_string(d.index) + "]";
    return where + "." + d.field + ": " + d.a + " | " + d.b;
}

}  // namespace pmdlab
