/*
 * Looks through a PMD model that is already in memory and lists what in it is inconsistent,
 * leaving the model unchanged. Checker runs one pass per section; the passes share the model, the
 * list of findings and a few helpers that test a bone index or read a fixed-width name. An index
 * is tested before it is used to read a record, so a bad one becomes a finding and the pass goes
 * on. A separate check looks for the texture files on disk, and the last function turns a finding
 * into one line of text.
 */
#include "tools/pmdlab/pmd_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "objconv/texture_fields.h"
#include "platform/files.h"
#include "platform/sjis.h"

namespace pmdlab {

// A const object at namespace scope has internal linkage unless it was first declared extern, so
// these definitions need the header's declarations above them to be visible to other source files.
const char kBadReference[] = "bad-reference";
const char kWeightOnNoBone[] = "weight-on-no-bone";
const char kBoneCycle[] = "bone-cycle";
const char kBadCount[] = "bad-count";
const char kOutOfRange[] = "out-of-range";
const char kMissingFile[] = "missing-file";
const char kLongName[] = "long-name";
const char kDuplicateName[] = "duplicate-name";
const char kUnusedMaterial[] = "unused-material";

namespace {

using namespace pmd;

// What PMD viewers know of rigid bodies: 16 collision groups, three shapes
// (sphere, box, capsule), three modes (follow the bone, physics, physics
// with the bone's position).
constexpr uint8_t kRigidGroups = 16;
constexpr uint8_t kRigidShapes = 3;
constexpr uint8_t kRigidModes = 3;

// A fixed-width field's bytes up to its NUL (or its whole width).
std::string Bytes(const char *field, std::size_t width) {
    // memchr stops at width, so a field without a NUL is not read past its end, as it would be
    // with strlen.
    const void *nul = std::memchr(field, 0, width);
    return std::string(field, nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : width);
}
template <std::size_t N>
std::string Bytes(const char (&field)[N]) {
    return Bytes(field, N);
}

// The gap from 0xA0 to 0xDF holds the single-byte half-width katakana, which must not count as the
// first half of a pair.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Whether the text ends inside a Shift-JIS double-byte character: its last
// character is a lead byte with nothing after it.
bool EndsMidCharacter(const std::string &text) {
    // The walk must start at the front, since a byte in the lead range can also be the second half
    // of a character. Bytes 83 65 83 step from 0 to 2 and stop on a lone lead byte; 83 83 steps to
    // 2, past the end, and is whole. Empty text fails the size test before back() is called.
    std::size_t i = 0;
    while (i + 1 < text.size()) i += platform::ShiftJisCharLength(text.c_str() + i);
    return i + 1 == text.size() && IsLeadByte(static_cast<unsigned char>(text.back()));
}

class Checker {
public:
    explicit Checker(const PmdModel &m) : m_(m) {}

    // Findings come out in the order of these calls. The list is moved out at the end, so a
    // Checker serves for one run.
    std::vector<PmdProblem> Run() {
        Faces();
        Vertices();
        Bones();
        IkChains();
        Skins();
        DisplayLists();
        RigidBodies();
        Joints();
        Names();
        return std::move(out_);
    }

private:
    void Add(const char *kind, const char *section, long index, const std::string &name, const std::string &what) {
        out_.push_back(PmdProblem{kind, section, index, name.empty() ? name : platform::SjisToUtf8(name), what});
    }
    static std::string N(unsigned long v) { return std::to_string(v); }

    bool Bone(long index) const { return index >= 0 && index < m_.boneCount; }
    std::string BoneName(long index) const { return Bone(index) ? Bytes(m_.bones[index].name) : std::string(); }
    std::string Texture(uint32_t s) const { return Bytes(m_.surfaces[s].textureName); }

    void Faces() {
        if (m_.indexCount % 3 != 0)
            Add(kBadCount, "indices", -1, "", N(m_.indexCount) + " indices are no whole number of triangles");
        for (uint32_t i = 0; i < m_.indexCount; ++i)
            if (m_.indices[i] >= m_.vertexCount)
                Add(kBadReference, "indices", i, "", "vertex " + N(m_.indices[i]) + " of " + N(m_.vertexCount));
        // The sum has 64 bits so that large counts cannot wrap round to a matching total. Surfaces
        // of 6 and 3 against 12 indices give one finding for the section, 9 against 12.
        uint64_t sum = 0;
        for (uint32_t s = 0; s < m_.surfaceCount; ++s) {
            sum += m_.surfaces[s].faceVertexCount;
            if (m_.surfaces[s].faceVertexCount == 0)
                Add(kUnusedMaterial, "surfaces", s, Texture(s), "has no faces");
            else if (m_.surfaces[s].faceVertexCount % 3 != 0)
                Add(kBadCount, "surfaces", s, Texture(s),
                    "faceVertexCount " + N(m_.surfaces[s].faceVertexCount) + " is no whole number of triangles");
        }
        if (sum != m_.indexCount)
            Add(kBadCount, "surfaces", -1, "", "faceVertexCount adds up to " + N(static_cast<unsigned long>(sum)) +
                                                   ", the indices are " + N(m_.indexCount));
    }

