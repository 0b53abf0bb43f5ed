/*
 * Goes through a PMD model section by section and gathers a list of problems instead of stopping
 * at the first one. Counts bound each loop, and the indices found inside are compared with the
 * count of the section they point into. Nothing is changed in the model, and the order of the
 * sections in the result is the order of the calls in Run. A model with no findings gives an empty
 * list.
 */
#include "tools/pmdlab/pmd_check.h"

#include <cstdint>
#include <vector>

namespace pmdlab {
namespace {

using namespace pmd;

// Holds a reference to the model, which must outlive the checker. The list is moved out at the end
// of Run, so one checker serves one run.
class Checker {
public:
    explicit Checker(const PmdModel &m) : m_(m) {}

    std::vector<PmdProblem> Run() {
        Faces();
        Vertices();
        Bones();
        IkChains();
        Skins();
        DisplayLists();
        return std::move(out_);
    }

private:
    void Add(const char *section, long index, const std::string &what) {
        out_.push_back(PmdProblem{section, index, what});
    }
    static std::string N(unsigned long v) { return std::to_string(v); }

    void Faces() {
        if (m_.indexCount % 3 != 0)
            Add("indices", -1, N(m_.indexCount) + " indices are no whole number of triangles");
        for (uint32_t i = 0; i < m_.indexCount; ++i)
            if (m_.indices[i] >= m_.vertexCount)
                Add("indices", i, "vertex " + N(m_.indices[i]) + " of " + N(m_.vertexCount));
        // Summed in 64 bits, so that large 32-bit counts cannot wrap round to a total that happens
        // to match.
        uint64_t sum = 0;
        for (uint32_t s = 0; s < m_.surfaceCount; ++s) {
            sum += m_.surfaces[s].faceVertexCount;
            if (m_.surfaces[s].faceVertexCount % 3 != 0)
                Add("surfaces", s, "faceVertexCount " + N(m_.surfaces[s].faceVertexCount) +
                                       " is no whole number of triangles");
        }
        if (sum != m_.indexCount)
            Add("surfaces", -1, "faceVertexCount adds up to " + N(static_cast<unsigned long>(sum)) +
                                    ", the indices are " + N(m_.indexCount));
    }

    void Vertices() {
        for (uint32_t v = 0; v < m_.vertexCount; ++v) {
            const PmdVertex &x = m_.vertices[v];
            if (x.boneIndex[0] >= m_.boneCount)
                Add("vertices", v, "boneIndex[0] " + N(x.boneIndex[0]) + " of " + N(m_.boneCount));
            // At weight 100 the first bone carries the vertex alone, so the second index may hold
            // anything.
            if (x.boneWeight != 100 && x.boneIndex[1] >= m_.boneCount)
                Add("vertices", v, "boneIndex[1] " + N(x.boneIndex[1]) + " of " + N(m_.boneCount));
            if (x.boneWeight > 100) Add("vertices", v, "boneWeight " + N(x.boneWeight) + " above 100");
        }
    }

    // Takes a long so that the signed parent and the unsigned indices go through the same test
    // without a -1 turning into a large number.
    bool Bone(long index) const { return index >= 0 && index < m_.boneCount; }

