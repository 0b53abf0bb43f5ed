// The extension sections' part of DiffPmd: English names, toon textures,
// rigid bodies and joints.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "tools/pmdlab/pmd_diff.h"

namespace pmdlab {
namespace {

using namespace pmd;

// A field as compared: up to its terminator when normalising, else every byte.
std::string FieldBytes(const char *field, std::size_t width, bool normalise) {
    if (!normalise) return std::string(field, width);
    // The search stops at width, so a name that fills its field with no terminator comes back
    // whole and nothing past the field is read. For a width of 20, "arm" followed by a NUL and
    // stray bytes gives the 3 bytes "arm".
    const void *nul = std::memchr(field, 0, width);
    return std::string(field, nul ? static_cast<const char *>(nul) - field : width);
}

// What a file says once its missing sections are read as the ones the
// export writes in their place.
struct Trailer {
    // Stays 0 when the English section is absent, so such a model compares equal to one that has
    // the section with the flag cleared.
    uint8_t englishFlag = 0;
    PmdToonName toons[kPmdToonCount];
    // Pointers into the model's own arrays, not copies, so the model has to outlive the Trailer.
    std::vector<const PmdRigidBody *> bodies;
    std::vector<const PmdJoint *> joints;
};

// The defaults for missing sections are filled in whether or not normalise is set; only the
// dropping of joints depends on it. A raw comparison learns that a section is missing from the
// section count that Run compares.
Trailer TrailerOf(const PmdModel &m, bool normalise) {
    Trailer t;
    // extensionSections counts the sections present in file order, so reaching a section's
    // constant means that it and those before it were there.
    if (m.extensionSections >= kPmdEnglish) t.englishFlag = m.englishFlag;
    for (int k = 0; k < kPmdToonCount; ++k) {
        // A raw comparison looks at all 100 bytes of a toon name, and snprintf writes none after
        // the terminator. Clearing first makes the default names equal to each other byte for
        // byte.
        std::memset(t.toons[k].name, 0, sizeof t.toons[k].name);
        std::snprintf(t.toons[k].name, sizeof t.toons[k].name, "toon%02d.bmp", k + 1);
        // A name from the file replaces the default whole, with any bytes it has after its
        // terminator.
        if (m.extensionSections >= kPmdToons) t.toons[k] = m.toonNames[k];
    }
    // No body is left out, even when normalising, so a position in this list is still the index
    // that joints use.
    if (m.extensionSections >= kPmdRigidBodies)
        for (uint32_t r = 0; r < m.rigidBodyCount; ++r) t.bodies.push_back(&m.rigidBodies[r]);
    if (m.extensionSections >= kPmdJoints)
        for (uint32_t j = 0; j < m.jointCount; ++j) {
            const PmdJoint &joint = m.joints[j];
            // A joint naming no rigid body has none to keep it in the object.
            if (normalise && (joint.bodyA >= m.rigidBodyCount || joint.bodyB >= m.rigidBodyCount))
                continue;
            // Joints that are kept close up. If joint 1 of three is dropped, joint 2 is compared
            // and reported as index 1.
            t.joints.push_back(&joint);
        }
    return t;
}

// Compares two models section by section and appends what differs to the caller's vector. Sections
// that may be missing are read through the two Trailers; the English names come straight from the
// models, and only once both flags are known to be set.
class ExtensionDiffer {
public:
    ExtensionDiffer(const PmdModel &a, const PmdModel &b, bool normalise,
                    std::vector<PmdDifference> *out)
        : a_(a), b_(b), norm_(normalise), ta_(TrailerOf(a, normalise)), tb_(TrailerOf(b, normalise)),
          out_(out) {}