    // boneWeight is the first bone's share in percent. At exactly 100 the second bone has no
    // share, so its index is not tested; at other values both indices must name a bone.
    void Vertices() {
        for (uint32_t v = 0; v < m_.vertexCount; ++v) {
            const PmdVertex &x = m_.vertices[v];
            if (x.boneIndex[0] >= m_.boneCount)
                Add(kWeightOnNoBone, "vertices", v, "", "boneIndex[0] " + N(x.boneIndex[0]) + " of " + N(m_.boneCount));
            if (x.boneWeight != 100 && x.boneIndex[1] >= m_.boneCount)
                Add(kWeightOnNoBone, "vertices", v, "", "boneIndex[1] " + N(x.boneIndex[1]) + " of " + N(m_.boneCount));
            if (x.boneWeight > 100) Add(kOutOfRange, "vertices", v, "", "boneWeight " + N(x.boneWeight) + " above 100");
        }
    }

    // A parent of -1 means no parent, and a tip or refer of 0 is let through without a range test.
    // parent is signed and goes through std::to_string, as N would print a negative value as a
    // huge one.
    void Bones() {
        for (uint16_t b = 0; b < m_.boneCount; ++b) {
            const PmdBone &x = m_.bones[b];
            const std::string name = Bytes(x.name);
            if (x.parent != -1 && !Bone(x.parent))
                Add(kBadReference, "bones", b, name, "parent " + std::to_string(x.parent) + " of " + N(m_.boneCount));
            if (x.tip != 0 && !Bone(x.tip)) Add(kBadReference, "bones", b, name, "tip " + N(x.tip) + " of " + N(m_.boneCount));
            // Types above 7 give refer a meaning of their own (type 9 keeps
            // a rotation ratio there), so only 0-7 name a bone with it.
            if (x.type <= 7 && !Bone(x.refer) && x.refer != 0)
                Add(kBadReference, "bones", b, name, "refer " + N(x.refer) + " of " + N(m_.boneCount));
        }
        // Every bone on a parent chain that comes back to itself: one walk
        // per bone, each bone walked once (0 new, 1 on this walk, 2 done).
        std::vector<uint8_t> state(m_.boneCount, 0);
        // Holds the bones marked 1 on the current walk, so that they can be set to 2 afterwards.
        // Left at 1, they would look like a loop to a later walk that runs into them.
        std::vector<long> walk;
        for (uint16_t b = 0; b < m_.boneCount; ++b) {
            walk.clear();
            long at = b;
            // Ends at a parent that is no bone or at a bone already seen. With parents 0 to 1, 1
            // to 2 and 2 to 1, the walk from 0 marks 0, 1 and 2 and stops back at 1.
            while (Bone(at) && state[at] == 0) {
                state[at] = 1;
                walk.push_back(at);
                at = m_.bones[at].parent;
            }
            // State 1 means the walk has met itself. The loop is followed once from that bone, so
            // with the parents above 1 and 2 are reported but not 0, which only leads into it.
            // State 2 belongs to an earlier walk, whose loop is already reported.
            if (Bone(at) && state[at] == 1) {
                long c = at;
                do {
                    Add(kBoneCycle, "bones", c, BoneName(c),
                        m_.bones[c].parent == c ? "is its own parent" : "is its own ancestor");
                    c = m_.bones[c].parent;
                } while (c != at);
            }
            for (long w : walk) state[w] = 2;
        }
    }

    void IkChains() {
        for (uint16_t i = 0; i < m_.ikCount; ++i) {
            const PmdIkChain &ik = m_.ikChains[i];
            const std::string name = BoneName(ik.head.root);
            if (!Bone(ik.head.root)) Add(kBadReference, "ikChains", i, name, "root " + N(ik.head.root) + " of " + N(m_.boneCount));
            if (!Bone(ik.head.tip)) Add(kBadReference, "ikChains", i, name, "tip " + N(ik.head.tip) + " of " + N(m_.boneCount));
            for (int k = 0; k < ik.head.chainLength && ik.chain; ++k)
                if (!Bone(ik.chain[k]))
                    Add(kBadReference, "ikChains", i, name,
                        "chain[" + N(k) + "] " + N(ik.chain[k]) + " of " + N(m_.boneCount));
        }
    }