    void Bones() {
        for (uint16_t b = 0; b < m_.boneCount; ++b) {
            const PmdBone &x = m_.bones[b];
            // A parent of -1 marks a root bone and is accepted.
            if (x.parent != -1 && !Bone(x.parent))
                Add("bones", b, "parent " + std::to_string(x.parent) + " of " + N(m_.boneCount));
            if (x.tip != 0 && !Bone(x.tip)) Add("bones", b, "tip " + N(x.tip) + " of " + N(m_.boneCount));
            // Types above 7 give refer a meaning of their own (type 9 keeps
            // a rotation ratio there), so only 0-7 name a bone with it.
            if (x.type <= 7 && !Bone(x.refer) && x.refer != 0)
                Add("bones", b, "refer " + N(x.refer) + " of " + N(m_.boneCount));
        }
        // Every bone on a parent chain that comes back to itself: one walk
        // per bone, each bone walked once (0 new, 1 on this walk, 2 done).
        std::vector<uint8_t> state(m_.boneCount, 0);
        std::vector<long> walk;
        for (uint16_t b = 0; b < m_.boneCount; ++b) {
            walk.clear();
            long at = b;
            // Stops at a root, at a parent out of range, or at a bone seen before, so the walk
            // ends on broken chains too.
            while (Bone(at) && state[at] == 0) {
                state[at] = 1;
                walk.push_back(at);
                at = m_.bones[at].parent;
            }
            // State 1 means the walk ran into itself; state 2 belongs to an earlier walk whose
            // loop, if any, is already reported. With parents 0 to 1, 1 to 2 and 2 to 1, the walk
            // from 0 reports bones 1 and 2 but not 0, which merely leads into the loop.
            if (Bone(at) && state[at] == 1) {
                long c = at;
                do {
                    Add("bones", c, m_.bones[c].parent == c ? "is its own parent" : "is its own ancestor");
                    c = m_.bones[c].parent;
                } while (c != at);
            }
            // Must wait until the loop is reported, because state 1 is what tells this walk from
            // the earlier ones.
            for (long w : walk) state[w] = 2;
        }
    }

    void IkChains() {
        for (uint16_t i = 0; i < m_.ikCount; ++i) {
            const PmdIkChain &ik = m_.ikChains[i];
            if (!Bone(ik.head.root)) Add("ikChains", i, "root " + N(ik.head.root) + " of " + N(m_.boneCount));
            if (!Bone(ik.head.tip)) Add("ikChains", i, "tip " + N(ik.head.tip) + " of " + N(m_.boneCount));
            // A chain without an array is passed over, whatever its length says.
            for (int k = 0; k < ik.head.chainLength && ik.chain; ++k)
                if (!Bone(ik.chain[k]))
                    Add("ikChains", i, "chain[" + N(k) + "] " + N(ik.chain[k]) + " of " + N(m_.boneCount));
        }
    }

    void Skins() {
        if (m_.skinCount == 0) return;
        // Skin 0 is the base, and its points name vertices. The points of the other skins name
        // entries of the base list: with 40 base points, index 40 is already out of range.
        const uint32_t base = m_.skins[0].head.pointCount;
        for (uint32_t k = 0; k < base; ++k)
            if (m_.skins[0].points[k].index >= m_.vertexCount)
                Add("skins", 0, "points[" + N(k) + "] vertex " + N(m_.skins[0].points[k].index) +
                                    " of " + N(m_.vertexCount));
        for (uint16_t s = 1; s < m_.skinCount; ++s)
            for (uint32_t k = 0; k < m_.skins[s].head.pointCount; ++k)
                if (m_.skins[s].points[k].index >= base)
                    Add("skins", s, "points[" + N(k) + "] base entry " +
                                        N(m_.skins[s].points[k].index) + " of " + N(base));
    }

    void DisplayLists() {
        for (uint8_t i = 0; i < m_.skinDisplayCount; ++i)
            if (m_.skinDisplay[i] >= m_.skinCount)
                Add("skinDisplay", i, "skin " + N(m_.skinDisplay[i]) + " of " + N(m_.skinCount));
        for (uint32_t i = 0; i < m_.boneDisplayCount; ++i) {
            const PmdBoneDisplay &d = m_.boneDisplay[i];
            if (!Bone(d.bone)) Add("boneDisplay", i, "bone " + N(d.bone) + " of " + N(m_.boneCount));
            // Groups are numbered from 1 here: with three groups, 1 to 3 are accepted and 0 is
            // reported.
            if (d.group < 1 || d.group > m_.boneGroupCount)
                Add("boneDisplay", i, "group " + N(d.group) + " of " + N(m_.boneGroupCount));
        }
    }

    const PmdModel &m_;
    std::vector<PmdProblem> out_;
};

}  // namespace

std::vector<PmdProblem> CheckPmd(const PmdModel &model) { return Checker(model).Run(); }

// Gives "bones[3]: is its own parent", or "indices: ..." without brackets when the problem
// concerns the whole section.
std::string FormatProblem(const PmdProblem &p) {
    std::string where = p.section;
    if (p.index >= 0) where += "[" + std::to_string(p.index) + "]";
    return where + ": " + p.what;
}

}  // namespace pmdlab