    void Run() {
        if (!norm_)
            Int("extensions", -1, "sections", a_.extensionSections, b_.extensionSections);
        English();
        for (int k = 0; k < kPmdToonCount; ++k)
            Name("toonTextures", k, "name", ta_.toons[k].name, tb_.toons[k].name, 100);
        RigidBodies();
        Joints();
    }

private:
    void Add(const char *section, long index, const std::string &field, const std::string &a,
             const std::string &b) {
        out_->push_back(PmdDifference{section, index, field, a, b});
    }
    void Int(const char *section, long index, const std::string &field, long a, long b) {
        if (a != b) Add(section, index, field, ShownNumber(double(a)), ShownNumber(double(b)));
    }
    void Name(const char *section, long index, const char *field, const char *a, const char *b,
              std::size_t width) {
        // Both sides are cut the same way before comparing, and the cut text is also what gets
        // reported, so a raw difference shows the bytes behind a terminator too.
        const std::string x = FieldBytes(a, width, norm_), y = FieldBytes(b, width, norm_);
        if (x != y) Add(section, index, field, ShownBytes(x), ShownBytes(y));
    }
    // Floats by their bits: every value comes back as it was.
    void Floats(const char *section, long index, const char *field, const float *a,
                const float *b, int n) {
        // Comparing bits means 0.0 and -0.0 differ, while two NaNs with the same bits are equal.
        // Each component that differs gets its own entry, such as "position[1]"; a single value
        // keeps the plain field name.
        for (int k = 0; k < n; ++k) {
            float x, y;
            std::memcpy(&x, a + k, sizeof x);
            std::memcpy(&y, b + k, sizeof y);
            if (std::memcmp(&x, &y, sizeof x) != 0)
                Add(section, index, n == 1 ? field : std::string(field) + "[" + std::to_string(k) + "]",
                    ShownNumber(x), ShownNumber(y));
        }
    }

    void English() {
        Int("english", -1, "flag", ta_.englishFlag, tb_.englishFlag);
        // If just one side has English names, the flag entry above is the whole report. Going on
        // would compare names that the other model does not have.
        if (ta_.englishFlag == 0 || tb_.englishFlag == 0) return;
        Name("english", -1, "modelName", a_.english.modelName, b_.english.modelName, 20);
        Name("english", -1, "comment", a_.english.comment, b_.english.comment, 256);
        // Only bones that both models have are paired; the surplus of the longer list gets no
        // entry here.
        const uint16_t bones = std::min(a_.boneCount, b_.boneCount);
        for (uint16_t i = 0; a_.englishBoneNames && b_.englishBoneNames && i < bones; ++i)
            Name("englishBones", i, "name", a_.englishBoneNames[i].name, b_.englishBoneNames[i].name, 20);
        // A normalised comparison can't pair skins by index, since the export may reorder them; a
        // raw one must, as order counts there.
        if (norm_)
            SkinNamesByMorph();
        else
            for (uint32_t s = 0; a_.englishSkinNames && b_.englishSkinNames &&
                                 s < std::min(EnglishSkinCount(a_), EnglishSkinCount(b_));
                 ++s)
                Name("englishSkins", s, "name", a_.englishSkinNames[s].name,
                     b_.englishSkinNames[s].name, 20);
        const uint8_t groups = std::min(a_.boneGroupCount, b_.boneGroupCount);
        for (uint8_t g = 0; a_.englishGroupNames && b_.englishGroupNames && g < groups; ++g)
            Name("englishBoneGroups", g, "name", a_.englishGroupNames[g].name,
                 b_.englishGroupNames[g].name, 50);
    }