    // Skin 0 is the base and its points index the model's vertices; the points of the other skins
    // index the base's list. With 40 base points, 39 is the last valid index in a morph, however
    // many vertices the model has.
    void Skins() {
        if (m_.skinCount == 0) return;
        const uint32_t base = m_.skins[0].head.pointCount;
        for (uint32_t k = 0; k < base; ++k)
            if (m_.skins[0].points[k].index >= m_.vertexCount)
                Add(kBadReference, "skins", 0, Bytes(m_.skins[0].head.name),
                    "points[" + N(k) + "] vertex " + N(m_.skins[0].points[k].index) + " of " + N(m_.vertexCount));
        for (uint16_t s = 1; s < m_.skinCount; ++s)
            for (uint32_t k = 0; k < m_.skins[s].head.pointCount; ++k)
                if (m_.skins[s].points[k].index >= base)
                    Add(kBadReference, "skins", s, Bytes(m_.skins[s].head.name),
                        "points[" + N(k) + "] base entry " + N(m_.skins[s].points[k].index) + " of " + N(base));
    }

    // Skin entries count from 0, but display groups count from 1: with 3 groups, 1 to 3 are valid
    // and 0 is reported.
    void DisplayLists() {
        for (uint8_t i = 0; i < m_.skinDisplayCount; ++i)
            if (m_.skinDisplay[i] >= m_.skinCount)
                Add(kBadReference, "skinDisplay", i, "", "skin " + N(m_.skinDisplay[i]) + " of " + N(m_.skinCount));
        for (uint32_t i = 0; i < m_.boneDisplayCount; ++i) {
            const PmdBoneDisplay &d = m_.boneDisplay[i];
            if (!Bone(d.bone)) Add(kBadReference, "boneDisplay", i, "", "bone " + N(d.bone) + " of " + N(m_.boneCount));
            if (d.group < 1 || d.group > m_.boneGroupCount)
                Add(kBadReference, "boneDisplay", i, BoneName(d.bone), "group " + N(d.group) + " of " + N(m_.boneGroupCount));
        }
    }

    // extensionSections is compared by order: the bodies are read only if the model's optional
    // sections reach that far. A bone of 0xFFFF means the body is tied to no bone.
    void RigidBodies() {
        if (m_.extensionSections < kPmdRigidBodies) return;
        for (uint32_t i = 0; i < m_.rigidBodyCount; ++i) {
            const PmdRigidBody &r = m_.rigidBodies[i];
            const std::string name = Bytes(r.name);
            if (r.bone != 0xFFFF && !Bone(r.bone))
                Add(kBadReference, "rigidBodies", i, name, "bone " + N(r.bone) + " of " + N(m_.boneCount));
            if (r.group >= kRigidGroups)
                Add(kOutOfRange, "rigidBodies", i, name, "group " + N(r.group) + " (groups are 0 to 15)");
            if (r.shape >= kRigidShapes)
                Add(kOutOfRange, "rigidBodies", i, name, "shape " + N(r.shape) + " (0 sphere, 1 box, 2 capsule)");
            if (r.mode >= kRigidModes)
                Add(kOutOfRange, "rigidBodies", i, name,
                    "mode " + N(r.mode) + " (0 follows its bone, 1 physics, 2 physics at its bone)");
        }
    }

    void Joints() {
        if (m_.extensionSections < kPmdJoints) return;
        for (uint32_t i = 0; i < m_.jointCount; ++i) {
            const PmdJoint &j = m_.joints[i];
            const std::string name = Bytes(j.name);
            if (j.bodyA >= m_.rigidBodyCount)
                Add(kBadReference, "joints", i, name, "bodyA " + N(j.bodyA) + " of " + N(m_.rigidBodyCount));
            if (j.bodyB >= m_.rigidBodyCount)
                Add(kBadReference, "joints", i, name, "bodyB " + N(j.bodyB) + " of " + N(m_.rigidBodyCount));
        }
    }

    // A name that fills its field has no end a reader can find: it was cut
    // to the field, and may be cut inside a character too.
    void Name(const char *section, long index, const char *field, std::size_t width, const char *which) {
        // Gives at most one finding per name. A 20-byte field with no NUL is full; a shorter text
        // can still end on half a character, and a full one may do both, so the two results share
        // one message.
        const std::string text = Bytes(field, width);
        const bool full = text.size() == width;
        const bool cut = EndsMidCharacter(text);
        if (!full && !cut) return;
        std::string what = std::string(which) + (full ? " fills all " + N(width) + " bytes of its field with no end"
                                                      : " ends inside a character");
        if (full && cut) what += " and ends inside a character";
        Add(kLongName, section, index, text, what);
    }