    // The export orders the skins by their morph maps: English names go with
    // the morph they belong to, found by its name (cut to the 19 bytes every
    // export keeps).
    static std::map<std::string, std::multiset<std::string>> ByMorph(const PmdModel &m) {
        // A multiset, because several skins can share one name once it is cut: their English names
        // are all kept, duplicates included, and their order in the file has no effect.
        std::map<std::string, std::multiset<std::string>> names;
        for (uint32_t s = 0; m.englishSkinNames && s < EnglishSkinCount(m); ++s) {
            // The English list has no entry for skin 0, hence s + 1: English name 0 belongs to
            // skin 1.
            const std::string morph = FieldBytes(m.skins[s + 1].head.name, 20, true).substr(0, 19);
            names[morph].insert(FieldBytes(m.englishSkinNames[s].name, 20, true));
        }
        return names;
    }
    void SkinNamesByMorph() {
        const auto a = ByMorph(a_), b = ByMorph(b_);
        for (const auto &entry : a) {
            auto found = b.find(entry.first);
            // A morph found in only one model is passed over here, as there is no counterpart to
            // hold its English names against.
            if (found == b.end() || found->second == entry.second) continue;
            std::string x, y;
            for (const std::string &n : entry.second) x += (x.empty() ? "" : ", ") + ShownBytes(n);
            for (const std::string &n : found->second) y += (y.empty() ? "" : ", ") + ShownBytes(n);
            // The index is -1 because the morph's name, not a position, identifies the entry. If
            // "smile" has "grin" and "happy" in a but only "happy" in b, one entry shows "grin,
            // happy" against "happy".
            Add("englishSkins", -1, "of " + ShownBytes(entry.first), x, y);
        }
    }

    void RigidBodies() {
        Int("rigidBodies", -1, "count", static_cast<long>(ta_.bodies.size()),
            static_cast<long>(tb_.bodies.size()));
        // Bodies are paired by position up to the shorter list; extra ones show only in the count
        // above.
        for (std::size_t r = 0; r < std::min(ta_.bodies.size(), tb_.bodies.size()); ++r) {
            const PmdRigidBody &x = *ta_.bodies[r], &y = *tb_.bodies[r];
            const long i = static_cast<long>(r);
            Name("rigidBodies", i, "name", x.name, y.name, 20);
            // Each index is judged by its own model's bone count. With 50 bones, index 60 becomes
            // 65535 when normalising and so equals a body on no bone; a raw comparison reports 60
            // against 65535.
            long boneA = x.bone, boneB = y.bone;
            if (norm_ && boneA >= a_.boneCount) boneA = 0xFFFF;  // names no bone: on none
            if (norm_ && boneB >= b_.boneCount) boneB = 0xFFFF;
            Int("rigidBodies", i, "bone", boneA, boneB);
            Int("rigidBodies", i, "group", x.group, y.group);
            Int("rigidBodies", i, "mask", x.mask, y.mask);
            Int("rigidBodies", i, "shape", x.shape, y.shape);
            Floats("rigidBodies", i, "size", x.size, y.size, 3);
            Floats("rigidBodies", i, "position", x.position, y.position, 3);
            Floats("rigidBodies", i, "rotation", x.rotation, y.rotation, 3);
            Floats("rigidBodies", i, "mass", &x.mass, &y.mass, 1);
            Floats("rigidBodies", i, "linearDamping", &x.linearDamping, &y.linearDamping, 1);
            Floats("rigidBodies", i, "angularDamping", &x.angularDamping, &y.angularDamping, 1);
            Floats("rigidBodies", i, "restitution", &x.restitution, &y.restitution, 1);
            Floats("rigidBodies", i, "friction", &x.friction, &y.friction, 1);
            Int("rigidBodies", i, "mode", x.mode, y.mode);
        }
    }

    void Joints() {
        // When normalising, this counts the joints left after TrailerOf, not the records in the
        // file.
        Int("joints", -1, "count", static_cast<long>(ta_.joints.size()),
            static_cast<long>(tb_.joints.size()));
        for (std::size_t j = 0; j < std::min(ta_.joints.size(), tb_.joints.size()); ++j) {
            const PmdJoint &x = *ta_.joints[j], &y = *tb_.joints[j];
            const long i = static_cast<long>(j);
            Name("joints", i, "name", x.name, y.name, 20);
            Int("joints", i, "bodyA", x.bodyA, y.bodyA);
            Int("joints", i, "bodyB", x.bodyB, y.bodyB);
            Floats("joints", i, "position", x.position, y.position, 3);
            Floats("joints", i, "rotation", x.rotation, y.rotation, 3);
            Floats("joints", i, "linearMin", x.linearMin, y.linearMin, 3);
            Floats("joints", i, "linearMax", x.linearMax, y.linearMax, 3);
            Floats("joints", i, "angularMin", x.angularMin, y.angularMin, 3);
            Floats("joints", i, "angularMax", x.angularMax, y.angularMax, 3);
            Floats("joints", i, "springLinear", x.springLinear, y.springLinear, 3);
            Floats("joints", i, "springAngular", x.springAngular, y.springAngular, 3);
        }
    }