    // emplace keeps the first holder of a name, so if bones 2, 5 and 9 share one, 5 and 9 are both
    // reported against 2. Empty names are skipped, as they would match each other.
    template <class T>
    void Duplicates(const char *section, uint32_t first, uint32_t count, const T &nameOf) {
        std::map<std::string, uint32_t> seen;
        for (uint32_t i = first; i < count; ++i) {
            const std::string name = nameOf(i);
            if (name.empty()) continue;
            auto found = seen.emplace(name, i);
            if (!found.second)
                Add(kDuplicateName, section, i, name,
                    "has the name of " + std::string(section) + "[" + N(found.first->second) + "]");
        }
    }

    void Names() {
        for (uint16_t b = 0; b < m_.boneCount; ++b) Name("bones", b, m_.bones[b].name, sizeof m_.bones[b].name, "the name");
        for (uint16_t s = 0; s < m_.skinCount; ++s)
            Name("skins", s, m_.skins[s].head.name, sizeof m_.skins[s].head.name, "the name");
        for (uint32_t s = 0; s < m_.surfaceCount; ++s)
            Name("surfaces", s, m_.surfaces[s].textureName, sizeof m_.surfaces[s].textureName, "the texture name");
        for (uint8_t g = 0; g < m_.boneGroupCount; ++g)
            Name("boneGroups", g, m_.boneGroups[g].name, sizeof m_.boneGroups[g].name, "the name");
        if (m_.extensionSections >= kPmdRigidBodies)
            for (uint32_t i = 0; i < m_.rigidBodyCount; ++i)
                Name("rigidBodies", i, m_.rigidBodies[i].name, sizeof m_.rigidBodies[i].name, "the name");
        if (m_.extensionSections >= kPmdJoints)
            for (uint32_t i = 0; i < m_.jointCount; ++i)
                Name("joints", i, m_.joints[i].name, sizeof m_.joints[i].name, "the name");
        Duplicates("bones", 0, m_.boneCount, [&](uint32_t i) { return Bytes(m_.bones[i].name); });
        // The base skin is no morph.
        Duplicates("skins", 1, m_.skinCount, [&](uint32_t i) { return Bytes(m_.skins[i].head.name); });
    }

    const PmdModel &m_;
    std::vector<PmdProblem> out_;
};

// Some C libraries open a directory for reading without an error, so a successful open alone does
// not prove that there is a file.
bool Exists(const std::string &path) {
    std::FILE *file = platform::OpenFile(path.c_str(), "rb");
    if (!file) return false;
    const bool regular = platform::IsRegularFile(file);
    std::fclose(file);
    return regular;
}

}  // namespace

std::vector<PmdProblem> CheckPmd(const PmdModel &model) { return Checker(model).Run(); }

std::vector<PmdProblem> CheckPmdFiles(const PmdModel &model, const std::string &modelFolder,
                                      const std::string &imagesFolder) {
    std::vector<PmdProblem> out;
    for (uint32_t s = 0; s < model.surfaceCount; ++s) {
        const std::string field = Bytes(model.surfaces[s].textureName);
        // "face.bmp*face.sph": a base image and a sphere map, each a file.
        std::size_t start = 0;
        // In face.bmp*face.sph the star is at 8: the parts run from 0 to 8 and from 9 to 17, then
        // start is 18 and the loop ends. Searching by byte works because the star, 0x2A, cannot be
        // the second half of a Shift-JIS character.
        while (start <= field.size()) {
            std::size_t end = field.find('*', start);
            if (end == std::string::npos) end = field.size();
            const std::string part = field.substr(start, end - start);
            // Has to move on before the continue statements below, or they would repeat the same
            // part for ever.
            start = end + 1;
            if (part.empty()) continue;
            if (Exists(modelFolder + part) || (!imagesFolder.empty() && Exists(imagesFolder + part))) continue;
            const bool sphere = pmd::IsSphereMapName(part.data(), part.size());
            const std::string shown = platform::SjisToUtf8(part);
            out.push_back(PmdProblem{kMissingFile, "surfaces", static_cast<long>(s), platform::SjisToUtf8(field),
                                     std::string(sphere ? "the sphere map " : "the texture ") + shown +
                                         " is not beside the model" +
                                         (imagesFolder.empty() ? "" : " nor in the images folder")});
        }
    }
    return out;
}

// For example bad-reference: bones[3] "arm": parent 9 of 5. An index of -1 leaves out the brackets
// and an empty name the quotes.
std::string FormatProblem(const PmdProblem &p) {
    std::string where = p.section;
    if (p.index >= 0) where += "[" + std::to_string(p.index) + "]";
    if (!p.name.empty()) where += " \"" + p.name + "\"";
    return p.kind + ": " + where + ": " + p.what;
}

}  // namespace pmdlab