    const PmdModel &a_;
    const PmdModel &b_;
    bool norm_;
    // Built once from a_ and b_ and pointing into them, so both models must stay unchanged while
    // Run works.
    Trailer ta_, tb_;
    std::vector<PmdDifference> *out_;
};

}  // namespace

uint64_t PmdFileSize(const PmdModel &m) {
    // Adds up the fixed part in file order: each list is its count field plus the record size
    // times the count, for example 4 + 38 bytes per vertex. The ull factors keep the products in
    // 64 bits, where a large 32-bit count would otherwise overflow.
    uint64_t size = sizeof(PmdHeader) + 4 + 38ull * m.vertexCount + 4 + 2ull * m.indexCount + 4 +
                    70ull * m.surfaceCount + 2 + 39ull * m.boneCount + 2 + 2 + 1 +
                    2ull * m.skinDisplayCount + 1 + 50ull * m.boneGroupCount + 4 +
                    3ull * m.boneDisplayCount;
    // These records vary in length, so each is added by itself: a chain of 3 links takes 11 + 6 =
    // 17 bytes.
    for (uint16_t i = 0; m.ikChains && i < m.ikCount; ++i)
        size += 11 + 2ull * m.ikChains[i].head.chainLength;
    for (uint16_t i = 0; m.skins && i < m.skinCount; ++i)
        size += 25 + 16ull * m.skins[i].head.pointCount;
    // The names follow only a flag that is not 0. The flag byte itself is counted below, as the
    // first entry of sections.
    if (m.extensionSections >= kPmdEnglish && m.englishFlag != 0)
        size += sizeof m.english + 20ull * m.boneCount + 20ull * EnglishSkinCount(m) +
                50ull * m.boneGroupCount;
    // Listed in file order, so that the loop adds just as many as the file has: with
    // extensionSections at 2, the flag byte and the toon names.
    const uint64_t sections[] = {1, sizeof m.toonNames, 4 + 83ull * m.rigidBodyCount,
                                 4 + 124ull * m.jointCount};
    for (int k = 0; k < m.extensionSections && k < 4; ++k) size += sections[k];
    return size;
}

std::vector<std::string> ExtensionLosses(const PmdModel &m, uint64_t fileSize) {
    std::vector<std::string> notes;
    for (uint32_t r = 0; m.rigidBodies && r < m.rigidBodyCount; ++r) {
        const PmdRigidBody &body = m.rigidBodies[r];
        // 0xFFFF already means no bone, so nothing is lost for it; only an index that claims a
        // bone beyond the list earns a note.
        if (body.bone == 0xFFFF || body.bone < m.boneCount) continue;
        notes.push_back("rigid body " + std::to_string(r) + " \"" +
                        ShownBytes(FieldBytes(body.name, sizeof body.name, true)) +
                        "\": its bone index " + std::to_string(body.bone) +
                        " names no bone; written unattached");
    }
    const uint64_t size = PmdFileSize(m);
    // An unknown size of 0 never passes this test, and the subtraction below can't wrap around. A
    // file of 1000 bytes whose sections take 988 is noted with 12.
    if (fileSize > size)
        notes.push_back("the " + std::to_string(fileSize - size) +
                        " bytes after the last section are no part of the model and were not "
                        "written");
    return notes;
}

void DiffExtensions(const PmdModel &a, const PmdModel &b, bool normalise,
                    std::vector<PmdDifference> *out) {
    ExtensionDiffer(a, b, normalise, out).Run();
}

}  // namespace pmdlab
